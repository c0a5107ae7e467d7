/*
 * Checks the files the writer leaves on disk against values worked out here without it. Each
 * WriteCase goes through source, write and a read back; stepsOf turns the raw samples into integer
 * steps, which must equal those of expectedSteps, while float output is compared value by value.
 * The remaining tests cover repeated writes, another program's reading of 32-bit AIFF, planned
 * paths and existing targets. One of them starts sox, which has to be installed.
 */
#include "WriterFixture.h"

#include "analysis/Decibels.h"
#include "texts/FailureTexts.h"

#include <cmath>
#include <cstring>
#include <random>

namespace
{
// This size is part of the expected result: with two channels, another block length would hand the
// dither's random numbers to other samples.
constexpr int blockFrames = 65536;

// Two different tones, so that the channels cannot be swapped unnoticed; 1.5 s spans two blocks.
Signal twoTones (int channels, double sampleRate, double amplitude = 0.5)
{
    // At 48 kHz, 1.5 s is 72000 frames: one full block and a second of 6464. Channel 0 gets 440 Hz
    // and channel 1 gets 880 Hz.
    Signal signal;
    for (int ch = 0; ch < channels; ++ch)
        signal.push_back (sine (1, sampleRate, 1.5, 440.0 * (ch + 1), amplitude)[0]);
    return signal;
}

// The writer's output in its own integer steps, computed independently: source × gain in single
// precision, the seeded triangular dither drawn channel after channel in each 65536-frame block,
// rounded to the nearest step and clipped.
std::vector<std::vector<long long>> expectedSteps (const Signal& source, double gain, bool dither, int bits)
{
    // The generator starts afresh in each call, as the writer's does for each file. The standard
    // fixes the output of mt19937, so the numbers do not depend on the platform.
    std::mt19937 generator (0x5EED1234u);
    // One step of the output with full scale at 1.0: for 16 bits 1/32768, and scale is its
    // inverse, 32768.
    const double lsb = std::ldexp (1.0, -(bits - 1));
    const double scale = std::ldexp (1.0, bits - 1);
    const int frames = (int) source[0].size();
    std::vector<std::vector<long long>> steps (source.size(), std::vector<long long> ((size_t) frames));
    // The nesting sets the order of the draws. For 72000 stereo frames it is 65536 of the first
    // channel, 65536 of the second, then 6464 of each.
    for (int start = 0; start < frames; start += blockFrames)
        for (size_t ch = 0; ch < source.size(); ++ch)
            for (int i = start; i < std::min (frames, start + blockFrames); ++i)
            {
                float v = source[ch][(size_t) i];
                // The same tolerance under which ditherApplies treats the gain as 0 dB. So small a
                // difference is lost in single precision anyway, where such a gain becomes 1.0f.
                if (std::abs (gain - 1.0) > 1e-9)
                    v *= (float) gain;
                if (dither)
                {
                    // The shift leaves 24 random bits; divided by 2^24 and lowered by 0.5 they lie
                    // in [-0.5, 0.5). The sum of two such values is triangular and stays within ±1
                    // step.
                    const double u1 = (generator() >> 8) / 16777216.0 - 0.5;
                    const double u2 = (generator() >> 8) / 16777216.0 - 0.5;
                    // The dither is narrowed to float before it is added. The steps are compared
                    // exactly, so a sum in double precision could round to another step.
                    v += (float) ((u1 + u2) * lsb);
                }
                // The range is not symmetric: at 16 bits, 1.0 gives 32768 and is clipped to 32767,
                // while -1.0 gives -32768 and fits.
                steps[ch][(size_t) i] = std::clamp (std::llrint ((double) v * scale), (long long) -scale, (long long) scale - 1);
            }
    return steps;
}

// Integer samples arrive left-aligned in 32 bits, whatever their depth. A 16-bit step of 1 is read
// as 65536, and shifting by 32 - 16 brings it back to 1; the shift keeps the sign.
std::vector<std::vector<long long>> stepsOf (const std::vector<std::vector<int>>& raw, int bits)
{
    std::vector<std::vector<long long>> steps;
    for (const auto& channel : raw)
    {
        steps.emplace_back();
        for (int v : channel)
            steps.back().push_back (v >> (32 - bits));
    }
    return steps;
}

struct WriteCase
{
    const char* name;
    int sourceBits; // 32 is float
    int channels;
    double sampleRate;
    ExportFormat format;
    int bitDepthSetting;
    double gainDb;
    bool ditherOn;
    const char* formatName; // what the output's reader says
    int bits;
    bool floatOutput;
    // Whether dither is expected in the output, as opposed to ditherOn, which is the setting. A
    // 24-bit source copied to 24 bits at 0 dB has the setting on and still no dither.
    bool dithered;
};

// GoogleTest finds this overload through the argument's namespace and prints the case's name
// instead of its raw bytes.
void PrintTo (const WriteCase& c, std::ostream* out)
{
    *out << c.name;
}

// WithParamInterface adds the parameter to the existing fixture, which plain TEST_F tests below
// use as well.
class LevelledWriteTest : public WriterFixture, public ::testing::WithParamInterface<WriteCase>
{
};

TEST_P (LevelledWriteTest, WritesFormatDepthAndLevelledSamples)
{
    const auto& c = GetParam();
    const auto entry = source ("Sub/take.wav", twoTones (c.channels, c.sampleRate), c.sampleRate, c.sourceBits);
    const auto settings = exportSettings (c.format, c.bitDepthSetting, c.ditherOn);
    const double gain = decibelsToGain (c.gainDb);

    const auto result = write (entry, settings, gain);
    ASSERT_TRUE (result.ok) << writeFailureText (result.failure);
    const juce::File output (result.path);
    // The export folder lies inside the source root, and the source's sub-folder is kept beneath
    // it.
    EXPECT_EQ (output.getParentDirectory(), root().getChildFile ("Album_leveled_-23.0LUFS/Sub"));

    AudioFileInfo in, out;
    ASSERT_TRUE (readAudioInfo (entry.file, in));
    ASSERT_TRUE (readAudioInfo (output, out));
    EXPECT_EQ (out.formatName, c.formatName);
    EXPECT_EQ (out.bitsPerSample, c.bits);
    EXPECT_EQ (out.floatingPoint, c.floatOutput);
    EXPECT_EQ (out.channels, in.channels);
    EXPECT_EQ (out.sampleRate, in.sampleRate);
    EXPECT_EQ (out.frames, in.frames);

    // The source is read back from disk instead of reusing the generated tones, because storing it
    // at its own depth has already rounded the samples the writer sees.
    const auto sourceSamples = readAudioFile (entry.file);
    const auto raw = readRawSamples (output);
    ASSERT_EQ (raw.size(), sourceSamples.size());
    // Float output has no integer steps. The raw ints hold the bit patterns of the floats, which
    // memcpy takes over unchanged, and each must equal the single-precision product exactly.
    if (c.floatOutput)
    {
        for (size_t ch = 0; ch < raw.size(); ++ch)
            for (size_t i = 0; i < raw[ch].size(); ++i)
            {
                float written;
                std::memcpy (&written, &raw[ch][i], sizeof (float));
                ASSERT_EQ (written, sourceSamples[ch][i] * (float) gain) << ch << ":" << i;
            }
        return;
    }

    const auto written = stepsOf (raw, c.bits);
    // Compared inside EXPECT_TRUE, so that a mismatch does not print whole channels of samples.
    EXPECT_TRUE (written == expectedSteps (sourceSamples, gain, c.dithered, c.bits));
    // The copy must also differ from the undithered result, which shows that the dither really
    // changed samples.
    if (c.dithered)
        EXPECT_FALSE (written == expectedSteps (sourceSamples, gain, false, c.bits));

    // Within the dither's ±1 step plus half a step of rounding of source × gain; beyond full scale
    // the format's range clips.
    const double scale = std::ldexp (1.0, c.bits - 1);
    double worst = 0.0;
    int clipped = 0;
    for (size_t ch = 0; ch < written.size(); ++ch)
        for (size_t i = 0; i < written[ch].size(); ++i)
        {
            const double wanted = sourceSamples[ch][i] * (float) gain * scale;
            // Two steps of margin keep out samples that dither and rounding, at most 1.5 steps
            // together, could push into the clipping range. Samples beyond it are counted when
            // they end at the limit or one step from it, in either direction.
            if (std::abs (wanted) < scale - 2.0)
                worst = std::max (worst, std::abs ((double) written[ch][i] - wanted));
            else
                clipped += std::abs (written[ch][i]) >= (long long) scale - 1 ? 1 : 0;
        }
    EXPECT_LE (worst, c.dithered ? 1.5 : 0.5);
    // Amplitude 0.5 at +12 dB reaches about 1.99 and clips, while the next highest gain, +2 dB,
    // gives only about 0.63.
    EXPECT_EQ (clipped > 0, c.gainDb > 6.0) << "only the loud case reaches full scale";
}

// Dither is expected where a gain, a float source or a change of depth alters the integer samples,
// and not where the setting is off or the output is float. At 32 bits WAV is written as float but
// AIFF as integer. The case names become test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P (
    Cases, LevelledWriteTest,
    ::testing::Values (
        WriteCase { "Wav24AtZeroDbIsCopied", 24, 2, 48000.0, ExportFormat::wav, AppSettings::bitDepthSource, 0.0, true,
                    "WAV file", 24, false, false },
        WriteCase { "Wav24AtPlusOneDbIsDithered", 24, 2, 48000.0, ExportFormat::wav, AppSettings::bitDepthSource, 1.0,
                    true, "WAV file", 24, false, true },
        WriteCase { "FloatSourceBecomes24BitWithDither", 32, 2, 44100.0, ExportFormat::wav,
                    AppSettings::bitDepthSource, 0.0, true, "WAV file", 24, false, true },
        WriteCase { "FloatSourceAs32IsFloatWithoutDither", 32, 2, 44100.0, ExportFormat::wav,
                    AppSettings::bitDepth32, 1.0, true, "WAV file", 32, true, false },
        WriteCase { "EightBitSourceAsFlacIs16Bit", 8, 1, 22050.0, ExportFormat::flac, AppSettings::bitDepthSource, 0.0,
                    true, "FLAC file", 16, false, true },
        WriteCase { "Flac24WithoutDither", 16, 2, 48000.0, ExportFormat::flac, AppSettings::bitDepth24, 2.0, false,
                    "FLAC file", 24, false, false },
        WriteCase { "Aiff32BitInteger", 24, 1, 96000.0, ExportFormat::aiff, AppSettings::bitDepth32, -3.0, true,
                    "AIFF file", 32, false, true },
        WriteCase { "Aiff16FromWav24", 24, 2, 48000.0, ExportFormat::aiff, AppSettings::bitDepth16, 0.0, true,
                    "AIFF file", 16, false, true },
        WriteCase { "LoudGainClipsAtFullScale", 16, 2, 48000.0, ExportFormat::wav, AppSettings::bitDepthSource, 12.0,
                    true, "WAV file", 16, false, true }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST_F (WriterFixture, TheDitherIsTheSameForEveryWriteOfAFile)
{
    const auto entry = source ("take.wav", twoTones (2, 48000.0));
    auto settings = exportSettings (ExportFormat::wav, AppSettings::bitDepth16);
    const auto first = write (entry, settings, 0.7);
    ASSERT_TRUE (first.ok) << writeFailureText (first.failure);
    // The bytes are kept in memory because the second WAV write goes to the same path and replaces
    // this file.
    const auto firstBytes = contentsOf (juce::File (first.path));
    settings.exportFormat = ExportFormat::aiff; // another file between the two: each file starts afresh
    ASSERT_TRUE (write (entry, settings, 0.5).ok);
    settings.exportFormat = ExportFormat::wav;
    const auto second = write (entry, settings, 0.7);
    ASSERT_TRUE (second.ok) << writeFailureText (second.failure);
    EXPECT_EQ (second.path, first.path);
    EXPECT_TRUE (contentsOf (juce::File (second.path)) == firstBytes);
}

TEST_F (WriterFixture, Aiff32BitIsReadBySoxAsJuceReadsIt)
{
    const auto entry = source ("take.wav", twoTones (2, 44100.0));
    const auto result = write (entry, exportSettings (ExportFormat::aiff, AppSettings::bitDepth32), 0.8);
    ASSERT_TRUE (result.ok) << writeFailureText (result.failure);
    const auto rawFile = temp.file ("sox.raw");

    juce::ChildProcess sox;
    // sox writes a headerless file of interleaved, signed, little-endian 32-bit samples, which can
    // be compared with JUCE's reading without a second audio reader.
    ASSERT_TRUE (sox.start (juce::StringArray { "sox", result.path, "-t", "raw", "-e", "signed-integer", "-b", "32", "-L",
                                                rawFile.getFullPathName() }));
    // This reads until sox closes its output, so the exit code and the raw file are looked at
    // after the conversion.
    const auto soxOutput = sox.readAllProcessOutput();
    ASSERT_EQ (sox.getExitCode(), 0u) << soxOutput;

    juce::ChildProcess info;
    ASSERT_TRUE (info.start (juce::StringArray { "sox", "--i", "-b", result.path }));
    EXPECT_EQ (info.readAllProcessOutput().trim(), "32");

    const auto juceSamples = readRawSamples (juce::File (result.path));
    const auto soxBytes = contentsOf (rawFile);
    // Two channels of four bytes for each frame; a shorter file would make the loop below read
    // past its end.
    ASSERT_EQ (soxBytes.getSize(), juceSamples[0].size() * 2 * sizeof (int));
    const auto* soxSamples = static_cast<const juce::int32*> (soxBytes.getData());
    // In sox's output, frame i of channel ch is at i * 2 + ch, while JUCE keeps one array for each
    // channel. The swap matters only on a big-endian machine.
    for (size_t i = 0; i < juceSamples[0].size(); ++i)
        for (size_t ch = 0; ch < 2; ++ch)
            ASSERT_EQ (juce::ByteOrder::swapIfBigEndian (soxSamples[i * 2 + ch]), juceSamples[ch][i]) << ch << ":" << i;
}

TEST_F (WriterFixture, PlannedPathTakesTheOutputExtension)
{
    auto entry = source ("take.wav", twoTones (1, 48000.0));
    // The planned name ends in .wav although FLAC is exported: folder and base name are taken from
    // the plan, the extension from the format.
    entry.outputPath = temp.file ("elsewhere/planned.wav").getFullPathName();
    const auto result = write (entry, exportSettings (ExportFormat::flac));
    ASSERT_TRUE (result.ok) << writeFailureText (result.failure);
    EXPECT_EQ (result.path, temp.file ("elsewhere/planned.flac").getFullPathName());
    EXPECT_EQ (filesBelow (temp.file ("elsewhere")), juce::StringArray { "planned.flac" });
}

TEST_F (WriterFixture, ReadOnlyTargetIsKeptAndAWritableOneReplaced)
{
    const auto entry = source ("take.wav", twoTones (2, 48000.0));
    const auto settings = exportSettings();
    const auto first = write (entry, settings, 0.5);
    ASSERT_TRUE (first.ok) << writeFailureText (first.failure);
    const juce::File target (first.path);
    const auto firstBytes = contentsOf (target);

    ASSERT_TRUE (target.setReadOnly (true));
    for (int language : { AppSettings::languageEnglish, AppSettings::languageChinese })
    {
        setCurrentUiLanguage (language);
        // The gain differs from the first write's 0.5, so a target overwritten in spite of the
        // refusal would show in its bytes.
        const auto refused = write (entry, settings, 0.25);
        EXPECT_FALSE (refused.ok);
        // The failure is turned into text after the write, in the language set at that moment, and
        // names the full path of the target.
        EXPECT_EQ (writeFailureText (refused.failure), (language == AppSettings::languageEnglish ? juce::String ("Output file is not writable: ")
                                                                             : juce::String::fromUTF8 ("输出文件不可写："))
                                      + target.getFullPathName());
    }
    EXPECT_TRUE (contentsOf (target) == firstBytes);

    ASSERT_TRUE (target.setReadOnly (false));
    const auto replaced = write (entry, settings, 0.25);
    ASSERT_TRUE (replaced.ok) << writeFailureText (replaced.failure);
    EXPECT_EQ (replaced.path, first.path);
    EXPECT_FALSE (contentsOf (target) == firstBytes);
    // Neither the refused writes nor the replacement leave another file beside the copy.
    EXPECT_EQ (filesBelow (target.getParentDirectory()), juce::StringArray { "take.wav" });
}
} // namespace
