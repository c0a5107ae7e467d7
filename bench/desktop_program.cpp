// The real desktop program (bin/sonalto with its helper and the real page), timed from outside
// and from inside its page:
//   1. from process start to the page showing its first state document, goal under 1 s, split
//      into the program's own start, the helper's (helper and WebKit started, the page requested)
//      and the page's (loaded, asked for its state, got it and painted it); the first run in a
//      fresh HOME, the rest with WebKit's cache from the runs before;
//   2. a 1000-file batch imported by the page once it shows (the page's importPaths): the
//      "entryAnalyzed" events while it is analysed, their rate and the page's frame gaps; the same
//      for as many longer files (hard links to one), sized from that speed for about 100 events a
//      second (goal: no dropped frame); then a full "appStateChanged" of the 1000 entries after a
//      gain-mode command, built, sent and painted, goal under 100 ms;
//   3. the resident memory of the program, its helper and WebKit's processes (RSS and PSS summed),
//      idle and with the analysed batch.
// The page gets a probe script (bench/desktop/probe.js) in a copy of its archive: it only listens
// and times, and posts to a loopback server here. Page times are placed on the wall clock through
// the page's time origin. Needs an X display; without DISPLAY it starts a private Xvfb.
//   build/bench/bench/bench_desktop_program [--bin DIR] [--runs N] [--files N] [--start-only | --paced-only]
// --paced-only runs only the batch sized for about 100 events a second, its file length guessed
// from this machine's usual speed and corrected as always.

#include "desktop/ProgramProcess.h"
#include "desktop/ReportServer.h"
#include "desktop/ThreadTimes.h"
#include "shared/PrivateDisplay.h"
#include "support/TestAudio.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <thread>
#include <unistd.h>

namespace
{
// Sorts its own copy, so the caller's list keeps its order. With an even count it takes the upper
// of the two middle values (1, 2, 3, 4 gives 3), and an empty list gives 0.
double median (std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort (values.begin(), values.end());
    return values[values.size() / 2];
}

double maxOf (const std::vector<double>& values)
{
    return values.empty() ? 0 : *std::max_element (values.begin(), values.end());
}

// A missing or non-array value gives an empty list, so callers check the size before they use the
// first or last element.
std::vector<double> numbers (const juce::var& list)
{
    std::vector<double> out;
    if (auto* a = list.getArray())
        for (const auto& v : *a)
            out.push_back ((double) v);
    return out;
}

// Keeps the first two fields of the line: "0.50 0.40 0.30 1/200 4321" gives "0.50 0.40".
juce::String loadAverage()
{
    return juce::File ("/proc/loadavg").loadFileAsString().upToFirstOccurrenceOf (" ", false, false) + " "
         + juce::File ("/proc/loadavg").loadFileAsString().fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
}

/** When the helper and WebKit's web process first appear below the program, polled every 2 ms. */
class SpawnWatch
{
public:
    // The thread reads p until it is joined, so the process object must outlive the watch; startUp
    // declares the watch after the program for that reason. The loop ends by itself once both
    // times are set.
    explicit SpawnWatch (const ProgramProcess& p)
        : thread ([this, &p]
          {
              while (! stop && (helperSeen == 0 || webProcessSeen == 0))
              {
                  for (auto pid : p.descendants())
                  {
                      const auto name = processName (pid);
                      if (helperSeen == 0 && name == "sonalto-webview")
                          helperSeen = epochMs();
                      // The kernel cuts a command name to 15 characters, so the full name
                      // WebKitWebProcess (16) would never match; the prefix does.
                      if (webProcessSeen == 0 && name.startsWith ("WebKitWebProc"))
                          webProcessSeen = epochMs();
                  }
                  std::this_thread::sleep_for (std::chrono::milliseconds (2));
              }
          })
    {
    }

    // The page may report before both processes were seen, so the loop has to be told to stop.
    // Destroying a thread that was not joined would end the benchmark.
    ~SpawnWatch()
    {
        stop = true;
        thread.join();
    }

    // Wall-clock times from epochMs(), 0 until the process is seen. They are atomic because the
    // benchmark reads them while the thread may still be writing.
    std::atomic<double> helperSeen { 0 }, webProcessSeen { 0 };

private:
    std::atomic<bool> stop { false };
    std::thread thread;
};

struct MemoryTotal
{
    double rss = 0, pss = 0;
    juce::String parts;
};

// RSS counts a shared page in full for every process that maps it, PSS splits it among them: 10
// MiB shared by just two processes adds 20 MiB to the RSS sum and 10 MiB to the PSS sum. The PSS
// total is therefore the closer one to what the tree really takes.
MemoryTotal totalOf (const std::vector<ProcessMemory>& processes)
{
    MemoryTotal t;
    for (const auto& p : processes)
    {
        t.rss += p.rssMiB;
        t.pss += p.pssMiB;
        t.parts << "    " << p.name.paddedRight (' ', 18) << juce::String (p.rssMiB, 1).paddedLeft (' ', 7) << " MiB RSS "
                << juce::String (p.pssMiB, 1).paddedLeft (' ', 7) << " MiB PSS\n";
    }
    return t;
}

class DesktopBench
{
public:
    // all runs the start-up, then the batch at full speed, which goes on to the paced batch with
    // the speed it measured. startUp stops after the first step, and paced goes straight to the
    // last with a guessed speed.
    enum class Parts
    {
        all,
        startUp,
        paced
    };

    DesktopBench (const juce::File& binFolder, int runCount, int fileCount, Parts which)
        : bin (binFolder), runs (runCount), files (fileCount), parts (which)
    {
    }

    // Returns the process exit code: 0 when each chosen step completed, 1 when one failed. A
    // failed step ends the run, so the later ones are not tried. Missing a goal is not a failure;
    // goals are only printed beside the figures.
    int run()
    {
        if (! prepareProgram())
            return 1;
        std::printf ("machine: %d cores, load average (1, 5 min) %s at the start\n", juce::SystemStats::getNumCpus(),
                     loadAverage().toRawUTF8());
        // About 100 files of 110 s a second is what this machine kind analyses when lightly loaded.
        const auto ok = parts == Parts::paced ? pacedBatch (100.0, 110.0) : startUp() && (parts == Parts::startUp || batch());
        std::printf ("load average (1, 5 min) %s at the end\n", loadAverage().toRawUTF8());
        return ok ? 0 : 1;
    }

private:
    // Copies the two executables to a temporary folder, so that the probed archive can lie beside
    // them while the one in the bin folder stays as it is. The environment is changed for this
    // whole process, so this must come before the first program is started.
    bool prepareProgram()
    {
        // The port is written into the probe's script, so without one no report could ever arrive
        // and each wait would run to its time-out.
        if (reports.port() <= 0)
            return fail ("no loopback port for the probe's reports");
        appFolder = temp.file ("app");
        home = temp.file ("home");
        appFolder.createDirectory();
        home.createDirectory();
        for (const auto* name : { "sonalto", "sonalto-webview" })
        {
            if (! bin.getChildFile (name).copyFileTo (appFolder.getChildFile (name)))
                return fail (juce::String ("no ") + name + " in " + bin.getFullPathName() + " (build it, or give --bin)");
            appFolder.getChildFile (name).setExecutePermission (true);
        }
        // The program's audio device path with no sound card, as the desktop tests set it up.
        home.getChildFile (".asoundrc").replaceWithText ("pcm.!default { type null }\n");
        ::setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        // By the XDG rules these folders take precedence over the defaults under HOME; left set,
        // they would lead software that follows the rules out of the fresh home.
        for (const auto* name : { "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "SONALTO_UI_PROTOTYPE_DIR", "SONALTO_TEST_MODE" })
            ::unsetenv (name);
        return true;
    }

    /** The page's archive beside the program, with the probe loaded before the page's own script. */
    bool writeProbedPage (int entries, const juce::File& batchFolder = {}, bool roundTrips = false)
    {
        // Always read from the bin folder, not from the copy beside the program, so that a second
        // call does not put a probe into an already probed page.
        juce::ZipFile original (bin.getChildFile ("ui-prototype.zip"));
        if (original.getNumEntries() == 0)
            return fail ("no page archive (ui-prototype.zip) in " + bin.getFullPathName());
        // The script's placeholders are filled as text. The folder goes through JSON so that it
        // arrives as a quoted string, with any quote or backslash in the path escaped.
        const auto probe = juce::File (SONALTO_BENCH_PROBE).loadFileAsString()
                               .replace ("@PORT@", juce::String (reports.port()))
                               .replace ("@ENTRIES@", juce::String (entries))
                               .replace ("@FOLDER@", juce::JSON::toString (batchFolder.getFullPathName()))
                               .replace ("@ROUND_TRIPS@", roundTrips ? "true" : "false");
        juce::ZipFile::Builder builder;
        // Stays false when there is no index.html or it has no <head> tag. The check before
        // writing then fails at once, instead of the benchmark waiting for a page that has no
        // probe.
        bool patched = false;
        for (int i = 0; i < original.getNumEntries(); ++i)
        {
            const auto* entry = original.getEntry (i);
            std::unique_ptr<juce::InputStream> in (original.createStreamForEntry (i));
            if (in == nullptr)
                return fail ("unreadable page archive entry " + entry->filename);
            if (entry->filename == "index.html")
            {
                auto html = in->readEntireStreamAsString();
                patched = html.contains ("<head>");
                html = html.replace ("<head>", "<head><script src=\"./sonalto-bench-probe.js\"></script>");
                // The builder reads its streams only in writeToStream, when html is long gone, so
                // the stream must keep its own copy (the true). Level 0 stores the entry
                // uncompressed.
                builder.addEntry (new juce::MemoryInputStream (html.toRawUTF8(), html.getNumBytesAsUTF8(), true), 0, entry->filename, entry->fileTime);
            }
            else
            {
                juce::MemoryBlock data;
                in->readIntoMemoryBlock (data);
                builder.addEntry (new juce::MemoryInputStream (data, true), 0, entry->filename, entry->fileTime);
            }
        }
        builder.addEntry (new juce::MemoryInputStream (probe.toRawUTF8(), probe.getNumBytesAsUTF8(), true), 0, "sonalto-bench-probe.js", juce::Time::getCurrentTime());
        const auto zip = appFolder.getChildFile ("ui-prototype.zip");
        // FileOutputStream opens an existing file at its end, so without this the new archive
        // would be appended to the one from the call before.
        zip.deleteFile();
        juce::FileOutputStream out (zip);
        if (! patched || ! out.openedOk() || ! builder.writeToStream (out, nullptr))
            return fail ("the probed page archive could not be written");
        return true;
    }

    // Starts and ends the program once per run, all with the same archive and home. The page gives
    // its times in ms from its own time origin, and adding the origin puts them on the clock that
    // startedEpochMs and SpawnWatch use.
    bool startUp()
    {
        if (! writeProbedPage (0))
            return false;
        std::vector<double> totals, own, helper, page, paint;
        double firstTotal = 0;
        MemoryTotal idle;
        for (int i = 0; i < runs; ++i)
        {
            // A new process for each run. It is declared before the watch, so the watch's thread
            // is joined before the process object goes.
            ProgramProcess program (appFolder.getChildFile ("sonalto"), {});
            if (! program.started())
                return fail ("the program did not start");
            SpawnWatch watch (program);
            const auto shown = reports.waitFor ("startup", 30000);
            if (! shown.has_value())
                return fail ("the page did not report its first state in 30 s");
            const auto& b = shown->body;
            const auto origin = (double) b["timeOrigin"];
            const auto total = origin + (double) b["painted"] - program.startedEpochMs();
            if (! (bool) b["statusBarShown"])
                return fail ("the page painted without its status bar");
            // Only the first run finds a fresh home, so it is reported apart and kept out of the
            // median of the later ones.
            if (i == 0)
                firstTotal = total;
            else
                totals.push_back (total);
            // The four parts add up to the total. With the spawn at 1000, the helper seen at 1100,
            // the page's origin at 1400, the state received at 250 and painted at 300 in page
            // time, they are 100, 300, 250 and 50 ms: 700 in all, the same as 1400 + 300 - 1000.
            own.push_back (watch.helperSeen - program.startedEpochMs());
            helper.push_back (origin - watch.helperSeen);
            page.push_back ((double) b["received"]);
            paint.push_back ((double) b["painted"] - (double) b["received"]);
            // Memory is taken once, in the last run, after a pause that lets the page settle. It
            // has to be read before the interrupt, while the processes still exist.
            if (i == runs - 1)
            {
                juce::Thread::sleep (3000);
                idle = totalOf (program.memory());
            }
            if (! program.interruptAndWait (10000))
                return fail ("the program did not end within 10 s of SIGINT");
        }

        std::printf ("\nStart to the page showing its state document (%d runs)\n", runs);
        std::printf ("  first run, fresh HOME        %7.1f ms   goal < 1000 ms\n", firstTotal);
        std::printf ("  later runs, median           %7.1f ms   goal < 1000 ms   (max %.1f)\n", median (totals), maxOf (totals));
        // Here the first run counts too, and each part has its own median, so the four need not
        // add up to the median printed above.
        std::printf ("  medians of all runs: program start to helper spawned %.1f ms; helper and WebKit up to\n"
                     "  the page's request (the helper's share) %.1f ms; page loaded, state asked and received %.1f ms;\n"
                     "  applied and painted %.1f ms\n",
                     median (own), median (helper), median (page), median (paint));
        std::printf ("\nResident memory, idle (empty batch), 3 s after the page showed\n%s", idle.parts.toRawUTF8());
        std::printf ("  total                          %7.1f MiB RSS %7.1f MiB PSS\n", idle.rss, idle.pss);
        return true;
    }

    bool writeBatch (const juce::File& folder, int count, double seconds)
    {
        // Files left from an earlier batch in this folder would be imported as well, and the count
        // that analyse checks would be off.
        folder.deleteRecursively();
        for (int i = 0; i < count; ++i)
        {
            // The files are spread over 20 folders and each gets a sound of its own: number 123
            // becomes album3/t0123.wav, made with 323.0 and 0.0446 as the last two arguments of
            // sine.
            const auto f = folder.getChildFile ("album" + juce::String (i % 20) + "/t" + juce::String (i).paddedLeft ('0', 4) + ".wav");
            if (! writeAudioFile (f, sine (2, 44100, seconds, 200.0 + i, 0.02 + 0.0002 * (i % 500)), 44100, 16))
                return fail ("could not write " + f.getFullPathName());
        }
        return true;
    }

    /** Starts the program with the probe set to import this batch; the report of its analysis. */
    std::optional<ReportServer::Report> analyse (std::unique_ptr<ProgramProcess>& program, const juce::File& folder, int count, bool roundTrips)
    {
        // The archive has to be in place before the program starts, as it carries the probe's
        // orders: how many entries to expect, which folder to import and whether to time the round
        // trips.
        if (! writeProbedPage (count, folder, roundTrips))
            return std::nullopt;
        // Handed back through the reference, so the program is still running when this returns:
        // batch goes on to read its memory and wait for the round trips. The caller has to end it.
        program = std::make_unique<ProgramProcess> (appFolder.getChildFile ("sonalto"), juce::StringArray {});
        if (! program->started())
            return fail ("the program did not start"), std::nullopt;
        // Sampling starts right after the spawn, so the quiet second before the import is covered
        // too. The sampler keeps a reference to the program, which must stay alive as long as
        // threadTimes is set.
        threadTimes = std::make_unique<ThreadTimes> (*program);
        auto analysed = reports.waitFor ("analysed", 600000);
        if (! analysed.has_value())
            return fail ("the page did not report the analysed batch in 10 min"), std::nullopt;
        const auto& a = analysed->body;
        // At least two event times are needed because printAnalysis takes the first and the last
        // and divides by the time between them.
        if ((int) a["entries"] != count || numbers (a["analysedAt"]).size() < 2)
            return fail ("the page saw " + a["entries"].toString() + " entries and " + juce::String ((int) numbers (a["analysedAt"]).size())
                         + " entryAnalyzed events"), std::nullopt;
        return analysed;
    }

    /** Prints the events' rate and the page's frames while they came; returns the events per second. */
    double printAnalysis (const juce::var& a)
    {
        // Times in this report are ms from the page's time origin. They are compared with each
        // other as they are; only for the thread samples is the origin added.
        const auto events = numbers (a["analysedAt"]);
        const auto frames = numbers (a["frames"]);
        // The gaps between the frames painted while the events came (the first and the last event
        // close the span), against the 60 Hz frame the page is given here: a gap of n frames
        // dropped n - 1.
        const auto first = events.front(), last = events.back();
        constexpr double frameMs = 1000.0 / 60.0;
        std::vector<double> points { first };
        for (auto f : frames)
            if (f > first && f < last)
                points.push_back (f);
        points.push_back (last);
        std::vector<double> gaps;
        int dropped = 0;
        for (size_t i = 1; i < points.size(); ++i)
        {
            gaps.push_back (points[i] - points[i - 1]);
            // Rounding to whole frames forgives jitter: a gap of 50 ms is 3 frames and counts 2
            // dropped, one of 24 ms is 1 frame and counts none. A gap under half a frame rounds to
            // 0, and the max keeps it from counting as -1.
            dropped += std::max (0, (int) std::lround (gaps.back() / frameMs) - 1);
        }
        // The same measure with no import going on, as a baseline: frames dropped here already are
        // not owed to the analysis.
        const auto quiet = numbers (a["quietFrames"]);
        if (quiet.size() > 1)
        {
            double quietGap = 0;
            int quietDropped = 0;
            for (size_t i = 1; i < quiet.size(); ++i)
            {
                quietGap = std::max (quietGap, quiet[i] - quiet[i - 1]);
                quietDropped += std::max (0, (int) std::lround ((quiet[i] - quiet[i - 1]) / frameMs) - 1);
            }
            std::printf ("  a quiet second before the import: %zu frames, longest gap %.1f ms, %d dropped\n", quiet.size() - 1, quietGap,
                         quietDropped);
            if (threadTimes != nullptr)
                std::printf ("  the scheduler's account of that quiet second:\n%s",
                             threadTimes->report ((double) a["timeOrigin"] + quiet.front(), (double) a["timeOrigin"] + quiet.back()).toRawUTF8());
        }
        // n events have n - 1 intervals between them: 1000 events over 10 s make 99.9 a second.
        // pacedBatch sizes its next files from this value.
        const auto rate = (double) (events.size() - 1) / ((last - first) / 1000.0);
        std::printf ("  entryAnalyzed events %zu over %.2f s: %.0f per second (%.1f s from the import to the last one)\n",
                     events.size(), (last - first) / 1000.0, rate, (last - (double) a["importAsked"]) / 1000.0);
        std::printf ("  meanwhile also %d appStateChanged, %d jobProgress, %d appBusyChanged\n", (int) a["otherEvents"]["appStateChanged"],
                     (int) a["otherEvents"]["jobProgress"], (int) a["otherEvents"]["appBusyChanged"]);
        // points also holds the first and the last event, which are not frames, hence the 2 taken
        // off.
        std::printf ("  page frames painted meanwhile %zu, longest gap %.1f ms: %d frames dropped   goal 0 at 100 per second\n",
                     points.size() - 2, maxOf (gaps), dropped);
        printFrameCosts (a, first);
        printWhereTimeWent (a, points, gaps);
        if (threadTimes != nullptr)
        {
            const auto origin = (double) a["timeOrigin"];
            std::printf ("  the scheduler's account of the program's threads meanwhile:\n%s",
                         threadTimes->report (origin + first, origin + last).toRawUTF8());
            // Ends the sampler while the program it refers to still lives; the callers interrupt
            // the program only after this. It must stay behind printFrameCosts and
            // printWhereTimeWent, which still ask threadTimes about single frames.
            threadTimes.reset();
        }
        return rate;
    }

    /** What each frame cost the page, and a time line of the costliest ones beside the documents. */
    void printFrameCosts (const juce::var& a, double firstEvent) const
    {
        std::vector<std::pair<double, double>> frames;
        std::vector<double> costs;
        if (auto* list = a["frameCosts"].getArray())
            for (const auto& f : *list)
            {
                // Each item is a pair of page times, start and end. The pair is kept whole because
                // the start is needed later to place the frame on the time line.
                frames.emplace_back ((double) f[0], (double) f[1]);
                costs.push_back ((double) f[1] - (double) f[0]);
            }
        std::printf ("  each frame's cost to the page (animation callbacks to the task after its rendering): median %.1f ms, max %.1f ms\n",
                     median (costs), maxOf (costs));
        // Costliest first, so that the loop below prints at most the first three.
        std::sort (frames.begin(), frames.end(), [] (auto x, auto y) { return x.second - x.first > y.second - y.first; });
        juce::String line;
        for (size_t i = 0; i < std::min<size_t> (3, frames.size()); ++i)
        {
            line << " " << juce::String (frames[i].second - frames[i].first, 0) << " ms at " << juce::String (frames[i].first - firstEvent, 0);
            if (threadTimes != nullptr)
            {
                const auto origin = (double) a["timeOrigin"];
                // The samples enclose the frame and do not cut at its edges. A frame from 1003 to
                // 1012 with samples at 995, 1007 and 1019 gets the difference over 995 to 1019, so
                // the main thread can show more ms than the frame lasted.
                const auto [run, wait] = threadTimes->mainThread ("WebKitWebProc", origin + frames[i].first, origin + frames[i].second);
                line << " (its main thread ran " << juce::String (run, 0) << ", waited " << juce::String (wait, 0) << ")";
            }
            line << ";";
        }
        juce::String documents;
        // An item holds the event's name, the start and end of its handling, and the number of
        // entries. The state documents are listed beside the costliest frames so that the two can
        // be matched by their times.
        if (auto* list = a["eventTimes"].getArray())
            for (const auto& e : *list)
                if (e[0].toString() == "appStateChanged")
                    documents << " " << (int) e[3] << " entries at " << juce::String ((double) e[1] - firstEvent, 0) << " ("
                              << juce::String ((double) e[2] - (double) e[1], 0) << " ms);";
        std::printf ("    costliest frames (ms from the first entryAnalyzed):%s\n    documents:%s\n", line.toRawUTF8(), documents.toRawUTF8());

        struct Callback
        {
            double script, layout, at;
            juce::String source;
        };
        std::vector<Callback> callbacks;
        double scriptTotal = 0, layoutTotal = 0;
        if (auto* list = a["callbackCosts"].getArray())
            for (const auto& c : *list)
            {
                // The first three values are successive page times. 10, 14 and 20 give 4 ms of
                // script and 6 ms of style and layout; the start is moved so that 0 is the first
                // entryAnalyzed event.
                callbacks.push_back ({ (double) c[1] - (double) c[0], (double) c[2] - (double) c[1], (double) c[0] - firstEvent, c[3].toString() });
                scriptTotal += callbacks.back().script;
                layoutTotal += callbacks.back().layout;
            }
        // Ranked by both parts together, so a callback with little script of its own still shows
        // up when it causes a costly layout. The totals were summed over all callbacks before.
        std::sort (callbacks.begin(), callbacks.end(), [] (const auto& x, const auto& y) { return x.script + x.layout > y.script + y.layout; });
        std::printf ("    the page's own frame callbacks: %zu, %.0f ms script and rendering, %.0f ms style and layout after them\n",
                     callbacks.size(), scriptTotal, layoutTotal);
        for (size_t i = 0; i < std::min<size_t> (3, callbacks.size()); ++i)
            std::printf ("      %.0f ms + %.0f ms at %.0f: %s\n", callbacks[i].script, callbacks[i].layout, callbacks[i].at,
                         callbacks[i].source.replaceCharacters ("\n", " ").toRawUTF8());
    }

    /** The page's listener time by event and its long tasks, over the analysis and within its
        three longest frame gaps (with the frame path's main threads in those). */
    void printWhereTimeWent (const juce::var& a, const std::vector<double>& points, const std::vector<double>& gaps)
    {
        struct Span
        {
            double from, to;
        };
        std::vector<Span> longest;
        // Sorts indexes instead of the gaps, because gap i lies between points i and i + 1 and
        // that link would be lost. Gaps of 16, 50 and 17 give the order 1, 2, 0, so the longest
        // span runs from points[1] to points[2].
        std::vector<size_t> order (gaps.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort (order.begin(), order.end(), [&] (size_t x, size_t y) { return gaps[x] > gaps[y]; });
        for (size_t k = 0; k < std::min<size_t> (3, order.size()); ++k)
            longest.push_back ({ points[order[k]], points[order[k] + 1] });
        // The whole analysis goes in front only after the gaps were chosen. The loop below relies
        // on that place: index 0 gets its own label and no main thread figures.
        longest.insert (longest.begin(), Span { points.front(), points.back() });

        for (size_t k = 0; k < longest.size(); ++k)
        {
            const auto span = longest[k];
            std::map<juce::String, std::pair<int, double>> byEvent;
            double maxEntries = 0;
            if (auto* list = a["eventTimes"].getArray())
                for (const auto& e : *list)
                {
                    const auto start = (double) e[1], end = (double) e[2];
                    // An event that merely touches the span counts, and with its full duration, so
                    // the sum for a short gap can be longer than the gap itself.
                    if (end < span.from || start > span.to)
                        continue;
                    auto& slot = byEvent[e[0].toString()];
                    ++slot.first;
                    slot.second += end - start;
                    maxEntries = std::max (maxEntries, (double) e[3]);
                }
            int tasks = 0;
            double taskMs = 0, longestTask = 0;
            if (auto* list = a["longTasks"].getArray())
                for (const auto& t : *list)
                {
                    // Unlike the events, long tasks are cut to the span: one from 90 to 140 adds
                    // 30 ms to a span from 100 to 130. One that is wholly outside comes out empty
                    // or negative and is skipped.
                    const auto from = std::max (span.from, (double) t[0]), to = std::min (span.to, (double) t[1]);
                    if (to <= from)
                        continue;
                    ++tasks;
                    taskMs += to - from;
                    longestTask = std::max (longestTask, to - from);
                }
            juce::String events;
            for (const auto& [name, slot] : byEvent)
                events << " " << name << " " << slot.first << "x " << juce::String (slot.second, 1) << " ms;";
            std::printf ("    %s %.0f ms:%s timers late by > 34 ms %d times, %.0f ms in all, longest %.0f ms%s\n",
                         k == 0 ? "whole analysis" : "frame gap", span.to - span.from, events.toRawUTF8(), tasks, taskMs, longestTask,
                         maxEntries > 0 ? (" (a document of " + juce::String ((int) maxEntries) + " entries)").toRawUTF8() : "");
            if (k > 0 && threadTimes != nullptr)
                std::printf ("      main threads then (ran, waited ms; sampled every 10 ms):%s\n", mainThreadsDuring (a, span.from, span.to).toRawUTF8());
        }
    }

    /** The frame path's main threads over a span of page time, for telling a busy thread from one kept off its core. */
    juce::String mainThreadsDuring (const juce::var& a, double from, double to) const
    {
        // Needs threadTimes to be set, which the caller checks. A process with no samples shows 0,
        // 0, the same as one that was idle.
        const auto origin = (double) a["timeOrigin"];
        juce::String text;
        for (const auto* process : { "WebKitWebProc", "sonalto-webview" })
        {
            const auto [run, wait] = threadTimes->mainThread (process, origin + from, origin + to);
            text << " " << process << " " << juce::roundToInt (run) << ", " << juce::roundToInt (wait) << ";";
        }
        return text;
    }

    // Measures one program through the whole sequence: import and analysis at full speed, memory
    // with the batch loaded, then the gain-mode round trips the probe was told to make. The speed
    // found here decides the length of the files in the paced batch that follows.
    bool batch()
    {
        const auto music = temp.file ("music");
        constexpr double seconds = 1.0;
        if (! writeBatch (music, files, seconds))
            return false;
        std::unique_ptr<ProgramProcess> program;
        const auto analysed = analyse (program, music, files, true);
        if (! analysed.has_value())
            return false;
        std::printf ("\n%d files of %.0f s imported by the page and analysed at the program's full speed\n", files, seconds);
        const auto rate = printAnalysis (analysed->body);
        std::printf ("  rows in the page's table after the analysis: %d drawn (the visible ones)\n", (int) analysed->body["rowsShown"]);

        juce::Thread::sleep (1500);
        const auto withBatch = totalOf (program->memory());
        std::printf ("\nResident memory with the analysed %d-file batch\n%s", files, withBatch.parts.toRawUTF8());
        std::printf ("  total                          %7.1f MiB RSS %7.1f MiB PSS\n", withBatch.rss, withBatch.pss);

        // This report may already have come during the pause above. It is not lost, since the
        // server queues reports until waitFor takes them out.
        const auto trips = reports.waitFor ("roundTrips", 120000);
        if (! trips.has_value())
            return fail ("the page did not report the gain-mode round trips");
        // Differences between successive page times of one trip. Asked at 0, completed at 40,
        // received at 70, applied at 90 and painted at 100 give 40, 30, 20 and 10 ms. The figure
        // held against the goal starts at completed, so it is 60 here and leaves the command out.
        std::vector<double> command, delivered, applied, paintedAfter, builtToPainted;
        double bytes = 0;
        if (auto* list = trips->body["trips"].getArray())
            for (const auto& t : *list)
            {
                command.push_back ((double) t["completed"] - (double) t["asked"]);
                delivered.push_back ((double) t["received"] - (double) t["completed"]);
                applied.push_back ((double) t["applied"] - (double) t["received"]);
                paintedAfter.push_back ((double) t["painted"] - (double) t["applied"]);
                builtToPainted.push_back ((double) t["painted"] - (double) t["completed"]);
                // Each trip overwrites it, so the size printed is that of the last document.
                bytes = (double) t["bytes"];
            }
        std::printf ("\nFull \"appStateChanged\" of %d entries after setGainMode (%zu runs, medians; document %.0f kB as JSON)\n",
                     files, command.size(), bytes / 1024.0);
        std::printf ("  command answered (re-plan of the batch, small messages both ways)  %7.1f ms\n", median (command));
        std::printf ("  document built and sent, until the page's listener has it parsed   %7.1f ms\n", median (delivered));
        std::printf ("  applied to the store, rendered and laid out                        %7.1f ms\n", median (applied));
        std::printf ("  until the frame is painted                                         %7.1f ms\n", median (paintedAfter));
        std::printf ("  built, sent and painted                                            %7.1f ms   goal < 100 ms   (max %.1f)\n",
                     median (builtToPainted), maxOf (builtToPainted));
        std::printf ("  (bench_controller_replan's stateDocumentBuilt times the building alone in-process)\n");

        // This program must be gone before pacedBatch starts the next one, which uses the same app
        // folder and home and would otherwise share the cores with it.
        if (! program->interruptAndWait (10000))
            return fail ("the program did not end within 10 s of SIGINT");
        return pacedBatch (rate, seconds);
    }

    /** One file under many names: hard links where the file system has them, else copies. */
    bool writeCopies (const juce::File& folder, int count, double seconds)
    {
        // link() fails when the target name exists, so the names of the try before have to go
        // first.
        folder.deleteRecursively();
        const auto one = temp.file ("one.wav");
        if (! writeAudioFile (one, sine (2, 44100, seconds, 440.0, 0.05), 44100, 16))
            return fail ("could not write " + one.getFullPathName());
        for (int i = 0; i < count; ++i)
        {
            const auto f = folder.getChildFile ("album" + juce::String (i % 10) + "/t" + juce::String (i).paddedLeft ('0', 4) + ".wav");
            // The copy is tried only when the link fails. Links matter because the files can be
            // long: 110 s of 16-bit stereo at 44.1 kHz is about 19.4 MB, so 1000 real copies would
            // take over 19 GB.
            if (! f.getParentDirectory().createDirectory()
                || (::link (one.getFullPathName().toRawUTF8(), f.getFullPathName().toRawUTF8()) != 0 && ! one.copyFileTo (f)))
                return fail ("could not write " + f.getFullPathName());
        }
        // Removes only this name; the data stays as long as one of the links refers to it.
        one.deleteFile();
        return true;
    }

    /** A batch whose files are long enough that this machine analyses about 100 of them a second:
        the length is guessed from the speed so far and corrected after each try, three at most. */
    bool pacedBatch (double rate, double seconds)
    {
        constexpr double longestSeconds = 600.0;
        const int count = files;
        const auto music = temp.file ("paced");
        // Up to four batches, so three corrections. It ends early when the rate is strictly
        // between 90 and 110, or when the files are at the longest length and still go faster than
        // 100 a second, as they cannot be made longer.
        for (int attempt = 0; attempt < 4; ++attempt)
        {
            // Takes the analysis time to grow with the length of the file. 2500 a second with
            // files of 1 s asks for 25 s; if those then run at 80 a second, the next try uses 20
            // s. The start values 100 and 110 of the paced-only run leave 110 s as it is.
            seconds = juce::jlimit (1.0, longestSeconds, seconds * rate / 100.0);
            if (! writeCopies (music, count, seconds))
                return false;
            std::unique_ptr<ProgramProcess> program;
            const auto analysed = analyse (program, music, count, false);
            if (! analysed.has_value())
                return false;
            std::printf ("\n%d files of %.1f s, sized for about 100 analysed a second\n", count, seconds);
            // Replaces the rate the length was computed from, so the next correction starts from
            // what this length really gave.
            rate = printAnalysis (analysed->body);
            if (! program->interruptAndWait (10000))
                return fail ("the program did not end within 10 s of SIGINT");
            // The goal is stated at 100 a second: a rate more than a tenth off is measured again.
            if (std::abs (rate - 100.0) < 10.0 || (rate > 100.0 && seconds >= longestSeconds))
                break;
        }
        music.deleteRecursively();
        return true;
    }

    // Returns false in each case, so a step can report and give up in one statement. Where an
    // optional is returned, the callers put std::nullopt behind a comma.
    bool fail (const juce::String& why)
    {
        std::fprintf (stderr, "bench_desktop_program: %s\n", why.toRawUTF8());
        return false;
    }

    const juce::File bin;
    const int runs, files;
    const Parts parts;
    TempFolder temp;
    // One server serves all the runs, so its port stays the same in every archive that is written.
    ReportServer reports;
    juce::File appFolder, home;
    // Set by analyse once the program runs and cleared at the end of printAnalysis. The printing
    // methods test it for null and leave out the thread figures without it.
    std::unique_ptr<ThreadTimes> threadTimes;
};
} // namespace

int main (int argc, char** argv)
{
    // Line buffering makes each result appear as it is printed even when stdout is a pipe or a
    // file, where it would otherwise come in large blocks, out of step with the messages on
    // stderr.
    std::setvbuf (stdout, nullptr, _IOLBF, 0);
    // The default lies next to the folder of this executable: started from build/bench/bench it is
    // build/bench/bin.
    auto bin = juce::File::getSpecialLocation (juce::File::currentExecutableFile).getParentDirectory().getSiblingFile ("bin");
    int runs = 5, files = 1000;
    auto parts = DesktopBench::Parts::all;
    for (int i = 1; i < argc; ++i)
    {
        const juce::String option (argv[i]);
        // These two take no value, so they are handled before the next argument is consumed. If
        // both are given, the last one counts.
        if (option == "--start-only" || option == "--paced-only")
        {
            parts = option == "--start-only" ? DesktopBench::Parts::startUp : DesktopBench::Parts::paced;
            continue;
        }
        const juce::String value (i + 1 < argc ? argv[++i] : "");
        // A path is taken from the current directory, or as it is when absolute. At least 2 runs
        // are made, since the first is reported apart and the median needs a later one; text that
        // is not a number reads as 0 and is raised as well. An option without its value ends in
        // the usage message and exit code 2.
        if (option == "--bin" && value.isNotEmpty())
            bin = juce::File::getCurrentWorkingDirectory().getChildFile (value);
        else if (option == "--runs" && value.isNotEmpty())
            runs = std::max (2, value.getIntValue());
        else if (option == "--files" && value.isNotEmpty())
            files = std::max (1, value.getIntValue());
        else
        {
            std::fprintf (stderr, "usage: bench_desktop_program [--bin DIR] [--runs N] [--files N] [--start-only | --paced-only]\n");
            return 2;
        }
    }

    // Lives until main returns, so the display is there for the whole benchmark, and it has to be
    // ready before the first program starts.
    PrivateDisplay display;
    if (! display.ensure())
    {
        std::fprintf (stderr, "no display, and Xvfb could not be started\n");
        return 1;
    }
    ::setenv ("NO_AT_BRIDGE", "1", 0);
    return DesktopBench (bin, runs, files, parts).run();
}
