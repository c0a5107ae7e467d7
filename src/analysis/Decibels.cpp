#include "analysis/Decibels.h"

#include <algorithm>
#include <cmath>

double energyToLufs (double energy) noexcept
{
    return energy <= 0.0 ? -100.0 : -0.691 + 10.0 * std::log10 (energy);
}

double gainToDecibels (double gain) noexcept
{
    const auto g = static_cast<float> (gain);
    if (! (g > 0.0f))
        return -100.0;
    return static_cast<double> (std::max (-100.0f, 20.0f * std::log10 (g)));
}

double decibelsToGain (double decibels) noexcept
{
    if (! (decibels > -100.0))
        return 0.0;
    return static_cast<double> (std::pow (10.0f, static_cast<float> (decibels) / 20.0f));
}

bool isUnityGain (double gain) noexcept
{
    return ! (std::abs (gain - 1.0) > 1e-9);
}

double silenceThresholdLinear (double thresholdDb) noexcept
{
    if (! (thresholdDb > -100.0))
        return 0.0;
    return static_cast<double> (std::pow (10.0f, static_cast<float> (thresholdDb) * 0.05f));
}
