#pragma once

#include "webview/HelperConnection.h"
#include "webview/HelperProcess.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <mutex>
#include <vector>

/**
    Keeps one sonalto-webview helper running for a web view: starts it (or takes over the one
    HelperPrelaunch started for the same launch), hands its messages to the
    client on the message thread, notices at once when it dies (its socket closes) or does not
    come up, and starts a new one after a short delay, a bounded number of times in a row.

    Threads: everything, the client's calls included, on the message thread; only the connection's
    own thread touches the inbox, under its lock.
*/
class HelperSupervisor : private HelperConnection::Handler, private juce::AsyncUpdater, private juce::Timer
{
public:
    struct Client
    {
        virtual ~Client() = default;
        /** How to start the next helper (its environment depends on the display scale now). */
        virtual HelperProcess::Launch helperLaunch() = 0;
        /** A helper process has just started; the client sends its configuration first. */
        virtual void helperStarted() = 0;
        virtual void helperMessage (const HelperMessage&) = 0;
        /** The helper died or could not start; willRestart says whether another one is coming. */
        virtual void helperLost (const juce::String& reason, bool willRestart) = 0;
    };

    /** Failures in a row after which no new helper is started. */
    static constexpr int maxConsecutiveFailures = 4;

    explicit HelperSupervisor (Client&);
    ~HelperSupervisor() override;

    /** Starts a helper now (also after giving up); the failure count starts again. */
    void start();

    /** Sends to the current helper; dropped while there is none. Any thread. */
    void send (const HelperMessage&);

    bool isRunning() const noexcept { return connection != nullptr; }
    bool isReady() const noexcept { return ready; }
    int getProcessId() const noexcept { return process != nullptr ? process->processId() : -1; }

    /** The serial number of the current helper: 1 for the first, counting up with each restart. */
    int getSerial() const noexcept { return serial; }

private:
    struct Item
    {
        int serial = 0;
        bool closed = false;
        juce::String reason;
        HelperMessage message;
    };

    void launch();
    void lose (const juce::String& reason);
    juce::String stopCurrent(); // returns how the process ended, if it had

    void connectionReceived (HelperMessage&&) override;
    void connectionClosed (const juce::String& reason) override;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    Client& client;
    std::unique_ptr<HelperProcess> process;
    std::unique_ptr<HelperConnection> connection;
    std::mutex connectionLock; // guards connection against send() from other threads
    int serial = 0;
    bool ready = false;
    int failures = 0;
    juce::uint32 readySince = 0;
    bool restartPending = false;

    std::mutex inboxLock;
    std::vector<Item> inbox;
    std::atomic<int> ioSerial { 0 };

    JUCE_DECLARE_NON_COPYABLE (HelperSupervisor)
};
