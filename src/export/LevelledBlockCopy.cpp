#include "export/LevelledBlockCopy.h"

#include "analysis/Decibels.h"
#include "export/IntegerSamples.h"

#include <cmath>

LevelledBlockCopy::LevelledBlockCopy (int numChannels, juce::int64 lengthInFrames, const Options& o)
    : options (o),
      length (lengthInFrames),
      buffer (numChannels, (int) std::clamp<juce::int64> (lengthInFrames, 1, blockFrames)),
      channelPointers ((size_t) numChannels + 1, nullptr)
{
    const auto frames = (size_t) buffer.getNumSamples();
    if (options.floatOutput)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            channelPointers[(size_t) ch] = reinterpret_cast<const int*> (buffer.getReadPointer (ch));
    }
    else
    {
        integers.resize (frames * (size_t) numChannels);
        for (int ch = 0; ch < numChannels; ++ch)
            channelPointers[(size_t) ch] = integers.data() + frames * (size_t) ch;
    }
    if (options.dither)
        dither.emplace (options.bitDepth);
}

bool LevelledBlockCopy::isCancelled() const noexcept
{
    return options.cancelFlag != nullptr && options.cancelFlag->load();
}

bool LevelledBlockCopy::blockIsFinite (int numFrames) const noexcept
{
    int nonFinite = 0;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        const auto* samples = buffer.getReadPointer (ch);
        for (int i = 0; i < numFrames; ++i)
            nonFinite += ! std::isfinite (samples[i]);
    }
    return nonFinite == 0;
}

void LevelledBlockCopy::levelBlock (int numFrames) noexcept
{
    const bool applyGain = ! isUnityGain (options.gain);
    // Channel after channel, so that one generator gives every file the same sequence.
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);
        if (applyGain)
            juce::FloatVectorOperations::multiply (samples, (float) options.gain, numFrames);
        if (dither)
            dither->apply (samples, numFrames);
    }
}

bool LevelledBlockCopy::writeBlock (juce::AudioFormatWriter& writer, int numFrames)
{
    if (! options.floatOutput)
    {
        const auto stride = (size_t) buffer.getNumSamples();
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            toLeftJustifiedIntegers (buffer.getReadPointer (ch), integers.data() + stride * (size_t) ch, numFrames,
                                     options.bitDepth);
    }
    return writer.write (channelPointers.data(), numFrames);
}

LevelledBlockCopy::Result LevelledBlockCopy::run (juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer)
{
    for (juce::int64 position = 0; position < length;)
    {
        if (isCancelled())
            return Result::cancelled;
        const int n = (int) std::min<juce::int64> (buffer.getNumSamples(), length - position);
        if (! reader.read (&buffer, 0, n, position, true, true))
            return Result::readFailed;
        if (! blockIsFinite (n))
            return Result::nonFiniteSamples;
        levelBlock (n);
        if (! writeBlock (writer, n))
            return Result::writeFailed;
        position += n;
    }
    return Result::finished;
}
