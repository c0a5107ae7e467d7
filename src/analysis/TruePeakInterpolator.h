#pragma once

#include <array>

/**
    The 48-coefficient, 4-phase interpolation filter of ITU-R BS.1770-4 Annex 2 over the samples of
    one channel, fed block by block: 4x oversampling evaluates all four phases after every input,
    2x only phases 0 and 2. It keeps the last 11 inputs between blocks, so a stream may be cut
    into blocks of any length with the same outputs. Only interpolated values are produced; the
    input samples themselves are never compared.

    The loop runs on the widest instruction set the processor offers (AVX2 with FMA, else SSE2,
    else plain C++), chosen at run time so that one binary serves every x86-64 machine. Every path
    computes in double precision and agrees with the plain one to rounding (far below 1e-6 dB).

    One object per channel, used from one thread; nothing allocates.
*/
class TruePeakInterpolator
{
public:
    enum class InstructionSet
    {
        plain,
        sse2,
        avx2
    };

    /** Whether this build and this processor can run the set. */
    static bool isAvailable (InstructionSet) noexcept;
    /** The widest available set, found once. */
    static InstructionSet fastestAvailable() noexcept;

    /** oversampling: 4 or 2. An unavailable set falls back to the fastest available one. */
    explicit TruePeakInterpolator (int oversampling, InstructionSet = fastestAvailable()) noexcept;

    /** Feeds a block; returns the largest absolute interpolated value it produced (0 for none). */
    double process (const float* samples, int numSamples) noexcept;

    /** Feeds a block; peaks[i] is the largest absolute interpolated value after input i (over its
        phases), for a detector that needs the true peak sample by sample. */
    void process (const float* samples, int numSamples, double* peaks) noexcept;

    /** The input at the filter's centre lies this many inputs before the newest one: the interpolated
        values after input i fall around input i - centreDelay. */
    static constexpr int centreDelay = 6;

    /** For a limiter's detector over linked channels: peaks[i] becomes the largest of itself, the
        interpolated values after input i and the magnitude of input i - centreDelay (the earlier
        inputs of the stream, zeros before the first), so that the channels joined one after the
        other give the true peak around each frame, as the meter counts it. */
    void joinPeaks (const float* samples, int numSamples, double* peaks) noexcept;

    /** As joinPeaks() onto peaks of zeros, which it needs not hold: for the first channel. */
    void startPeaks (const float* samples, int numSamples, double* peaks) noexcept;

    /** Forgets the inputs, as if newly made. */
    void reset() noexcept { history.fill (0.0); }

    InstructionSet instructionSet() const noexcept { return set; }
    int getOversampling() const noexcept { return factor; }

    static constexpr int numTaps = 12;
    static constexpr int numPhases = 4;
    /** h[k][p]: tap k (0 multiplies the newest sample) of phase p; all exact multiples of 2^-16. */
    static constexpr double coefficients[numTaps][numPhases] = {
        { 0.0017089843750, -0.0291748046875, -0.0189208984375, -0.0083007812500 },
        { 0.0109863281250, 0.0292968750000, 0.0330810546875, 0.0148925781250 },
        { -0.0196533203125, -0.0517578125000, -0.0582275390625, -0.0266113281250 },
        { 0.0332031250000, 0.0891113281250, 0.1015625000000, 0.0476074218750 },
        { -0.0594482421875, -0.1665039062500, -0.2003173828125, -0.1022949218750 },
        { 0.1373291015625, 0.4650878906250, 0.7797851562500, 0.9721679687500 },
        { 0.9721679687500, 0.7797851562500, 0.4650878906250, 0.1373291015625 },
        { -0.1022949218750, -0.2003173828125, -0.1665039062500, -0.0594482421875 },
        { 0.0476074218750, 0.1015625000000, 0.0891113281250, 0.0332031250000 },
        { -0.0266113281250, -0.0582275390625, -0.0517578125000, -0.0196533203125 },
        { 0.0148925781250, 0.0330810546875, 0.0292968750000, 0.0109863281250 },
        { -0.0083007812500, -0.0189208984375, -0.0291748046875, 0.0017089843750 },
    };

    /** What a kernel does with the per-input values: stores them, joins them to what perSample
        holds (see joinPeaks) or joins them to zeros (see startPeaks). */
    enum class PerSample
    {
        store,
        join,
        start
    };

    /** The loop of one instruction set: see TruePeakKernels.h. */
    using Kernel = double (*) (int factor, double* history, const float* samples, int numSamples, double* perSample,
                               PerSample mode);

private:
    InstructionSet set;
    int factor;
    Kernel kernel;
    // The last numTaps - 1 inputs, oldest first.
    std::array<double, numTaps - 1> history {};
};
