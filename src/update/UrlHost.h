#pragma once

#include <juce_core/juce_core.h>

/**
    The host of an absolute address ("scheme://[user@]host[:port]/..."), without user information
    and port, in its own case; empty when the address has no "//" authority or its host is empty.
    Unlike juce::URL::getDomain, "https:///path" has no host, and "https://a@b" has host "b".
    A pure function, for any thread.
*/
juce::String hostOfUrl (const juce::String& url);
