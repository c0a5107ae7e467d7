#pragma once

// The vector loop of the interpolator, shared by the SSE2 and AVX2 kernels. Each kernel's file
// includes this inside its instruction-set region, after everything else, so that the loop is
// compiled for that set; the unnamed namespace keeps each file's copy to itself.

#include "analysis/TruePeakKernels.h"

namespace truepeak
{
namespace
{
/**
    Lanes hold consecutive outputs of one phase, so the 12 taps of every phase share one load of
    inputs; two registers of outputs run side by side to keep the pipes busy. V supplies the
    register type and its operations: Reg, width, zero, load, store, tap (a coefficient in every
    lane), mul, mulAdd (c·x + acc), magnitude and max (keeping its second operand when the first
    is NaN, as std::max (b, a) does).
*/
template <class V, int Factor>
struct VectorRun
{
    static constexpr int step = numPhases / Factor;
    static constexpr int phases = Factor;
    static constexpr int group = 2 * V::width;

    template <PerSample Mode>
    static double block (const double* x, int count, double* perSample) noexcept
    {
        using Reg = typename V::Reg;
        Reg peak = V::zero();
        int i = 0;
        for (; i + group <= count; i += group)
        {
            Reg acc[phases][2];
            const Reg x0 = V::load (x + i);
            const Reg x1 = V::load (x + i + V::width);
#pragma GCC unroll 4
            for (int q = 0; q < phases; ++q)
            {
                const Reg c = V::tap (q * step, 0);
                acc[q][0] = V::mul (c, x0);
                acc[q][1] = V::mul (c, x1);
            }
#pragma GCC unroll 12
            for (int k = 1; k < numTaps; ++k)
            {
                const Reg y0 = V::load (x + i - k);
                const Reg y1 = V::load (x + i + V::width - k);
#pragma GCC unroll 4
                for (int q = 0; q < phases; ++q)
                {
                    const Reg c = V::tap (q * step, k);
                    acc[q][0] = V::mulAdd (c, y0, acc[q][0]);
                    acc[q][1] = V::mulAdd (c, y1, acc[q][1]);
                }
            }
            Reg v0 = V::magnitude (acc[0][0]);
            Reg v1 = V::magnitude (acc[0][1]);
#pragma GCC unroll 4
            for (int q = 1; q < phases; ++q)
            {
                // The old maximum as the second operand: a NaN output leaves it as it is.
                v0 = V::max (V::magnitude (acc[q][0]), v0);
                v1 = V::max (V::magnitude (acc[q][1]), v1);
            }
            peak = V::max (v0, V::max (v1, peak));
            if constexpr (Mode != PerSample::store)
            {
                // As joinedPeak: the held value, then this input's, then the centre input's magnitude.
                const Reg c0 = V::magnitude (V::load (x + i - centreDelay));
                const Reg c1 = V::magnitude (V::load (x + i + V::width - centreDelay));
                const Reg held0 = Mode == PerSample::join ? V::load (perSample + i) : V::zero();
                const Reg held1 = Mode == PerSample::join ? V::load (perSample + i + V::width) : V::zero();
                V::store (perSample + i, V::max (V::max (v0, held0), c0));
                V::store (perSample + i + V::width, V::max (V::max (v1, held1), c1));
            }
            else if (perSample != nullptr)
            {
                V::store (perSample + i, v0);
                V::store (perSample + i + V::width, v1);
            }
        }

        double lanes[V::width];
        V::store (lanes, peak);
        double result = *std::max_element (lanes, lanes + V::width);
        for (; i < count; ++i)
        {
            const double v = peakAfter<Factor> (x + i);
            if constexpr (Mode != PerSample::store)
                perSample[i] = joinedPeak (Mode == PerSample::join ? perSample[i] : 0.0, v, x[i - centreDelay]);
            else if (perSample != nullptr)
                perSample[i] = v;
            result = std::max (result, v);
        }
        return result;
    }
};

template <class V>
double runVector (int factor, double* history, const float* samples, int numSamples, double* perSample, PerSample mode)
{
    return factor == 2 ? runInChunks<VectorRun<V, 2>> (history, samples, numSamples, perSample, mode)
                       : runInChunks<VectorRun<V, 4>> (history, samples, numSamples, perSample, mode);
}
} // namespace
} // namespace truepeak
