// A long session, as the desktop program drives it: 5 000 short files in nested folders imported,
// analysed, rendered in memory (preview-process) and exported with verification and the report,
// then the batch cleared and the same folder imported again, three rounds. The controller runs
// with the desktop's options and a WebAppBridge whose page turns every event into the script the
// web view would send, so the message thread does the desktop's work; no window is needed.
//
// After each round: resident memory with the batch exported and after the clear, and after the clear
// and a malloc_trim, which the verdict compares from the second round on (goal: flat), the
// message thread's longest stall (goal: under 50 ms; the largest gap between the callbacks of a
// 5 ms timer on the message thread, less its interval), beside the longest run of message handling
// in each phase (JUCE handles every queued message in one pass; a command counts as one), and the open file
// descriptors and threads after the clear (goal: back to where they were before the first round).
//
//   build/bench/bench/bench_long_run [--files N] [--rounds N]
// Exit status 1 when a round did not complete (a file not exported, a job that did not finish);
// the goals are printed, not enforced.

#include "bridge/WebAppBridge.h"
#include "controller/AppController.h"
#include "support/MessageLoop.h"
#include "support/ProcessUsage.h"
#include "support/TestAudio.h"
#include "webview/PageJson.h"
#include "webview/PageScripts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <malloc.h>
#include <utility>
#include <vector>

namespace
{
constexpr int timerIntervalMs = 5;
constexpr double stallGoalMs = 50.0;
constexpr int jobTimeoutMs = 30 * 60 * 1000;

/** The page as the web view reaches it: each event becomes the script the helper would run. */
class ScriptingPage : public BridgePage
{
public:
    void emitEventIfBrowserIsVisible (const juce::String& eventId, const juce::var& payload) override
    {
        emitWrittenEventIfBrowserIsVisible (eventId, [&payload] (PageJsonWriter& json) { writePageJson (json, payload); });
    }
    void emitEventsIfBrowserIsVisible (const juce::String& eventId, const juce::Array<juce::var>& payloads) override
    {
        std::vector<std::string> jsons;
        for (const auto& payload : payloads)
            jsons.push_back (toPageJsonBytes (payload));
        bytes += PageScripts::makeEmitScript (eventId, jsons).size();
        events += payloads.size();
    }
    void emitWrittenEventIfBrowserIsVisible (const juce::String& eventId, const PageJsonPayload& writePayload) override
    {
        const auto script = PageScripts::makeEmitScript (eventId, writePayload, "page");
        bytes += script.size();
        ++events;
    }
    void evaluateJavascript (const juce::String& script) override { bytes += (size_t) script.getNumBytesAsUTF8(); }

    size_t bytes = 0;
    int events = 0;
};

/** The largest gap between callbacks of a short timer on the message thread, with the message
    thread's own CPU time within it: a gap much longer than its CPU time was spent waiting for a
    core (a loaded machine) or for a lock, not working. */
class StallMeter : private juce::Timer
{
public:
    struct Gap
    {
        double wallMs = 0.0, cpuMs = 0.0;
    };

    StallMeter() { startTimer (timerIntervalMs); }
    ~StallMeter() override { stopTimer(); }
    /** The longest gap since the last call. */
    Gap takeLongestGap() { return std::exchange (longest, Gap {}); }

private:
    static double threadCpuMs()
    {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1e6;
    }

    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto cpu = threadCpuMs();
        if (last > 0.0 && now - last > longest.wallMs)
            longest = { now - last, cpu - lastCpu };
        last = now;
        lastCpu = cpu;
    }

    double last = 0.0, lastCpu = 0.0;
    Gap longest;
};

int countEntries (const char* folder)
{
    std::error_code error;
    int n = 0;
    for (auto it = std::filesystem::directory_iterator (folder, error); ! error && it != std::filesystem::directory_iterator(); it.increment (error))
        ++n;
    return n;
}

int openDescriptors() { return countEntries ("/proc/self/fd") - 1; } // less the listing's own
int threadCount() { return countEntries ("/proc/self/task"); }
double residentMb() { return (double) processStatusKb ("VmRSS:") / 1024.0; }

/** Short files of different lengths, levels, channel counts and formats, 25 to a folder, three deep. */
bool writeBatch (const juce::File& music, int files)
{
    for (int i = 0; i < files; ++i)
    {
        const auto folder = "set" + juce::String (i / 1000) + "/album" + juce::String ((i / 50) % 20) + "/disc" + juce::String ((i / 25) % 2);
        const auto extension = i % 10 == 3 ? ".flac" : i % 10 == 7 ? ".aiff" : ".wav";
        const auto seconds = 0.3 + 0.05 * (i % 11);
        const auto signal = sine (1 + i % 2, 44100, seconds, 110.0 + 7 * (i % 97), 0.02 + 0.0015 * (i % 400));
        if (! writeAudioFile (music.getChildFile (folder + "/track" + juce::String (i) + extension), signal, 44100, 16))
            return false;
    }
    return true;
}

struct Figures
{
    double residentExportedMb = 0, residentClearedMb = 0;
    double residentTrimmedMb = 0; // after the clear and malloc_trim: what the program still holds
    StallMeter::Gap longestGap;
    double longestBusyMs[4] {}; // the longest busy run of the import, render, export and clear
    int descriptors = 0, threads = 0;
    double importAnalyseS = 0, previewS = 0, exportS = 0;
};

class Session
{
public:
    Session (const TempFolder& temp) : temp (temp)
    {
        AppSettings initial;
        initial.uiLanguage = AppSettings::languageEnglish;
        SettingsStore (temp.file ("settings")).save (initial);

        // The desktop's options, except that nothing is shown: warnings are counted.
        AppController::Options options;
        options.fileManager = {};
        options.showWarning = [this] (const juce::String&, const juce::String&) { ++warnings; };
        options.systemDarkMode = [] { return false; };
        controller = std::make_unique<AppController> (temp.file ("settings"), std::move (options));

        WebAppBridge::Services services;
        services.updatePreferencesFolder = temp.file ("prefs");
        bridge = std::make_unique<WebAppBridge> (*controller, std::move (services));
        bridge->attachBrowser (&page);
        bridge->bridgeReady();
    }

    ~Session()
    {
        bridge.reset();
        controller->shutdown();
    }

    /** Runs the message loop until the controller is idle, noting the longest pass over the queue. */
    bool waitIdle()
    {
        runMessageLoopFor (50); // the command's first messages
        return runMessageLoopUntil ([this] { return ! controller->isBusy() && controller->jobKind() == JobKind::none; }, jobTimeoutMs,
                                    [this] (double ms) { longestBusy = std::max (longestBusy, ms); });
    }

    /** A command, timed as the message it is in the desktop program (a page's native call). */
    void command (const std::function<void (AppController&)>& call)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        call (*controller);
        longestBusy = std::max (longestBusy, juce::Time::getMillisecondCounterHiRes() - started);
    }

    int countWith (EntryStatus status) const
    {
        int n = 0;
        controller->withEntries ([&] (const std::vector<FileEntry>& entries) {
            n = (int) std::count_if (entries.begin(), entries.end(), [&] (const FileEntry& e) { return e.status == status; });
        });
        return n;
    }

    bool round (const juce::File& music, int files, Figures& f)
    {
        stalls.takeLongestGap();
        longestBusy = 0.0;
        auto started = juce::Time::getMillisecondCounterHiRes();
        const auto since = [&started] {
            const auto now = juce::Time::getMillisecondCounterHiRes();
            const auto s = (now - started) / 1000.0;
            started = now;
            return s;
        };

        command ([&] (AppController& c) { c.importPaths ({ music.getFullPathName() }); });
        if (! waitIdle() || countWith (EntryStatus::analyzed) + countWith (EntryStatus::warning) != files)
            return fail ("the import and analysis did not give every file");
        f.importAnalyseS = since();
        f.longestBusyMs[0] = std::exchange (longestBusy, 0.0);

        command ([] (AppController& c) { c.previewProcess(); });
        if (! waitIdle() || ! controller->isExportReady())
            return fail ("the preview-process run did not finish");
        f.previewS = since();
        f.longestBusyMs[1] = std::exchange (longestBusy, 0.0);

        command ([] (AppController& c) { c.exportAll(); });
        if (! waitIdle())
            return fail ("the export did not finish");
        const auto summary = controller->lastExport();
        if (! summary.present || summary.exported != files || summary.failed != 0 || summary.reportFiles.isEmpty())
            return fail ("the export wrote " + juce::String (summary.exported) + " of " + juce::String (files) + " files, "
                         + juce::String (summary.failed) + " failed");
        f.exportS = since();
        f.longestBusyMs[2] = std::exchange (longestBusy, 0.0);
        f.residentExportedMb = residentMb();

        command ([] (AppController& c) { c.clearBatch(); });
        if (! waitIdle() || controller->hasBatch())
            return fail ("the batch did not clear");
        runMessageLoopFor (200); // the bridge's coalesced state delivery after the clear
        f.residentClearedMb = residentMb();
        // What the allocator keeps cached (and whether it happened to give it back) is not what
        // the program holds: the round-to-round verdict reads memory after a trim.
        malloc_trim (0);
        f.residentTrimmedMb = residentMb();
        f.descriptors = openDescriptors();
        f.threads = threadCount();
        f.longestGap = stalls.takeLongestGap();
        f.longestBusyMs[3] = longestBusy;
        return true;
    }

    ScriptingPage page;
    int warnings = 0;

private:
    bool fail (const juce::String& why)
    {
        std::fprintf (stderr, "long_run: %s (status: %s)\n", why.toRawUTF8(), controller->statusText().toRawUTF8());
        return false;
    }

    const TempFolder& temp;
    std::unique_ptr<AppController> controller;
    std::unique_ptr<WebAppBridge> bridge;
    StallMeter stalls;
    double longestBusy = 0.0;
};

int intArgument (int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp (argv[i], name) == 0)
            return std::max (1, std::atoi (argv[i + 1]));
    return fallback;
}

const char* verdict (bool met) { return met ? "met" : "NOT MET"; }
} // namespace

int main (int argc, char** argv)
{
    const int files = intArgument (argc, argv, "--files", 5000);
    const int rounds = intArgument (argc, argv, "--rounds", 3);

    // No window is needed: keep JUCE off any X server (one going away would end the run). JUCE
    // takes :0 when DISPLAY is empty, so it is pointed at a display that does not exist.
    setenv ("DISPLAY", ":4242", 1);
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    becomeMessageThread();
    TempFolder temp;
    const auto music = temp.file ("music");
    std::fprintf (stderr, "Writing %d files...\n", files);
    if (! writeBatch (music, files))
        return 1;

    std::vector<Figures> figures;
    double startLoad = 0.0;
    getloadavg (&startLoad, 1);
    int startDescriptors = 0, startThreads = 0;
    double startResidentMb = 0;
    int pageEvents = 0;
    size_t pageBytes = 0;
    {
        Session session (temp);
        runMessageLoopFor (500);
        startDescriptors = openDescriptors();
        startThreads = threadCount();
        startResidentMb = residentMb();
        for (int r = 0; r < rounds; ++r)
        {
            std::fprintf (stderr, "Round %d...\n", r + 1);
            Figures f;
            if (! session.round (music, files, f))
                return 1;
            figures.push_back (f);
        }
        pageEvents = session.page.events;
        pageBytes = session.page.bytes;
        if (session.warnings != 0)
            std::fprintf (stderr, "long_run: %d warnings were raised\n", session.warnings);
    }

    double load[3] {};
    getloadavg (load, 3);
    std::printf ("load average (1 min) at the start %.2f, at the end %.2f, on %d cores (the stall is wall time: a loaded machine "
                 "lengthens it)\n", startLoad, load[0], juce::SystemStats::getNumCpus());
    std::printf ("%d files (mono and stereo, 0.3-0.8 s, WAV/FLAC/AIFF in %d folders), %d rounds; %d page events, %.1f MB of scripts\n",
                 files, (files + 24) / 25, rounds, pageEvents, (double) pageBytes / 1e6);
    std::printf ("before the first round: resident %.1f MB, %d descriptors, %d threads\n", startResidentMb, startDescriptors, startThreads);
    std::printf ("%5s %9s %9s %9s %5s %7s %8s %7s   %-27s %8s %8s %8s\n", "round", "rss_exp", "rss_clear", "rss_trim", "fds",
                 "threads", "gap_ms", "gap_cpu", "longest busy run (ms) in", "import_s", "render_s", "export_s");
    std::printf ("%5s %9s %9s %9s %5s %7s %8s %7s   %6s %6s %6s %6s\n", "", "MB", "MB", "MB", "", "", "", "ms", "import", "render",
                 "export", "clear");
    StallMeter::Gap worst;
    bool descriptorsBack = true, threadsBack = true;
    for (size_t r = 0; r < figures.size(); ++r)
    {
        const auto& f = figures[r];
        std::printf ("%5zu %9.1f %9.1f %9.1f %5d %7d %8.1f %7.1f   %6.1f %6.1f %6.1f %6.1f %8.1f %8.1f %8.1f\n", r + 1,
                     f.residentExportedMb, f.residentClearedMb, f.residentTrimmedMb, f.descriptors, f.threads, f.longestGap.wallMs,
                     f.longestGap.cpuMs, f.longestBusyMs[0], f.longestBusyMs[1], f.longestBusyMs[2], f.longestBusyMs[3],
                     f.importAnalyseS, f.previewS, f.exportS);
        if (f.longestGap.wallMs > worst.wallMs)
            worst = f.longestGap;
        descriptorsBack = descriptorsBack && f.descriptors == startDescriptors;
        threadsBack = threadsBack && f.threads == startThreads;
    }
    // Flat: after the first round, whose first use of the program's pools, caches and threads'
    // stacks stays, each later round ends (after the clear and a trim) where the one before ended,
    // within 2 % (at least 3 MB) in all. A leak shows as the same step every round.
    const size_t judgedFrom = figures.size() >= 3 ? 1 : 0;
    const auto base = figures[judgedFrom].residentTrimmedMb;
    const auto growth = figures.back().residentTrimmedMb - base;
    const auto allowed = std::max (3.0, 0.02 * base);
    std::printf ("resident memory after the clear and malloc_trim, round %zu to %d: %+.1f MB (goal flat, within %.1f MB; "
                 "round 1 to %zu, the program's first use of its caches, not judged: %+.1f MB): %s\n",
                 judgedFrom + 1, rounds, growth, allowed, judgedFrom + 1,
                 figures[judgedFrom].residentTrimmedMb - figures.front().residentTrimmedMb, verdict (growth <= allowed));
    std::printf ("longest message-thread stall: %.1f ms, %.1f ms of it on the CPU (goal under %.0f ms): %s\n",
                 worst.wallMs - timerIntervalMs, worst.cpuMs, stallGoalMs, verdict (worst.wallMs - timerIntervalMs < stallGoalMs));
    std::printf ("descriptors back to %d after every round: %s; threads back to %d: %s\n", startDescriptors, verdict (descriptorsBack),
                 startThreads, verdict (threadsBack));
    return 0;
}
