#include "HelperApp.h"

#include <gtk/gtkx.h>

HelperApp::HelperApp (int socketFd)
    : link (socketFd, [this] (HelperMessage& m) { handle (m); }, [] { gtk_main_quit(); })
{
}

HelperApp::~HelperApp()
{
    // The widgets go with the process; only our own objects are released here.
    drops.reset();
}

void HelperApp::handle (HelperMessage& m)
{
    if (m.type == HelperMessageType::quit)
    {
        gtk_main_quit();
        return;
    }

    if (m.type == HelperMessageType::configure)
    {
        if (page == nullptr)
            configure (m);
        return;
    }

    if (page == nullptr)
        return; // nothing can be done before the configuration

    switch (m.type)
    {
        case HelperMessageType::loadUrl:       page->loadUrl (m.field (LoadUrlField::url)); break;
        case HelperMessageType::evaluate:      page->evaluate (m.integer (EvaluateField::id), m.field (EvaluateField::script)); break;
        case HelperMessageType::setZoom:       page->setZoom (m.number (SetZoomField::zoom, 1.0)); break;
        case HelperMessageType::setBackground: page->setBackground (m.field (SetBackgroundField::colour)); break;
        case HelperMessageType::showOverlay:   showOverlay (m); break;
        case HelperMessageType::hideOverlay:   overlays->hide ((int) m.integer (HideOverlayField::overlayId)); break;
        case HelperMessageType::dragAnswer:
            drops->answer (m.integer (DragAnswerField::dragId), m.field (DragAnswerField::accept) == "1");
            break;

        case HelperMessageType::resourceReply:
            page->answerResource (m.integer (ResourceReplyField::requestId), (int) m.integer (ResourceReplyField::status, 404),
                                  m.field (ResourceReplyField::mimeType), m.take (ResourceReplyField::body));
            break;

        default:
            break;
    }
}

void HelperApp::configure (const HelperMessage& m)
{
    page = std::make_unique<PageView> (PageConfig::fromMessage (m), link);
    overlays = std::make_unique<OverlayLayer> (page->getWidget());
    drops = std::make_unique<DropForwarder> (overlays->getWidget(), page->getWidget(), link);

    plug = gtk_plug_new (0);
    gtk_container_add (GTK_CONTAINER (plug), overlays->getWidget());
    g_signal_connect (plug, "destroy", G_CALLBACK (+[] (GtkWidget*, gpointer) { gtk_main_quit(); }), nullptr);
    // The plug is shown only once the host has embedded it: shown before, it is a top-level window
    // of its own for a moment, and a window manager that is quick enough frames it and keeps it
    // outside the host's window. Realised, it has its window id for the host to embed.
    gtk_widget_show_all (overlays->getWidget());
    g_signal_connect (plug, "embedded", G_CALLBACK (+[] (GtkPlug* embedded, gpointer) { gtk_widget_show (GTK_WIDGET (embedded)); }), nullptr);
    gtk_widget_realize (plug);

    link.send (HelperMessage::of (HelperMessageType::ready)
                   .set (ReadyField::plugWindow, (unsigned long) gtk_plug_get_id (GTK_PLUG (plug)))
                   .set (ReadyField::gdkScale, gtk_widget_get_scale_factor (plug)));
}

void HelperApp::showOverlay (HelperMessage& m)
{
    auto request = OverlayRequest::fromMessage (m);
    if (! request.has_value())
        return;

    const GdkRectangle bounds { request->x, request->y, request->width, request->height };
    overlays->show (request->id, bounds, request->takesClicks, request->imageWidth, request->imageHeight,
                    std::move (request->pixels));
}
