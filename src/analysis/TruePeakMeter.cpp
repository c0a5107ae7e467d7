#include "analysis/TruePeakMeter.h"

#include "analysis/Decibels.h"
#include "analysis/LoudnessMeter.h"

#include <cmath>

const double TruePeakMeter::coefficients[numTaps][numPhases] = {
    { 0.0017089843750, -0.0291748046875, -0.0189208984375, -0.0083007812500 },
    { 0.0109863281250, 0.0292968750000, 0.0330810546875, 0.0148925781250 },
    { -0.0196533203125, -0.0517578125000, -0.0582275390625, -0.0266113281250 },
    { 0.0332031250000, 0.0891113281250, 0.1015625000000, 0.0476074218750 },
    { -0.0594482421875, -0.1665039062500, -0.2003173828125, -0.1022949218750 },
    { 0.1373291015625, 0.4650878906250, 0.7797851562500, 0.9721679687500 },
    { 0.9721679687500, 0.7797851562500, 0.4650878906250, 0.1373291015625 },
    { -0.1022949218750, -0.2003173828125, -0.1665039062500, -0.0594482421875 },
    { 0.0476074218750, 0.1015625000000, 0.0891113281250, 0.0332031250000 },
    { -0.0266113281250, -0.0582275390625, -0.0517578125000, -0.0196533203125 },
    { 0.0148925781250, 0.0330810546875, 0.0292968750000, 0.0109863281250 },
    { -0.0083007812500, -0.0189208984375, -0.0291748046875, 0.0017089843750 },
};

TruePeakMeter::TruePeakMeter (int numChannels, double fs)
{
    if (numChannels <= 0 || ! (fs > 0.0))
        return;

    channels = numChannels;
    sampleRate = fs;
    oversampling = fs < 96000.0 ? 4 : (fs < 192000.0 ? 2 : 1);
    history.resize ((size_t) channels);

    // The ring holds the oldest sample first: slot j of a window is tap (numTaps - 1 - j).
    for (int p = 0; p < numPhases; ++p)
        for (int j = 0; j < numTaps; ++j)
            phaseTaps[(size_t) p][(size_t) j] = coefficients[numTaps - 1 - j][p];
}

template <int Factor>
void TruePeakMeter::processChannel (History& h, const float* in, int numFrames) noexcept
{
    constexpr int step = numPhases / Factor; // 4x: phases 0..3; 2x: phases 0 and 2
    double peak = truePeak;
    int newest = h.newest;
    for (int i = 0; i < numFrames; ++i)
    {
        newest = newest == numTaps - 1 ? 0 : newest + 1;
        const double x = (double) in[i];
        h.ring[(size_t) newest] = x;
        h.ring[(size_t) newest + numTaps] = x;
        // Oldest-first window of the last 12 inputs.
        const double* window = h.ring.data() + newest + 1;
        for (int p = 0; p < numPhases; p += step)
        {
            const double* taps = phaseTaps[(size_t) p].data();
            double y = 0.0;
            for (int j = 0; j < numTaps; ++j)
                y += taps[j] * window[j];
            peak = std::max (peak, std::abs (y));
        }
    }
    h.newest = newest;
    truePeak = peak;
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
    {
        if (oversampling == 4)
            processChannel<4> (history[(size_t) ch], data[ch], numFrames);
        else
            processChannel<2> (history[(size_t) ch], data[ch], numFrames);
    }
}

TruePeakResult TruePeakMeter::finish()
{
    TruePeakResult result;
    if (channels == 0)
    {
        result.message = LoudnessMeter::invalidSampleRateText;
        return result;
    }

    if (oversampling > 1)
    {
        const std::array<float, numTaps - 1> zeros {};
        std::vector<const float*> pointers ((size_t) channels, zeros.data());
        process (pointers.data(), (int) zeros.size());
    }

    result.linear = truePeak;
    result.dbtp = gainToDecibels (truePeak);
    result.valid = true;
    return result;
}
