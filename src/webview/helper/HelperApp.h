#pragma once

#include "DropForwarder.h"
#include "HostLink.h"
#include "OverlayLayer.h"
#include "PageView.h"

#include <memory>

/**
    The helper process: waits for the host's configuration, then builds the page inside a GtkPlug
    for the host to embed, and carries out the host's requests. Quits when the host goes away.
    Main (GTK) thread only.
*/
class HelperApp
{
public:
    explicit HelperApp (int socketFd);
    ~HelperApp();

private:
    void handle (HelperMessage&);
    void configure (const HelperMessage&);
    void showOverlay (HelperMessage&);

    HostLink link;
    std::unique_ptr<PageView> page;
    std::unique_ptr<OverlayLayer> overlays;
    std::unique_ptr<DropForwarder> drops;
    GtkWidget* plug = nullptr;
};
