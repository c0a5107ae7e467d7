#include "analysis/SampleLevelStats.h"

#include <algorithm>
#include <cmath>

SampleLevelStats::SampleLevelStats (juce::int64 totalFrames, int numBins)
{
    if (numBins <= 0)
        return;
    bins = numBins;
    samplesPerBin = std::max<juce::int64> (1, totalFrames / numBins);
    coveredLength = (juce::int64) bins * samplesPerBin;
    binEnergy.assign ((size_t) bins, 0.0);
}

void SampleLevelStats::addLevels (const float* in, int numFrames, double threshold) noexcept
{
    double blockPeak = peak;
    double energy = 0.0;
    juce::int64 active = 0, clipped = 0, nonFinite = 0;
    for (int i = 0; i < numFrames; ++i)
    {
        nonFinite += ! std::isfinite (in[i]);
        const double a = std::abs ((double) in[i]);
        blockPeak = std::max (blockPeak, a);
        clipped += a >= 1.0;
        const bool isActive = a >= threshold;
        active += isActive;
        energy += isActive ? a * a : 0.0;
    }
    peak = blockPeak;
    activeEnergy += energy;
    activeCount += active;
    clippedCount += clipped;
    nonFiniteCount += nonFinite;
}

void SampleLevelStats::addBinEnergy (const float* const* data, int numChannels, int numFrames) noexcept
{
    // Walk the block in runs that stay inside one bin, so no division per sample.
    juce::int64 frame = position;
    const juce::int64 end = std::min (position + numFrames, coveredLength);
    while (frame < end)
    {
        const juce::int64 bin = frame / samplesPerBin;
        const juce::int64 runEnd = std::min (end, (bin + 1) * samplesPerBin);
        double sum = 0.0;
        for (int ch = 0; ch < numChannels; ++ch)
        {
            const float* in = data[ch] + (frame - position);
            for (juce::int64 i = 0; i < runEnd - frame; ++i)
                sum += (double) in[i] * (double) in[i];
        }
        binEnergy[(size_t) bin] += sum;
        frame = runEnd;
    }
}

void SampleLevelStats::add (const float* const* data, int numChannels, int numFrames, double threshold) noexcept
{
    if (numFrames <= 0 || numChannels <= 0)
        return;
    channelsSeen = numChannels;
    for (int ch = 0; ch < numChannels; ++ch)
        addLevels (data[ch], numFrames, threshold);
    if (bins > 0)
        addBinEnergy (data, numChannels, numFrames);
    position += numFrames;
}

std::vector<float> SampleLevelStats::waveform() const
{
    std::vector<float> values ((size_t) bins, 0.0f);
    float loudest = 0.0f;
    for (size_t b = 0; b < values.size(); ++b)
    {
        values[b] = (float) std::sqrt (binEnergy[b] / ((double) samplesPerBin * channelsSeen));
        loudest = std::max (loudest, values[b]);
    }
    if (loudest > 0.0f)
        for (auto& v : values)
            v /= loudest;
    return values;
}
