#include "analysis/Analysis.h"
#include "support/TestAudio.h"
#include "texts/FailureTexts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <limits>

namespace
{
class FileAnalysisTest : public ::testing::Test
{
protected:
    FileAnalysisTest() { registerAudioFormats (formats); }

    LevelMeasurement measure (const juce::File& f, AnalysisOptions options = {})
    {
        return analyzeFile (formats, f, options);
    }

    AnalysisOptions rms() const
    {
        AnalysisOptions o;
        o.mode = TargetMode::rms;
        return o;
    }

    /** Where a chunk's id starts; fails the test (and answers 0) when the file has none. */
    static size_t chunkAt (const juce::MemoryBlock& b, const char* id)
    {
        const auto* bytes = static_cast<const char*> (b.getData());
        const auto at = (size_t) (std::search (bytes, bytes + b.getSize(), id, id + 4) - bytes);
        EXPECT_LT (at + 16, b.getSize()) << id;
        return at + 16 < b.getSize() ? at : 0;
    }

    /** A mono 8 kHz 16-bit tone in the name's format, its bytes then changed by patch. */
    void patchedTone (const juce::String& name, double seconds, const std::function<void (juce::MemoryBlock&)>& patch)
    {
        const auto f = temp.file (name);
        ASSERT_TRUE (writeAudioFile (f, sine (1, 8000, seconds, 440.0, 0.5), 8000, 16));
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        patch (bytes);
        f.replaceWithData (bytes.getData(), bytes.getSize());
    }

    /** A 0.1 s AIFF or WAV (by the name's extension) with one more chunk at its end, the
        container's size kept right. */
    juce::File withChunk (const juce::String& name, const char* chunk, size_t chunkBytes)
    {
        const auto f = temp.file (name);
        if (! writeAudioFile (f, sine (1, 8000, 0.1, 440.0, 0.5), 8000, 16))
            return {};
        juce::MemoryBlock bytes;
        f.loadFileAsData (bytes);
        bytes.append (chunk, chunkBytes);
        const auto size = (juce::uint32) bytes.getSize() - 8;
        const bool bigEndian = f.hasFileExtension ("aiff");
        for (int i = 0; i < 4; ++i)
            bytes[(size_t) (4 + i)] = (char) (size >> (bigEndian ? 24 - 8 * i : 8 * i));
        f.replaceWithData (bytes.getData(), bytes.getSize());
        return f;
    }

    juce::AudioFormatManager formats;
    TempFolder temp;
};
} // namespace

TEST_F (FileAnalysisTest, EveryReadableFormatMeasuresTheSameSine)
{
    struct Case
    {
        const char* name;
        int bits;
        double tolerance;
        double peakTolerance;
    };
    // 8-bit quantisation and lossy Ogg Vorbis move the level and (Vorbis: by about 1 dB) the peak.
    const Case cases[] = { { "u8.wav", 8, 0.05, 0.2 },    { "s16.wav", 16, 0.01, 0.01 }, { "s24.wav", 24, 0.01, 0.01 },
                           { "f32.wav", 32, 0.01, 0.01 }, { "s24.aiff", 24, 0.01, 0.01 }, { "s16.aif", 16, 0.01, 0.01 },
                           { "s24.flac", 24, 0.01, 0.01 }, { "q.ogg", 16, 0.2, 1.5 } };
    const auto signal = sine (2, 44100, 3.0, 1000.0, 0.1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (writeAudioFile (temp.file (c.name), signal, 44100, c.bits));
        const auto m = measure (temp.file (c.name));
        ASSERT_TRUE (m.valid) << measurementFailureText (m.failure);
        EXPECT_TRUE (m.asLufs);
        EXPECT_NEAR (m.lufs, -20.0, c.tolerance + 0.05);
        EXPECT_NEAR (m.samplePeakDb, -20.0, c.peakTolerance);
        EXPECT_GE (m.peakDb, m.samplePeakDb);
        EXPECT_TRUE (measurementFailureText (m.failure).isEmpty());
    }
}

TEST_F (FileAnalysisTest, RegisteredExtensionsIncludeMp3AndCompareInLowerCase)
{
    const auto listed = supportedExtensions (formats);
    for (auto e : { ".wav", "WAV", " .Flac ", "aiff", ".aif", ".ogg", ".mp3", ".bwf" })
    {
        EXPECT_TRUE (isSupportedExtension (formats, e)) << e;
        EXPECT_TRUE (isSupportedExtension (listed, e)) << e;
    }
    for (auto e : { "", ".", ".txt", ".wma", "wav2" })
    {
        EXPECT_FALSE (isSupportedExtension (formats, e)) << e;
        EXPECT_FALSE (isSupportedExtension (listed, e)) << e;
    }
}

TEST_F (FileAnalysisTest, BadFilesGiveTheirFailureTextNeverACrash)
{
    temp.file ("garbage.wav").replaceWithText ("this is not audio at all, only text pretending");
    ASSERT_TRUE (writeAudioFile (temp.file ("good.wav"), sine (2, 44100, 1.0, 440.0, 0.5), 44100, 16));
    juce::MemoryBlock header;
    temp.file ("good.wav").loadFileAsData (header);
    temp.file ("truncated.wav").replaceWithData (header.getData(), 30);
    ASSERT_TRUE (writeAudioFile (temp.file ("empty.wav"), silence (2, 0), 44100, 16));
    temp.file ("folder.wav").createDirectory();
    // Samples of 7 bits make JUCE's AIFF reader divide by zero bytes per frame.
    patchedTone ("seven-bits.aiff", 0.1, [] (juce::MemoryBlock& b) {
        b[chunkAt (b, "COMM") + 8 + 7] = 7; // the low byte of the sample size, after channels and frames
    });
    // Frames larger than JUCE's read buffer, on which its readers loop for ever: a sample size of
    // 0xffff (4 294 967 295 bits once sign-extended) with a sound chunk claiming 2 GB, and a WAV
    // header claiming 3 000 channels.
    patchedTone ("huge-samples.aiff", 0.1, [] (juce::MemoryBlock& b) {
        b[chunkAt (b, "COMM") + 8 + 6] = b[chunkAt (b, "COMM") + 8 + 7] = (char) 0xff;
        b[chunkAt (b, "SSND") + 4] = 0x7f;
    });
    patchedTone ("many-channels.wav", 1.0, [] (juce::MemoryBlock& b) {
        b[chunkAt (b, "fmt ") + 10] = (char) (3000 & 0xff); // the channel count, little-endian, after the format tag
        b[chunkAt (b, "fmt ") + 11] = (char) (3000 >> 8);
    });
    // Thousands of channels of 0 bits: frames of no bytes, yet JUCE's reader walks every channel
    // against the channel mask in time that grows with their square.
    patchedTone ("many-channels-no-bits.wav", 0.1, [] (juce::MemoryBlock& b) {
        b[chunkAt (b, "fmt ") + 10] = (char) (0xfff0 & 0xff);
        b[chunkAt (b, "fmt ") + 11] = (char) (0xfff0 >> 8);
        b[chunkAt (b, "fmt ") + 22] = b[chunkAt (b, "fmt ") + 23] = 0; // the sample size, after the block size
    });
    // A chunk claiming 2 GB, which JUCE's AIFF reader would allocate before reading it.
    ASSERT_NE (withChunk ("huge-chunk.aiff", "INST\x7f\xff\xff\xf0\0\0\0\0", 12), juce::File());
    // Comment and marker chunks of 18 bytes claiming 32 770 entries, which JUCE's AIFF reader
    // would read one after another past the chunk (the file would then measure as if whole).
    const char comments[] = "COMT\0\0\0\x12\x80\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";
    ASSERT_NE (withChunk ("many-comments.aiff", comments, 26), juce::File());
    const char markers[] = "MARK\0\0\0\x12\x80\x02\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0";
    ASSERT_NE (withChunk ("many-markers.aiff", markers, 26), juce::File());
    ASSERT_NE (withChunk ("no-comment-count.aiff", "COMT\0\0\0\0", 8), juce::File());
    // Category chunks JUCE's reader would read past: a tag 50 bytes before an end 51 bytes in
    // (it looks at three bytes there), and a size under 4 (it reads the rest of the file).
    std::string category ("cate\0\0\0\x37\0\0\0\0Abc", 15);
    category.resize (8 + 4 + 51 + 1, '\0'); // with the pad byte
    ASSERT_NE (withChunk ("category-past-chunk.aiff", category.data(), category.size()), juce::File());
    ASSERT_NE (withChunk ("category-too-short.aiff", "cate\0\0\0\0", 8), juce::File());
    // XML chunks JUCE's XML reader must not see: invalid UTF-8 (it reads past the end of the text)
    // and a processing instruction inside an element before text (it loops for ever).
    ASSERT_NE (withChunk ("xml-not-utf8.wav", "iXML\x0a\0\0\0<a>\xe2\x28</a>\0", 18), juce::File());
    ASSERT_NE (withChunk ("xml-instruction.wav", "axml\x0e\0\0\0<a><?p?>t</a>\0", 22), juce::File());
    // A hex character reference without digits at the end of the text (JUCE steps past its end).
    ASSERT_NE (withChunk ("xml-bad-reference.wav", "iXML\x06\0\0\0<a>&#x", 14), juce::File());
    // An unknown entity named like a tag, which JUCE reads again as XML past the end of its name,
    // and a document type, whose entities may expand to one.
    ASSERT_NE (withChunk ("xml-entity-tag.wav", "iXML\x0e\0\0\0<a>&<b>x;</a>\0", 22), juce::File());
    ASSERT_NE (withChunk ("xml-doctype.wav", "iXML\x20\0\0\0<!DOCTYPE a [<!ENTITY e \"<b>\">]>", 40), juce::File());
    // The same in a WAV: a broadcast extension chunk claiming 1.2 GB, before the format chunk.
    ASSERT_TRUE (writeAudioFile (temp.file ("huge-chunk.wav"), sine (1, 8000, 0.1, 440.0, 0.5), 8000, 16));
    juce::MemoryBlock wav;
    temp.file ("huge-chunk.wav").loadFileAsData (wav);
    wav.insert ("bext\x38\x00\x52\x49", 8, 12);
    temp.file ("huge-chunk.wav").replaceWithData (wav.getData(), wav.getSize());

    const std::pair<juce::File, const char*> cases[] = {
        { temp.file ("missing.wav"), "File not found" },
        { temp.path(), "File not found" },
        { temp.file ("folder.wav"), "File not found" },
        { juce::File(), "File not found" },
        { temp.file ("garbage.wav"), "Unsupported or unreadable format" },
        { temp.file ("truncated.wav"), "Unsupported or unreadable format" },
        { temp.file ("empty.wav"), "File has no samples" },
        { temp.file ("seven-bits.aiff"), "Unsupported or unreadable format" },
        { temp.file ("huge-chunk.aiff"), "Unsupported or unreadable format" },
        { temp.file ("huge-chunk.wav"), "Unsupported or unreadable format" },
        { temp.file ("many-comments.aiff"), "Unsupported or unreadable format" },
        { temp.file ("huge-samples.aiff"), "Unsupported or unreadable format" },
        { temp.file ("many-channels.wav"), "Unsupported or unreadable format" },
        { temp.file ("many-channels-no-bits.wav"), "Unsupported or unreadable format" },
        { temp.file ("many-markers.aiff"), "Unsupported or unreadable format" },
        { temp.file ("no-comment-count.aiff"), "Unsupported or unreadable format" },
        { temp.file ("category-past-chunk.aiff"), "Unsupported or unreadable format" },
        { temp.file ("category-too-short.aiff"), "Unsupported or unreadable format" },
        { temp.file ("xml-not-utf8.wav"), "Unsupported or unreadable format" },
        { temp.file ("xml-instruction.wav"), "Unsupported or unreadable format" },
        { temp.file ("xml-bad-reference.wav"), "Unsupported or unreadable format" },
        { temp.file ("xml-entity-tag.wav"), "Unsupported or unreadable format" },
        { temp.file ("xml-doctype.wav"), "Unsupported or unreadable format" },
    };
    for (const auto& [file, text] : cases)
    {
        const auto m = measure (file);
        EXPECT_FALSE (m.valid) << file.getFullPathName();
        EXPECT_EQ (measurementFailureText (m.failure), text) << file.getFullPathName();
    }

    // Comments, markers, categories and XML that fit their chunks are read as before.
    const char comment[] = "COMT\0\0\0\x0c\0\x01\0\0\0\0\0\0\0\x02" "ab";
    const char marker[] = "MARK\0\0\0\x0a\0\x01\0\x01\0\0\0\0\0\0";
    std::string tags ("cate\0\0\0\x36\0\0\0\0Abc", 15); // one tag of 50 bytes
    tags.resize (8 + 4 + 50, '\0');
    for (const auto& f : { withChunk ("one-comment.aiff", comment, 20), withChunk ("one-marker.aiff", marker, 18),
                           withChunk ("one-category.aiff", tags.data(), tags.size()),
                           withChunk ("ixml.wav", "iXML\x12\0\0\0<BWFXML></BWFXML>\0", 26),
                           withChunk ("ixml-references.wav", "iXML\x1e\0\0\0<a>&#x4e2d;&#65;&amp;&lt;</a>", 38) })
        EXPECT_TRUE (measure (f).valid) << f.getFullPathName();
}

TEST_F (FileAnalysisTest, SilenceAndTheThreshold)
{
    ASSERT_TRUE (writeAudioFile (temp.file ("zeros.wav"), silence (1, 44100), 44100, 24));
    // Peak a little under -60 dBFS: silent in both modes, even though it would pass the -70 LKFS gate.
    ASSERT_TRUE (writeAudioFile (temp.file ("quiet.wav"), sine (1, 44100, 2.0, 1000.0, 0.00095), 44100, 24));

    for (const auto mode : { TargetMode::rms, TargetMode::lufs })
    {
        AnalysisOptions o;
        o.mode = mode;
        for (auto name : { "zeros.wav", "quiet.wav" })
        {
            const auto m = measure (temp.file (name), o);
            EXPECT_FALSE (m.valid);
            EXPECT_TRUE (m.silent()) << name;
            EXPECT_EQ (m.failure, MeasurementFailure::silent) << name;
            EXPECT_EQ (measurementFailureText (m.failure), "No active audio above silence threshold");
        }
    }

    // At or below -100 the threshold is 0 and every sample is active: a level that is no level
    // (zeros; a tone whose RMS is -99.5 dBFS) is silence all the same, never a failure, and says
    // so rather than naming a threshold that everything passed.
    ASSERT_TRUE (writeAudioFile (temp.file ("faint.wav"), sine (1, 44100, 1.0, 1000.0, std::sqrt (2.0) * std::pow (10.0, -99.5 / 20.0)),
                                 44100, 32));
    auto o = rms();
    for (const float threshold : { -100.0f, -120.0f })
    {
        o.silenceThresholdDbfs = threshold;
        for (auto name : { "zeros.wav", "faint.wav" })
        {
            const auto m = measure (temp.file (name), o);
            EXPECT_FALSE (m.valid) << name << " " << threshold;
            EXPECT_TRUE (m.silent()) << name << " " << threshold;
            EXPECT_EQ (m.failure, MeasurementFailure::noLevel) << name << " " << threshold;
            EXPECT_EQ (measurementFailureText (m.failure), "No level above -100 dBFS") << name;
        }
        const auto quiet = measure (temp.file ("quiet.wav"), o);
        EXPECT_TRUE (quiet.valid);
    }

    o.mode = TargetMode::lufs;
    const auto lufsZeros = measure (temp.file ("zeros.wav"), o);
    EXPECT_TRUE (lufsZeros.silent());
    EXPECT_EQ (measurementFailureText (lufsZeros.failure), "No audio above LUFS absolute gate (-70 LKFS)");

    // A lone click at -40 dBFS passes the -60 dBFS threshold, yet no loudness block reaches the gate:
    // in loudness mode the gate, not the threshold, makes it silent.
    auto click = silence (1, 88200);
    click[0][44100] = 0.01f;
    ASSERT_TRUE (writeAudioFile (temp.file ("click.wav"), click, 44100, 24));
    AnalysisOptions lufs;
    lufs.mode = TargetMode::lufs;
    const auto gated = measure (temp.file ("click.wav"), lufs);
    EXPECT_TRUE (gated.silent());
    EXPECT_EQ (gated.failure, MeasurementFailure::belowAbsoluteGate);
    EXPECT_NEAR (gated.peakDb, -40.0, 0.01);
}

TEST_F (FileAnalysisTest, TheTruePeakIsNeverBelowTheSamplePeak)
{
    // The interpolated phases fall between the samples: where the crest is a sample of its own (a
    // lone click, or a third-rate tone at 96 kHz), they read lower, yet every meter of the written
    // file sees that sample. The true peak is the larger of the two.
    const double crest = std::pow (10.0, -0.8 / 20.0);
    auto click = silence (2, 44100);
    click[0][20000] = click[1][20000] = (float) crest;
    const struct
    {
        const char* name;
        Signal signal;
        double rate;
        bool interpolatedReadsLower;
    } cases[] = {
        { "a lone click", click, 44100, true },
        { "third rate at 96 kHz", sine (2, 96000, 1.0, 32000.0, crest, juce::MathConstants<double>::pi / 4), 96000, true },
        { "quarter rate on the crests", sine (2, 44100, 1.0, 11025.0, crest), 44100, false },
        { "1 kHz", sine (1, 44100, 1.0, 1000.0, crest), 44100, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = temp.file (juce::String (c.name).replaceCharacter (' ', '_') + ".wav");
        ASSERT_TRUE (writeAudioFile (file, c.signal, c.rate, 32));
        TruePeakMeter meter ((int) c.signal.size(), c.rate);
        std::vector<const float*> channels;
        for (const auto& ch : c.signal)
            channels.push_back (ch.data());
        meter.process (channels.data(), (int) c.signal[0].size());
        const auto interpolated = meter.finish();

        const auto m = measure (file, rms());
        ASSERT_TRUE (m.valid) << measurementFailureText (m.failure);
        EXPECT_GE (m.peakDb, m.samplePeakDb);
        EXPECT_NEAR (m.peakLinear, std::max (interpolated.linear, std::pow (10.0, m.samplePeakDb / 20.0)), 1e-5);
        EXPECT_EQ (interpolated.dbtp < m.samplePeakDb - 0.1, c.interpolatedReadsLower) << interpolated.dbtp;
        if (c.interpolatedReadsLower)
            EXPECT_NEAR (m.peakDb, m.samplePeakDb, 1e-4);
    }
}

TEST_F (FileAnalysisTest, RmsLevelCountsOnlyActiveSamples)
{
    // Half a second of -20 dBFS sine then a second of digital silence: the silence is inactive.
    auto s = sine (2, 48000, 0.5, 1000.0, 0.1);
    for (auto& ch : s)
        ch.resize (ch.size() + 48000, 0.0f);
    ASSERT_TRUE (writeAudioFile (temp.file ("burst.wav"), s, 48000, 24));
    auto o = rms();
    o.measureTruePeak = false;
    const auto m = measure (temp.file ("burst.wav"), o);
    ASSERT_TRUE (m.valid);
    EXPECT_FALSE (m.asLufs);
    // Two of every 48 samples of the sine are exact zeros and inactive too.
    EXPECT_NEAR (m.rmsDbfs, 10.0 * std::log10 (0.005 * 48.0 / 46.0), 0.01);
    EXPECT_EQ (m.level(), m.rmsDbfs);
    EXPECT_EQ (m.peakDb, m.samplePeakDb);
}

TEST_F (FileAnalysisTest, GainWithClampClipsAtFullScale)
{
    ASSERT_TRUE (writeAudioFile (temp.file ("minus3.wav"), sine (2, 44100, 1.0, 997.0, std::pow (10.0, -3.0 / 20)), 44100, 24));
    AnalysisOptions o;
    o.gainLinear = decibelsToGain (6.0);
    o.clampToFullScale = true;
    const auto m = measure (temp.file ("minus3.wav"), o);
    ASSERT_TRUE (m.valid);
    EXPECT_EQ (m.samplePeakDb, 0.0);
    EXPECT_GT (m.clippedSamples, 1000);

    const auto plain = measure (temp.file ("minus3.wav"));
    EXPECT_EQ (plain.clippedSamples, 0);
    // Clamped peaks give less than the full 6 dB.
    EXPECT_GT (m.lufs - plain.lufs, 3.0);
    EXPECT_LT (m.lufs - plain.lufs, 6.0);
}

TEST_F (FileAnalysisTest, ShortFilesAndTheWaveform)
{
    ASSERT_TRUE (writeAudioFile (temp.file ("short.wav"), sine (1, 44100, 0.3, 1000.0, 0.1), 44100, 16));
    AnalysisOptions o;
    o.collectWaveform = true;
    const auto m = measure (temp.file ("short.wav"), o);
    EXPECT_TRUE (m.valid);
    EXPECT_TRUE (m.lufsApproximate);
    EXPECT_TRUE (measurementFailureText (m.failure).isEmpty());
    ASSERT_EQ (m.waveform.size(), 512u);
    EXPECT_EQ (*std::max_element (m.waveform.begin(), m.waveform.end()), 1.0f);
    EXPECT_GE (*std::min_element (m.waveform.begin(), m.waveform.end()), 0.0f);

    ASSERT_TRUE (writeAudioFile (temp.file ("silent.wav"), silence (1, 44100), 44100, 16));
    const auto silent = measure (temp.file ("silent.wav"), o);
    EXPECT_EQ (silent.waveform, std::vector<float> (512, 0.0f)); // set even for a silent file
}

TEST_F (FileAnalysisTest, CancelReturnsCancelledWithNothingFilled)
{
    ASSERT_TRUE (writeAudioFile (temp.file ("a.wav"), sine (2, 44100, 1.0, 440.0, 0.5), 44100, 16));
    std::atomic<bool> cancel { true };
    AnalysisOptions o;
    o.collectWaveform = true;
    o.cancelFlag = &cancel;
    const auto m = measure (temp.file ("a.wav"), o);
    EXPECT_FALSE (m.valid);
    EXPECT_EQ (measurementFailureText (m.failure), "Cancelled");
    EXPECT_TRUE (m.waveform.empty());
    EXPECT_EQ (m.samplePeakDb, -100.0);
}

TEST_F (FileAnalysisTest, ChannelCheck)
{
    ASSERT_TRUE (writeAudioFile (temp.file ("mono.wav"), silence (1, 100), 44100, 16));
    ASSERT_TRUE (writeAudioFile (temp.file ("stereo.flac"), silence (2, 100), 44100, 16));
    ASSERT_TRUE (writeAudioFile (temp.file ("six.wav"), silence (6, 100), 44100, 16));
    temp.file ("junk.wav").replaceWithText ("junk");

    struct Case
    {
        juce::File file;
        bool ok;
        int channels;
        int failure;
    };
    const Case cases[] = {
        { temp.file ("mono.wav"), true, 1, 0 },
        { temp.file ("stereo.flac"), true, 2, 0 },
        { temp.file ("six.wav"), false, 6, ChannelCheckResult::tooManyChannels },
        { temp.file ("junk.wav"), false, 0, ChannelCheckResult::unreadable },
        { temp.file ("none.wav"), false, 0, ChannelCheckResult::notFound },
        { temp.path(), false, 0, ChannelCheckResult::notFound },
    };
    for (const auto& c : cases)
    {
        const auto r = checkChannels (formats, c.file);
        EXPECT_EQ (r.ok, c.ok) << c.file.getFileName();
        EXPECT_EQ (r.channels, c.channels) << c.file.getFileName();
        if (! c.ok)
            EXPECT_EQ (r.failure, c.failure) << c.file.getFileName();
    }
}

TEST (AnalysisOptionsFor, TakesTheMeasuringSettingsAndLeavesTheRestAtDefaults)
{
    for (const bool lufs : { false, true })
    {
        AppSettings s;
        s.targetMode = lufs ? TargetMode::lufs : TargetMode::rms;
        s.silenceThresholdDbfs = -47.5f;
        s.useTruePeakForWarning = ! lufs;
        const auto o = analysisOptionsFor (s);
        EXPECT_EQ (o.mode, s.targetMode);
        EXPECT_EQ (o.silenceThresholdDbfs, -47.5f);
        EXPECT_EQ (o.measureTruePeak, ! lufs);
        EXPECT_EQ (o.gainLinear, 1.0);
        EXPECT_FALSE (o.clampToFullScale);
        EXPECT_FALSE (o.collectWaveform);
        EXPECT_EQ (o.cancelFlag, nullptr);
    }
}

TEST_F (FileAnalysisTest, AFileEndingBeforeItsHeaderLengthIsRefusedNeverPaddedWithSilence)
{
    const auto tenSeconds = sine (2, 44100, 10.0, 440.0, 0.5);
    for (auto name : { "whole.wav", "cut.wav", "few.wav", "claims.wav" })
        ASSERT_TRUE (writeAudioFile (temp.file (name), tenSeconds, 44100, 16));
    for (auto name : { "whole.flac", "cut.flac" })
        ASSERT_TRUE (writeAudioFile (temp.file (name), tenSeconds, 44100, 16));
    for (auto name : { "whole.aif", "cut.aif" })
        ASSERT_TRUE (writeAudioFile (temp.file (name), tenSeconds, 44100, 24));
    ASSERT_TRUE (writeAudioFile (temp.file ("short.wav"), sine (2, 44100, 1.0, 440.0, 0.5), 44100, 16));
    keepFirstBytes (temp.file ("cut.wav"), 100000);
    keepFirstBytes (temp.file ("few.wav"), temp.file ("few.wav").getSize() - 2); // only the last frame is short
    keepFirstBytes (temp.file ("cut.flac"), 60000);
    keepFirstBytes (temp.file ("cut.aif"), 500000);
    setWavDataSize (temp.file ("short.wav"), 0x7FFF0000); // would read as 3 hours, nearly all zeros

    for (const auto mode : { TargetMode::rms, TargetMode::lufs })
    {
        AnalysisOptions o;
        o.mode = mode;
        for (auto name : { "whole.wav", "whole.flac", "whole.aif" })
            EXPECT_TRUE (measure (temp.file (name), o).valid) << name;
        for (auto name : { "cut.wav", "few.wav", "cut.flac", "cut.aif", "short.wav" })
        {
            const auto m = measure (temp.file (name), o);
            EXPECT_FALSE (m.valid) << name;
            EXPECT_FALSE (m.silent()) << name;
            EXPECT_EQ (m.failure, MeasurementFailure::truncated) << name;
        }
    }
}

TEST_F (FileAnalysisTest, OnlyRegularFilesAreOpenedAndNoOpenBlocks)
{
    // Opening a FIFO for reading waits for a writer that never comes: it must be refused instead.
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);

    const auto m = measure (fifo);
    EXPECT_FALSE (m.valid);
    EXPECT_EQ (m.failure, MeasurementFailure::notRegularFile);
    const auto check = checkChannels (formats, fifo);
    EXPECT_FALSE (check.ok);
    EXPECT_EQ (check.failure, ChannelCheckResult::notARegularFile);
    EXPECT_EQ (measure (juce::File ("/dev/zero.wav")).failure, MeasurementFailure::fileNotFound);
}

TEST_F (FileAnalysisTest, AFileChangedSinceItWasMeasuredFailsAsChanged)
{
    const auto file = temp.file ("take.wav");
    ASSERT_TRUE (writeAudioFile (file, sine (2, 44100, 1.0, 440.0, 0.5), 44100, 16));
    const auto first = measure (file);
    ASSERT_TRUE (first.valid);
    ASSERT_TRUE (first.source.isSet());

    AnalysisOptions o;
    o.expectedSource = first.source;
    EXPECT_TRUE (measure (file, o).valid) << "the same file, untouched";

    const auto replacement = temp.file ("other.wav");
    ASSERT_TRUE (writeAudioFile (replacement, sine (2, 44100, 1.0, 440.0, 0.1), 44100, 16));
    ASSERT_TRUE (replacement.moveFileTo (file));
    const auto m = measure (file, o);
    EXPECT_FALSE (m.valid);
    EXPECT_EQ (m.failure, MeasurementFailure::changedSinceMeasured);
}

TEST_F (FileAnalysisTest, AFileCutShortWhileItIsReadFails)
{
    // Long enough that the cut lands while the meters still read; a faster machine skips.
    const auto file = temp.file ("long.flac");
    ASSERT_TRUE (writeLongStereoFile (file, 240.0, 44100.0, 16));
    std::atomic<bool> measured { false }, cutWhileReading { false };
    std::thread cutter ([&] {
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
        keepFirstBytes (file, file.getSize() / 4);
        cutWhileReading = ! measured.load();
    });
    const auto m = measure (file);
    measured = true;
    cutter.join();
    if (! cutWhileReading)
        GTEST_SKIP() << "the file was measured before the cut";
    EXPECT_FALSE (m.valid);
    EXPECT_TRUE (m.failure == MeasurementFailure::changedWhileRead || m.failure == MeasurementFailure::readFailed)
        << measurementFailureText (m.failure);
}

TEST_F (FileAnalysisTest, NonFiniteSamplesFailTheMeasurementAndLeaveNoNonNumber)
{
    const struct
    {
        const char* name;
        float value;
    } cases[] = { { "plus.wav", std::numeric_limits<float>::infinity() },
                  { "minus.wav", -std::numeric_limits<float>::infinity() },
                  { "nan.wav", std::numeric_limits<float>::quiet_NaN() } };
    for (const auto& c : cases)
    {
        auto signal = sine (2, 44100, 2.0, 440.0, 0.25);
        signal[1][30000] = c.value;
        ASSERT_TRUE (writeAudioFile (temp.file (c.name), signal, 44100, 32));
        for (const auto mode : { TargetMode::rms, TargetMode::lufs })
        {
            SCOPED_TRACE (juce::String (c.name) + " mode " + juce::String ((int) mode));
            AnalysisOptions o;
            o.mode = mode;
            const auto m = measure (temp.file (c.name), o);
            EXPECT_FALSE (m.valid);
            EXPECT_FALSE (m.silent());
            EXPECT_EQ (m.failure, MeasurementFailure::nonFiniteSamples);
            for (double v : { m.rmsLinear, m.rmsDbfs, m.lufs, m.peakLinear, m.peakDb, m.samplePeakDb })
                EXPECT_TRUE (std::isfinite (v)) << v;
        }
    }
}

TEST_F (FileAnalysisTest, AFileTheUserCannotReadSaysPermissionDenied)
{
    const auto file = temp.file ("locked.wav");
    ASSERT_TRUE (writeAudioFile (file, sine (2, 44100, 0.5, 440.0, 0.5), 44100, 16));
    ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0), 0);
    ASSERT_EQ (::chmod (temp.path().getFullPathName().toRawUTF8(), 0755), 0);

    // Root reads anything: the check runs as an unprivileged user in a child process then.
    const auto outcome = [&] {
        const auto m = measure (file);
        const auto check = checkChannels (formats, file);
        return m.failure == MeasurementFailure::permissionDenied && check.failure == ChannelCheckResult::permissionDenied ? 0 : 1;
    };
    if (::geteuid() != 0)
    {
        EXPECT_EQ (outcome(), 0);
        return;
    }
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            ::_exit (2);
        ::_exit (outcome());
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0) << "2: could not become an unprivileged user";
}
