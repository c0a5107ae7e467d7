#pragma once

// The decibel conventions shared by measurement, planning and export:
// LevelFloor::silenceDb (-100 dB) stands for silence; conversions between gain and decibels run in single precision.

/** -0.691 + 10·log10(e) in double precision; -100 when e <= 0. */
double energyToLufs (double energy) noexcept;

/** 20·log10(g) computed on g as a float, floored at -100; -100 when g (as a float) is not above 0. */
double gainToDecibels (double gain) noexcept;

/** 10^(dB/20) in single precision for dB > -100, else 0. */
double decibelsToGain (double decibels) noexcept;

/** Whether a linear gain leaves samples as they are: within 1e-9 of 1 (a NaN is never applied either). */
bool isUnityGain (double gain) noexcept;

/** The linear silence threshold: 10^(dB·0.05) in single precision when dB > -100, else 0. */
double silenceThresholdLinear (double thresholdDb) noexcept;
