#pragma once

#include "desktop/ProgramProcess.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

/**
    The scheduler's account of every thread of the program's tree (/proc/<pid>/task/<tid>/schedstat:
    time run, and time spent runnable but waiting for a core), sampled every 10 ms on a thread of its
    own while it lives, beside the machine's steal time. Tells a page that is busy from one whose
    threads are kept off the cores, and those from a virtual machine whose host runs others on them.
*/
class ThreadTimes
{
public:
    explicit ThreadTimes (const ProgramProcess&);
    ~ThreadTimes();

    /** Per process, between two wall-clock times (epochMs()): its main thread's run and wait, and
        those of its other threads summed, with the thread that waited longest. */
    juce::String report (double fromEpochMs, double toEpochMs) const;

    /** The main thread of the first process whose name starts so: run and wait, in ms, between two
        wall-clock times. */
    std::pair<double, double> mainThread (const juce::String& processPrefix, double fromEpochMs, double toEpochMs) const;

private:
    struct Times
    {
        int pid = 0;
        juce::String process, thread;
        double runMs = 0, waitMs = 0;
    };
    struct Sample
    {
        std::map<int, Times> threads; // by thread id
        double stealMs = 0;           // the whole machine's, since it started
    };

    Sample take() const;
    std::pair<const Sample*, const Sample*> around (double fromEpochMs, double toEpochMs) const;

    const ProgramProcess& program;
    mutable std::mutex lock;
    std::vector<std::pair<double, Sample>> samples;
    std::atomic<bool> stop { false };
    std::thread sampler;
};
