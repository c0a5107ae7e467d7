#include "cli/LevelRun.h"

#include "bridge/ProtocolWords.h"
#include "bridge/StateDocument.h"
#include "cli/InterruptSignals.h"
#include "cli/LevelOptions.h"
#include "cli/LevelResult.h"
#include "export/OutputPath.h"
#include "texts/UiLanguage.h"

#include <algorithm>

namespace
{
// How often a caught signal is looked for; the steps themselves follow the controller's busy-off.
constexpr int pollIntervalMs = 20;

juce::String jobWord (JobKind kind)
{
    switch (kind)
    {
        case JobKind::import: return tr ("Import", "导入");
        case JobKind::analyze: return tr ("Analysis", "分析");
        case JobKind::preview: return tr ("Check", "试算");
        case JobKind::exportFiles: return tr ("Export", "导出");
        case JobKind::none:
        default: return {};
    }
}

// The in-memory check marks what it rendered done; a dry run writes nothing, so its entries stay
// as planned (analyzed, or warning when the plan gave a reason) in what it prints.
void showCheckedAsPlanned (const juce::var& document, const std::vector<FileEntry>& entries)
{
    auto* list = document["entries"].getArray();
    if (list == nullptr)
        return;
    for (int i = 0; i < list->size() && i < (int) entries.size(); ++i)
        if (const auto& e = entries[(size_t) i]; e.status == EntryStatus::done)
            if (auto* object = (*list)[i].getDynamicObject())
                object->setProperty ("status", entryStatusWord (e.planReason.isEmpty() ? EntryStatus::analyzed : EntryStatus::warning));
}

std::vector<FileEntry> entriesOf (const AppController& controller)
{
    std::vector<FileEntry> copy;
    controller.withEntries ([&copy] (const std::vector<FileEntry>& entries) { copy = entries; });
    return copy;
}
} // namespace

LevelRun::LevelRun (AppController& c, const LevelRequest& r, std::vector<InputPath> paths, juce::File output,
                    juce::File working, Streams s, ProgressLine& line)
    : controller (c),
      request (r),
      inputs (std::move (paths)),
      outputFolder (std::move (output)),
      workingFolder (std::move (working)),
      streams (s),
      progress (line)
{
    controller.addListener (this);
}

LevelRun::~LevelRun()
{
    cancelPendingUpdate();
    stopTimer();
    controller.removeListener (this);
}

void LevelRun::start (std::function<void()> finished)
{
    onFinished = std::move (finished);
    juce::MessageManager::callAsync ([this] {
        applyLevelOptions (controller, request);
        stage = Stage::analysing;
        // The import continues into the analysis of what it found, as one busy period.
        controller.importPaths (importablePaths (inputs));
        startTimer (pollIntervalMs);
    });
}

void LevelRun::timerCallback()
{
    step();
}

void LevelRun::step()
{
    if (stage == Stage::finished)
        return;
    const int signalNumber = InterruptSignals::caught();
    if (signalNumber != 0 && stage != Stage::cancelling)
    {
        controller.cancelJob();
        cancelledExport = stage == Stage::exporting;
        stage = Stage::cancelling;
    }
    // Idle means the runner too: a cancelled writer has removed its file by then.
    if (controller.isBusy())
        return;
    switch (stage)
    {
        case Stage::analysing: afterAnalysis(); break;
        case Stage::previewing: afterPreview(); break;
        case Stage::exporting: finish(); break;
        case Stage::cancelling: finishCancelled (signalNumber); break;
        case Stage::finished: break;
    }
}

void LevelRun::afterAnalysis()
{
    reportUnusedInputs();
    if (! controller.hasBatch())
    {
        finish();
        return;
    }
    // The first import pointed the output folder at the batch's root; --output replaces it now.
    if (outputFolder != juce::File() && outputFolder.isDirectory())
        applyOutputDirectory (controller, outputFolder);
    stage = Stage::previewing;
    controller.previewProcess();
}

void LevelRun::afterPreview()
{
    if (request.dryRun)
    {
        finish();
        return;
    }
    stage = Stage::exporting; // the export job itself takes away folders it made and left empty
    // Refused (only a state notification) when the check rendered nothing; the next step then finishes.
    controller.exportAll();
}

void LevelRun::reportUnusedInputs()
{
    const auto entries = entriesOf (controller);
    for (const auto& input : inputs)
    {
        if (! input.exists)
        {
            inputProblem = true; // told before the run started
            continue;
        }
        if (const auto reason = unusedInputReason (input, entries); reason.isNotEmpty())
        {
            error (input.typed + ": " + reason);
            inputProblem = true;
        }
    }
}

int LevelRun::levelledCount (const std::vector<FileEntry>& entries) const
{
    if (! request.dryRun)
        return controller.lastExport().exported;
    return (int) std::count_if (entries.begin(), entries.end(), [] (const FileEntry& e) { return e.status == EntryStatus::done; });
}

void LevelRun::finish()
{
    const auto entries = entriesOf (controller);
    const bool anyFailed = std::any_of (entries.begin(), entries.end(), [] (const FileEntry& e) { return e.status == EntryStatus::failed; });
    const bool reportFailed = controller.lastExport().reportError.isNotEmpty();
    const auto passedOver = controller.passedOver();
    // A file that could not be read failed the run; a refused multichannel file and a folder passed
    // over by the export-folder rule (most often the output of an earlier run) did not.
    const bool anyUnreadable = std::any_of (passedOver.begin(), passedOver.end(), [] (const PassedOverFile& f) {
        return f.kind == PassedOverFile::Kind::unreadable;
    });
    const int levelled = levelledCount (entries);

    progress.clear();
    if (entries.empty())
        error ("nothing to level: no mono or stereo audio file Sonalto can read was found");
    else if (levelled == 0)
        error ("nothing could be levelled");
    if (request.json)
        printStateDocument();
    else if (! entries.empty())
        printResult (entries);

    status = (anyFailed || reportFailed || inputProblem || anyUnreadable || levelled == 0) ? 1 : 0;
    end();
}

void LevelRun::finishCancelled (int signalNumber)
{
    progress.clear();
    error (cancelledExport ? "cancelled; the files finished before are kept, no partial file was left"
                           : "cancelled; nothing was written");
    status = InterruptSignals::exitStatusFor (signalNumber);
    end();
}

void LevelRun::end()
{
    stage = Stage::finished;
    stopTimer();
    cancelPendingUpdate();
    if (onFinished)
        onFinished();
}

void LevelRun::printResult (const std::vector<FileEntry>& entries)
{
    LevelResult result;
    result.entries = entries;
    result.passedOver = controller.passedOver();
    result.settings = controller.settings();
    result.statusText = controller.statusText();
    result.lastExport = controller.lastExport();
    result.dryRun = request.dryRun;
    // A dry run creates no folder, so the controller may not know the one asked for.
    auto target = result.settings;
    if (outputFolder != juce::File())
        target.outputDirectory = outputFolder.getFullPathName();
    result.exportFolder = exportFolder (target, controller.batchRoot());
    printLevelResult (result, workingFolder, streams.out);
    streams.out.flush();
}

void LevelRun::printStateDocument()
{
    // The page's document as it stands at the end, without the waveforms, which only a page draws.
    const auto document = makeStateDocument (controller, [] (int, const FileEntry&) { return false; });
    if (request.dryRun)
        showCheckedAsPlanned (document, entriesOf (controller));
    streams.out << juce::JSON::toString (document, true) << "\n";
    streams.out.flush();
}

void LevelRun::showProgress()
{
    if (! progress.isEnabled() || stage == Stage::finished)
        return;
    const auto kind = controller.jobKind();
    if (kind == JobKind::none)
        return;
    const int total = controller.progressTotal();
    const auto counts = total > 0 ? juce::String (controller.progressDone()) + "/" + juce::String (total) + "  " : juce::String();
    progress.show (jobWord (kind) + "  " + counts + controller.statusText());
}

void LevelRun::error (const juce::String& text)
{
    progress.clear();
    streams.err << "sonalto-cli level: " << text << "\n";
    streams.err.flush();
}
