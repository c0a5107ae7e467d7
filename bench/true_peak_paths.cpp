// Speed of the true-peak interpolator on each instruction set this processor runs, and of the
// loudness meter (K-weighting and sub-blocks) on mono and stereo noise.
//
//   bench_true_peak_paths   items per second = samples (true peak) or frames (loudness) filtered
//                           per CPU-second, in blocks of 65536 as the file analysis feeds them;
//                           the plain path is the portable C++ loop, the reference for the others

#include "analysis/Analysis.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
using Set = TruePeakInterpolator::InstructionSet;
constexpr int blockFrames = 65536;

std::vector<float> noiseBlock (unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<float> dist (-0.9f, 0.9f);
    std::vector<float> block (blockFrames);
    for (auto& x : block)
        x = dist (rng);
    return block;
}

void truePeak (benchmark::State& state, Set set, int oversampling)
{
    if (! TruePeakInterpolator::isAvailable (set))
    {
        state.SkipWithError ("not available on this processor");
        return;
    }
    const auto block = noiseBlock (1);
    TruePeakInterpolator filter (oversampling, set);
    for (auto _ : state)
        benchmark::DoNotOptimize (filter.process (block.data(), blockFrames));
    state.SetItemsProcessed (state.iterations() * blockFrames);
}

// Frames per second of a mono and a stereo meter: a stereo pair shares one register, so it runs
// at about the mono rate rather than half of it.
void kWeighting (benchmark::State& state, int channelCount)
{
    const auto left = noiseBlock (2), right = noiseBlock (3);
    const float* channels[] = { left.data(), right.data() };
    LoudnessMeter meter (channelCount, 44100.0);
    for (auto _ : state)
        meter.process (channels, blockFrames);
    benchmark::DoNotOptimize (meter.finish());
    state.SetItemsProcessed (state.iterations() * blockFrames);
}
} // namespace

BENCHMARK_CAPTURE (truePeak, plain_4x, Set::plain, 4)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (truePeak, sse2_4x, Set::sse2, 4)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (truePeak, avx2_4x, Set::avx2, 4)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (truePeak, plain_2x, Set::plain, 2)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (truePeak, avx2_2x, Set::avx2, 2)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (kWeighting, mono, 1)->MeasureProcessCPUTime();
BENCHMARK_CAPTURE (kWeighting, stereo, 2)->MeasureProcessCPUTime();

BENCHMARK_MAIN();
