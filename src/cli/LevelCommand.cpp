#include "cli/LevelCommand.h"

#include "export/EmptyFolderTidy.h"
#include "cli/InputPaths.h"
#include "cli/InterruptSignals.h"
#include "cli/LevelRequest.h"
#include "cli/LevelRun.h"
#include "cli/PrivateSettingsFolder.h"
#include "cli/ProgressLine.h"
#include "controller/AppController.h"

#include <unistd.h>

namespace
{
constexpr const char* prefix = "sonalto-cli level: ";

/** Makes sure the output folder can take the levelled tree; a dry run only checks. Empty when fine. */
juce::String prepareOutputFolder (const juce::File& folder, bool dryRun)
{
    if (folder.existsAsFile())
        return "cannot create output folder " + folder.getFullPathName() + ": a file has that name";
    if (folder.isDirectory() || dryRun)
        return {};
    const auto made = folder.createDirectory();
    if (made.failed())
        return "cannot create output folder " + folder.getFullPathName() + " (" + made.getErrorMessage() + ")";
    return {};
}

/** Reports the paths that name nothing; true when any does. */
bool reportMissingInputs (const std::vector<InputPath>& inputs, std::ostream& err)
{
    bool missing = false;
    for (const auto& input : inputs)
    {
        if (input.exists)
            continue;
        err << prefix << input.typed << ": no such file or folder\n";
        missing = true;
    }
    return missing;
}
} // namespace

int runLevelCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    LevelRequest request;
    if (const auto problem = parseLevelArguments (args, request); problem.isNotEmpty())
    {
        err << prefix << problem << " (see --help)\n";
        return 2;
    }
    if (request.help)
    {
        out << levelUsageText;
        return 0;
    }

    const auto workingFolder = juce::File::getCurrentWorkingDirectory();
    const auto inputs = resolveInputPaths (request.paths, workingFolder);
    reportMissingInputs (inputs, err);
    if (importablePaths (inputs).isEmpty())
    {
        err << prefix << "nothing to level\n";
        return 1;
    }

    juce::File outputFolder;
    juce::Array<juce::File> madeForOutput; // removed again at the end when the run left them empty
    if (request.outputDirectory.has_value())
    {
        outputFolder = workingFolder.getChildFile (*request.outputDirectory);
        madeForOutput = EmptyFolderTidy::missingFoldersUpTo (outputFolder);
        if (const auto problem = prepareOutputFolder (outputFolder, request.dryRun); problem.isNotEmpty())
        {
            err << prefix << problem << "\n";
            return 1;
        }
    }

    const PrivateSettingsFolder settings (SettingsStore::defaultApplicationDataFolder());
    if (! settings.isValid())
    {
        err << prefix << settings.errorText() << "\n";
        return 1;
    }

    const InterruptSignals signals;
    ProgressLine progress (err, ::isatty (STDERR_FILENO) == 1);
    AppController::Options options;
    options.fileManager = {}; // a headless run opens no file manager
    options.minimumBusyMs = 0; // no busy indicator to keep on: each step follows the job's end
    options.showWarning = [&progress, &err] (const juce::String& title, const juce::String& message) {
        progress.clear();
        err << prefix << title << "\n" << message << "\n";
        err.flush();
    };
    AppController controller (settings.folder(), std::move (options));
    LevelRun run (controller, request, inputs, outputFolder, workingFolder, { out, err }, progress);
    run.start ([] { juce::MessageManager::getInstance()->stopDispatchLoop(); });
    juce::MessageManager::getInstance()->runDispatchLoop();
    controller.shutdown();
    if (! request.dryRun)
        EmptyFolderTidy::removeEmpty (madeForOutput);
    return run.exitStatus();
}
