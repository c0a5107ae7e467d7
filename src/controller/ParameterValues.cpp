#include "controller/ParameterValues.h"

#include "settings/TargetValues.h"

#include <algorithm>
#include <cmath>
#include <functional>

float targetFromTenths (int tenths) noexcept
{
    const int clamped = std::clamp (tenths, -600, 0);
    // Tenths divided by five are never halfway between two integers, so the rounding rule is moot.
    return (float) (std::lround (clamped / 5.0) * 5) / 10.0f + 0.0f;
}

float normaliseEntryOffset (float db) noexcept
{
    if (! std::isfinite (db))
        return 0.0f;
    return std::clamp (db, -maxEntryOffsetDb, maxEntryOffsetDb);
}

float& activeTarget (AppSettings& s) noexcept
{
    return s.isLufsMode() ? s.targetLufs : s.targetRmsDbfs;
}

std::array<float, 3>& activeDetentSlots (AppSettings& s) noexcept
{
    return s.isLufsMode() ? s.detentSlotsLufs : s.detentSlotsRms;
}

std::vector<float>& activeCustomTargets (AppSettings& s) noexcept
{
    return s.isLufsMode() ? s.customTargetsLufs : s.customTargetsRms;
}

bool addCustomTarget (std::vector<float>& list, float db)
{
    if ((int) list.size() >= AppSettings::maxCustomTargets
        || std::any_of (list.begin(), list.end(), [db] (float v) { return isSameTarget (v, db); }))
        return false;
    list.push_back (db);
    std::sort (list.begin(), list.end(), std::greater<float>());
    return true;
}

bool removeCustomTarget (std::vector<float>& list, float db)
{
    const auto before = list.size();
    std::erase_if (list, [db] (float v) { return isSameTarget (v, db); });
    return list.size() != before;
}
