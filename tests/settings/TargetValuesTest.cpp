#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST (TargetValuesTest, NormalisationClampsAndRoundsToHalfDecibels)
{
    constexpr float inf = std::numeric_limits<float>::infinity();
    const std::pair<float, float> cases[] = {
        { -23.25f, -23.0f }, { -23.75f, -24.0f }, { -22.75f, -23.0f }, { -19.74f, -19.5f }, { -23.2f, -23.0f },
        { -31.1f, -31.0f },  { -75.0f, -60.0f },  { 3.0f, 0.0f },      { -0.2f, 0.0f },     { -60.0f, -60.0f },
        { std::nanf (""), -18.0f }, { inf, -18.0f }, { -inf, -18.0f },
    };
    for (const auto& [in, out] : cases)
    {
        SCOPED_TRACE (in);
        const auto v = normaliseTargetDb (in);
        EXPECT_EQ (v, out);
        EXPECT_FALSE (std::signbit (v) && v == 0.0f) << "a negative zero would print as -0.0";
    }
}

TEST (TargetValuesTest, BuiltInTargetsArePerModeWithinAThousandth)
{
    struct Case
    {
        float db;
        TargetMode mode;
        bool builtIn;
    };
    constexpr auto rms = TargetMode::rms, lufs = TargetMode::lufs;
    const auto stray = [] (int mode) { return (TargetMode) mode; }; // a value no file load produces
    const Case cases[] = {
        { -12.0f, rms, true },     { -12.0f, lufs, false },   { -20.0f, rms, true },        { -20.0f, lufs, false },
        { -24.0f, lufs, true },    { -24.0f, rms, false },    { -27.0f, lufs, true },       { -27.0f, stray (7), false },
        { -23.0f, rms, true },     { -23.0f, lufs, true },    { -23.0009f, lufs, true },    { -23.002f, lufs, false },
        { -19.5f, rms, false },    { -14.0f, stray (2), true }, { 0.0f, lufs, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (isBuiltInTarget (c.db, c.mode), c.builtIn) << c.db << " mode " << (int) c.mode;
}

TEST (TargetValuesTest, TargetListsReadAndWriteTheirText)
{
    using Slots = std::array<float, 3>;
    const std::pair<const char*, Slots> slots[] = {
        { "-23.2,-23.0", { -23.0f, -24.0f, -18.0f } },
        { "", { -24.0f, -23.0f, -18.0f } },
        { " -14 , , -16,-14,-12.1,-40", { -14.0f, -16.0f, -12.0f } },
        { "abc", { 0.0f, -24.0f, -23.0f } }, // an item that is not a number reads as 0
        { "-18,-18,-18", { -18.0f, -24.0f, -23.0f } },
    };
    for (const auto& [text, expected] : slots)
        EXPECT_EQ (readDetentSlots (text, AppSettings::defaultDetentSlotsLufs), expected) << text;

    const std::pair<const char*, std::vector<float>> customs[] = {
        { "-19.74,-18,-31,-31.1", { -19.5f, -31.0f } },
        { "-75", { -60.0f } },
        { "-1,-50,-2.5,,-50.2", { -1.0f, -2.5f, -50.0f } },
        { "-12,-14,-16,-18,-20,-23", {} },
    };
    for (const auto& [text, expected] : customs)
        EXPECT_EQ (readCustomTargets (text, TargetMode::rms), expected) << text;

    EXPECT_EQ (formatTargetList (AppSettings::defaultDetentSlotsLufs), "-24.0,-23.0,-18.0");
    EXPECT_EQ (formatTargetList (std::vector<float> { -0.5f, -60.0f }), "-0.5,-60.0");
    EXPECT_EQ (formatTargetList (std::vector<float>()), "");
}

TEST (TargetValuesTest, AForeignTargetReplacesTheSlotOfTheDefaultTarget)
{
    struct Case
    {
        TargetMode mode;
        float target;
        std::array<float, 3> rms, lufs;
    };
    const Case cases[] = {
        { TargetMode::lufs, -21.0f, { -23, -20, -18 }, { -24, -21, -18 } },
        { TargetMode::lufs, -20.0f, { -23, -20, -18 }, { -24, -20, -18 } },
        { TargetMode::rms, -21.0f, { -23, -20, -21 }, { -24, -23, -18 } },
        { TargetMode::rms, -20.0f, { -23, -20, -18 }, { -24, -23, -18 } },
        { TargetMode::lufs, -18.0005f, { -23, -20, -18 }, { -24, -23, -18 } },
    };
    for (const auto& c : cases)
    {
        AppSettings s;
        s.targetMode = c.mode;
        (c.mode == TargetMode::lufs ? s.targetLufs : s.targetRmsDbfs) = c.target;
        adoptAsDetent (s);
        EXPECT_EQ (s.detentSlotsRms, c.rms) << (int) c.mode << " " << c.target;
        EXPECT_EQ (s.detentSlotsLufs, c.lufs) << (int) c.mode << " " << c.target;
    }
}
