#include "analysis/Analysis.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace
{
// Encodes a WAV with the lame command-line encoder (installed by scripts/install-deps).
bool encodeMp3 (const juce::File& wav, const juce::File& mp3, const juce::StringArray& options)
{
    juce::StringArray command { "lame", "--quiet" };
    command.addArray (options);
    command.add (wav.getFullPathName());
    command.add (mp3.getFullPathName());
    juce::ChildProcess lame;
    return lame.start (command) && lame.waitForProcessToFinish (60000) && lame.getExitCode() == 0 && mp3.existsAsFile();
}

Signal noiseBurst (int frames)
{
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.4f, 0.4f);
    Signal s (2, std::vector<float> ((size_t) frames, 0.0f));
    for (int i = 0; i < frames; ++i)
        s[0][(size_t) i] = s[1][(size_t) i] = noise (random);
    return s;
}

// The lag (decoded minus source, in samples) that matches the two best over a stretch of the middle.
int bestLag (const std::vector<float>& source, const std::vector<float>& decoded)
{
    const int from = 8192, span = 8192;
    int best = 0;
    double bestScore = -1.0e300;
    for (int lag = -2048; lag <= 2048; ++lag)
    {
        double score = 0.0;
        for (int i = from; i < from + span; ++i)
            if (const int j = i + lag; j >= 0 && j < (int) decoded.size())
                score += (double) source[(size_t) i] * decoded[(size_t) j];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}

std::vector<float> readThrough (juce::AudioFormatManager& formats, const juce::File& file, juce::int64& length)
{
    SourceReader source (formats, file);
    EXPECT_EQ (source.problem(), SourceProblem::none);
    if (source.reader() == nullptr)
        return {};
    length = source.reader()->lengthInSamples;
    juce::AudioBuffer<float> buffer (2, (int) length);
    source.reader()->read (&buffer, 0, (int) length, 0, true, true);
    return { buffer.getReadPointer (0), buffer.getReadPointer (0) + length };
}
} // namespace

TEST (Mp3GaplessTest, AnMp3ReadsAsLongAsItsSourceAndAlignedWithIt)
{
    TempFolder temp;
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    const int frames = 44100 + 333; // no whole number of MP3 frames
    const auto signal = noiseBurst (frames);
    const auto wav = temp.file ("source.wav");
    ASSERT_TRUE (writeAudioFile (wav, signal, 44100, 16));

    const struct
    {
        const char* name;
        juce::StringArray options;
        bool tagged;
    } cases[] = { { "vbr.mp3", { "-V", "2" }, true }, { "cbr.mp3", { "-b", "192" }, true },
                  { "untagged.mp3", { "-b", "192", "-t" }, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto mp3 = temp.file (c.name);
        ASSERT_TRUE (encodeMp3 (wav, mp3, c.options)) << "lame is needed (scripts/install-deps installs it)";
        juce::int64 length = 0;
        const auto decoded = readThrough (formats, mp3, length);
        if (c.tagged)
        {
            // The LAME header gives the encoder's delay and padding: exactly the source's samples.
            EXPECT_EQ (length, frames);
            EXPECT_EQ (bestLag (signal[0], decoded), 0);
        }
        else
        {
            // Without a header only the decoder's own delay is known and taken off: the encoder's
            // 576 samples stay at the start.
            EXPECT_EQ (bestLag (signal[0], decoded), 576);
        }
    }
}
