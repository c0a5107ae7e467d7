#pragma once

#include <gtk/gtk.h>

#include <map>
#include <string>

/**
    Draws the host's overlay images above the page, blended with their alpha, inside the helper's
    own window (so translucency needs no compositing window manager). An overlay that takes clicks
    swallows the pointer events over it; the others let them through to the page.
    Main (GTK) thread only.
*/
class OverlayLayer
{
public:
    /** Puts content (the web view) into a GtkOverlay; getWidget() is what to embed. */
    explicit OverlayLayer (GtkWidget* content);
    ~OverlayLayer();

    GtkWidget* getWidget() const noexcept { return overlay; }

    /** Shows or updates one overlay; the place and the image are in device pixels. The pixels must
        be exactly imageWidth * imageHeight * 4 bytes (OverlayRequest checks what the host sent). */
    void show (int id, GdkRectangle deviceBounds, bool takesClicks, int imageWidth, int imageHeight, std::string pixels);
    void hide (int id);

private:
    struct Layer
    {
        OverlayLayer* owner = nullptr;
        GtkWidget* area = nullptr;
        GdkRectangle deviceBounds {};
        bool takesClicks = false;
        int width = 0, height = 0;
        std::string pixels;
        cairo_surface_t* surface = nullptr;
    };

    Layer& layerFor (int id, bool takesClicks);
    static gboolean onChildPosition (GtkOverlay*, GtkWidget* child, GdkRectangle* allocation, gpointer self);
    static gboolean onDraw (GtkWidget*, cairo_t*, gpointer layer);
    static gboolean swallow (GtkWidget*, GdkEvent*, gpointer);

    GtkWidget* overlay;
    std::map<int, Layer> layers;
};
