// The levelled copy through the true-peak limiter: the samples the in-memory check measures,
// the ceiling held in the written file, and the copy as long as its source.

#include "WriterFixture.h"

#include "analysis/Analysis.h"
#include "export/ExportVerification.h"

namespace
{
// A quiet tone under full-scale clicks: at the target's gain its peaks go far over the ceiling.
Signal clicksOverTone (int frames)
{
    auto s = sine (2, 48000.0, frames / 48000.0, 440.0, 0.05);
    for (auto& ch : s)
        for (size_t i = 0; i < ch.size(); i += 7001)
            for (size_t k = i; k < std::min (ch.size(), i + 5); ++k)
                ch[k] = 0.95f;
    return s;
}

AppSettings limiting (ExportFormat format, int bitDepth)
{
    auto s = WriterFixture::exportSettings (format, bitDepth);
    s.enforcePeakCeiling = true;
    s.limitPeaks = true;
    s.peakCeilingDb = -1.0f;
    s.useTruePeakForWarning = true;
    return s;
}
} // namespace

TEST_F (WriterFixture, TheLimitedCopyHoldsTheCeilingAndIsWhatTheCheckMeasured)
{
    const int frames = 100000; // not a multiple of the block, and the limiter's delay at both ends
    const auto entry = source ("clicks.wav", clicksOverTone (frames));
    const double gainDb = 12.0;
    const auto settings = limiting (ExportFormat::wav, AppSettings::bitDepth32); // float: no dither, no rounding

    const auto written = write (entry, settings, decibelsToGain (gainDb));
    ASSERT_TRUE (written.ok);
    EXPECT_GT (written.limiter.maxGainReductionDb, 10.0);
    EXPECT_GT (written.limiter.limitedShare, 0.0);

    // The copy holds exactly the source times the gain through a limiter of the same settings.
    auto expected = readAudioFile (entry.file);
    for (auto& ch : expected)
        juce::FloatVectorOperations::multiply (ch.data(), (float) decibelsToGain (gainDb), (int) ch.size());
    PeakLimiter limiter (2, 48000.0, -1.0);
    std::vector<float*> pointers { expected[0].data(), expected[1].data() };
    const int kept = limiter.processAligned (pointers.data(), frames);
    std::vector<float*> tail { expected[0].data() + kept, expected[1].data() + kept };
    ASSERT_EQ (limiter.flush (tail.data(), frames - kept), frames - kept);
    const auto copy = readAudioFile (juce::File (written.path));
    ASSERT_EQ (copy[0].size(), (size_t) frames);
    EXPECT_EQ (copy, expected);

    // The in-memory check renders the same samples: its measurement equals the written file's.
    auto options = analysisOptionsFor (settings);
    options.gainLinear = decibelsToGain (gainDb);
    options.limitPeaks = true;
    options.limitCeilingDb = -1.0;
    options.clampToFullScale = true;
    const auto rendered = analyzeFile (formats, entry.file, options);
    const auto check = verifyExportedFile (formats, juce::File (written.path), settings, written.limiter);
    ASSERT_TRUE (rendered.valid && check.ok);
    EXPECT_EQ (rendered.lufs, check.levelDb);
    EXPECT_EQ (rendered.peakDb, check.peakDb);
    EXPECT_LE (check.peakDb, -1.0 + 0.05);
    EXPECT_FALSE (check.overCeiling);
    EXPECT_EQ (rendered.limiterReductionDb, written.limiter.maxGainReductionDb);
    EXPECT_TRUE (check.message.contains ("Limited by")) << check.message;
}

TEST_F (WriterFixture, IntegerCopiesThroughTheLimiterStayUnderTheCeiling)
{
    for (int depth : { AppSettings::bitDepth16, AppSettings::bitDepth24 })
    {
        SCOPED_TRACE (depth);
        const auto entry = source ("clicks.wav", clicksOverTone (30000));
        const auto written = write (entry, limiting (ExportFormat::flac, depth), decibelsToGain (15.0));
        ASSERT_TRUE (written.ok);
        const auto check = verifyExportedFile (formats, juce::File (written.path), limiting (ExportFormat::flac, depth));
        ASSERT_TRUE (check.ok);
        EXPECT_LE (check.peakDb, -1.0 + 0.05);
        EXPECT_EQ (readAudioFile (juce::File (written.path))[0].size(), 30000u);
    }
}
