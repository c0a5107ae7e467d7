/*
 * Checks the decisions about the output's sample format, without writing any audio. The setting
 * and the source give a wanted depth, the chosen format's own list turns it into a possible one,
 * and format and depth together decide between integer and float. Whether dither is added is
 * tested separately, from the gain, the source and the resulting depth.
 */
#include "export/OutputFormat.h"

#include <gtest/gtest.h>

namespace
{
struct DepthCase
{
    ExportFormat exportFormat;
    int exportBitDepth;
    SourceSampleFormat source;
    int expectedDepth;
    bool expectedFloat;
};

TEST (OutputFormat, BitDepthAndFloatOutputPerFormat)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    PcmAiffFormat aiff;
    // At source depth, float and 32-bit integer sources both become 24 bits. FLAC raises 8 to 16
    // and lowers 32 to 24.
    const DepthCase cases[] = {
        { ExportFormat::wav, AppSettings::bitDepthSource, { 16, false }, 16, false },
        { ExportFormat::wav, AppSettings::bitDepthSource, { 24, false }, 24, false },
        { ExportFormat::wav, AppSettings::bitDepthSource, { 32, true }, 24, false },
        { ExportFormat::wav, AppSettings::bitDepthSource, { 32, false }, 24, false },
        { ExportFormat::wav, AppSettings::bitDepthSource, { 8, false }, 8, false },
        { ExportFormat::wav, AppSettings::bitDepth32, { 16, false }, 32, true },
        { ExportFormat::flac, AppSettings::bitDepthSource, { 8, false }, 16, false },
        { ExportFormat::flac, AppSettings::bitDepth32, { 24, false }, 24, false },
        { ExportFormat::flac, AppSettings::bitDepth16, { 24, false }, 16, false },
        { ExportFormat::aiff, AppSettings::bitDepth32, { 16, false }, 32, false },
        { ExportFormat::aiff, AppSettings::bitDepthSource, { 8, false }, 8, false },
        { ExportFormat::aiff, AppSettings::bitDepth24, { 32, true }, 24, false },
    };
    for (const auto& c : cases)
    {
        auto* format = chooseOutputFormat (formats, aiff, c.exportFormat);
        ASSERT_NE (format, nullptr);
        // For an 8-bit source as FLAC the wanted depth is 8, which the format lacks, so the actual
        // depth is 16.
        const int depth = actualBitDepth (wantedBitDepth (c.exportBitDepth, c.source), format->getPossibleBitDepths());
        EXPECT_EQ (depth, c.expectedDepth) << format->getFormatName() << " setting " << c.exportBitDepth << " source "
                                           << c.source.bitsPerSample;
        EXPECT_EQ (isFloatOutput (c.exportFormat, depth), c.expectedFloat) << format->getFormatName() << " " << depth;
    }
    // Compares addresses: AIFF must come from the object passed in, not from the manager's own
    // AIFF format. The caller therefore has to keep that object alive while the result is used.
    EXPECT_EQ (chooseOutputFormat (formats, aiff, ExportFormat::aiff), &aiff);
}

TEST (OutputFormat, ActualDepthFallsToTheLargestBelowThenTheFirst)
{
    // 16 is the largest depth not above 20. For 8 nothing is small enough, so the first entry is
    // taken; an empty list gives 0.
    EXPECT_EQ (actualBitDepth (20, { 16, 24 }), 16);
    EXPECT_EQ (actualBitDepth (8, { 16, 24 }), 16);
    EXPECT_EQ (actualBitDepth (32, { 24, 16 }), 24);
    EXPECT_EQ (actualBitDepth (24, {}), 0);
}

TEST (OutputFormat, PcmAiffListsThirtyTwoBitsBesideJucesDepths)
{
    PcmAiffFormat aiff;
    EXPECT_EQ (aiff.getPossibleBitDepths(), juce::Array<int> ({ 8, 16, 24, 32 }));
    EXPECT_EQ (aiff.getFormatName(), "AIFF file");
    EXPECT_EQ (aiff.getFileExtensions(), juce::StringArray ({ ".aiff", ".aif" }));
}

struct DitherCase
{
    const char* what;
    bool ditherOn;
    bool floatOutput;
    double gain;
    SourceSampleFormat source;
    int bitDepth;
    bool expected;
};

TEST (OutputFormat, DitherOnlyWhenTheSamplesChange)
{
    // With the setting on and integer output, one reason is enough: a gain other than 1, a float
    // source or another depth, even a larger one. The factor 1.1220184543 is 10^(1/20), or +1 dB.
    const DitherCase cases[] = {
        { "24-bit at 0 dB to 24 bits", true, false, 1.0, { 24, false }, 24, false },
        { "24-bit at +1 dB", true, false, 1.1220184543, { 24, false }, 24, true },
        { "gain within 1e-9 of 1", true, false, 1.0 + 5e-10, { 24, false }, 24, false },
        { "float source to 24 bits", true, false, 1.0, { 32, true }, 24, true },
        { "float output", true, true, 2.0, { 32, true }, 32, false },
        { "24 to 16 bits", true, false, 1.0, { 24, false }, 16, true },
        { "8 to 16 bits", true, false, 1.0, { 8, false }, 16, true },
        { "dither off", false, false, 2.0, { 24, false }, 16, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (ditherApplies (c.ditherOn, c.floatOutput, c.gain, c.source, c.bitDepth), c.expected) << c.what;
}
} // namespace
