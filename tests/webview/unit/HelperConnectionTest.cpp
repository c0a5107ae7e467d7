#include "webview/HelperConnection.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
/** Collects what the connection hands over, for the test thread to wait on. */
struct Collector : HelperConnection::Handler
{
    void connectionReceived (HelperMessage&& m) override
    {
        const std::lock_guard<std::mutex> l (lock);
        messages.push_back (std::move (m));
        changed.notify_all();
    }

    void connectionClosed (const juce::String& why) override
    {
        const std::lock_guard<std::mutex> l (lock);
        reason = why;
        closed = true;
        changed.notify_all();
    }

    bool waitFor (const std::function<bool()>& condition)
    {
        std::unique_lock<std::mutex> l (lock);
        return changed.wait_for (l, std::chrono::seconds (10), condition);
    }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<HelperMessage> messages;
    bool closed = false;
    juce::String reason;
};

struct SocketPair
{
    SocketPair() { ::socketpair (AF_UNIX, SOCK_STREAM, 0, fds); }
    ~SocketPair()
    {
        for (auto fd : fds)
            if (fd >= 0)
                ::close (fd);
    }
    void closeFar() { ::close (fds[1]); fds[1] = -1; }
    int fds[2] { -1, -1 };
};

std::string readFrom (int fd, std::size_t bytes)
{
    std::string got;
    char chunk[65536];
    while (got.size() < bytes)
    {
        const auto n = ::read (fd, chunk, sizeof (chunk));
        if (n <= 0)
            break;
        got.append (chunk, (std::size_t) n);
    }
    return got;
}
} // namespace

TEST (HelperConnection, CarriesMessagesBothWaysInOrder)
{
    SocketPair pair;
    Collector collector;
    HelperConnection connection (pair.fds[0], collector);

    std::string stream;
    for (int i = 0; i < 100; ++i)
        stream += encodeHelperMessage (makeHelperMessage (HelperMessageType::pageMessage, i, "sonalto://app/", std::string (1000 * i, 'x')));
    ASSERT_EQ (::write (pair.fds[1], stream.data(), stream.size()), (ssize_t) stream.size());

    ASSERT_TRUE (collector.waitFor ([&] { return collector.messages.size() == 100; }));
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ (collector.messages[(size_t) i].integer (0), i);
        EXPECT_EQ (collector.messages[(size_t) i].field (2).size(), (size_t) (1000 * i));
    }

    // A 3 MB message from the host is written out whole, while the far side reads slowly.
    const auto big = makeHelperMessage (HelperMessageType::resourceReply, 1, 200, "application/octet-stream", std::string (3 << 20, 'b'));
    connection.send (big);
    const auto expected = encodeHelperMessage (big);
    EXPECT_EQ (readFrom (pair.fds[1], expected.size()), expected);
}

TEST (HelperConnection, ReportsTheFarSideClosingOnce)
{
    SocketPair pair;
    Collector collector;
    HelperConnection connection (pair.fds[0], collector);

    pair.closeFar();
    ASSERT_TRUE (collector.waitFor ([&] { return collector.closed; }));
    EXPECT_TRUE (collector.reason.contains ("closed")) << collector.reason;
    connection.send (makeHelperMessage (HelperMessageType::quit)); // after closing: dropped, no crash
}

TEST (HelperConnection, MalformedInputEndsTheLink)
{
    SocketPair pair;
    Collector collector;
    HelperConnection connection (pair.fds[0], collector);

    const char garbage[] = "\xff\xff\xff\xff not a frame";
    ASSERT_GT (::write (pair.fds[1], garbage, sizeof (garbage)), 0);
    ASSERT_TRUE (collector.waitFor ([&] { return collector.closed; }));
    EXPECT_TRUE (collector.reason.contains ("malformed")) << collector.reason;
    EXPECT_TRUE (collector.messages.empty());
}
