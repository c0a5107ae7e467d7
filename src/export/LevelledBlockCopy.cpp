/*
 * Turns a reader's samples into a written file block by block: read, reject NaN and infinity,
 * apply gain, limit, dither, convert to integers where the writer takes those, write. The stages
 * work in place on one shared float buffer, so a block must be written before the next read
 * overwrites it. With a limiter the written frames can lag behind the read ones, and a second loop
 * drains the remainder after the last read.
 */
#include "export/LevelledBlockCopy.h"

#include "analysis/Decibels.h"
#include "export/IntegerSamples.h"

#include <cmath>

// A source shorter than blockFrames gets buffers of its own length; a length of zero still gives
// one frame.
LevelledBlockCopy::LevelledBlockCopy (int numChannels, juce::int64 lengthInFrames, const Options& o)
    : options (o),
      length (lengthInFrames),
      buffer (numChannels, (int) std::clamp<juce::int64> (lengthInFrames, 1, blockFrames)),
      channelPointers ((size_t) numChannels + 1, nullptr)
{
    const auto frames = (size_t) buffer.getNumSamples();
    if (options.floatOutput)
    {
        // The writer takes int pointers even for float samples, hence the cast. The pointers are
        // set once and stay valid because neither buffer is resized later.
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
    if (options.limitPeaks)
        limiter.emplace (numChannels, options.sampleRate, options.limitCeilingDb);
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

int LevelledBlockCopy::levelBlock (int numFrames) noexcept
{
    if (! isUnityGain (options.gain))
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), (float) options.gain, numFrames);
    // Dither must cover just the frames about to be written, so it follows the limiter's count,
    // not numFrames.
    const int ready = limiter ? limiter->processAligned (buffer.getArrayOfWritePointers(), numFrames) : numFrames;
    ditherBlock (ready);
    return ready;
}

void LevelledBlockCopy::ditherBlock (int numFrames) noexcept
{
    // Channel after channel, so that one generator gives every file the same sequence.
    if (dither)
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            dither->apply (buffer.getWritePointer (ch), numFrames);
}

PeakLimiterStats LevelledBlockCopy::getLimiterStats() const noexcept
{
    return limiter ? limiter->getStats() : PeakLimiterStats {};
}

bool LevelledBlockCopy::writeBlock (juce::AudioFormatWriter& writer, int numFrames)
{
    if (! options.floatOutput)
    {
        // The spacing is the full buffer length, as in the constructor, not numFrames. For 100000
        // stereo frames the last block has 34464, yet the second channel still starts at 65536.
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
        const int ready = levelBlock (n);
        if (ready > 0 && ! writeBlock (writer, ready))
            return Result::writeFailed;
        // Counts frames read, not written: a block from which the limiter releases nothing still
        // moves the position on.
        position += n;
        if (options.afterBlock)
            options.afterBlock();
    }
    // The frames the limiter's look-ahead still holds, so the copy is as long as the source.
    for (int n; limiter && (n = limiter->flush (buffer.getArrayOfWritePointers(), buffer.getNumSamples())) > 0;)
    {
        if (isCancelled())
            return Result::cancelled;
        // These frames had their gain before the limiter took them, so dither is the one step
        // left.
        ditherBlock (n);
        if (! writeBlock (writer, n))
            return Result::writeFailed;
    }
    return Result::finished;
}
