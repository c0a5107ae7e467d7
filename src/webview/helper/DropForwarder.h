#pragma once

#include "HostLink.h"

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

/**
    Takes file drags over the helper's window away from the page and hands them to the host:
    enter with the dragged paths, leave, and drop with the paths. The host's answer to an enter
    sets what the drag source shows (copy or no drop). Main (GTK) thread only.
*/
class DropForwarder
{
public:
    /** target receives the drags; pageWidget (the web view) stops being a drop target. */
    DropForwarder (GtkWidget* target, GtkWidget* pageWidget, HostLink&);
    ~DropForwarder();

    void answer (std::int64_t dragId, bool accept);

private:
    void begin (GdkDragContext*, guint time);
    void finish();
    void cancelPendingLeave(); // a leave still waiting its turn (see onLeave) is not acted on
    void request (GdkDragContext*, guint time);
    void sendPaths (HelperMessageType, const std::vector<std::string>& paths);

    static gboolean onMotion (GtkWidget*, GdkDragContext*, gint, gint, guint time, gpointer self);
    static void onLeave (GtkWidget*, GdkDragContext*, guint time, gpointer self);
    static gboolean onDrop (GtkWidget*, GdkDragContext*, gint, gint, guint time, gpointer self);
    static void onData (GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint time, gpointer self);
    static gboolean onLeaveIdle (gpointer self);

    GtkWidget* target;
    HostLink& host;
    GdkDragContext* context = nullptr;
    std::int64_t dragId = 0;
    guint lastTime = 0;
    guint leaveSource = 0;
    bool entered = false;
    bool answered = false;
    bool accepted = false;
    bool dropping = false;
};
