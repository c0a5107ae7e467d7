#include "update/UrlHost.h"

juce::String hostOfUrl (const juce::String& url)
{
    const auto u = url.trim();
    const auto schemeEnd = u.indexOf ("://");
    if (schemeEnd <= 0)
        return {};
    // The authority ends at the first "/", "?" or "#" (a backslash too: browsers read it as "/").
    auto authority = u.substring (schemeEnd + 3);
    const auto end = authority.indexOfAnyOf ("/?#\\");
    if (end >= 0)
        authority = authority.substring (0, end);
    // The host follows any user information, which may itself hold ":" or "@".
    auto host = authority.fromLastOccurrenceOf ("@", false, false);
    if (host.startsWithChar ('['))
        return host.upToFirstOccurrenceOf ("]", true, false);
    return host.upToFirstOccurrenceOf (":", false, false);
}
