#include "analysis/LoudnessMeter.h"

#include "analysis/Decibels.h"
#include "batch/LevelFloor.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) // every x86-64 processor
 #define SONALTO_K_WEIGHTING_PAIRS 1
 #include <emmintrin.h>
#endif

namespace
{
constexpr size_t momentaryBlocks = 4;  // 400 ms of 100 ms sub-blocks
constexpr size_t shortTermBlocks = 30; // 3 s

// The loudness range of short-term energies that passed the absolute gate: the spread between
// the 10th and the 95th percentile of those also above the relative gate (20 LU under their mean).
double loudnessRangeOf (std::vector<double>& energies)
{
    if (energies.empty())
        return 0.0;
    double mean = 0.0;
    for (auto e : energies)
        mean += e;
    mean /= (double) energies.size();
    const double relativeGate = mean * 0.01; // -20 LU
    std::sort (energies.begin(), energies.end());
    const auto first = std::lower_bound (energies.begin(), energies.end(), relativeGate);
    const auto count = (size_t) std::distance (first, energies.end());
    if (count == 0)
        return 0.0;
    const auto at = [&] (double p) { return *(first + (std::ptrdiff_t) ((double) (count - 1) * p + 0.5)); };
    return energyToLufs (at (0.95)) - energyToLufs (at (0.10));
}

// Transposed direct form II, one sample.
inline double filterSample (LoudnessMeter::Biquad& f, double x) noexcept
{
    const double y = f.b0 * x + f.s1;
    f.s1 = f.b1 * x - f.a1 * y + f.s2;
    f.s2 = f.b2 * x - f.a2 * y;
    return y;
}

#if SONALTO_K_WEIGHTING_PAIRS
// filterSample on two biquads at once, one per lane.
struct PairedBiquad
{
    __m128d b0, b1, b2, a1, a2, s1, s2;

    PairedBiquad (const LoudnessMeter::Biquad& l, const LoudnessMeter::Biquad& r) noexcept
        : b0 (_mm_set_pd (r.b0, l.b0)),
          b1 (_mm_set_pd (r.b1, l.b1)),
          b2 (_mm_set_pd (r.b2, l.b2)),
          a1 (_mm_set_pd (r.a1, l.a1)),
          a2 (_mm_set_pd (r.a2, l.a2)),
          s1 (_mm_set_pd (r.s1, l.s1)),
          s2 (_mm_set_pd (r.s2, l.s2))
    {
    }

    __m128d filter (__m128d x) noexcept
    {
        const __m128d y = _mm_add_pd (_mm_mul_pd (b0, x), s1);
        s1 = _mm_add_pd (_mm_sub_pd (_mm_mul_pd (b1, x), _mm_mul_pd (a1, y)), s2);
        s2 = _mm_sub_pd (_mm_mul_pd (b2, x), _mm_mul_pd (a2, y));
        return y;
    }

    void store (LoudnessMeter::Biquad& l, LoudnessMeter::Biquad& r) const noexcept
    {
        _mm_storel_pd (&l.s1, s1);
        _mm_storeh_pd (&r.s1, s1);
        _mm_storel_pd (&l.s2, s2);
        _mm_storeh_pd (&r.s2, s2);
    }
};
#endif
} // namespace

std::pair<LoudnessMeter::Biquad, LoudnessMeter::Biquad> LoudnessMeter::kWeightingFor (double fs) noexcept
{
    Biquad shelf;
    {
        const double K = std::tan (5284.078578647628 / fs);
        const double Vh = std::pow (10.0, 0.19999219269866736);
        const double Vb = std::pow (Vh, 0.4996667741545416);
        const double Q = 0.7071752369554196;
        const double a0 = 1.0 + K / Q + K * K;
        shelf.b0 = (Vh + Vb * K / Q + K * K) / a0;
        shelf.b1 = 2.0 * (K * K - Vh) / a0;
        shelf.b2 = (Vh - Vb * K / Q + K * K) / a0;
        shelf.a1 = 2.0 * (K * K - 1.0) / a0;
        shelf.a2 = (1.0 - K / Q + K * K) / a0;
    }
    Biquad highPass;
    {
        const double K = std::tan (119.8061151453059 / fs);
        const double Q = 0.5003270373238773;
        const double a0 = 1.0 + K / Q + K * K;
        highPass.b0 = 1.0;
        highPass.b1 = -2.0;
        highPass.b2 = 1.0;
        highPass.a1 = 2.0 * (K * K - 1.0) / a0;
        highPass.a2 = (1.0 - K / Q + K * K) / a0;
    }
    return { shelf, highPass };
}

LoudnessMeter::LoudnessMeter (int numChannels, double fs)
{
    if (numChannels <= 0 || ! (fs > 0.0))
        return;

    channels = numChannels;
    sampleRate = fs;
    subBlockLength = std::max (1, (int) std::llround (fs * 0.1));

    const auto [shelf, highPass] = kWeightingFor (fs);
    channelState.assign ((size_t) channels, ChannelState { shelf, highPass, 0.0 });

    channelWeights.assign ((size_t) channels, 1.0);
    if (channels == 6) // 5.1 as L, R, C, LFE, Ls, Rs
    {
        channelWeights[3] = 0.0;
        channelWeights[4] = 1.41;
        channelWeights[5] = 1.41;
    }
    // Room for ten minutes of sub-blocks up front; longer files grow the list rarely.
    subBlockEnergies.reserve (6000);
}

void LoudnessMeter::process (const float* const* data, int numFrames) noexcept
{
    if (channels == 0 || numFrames <= 0)
        return;

    // Work in runs that end at sub-block boundaries so the inner loop is per channel and branch-free.
    int start = 0;
    while (start < numFrames)
    {
        const int count = std::min (numFrames - start, subBlockLength - subBlockFill);
        processSegment (data, start, count);
        start += count;
        subBlockFill += count;
        totalFrames += count;
        if (subBlockFill == subBlockLength)
            completeSubBlock();
    }
}

void LoudnessMeter::processSegment (const float* const* data, int start, int count) noexcept
{
    int ch = 0;
#if SONALTO_K_WEIGHTING_PAIRS
    for (; ch + 1 < channels; ch += 2)
        filterChannelPair (ch, data, start, count);
#endif
    for (; ch < channels; ++ch)
        filterChannel (ch, data[ch] + start, count);
}

void LoudnessMeter::filterChannel (int ch, const float* in, int count) noexcept
{
    auto& state = channelState[(size_t) ch];
    auto shelf = state.shelf;
    auto highPass = state.highPass;
    double sum = 0.0;
    for (int i = 0; i < count; ++i)
    {
        const double y = filterSample (highPass, filterSample (shelf, (double) in[i]));
        sum += y * y;
    }
    state.shelf = shelf;
    state.highPass = highPass;
    addChannelSum (ch, sum);
}

void LoudnessMeter::addChannelSum (int ch, double sum) noexcept
{
    channelState[(size_t) ch].subBlockSum += sum;
    totalWeightedEnergy += sum * channelWeights[(size_t) ch];
}

#if SONALTO_K_WEIGHTING_PAIRS
// Two channels' chains are independent, so one SSE2 register runs both: lane 0 the first channel,
// lane 1 the second. Each lane does exactly the scalar operations in the scalar order (SSE2 has
// no fused multiply-add), so the sums are bit for bit those of filterChannel.
void LoudnessMeter::filterChannelPair (int first, const float* const* data, int start, int count) noexcept
{
    auto& a = channelState[(size_t) first];
    auto& b = channelState[(size_t) first + 1];
    PairedBiquad shelf (a.shelf, b.shelf), highPass (a.highPass, b.highPass);
    const float* inA = data[first] + start;
    const float* inB = data[first + 1] + start;
    __m128d sum = _mm_setzero_pd();
    for (int i = 0; i < count; ++i)
    {
        const __m128d x = _mm_cvtps_pd (_mm_unpacklo_ps (_mm_load_ss (inA + i), _mm_load_ss (inB + i)));
        const __m128d y = highPass.filter (shelf.filter (x));
        sum = _mm_add_pd (sum, _mm_mul_pd (y, y));
    }
    shelf.store (a.shelf, b.shelf);
    highPass.store (a.highPass, b.highPass);
    alignas (16) double sums[2];
    _mm_store_pd (sums, sum);
    addChannelSum (first, sums[0]);
    addChannelSum (first + 1, sums[1]);
}
#endif

void LoudnessMeter::completeSubBlock()
{
    double energy = 0.0;
    for (int ch = 0; ch < channels; ++ch)
    {
        auto& state = channelState[(size_t) ch];
        energy += (state.subBlockSum / subBlockLength) * channelWeights[(size_t) ch];
        state.subBlockSum = 0.0;
    }
    subBlockEnergies.push_back (energy);
    subBlockFill = 0;
}

double LoudnessMeter::gatedLoudness (double threshold) const noexcept
{
    double sum = 0.0;
    juce::int64 count = 0;
    for (size_t k = 0; k + 3 < subBlockEnergies.size(); ++k)
    {
        const double e = (subBlockEnergies[k] + subBlockEnergies[k + 1] + subBlockEnergies[k + 2]
                          + subBlockEnergies[k + 3]) * 0.25;
        if (energyToLufs (e) > threshold)
        {
            sum += e;
            ++count;
        }
    }
    return count == 0 ? LevelFloor::silenceDb : energyToLufs (sum / (double) count);
}

double LoudnessMeter::windowEnergy (size_t first, size_t length) const noexcept
{
    double sum = 0.0;
    for (size_t k = first; k < first + length; ++k)
        sum += subBlockEnergies[k];
    return sum / (double) length;
}

void LoudnessMeter::measureCourse (LoudnessResult& result) const
{
    const size_t blocks = subBlockEnergies.size();
    double loudestMomentary = 0.0;
    for (size_t k = 0; k + momentaryBlocks <= blocks; ++k)
        loudestMomentary = std::max (loudestMomentary, windowEnergy (k, momentaryBlocks));

    std::vector<double> aboveAbsoluteGate;
    if (blocks >= shortTermBlocks)
        aboveAbsoluteGate.reserve (blocks - shortTermBlocks + 1);
    const double absoluteGate = std::pow (10.0, (-70.0 + 0.691) / 10.0);
    double loudestShortTerm = 0.0;
    for (size_t k = 0; k + shortTermBlocks <= blocks; ++k)
    {
        const double e = windowEnergy (k, shortTermBlocks);
        loudestShortTerm = std::max (loudestShortTerm, e);
        if (e >= absoluteGate)
            aboveAbsoluteGate.push_back (e);
    }
    result.maxMomentary = energyToLufs (loudestMomentary);
    result.maxShortTerm = energyToLufs (loudestShortTerm);
    result.loudnessRange = loudnessRangeOf (aboveAbsoluteGate);
}

LoudnessResult LoudnessMeter::finish() const
{
    LoudnessResult result;
    if (channels == 0)
    {
        result.failure = MeasurementFailure::invalidSampleRate;
        return result;
    }
    if (totalFrames <= 0)
    {
        result.failure = MeasurementFailure::emptyBuffer;
        return result;
    }
    measureCourse (result);

    if (subBlockEnergies.size() < 4)
    {
        const double level = energyToLufs (totalWeightedEnergy / (double) totalFrames);
        if (level <= -70.0)
        {
            result.failure = MeasurementFailure::belowAbsoluteGate;
            return result;
        }
        result.loudness = level;
        result.valid = true;
        result.ungated = true;
        return result;
    }

    const double absoluteGated = gatedLoudness (-70.0);
    if (! hasLevel (absoluteGated))
    {
        result.failure = MeasurementFailure::belowAbsoluteGate;
        return result;
    }
    // A block counts when it passes both gates: above -70 and above the relative threshold.
    const double relativeGated = gatedLoudness (std::max (-70.0, absoluteGated - 10.0));
    if (! hasLevel (relativeGated))
    {
        result.failure = MeasurementFailure::belowRelativeGate;
        return result;
    }
    result.loudness = relativeGated;
    result.valid = true;
    return result;
}
