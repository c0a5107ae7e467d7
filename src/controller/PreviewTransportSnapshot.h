#pragma once

#include <juce_core/juce_core.h>

/** What the page shows of the preview: which entry, which lane, playing or not, and where. */
struct PreviewTransportSnapshot
{
    juce::String id;              // entry id (decimal index); "" when nothing is loaded
    juce::String lane = "before"; // "before" or "after"
    bool playing = false;
    float position = 0.0f;        // normalised 0..1

    bool operator== (const PreviewTransportSnapshot&) const = default;
};
