// The interpolator on SSE2, which every x86-64 processor has, two outputs to a register. No FMA
// here: products and sums are rounded one by one.

#include "analysis/TruePeakKernels.h"

#if SONALTO_TRUE_PEAK_X86
 #include <emmintrin.h>

 #include "analysis/TruePeakVectorRun.h"

namespace
{
// Each coefficient twice, so that one aligned load fills both lanes (SSE2 has no broadcast).
struct PairedTaps
{
    alignas (16) double taps[truepeak::numPhases][truepeak::numTaps][2];
};

constexpr PairedTaps makePairedTaps()
{
    PairedTaps t {};
    for (int p = 0; p < truepeak::numPhases; ++p)
        for (int k = 0; k < truepeak::numTaps; ++k)
            t.taps[p][k][0] = t.taps[p][k][1] = truepeak::phaseTaps.taps[p][k];
    return t;
}

constexpr PairedTaps pairedTaps = makePairedTaps();

struct Sse2
{
    using Reg = __m128d;
    static constexpr int width = 2;

    static Reg zero() noexcept { return _mm_setzero_pd(); }
    static Reg load (const double* p) noexcept { return _mm_loadu_pd (p); }
    static void store (double* p, Reg v) noexcept { _mm_storeu_pd (p, v); }
    static Reg tap (int phase, int k) noexcept { return _mm_load_pd (pairedTaps.taps[phase][k]); }
    static Reg mul (Reg a, Reg b) noexcept { return _mm_mul_pd (a, b); }
    static Reg mulAdd (Reg c, Reg x, Reg acc) noexcept { return _mm_add_pd (acc, _mm_mul_pd (c, x)); }
    static Reg magnitude (Reg v) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), v); }
    static Reg max (Reg a, Reg b) noexcept { return _mm_max_pd (a, b); }
};
} // namespace

double truepeak::sse2Kernel (int factor, double* history, const float* samples, int numSamples, double* perSample,
                              PerSample mode)
{
    return runVector<Sse2> (factor, history, samples, numSamples, perSample, mode);
}
#endif
