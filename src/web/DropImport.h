#pragma once

#include <juce_core/juce_core.h>

class AppController;
class WebAppBridge;

// The two halves of a file drop, shared by JUCE's own drag support and the web view's drop hooks.
// Message thread only.

/** False while busy; else whether a path names an existing folder or a file the import takes. */
bool canImport (const AppController& controller, const juce::StringArray& paths);

/** Imports the paths unless busy or empty; into an empty batch the page's waveforms are forgotten first. */
void importDropped (AppController& controller, WebAppBridge* bridge, const juce::StringArray& paths);
