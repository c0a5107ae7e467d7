// The interpolator on AVX2 with FMA, four outputs to a register. Only called where the processor
// has both (checked at run time), so this file alone is compiled for them, through the target
// pragma; the headers it includes before the pragma stay on the baseline instruction set.

#include "analysis/TruePeakKernels.h"

#if SONALTO_TRUE_PEAK_X86
 #include <immintrin.h>

 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2,fma"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx2,fma")
 #endif

 #include "analysis/TruePeakVectorRun.h"

namespace
{
struct Avx2
{
    using Reg = __m256d;
    static constexpr int width = 4;

    static Reg zero() noexcept { return _mm256_setzero_pd(); }
    static Reg load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    static void store (double* p, Reg v) noexcept { _mm256_storeu_pd (p, v); }
    static Reg tap (int phase, int k) noexcept { return _mm256_broadcast_sd (&truepeak::phaseTaps.taps[phase][k]); }
    static Reg mul (Reg a, Reg b) noexcept { return _mm256_mul_pd (a, b); }
    static Reg mulAdd (Reg c, Reg x, Reg acc) noexcept { return _mm256_fmadd_pd (c, x, acc); }
    static Reg magnitude (Reg v) noexcept { return _mm256_andnot_pd (_mm256_set1_pd (-0.0), v); }
    static Reg max (Reg a, Reg b) noexcept { return _mm256_max_pd (a, b); }
};
} // namespace

double truepeak::avx2Kernel (int factor, double* history, const float* samples, int numSamples, double* perSample,
                              PerSample mode)
{
    return runVector<Avx2> (factor, history, samples, numSamples, perSample, mode);
}

 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#endif
