#include "update/ExternalLinks.h"

#include "update/UrlHost.h"

namespace
{
bool isSchemeCharacter (juce::juce_wchar c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '+' || c == '-' || c == '.';
}

bool isAllowedMailto (const juce::String& url)
{
    if (url.length() > maxMailtoLength)
        return false;
    const auto recipients = url.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf ("?", false, false);
    return recipients.containsChar ('@');
}

bool isAllowedWebUrl (const juce::String& url, const juce::String& scheme)
{
    if (url.length() > maxWebUrlLength || (scheme != "http" && scheme != "https"))
        return false;
    // Read from the authority: juce::URL::getDomain would take "https:///etc/x" to be on host "etc".
    return hostOfUrl (url).isNotEmpty();
}
} // namespace

bool isAllowedExternalUrl (const juce::String& url)
{
    const auto u = url.trim();
    const auto colon = u.indexOfChar (':');
    if (u.isEmpty() || colon <= 0)
        return false;
    const auto scheme = u.substring (0, colon).toLowerCase();
    for (auto c : scheme)
        if (! isSchemeCharacter (c))
            return false;
    return scheme == "mailto" ? isAllowedMailto (u) : isAllowedWebUrl (u, scheme);
}

bool openUrl (const juce::String& url, const SystemHandlers& handlers)
{
    const auto u = url.trim();
    if (! isAllowedExternalUrl (u) || ! handlers.launchUrl)
        return false;
    return handlers.launchUrl (u);
}
