// The web view's speed on a real page: the median round trip of a native call (page -> host ->
// page), the delivery of a 1 MB event payload (host -> page listener), and the fetch of a 1 MB
// resource from the resource provider. Goals: under 2 ms, 50 ms and 30 ms. Then streams of 1000
// events of 1.5 kB (an analysed entry's size) at 1000 and 5000 a second, sent one script each and
// as runs of one script per 16 ms, with the page's frames meanwhile (longest gap, frames dropped).
//
// Needs an X display; without DISPLAY it starts a private Xvfb. The helper is looked for beside
// the program's build tree (bin/sonalto-webview), or given as the first argument.
//   build/bench/bench/bench_webview_roundtrip [HELPER] [--calls N] [--runs N]

#include "shared/PrivateDisplay.h"
#include "webview/WebView.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
using Clock = std::chrono::steady_clock;

const char* const benchPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"></head><body style="background:#204060">
<script>
"use strict";
const backend = window.__JUCE__.backend;
const pending = new Map();
let nextId = 0;
backend.addEventListener("__juce__complete", (m) => { const r = pending.get(m.promiseId); pending.delete(m.promiseId); if (r) r(m.result); });
function call(name, ...params) {
  return new Promise((resolve) => { const id = nextId++; pending.set(id, resolve); backend.emitEvent("__juce__invoke", { name, params, resultId: id }); });
}
backend.addEventListener("pingLoop", async (count) => {
  for (let i = 0; i < count; ++i) await call("ping", i);
  backend.emitEvent("done", "pings");
});
backend.addEventListener("big", (payload) => backend.emitEvent("bigReceived", payload.text.length));
backend.addEventListener("fetchBig", async (run) => {
  const started = performance.now();
  const response = await fetch("big.bin?run=" + run, { cache: "no-store" });
  const bytes = await response.arrayBuffer();
  backend.emitEvent("fetched", { bytes: bytes.byteLength, ms: performance.now() - started });
});
let streamed = 0, streamFirst = 0, streamFrames = [], framing = false, framesStarted = false;
backend.addEventListener("streamStart", () => {
  streamed = 0;
  streamFrames = [];
  framing = true;
  const frame = () => { if (framing) streamFrames.push(performance.now()); requestAnimationFrame(frame); };
  if (!framesStarted) requestAnimationFrame(frame);
  framesStarted = true;
  backend.emitEvent("streamReady", true);
});
backend.addEventListener("entry", (payload) => {
  if (streamed++ === 0) streamFirst = performance.now();
  if (streamed !== payload.total) return;
  framing = false;
  const last = performance.now();
  const points = [streamFirst, ...streamFrames.filter((t) => t > streamFirst && t < last), last];
  let gap = 0, dropped = 0;
  for (let i = 1; i < points.length; i++) {
    gap = Math.max(gap, points[i] - points[i - 1]);
    dropped += Math.max(0, Math.round((points[i] - points[i - 1]) / (1000 / 60)) - 1);
  }
  backend.emitEvent("streamDone", { ms: last - streamFirst, gap, dropped, frames: points.length - 2 });
});
backend.emitEvent("ready", true);
</script></body></html>)HTML";

struct Stats
{
    double median = 0, p90 = 0, min = 0, max = 0;
};

Stats statsOf (std::vector<double> values)
{
    Stats s;
    if (values.empty())
        return s;
    std::sort (values.begin(), values.end());
    s.median = values[values.size() / 2];
    s.p90 = values[(values.size() * 9) / 10];
    s.min = values.front();
    s.max = values.back();
    return s;
}

double msSince (Clock::time_point t)
{
    return std::chrono::duration<double, std::milli> (Clock::now() - t).count();
}

/** Runs the three measurements one after another, driven by the page's answers. */
class Bench : private juce::Timer
{
public:
    Bench (const juce::File& helper, int calls, int runs) : callCount (calls), runCount (runs)
    {
        const auto big = juce::String::repeatedString ("x", 1024 * 1024);
        bigPayload = new juce::DynamicObject();
        bigPayload->setProperty ("text", big);

        auto options = WebView::Options()
                           .withNativeIntegrationEnabled()
                           .withKeepPageLoadedWhenBrowserIsHidden()
                           .withHelperExecutable (helper)
                           .withDataFolder (dataFolder)
                           .withResourceProvider ([] (const juce::String& path) { return serve (path); })
                           .withNativeFunction ("ping", [this] (const juce::Array<juce::var>&, WebView::NativeFunctionCompletion done)
                                                {
                                                    const auto now = Clock::now();
                                                    if (lastPing.has_value())
                                                        pingIntervals.push_back (std::chrono::duration<double, std::milli> (now - *lastPing).count());
                                                    lastPing = now;
                                                    done (true);
                                                })
                           .withEventListener ("ready", [this] (juce::var) { startPings(); })
                           .withEventListener ("done", [this] (juce::var) { startEvents(); })
                           .withEventListener ("bigReceived", [this] (juce::var length) { bigReceived ((int) length); })
                           .withEventListener ("fetched", [this] (juce::var result) { fetched (result); })
                           .withEventListener ("streamReady", [this] (juce::var) { streamer.start(); })
                           .withEventListener ("streamDone", [this] (juce::var result) { streamDone (result); })
                           .withHelperStateCallback ([] (WebView::HelperState state, const juce::String& reason)
                                                     {
                                                         if (state == WebView::HelperState::failed)
                                                         {
                                                             std::fprintf (stderr, "web view helper failed: %s\n", reason.toRawUTF8());
                                                             juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue (1);
                                                             juce::JUCEApplicationBase::quit();
                                                         }
                                                     });

        window = std::make_unique<juce::Component>();
        view = std::make_unique<WebView> (options);
        window->addAndMakeVisible (*view);
        window->setBounds (0, 0, 800, 560);
        view->setBounds (window->getLocalBounds());
        window->addToDesktop (0);
        window->setVisible (true);
        view->goToURL (WebView::getResourceProviderRoot());
        startTimer (120000); // a run that stalls ends instead of hanging
    }

    ~Bench() override
    {
        view.reset();
        window.reset();
        dataFolder.deleteRecursively();
    }

private:
    static std::optional<WebView::Resource> serve (const juce::String& path)
    {
        WebView::Resource r;

        if (path.startsWith ("/big.bin"))
        {
            r.data.resize (1024 * 1024);
            for (size_t i = 0; i < r.data.size(); ++i)
                r.data[i] = static_cast<std::byte> (i * 31);
            r.mimeType = "application/octet-stream";
            return r;
        }

        if (path == "/")
        {
            const std::string html = benchPage;
            r.data.resize (html.size());
            std::memcpy (r.data.data(), html.data(), html.size());
            r.mimeType = "text/html";
            return r;
        }

        return std::nullopt;
    }

    void startPings()
    {
        if (started)
            return; // the page reloading would start again
        started = true;
        view->emitEventIfBrowserIsVisible ("pingLoop", callCount);
    }

    void startEvents()
    {
        eventRun = 0;
        sendBigEvent();
    }

    void sendBigEvent()
    {
        eventStarted = Clock::now();
        view->emitEventIfBrowserIsVisible ("big", juce::var (bigPayload.get()));
    }

    void bigReceived (int length)
    {
        if (length != 1024 * 1024)
            std::fprintf (stderr, "the page received %d characters\n", length);
        eventTimes.push_back (msSince (eventStarted));

        if (++eventRun < runCount)
            sendBigEvent();
        else
            startFetches();
    }

    void startFetches()
    {
        fetchRun = 0;
        sendFetch();
    }

    void sendFetch()
    {
        fetchStarted = Clock::now();
        view->emitEventIfBrowserIsVisible ("fetchBig", fetchRun);
    }

    void fetched (const juce::var& result)
    {
        if ((int) result["bytes"] != 1024 * 1024)
            std::fprintf (stderr, "the page fetched %d bytes\n", (int) result["bytes"]);
        fetchTimes.push_back (msSince (fetchStarted));
        pageFetchTimes.push_back ((double) result["ms"]);

        if (++fetchRun < runCount)
            sendFetch();
        else
            startStream();
    }

    /** Sends the stream's events as they fall due, every millisecond: each alone, or the ones
        due since the last run together once 16 ms have passed. */
    struct Streamer : private juce::Timer
    {
        std::function<void (const juce::Array<juce::var>&)> send;
        bool batched = false;
        double rate = 1000.0;
        int sent = 0;
        juce::Array<juce::var> held;
        Clock::time_point began, lastRun;

        void start()
        {
            sent = 0;
            held.clear();
            began = lastRun = Clock::now();
            startTimer (1);
        }

        void timerCallback() override
        {
            const auto due = std::min (streamEvents, (int) (msSince (began) * rate / 1000.0) + 1);
            for (; sent < due; ++sent)
            {
                auto entry = std::make_unique<juce::DynamicObject>();
                entry->setProperty ("waveformPeaks64", juce::String::repeatedString ("A", 1500));
                auto payload = std::make_unique<juce::DynamicObject>();
                payload->setProperty ("index", sent);
                payload->setProperty ("total", streamEvents);
                payload->setProperty ("entry", juce::var (entry.release()));
                held.add (juce::var (payload.release()));
                if (! batched)
                {
                    send (held);
                    held.clear();
                }
            }
            if (batched && ! held.isEmpty() && (msSince (lastRun) >= 16.0 || sent == streamEvents))
            {
                send (held);
                held.clear();
                lastRun = Clock::now();
            }
            if (sent == streamEvents && held.isEmpty())
                stopTimer();
        }
    };
    static constexpr int streamEvents = 1000;
    static constexpr int streamRuns = 8;

    void startStream()
    {
        streamer.batched = streamRun % 2 == 1;
        streamer.rate = streamRun < streamRuns / 2 ? 1000.0 : 5000.0;
        streamer.send = [this] (const juce::Array<juce::var>& payloads)
        {
            if (payloads.size() == 1)
                view->emitEventIfBrowserIsVisible ("entry", payloads[0]);
            else
                view->emitEventsIfBrowserIsVisible ("entry", payloads);
        };
        view->emitEventIfBrowserIsVisible ("streamStart", true);
    }

    void streamDone (const juce::var& result)
    {
        auto copy = result.clone();
        copy.getDynamicObject()->setProperty ("rate", streamer.rate);
        streamResults[streamer.batched ? 1 : 0].push_back (copy);
        if (++streamRun < streamRuns)
            startStream();
        else
            finish();
    }

    void finish()
    {
        const auto ping = statsOf (pingIntervals);
        const auto event = statsOf (eventTimes);
        const auto fetch = statsOf (fetchTimes);
        const auto pageFetch = statsOf (pageFetchTimes);

        std::printf ("native call round trip   (%4zu calls): median %7.3f ms  p90 %7.3f  min %7.3f  max %7.3f   goal < 2 ms\n",
                     pingIntervals.size(), ping.median, ping.p90, ping.min, ping.max);
        std::printf ("1 MB event delivered     (%4zu runs) : median %7.3f ms  p90 %7.3f  min %7.3f  max %7.3f   goal < 50 ms\n",
                     eventTimes.size(), event.median, event.p90, event.min, event.max);
        std::printf ("1 MB resource fetched    (%4zu runs) : median %7.3f ms  p90 %7.3f  min %7.3f  max %7.3f   goal < 30 ms\n",
                     fetchTimes.size(), fetch.median, fetch.p90, fetch.min, fetch.max);
        std::printf ("  (fetch as the page timed it alone: median %.3f ms)\n", pageFetch.median);
        std::printf ("The event and fetch times run from the host's request to the page's answer arriving back,\n"
                     "so each includes one small page-to-host message.\n");
        for (int batched = 0; batched < 2; ++batched)
            for (const auto& r : streamResults[batched])
                std::printf ("%d events of 1.5 kB at %4.0f/s, %s: over %4.0f ms, %3d frames, longest gap %5.1f ms, %3d dropped\n",
                             streamEvents, (double) r["rate"], batched ? "one script per 16 ms " : "one script each      ", (double) r["ms"],
                             (int) r["frames"], (double) r["gap"], (int) r["dropped"]);
        double load[3] {};
        if (::getloadavg (load, 3) == 3)
            std::printf ("load average (1, 5 min) %.2f %.2f\n", load[0], load[1]);

        const bool met = ping.median < 2.0 && event.median < 50.0 && fetch.median < 30.0;
        juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue (met ? 0 : 3);
        juce::JUCEApplicationBase::quit();
    }

    void timerCallback() override
    {
        std::fprintf (stderr, "the benchmark stalled\n");
        juce::JUCEApplicationBase::getInstance()->setApplicationReturnValue (1);
        juce::JUCEApplicationBase::quit();
    }

    const juce::File dataFolder = juce::File::createTempFile ("webview-bench");
    const int callCount, runCount;
    juce::DynamicObject::Ptr bigPayload;
    std::unique_ptr<juce::Component> window;
    std::unique_ptr<WebView> view;
    bool started = false;
    std::optional<Clock::time_point> lastPing;
    std::vector<double> pingIntervals, eventTimes, fetchTimes, pageFetchTimes;
    Clock::time_point eventStarted, fetchStarted;
    int eventRun = 0, fetchRun = 0, streamRun = 0;
    Streamer streamer;
    std::vector<juce::var> streamResults[2];
};

PrivateDisplay privateDisplay;

class BenchApplication : public juce::JUCEApplicationBase
{
public:
    const juce::String getApplicationName() override { return "bench_webview_roundtrip"; }
    const juce::String getApplicationVersion() override { return "1"; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}
    void suspended() override {}
    void resumed() override {}
    void systemRequestedQuit() override { quit(); }
    void unhandledException (const std::exception*, const juce::String&, int) override {}

    void initialise (const juce::String&) override
    {
        const auto args = getCommandLineParameterArray();
        auto helper = juce::File::getSpecialLocation (juce::File::currentExecutableFile)
                          .getParentDirectory().getSiblingFile ("bin").getChildFile ("sonalto-webview");
        int calls = 2000, runs = 30;

        for (int i = 0; i < args.size(); ++i)
        {
            if (args[i] == "--calls" && i + 1 < args.size())
                calls = juce::jmax (10, args[++i].getIntValue());
            else if (args[i] == "--runs" && i + 1 < args.size())
                runs = juce::jmax (3, args[++i].getIntValue());
            else
                helper = juce::File::getCurrentWorkingDirectory().getChildFile (args[i]);
        }

        if (! WebView::areOptionsSupported (WebView::Options().withHelperExecutable (helper)))
        {
            std::fprintf (stderr, "the web view helper cannot run: %s\n", helper.getFullPathName().toRawUTF8());
            setApplicationReturnValue (1);
            quit();
            return;
        }

        bench = std::make_unique<Bench> (helper, calls, runs);
    }

    void shutdown() override { bench.reset(); }

private:
    std::unique_ptr<Bench> bench;
};

juce::JUCEApplicationBase* createBenchApplication()
{
    return new BenchApplication();
}
} // namespace

int main (int argc, char** argv)
{
    if (! privateDisplay.ensure())
    {
        std::fprintf (stderr, "no display, and Xvfb could not be started\n");
        return 1;
    }

    ::setenv ("NO_AT_BRIDGE", "1", 0);
    juce::JUCEApplicationBase::createInstance = &createBenchApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}
