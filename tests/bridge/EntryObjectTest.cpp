/*
 * Pins the shape of a batch entry as the page receives it: which keys makeEntryObject emits, in
 * what order and with which var types, and how makeWaveformText packs peaks into base64. The tests
 * fill FileEntry and LevelCheck by hand, so no audio is read. The optional-key test assembles its
 * expected order from the two key lists at the top, and decode turns waveform text back into bytes
 * so that rounding is checked apart from the encoding.
 */
#include "BridgeTestSupport.h"
#include "bridge/EntryObject.h"

#include <gtest/gtest.h>

namespace
{
// The fixed keys come in two runs because the optional ones land between excluded and status. The
// order inside each string is part of what is tested.
const auto alwaysKeys = "id filename relativePath measuredLevelDb measuredAsLufs measuredLufsApproximate measuredPeakDb "
                        "appliedGainDb predictedPeakDb groupKey groupLevelDb userOffsetDb excluded";
const auto tailKeys = "status statusMessage isSilentTrack targetLabel";

// ok is what makes an entry carry a check: the optional-key test also sets a level on a reset
// check and expects no key for it.
LevelCheck validCheck()
{
    LevelCheck c;
    c.ok = true;
    c.levelDb = -23.04;
    c.message = "x";
    return c;
}

// EXPECT_TRUE does not return, so malformed text reports a failure here and the caller still
// compares whatever bytes reached the stream.
std::vector<juce::uint8> decode (const juce::String& base64)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (juce::Base64::convertFromBase64 (out, base64));
    const auto* bytes = static_cast<const juce::uint8*> (out.getData());
    return { bytes, bytes + out.getDataSize() };
}
} // namespace

TEST (EntryObject, FilenameIsTheTextAfterTheLastSeparator)
{
    const std::pair<juce::File, juce::String> cases[] = {
        { juce::File ("/home/user/Music/Album/01 Intro.wav"), "01 Intro.wav" },
        { juce::File ("/top.wav"), "top.wav" },
        // A backslash is an ordinary character of a Linux file name.
        { juce::File ("/home/user/take\\two.wav"), "take\\two.wav" },
        // No separator at all: the whole (empty) path.
        { juce::File(), "" },
    };
    for (const auto& [file, expected] : cases)
    {
        FileEntry e;
        e.file = file;
        EXPECT_EQ (makeEntryObject (e, 0, true)["filename"].toString(), expected) << file.getFullPathName();
    }
}

TEST (EntryObject, OptionalKeysAppearOnlyWhenTheyHoldSomething)
{
    struct Case
    {
        bool processedOk, exportedOk;
        juce::String outputPath;
        std::vector<float> waveform;
        bool withWaveform;
        std::string optional; // the optional keys expected, between the fixed ones
        // True takes both a request and some peaks. The first row has peaks but no request, the
        // second a request but no peaks, and neither sends the key.
        bool waveformKey;
    };
    const Case cases[] = {
        { false, false, "", { 0.5f }, false, "", false },
        { true, false, "", {}, true, "processed", false },
        { false, true, "", { 0.5f }, true, "exported", true },
        { false, false, "/out/a.wav", { 0.5f }, true, "outputPath", true },
        { true, true, "/out/a.wav", {}, false, "processed exported outputPath", false },
    };
    for (const auto& c : cases)
    {
        FileEntry e;
        e.file = juce::File ("/music/a.wav");
        e.processed = c.processedOk ? validCheck() : LevelCheck {};
        e.processed.levelDb = -23.04; // a reset check with a value still is not sent
        e.exported = c.exportedOk ? validCheck() : LevelCheck {};
        e.outputPath = c.outputPath;
        e.waveformPeaks = c.waveform;
        // Built in sending order. For the row with just an output path that is id to excluded,
        // outputPath, status to targetLabel, waveformPeaks64, planReason, then the loudness keys.
        auto expected = words (alwaysKeys);
        for (const auto& k : words (c.optional))
            expected.push_back (k);
        for (const auto& k : words (tailKeys))
            expected.push_back (k);
        if (c.waveformKey)
            expected.push_back ("waveformPeaks64");
        expected.push_back ("planReason"); // added after the fixed keys, always present
        for (const auto& k : words ("loudnessRangeLu maxMomentaryLufs maxShortTermLufs silenceReason"))
            expected.push_back (k);
        EXPECT_EQ (keysOf (makeEntryObject (e, 3, c.withWaveform)), expected) << c.optional;
    }
}

TEST (EntryObject, IdIsTheDecimalIndexAndValuesKeepTheirTypes)
{
    FileEntry e;
    e.file = juce::File ("/music/a.wav");
    e.measuredLevelDb = -23.0;
    e.status = EntryStatus::failed;
    const auto o = makeEntryObject (e, 12, false);
    EXPECT_EQ (o["id"].toString(), "12");
    // The text comparison above would also pass for an integer var, so the type is checked on its
    // own.
    EXPECT_TRUE (o["id"].isString());
    EXPECT_TRUE (o["measuredLevelDb"].isDouble()); // a whole number still goes out as a number with a fraction
    EXPECT_TRUE (o["excluded"].isBool());
    EXPECT_EQ (o["status"].toString(), "failed");
    EXPECT_TRUE (o["planReason"].isString());
}

TEST (EntryObject, SilenceReasonNamesWhatMadeATrackSilent)
{
    // The word depends on the flag and the reason together. The last two rows each spoil one of
    // them and expect an empty text.
    const std::tuple<bool, MeasurementFailure, const char*> cases[] = {
        { true, MeasurementFailure::silent, "threshold" },
        { true, MeasurementFailure::belowAbsoluteGate, "absoluteGate" },
        { true, MeasurementFailure::belowRelativeGate, "relativeGate" },
        { true, MeasurementFailure::noLevel, "noLevel" },
        { true, MeasurementFailure::readFailed, "" }, // not a kind of silence: no word for it
        { false, MeasurementFailure::silent, "" },     // no longer silent: the reason is not sent
    };
    for (const auto& [silent, reason, word] : cases)
    {
        FileEntry e;
        e.isSilentTrack = silent;
        e.silenceReason = reason;
        const auto o = makeEntryObject (e, 0, false);
        // A missing key would read as an empty string too; the type check shows that the key is
        // sent even when there is no word.
        EXPECT_TRUE (o["silenceReason"].isString());
        EXPECT_EQ (o["silenceReason"].toString(), word) << (int) reason;
    }
}

TEST (EntryObject, LevelCheckObjectLeavesTheOkFlagOut)
{
    LevelCheck c;
    c.ok = true;
    // The fractions used here are exact in binary, so the text comparison does not hang on how
    // digits are rounded.
    c.levelDb = -23.5;
    c.asLufs = true;
    c.peakDb = -1.25;
    c.deviationDb = -0.5;
    c.withinTolerance = true;
    c.overCeiling = false;
    c.clipped = true;
    c.message = "Clipped";
    c.limiterReductionDb = 2.5;
    c.limitedShare = 0.125;
    EXPECT_EQ (compactJson (makeLevelCheckObject (c)),
               R"({"levelDb": -23.5, "asLufs": true, "peakDb": -1.25, "deviationDb": -0.5, "withinTolerance": true, )"
               R"("overCeiling": false, "clipped": true, "message": "Clipped", "limiterReductionDb": 2.5, "limitedShare": 0.125})");
}

TEST (WaveformText, ValuesBecomeRoundedClampedBytes)
{
    // Peaks that are not finite still need a byte: NaN becomes 0, and the infinities clamp to 255
    // and 0 just as 1.5 and -0.25 do.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // x / 255 times 255 gives x back exactly in single precision for these halves.
    const std::vector<float> peaks { 0.0f, 1.0f, 1.5f, -0.25f, 0.5f, 1.0f / 255.0f, 0.2f, 2.5f / 255.0f, 3.5f / 255.0f,
                                     126.5f / 255.0f, 254.5f / 255.0f, 0.999f, nan, inf, -inf };
    // Ties go to the even neighbour: 127.5 up to 128, 2.5 down to 2, 3.5 up to 4, 126.5 down, 254.5 down.
    const std::vector<juce::uint8> expected { 0, 255, 255, 0, 128, 1, 51, 2, 4, 126, 254, 255, 0, 255, 0 };
    EXPECT_EQ (decode (makeWaveformText (peaks)), expected);
}

TEST (WaveformText, IsStandardPaddedBase64WithoutLineBreaks)
{
    // One and two bytes need padding, three need none. The last row encodes bytes 250, 251, 255,
    // 255, whose text holds both + and /, which tells the standard alphabet from the URL one.
    const std::pair<std::vector<float>, juce::String> cases[] = {
        { {}, "" },
        { { 0.0f }, "AA==" },
        { { 0.0f, 0.5f }, "AIA=" },
        { { 0.0f, 0.5f, 1.0f }, "AID/" },
        { { 250.0f / 255.0f, 251.0f / 255.0f, 1.0f, 1.0f }, "+vv//w==" },
    };
    for (const auto& [peaks, text] : cases)
        EXPECT_EQ (makeWaveformText (peaks), text) << peaks.size();

    // 512 bytes fill 171 groups of three, the last one padded, and 171 * 4 = 684 characters. That
    // is long enough for an encoder that wraps lines to show a break.
    const auto overview = makeWaveformText (std::vector<float> (512, 0.75f));
    EXPECT_EQ (overview.length(), 684);
    EXPECT_FALSE (overview.containsAnyOf ("\r\n"));
}
