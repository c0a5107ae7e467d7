#pragma once

#include <juce_core/juce_core.h>

// The words the web view host shows itself, each built in the current UI language when called.
// Any thread; the message thread in use.

/** No page archive or folder was found. */
juce::String resourcesMissingText();
/** The web view cannot run: its helper or the WebKitGTK runtime is missing. */
juce::String webRuntimeMissingText();
/** The drop overlay's title and its format hint. */
juce::String dropOverlayTitle();
juce::String dropOverlayHint();
/** The titles of the two file dialogs. */
juce::String browseFilesTitle();
juce::String chooseOutputFolderTitle();
