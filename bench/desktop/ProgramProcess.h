#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** One process of the program's tree and what it holds in memory, from /proc/<pid>/smaps_rollup. */
struct ProcessMemory
{
    int pid = 0;
    juce::String name;
    double rssMiB = 0, pssMiB = 0;
};

/**
    The real program, started with posix_spawn so that its process id is known (the helper and
    WebKit's processes are found below it), ended with SIGINT as a terminal would, or killed with
    everything below it when it does not go.
*/
class ProgramProcess
{
public:
    ProgramProcess (const juce::File& executable, const juce::StringArray& arguments);
    ~ProgramProcess();

    bool started() const { return pid > 0; }
    int processId() const { return pid; }
    /** The wall-clock time just before the spawn (epochMs()). */
    double startedEpochMs() const { return startedAt; }

    /** Every process below the program (its helper, WebKit's processes), at this moment. */
    std::vector<int> descendants() const;
    /** The program and every process below it. */
    std::vector<ProcessMemory> memory() const;

    /** SIGINT, then waits; true when the program and every process below it ended in time. */
    bool interruptAndWait (int timeoutMs);

private:
    void killTree();

    int pid = -1;
    double startedAt = 0;
    bool reaped = false;
};

/** The process's command name (/proc/<pid>/comm). */
juce::String processName (int pid);
