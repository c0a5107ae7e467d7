#pragma once

#include "settings/AppSettings.h"

#include <array>
#include <vector>

// How the parameter commands turn page values into setting values, and the active mode's target
// fields. Pure functions; callable from any thread.

/** The target of a level in tenths of a dB: clamped to -600..0, then to the nearest 0.5 dB step. */
float targetFromTenths (int tenths) noexcept;

/** A per-entry offset: a non-finite value becomes 0, then clamped to -24..+24 dB. */
float normaliseEntryOffset (float db) noexcept;

inline constexpr float maxEntryOffsetDb = 24.0f;
/** Two offsets closer than this are the same. */
inline constexpr float entryOffsetToleranceDb = 0.001f;

/** The active mode's target, detent slots and custom list. */
float& activeTarget (AppSettings&) noexcept;
std::array<float, 3>& activeDetentSlots (AppSettings&) noexcept;
std::vector<float>& activeCustomTargets (AppSettings&) noexcept;

/** Adds a value to a custom list unless it lies within 0.001 dB of one there or the list is full
    (16); the list stays sorted descending. Returns whether it was added. */
bool addCustomTarget (std::vector<float>& list, float db);

/** Removes every value within 0.001 dB of db; returns whether the list changed. */
bool removeCustomTarget (std::vector<float>& list, float db);
