#pragma once

#include "webview/WireFormat.h"

#include <glib.h>

#include <deque>
#include <functional>
#include <string>

/**
    The helper's end of the socket to the host, served by the GLib main loop: messages are read
    as they arrive and handed to onMessage; sends are queued and written when the socket can take
    them, so the helper never blocks on a busy host. When the host closes its end (or the link
    breaks, or a malformed frame arrives) onClosed runs once. Main (GTK) thread only.
*/
class HostLink
{
public:
    HostLink (int fd, std::function<void (HelperMessage&)> onMessage, std::function<void()> onClosed);
    ~HostLink();

    void send (const HelperMessage&);

private:
    static gboolean readableThunk (gint fd, GIOCondition, gpointer self);
    static gboolean writableThunk (gint fd, GIOCondition, gpointer self);
    bool readAvailable();
    bool writeQueued();
    void close();

    int fd;
    std::function<void (HelperMessage&)> onMessage;
    std::function<void()> onClosed;
    HelperMessageDecoder decoder;
    std::deque<std::string> queue;
    std::size_t frontOffset = 0;
    guint readWatch = 0;
    guint writeWatch = 0;
    bool closed = false;
};
