#include "update/SystemHandlers.h"

#include <juce_gui_basics/juce_gui_basics.h>

SystemHandlers SystemHandlers::system()
{
    return { [] (const juce::String& url) { return juce::URL (url).launchInDefaultBrowser(); },
             [] (const juce::String& text) { juce::SystemClipboard::copyTextToClipboard (text); } };
}
