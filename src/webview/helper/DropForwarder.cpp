#include "DropForwarder.h"

namespace
{
GtkTargetEntry uriListTarget { const_cast<gchar*> ("text/uri-list"), 0, 0 };

std::vector<std::string> pathsIn (GtkSelectionData* data)
{
    std::vector<std::string> paths;
    gchar** uris = gtk_selection_data_get_uris (data);

    for (auto** uri = uris; uri != nullptr && *uri != nullptr; ++uri)
    {
        if (gchar* path = g_filename_from_uri (*uri, nullptr, nullptr))
        {
            paths.emplace_back (path);
            g_free (path);
        }
    }

    g_strfreev (uris);
    return paths;
}
} // namespace

DropForwarder::DropForwarder (GtkWidget* t, GtkWidget* pageWidget, HostLink& link) : target (t), host (link)
{
    // GTK signals go to the innermost drop target; without this the page would take the drop.
    gtk_drag_dest_unset (pageWidget);
    gtk_drag_dest_set (target, static_cast<GtkDestDefaults> (0), &uriListTarget, 1, GDK_ACTION_COPY);

    g_signal_connect (target, "drag-motion", G_CALLBACK (onMotion), this);
    g_signal_connect (target, "drag-leave", G_CALLBACK (onLeave), this);
    g_signal_connect (target, "drag-drop", G_CALLBACK (onDrop), this);
    g_signal_connect (target, "drag-data-received", G_CALLBACK (onData), this);
}

DropForwarder::~DropForwarder()
{
    if (leaveSource != 0)
        g_source_remove (leaveSource);
    if (context != nullptr)
        g_object_unref (context);
}

void DropForwarder::answer (std::int64_t id, bool accept)
{
    if (id != dragId || context == nullptr)
        return;

    answered = true;
    accepted = accept;
    gdk_drag_status (context, accept ? GDK_ACTION_COPY : static_cast<GdkDragAction> (0), lastTime);
}

void DropForwarder::begin (GdkDragContext* newContext, guint time)
{
    finish();
    context = static_cast<GdkDragContext*> (g_object_ref (newContext));
    ++dragId;
    request (context, time);
}

void DropForwarder::finish()
{
    cancelPendingLeave();

    if (context != nullptr)
        g_object_unref (context);

    context = nullptr;
    entered = answered = accepted = dropping = false;
}

void DropForwarder::cancelPendingLeave()
{
    if (leaveSource != 0)
        g_source_remove (leaveSource);
    leaveSource = 0;
}

void DropForwarder::request (GdkDragContext* dragContext, guint time)
{
    gtk_drag_get_data (target, dragContext, gdk_atom_intern_static_string ("text/uri-list"), time);
}

void DropForwarder::sendPaths (HelperMessageType type, const std::vector<std::string>& paths)
{
    auto message = HelperMessage::of (type);
    message.set (DragField::dragId, dragId);
    message.fields.insert (message.fields.end(), paths.begin(), paths.end()); // from DragField::firstPath on
    host.send (message);
}

gboolean DropForwarder::onMotion (GtkWidget*, GdkDragContext* dragContext, gint, gint, guint time, gpointer self)
{
    auto& forwarder = *static_cast<DropForwarder*> (self);
    forwarder.lastTime = time;

    if (dragContext != forwarder.context)
        forwarder.begin (dragContext, time);

    forwarder.cancelPendingLeave();

    const auto copy = forwarder.answered && forwarder.accepted;
    gdk_drag_status (dragContext, copy ? GDK_ACTION_COPY : static_cast<GdkDragAction> (0), time);
    return TRUE;
}

void DropForwarder::onLeave (GtkWidget*, GdkDragContext* dragContext, guint, gpointer self)
{
    auto& forwarder = *static_cast<DropForwarder*> (self);

    // GTK also sends a leave right before a drop; wait a turn to see which one this is.
    if (dragContext == forwarder.context && forwarder.leaveSource == 0)
        forwarder.leaveSource = g_idle_add (onLeaveIdle, self);
}

gboolean DropForwarder::onLeaveIdle (gpointer self)
{
    auto& forwarder = *static_cast<DropForwarder*> (self);
    forwarder.leaveSource = 0;

    if (! forwarder.dropping)
    {
        if (forwarder.entered)
            forwarder.host.send (HelperMessage::of (HelperMessageType::dragLeave).set (DragField::dragId, forwarder.dragId));
        forwarder.finish();
    }

    return G_SOURCE_REMOVE;
}

gboolean DropForwarder::onDrop (GtkWidget*, GdkDragContext* dragContext, gint, gint, guint time, gpointer self)
{
    auto& forwarder = *static_cast<DropForwarder*> (self);

    if (dragContext != forwarder.context)
        forwarder.begin (dragContext, time);

    forwarder.cancelPendingLeave();

    forwarder.dropping = true;
    forwarder.request (dragContext, time);
    return TRUE;
}

void DropForwarder::onData (GtkWidget*, GdkDragContext* dragContext, gint, gint, GtkSelectionData* data, guint, guint time, gpointer self)
{
    auto& forwarder = *static_cast<DropForwarder*> (self);
    if (dragContext != forwarder.context)
        return;

    const auto paths = pathsIn (data);

    if (forwarder.dropping)
    {
        forwarder.sendPaths (HelperMessageType::drop, paths);
        gtk_drag_finish (dragContext, forwarder.accepted && ! paths.empty(), FALSE, time);
        forwarder.finish();
        return;
    }

    if (! forwarder.entered)
    {
        forwarder.entered = true;
        forwarder.sendPaths (HelperMessageType::dragEnter, paths);
    }
}
