#include "jobs/ImportPath.h"

#include "settings/Utf8Text.h"

namespace
{
int hexValue (char c) noexcept
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Decodes %XX escapes byte by byte, so that escaped multi-byte UTF-8 names come back whole.
// A "%" not followed by two hex digits is kept as it is.
std::optional<juce::String> percentDecode (const juce::String& text)
{
    const std::string in = text.toStdString();
    std::string out;
    out.reserve (in.size());
    for (size_t i = 0; i < in.size(); ++i)
    {
        const int hi = in[i] == '%' && i + 2 < in.size() ? hexValue (in[i + 1]) : -1;
        const int lo = hi >= 0 ? hexValue (in[i + 2]) : -1;
        if (lo >= 0)
        {
            out.push_back ((char) (hi * 16 + lo));
            i += 2;
        }
        else
        {
            out.push_back (in[i]);
        }
    }
    if (out.find ('\0') != std::string::npos || ! isStrictUtf8 (out.data(), out.size()))
        return std::nullopt;
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}
} // namespace

std::optional<juce::File> fileFromFileUrl (const juce::String& text)
{
    if (! text.startsWithIgnoreCase ("file:"))
        return std::nullopt;

    auto rest = text.substring (5).upToFirstOccurrenceOf ("?", false, false).upToFirstOccurrenceOf ("#", false, false);
    if (rest.startsWith ("//"))
    {
        const auto host = rest.substring (2).upToFirstOccurrenceOf ("/", false, false);
        if (host.isNotEmpty() && ! host.equalsIgnoreCase ("localhost"))
            return std::nullopt; // another machine's file
        rest = rest.substring (2 + host.length());
    }
    if (! rest.startsWithChar ('/'))
        return std::nullopt;

    const auto path = percentDecode (rest);
    if (! path.has_value() || ! juce::File::isAbsolutePath (*path))
        return std::nullopt;
    return juce::File (*path);
}

std::optional<juce::File> resolveImportPath (const juce::String& text)
{
    const bool absolute = text.isNotEmpty() && juce::File::isAbsolutePath (text);
    if (absolute && juce::File (text).exists())
        return juce::File (text);

    if (const auto local = fileFromFileUrl (text); local.has_value() && local->exists())
        return local;

    // A relative path names nothing definite for a desktop program: it would depend on the
    // working directory the program happened to start in.
    if (! absolute)
        return std::nullopt;
    return juce::File (text);
}
