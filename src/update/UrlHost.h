#pragma once

#include <juce_core/juce_core.h>

/**
    The host of an absolute address ("scheme://[user@]host[:port]/..."), lower-case untouched, without
    user information and port; empty when the address has no "//" authority or its host is empty.
    Unlike juce::URL::getDomain, "https:///path" has no host, and "https://a@b" has host "b".
*/
juce::String hostOfUrl (const juce::String& url);
