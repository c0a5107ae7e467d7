// The limiter's loops in plain C++, and the choice of the widest set the processor runs.

#include "analysis/LimiterStages.h"

#include "analysis/LimiterStagesRun.h"

namespace limiterstages
{
const Kernels plainKernels = makeKernels<Single>();

const Kernels& kernelsFor (InstructionSet set) noexcept
{
    if (! TruePeakInterpolator::isAvailable (set))
        set = TruePeakInterpolator::fastestAvailable();
    switch (set)
    {
#if defined(__SSE2__)
        case InstructionSet::avx2: return avx2Kernels;
        case InstructionSet::sse2: return sse2Kernels;
#endif
        case InstructionSet::plain:
        default: return plainKernels;
    }
}
} // namespace limiterstages
