/* A file drag source for the web view's drop test: a small window at (900, 700) that starts a
   drag of the files named on the command line when it is clicked (the test presses the button
   with xdotool, moves the pointer over the web view and releases it). Prints "ended <action>"
   when the drag is over, where action is what the drop target granted ("copy" or "none"). */

#include <gtk/gtk.h>

static char** paths;
static int pathCount;

static void onDragDataGet (GtkWidget* widget, GdkDragContext* context, GtkSelectionData* data,
                           guint info, guint time, gpointer user)
{
    gchar** uris = g_new0 (gchar*, pathCount + 1);
    for (int i = 0; i < pathCount; ++i)
        uris[i] = g_filename_to_uri (paths[i], NULL, NULL);
    gtk_selection_data_set_uris (data, uris);
    g_strfreev (uris);
}

static void onDragEnd (GtkWidget* widget, GdkDragContext* context, gpointer user)
{
    const GdkDragAction action = gdk_drag_context_get_selected_action (context);
    printf ("ended %s\n", (action & GDK_ACTION_COPY) != 0 ? "copy" : "none");
    fflush (stdout);
    gtk_main_quit();
}

static gboolean onPress (GtkWidget* widget, GdkEventButton* event, gpointer user)
{
    GtkTargetList* targets = gtk_target_list_new (NULL, 0);
    gtk_target_list_add_uri_targets (targets, 0);
    gtk_drag_begin_with_coordinates (widget, targets, GDK_ACTION_COPY, 1, (GdkEvent*) event, -1, -1);
    gtk_target_list_unref (targets);
    return TRUE;
}

static gboolean onMapped (GtkWidget* widget, GdkEvent* event, gpointer user)
{
    printf ("ready\n");
    fflush (stdout);
    return FALSE;
}

int main (int argc, char** argv)
{
    gdk_set_allowed_backends ("x11");
    gtk_init (&argc, &argv);
    paths = argv + 1;
    pathCount = argc - 1;

    GtkWidget* window = gtk_window_new (GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size (GTK_WINDOW (window), 50, 50);
    gtk_window_move (GTK_WINDOW (window), 900, 700);
    GtkWidget* area = gtk_event_box_new();
    gtk_container_add (GTK_CONTAINER (window), area);
    gtk_widget_add_events (area, GDK_BUTTON_PRESS_MASK);
    gtk_drag_source_set (area, 0, NULL, 0, GDK_ACTION_COPY);
    gtk_drag_source_add_uri_targets (area);
    g_signal_connect (area, "button-press-event", G_CALLBACK (onPress), NULL);
    g_signal_connect (area, "drag-data-get", G_CALLBACK (onDragDataGet), NULL);
    g_signal_connect (area, "drag-end", G_CALLBACK (onDragEnd), NULL);
    g_signal_connect (window, "map-event", G_CALLBACK (onMapped), NULL);
    g_timeout_add_seconds (20, (GSourceFunc) gtk_main_quit, NULL);
    gtk_widget_show_all (window);
    gtk_main();
    return 0;
}
