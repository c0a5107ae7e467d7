/*
 * Checks the step from a measured level to a gain: the limits on a single gain, the planning of a
 * whole batch per track or per group, and the storing of a fresh measurement. A measurement goes
 * through applyMeasurement, which may set a provisional gain, and planAll then works out the final
 * gains across the batch, adding user offsets and sharing group gains. Most tests fill entries by
 * hand and go straight to planAll or computeGainPlan, comparing gain, predicted peak, status and
 * message. Messages depend on the global UI language, so the fixture sets it before each test and
 * puts it back afterwards.
 */
#include "analysis/Analysis.h"
#include "texts/StatusLabels.h"
#include "texts/UiLanguage.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
// Planning messages are built in the UI language; these tests read them in English unless they say otherwise.
class GainPlannerTest : public ::testing::Test
{
protected:
    // The old language is already saved here, because previousLanguage is initialised before the
    // constructor body runs. Reading it inside the body after this call would save English
    // instead.
    GainPlannerTest() { setCurrentUiLanguage (AppSettings::languageEnglish); }
    // The language is global, so without this a test that switches to Chinese would change the
    // messages seen by later tests in the same process.
    ~GainPlannerTest() override { setCurrentUiLanguage (previousLanguage); }

    // Everything not set here keeps its AppSettings default. The expected numbers lean on those
    // defaults: a peak ceiling of -1 dB that is enforced, and gain limits of 24 dB up and down.
    // Changing a default shifts many results below.
    static AppSettings lufsSettings (GainMode gainMode = GainMode::track)
    {
        AppSettings s;
        s.targetMode = TargetMode::lufs;
        s.targetLufs = -23.0f;
        s.gainMode = gainMode;
        return s;
    }

    // An entry as the analysis leaves it: measured in LUFS and planned once.
    static FileEntry measured (double levelDb, double peakDb, const char* groupKey = "", double offsetDb = 0.0)
    {
        // Level and peak are independent inputs, so many tests pass a very low peak to keep the
        // ceiling out of play while they look at something else.
        FileEntry e;
        e.measuredLevelDb = levelDb;
        e.measuredPeakDb = peakDb;
        e.measuredAsLufs = true;
        e.groupKey = groupKey;
        e.userOffsetDb = offsetDb;
        e.status = EntryStatus::analyzed;
        return e;
    }

    // Must stay a member with an initialiser, so that it is read before the constructor changes
    // the language.
    const int previousLanguage = currentUiLanguage();
};

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();
} // namespace

TEST_F (GainPlannerTest, OneWantedGainIsLimitedAndPulledBack)
{
    struct Case
    {
        const char* name;
        // The gain asked for before any limit, and the peak before any gain, both in dB.
        // computeGainPlan takes the peak as a linear value, so the loop converts it.
        double wantedDb, peakDb;
        bool enforce, truePeakWords;
        double maxDownDb;
        // pullBackDb counts what the ceiling took off after clamping, not the distance from the
        // wanted gain. Wanted 30 with a peak of -20 is clamped to 24, which predicts +4; the
        // ceiling of -1 takes 5 more, leaving 19 with a pull-back of 5.
        double gainDb, predictedPeakDb, pullBackDb;
        bool clamped, pulledBack, warning;
        const char* message;
    };
    // The order is clamp first, ceiling second, and the pull-back itself may not pass the
    // attenuation limit. With a peak of +30 and a wanted gain of 0, reaching -1 would need -31,
    // but the gain stops at -24; the predicted peak is still +6, so both peak messages appear.
    // Differences under 0.01 dB raise no flag, though the gain is still lowered: 1.005 becomes 1
    // without a warning. A peak of -100 counts as no peak and stays at -100 whatever the gain.
    const Case cases[] = {
        { "pulled back to the ceiling", 7, -2, true, true, 24, 1, -1, 6, false, true, true, "Gain pulled back to peak ceiling" },
        { "unenforced, true peak", 7, -2, false, true, 24, 7, 5, 0, false, false, true, "True peak warning" },
        { "unenforced, sample peak", 7, -2, false, false, 24, 7, 5, 0, false, false, true, "Peak warning" },
        { "clamped up", 30, -40, true, true, 24, 24, -16, 0, true, false, true, "Gain clamped" },
        { "exactly the limit", 24, -40, true, true, 24, 24, -16, 0, false, false, false, "" },
        { "clamped down", -30, -1, true, true, 24, -24, -25, 0, true, false, true, "Gain clamped" },
        { "clamped, then pulled back", 30, -20, true, true, 24, 19, -1, 5, true, true, true,
          "Gain clamped，Gain pulled back to peak ceiling" },
        { "clamped over the ceiling", 30, -10, false, false, 24, 24, 14, 0, true, false, true, "Gain clamped，Peak warning" },
        { "pull-back stops at the attenuation limit", 0, 30, true, true, 24, -24, 6, 24, false, true, true,
          "Gain pulled back to peak ceiling，True peak warning" },
        { "a pull-back under 0.01 dB is no warning", 1.005, -2, true, true, 24, 1, -1, 0.005, false, false, false, "" },
        { "no peak", 10, -100, true, true, 24, 10, -100, 0, false, false, false, "" },
        { "within 0.01 dB over the ceiling is not over", 0, -0.995, false, true, 24, 0, -0.995, 0, false, false, false, "" },
        { "past the 0.01 dB band is over", 0, -0.985, false, true, 24, 0, -0.985, 0, false, false, true, "True peak warning" },
        { "negative attenuation limit allows none", -10, -20, true, true, -6, 0, -20, 0, true, false, true, "Gain clamped" },
        { "negative limit leaves gains up alone", 3, -20, true, true, -6, 3, -17, 0, false, false, false, "" },
        { "NaN attenuation limit allows none", -10, -20, true, true, notANumber, 0, -20, 0, true, false, true, "Gain clamped" },
        { "infinite attenuation limit allows any", -50, -20, true, true, infinite, -50, -70, 0, false, false, false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto s = lufsSettings();
        s.enforcePeakCeiling = c.enforce;
        s.useTruePeakForWarning = c.truePeakWords;
        // The setting is a float. NaN and infinity survive the cast, so those rows do reach the
        // planner as such.
        s.maxGainDownDb = (float) c.maxDownDb;

        const auto plan = computeGainPlan (c.wantedDb, decibelsToGain (c.peakDb), s);

        EXPECT_NEAR (plan.gainDb, c.gainDb, 0.001);
        // The tolerance is relative because the linear gains run from about 0.003 at -50 dB to
        // about 15.8 at +24 dB; one absolute tolerance would be too loose at one end or too tight
        // at the other.
        EXPECT_NEAR (plan.gainLinear, decibelsToGain (c.gainDb), 1e-4 * plan.gainLinear);
        EXPECT_NEAR (plan.predictedPeakDb, c.predictedPeakDb, 0.001);
        EXPECT_NEAR (plan.pullBackDb, c.pullBackDb, 0.001);
        EXPECT_EQ (plan.clamped, c.clamped);
        EXPECT_EQ (plan.pulledBack, c.pulledBack);
        EXPECT_EQ (plan.warning, c.warning);
        // Joined messages contain a full-width comma, which is not ASCII, so the expected text has
        // to be decoded as UTF-8 before it is compared.
        EXPECT_EQ (plan.message, juce::String::fromUTF8 (c.message));
    }
}

TEST_F (GainPlannerTest, MessagesAreBuiltInTheUiLanguage)
{
    // Set before planning because the message is stored as finished text: the language in force
    // when the plan is made is the one that ends up in the entry.
    setCurrentUiLanguage (AppSettings::languageChinese);
    auto s = lufsSettings();
    s.enforcePeakCeiling = false;
    EXPECT_EQ (computeGainPlan (30, decibelsToGain (-10), s).message, juce::String::fromUTF8 ("增益已限制，真峰值警告"));

    // From -30 LUFS the gain is +7 and the peak lands at -33, so no limit applies and the note
    // about the short file stands alone.
    auto e = measured (-30, -40);
    e.measuredLufsApproximate = true;
    std::vector<FileEntry> batch { e };
    planAll (batch, s);
    EXPECT_EQ (batch[0].statusMessage, juce::String::fromUTF8 ("短于 400 ms，未门限"));
}

// The offset is added to the track's own gain before the limits: -23 + 30 + 2.5 gives 9.5, and the
// peak moves from -40 to -30.5. The second entry asks for 7 + 30 = 37 and is clamped to 24.
TEST_F (GainPlannerTest, TrackModeAddsTheOffsetAndStoresThePlan)
{
    auto e = measured (-30, -40, "", 2.5);
    // Leftovers of an earlier render and export. A new plan makes them stale, so planAll has to
    // clear both results and the path and take the status back from done to analyzed.
    e.processed.ok = true;
    e.exported.ok = true;
    e.outputPath = "/out/a.wav";
    e.status = EntryStatus::done;
    auto approximate = measured (-30, -40, "", 30);
    approximate.measuredLufsApproximate = true;
    std::vector<FileEntry> batch { e, approximate };

    planAll (batch, lufsSettings());

    EXPECT_NEAR (batch[0].appliedGainDb, 9.5, 0.001);
    EXPECT_NEAR (batch[0].predictedPeakDb, -30.5, 0.001);
    EXPECT_EQ (batch[0].status, EntryStatus::analyzed);
    EXPECT_EQ (batch[0].statusMessage, "");
    EXPECT_EQ (batch[0].targetLabel, "-23.0 LUFS");
    // Stands for no group level; track mode must not leave a real one behind.
    EXPECT_EQ (batch[0].groupLevelDb, -100.0);
    EXPECT_FALSE (batch[0].processed.ok);
    EXPECT_FALSE (batch[0].exported.ok);
    EXPECT_EQ (batch[0].outputPath, "");

    EXPECT_NEAR (batch[1].appliedGainDb, 24, 0.001);
    EXPECT_EQ (batch[1].status, EntryStatus::warning);
    EXPECT_EQ (batch[1].statusMessage, juce::String::fromUTF8 ("Gain clamped，Under 400 ms, ungated"));
}

// Levels are averaged as power, not as dB. For -20 and -26 that is (0.01 + 0.00251) / 2 = 0.00626,
// or -22.04 dB, so the shared gain is -0.96; a plain mean of the dB values would give -23 and no
// gain. The 1.5 dB offset is added to its own member afterwards and does not move the group level.
TEST_F (GainPlannerTest, GroupGainComesFromThePowerMeanOfTheMembers)
{
    std::vector<FileEntry> batch { measured (-20, -30, "Album"), measured (-26, -30, "Album", 1.5),
                                   measured (-30, -30, "album") };

    planAll (batch, lufsSettings (GainMode::group));

    EXPECT_NEAR (batch[0].groupLevelDb, -22.04, 0.005);
    EXPECT_NEAR (batch[1].groupLevelDb, -22.04, 0.005);
    EXPECT_NEAR (batch[0].appliedGainDb, -0.96, 0.005);
    EXPECT_NEAR (batch[1].appliedGainDb, -0.96 + 1.5, 0.005);
    EXPECT_NEAR (batch[1].predictedPeakDb, -30 - 0.96 + 1.5, 0.005);
    // Keys compare exactly: "album" is a group of its own.
    EXPECT_NEAR (batch[2].groupLevelDb, -30, 1e-9);
    EXPECT_NEAR (batch[2].appliedGainDb, 7, 0.001);
    for (const auto& e : batch)
    {
        EXPECT_EQ (e.status, EntryStatus::analyzed);
        EXPECT_EQ (e.statusMessage, "");
    }
}

// The shared gain is first lowered until the loudest member fits under the -1 dB ceiling, before
// offsets. A peak of -3 allows +2, so every member gets +2 and the warning, even those far below
// the ceiling. Offsets come next: at a peak of -10 the group keeps +7, but an offset of 5 asks for
// 12 and would reach +2, so that member alone goes back to 9.
TEST_F (GainPlannerTest, GroupPullBackLowersTheWholeGroupWhileAnOffsetMemberIsPulledBackAlone)
{
    struct Member
    {
        double peakDb, offsetDb;
        // The expected final gain, with the member's offset included.
        double gainDb;
        bool pulledBack;
    };
    struct Case
    {
        const char* name;
        std::vector<Member> members; // every member at -30 LUFS, target -23: wanted +7
    };
    const Case cases[] = {
        { "a loud member lowers everyone", { { -20, 0, 2, true }, { -3, 0, 2, true }, { -25, 0, 2, true } } },
        { "loudest limit wins whatever the order", { { -3, 0, 0, true }, { -1, 0, 0, true } } },
        { "an offset member goes alone", { { -10, 0, 7, false }, { -10, 5, 9, true }, { -10, -3, 4, false } } },
        { "an offset under the ceiling is kept", { { -20, 0, 7, false }, { -20, 3, 10, false } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<FileEntry> batch;
        for (const auto& m : c.members)
            batch.push_back (measured (-30, m.peakDb, "G", m.offsetDb));

        planAll (batch, lufsSettings (GainMode::group));

        for (size_t i = 0; i < batch.size(); ++i)
        {
            SCOPED_TRACE (i);
            const auto& m = c.members[i];
            EXPECT_NEAR (batch[i].appliedGainDb, m.gainDb, 0.001);
            EXPECT_NEAR (batch[i].predictedPeakDb, m.peakDb + m.gainDb, 0.001);
            EXPECT_EQ (batch[i].status, m.pulledBack ? EntryStatus::warning : EntryStatus::analyzed);
            EXPECT_EQ (batch[i].statusMessage, m.pulledBack ? "Gain pulled back to peak ceiling" : "");
        }
    }
}

// The group wants -23 + 60 = 37 and is clamped to 24 before offsets. The second member ends at 22,
// inside the limit, yet still reports the clamp because its shared gain was cut. The peak warning
// stays with the member that earns it: -20 + 24 is +4, while -50 + 22 is -28.
TEST_F (GainPlannerTest, GroupGainIsClampedOnceForTheGroup)
{
    auto s = lufsSettings (GainMode::group);
    // With the ceiling enforced the first member would pull the group down to 19, hiding the
    // clamped value this test looks for.
    s.enforcePeakCeiling = false;
    std::vector<FileEntry> batch { measured (-60, -20, "Quiet"), measured (-60, -50, "Quiet", -2) };

    planAll (batch, s);

    EXPECT_NEAR (batch[0].appliedGainDb, 24, 0.001);
    EXPECT_EQ (batch[0].statusMessage, juce::String::fromUTF8 ("Gain clamped，True peak warning"));
    EXPECT_NEAR (batch[1].appliedGainDb, 22, 0.001);
    EXPECT_EQ (batch[1].statusMessage, "Gain clamped");
    EXPECT_EQ (batch[1].status, EntryStatus::warning);
}

// The limits hold for the sum of group gain and offset. 7 + 17 = 24 lands exactly on the limit and
// is no clamp, while 7 + 25 = 32 is cut to 24; downwards, 7 - 31 = -24 passes and 7 - 40 = -33 is
// cut to -24. A clamped member flags itself and not the others.
TEST_F (GainPlannerTest, AnOffsetMemberStaysWithinTheGainLimitsLikeATrack)
{
    struct Case
    {
        double offsetDb;
        double gainDb;
        bool clamped;
    };
    // The group is at -30 LUFS, target -23: +7 for everyone before the offsets; limits 24 up and down.
    const Case cases[] = { { 0, 7, false }, { 17, 24, false }, { 25, 24, true }, { -31, -24, false }, { -40, -24, true } };
    // Peaks of -60 stay far under the ceiling even at +24, so enforcing it must change nothing
    // here.
    for (const bool enforce : { false, true })
    {
        auto s = lufsSettings (GainMode::group);
        s.enforcePeakCeiling = enforce;
        std::vector<FileEntry> batch;
        for (const auto& c : cases)
            batch.push_back (measured (-30, -60, "G", c.offsetDb));

        planAll (batch, s);

        for (size_t i = 0; i < batch.size(); ++i)
        {
            SCOPED_TRACE (testing::Message() << "offset " << cases[i].offsetDb << (enforce ? ", ceiling" : ""));
            EXPECT_NEAR (batch[i].appliedGainDb, cases[i].gainDb, 0.001);
            EXPECT_NEAR (batch[i].predictedPeakDb, -60 + cases[i].gainDb, 0.001);
            EXPECT_EQ (batch[i].status, cases[i].clamped ? EntryStatus::warning : EntryStatus::analyzed);
            EXPECT_EQ (batch[i].statusMessage, cases[i].clamped ? "Gain clamped" : "");
        }
    }
}

TEST_F (GainPlannerTest, ExcludedEntriesAreSkippedAndLeaveTheirGroup)
{
    for (const auto mode : { GainMode::track, GainMode::group })
    {
        SCOPED_TRACE ((int) mode);
        auto excluded = measured (-10, -3, "G");
        // The values set after this are those of an earlier plan. Excluding the entry must reset
        // the gain, the group level and the output path, and return the predicted peak to the
        // measured one.
        excluded.excluded = true;
        excluded.appliedGainDb = -13;
        excluded.groupLevelDb = -12;
        excluded.outputPath = "/out/x.wav";
        // If the excluded -10 LUFS entry still counted, it would dominate the group's power mean
        // and turn the other member's +7 into a cut.
        std::vector<FileEntry> batch { excluded, measured (-30, -40, "G") };

        planAll (batch, lufsSettings (mode));

        EXPECT_EQ (batch[0].status, EntryStatus::skipped);
        EXPECT_EQ (batch[0].statusMessage, "Excluded");
        EXPECT_EQ (batch[0].appliedGainDb, 0.0);
        EXPECT_EQ (batch[0].predictedPeakDb, -3.0);
        EXPECT_EQ (batch[0].groupLevelDb, -100.0);
        EXPECT_EQ (batch[0].outputPath, "");
        EXPECT_EQ (batch[0].targetLabel, "-23.0 LUFS");
        EXPECT_NEAR (batch[1].appliedGainDb, 7, 0.001); // the group is the other member alone

        // The measurement was kept while the entry was excluded, so no new analysis is needed, and
        // the skipped status left by the exclusion must not block planning. In group mode -10 and
        // -30 now average to about -12.97 dB, which gives about -10.03.
        batch[0].excluded = false; // included again: planned as before
        planAll (batch, lufsSettings (mode));
        EXPECT_EQ (batch[0].status, EntryStatus::analyzed);
        EXPECT_NEAR (batch[0].appliedGainDb, mode == GainMode::track ? -13 : -23 - 10 * std::log10 ((0.1 + 0.001) / 2), 0.001);
    }
}

// An entry needs a finished measurement of the kind the target uses, a level above the floor and
// no silence mark; a level of exactly -99 already counts as none. Skipped alone does not rule an
// entry out, which is what lets an excluded one come back. planAll leaves an unplannable entry
// wholly as it was, old gain, message and path included.
TEST_F (GainPlannerTest, OnlyPlannableEntriesArePlanned)
{
    struct Case
    {
        const char* name;
        EntryStatus status;
        bool silent, asLufs;
        double levelDb;
        bool planned;
    };
    const Case cases[] = {
        { "analyzed", EntryStatus::analyzed, false, true, -30, true },
        { "warning", EntryStatus::warning, false, true, -30, true },
        { "done", EntryStatus::done, false, true, -30, true },
        { "processing", EntryStatus::processing, false, true, -30, true },
        { "skipped with a level", EntryStatus::skipped, false, true, -30, true },
        { "pending", EntryStatus::pending, false, true, -30, false },
        { "failed", EntryStatus::failed, false, true, -30, false },
        { "silent", EntryStatus::skipped, true, true, -30, false },
        { "measured as RMS", EntryStatus::analyzed, false, false, -30, false },
        { "no level", EntryStatus::warning, false, true, -99, false },
        { "skipped without a level", EntryStatus::skipped, false, true, -100, false },
    };
    for (const auto mode : { GainMode::track, GainMode::group })
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.name) + " mode " + juce::String ((int) mode));
            auto e = measured (c.levelDb, -40);
            e.status = c.status;
            e.isSilentTrack = c.silent;
            e.measuredAsLufs = c.asLufs;
            // Recognisable old values: 1.25 cannot be mistaken for the planned +7, so it shows
            // whether planAll touched the entry.
            e.appliedGainDb = 1.25;
            e.statusMessage = "old";
            e.outputPath = "/out/a.wav";
            std::vector<FileEntry> batch { e };

            planAll (batch, lufsSettings (mode));

            // planAll worked on the copy in the batch, so e still has the state from before
            // planning.
            EXPECT_EQ (isPlannable (e, lufsSettings (mode)), c.planned);
            EXPECT_EQ (batch[0].status, c.planned ? EntryStatus::analyzed : c.status);
            EXPECT_NEAR (batch[0].appliedGainDb, c.planned ? 7 : 1.25, 0.001);
            EXPECT_EQ (batch[0].statusMessage, c.planned ? "" : "old");
            EXPECT_EQ (batch[0].outputPath, c.planned ? "" : "/out/a.wav");
        }
    }
}

TEST_F (GainPlannerTest, RmsModePlansTowardsTheRmsTarget)
{
    AppSettings s; // RMS mode, -18 dBFS
    auto e = measured (-24, -12);
    // measured() marks its entries as LUFS, which would not match the RMS target used here. The
    // gain is then -18 + 24 = 6.
    e.measuredAsLufs = false;
    std::vector<FileEntry> batch { e };

    planAll (batch, s);

    EXPECT_NEAR (batch[0].appliedGainDb, 6, 0.001);
    EXPECT_EQ (batch[0].targetLabel, "-18.0 RMS");
}

// In track mode the stored level is enough for a gain at once: +7 would bring the -2 peak to +5,
// so it is pulled back by 6 to +1. In group mode the gain depends on the other members, so it
// stays at 0, with the predicted peak equal to the measured one, until planAll sees the batch.
TEST_F (GainPlannerTest, MeasurementIsStoredWithAProvisionalPlan)
{
    LevelMeasurement m;
    m.valid = true;
    m.asLufs = true;
    m.lufs = -30;
    // Differs from the LUFS value on purpose, so the stored level of -30 shows which of the two
    // was taken.
    m.rmsDbfs = -33;
    m.peakDb = -2;
    m.peakLinear = decibelsToGain (-2);
    m.waveform = { 0.25f, 0.5f };

    for (const auto mode : { GainMode::track, GainMode::group })
    {
        SCOPED_TRACE ((int) mode);
        FileEntry e;
        e.userOffsetDb = 3; // planAll adds it, not the provisional plan
        e.processed.ok = true;
        e.outputPath = "/out/a.wav";

        applyMeasurement (e, m, lufsSettings (mode), "-23.0 LUFS");

        EXPECT_EQ (e.targetLabel, "-23.0 LUFS");
        EXPECT_EQ (e.measuredLevelDb, -30.0);
        EXPECT_TRUE (e.measuredAsLufs);
        EXPECT_EQ (e.measuredPeakDb, -2.0);
        EXPECT_EQ (e.waveformPeaks, m.waveform);
        EXPECT_FALSE (e.processed.ok);
        EXPECT_EQ (e.outputPath, "");
        if (mode == GainMode::track)
        {
            EXPECT_NEAR (e.appliedGainDb, 1, 0.001);
            EXPECT_NEAR (e.predictedPeakDb, -1, 0.001);
            EXPECT_EQ (e.status, EntryStatus::warning);
            EXPECT_EQ (e.statusMessage, "Gain pulled back to peak ceiling");
        }
        else
        {
            EXPECT_EQ (e.appliedGainDb, 0.0);
            EXPECT_EQ (e.predictedPeakDb, -2.0);
            EXPECT_EQ (e.status, EntryStatus::analyzed);
            EXPECT_EQ (e.statusMessage, "");
        }
    }
}

// The ungated note follows any gain message and does not depend on there being a gain. Track mode
// wants 37 dB and reports the clamp first; group mode has no provisional gain yet, so the note is
// alone.
TEST_F (GainPlannerTest, ShortFilesCarryTheUngatedNote)
{
    LevelMeasurement m;
    m.valid = true;
    m.asLufs = true;
    m.lufsApproximate = true;
    m.lufs = -60;
    m.peakDb = -50;
    m.peakLinear = decibelsToGain (-50);

    const std::pair<GainMode, const char*> cases[] = { { GainMode::track, "Gain clamped，Under 400 ms, ungated" },
                                                  { GainMode::group, "Under 400 ms, ungated" } };
    for (const auto& [mode, message] : cases)
    {
        FileEntry e;
        applyMeasurement (e, m, lufsSettings (mode), "-23.0 LUFS");
        EXPECT_TRUE (e.measuredLufsApproximate);
        EXPECT_EQ (e.statusMessage, juce::String::fromUTF8 (message)) << (int) mode;
    }
}

// Silence leaves the entry skipped and a missing file leaves it failed. Either way the earlier
// gain, render and path must go, or they would still describe the old content. Peak and waveform
// are still taken from the new measurement, and with a gain of 0 the predicted peak equals that
// peak.
TEST_F (GainPlannerTest, FailedMeasurementsLeaveNoLevelToPlan)
{
    struct Case
    {
        bool silent;
        const char* message;
        EntryStatus status;
        const char* statusMessage;
    };
    const Case cases[] = { { true, "No active audio above silence threshold", EntryStatus::skipped, "Silent track" },
                           { false, "File not found", EntryStatus::failed, "File not found" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        auto e = measured (-30, -10); // an earlier measurement and plan, then the file changed
        e.appliedGainDb = 7.0;
        e.predictedPeakDb = -3.0;
        e.processed.ok = true;
        e.outputPath = "/somewhere/old.wav";
        e.status = EntryStatus::pending;
        LevelMeasurement m;
        m.failure = c.silent ? MeasurementFailure::silent : MeasurementFailure::fileNotFound;
        m.peakDb = -80;
        m.waveform = { 0.0f };

        applyMeasurement (e, m, lufsSettings(), "-23.0 LUFS");

        EXPECT_EQ (e.status, c.status);
        EXPECT_EQ (e.statusMessage, c.statusMessage);
        EXPECT_EQ (e.isSilentTrack, c.silent);
        EXPECT_EQ (e.measuredPeakDb, -80.0);
        EXPECT_EQ (e.waveformPeaks, m.waveform);
        // No plan either: nothing of the old one can be rendered or exported.
        EXPECT_EQ (e.appliedGainDb, 0.0);
        EXPECT_EQ (e.predictedPeakDb, -80.0);
        EXPECT_FALSE (e.processed.ok);
        EXPECT_TRUE (e.outputPath.isEmpty());
        // The next analysis measures a failed one again; a silent one stays as it is.
        EXPECT_EQ (awaitsMeasurement (e), ! c.silent);

        // A later planAll must not bring the entry back to life or overwrite its status and
        // message.
        std::vector<FileEntry> batch { e };
        planAll (batch, lufsSettings());
        EXPECT_EQ (batch[0].status, c.status);
        EXPECT_EQ (batch[0].statusMessage, c.statusMessage);
    }
}

// A measurement the meters call valid but whose level is no level (a tone at -99.5 dBFS RMS, or
// one floored to -100) is silence by the same rule the re-plan applies: no provisional gain that
// planAll would then leave in place.
TEST_F (GainPlannerTest, AValidMeasurementWithoutALevelGetsNoProvisionalPlan)
{
    for (const auto gainMode : { GainMode::track, GainMode::group })
        for (const double level : { -99.5, -100.0 })
        {
            SCOPED_TRACE (juce::String (level) + " " + juce::String ((int) gainMode));
            auto s = lufsSettings (gainMode);
            s.targetMode = TargetMode::rms;
            // Lies below both levels tried, so the threshold cannot be what makes the track
            // silent; the missing level has to be.
            s.silenceThresholdDbfs = -120.0f;
            LevelMeasurement m;
            m.valid = true;
            m.rmsDbfs = level;
            m.rmsLinear = decibelsToGain (level);
            m.peakDb = level + 3.0;
            m.peakLinear = decibelsToGain (m.peakDb);

            FileEntry e;
            applyMeasurement (e, m, s, "-18.0 RMS");
            std::vector<FileEntry> batch { e };
            // Without the floor rule, -18 + 99.5 would ask for 81.5 dB and leave a gain clamped at
            // 24, which planAll would then not correct because it skips such entries.
            planAll (batch, s);
            EXPECT_EQ (batch[0].appliedGainDb, 0.0);
            EXPECT_TRUE (batch[0].isSilentTrack);
            EXPECT_EQ (batch[0].status, EntryStatus::skipped);
            EXPECT_EQ (batch[0].statusMessage, "Silent track");
            EXPECT_EQ (batch[0].silenceReason, MeasurementFailure::noLevel);
            EXPECT_FALSE (isPlannable (batch[0], s));
        }
}

// The page says what made a track silent: the threshold, a loudness gate, or a level under the floor.
TEST_F (GainPlannerTest, ASilentTrackKeepsWhatMadeItSilent)
{
    // Each pair holds the failure reported and the silence reason expected in the entry. A read
    // failure is no silence, so it must also clear a reason left from before.
    const std::pair<MeasurementFailure, MeasurementFailure> cases[] = {
        { MeasurementFailure::silent, MeasurementFailure::silent },
        { MeasurementFailure::belowAbsoluteGate, MeasurementFailure::belowAbsoluteGate },
        { MeasurementFailure::belowRelativeGate, MeasurementFailure::belowRelativeGate },
        { MeasurementFailure::noLevel, MeasurementFailure::noLevel },
        { MeasurementFailure::readFailed, MeasurementFailure::none },
    };
    for (const auto& [failure, reason] : cases)
    {
        SCOPED_TRACE ((int) failure);
        LevelMeasurement m;
        m.failure = failure;
        m.peakDb = -30.0;
        FileEntry e;
        e.silenceReason = MeasurementFailure::belowRelativeGate; // left from an earlier measurement
        applyMeasurement (e, m, lufsSettings(), "-23.0 LUFS");
        EXPECT_EQ (e.isSilentTrack, reason != MeasurementFailure::none);
        EXPECT_EQ (e.silenceReason, reason);
    }
}
