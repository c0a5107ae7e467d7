#pragma once

#include "support/LoopbackHttpServer.h"

#include <juce_core/juce_core.h>

#include <deque>
#include <optional>

/**
    Takes the reports the probe in the page posts (POST /<kind> with a JSON body) on a loopback
    HTTP server and hands them to the benchmark in the order they came, each with the wall-clock
    time of its arrival.
*/
class ReportServer
{
public:
    struct Report
    {
        juce::String kind;
        juce::var body;
        double arrivedEpochMs = 0;
    };

    ReportServer();

    /** The listening port, or 0 when no socket could be opened. */
    int port() const { return server.port(); }

    /** Waits for the next report of this kind (others before it are passed over); nothing on time-out. */
    std::optional<Report> waitFor (const juce::String& kind, int timeoutMs);

private:
    juce::CriticalSection lock;
    std::deque<Report> received;
    juce::WaitableEvent arrived;
    LoopbackHttpServer server;
};

/** Milliseconds of the wall clock since 1970, to the microsecond: the clock the page's time origin uses. */
double epochMs();
