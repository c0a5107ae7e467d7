#include "analysis/TruePeakInterpolator.h"

#include "analysis/TruePeakKernels.h"

#include <juce_core/juce_core.h>

namespace
{
template <int Factor>
struct PlainRun
{
    template <truepeak::PerSample Mode>
    static double block (const double* x, int count, double* perSample) noexcept
    {
        double peak = 0.0;
        for (int i = 0; i < count; ++i)
        {
            const double v = truepeak::peakAfter<Factor> (x + i);
            if constexpr (Mode != truepeak::PerSample::store)
                perSample[i] = truepeak::joinedPeak (Mode == truepeak::PerSample::join ? perSample[i] : 0.0, v,
                                                     x[i - truepeak::centreDelay]);
            else if (perSample != nullptr)
                perSample[i] = v;
            peak = std::max (peak, v);
        }
        return peak;
    }
};

bool processorHasAvx2AndFma() noexcept
{
#if SONALTO_TRUE_PEAK_X86
    __builtin_cpu_init();
    // The runtime library also checks that the operating system saves the AVX registers.
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
#else
    return false;
#endif
}

truepeak::Kernel kernelFor (TruePeakInterpolator::InstructionSet set) noexcept
{
    switch (set)
    {
#if SONALTO_TRUE_PEAK_X86
        case TruePeakInterpolator::InstructionSet::avx2: return truepeak::avx2Kernel;
        case TruePeakInterpolator::InstructionSet::sse2: return truepeak::sse2Kernel;
#endif
        case TruePeakInterpolator::InstructionSet::plain:
        default: return truepeak::plainKernel;
    }
}
} // namespace

double truepeak::plainKernel (int factor, double* history, const float* samples, int numSamples, double* perSample,
                             PerSample mode)
{
    return factor == 2 ? runInChunks<PlainRun<2>> (history, samples, numSamples, perSample, mode)
                       : runInChunks<PlainRun<4>> (history, samples, numSamples, perSample, mode);
}

bool TruePeakInterpolator::isAvailable (InstructionSet s) noexcept
{
    switch (s)
    {
        case InstructionSet::plain: return true;
#if SONALTO_TRUE_PEAK_X86
        case InstructionSet::sse2: return true;
        case InstructionSet::avx2:
        {
            static const bool available = processorHasAvx2AndFma();
            return available;
        }
#endif
        default: return false;
    }
}

TruePeakInterpolator::InstructionSet TruePeakInterpolator::fastestAvailable() noexcept
{
    for (auto s : { InstructionSet::avx2, InstructionSet::sse2 })
        if (isAvailable (s))
            return s;
    return InstructionSet::plain;
}

TruePeakInterpolator::TruePeakInterpolator (int oversampling, InstructionSet s) noexcept
    : set (isAvailable (s) ? s : fastestAvailable()),
      factor (oversampling == 2 ? 2 : 4),
      kernel (kernelFor (set))
{
    jassert (oversampling == 2 || oversampling == 4);
}

double TruePeakInterpolator::process (const float* samples, int numSamples) noexcept
{
    if (numSamples <= 0)
        return 0.0;
    return kernel (factor, history.data(), samples, numSamples, nullptr, PerSample::store);
}

void TruePeakInterpolator::process (const float* samples, int numSamples, double* peaks) noexcept
{
    if (numSamples > 0)
        kernel (factor, history.data(), samples, numSamples, peaks, PerSample::store);
}

void TruePeakInterpolator::joinPeaks (const float* samples, int numSamples, double* peaks) noexcept
{
    static_assert (centreDelay == numTaps / 2 && centreDelay <= numTaps - 1, "the centre input lies in the history");
    if (numSamples > 0)
        kernel (factor, history.data(), samples, numSamples, peaks, PerSample::join);
}

void TruePeakInterpolator::startPeaks (const float* samples, int numSamples, double* peaks) noexcept
{
    if (numSamples > 0)
        kernel (factor, history.data(), samples, numSamples, peaks, PerSample::start);
}
