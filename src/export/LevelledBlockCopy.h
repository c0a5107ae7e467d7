#pragma once

#include "analysis/PeakLimiter.h"
#include "export/TriangularDither.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>
#include <optional>
#include <vector>

/**
    Streams one source through gain and dither into a writer, in blocks of 65536 frames from the
    start, checking the cancel flag before every block. Buffers are made at construction; the copy
    itself allocates nothing. One instance per written file, used on one pool thread.
*/
class LevelledBlockCopy
{
public:
    static constexpr int blockFrames = 65536;

    enum class Result
    {
        finished,
        cancelled,
        readFailed,
        nonFiniteSamples, // NaN or infinite source samples: a copy would hold full-scale clicks
        writeFailed
    };

    struct Options
    {
        double gain = 1.0;
        int bitDepth = 24;
        bool floatOutput = false;  // the writer takes floats (32-bit WAV), else left-justified integers
        bool dither = false;
        bool limitPeaks = false;      // the true-peak limiter after the gain, before the dither
        double limitCeilingDb = 0.0;
        double sampleRate = 44100.0;  // the source's, for the limiter's timing
        const std::atomic<bool>* cancelFlag = nullptr;
        std::function<void()> afterBlock; // called after each block is written (a job's stage hook)
    };

    LevelledBlockCopy (int numChannels, juce::int64 lengthInFrames, const Options& options);

    Result run (juce::AudioFormatReader& reader, juce::AudioFormatWriter& writer);

    /** What the limiter did over the copy; zeros without it. */
    PeakLimiterStats getLimiterStats() const noexcept;

private:
    /** Gain, limiter and dither over the block; returns the frames ready to write from its start. */
    int levelBlock (int numFrames) noexcept;
    void ditherBlock (int numFrames) noexcept;
    bool writeBlock (juce::AudioFormatWriter& writer, int numFrames);
    bool isCancelled() const noexcept;
    bool blockIsFinite (int numFrames) const noexcept;

    Options options;
    juce::int64 length;
    juce::AudioBuffer<float> buffer;
    std::vector<int> integers;
    std::vector<const int*> channelPointers; // null-terminated, as JUCE's writers take them
    std::optional<TriangularDither> dither;
    std::optional<PeakLimiter> limiter;
};
