// The limiter's loops on SSE2, which every x86-64 processor has, two frames or groups to a register.

#include "analysis/LimiterStages.h"

#if defined(__SSE2__)
 #include <emmintrin.h>

 #include "analysis/LimiterStagesRun.h"

namespace limiterstages
{
namespace
{
struct Sse2
{
    using Reg = __m128d;
    static constexpr int width = 2;

    static Reg set1 (double v) noexcept { return _mm_set1_pd (v); }
    static Reg load (const double* p) noexcept { return _mm_loadu_pd (p); }
    static Reg loadEach (const double* p) noexcept { return _mm_loadh_pd (_mm_load_sd (p), p + 1); }
    static void store (double* p, Reg v) noexcept { _mm_storeu_pd (p, v); }
    static Reg add (Reg a, Reg b) noexcept { return _mm_add_pd (a, b); }
    static Reg sub (Reg a, Reg b) noexcept { return _mm_sub_pd (a, b); }
    static Reg mul (Reg a, Reg b) noexcept { return _mm_mul_pd (a, b); }
    static Reg div (Reg a, Reg b) noexcept { return _mm_div_pd (a, b); }
    static Reg min (Reg a, Reg b) noexcept { return _mm_min_pd (a, b); }
    static Reg max (Reg a, Reg b) noexcept { return _mm_max_pd (a, b); }
    static double lane0 (Reg v) noexcept { return _mm_cvtsd_f64 (v); }
    static double laneAt (Reg v, int lane) noexcept { return _mm_cvtsd_f64 (lane == 0 ? v : _mm_unpackhi_pd (v, v)); }
    static Reg first (Reg v) noexcept { return _mm_unpacklo_pd (v, v); }
    static Reg last (Reg v) noexcept { return _mm_unpackhi_pd (v, v); }
    static Reg prefixMax (Reg v) noexcept { return _mm_max_pd (v, _mm_unpacklo_pd (v, v)); }
    static Reg suffixMax (Reg v) noexcept { return _mm_max_pd (v, _mm_unpackhi_pd (v, v)); }
    static Reg prefixSum (Reg v) noexcept { return _mm_add_pd (v, _mm_unpacklo_pd (_mm_setzero_pd(), v)); }
    static Reg countLess (Reg count, Reg v, Reg limit) noexcept
    {
        // The lanes count as 64-bit integers: a true comparison is -1, and the sum leaves the adders free.
        return _mm_castsi128_pd (_mm_sub_epi64 (_mm_castpd_si128 (count), _mm_castpd_si128 (_mm_cmplt_pd (v, limit))));
    }
    static double reduceMin (Reg v) noexcept { return Single::min (_mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)), _mm_cvtsd_f64 (v)); }
    static double countTotal (Reg v) noexcept
    {
        alignas (16) long long lanes[2];
        _mm_store_si128 ((__m128i*) lanes, _mm_castpd_si128 (v));
        return (double) (lanes[0] + lanes[1]);
    }
    static void transpose (Reg* r) noexcept
    {
        const Reg low = _mm_unpacklo_pd (r[0], r[1]), high = _mm_unpackhi_pd (r[0], r[1]);
        r[0] = low;
        r[1] = high;
    }
    static Reg loadFloats (const float* p) noexcept
    {
        return _mm_cvtps_pd (_mm_castsi128_ps (_mm_loadl_epi64 (reinterpret_cast<const __m128i*> (p))));
    }
    static void storeFloats (float* p, Reg v) noexcept
    {
        _mm_storel_epi64 (reinterpret_cast<__m128i*> (p), _mm_castps_si128 (_mm_cvtpd_ps (v)));
    }
};
} // namespace

const Kernels sse2Kernels = makeKernels<Sse2>();
} // namespace limiterstages
#endif
