#pragma once

#include <juce_core/juce_core.h>

/** Which file a path named and how it stood at one moment: equal stamps taken before and after a
    read mean the file was neither replaced, truncated nor rewritten in between. All zero: none
    taken. */
struct SourceStamp
{
    juce::uint64 device = 0;
    juce::uint64 inode = 0;
    juce::int64 size = 0;
    juce::int64 modifiedNs = 0;

    bool isSet() const noexcept { return device != 0 || inode != 0; }
    bool operator== (const SourceStamp&) const = default;
};
