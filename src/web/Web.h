#pragma once

// Web view host: the main window's content (WebAppComponent) with the page in the web view, the
// bridge between the page and the controller, the drop and busy overlays, the page's start-up data,
// drag and drop, the file dialogs and the page's resource source. Depends on the bridge, the
// controller and the web view layer. Message thread only.

#include "web/BusyOverlayComponent.h"
#include "web/DropImport.h"
#include "web/FileDialogs.h"
#include "web/HostFont.h"
#include "web/HostTexts.h"
#include "web/ImportDropOverlay.h"
#include "web/PageStartup.h"
#include "web/UiResourceSource.h"
#include "web/WebAppComponent.h"
#include "web/WebViewPage.h"
