// One parameter command that re-plans the batch, on the message thread, with 1 000 entries.
//
//   bench_controller_replan   setEntryOffset (re-plan, no save) and setGainMode (save, then re-plan)
//                             on a controller holding 1 000 imported and analysed files, each
//                             entry with its waveform overview; the time is the whole command:
//                             copy out, plan, copy back, idle summary, listener call.
//                             stateDocumentBuilt: the "appStateChanged" document the bridge then
//                             builds for that batch, every waveform in it, and the script that
//                             carries it to the page (its JSON text as a string literal).

#include "bridge/StateDocument.h"
#include "controller/AppController.h"
#include "webview/PageJson.h"
#include "webview/PageScripts.h"
#include "support/MessageLoop.h"
#include "support/TestAudio.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int entryCount = 1000;

/** Counts the notifications, so that a command the controller ignored is noticed. */
struct CountingListener : AppController::Listener
{
    void appStateChanged (AppController&) override { ++stateChanges; }
    int stateChanges = 0;
};

/** 1 000 short files in 20 folders, imported and analysed once for all benchmarks. */
struct Batch
{
    Batch()
    {
        juce::StringArray paths;
        for (int i = 0; i < entryCount; ++i)
        {
            const auto f = temp.file ("music/album" + juce::String (i % 20) + "/t" + juce::String (i) + ".wav");
            if (! writeAudioFile (f, sine (1, 44100, 0.2, 200.0 + i, 0.02 + 0.0002 * (i % 500)), 44100, 16))
                return;
        }
        AppSettings initial;
        initial.uiLanguage = AppSettings::languageEnglish;
        SettingsStore (temp.file ("settings")).save (initial);
        AppController::Options options;
        options.fileManager = {};
        controller = std::make_unique<AppController> (temp.file ("settings"), std::move (options));
        controller->addListener (&listener);
        controller->importPaths ({ temp.file ("music").getFullPathName() });
        runMessageLoopUntil ([this] { return ! controller->isBusy() && controller->jobKind() == JobKind::none; }, 600000);
    }

    ~Batch()
    {
        controller->removeListener (&listener);
        controller->shutdown();
    }

    bool ready() const
    {
        bool analysed = false;
        controller->withEntries ([&] (const std::vector<FileEntry>& e) {
            analysed = (int) e.size() == entryCount
                       && std::all_of (e.begin(), e.end(), [] (const FileEntry& x) { return x.status == EntryStatus::analyzed; });
        });
        return analysed && ! controller->isBusy();
    }

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    TempFolder temp;
    CountingListener listener;
    std::unique_ptr<AppController> controller;
    int commands = 0;
};

Batch& batch()
{
    static Batch b;
    return b;
}

void runCommand (benchmark::State& state, const std::function<void (AppController&, int)>& command)
{
    auto& b = batch();
    if (! b.ready())
    {
        state.SkipWithError ("the batch did not import and analyse");
        return;
    }
    const int before = b.listener.stateChanges;
    // The count goes on across runs, so that every command changes something.
    for (auto _ : state)
        command (*b.controller, b.commands++);
    if (b.listener.stateChanges - before != (int) state.iterations())
        state.SkipWithError ("a command was ignored");
    state.counters["entries"] = entryCount;
}

void entryOffsetReplan (benchmark::State& state)
{
    runCommand (state, [] (AppController& c, int i) { c.setEntryOffset (i % entryCount, (i / entryCount) % 2 == 0 ? 1.5f : -1.5f); });
}

void gainModeSaveAndReplan (benchmark::State& state)
{
    runCommand (state, [] (AppController& c, int) { c.setGainMode (c.settings().gainMode == GainMode::track); });
}
void stateDocumentBuilt (benchmark::State& state)
{
    auto& b = batch();
    if (! b.ready())
    {
        state.SkipWithError ("the batch did not import and analyse");
        return;
    }
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        const auto document = makeStateDocument (*b.controller, {});
        const auto script = PageScripts::makeEmitScript ("appStateChanged", toPageJsonBytes (document), {});
        bytes = script.size();
        benchmark::DoNotOptimize (script.data());
    }
    state.counters["entries"] = entryCount;
    state.counters["scriptBytes"] = (double) bytes;
}
} // namespace

BENCHMARK (entryOffsetReplan)->Unit (benchmark::kMillisecond);
BENCHMARK (gainModeSaveAndReplan)->Unit (benchmark::kMillisecond);
BENCHMARK (stateDocumentBuilt)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
