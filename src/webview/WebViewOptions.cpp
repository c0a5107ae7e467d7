#include "webview/WebView.h"

using Options = WebView::Options;

Options Options::withNativeIntegrationEnabled (bool enabled) const
{
    auto copy = *this;
    copy.nativeIntegration = enabled;
    return copy;
}

Options Options::withKeepPageLoadedWhenBrowserIsHidden (bool keep) const
{
    auto copy = *this;
    copy.keepPageLoadedWhenHidden = keep;
    return copy;
}

Options Options::withInitialisationData (const juce::String& name, const juce::var& value) const
{
    auto copy = *this;
    copy.initialisationData.emplace_back (name, value);
    return copy;
}

Options Options::withUserScript (const juce::String& script) const
{
    auto copy = *this;
    copy.userScripts.add (script);
    return copy;
}

Options Options::withResourceProvider (ResourceProvider provider) const
{
    auto copy = *this;
    copy.resourceProvider = std::move (provider);
    return copy;
}

Options Options::withNativeFunction (const juce::Identifier& name, NativeFunction function) const
{
    auto copy = *this;
    copy.nativeFunctions[name.toString()] = std::move (function);
    return copy;
}

Options Options::withEventListener (const juce::Identifier& name, EventListener listener) const
{
    auto copy = *this;
    copy.eventListeners.emplace (name.toString(), std::move (listener));
    return copy;
}

Options Options::withDataFolder (const juce::File& folder) const
{
    auto copy = *this;
    copy.dataFolder = folder;
    return copy;
}

Options Options::withBackgroundColour (juce::Colour colour) const
{
    auto copy = *this;
    copy.backgroundColour = colour;
    return copy;
}

Options Options::withHelperExecutable (const juce::File& executable) const
{
    auto copy = *this;
    copy.helperExecutable = executable;
    return copy;
}

Options Options::withDeveloperTools (bool enabled) const
{
    auto copy = *this;
    copy.developerTools = enabled;
    return copy;
}

Options Options::withExternalLinkHandler (std::function<void (const juce::String&)> handler) const
{
    auto copy = *this;
    copy.externalLinkHandler = std::move (handler);
    return copy;
}

Options Options::withPageLoadCallback (std::function<void (const juce::String&, bool, const juce::String&)> callback) const
{
    auto copy = *this;
    copy.pageLoadCallback = std::move (callback);
    return copy;
}

Options Options::withHelperStateCallback (std::function<void (HelperState, const juce::String&)> callback) const
{
    auto copy = *this;
    copy.helperStateCallback = std::move (callback);
    return copy;
}
