#pragma once

// Generated stand-ins for real program material, for comparing the loudness's course with a
// reference: music-like pink noise whose level moves between sections over a beat, speech-like
// syllables in words and sentences with pauses of room tone between them, and a long piece that
// starts with a quiet intro. Each is written block by block, so a long one never sits in memory.

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <functional>
#include <memory>

namespace material
{
/** Paul Kellet's refined pink filter: white noise in, pink noise out. */
class PinkFilter
{
public:
    double next (double white) noexcept
    {
        b0 = 0.99886 * b0 + white * 0.0555179;
        b1 = 0.99332 * b1 + white * 0.0750759;
        b2 = 0.96900 * b2 + white * 0.1538520;
        b3 = 0.86650 * b3 + white * 0.3104856;
        b4 = 0.55000 * b4 + white * 0.5329522;
        b5 = -0.7616 * b5 - white * 0.0168980;
        const double pink = b0 + b1 + b2 + b3 + b4 + b5 + b6 + white * 0.5362;
        b6 = white * 0.115926;
        return pink;
    }

private:
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
};

/** Pink noise from uniform white noise, about -12 dBFS RMS. */
class PinkNoise
{
public:
    explicit PinkNoise (juce::int64 seed) : random (seed) {}

    float next() noexcept { return (float) (filter.next (random.nextDouble() * 2.0 - 1.0) * 0.11); }

private:
    juce::Random random;
    PinkFilter filter;
};

inline double gainOf (double db) { return std::pow (10.0, db / 20.0); }

/** Fills left and right with the next n frames. */
using Generator = std::function<void (float* left, float* right, int n)>;

/** Writes seconds of a generator into a 24-bit stereo file. */
inline bool write (const juce::File& file, double seconds, double sampleRate, const Generator& generate)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    file.deleteFile();
    auto stream = std::make_unique<juce::FileOutputStream> (file);
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr || ! stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, 2, 24, {}, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    juce::AudioBuffer<float> buffer (2, 8192);
    for (juce::int64 done = 0, total = (juce::int64) (seconds * sampleRate); done < total;)
    {
        const int n = (int) std::min<juce::int64> (8192, total - done);
        generate (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
        if (! writer->writeFromAudioSampleBuffer (buffer, 0, n))
            return false;
        done += n;
    }
    return true;
}

/** Music-like: stereo pink noise (a shared part and one per side) in sections of 6 to 24 s, each
    at its own level between lowDb and highDb with 1.5 s ramps between them, under a beat that
    dips and rises twice a second. */
inline Generator musicLike (double sampleRate, juce::int64 seed, double lowDb, double highDb)
{
    struct State
    {
        PinkNoise common, left, right;
        juce::Random random;
        double from = 0, to = 0, sectionLeft = 0, ramp = 0, t = 0;
    };
    auto s = std::make_shared<State> (State { PinkNoise (seed), PinkNoise (seed + 1), PinkNoise (seed + 2), juce::Random (seed + 3) });
    s->to = s->from = lowDb + (highDb - lowDb) * s->random.nextDouble();
    return [s, sampleRate, lowDb, highDb] (float* l, float* r, int n) {
        const double dt = 1.0 / sampleRate;
        for (int i = 0; i < n; ++i)
        {
            if (s->sectionLeft <= 0.0)
            {
                s->from = s->to;
                s->to = lowDb + (highDb - lowDb) * s->random.nextDouble();
                s->sectionLeft = 6.0 + 18.0 * s->random.nextDouble();
                s->ramp = 0.0;
            }
            s->ramp = std::min (1.0, s->ramp + dt / 1.5);
            const double db = s->from + (s->to - s->from) * s->ramp;
            const double beat = std::fmod (s->t, 0.5);
            const double g = gainOf (db + 12.0) * (0.55 + 0.45 * std::exp (-beat * 10.0));
            const float c = s->common.next();
            l[i] = (float) (g * (0.8 * c + 0.45 * s->left.next()));
            r[i] = (float) (g * (0.8 * c + 0.45 * s->right.next()));
            s->sectionLeft -= dt;
            s->t += dt;
        }
    };
}

/** Speech-like: voiced syllables of 100 to 280 ms (a buzz at 90 to 230 Hz under a noise hiss)
    with gaps of 30 to 120 ms, two to five to a word, 80 to 250 ms between words, five to twelve
    words to a sentence, each sentence 4 dB either side of -26 dBFS, and 0.5 to 2.5 s of room
    tone at -68 dBFS between sentences. */
inline Generator speechLike (double sampleRate, juce::int64 seed)
{
    struct State
    {
        juce::Random random;
        PinkNoise hiss, room;
        int syllablesLeft = 0, wordsLeft = 0;
        double phase = 0, f0 = 120, sentenceDb = -26, syllable = 0, syllableLength = 0, silenceLeft = 0;
        bool voiced = false;
    };
    auto s = std::make_shared<State> (State { juce::Random (seed), PinkNoise (seed + 1), PinkNoise (seed + 2) });
    return [s, sampleRate] (float* l, float* r, int n) {
        const double dt = 1.0 / sampleRate;
        auto& rnd = s->random;
        for (int i = 0; i < n; ++i)
        {
            if (! s->voiced && s->silenceLeft <= 0.0)
            {
                if (s->syllablesLeft == 0 && s->wordsLeft == 0)
                {
                    s->wordsLeft = 5 + rnd.nextInt (8);
                    s->sentenceDb = -26.0 + 8.0 * (rnd.nextDouble() - 0.5);
                }
                if (s->syllablesLeft == 0)
                {
                    s->syllablesLeft = 2 + rnd.nextInt (4);
                    --s->wordsLeft;
                }
                --s->syllablesLeft;
                s->voiced = true;
                s->syllable = 0.0;
                s->syllableLength = 0.10 + 0.18 * rnd.nextDouble();
                s->f0 = 90.0 + 140.0 * rnd.nextDouble();
            }
            double x = 0.0;
            if (s->voiced)
            {
                const double shape = std::sin (juce::MathConstants<double>::pi * s->syllable / s->syllableLength);
                double buzz = 0.0;
                for (int k = 1; k <= 12; ++k)
                    buzz += std::sin (s->phase * k) / k;
                s->phase += juce::MathConstants<double>::twoPi * s->f0 * dt;
                if (s->phase > juce::MathConstants<double>::twoPi * 1000.0)
                    s->phase -= juce::MathConstants<double>::twoPi * 1000.0;
                x = gainOf (s->sentenceDb + 9.0) * shape * shape * (0.35 * buzz + 0.6 * s->hiss.next());
                s->syllable += dt;
                if (s->syllable >= s->syllableLength)
                {
                    s->voiced = false;
                    s->silenceLeft = s->syllablesLeft > 0 ? 0.03 + 0.09 * rnd.nextDouble()
                                   : s->wordsLeft > 0     ? 0.08 + 0.17 * rnd.nextDouble()
                                                          : 0.5 + 2.0 * rnd.nextDouble();
                }
            }
            else
                s->silenceLeft -= dt;
            const double room = gainOf (-68.0 + 12.0) * s->room.next();
            l[i] = (float) (x + room);
            r[i] = (float) (0.9 * x + room);
        }
    };
}

/** A quiet intro of introSeconds (music-like between -46 and -38 dBFS), then music between -28
    and -14 dBFS. */
inline Generator quietIntro (double sampleRate, juce::int64 seed, double introSeconds)
{
    auto intro = musicLike (sampleRate, seed, -46.0, -38.0);
    auto body = musicLike (sampleRate, seed + 10, -28.0, -14.0);
    auto done = std::make_shared<juce::int64> (0);
    const auto introFrames = (juce::int64) (introSeconds * sampleRate);
    return [=] (float* l, float* r, int n) {
        const int quiet = (int) juce::jlimit<juce::int64> (0, n, introFrames - *done);
        if (quiet > 0)
            intro (l, r, quiet);
        if (quiet < n)
            body (l + quiet, r + quiet, n - quiet);
        *done += n;
    };
}
} // namespace material
