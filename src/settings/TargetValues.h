#pragma once

#include "settings/AppSettings.h"

// Rules for target values shared by the settings store and the controller's target commands.
// Pure functions: callable from any thread.

/** A finite value clamped to -60..0 and rounded to the nearest 0.5 dB (halves to the whole number);
    a NaN or infinite value becomes -18. */
float normaliseTargetDb (float db) noexcept;

/** Whether two targets count as the same value (within 0.001 dB). */
bool isSameTarget (float a, float b) noexcept;

/** Whether the value lies within 0.001 dB of one of the six built-in targets of the mode. */
bool isBuiltInTarget (float db, TargetMode mode) noexcept;
