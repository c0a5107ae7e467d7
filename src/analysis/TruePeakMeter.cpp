#include "analysis/TruePeakMeter.h"

#include "analysis/Decibels.h"

#include <array>
#include <cmath>

TruePeakMeter::TruePeakMeter (int numChannels, double fs)
{
    if (numChannels <= 0 || ! (fs > 0.0))
        return;

    channels = numChannels;
    sampleRate = fs;
    oversampling = fs < 96000.0 ? 4 : (fs < 192000.0 ? 2 : 1);
    if (oversampling > 1)
        interpolators.assign ((size_t) channels, TruePeakInterpolator (oversampling));
}

void TruePeakMeter::processPeakOnly (const float* const* data, int numFrames) noexcept
{
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < numFrames; ++i)
            truePeak = std::max (truePeak, (double) std::abs (data[ch][i]));
}

void TruePeakMeter::process (const float* const* data, int numFrames) noexcept
{
    if (channels == 0 || numFrames <= 0)
        return;

    if (oversampling == 1)
        return processPeakOnly (data, numFrames);

    for (int ch = 0; ch < channels; ++ch)
        truePeak = std::max (truePeak, interpolators[(size_t) ch].process (data[ch], numFrames));
}

TruePeakResult TruePeakMeter::finish()
{
    TruePeakResult result;
    if (channels == 0)
    {
        result.failure = MeasurementFailure::invalidSampleRate;
        return result;
    }

    if (oversampling > 1)
    {
        const std::array<float, TruePeakInterpolator::numTaps - 1> zeros {};
        std::vector<const float*> pointers ((size_t) channels, zeros.data());
        process (pointers.data(), (int) zeros.size());
    }

    result.linear = truePeak;
    result.dbtp = gainToDecibels (truePeak);
    result.valid = true;
    return result;
}
