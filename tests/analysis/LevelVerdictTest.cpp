#include "analysis/Analysis.h"
#include "support/BothLanguages.h"
#include "texts/UiLanguage.h"
#include "texts/Words.h"

#include <gtest/gtest.h>

namespace
{
class LevelVerdictTest : public ::testing::Test
{
protected:
    LevelVerdictTest() { setCurrentUiLanguage (AppSettings::languageEnglish); }
    ~LevelVerdictTest() override { setCurrentUiLanguage (previousLanguage); }

    const int previousLanguage = currentUiLanguage();
};

LevelMeasurement result (bool asLufs, double level, double peakDb, juce::int64 clipped = 0)
{
    LevelMeasurement m;
    m.valid = true;
    m.asLufs = asLufs;
    (asLufs ? m.lufs : m.rmsDbfs) = level;
    m.peakDb = peakDb;
    m.clippedSamples = clipped;
    return m;
}
} // namespace

TEST_F (LevelVerdictTest, ResultsAreJudgedAgainstTargetToleranceAndCeiling)
{
    struct Case
    {
        const char* name;
        bool asLufs;
        double level, peakDb;
        juce::int64 clipped;
        bool enforce;
        double deviationDb;
        bool within, over;
        const char* message;
    };
    const Case cases[] = {
        { "0.4 dB above is within", true, -22.6, -3, 0, true, 0.4, true, false, "" },
        { "0.6 dB above is off", true, -22.4, -3, 0, true, 0.6, false, false, "Off target +0.6 dB" },
        { "0.6 dB below is off", true, -23.6, -3, 0, true, -0.6, false, false, "Off target -0.6 dB" },
        { "exactly the tolerance is within", true, -22.5, -3, 0, true, 0.5, true, false, "" },
        { "unenforced: +0.02 dBTP is over", true, -23, 0.02, 0, false, 0, true, true, "Peak over ceiling" },
        { "unenforced: -0.5 is not over", true, -23, -0.5, 0, false, 0, true, false, "" },
        { "enforced: within 0.05 of the ceiling", true, -23, -0.96, 0, true, 0, true, false, "" },
        { "enforced: exactly at the ceiling", true, -23, -1.0, 0, true, 0, true, false, "" },
        { "unenforced: exactly at full scale", true, -23, 0.0, 0, false, 0, true, false, "" },
        { "enforced: beyond 0.05 of the ceiling", true, -23, -0.9, 0, true, 0, true, true, "Peak over ceiling" },
        { "RMS against the RMS target", false, -16.5, -6, 0, true, 1.5, false, false, "Off target +1.5 dB" },
        { "everything at once", true, -20, 0.5, 12, true, 3, false, true, "Off target +3.0 dB，Peak over ceiling，Clipped" },
        { "clipped only", true, -23, -3, 1, true, 0, true, false, "Clipped" },
    };
    AppSettings s;
    s.targetLufs = -23.0f;
    s.targetRmsDbfs = -18.0f;
    s.processedToleranceDb = 0.5f;
    s.peakCeilingDb = -1.0f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        s.enforcePeakCeiling = c.enforce;

        const auto check = makeLevelCheck (result (c.asLufs, c.level, c.peakDb, c.clipped), s);

        EXPECT_TRUE (check.ok);
        EXPECT_EQ (check.asLufs, c.asLufs);
        EXPECT_EQ (check.levelDb, c.level);
        EXPECT_EQ (check.peakDb, c.peakDb);
        EXPECT_NEAR (check.deviationDb, c.deviationDb, 1e-9);
        EXPECT_EQ (check.withinTolerance, c.within);
        EXPECT_EQ (check.overCeiling, c.over);
        EXPECT_EQ (check.clipped, c.clipped > 0);
        EXPECT_EQ (check.message, juce::String::fromUTF8 (c.message));
    }
}

TEST_F (LevelVerdictTest, AnInvalidResultCarriesOnlyItsMessage)
{
    LevelMeasurement m;
    m.failure = MeasurementFailure::readFailed;
    m.lufs = -10;
    m.peakDb = 3;
    m.clippedSamples = 5;

    const auto check = makeLevelCheck (m, AppSettings {});

    EXPECT_FALSE (check.ok);
    EXPECT_EQ (check.message, "Failed to read audio");
    EXPECT_EQ (check.levelDb, -100.0);
    EXPECT_EQ (check.peakDb, -100.0);
    EXPECT_EQ (check.deviationDb, 0.0);
    EXPECT_FALSE (check.withinTolerance || check.overCeiling || check.clipped || check.asLufs);
}

TEST_F (LevelVerdictTest, MessageFollowsTheUiLanguage)
{
    setCurrentUiLanguage (AppSettings::languageChinese);
    AppSettings s;
    s.targetMode = TargetMode::lufs;
    EXPECT_EQ (makeLevelCheck (result (true, -21.6, 0.5, 3), s).message,
               juce::String::fromUTF8 ("偏离目标 +1.4 dB，峰值超上限，削波"));
}

using OffTargetTextTest = BothLanguagesTest;

TEST_F (OffTargetTextTest, SignAndOneDecimal)
{
    expectBoth ({
        { [] { return offTargetText (1.26); }, "Off target +1.3 dB", "偏离目标 +1.3 dB" },
        { [] { return offTargetText (-0.5); }, "Off target -0.5 dB", "偏离目标 -0.5 dB" },
        { [] { return offTargetText (0.0); }, "Off target +0.0 dB", "偏离目标 +0.0 dB" },
        { [] { return offTargetText (-12.04); }, "Off target -12.0 dB", "偏离目标 -12.0 dB" },
        { [] { return offTargetText (3.0); }, "Off target +3.0 dB", "偏离目标 +3.0 dB" },
    });
}

TEST_F (LevelVerdictTest, AMissKeepsThePlansReasonBesideItsDeviation)
{
    AppSettings s;
    s.targetMode = TargetMode::lufs;
    s.targetLufs = -16.0f;
    const juce::String reason ("Gain clamped");
    const auto join = juce::String::fromUTF8 (Words::messageJoin);

    auto missed = makeLevelCheck (result (true, -20.0, -10.0), s);
    addPlanReason (missed, reason);
    EXPECT_EQ (missed.message, offTargetText (-4.0) + join + reason);

    auto onTarget = makeLevelCheck (result (true, -16.0, -10.0), s);
    addPlanReason (onTarget, reason);
    EXPECT_EQ (onTarget.message, "") << "nothing missed, nothing to explain";

    LevelCheck failed;
    failed.message = "Failed to read audio";
    addPlanReason (failed, reason);
    EXPECT_EQ (failed.message, "Failed to read audio");

    auto noReason = makeLevelCheck (result (true, -20.0, -10.0), s);
    addPlanReason (noReason, {});
    EXPECT_EQ (noReason.message, offTargetText (-4.0));
}
