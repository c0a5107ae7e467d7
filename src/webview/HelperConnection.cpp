#include "webview/HelperConnection.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

HelperConnection::HelperConnection (int socketFd, Handler& h)
    : fd (socketFd), wakeFd (::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK)), handler (h)
{
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
    thread = std::thread ([this] { run(); });
}

HelperConnection::~HelperConnection()
{
    stopping = true;
    wake();
    thread.join();
    ::close (wakeFd);
}

void HelperConnection::send (const HelperMessage& message)
{
    auto frame = encodeHelperMessage (message);
    {
        const std::lock_guard<std::mutex> lock (queueLock);

        if (closed)
            return;

        queuedBytes += frame.size();
        queue.push_back (std::move (frame));
    }
    wake();
}

void HelperConnection::wake()
{
    const std::uint64_t one = 1;
    [[maybe_unused]] auto written = ::write (wakeFd, &one, sizeof (one));
}

void HelperConnection::run()
{
    juce::String closeReason;

    while (! stopping)
    {
        bool wantsWrite;
        {
            const std::lock_guard<std::mutex> lock (queueLock);
            wantsWrite = ! queue.empty();

            if (queuedBytes > maxQueuedBytes)
            {
                closeReason = "the web view helper stopped reading";
                break;
            }
        }

        pollfd fds[2] = { { fd, static_cast<short> (POLLIN | (wantsWrite ? POLLOUT : 0)), 0 },
                          { wakeFd, POLLIN, 0 } };

        if (::poll (fds, 2, -1) < 0)
        {
            if (errno == EINTR)
                continue;
            closeReason = "poll failed: " + juce::String (::strerror (errno));
            break;
        }

        if ((fds[1].revents & POLLIN) != 0)
        {
            std::uint64_t count;
            [[maybe_unused]] auto got = ::read (wakeFd, &count, sizeof (count));
        }

        if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && ! readAvailable (closeReason))
            break;

        if ((fds[0].revents & POLLOUT) != 0 && ! writeQueued (closeReason))
            break;
    }

    {
        const std::lock_guard<std::mutex> lock (queueLock);
        closed = true;
        queue.clear();
        queuedBytes = 0;
    }

    if (! stopping)
        handler.connectionClosed (closeReason);
}

bool HelperConnection::readAvailable (juce::String& closeReason)
{
    char chunk[65536];

    for (;;)
    {
        const auto got = ::recv (fd, chunk, sizeof (chunk), 0);

        if (got > 0)
        {
            decoder.append (chunk, static_cast<std::size_t> (got));
            HelperMessage message;

            while (decoder.next (message))
                handler.connectionReceived (std::move (message));

            if (decoder.failed())
            {
                closeReason = "the web view helper sent a malformed message";
                return false;
            }

            continue;
        }

        if (got == 0)
        {
            closeReason = "the web view helper closed its connection";
            return false;
        }

        if (errno == EINTR)
            continue;

        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return true;

        closeReason = "reading from the web view helper failed: " + juce::String (::strerror (errno));
        return false;
    }
}

bool HelperConnection::writeQueued (juce::String& closeReason)
{
    const std::lock_guard<std::mutex> lock (queueLock);

    while (! queue.empty())
    {
        const auto& front = queue.front();
        const auto sent = ::send (fd, front.data() + frontOffset, front.size() - frontOffset, MSG_NOSIGNAL);

        if (sent < 0)
        {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                return true;
            closeReason = "writing to the web view helper failed: " + juce::String (::strerror (errno));
            return false;
        }

        frontOffset += static_cast<std::size_t> (sent);
        queuedBytes -= static_cast<std::size_t> (sent);

        if (frontOffset == front.size())
        {
            queue.pop_front();
            frontOffset = 0;
        }
    }

    return true;
}
