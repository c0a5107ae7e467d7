#pragma once

#include <juce_core/juce_core.h>

/**
    One running sonalto-webview helper: a child process joined to this one by a socket pair.

    The child gets its end of the socket as file descriptor 3 and nothing else of ours; it is
    asked by the kernel to die with us (parent-death signal) and also quits when the socket
    closes, so it never outlives the program, however the program ends.

    Message thread only (start, stop and the destructor); the socket itself is handed to a
    HelperConnection, which reads and writes it on its own thread.
*/
class HelperProcess
{
public:
    struct Launch
    {
        juce::File executable;
        juce::StringPairArray extraEnvironment; // added to (or replacing in) our environment
    };

    HelperProcess() = default;
    ~HelperProcess();

    /** Starts the helper; fails (with the reason) when it cannot be executed. */
    juce::Result start (const Launch&);

    /** Our end of the socket, or -1 before start. Owned here; closed by stop(). */
    int socket() const noexcept { return socketFd; }

    int processId() const noexcept { return pid; }

    /** Whether the child has ended (reaps it when it has). Never blocks. */
    bool hasExited();

    /** How the child ended, once hasExited() said so: "exit status N" or "signal N". */
    juce::String exitDescription() const { return exitText; }

    /**
        Closes the socket, gives the child up to graceMs to end on its own, then kills it.
        Always reaps the child, so no zombie is left. Blocks for at most graceMs plus a moment.
    */
    void stop (int graceMs);

private:
    void recordStatus (int status);

    int pid = -1;
    int socketFd = -1;
    juce::String exitText;

    JUCE_DECLARE_NON_COPYABLE (HelperProcess)
};
