#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/**
    JUCE's AIFF format with 32-bit integer output. The base class's writer already writes 32-bit
    samples; only its list of bit depths (8, 16, 24) keeps callers from asking for them.
    Every other behaviour is the base class's. Stateless: make one per write, on any thread.
*/
class PcmAiffFormat : public juce::AiffAudioFormat
{
public:
    /** 8, 16, 24 and 32, all integer. */
    juce::Array<int> getPossibleBitDepths() override;
};
