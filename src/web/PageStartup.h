#pragma once

#include "bridge/ThemePalette.h"
#include "webview/WebView.h"

// What the page is given at load: its initialisation data and the one injected script.
// Message thread (pure but for the settings it is handed).

struct PageStartup
{
    ThemePalette palette;
    bool darkTheme = false;
    bool followSystemTheme = false;
    bool english = false;
    juce::String devBuildId;
    juce::String appVersion;
};

/** "#rrggbb" of colour 0's low 24 bits, lower-case. */
juce::String pageBackgroundHex (const ThemePalette&);

/** isNative, pageBackgroundHex, uiTheme, followSystemTheme, uiLanguage, devBuildId, appVersion, in
    this order, then the injected script. */
WebView::Options withPageStartup (WebView::Options, const PageStartup&);

/** Marks the document as embedded and applies the theme, language and background before the
    page's own styles load. */
juce::String injectedStartupScript();
