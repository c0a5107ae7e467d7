#include "settings/TargetValues.h"

#include <algorithm>
#include <cmath>

float normaliseTargetDb (float db) noexcept
{
    if (! std::isfinite (db))
        return AppSettings::nonFiniteTargetDb;
    const auto clamped = std::clamp (db, AppSettings::minTargetDb, AppSettings::maxTargetDb);
    // Round-to-nearest-even on half-dB steps: an exact quarter goes to the whole number.
    // Adding +0 turns a rounded -0 into 0, which formats without a sign.
    return std::nearbyint (clamped / AppSettings::targetStepDb) * AppSettings::targetStepDb + 0.0f;
}

bool isSameTarget (float a, float b) noexcept
{
    return std::abs (a - b) <= AppSettings::sameValueToleranceDb;
}

bool isBuiltInTarget (float db, TargetMode mode) noexcept
{
    const auto& targets = mode == TargetMode::lufs ? AppSettings::builtInTargetsLufs
                                                   : AppSettings::builtInTargetsRms;
    return std::any_of (targets.begin(), targets.end(), [db] (float t) { return isSameTarget (db, t); });
}
