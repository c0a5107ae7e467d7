// The native functions' argument conversions on any argument list the page can send: the call's
// "params" as JSON text, each position read as text, number, flag, index and path list.

#include "FuzzCheck.h"

#include "bridge/NativeArguments.h"
#include "settings/Utf8Text.h"

#include <cmath>
#include <limits>

namespace
{
void convertAll (const juce::Array<juce::var>& args)
{
    for (int i = 0; i <= args.size(); ++i)
    {
        (void) nativeArgs::text (args, i);
        (void) nativeArgs::flag (args, i, true);
        const auto n = nativeArgs::number (args, i, -18.0f);
        for (const auto scale : { 1.0f, 10.0f, 100.0f })
            (void) nativeArgs::roundToEvenInt (n * scale);
        fuzzRequire (nativeArgs::index (args, i) == nativeArgs::leadingInteger (nativeArgs::text (args, i)),
                     "an index that is not the text's leading integer");
        for (const auto& path : nativeArgs::pathList (i < args.size() ? args[i] : juce::var()))
            fuzzRequire (path.isNotEmpty() && path == path.trim(), "a path list item that is blank or untrimmed");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    // The host turns only valid UTF-8 into text (HelperFields); the page's calls arrive as such.
    const auto* bytes = reinterpret_cast<const char*> (data);
    if (size > 1u << 20 || ! isStrictUtf8 (bytes, size))
        return 0;

    const auto text = juce::String::fromUTF8 (bytes, (int) size);
    const auto params = juce::JSON::parse (text);
    juce::Array<juce::var> args;
    if (auto* list = params.getArray())
        args = *list;
    else if (! params.isVoid())
        args.add (params);
    convertAll (args);

    convertAll ({ juce::var (text) });
    fuzzRequire (nativeArgs::roundToEvenInt (std::numeric_limits<float>::quiet_NaN()) == 0, "NaN rounds to 0");
    return 0;
}
