#include "analysis/Decibels.h"

#include "batch/LevelFloor.h"

#include <algorithm>
#include <cmath>

double energyToLufs (double energy) noexcept
{
    return energy <= 0.0 ? LevelFloor::silenceDb : -0.691 + 10.0 * std::log10 (energy);
}

double gainToDecibels (double gain) noexcept
{
    const auto g = static_cast<float> (gain);
    if (! (g > 0.0f))
        return LevelFloor::silenceDb;
    return static_cast<double> (std::max ((float) LevelFloor::silenceDb, 20.0f * std::log10 (g)));
}

double decibelsToGain (double decibels) noexcept
{
    if (! (decibels > LevelFloor::silenceDb))
        return 0.0;
    return static_cast<double> (std::pow (10.0f, static_cast<float> (decibels) / 20.0f));
}

bool isUnityGain (double gain) noexcept
{
    return ! (std::abs (gain - 1.0) > 1e-9);
}

double silenceThresholdLinear (double thresholdDb) noexcept
{
    if (! (thresholdDb > LevelFloor::silenceDb))
        return 0.0;
    return static_cast<double> (std::pow (10.0f, static_cast<float> (thresholdDb) * 0.05f));
}
