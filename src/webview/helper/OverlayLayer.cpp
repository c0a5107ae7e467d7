#include "OverlayLayer.h"

#include <algorithm>

OverlayLayer::OverlayLayer (GtkWidget* content) : overlay (gtk_overlay_new())
{
    g_object_ref_sink (overlay);
    gtk_container_add (GTK_CONTAINER (overlay), content);
    g_signal_connect (overlay, "get-child-position", G_CALLBACK (onChildPosition), this);
}

OverlayLayer::~OverlayLayer()
{
    for (auto& entry : layers)
        if (entry.second.surface != nullptr)
            cairo_surface_destroy (entry.second.surface);

    g_object_unref (overlay);
}

OverlayLayer::Layer& OverlayLayer::layerFor (int id, bool takesClicks)
{
    auto found = layers.find (id);
    if (found != layers.end())
        return found->second;

    auto& layer = layers[id];
    layer.owner = this;
    layer.takesClicks = takesClicks;
    layer.area = gtk_drawing_area_new();
    g_signal_connect (layer.area, "draw", G_CALLBACK (onDraw), &layer);

    // A window of its own would catch the pointer even when the overlay passes it through.
    gtk_widget_set_has_window (layer.area, takesClicks);

    if (takesClicks)
    {
        gtk_widget_add_events (layer.area, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_SCROLL_MASK
                                               | GDK_SMOOTH_SCROLL_MASK | GDK_POINTER_MOTION_MASK);
        for (const auto* signal : { "button-press-event", "button-release-event", "scroll-event", "motion-notify-event" })
            g_signal_connect (layer.area, signal, G_CALLBACK (swallow), nullptr);
    }

    gtk_overlay_add_overlay (GTK_OVERLAY (overlay), layer.area);
    gtk_overlay_set_overlay_pass_through (GTK_OVERLAY (overlay), layer.area, ! takesClicks);
    return layer;
}

void OverlayLayer::show (int id, GdkRectangle deviceBounds, bool takesClicks, int imageWidth, int imageHeight, std::string pixels)
{
    auto& layer = layerFor (id, takesClicks);

    if (layer.surface != nullptr)
        cairo_surface_destroy (layer.surface);

    layer.pixels = std::move (pixels);
    layer.width = imageWidth;
    layer.height = imageHeight;
    layer.deviceBounds = deviceBounds;
    layer.surface = cairo_image_surface_create_for_data (reinterpret_cast<unsigned char*> (layer.pixels.data()),
                                                         CAIRO_FORMAT_ARGB32, imageWidth, imageHeight, imageWidth * 4);

    gtk_widget_show (layer.area);
    gtk_widget_queue_resize (overlay);
    gtk_widget_queue_draw (layer.area);
}

void OverlayLayer::hide (int id)
{
    const auto found = layers.find (id);
    if (found != layers.end())
        gtk_widget_hide (found->second.area);
}

gboolean OverlayLayer::onChildPosition (GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer self)
{
    auto& owner = *static_cast<OverlayLayer*> (self);

    for (auto& entry : owner.layers)
    {
        auto& layer = entry.second;
        if (layer.area != child)
            continue;

        // The host measures in device pixels; GTK lays out in its own (scaled) units.
        const auto scale = std::max (1, gtk_widget_get_scale_factor (child));
        allocation->x = layer.deviceBounds.x / scale;
        allocation->y = layer.deviceBounds.y / scale;
        allocation->width = std::max (1, layer.deviceBounds.width / scale);
        allocation->height = std::max (1, layer.deviceBounds.height / scale);
        return TRUE;
    }

    return FALSE;
}

gboolean OverlayLayer::onDraw (GtkWidget* widget, cairo_t* cr, gpointer data)
{
    const auto& layer = *static_cast<Layer*> (data);
    if (layer.surface == nullptr)
        return TRUE;

    // The image has one pixel per device pixel; cairo's units here are GTK's, so scale it down.
    const auto width = gtk_widget_get_allocated_width (widget);
    const auto height = gtk_widget_get_allocated_height (widget);

    cairo_save (cr);
    cairo_scale (cr, (double) width / layer.width, (double) height / layer.height);
    cairo_set_source_surface (cr, layer.surface, 0, 0);
    cairo_set_operator (cr, CAIRO_OPERATOR_OVER);
    cairo_paint (cr);
    cairo_restore (cr);
    return TRUE;
}

gboolean OverlayLayer::swallow (GtkWidget*, GdkEvent*, gpointer)
{
    return TRUE;
}
