#pragma once

#include <juce_core/juce_core.h>

#include <sys/types.h>

#include <utility>
#include <vector>

/** What one run of sonalto-cli printed and returned. */
struct CliRun
{
    int exitCode = -1; // -1 when it did not exit by itself (killed, or still running at the timeout)
    juce::String out, err;
};

/** How the tool is started, beside its arguments: the test's own environment with these changes. */
struct CliEnvironment
{
    std::vector<std::pair<juce::String, juce::String>> set;
    juce::StringArray unset;
    juce::File workingFolder; // empty: the test's own
    bool stderrOnTerminal = false; // stderr goes to a pseudo-terminal (read back into CliRun::err)
};

/** Runs sonalto-cli with the arguments (each passed as one word) and waits up to two minutes. */
CliRun runCli (const juce::StringArray& args, const CliEnvironment& environment = {});

/** sonalto-cli running in the background, for tests that signal it while it works. */
class CliProcess
{
public:
    CliProcess (const juce::StringArray& args, const CliEnvironment& environment = {});
    /** Kills the process if it still runs. */
    ~CliProcess();

    bool started() const noexcept { return pid > 0; }
    bool hasExited();
    void sendSignal (int signalNumber);
    /** Waits for the exit (killing the process after the timeout) and collects what it printed. */
    CliRun wait (int timeoutMs = 120000);

private:
    bool reap (bool block);
    void readTerminal();

    juce::TemporaryFile outFile, errFile;
    int terminal = -1; // the pseudo-terminal's controller side, when stderr is one
    juce::MemoryOutputStream terminalBytes;
    pid_t pid = -1;
    int status = 0;
    bool exited = false;

    JUCE_DECLARE_NON_COPYABLE (CliProcess)
};
