// The limiter's loops on AVX2, four frames or groups to a register. Only called where the processor
// has it (checked at run time), so this file alone is compiled for it, through the target pragma;
// the headers it includes before the pragma stay on the baseline instruction set. No FMA: a fused
// product and sum would round differently from the other sets.

#include "analysis/LimiterStages.h"

#if defined(__SSE2__)
 #include <cstring>
 #include <immintrin.h>
 #include <type_traits>

 #if defined(__clang__)
  #pragma clang attribute push (__attribute__ ((target ("avx2"))), apply_to = function)
 #else
  #pragma GCC push_options
  #pragma GCC target("avx2")
 #endif

 #include "analysis/LimiterStagesRun.h"

namespace limiterstages
{
namespace
{
struct Avx2
{
    using Reg = __m256d;
    static constexpr int width = 4;

    static Reg set1 (double v) noexcept { return _mm256_set1_pd (v); }
    static Reg load (const double* p) noexcept { return _mm256_loadu_pd (p); }
    static Reg loadEach (const double* p) noexcept
    {
        const __m128d low = _mm_loadh_pd (_mm_load_sd (p), p + 1), high = _mm_loadh_pd (_mm_load_sd (p + 2), p + 3);
        return _mm256_insertf128_pd (_mm256_castpd128_pd256 (low), high, 1);
    }
    static void store (double* p, Reg v) noexcept { _mm256_storeu_pd (p, v); }
    static Reg add (Reg a, Reg b) noexcept { return _mm256_add_pd (a, b); }
    static Reg sub (Reg a, Reg b) noexcept { return _mm256_sub_pd (a, b); }
    static Reg mul (Reg a, Reg b) noexcept { return _mm256_mul_pd (a, b); }
    static Reg div (Reg a, Reg b) noexcept { return _mm256_div_pd (a, b); }
    static Reg min (Reg a, Reg b) noexcept { return _mm256_min_pd (a, b); }
    static Reg max (Reg a, Reg b) noexcept { return _mm256_max_pd (a, b); }
    static double lane0 (Reg v) noexcept { return _mm256_cvtsd_f64 (v); }
    static double laneAt (Reg v, int lane) noexcept
    {
        const __m128d half = lane < 2 ? _mm256_castpd256_pd128 (v) : _mm256_extractf128_pd (v, 1);
        return _mm_cvtsd_f64 (lane % 2 == 0 ? half : _mm_unpackhi_pd (half, half));
    }
    static Reg first (Reg v) noexcept { return _mm256_permute4x64_pd (v, 0x00); }
    static Reg last (Reg v) noexcept { return _mm256_permute4x64_pd (v, 0xFF); }
    static Reg prefixMax (Reg v) noexcept
    {
        // (v0, v0, v2, v2) then (t0, t1, t1, t1)
        const Reg t = _mm256_max_pd (v, _mm256_movedup_pd (v));
        return _mm256_max_pd (t, _mm256_permute4x64_pd (t, 0x54));
    }
    static Reg suffixMax (Reg v) noexcept
    {
        // (v1, v1, v3, v3) then (t2, t2, t2, t3)
        const Reg t = _mm256_max_pd (v, _mm256_permute_pd (v, 0xF));
        return _mm256_max_pd (t, _mm256_permute4x64_pd (t, 0xEA));
    }
    static Reg prefixSum (Reg v) noexcept
    {
        // v + (0, v0, v1, v2), then that + (0, 0, s0, s1)
        const Reg lowZero = _mm256_permute2f128_pd (v, v, 0x08);
        const Reg s = _mm256_add_pd (v, _mm256_shuffle_pd (lowZero, v, 0x4));
        return _mm256_add_pd (s, _mm256_permute2f128_pd (s, s, 0x08));
    }
    static Reg countLess (Reg count, Reg v, Reg limit) noexcept
    {
        // The lanes count as 64-bit integers: a true comparison is -1, and the sum leaves the adders free.
        const __m256i less = _mm256_castpd_si256 (_mm256_cmp_pd (v, limit, _CMP_LT_OQ));
        return _mm256_castsi256_pd (_mm256_sub_epi64 (_mm256_castpd_si256 (count), less));
    }
    static double reduceMin (Reg v) noexcept
    {
        alignas (32) double lanes[4];
        _mm256_store_pd (lanes, v);
        return Single::min (Single::min (lanes[3], lanes[2]), Single::min (lanes[1], lanes[0]));
    }
    static double countTotal (Reg v) noexcept
    {
        alignas (32) long long lanes[4];
        _mm256_store_si256 ((__m256i*) lanes, _mm256_castpd_si256 (v));
        return (double) (lanes[0] + lanes[1] + lanes[2] + lanes[3]);
    }
    static void transpose (Reg* r) noexcept
    {
        const Reg t0 = _mm256_unpacklo_pd (r[0], r[1]), t1 = _mm256_unpackhi_pd (r[0], r[1]);
        const Reg t2 = _mm256_unpacklo_pd (r[2], r[3]), t3 = _mm256_unpackhi_pd (r[2], r[3]);
        r[0] = _mm256_permute2f128_pd (t0, t2, 0x20);
        r[1] = _mm256_permute2f128_pd (t1, t3, 0x20);
        r[2] = _mm256_permute2f128_pd (t0, t2, 0x31);
        r[3] = _mm256_permute2f128_pd (t1, t3, 0x31);
    }
    static Reg loadFloats (const float* p) noexcept { return _mm256_cvtps_pd (_mm_loadu_ps (p)); }
    static void storeFloats (float* p, Reg v) noexcept { _mm_storeu_ps (p, _mm256_cvtpd_ps (v)); }
};
} // namespace

const Kernels avx2Kernels = makeKernels<Avx2>();
} // namespace limiterstages

 #if defined(__clang__)
  #pragma clang attribute pop
 #else
  #pragma GCC pop_options
 #endif
#endif
