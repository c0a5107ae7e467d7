#pragma once

// The two decibel conventions every layer shares. Levels and peaks are floored at silenceDb (what
// a measurement of nothing reads); a level at or below noLevelDb is no level at all: it is not
// planned, not levelled and shown as "-inf". One rule, so that measuring, planning, the checks,
// the report and the tables agree on which files have a level.
namespace LevelFloor
{
inline constexpr double silenceDb = -100.0;
inline constexpr double noLevelDb = -99.0;
} // namespace LevelFloor

/** Whether a level in dB (LUFS, dBFS or dBTP) is a level: above LevelFloor::noLevelDb. */
constexpr bool hasLevel (double db) noexcept
{
    return db > LevelFloor::noLevelDb;
}
