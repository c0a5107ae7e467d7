#include "HostLink.h"

#include <glib-unix.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

HostLink::HostLink (int socketFd, std::function<void (HelperMessage&)> messageHandler, std::function<void()> closedHandler)
    : fd (socketFd), onMessage (std::move (messageHandler)), onClosed (std::move (closedHandler))
{
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) | O_NONBLOCK);
    ::fcntl (fd, F_SETFD, FD_CLOEXEC); // the web processes WebKit starts must not inherit it
    readWatch = g_unix_fd_add (fd, static_cast<GIOCondition> (G_IO_IN | G_IO_HUP | G_IO_ERR), readableThunk, this);
}

HostLink::~HostLink()
{
    if (readWatch != 0)
        g_source_remove (readWatch);
    if (writeWatch != 0)
        g_source_remove (writeWatch);
    ::close (fd);
}

void HostLink::send (const HelperMessage& message)
{
    if (closed)
        return;

    queue.push_back (encodeHelperMessage (message));

    if (writeWatch == 0 && ! writeQueued())
        close();
}

gboolean HostLink::readableThunk (gint, GIOCondition, gpointer self)
{
    auto& link = *static_cast<HostLink*> (self);

    if (link.readAvailable())
        return G_SOURCE_CONTINUE;

    link.readWatch = 0;
    link.close();
    return G_SOURCE_REMOVE;
}

gboolean HostLink::writableThunk (gint, GIOCondition, gpointer self)
{
    auto& link = *static_cast<HostLink*> (self);

    if (! link.writeQueued())
    {
        link.writeWatch = 0;
        link.close();
        return G_SOURCE_REMOVE;
    }

    if (link.queue.empty())
    {
        link.writeWatch = 0;
        return G_SOURCE_REMOVE;
    }

    return G_SOURCE_CONTINUE;
}

bool HostLink::readAvailable()
{
    char chunk[65536];

    for (;;)
    {
        const auto got = ::recv (fd, chunk, sizeof (chunk), 0);

        if (got > 0)
        {
            decoder.append (chunk, static_cast<std::size_t> (got));
            HelperMessage message;

            while (! closed && decoder.next (message))
                onMessage (message);

            if (decoder.failed() || closed)
                return false;

            continue;
        }

        if (got < 0 && errno == EINTR)
            continue;

        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;

        return false; // end of stream or a broken link: the host is gone
    }
}

bool HostLink::writeQueued()
{
    while (! queue.empty())
    {
        const auto& front = queue.front();
        const auto sent = ::send (fd, front.data() + frontOffset, front.size() - frontOffset, MSG_NOSIGNAL);

        if (sent < 0)
        {
            if (errno == EINTR)
                continue;

            if (errno == EAGAIN || errno == EWOULDBLOCK)
            {
                if (writeWatch == 0)
                    writeWatch = g_unix_fd_add (fd, G_IO_OUT, writableThunk, this);
                return true;
            }

            return false;
        }

        frontOffset += static_cast<std::size_t> (sent);

        if (frontOffset == front.size())
        {
            queue.pop_front();
            frontOffset = 0;
        }
    }

    return true;
}

void HostLink::close()
{
    if (closed)
        return;

    closed = true;
    queue.clear();

    if (onClosed)
        onClosed();
}
