#include "CliRunner.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
class AnalyzeCommandTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (writeAudioFile (temp.file ("tone.wav"), sine (1, 48000, 3.0, 1000.0, 0.1), 48000, 24));
        ASSERT_TRUE (writeAudioFile (temp.file ("stereo.flac"), sine (2, 44100, 3.0, 1000.0, 0.1), 44100, 16));
        ASSERT_TRUE (writeAudioFile (temp.file ("short.wav"), sine (1, 44100, 0.3, 1000.0, 0.1), 44100, 16));
        ASSERT_TRUE (writeAudioFile (temp.file ("silent.wav"), silence (2, 44100), 44100, 16));
        temp.file ("junk.wav").replaceWithText ("not audio");
    }

    juce::String path (const char* name) const { return temp.file (name).getFullPathName(); }

    TempFolder temp;
};

juce::var lineAt (const juce::String& out, int index)
{
    return juce::JSON::parse (juce::StringArray::fromLines (out.trimEnd())[index]);
}
} // namespace

TEST_F (AnalyzeCommandTest, JsonGivesOneObjectPerFileInInputOrder)
{
    ASSERT_TRUE (temp.file ("album.wav").createDirectory());
    const auto run = runCli ({ "analyze", "--json", path ("stereo.flac"), path ("missing.wav"), path ("tone.wav"),
                               path ("junk.wav"), path ("short.wav"), path ("album.wav") });
    EXPECT_EQ (run.exitCode, 1); // three paths could not be measured
    ASSERT_EQ (juce::StringArray::fromLines (run.out.trimEnd()).size(), 6);

    const auto stereo = lineAt (run.out, 0);
    EXPECT_EQ (stereo["file"].toString(), path ("stereo.flac"));
    EXPECT_NEAR ((double) stereo["lufs"], -20.0, 0.05);
    EXPECT_TRUE ((bool) stereo["valid"]);
    EXPECT_TRUE ((bool) stereo["asLufs"]);
    EXPECT_GE ((double) stereo["peakDb"], (double) stereo["samplePeakDb"]);
    EXPECT_TRUE (stereo["waveform"].isArray());
    EXPECT_EQ (stereo["waveform"].size(), 0);

    // Every field under its own name, in the documented order.
    auto* object = stereo.getDynamicObject();
    ASSERT_NE (object, nullptr);
    juce::StringArray keys;
    for (const auto& p : object->getProperties())
        keys.add (p.name.toString());
    EXPECT_EQ (keys.joinIntoString (","), "file,rmsLinear,rmsDbfs,lufs,peakLinear,peakDb,samplePeakDb,valid,asLufs,"
                                          "lufsApproximate,silent,clippedSamples,message,waveform,"
                                          "loudnessRangeLu,maxMomentaryLufs,maxShortTermLufs");

    EXPECT_EQ (lineAt (run.out, 1)["message"].toString(), "File not found");
    EXPECT_NEAR ((double) lineAt (run.out, 2)["lufs"], -23.0, 0.05);
    EXPECT_EQ (lineAt (run.out, 3)["message"].toString(), "Unsupported or unreadable format");
    EXPECT_TRUE ((bool) lineAt (run.out, 4)["lufsApproximate"]);
    EXPECT_EQ (lineAt (run.out, 5)["message"].toString(), "A folder: analyze takes files (level takes folders)");
    EXPECT_FALSE ((bool) lineAt (run.out, 5)["valid"]);
}

TEST_F (AnalyzeCommandTest, LoudnessRangeAndMaximaInTheJsonAndTheTable)
{
    const auto steps = temp.file ("steps.wav");
    auto signal = sine (2, 48000, 10.0, 1000.0, 0.1);
    const auto quiet = sine (2, 48000, 10.0, 1000.0, 0.1 * std::pow (10.0, -10.0 / 20.0));
    for (size_t ch = 0; ch < 2; ++ch)
        signal[ch].insert (signal[ch].end(), quiet[ch].begin(), quiet[ch].end());
    ASSERT_TRUE (writeAudioFile (steps, signal, 48000, 24));

    const auto run = runCli ({ "analyze", "--json", steps.getFullPathName(), path ("short.wav") });
    const auto m = lineAt (run.out, 0);
    EXPECT_NEAR ((double) m["loudnessRangeLu"], 10.0, 1.0);
    EXPECT_NEAR ((double) m["maxMomentaryLufs"], -20.0, 0.1);
    EXPECT_NEAR ((double) m["maxShortTermLufs"], -20.0, 0.1);
    EXPECT_EQ ((double) lineAt (run.out, 1)["maxShortTermLufs"], -100.0); // shorter than 3 s

    const auto table = juce::StringArray::fromLines (runCli ({ "analyze", steps.getFullPathName(), path ("short.wav") }).out.trimEnd());
    ASSERT_EQ (table.size(), 3);
    EXPECT_TRUE (table[0].contains ("Range") && table[0].contains ("Max momentary") && table[0].contains ("Max short-term")) << table[0];
    EXPECT_TRUE (table[1].contains (" LU ")) << table[1];
    EXPECT_TRUE (table[1].contains ("-20.0 LUFS")) << table[1];

    // RMS mode measures no loudness: none of the three, and the table keeps its old columns.
    const auto rms = lineAt (runCli ({ "analyze", "--rms", "--json", steps.getFullPathName() }).out, 0);
    EXPECT_EQ ((double) rms["loudnessRangeLu"], 0.0);
    EXPECT_EQ ((double) rms["maxMomentaryLufs"], -100.0);
    EXPECT_FALSE (runCli ({ "analyze", "--rms", steps.getFullPathName() }).out.contains ("Range"));
}

TEST_F (AnalyzeCommandTest, RmsThresholdAndSamplePeakOptions)
{
    const auto run = runCli ({ "analyze", "--rms", "--no-true-peak", "--threshold", "-100", "--json", path ("tone.wav"),
                               path ("silent.wav") });
    EXPECT_EQ (run.exitCode, 1);
    const auto tone = lineAt (run.out, 0);
    EXPECT_FALSE ((bool) tone["asLufs"]);
    EXPECT_NEAR ((double) tone["rmsDbfs"], -23.01, 0.02);
    EXPECT_EQ ((double) tone["peakDb"], (double) tone["samplePeakDb"]);
    // At -100 every sample is active, yet zeros have no level: silence, by the one no-level rule,
    // and said as such rather than as a threshold that every sample passed.
    const auto silent = lineAt (run.out, 1);
    EXPECT_TRUE ((bool) silent["silent"]);
    EXPECT_FALSE ((bool) silent["valid"]);
    EXPECT_EQ (silent["message"].toString(), "No level above -100 dBFS");
}

TEST_F (AnalyzeCommandTest, TableListsEveryFileAndExitsZeroWhenAllAreValid)
{
    const auto run = runCli ({ "analyze", path ("tone.wav"), path ("short.wav") });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    const auto lines = juce::StringArray::fromLines (run.out.trimEnd());
    ASSERT_EQ (lines.size(), 3);
    EXPECT_TRUE (lines[0].startsWith ("File"));
    EXPECT_TRUE (lines[1].contains ("-23.0 LUFS")) << lines[1];
    EXPECT_TRUE (lines[2].contains ("short ungated")) << lines[2];
    EXPECT_TRUE (lines[2].contains (juce::String::fromUTF8 ("≈"))) << lines[2];

    const auto silent = runCli ({ "analyze", path ("silent.wav") });
    EXPECT_EQ (silent.exitCode, 1);
    EXPECT_TRUE (silent.out.contains ("silent"));
    EXPECT_TRUE (silent.out.contains ("No active audio above silence threshold"));
}

TEST_F (AnalyzeCommandTest, TableColumnsStayAlignedWithChineseFileNames)
{
    const auto chinese = temp.file (juce::String::fromUTF8 ("音乐.wav"));
    ASSERT_TRUE (writeAudioFile (chinese, sine (1, 48000, 3.0, 1000.0, 0.1), 48000, 24));
    const auto run = runCli ({ "analyze", chinese.getFullPathName(), path ("tone.wav") });
    EXPECT_EQ (run.exitCode, 0) << run.err;
    const auto lines = juce::StringArray::fromLines (run.out.trimEnd());
    ASSERT_EQ (lines.size(), 3);

    // Terminal columns up to the end of the right-aligned level: a Chinese character takes two.
    const auto columnsUpTo = [] (const juce::String& line, const juce::String& marker) {
        const auto end = line.indexOf (marker);
        int columns = 0;
        for (auto p = line.substring (0, end < 0 ? 0 : end + marker.length()).getCharPointer(); ! p.isEmpty();)
            columns += p.getAndAdvance() >= 0x2E80 ? 2 : 1;
        return end < 0 ? -1 : columns;
    };
    const auto first = columnsUpTo (lines[1], " LUFS");
    ASSERT_GT (first, 0) << lines[1];
    EXPECT_EQ (columnsUpTo (lines[2], " LUFS"), first) << lines[1] << "\n" << lines[2];
    EXPECT_EQ (columnsUpTo (lines[0], "Loudness"), first) << lines[0] << "\n" << lines[1];
}

TEST (AnalyzeCommandUsage, UsageErrorsExitTwoWithOneLineReason)
{
    const juce::StringArray cases[] = { { "analyze" },
                                        { "analyze", "--threshold" },
                                        { "analyze", "--threshold", "loud", "a.wav" },
                                        { "analyze", "--threshold", "50", "a.wav" },
                                        { "analyze", "--bogus", "a.wav" },
                                        { "frobnicate" } };
    for (const auto& args : cases)
    {
        const auto run = runCli (args);
        EXPECT_EQ (run.exitCode, 2) << args.joinIntoString (" ");
        EXPECT_EQ (juce::StringArray::fromLines (run.err.trimEnd()).size(), 1) << run.err;
        EXPECT_TRUE (run.out.isEmpty());
    }
    const auto help = runCli ({ "analyze", "--help" });
    EXPECT_EQ (help.exitCode, 0);
    EXPECT_TRUE (help.out.contains ("--threshold DB"));
}
