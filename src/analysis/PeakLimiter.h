#pragma once

#include "analysis/GainRelease.h"
#include "analysis/GainTargets.h"
#include "analysis/TruePeakInterpolator.h"

#include <vector>

/** How much a limiter reduced the gain over what it processed. */
struct PeakLimiterStats
{
    double maxGainReductionDb = 0.0; // the largest reduction, a positive number of dB
    double limitedShare = 0.0;       // the share of frames whose peaks call for more than 0.01 dB, 0..1
};

/**
    A look-ahead true-peak limiter with the channels linked: it holds the output's inter-sample
    peaks at or under the ceiling, judged as the true-peak meter judges them (the same 4x
    interpolation filter, the sample peak included).

    The detector finds every frame's true peak; the gain is then worked out at a control rate of
    one value per group of groupFrames frames (counted from the start of the stream), from each
    group's largest peak: the gain that brings it to the ceiling, a running minimum of that over
    the look-ahead plus the filter's reach plus a group either side, a moving average over the
    look-ahead, and the release, a one-pole return towards no reduction. Each frame's gain lies on
    the straight line between two group values, each of which is at or under what every frame it
    reaches needs, so the gain still arrives smoothly before a peak and holds over every sample its
    interpolation reads; steady tones get a steady gain and the level recovers between hits. The
    audio is delayed by getLatencyFrames(); processAligned() hides the delay for whole files.

    Each stage runs over a chunk of frames at a time, on the widest instruction set the processor
    offers (chosen at run time, as the true-peak filter's): the minimum and the average in one pass
    (GainTargets), the release (GainRelease), both on the groups, then the delay and the gain in one
    pass over each channel, in place, which keeps only the last latency inputs from chunk to chunk.
    Every set gives the same bits.

    Deterministic: the same samples give the same output whatever the block sizes. Buffers are made
    at construction; processing allocates nothing. Used from one thread at a time.
*/
class PeakLimiter
{
public:
    static constexpr double lookAheadMs = 5.0;
    static constexpr double releaseMs = 80.0;
    /** The files of a batch are mono or stereo; a limiter for more channels passes nothing. */
    static constexpr int maxChannels = 8;
    /** Frames to a value of the gain computation: its stages do that much less work than the
        detector, at no cost to the ceiling (see the class comment). */
    static constexpr int groupFrames = limiterstages::groupFrames;

    /** stages: the instruction set of the stages after the detector (every one gives the same
        bits; the detector runs on the fastest). */
    PeakLimiter (int numChannels, double sampleRate, double ceilingDb,
                 TruePeakInterpolator::InstructionSet stages = TruePeakInterpolator::fastestAvailable());

    int getLatencyFrames() const noexcept { return latency; }

    /** How many frames before a position a limiter started afresh must take in so that from there
        on its look-ahead and hold are those of one run from the start of the stream (the release
        then starts from no reduction). */
    int getPrimingFrames() const noexcept { return (lookAhead + holdLength + 2) * groupFrames + TruePeakInterpolator::numTaps; }

    /** Back to the state it was made in, allocating nothing (after a seek). */
    void reset() noexcept;

    /** Lets the release start afresh from no reduction, keeping the look-ahead and the hold: after
        priming from a cut into the audio, whose abrupt start must not leave a reduction behind. */
    void restartRelease() noexcept { release = GainRelease (releaseCoefficient, instructionSet); }

    /** Limits the block in place; the output is the input of getLatencyFrames() frames before. */
    void process (float* const* channels, int numFrames) noexcept;

    /**
        For a whole file read in blocks: limits the block in place and drops the delay, so that the
        output lines up with the source. Returns how many frames at the start of the block are output
        (fewer than numFrames while the delay fills). After the last block, call flush() for the rest.
    */
    int processAligned (float* const* channels, int numFrames) noexcept;

    /** The last getLatencyFrames() output frames of a file processed with processAligned(): writes up
        to maxFrames of them into the channels and returns how many; 0 when all are out. */
    int flush (float* const* channels, int maxFrames) noexcept;

    PeakLimiterStats getStats() const noexcept;

private:
    static constexpr int chunkLength = GainTargets::maxFrames;

    void limitFrames (float* const* channels, int numFrames, long long countedFrom) noexcept;
    int dropDelay (float* const* channels, int numFrames) noexcept;
    void detectChunk (const float* const* channels, int offset, int numFrames) noexcept;
    int groupChunk (int numFrames) noexcept;
    void gainGroups (int numGroups, int firstCounted) noexcept;
    bool passQuietGroups (int numGroups) noexcept;
    int quietTail (int numGroups) const noexcept;
    void spreadGains (long long firstFrame, int numFrames) noexcept;
    void delayChunk (float* const* channels, int offset, int numFrames) noexcept;

    TruePeakInterpolator::InstructionSet instructionSet;
    const limiterstages::Kernels* kernels = nullptr;
    int channels = 0;
    int oversampling = 4;
    double ceiling = 1.0;
    int lookAhead = 1;  // in groups, as the hold
    int holdLength = 1;
    int latency = 0;
    double releaseCoefficient = 0.0;

    // Detector: each channel's interpolator and the chunk's peaks (the loudest channel's), which
    // become its averaged targets, then its gains, in place: one buffer stays in L1. Without
    // oversampling the sample peaks join as late as the filter's centre would, so they wait in a
    // line of that many frames before the chunk's.
    std::vector<TruePeakInterpolator> interpolators;
    std::vector<double> peaks;
    std::vector<double> samplePeaks;

    // The groups: the largest peak of the one under way so far, the frames detected since the
    // start of the stream, and the chunk's groups' peaks, which become their targets, then their
    // gains, in place, after the last two gains before them: a frame's gain lies between the gains
    // of the groups two and one before its own.
    double groupPeak = 0.0;
    long long framesDetected = 0;
    std::vector<double> groupLine;
    double* groupGains() noexcept { return groupLine.data() + 2; }

    // How many of the latest group peaks in a row are at or under the ceiling (capped well before it
    // could overflow): while the hold saw only those, the targets are all no reduction.
    long long quietPeaks = 0;

    GainTargets targets;
    GainRelease release { 0.0 };

    // The audio delay: the last latency inputs before the chunk, per channel, in one of two sets
    // (the other takes those after it while the chunk is limited in place).
    std::vector<float> delay;
    int delaySet = 0;
    float* delayed (int set, int ch) noexcept { return delay.data() + (std::size_t) ((set * channels + ch) * latency); }

    // Alignment for whole files.
    long long framesIn = 0, framesOut = 0, framesToDrop = 0;
    long long countedFrames = 0;
};
