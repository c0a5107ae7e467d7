#pragma once

#include "webview/WireFormat.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <deque>
#include <mutex>
#include <thread>

/**
    Reads and writes framed messages on the helper's socket with a thread of its own, so that a
    slow or stuck helper never blocks the message thread.

    Threads: send() may be called from any thread and never blocks. The handler is called on the
    connection's own thread, in arrival order; connectionClosed comes once, last. The destructor
    (any thread but the connection's own) stops and joins the thread; it does not close the socket.
*/
class HelperConnection
{
public:
    struct Handler
    {
        virtual ~Handler() = default;
        virtual void connectionReceived (HelperMessage&&) = 0;
        virtual void connectionClosed (const juce::String& reason) = 0;
    };

    /** More unsent output than this means the helper has stopped reading: the link is dropped. */
    static constexpr std::size_t maxQueuedBytes = 256u * 1024u * 1024u;

    HelperConnection (int socketFd, Handler&);
    ~HelperConnection();

    void send (const HelperMessage&);

private:
    void run();
    bool readAvailable (juce::String& closeReason);
    bool writeQueued (juce::String& closeReason);
    void wake();

    const int fd;
    const int wakeFd;
    Handler& handler;
    HelperMessageDecoder decoder;

    std::mutex queueLock;
    std::deque<std::string> queue;
    std::size_t queuedBytes = 0;
    std::size_t frontOffset = 0;
    bool closed = false;

    std::atomic<bool> stopping { false };
    std::thread thread;

    JUCE_DECLARE_NON_COPYABLE (HelperConnection)
};
