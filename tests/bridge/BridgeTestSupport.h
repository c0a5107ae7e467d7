#pragma once

// Helpers shared by the bridge tests: JSON text of a document and the key order of an object.

#include <juce_core/juce_core.h>

#include <string>
#include <vector>

/** One-line JSON text; JUCE writes keys in insertion order. */
inline std::string compactJson (const juce::var& v)
{
    return juce::JSON::toString (v, true).toStdString();
}

/** The keys of an object in insertion order. */
inline std::vector<std::string> keysOf (const juce::var& object)
{
    std::vector<std::string> keys;
    if (auto* o = object.getDynamicObject())
        for (const auto& p : o->getProperties())
            keys.push_back (p.name.toString().toStdString());
    return keys;
}

/** Splits "a b c" into its words. */
inline std::vector<std::string> words (const std::string& spaced)
{
    std::vector<std::string> list;
    for (const auto& w : juce::StringArray::fromTokens (juce::String (spaced), " ", ""))
        list.push_back (w.toStdString());
    return list;
}
