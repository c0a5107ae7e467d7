// Measuring speed and memory of one file's analysis.
//
//   bench_analyze_file            seconds of audio per CPU-second for a 10-minute stereo 44.1 kHz
//                                 24-bit WAV and FLAC (LUFS with true peak; RMS without), beside
//                                 the decoder alone (the same reads, nothing measured) and
//                                 libebur128 (integrated loudness and true peak, one thread) fed
//                                 from the same decoder when it is available; best of three each
//                                 The loudness range and the two maxima: what computing them
//                                 costs beside the whole LUFS + true peak analysis, and each
//                                 figure beside libebur128's on the same files (10 minutes of
//                                 tone and noise, Tech 3342's stepped tones, noise stepping every
//                                 1.7 s, and program material: music-like pink noise in sections
//                                 over a beat, speech-like syllables with pauses, ten minutes
//                                 with a quiet intro). libebur128 1.2.6 takes a short-term window
//                                 for its loudness range once a second, where Tech 3342 asks for
//                                 at least ten a second (which Sonalto takes): its short-term
//                                 loudness read every 100 ms and gated as Tech 3342 says is
//                                 printed beside it, to tell that step from any other difference
//   bench_analyze_file --memory   peak resident growth while measuring a one-hour stereo file

#include "ProgramMaterial.h"
#include "analysis/Analysis.h"
#include "support/ProcessUsage.h"
#include "support/TestAudio.h"

#if __has_include(<ebur128.h>)
 #include <ebur128.h>
 #define SONALTO_HAVE_EBUR128 1
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace
{
constexpr double sampleRate = 44100.0;

constexpr int runs = 3;

// The best of a few runs: a loaded machine only ever makes a run slower.
double audioSecondsPerCpuSecond (double audioSeconds, const std::function<void()>& work)
{
    double best = 0.0;
    for (int i = 0; i < runs; ++i)
    {
        const double start = ownCpuSeconds();
        work();
        best = std::max (best, audioSeconds / (ownCpuSeconds() - start));
    }
    return best;
}

// Reads the whole file in the analysis's blocks and does nothing else with it.
void decodeOnly (juce::AudioFormatManager& formats, const juce::File& file)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, 65536);
    for (juce::int64 p = 0; p < reader->lengthInSamples; p += 65536)
    {
        const int n = (int) std::min<juce::int64> (65536, reader->lengthInSamples - p);
        reader->read (&buffer, 0, n, p, true, true);
    }
}

#if SONALTO_HAVE_EBUR128
// The reference implementation fed from the same JUCE decoder in the same 65536-frame blocks.
double ebur128Lufs (const juce::File& file, double& truePeak)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    auto* state = ebur128_init (2, (unsigned long) reader->sampleRate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    juce::AudioBuffer<float> buffer (2, 65536);
    std::vector<float> interleaved (2 * 65536);
    for (juce::int64 p = 0; p < reader->lengthInSamples; p += 65536)
    {
        const int n = (int) std::min<juce::int64> (65536, reader->lengthInSamples - p);
        reader->read (&buffer, 0, n, p, true, true);
        for (int i = 0; i < n; ++i)
            for (int ch = 0; ch < 2; ++ch)
                interleaved[(size_t) (2 * i + ch)] = buffer.getSample (ch, i);
        ebur128_add_frames_float (state, interleaved.data(), (size_t) n);
    }
    double lufs = 0, tp0 = 0, tp1 = 0;
    ebur128_loudness_global (state, &lufs);
    ebur128_true_peak (state, 0, &tp0);
    ebur128_true_peak (state, 1, &tp1);
    truePeak = std::max (tp0, tp1);
    ebur128_destroy (&state);
    return lufs;
}
#endif

// The figures of the loudness's course from libebur128: its loudness range, and the maxima of
// its momentary and short-term loudness read after every 100 ms once their window is full (the
// windows Sonalto's meter steps through).
struct Course
{
    double range = 0, maxMomentary = -100, maxShortTerm = -100;
    double rangeAt10Hz = 0; // from the short-term loudness read every 100 ms
};

// Tech 3342's range of short-term loudness values: those at or above -70 LUFS and at most 20 LU
// under their mean energy, from the 10th to the 95th percentile.
double tech3342Range (const std::vector<double>& shortTermLufs)
{
    std::vector<double> energies;
    for (const double l : shortTermLufs)
        if (l >= -70.0)
            energies.push_back (std::pow (10.0, (l + 0.691) / 10.0));
    if (energies.empty())
        return 0.0;
    double mean = 0.0;
    for (const double e : energies)
        mean += e / (double) energies.size();
    std::vector<double> gated;
    for (const double e : energies)
        if (e >= mean * 0.01)
            gated.push_back (e);
    std::sort (gated.begin(), gated.end());
    const auto percentile = [&] (double p) { return gated[(size_t) ((double) (gated.size() - 1) * p + 0.5)]; };
    return 10.0 * std::log10 (percentile (0.95) / percentile (0.10));
}

#if SONALTO_HAVE_EBUR128
Course ebur128Course (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    const int channels = (int) reader->numChannels;
    const int step = (int) std::llround (reader->sampleRate * 0.1);
    auto* state = ebur128_init ((unsigned) channels, (unsigned long) reader->sampleRate,
                                EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_LRA);
    juce::AudioBuffer<float> buffer (channels, step);
    std::vector<float> interleaved ((size_t) (channels * step));
    Course course;
    std::vector<double> shortTerm;
    int steps = 0;
    for (juce::int64 p = 0; p + step <= reader->lengthInSamples; p += step)
    {
        reader->read (&buffer, 0, step, p, true, true);
        for (int i = 0; i < step; ++i)
            for (int ch = 0; ch < channels; ++ch)
                interleaved[(size_t) (channels * i + ch)] = buffer.getSample (ch, i);
        ebur128_add_frames_float (state, interleaved.data(), (size_t) step);
        double m = 0, s = 0;
        if (++steps >= 4 && ebur128_loudness_momentary (state, &m) == EBUR128_SUCCESS)
            course.maxMomentary = std::max (course.maxMomentary, m);
        if (steps >= 30 && ebur128_loudness_shortterm (state, &s) == EBUR128_SUCCESS)
        {
            course.maxShortTerm = std::max (course.maxShortTerm, s);
            shortTerm.push_back (s);
        }
    }
    ebur128_loudness_range (state, &course.range);
    course.rangeAt10Hz = tech3342Range (shortTerm);
    ebur128_destroy (&state);
    return course;
}
#endif

// The meter fed the whole file in memory, then only its finish timed: the gating and the course
// figures, all of what the three figures add to an analysis (the per-sample work is unchanged).
double finishSeconds (const juce::File& file, LoudnessResult& result)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    LoudnessMeter meter ((int) reader->numChannels, reader->sampleRate);
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, 65536);
    for (juce::int64 p = 0; p < reader->lengthInSamples; p += 65536)
    {
        const int n = (int) std::min<juce::int64> (65536, reader->lengthInSamples - p);
        reader->read (&buffer, 0, n, p, true, true);
        meter.process (buffer.getArrayOfReadPointers(), n);
    }
    double best = 1e9;
    for (int i = 0; i < runs; ++i)
    {
        const double start = ownCpuSeconds();
        result = meter.finish();
        best = std::min (best, ownCpuSeconds() - start);
    }
    return best;
}

// Tech 3342's fourth generated signal: 20 s each at -50, -35, -20, -35 and -50 dBFS.
bool writeSteppedTones (const juce::File& file)
{
    Signal signal (2);
    for (const double dbfs : { -50.0, -35.0, -20.0, -35.0, -50.0 })
    {
        const auto part = sine (2, sampleRate, 20.0, 1000.0, std::pow (10.0, dbfs / 20.0));
        for (size_t ch = 0; ch < 2; ++ch)
            signal[ch].insert (signal[ch].end(), part[ch].begin(), part[ch].end());
    }
    return writeAudioFile (file, signal, sampleRate, 24);
}

// Three minutes of noise whose level jumps every 1.7 s to a random one between -45 and -10 dBFS:
// a wide loudness range whose windows straddle the jumps in every phase.
bool writeDynamicNoise (const juce::File& file)
{
    juce::Random random (0x5eed);
    const int frames = (int) (180.0 * sampleRate);
    const int segment = (int) (1.7 * sampleRate);
    Signal signal (2, std::vector<float> ((size_t) frames));
    float gain = 0.0f;
    for (int i = 0; i < frames; ++i)
    {
        if (i % segment == 0)
            gain = std::pow (10.0f, (-45.0f + 35.0f * random.nextFloat()) / 20.0f);
        for (auto& channel : signal)
            channel[(size_t) i] = gain * (2.0f * random.nextFloat() - 1.0f);
    }
    return writeAudioFile (file, signal, sampleRate, 24);
}

/** How far one file's figures are from libebur128's: the two maxima, its own range (short-term
    windows once a second), and the range of its short-term loudness read every 100 ms. */
struct CourseDifference
{
    double maxima = 0, range = 0, rangeAt10Hz = 0;
};

CourseDifference printCourse (const juce::File& file, double lufsSeconds)
{
    CourseDifference difference;
    LoudnessResult r;
    const double finish = finishSeconds (file, r);
    std::printf ("%-16s course: range %.2f LU, max momentary %.2f, max short-term %.2f LUFS",
                 file.getFileName().toRawUTF8(), r.loudnessRange, r.maxMomentary, r.maxShortTerm);
    if (lufsSeconds > 0)
        std::printf ("; finish %.2f ms, %.2f%% of the LUFS + true peak analysis", finish * 1000.0, 100.0 * finish / lufsSeconds);
    std::printf ("\n");
#if SONALTO_HAVE_EBUR128
    const auto ref = ebur128Course (file);
    const double worst = std::max ({ std::abs (r.loudnessRange - ref.range), std::abs (r.maxMomentary - ref.maxMomentary),
                                     std::abs (r.maxShortTerm - ref.maxShortTerm) });
    std::printf ("%-16s libebur128: range %.2f LU, max momentary %.2f, max short-term %.2f LUFS; largest difference "
                 "%.3f LU (%s 0.1)\n",
                 "", ref.range, ref.maxMomentary, ref.maxShortTerm, worst, worst <= 0.1 ? "within" : "OUTSIDE");
    std::printf ("%-16s libebur128's short-term loudness every 100 ms, gated as Tech 3342: range %.2f LU (%+.3f LU "
                 "from Sonalto's)\n",
                 "", ref.rangeAt10Hz, ref.rangeAt10Hz - r.loudnessRange);
    difference.maxima = std::max (std::abs (r.maxMomentary - ref.maxMomentary), std::abs (r.maxShortTerm - ref.maxShortTerm));
    difference.range = std::abs (r.loudnessRange - ref.range);
    difference.rangeAt10Hz = std::abs (r.loudnessRange - ref.rangeAt10Hz);
#endif
    return difference;
}

int runSpeed (const TempFolder& temp)
{
    const double seconds = 600.0;
    const auto wav = temp.file ("ten-minutes.wav");
    const auto flac = temp.file ("ten-minutes.flac");
    if (! writeLongStereoFile (wav, seconds, sampleRate, 24) || ! writeLongStereoFile (flac, seconds, sampleRate, 24))
        return 1;

    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    AnalysisOptions lufs;
    AnalysisOptions rms;
    rms.mode = TargetMode::rms;
    rms.measureTruePeak = false;

    for (const auto& file : { wav, flac })
    {
        LevelMeasurement m;
        const auto name = file.getFileExtension().substring (1).toUpperCase();
        const double decodeSpeed = audioSecondsPerCpuSecond (seconds, [&] { decodeOnly (formats, file); });
        std::printf ("%-4s decoding alone   : %7.1f s of audio per CPU-second\n", name.toRawUTF8(), decodeSpeed);
        const double lufsSpeed = audioSecondsPerCpuSecond (seconds, [&] { m = analyzeFile (formats, file, lufs); });
        std::printf ("%-4s LUFS + true peak : %7.1f s of audio per CPU-second  (%.2f LUFS, %.2f dBTP; %.2fx the "
                     "decoder's time)\n",
                     name.toRawUTF8(), lufsSpeed, m.lufs, m.peakDb, decodeSpeed / lufsSpeed);
        printCourse (file, seconds / lufsSpeed);
        const double rmsSpeed = audioSecondsPerCpuSecond (seconds, [&] { m = analyzeFile (formats, file, rms); });
        std::printf ("%-4s RMS, sample peak : %7.1f s of audio per CPU-second  (%.2f dBFS)\n", name.toRawUTF8(),
                     rmsSpeed, m.rmsDbfs);
#if SONALTO_HAVE_EBUR128
        double lufsRef = 0, tpRef = 0;
        const double refSpeed = audioSecondsPerCpuSecond (seconds, [&] { lufsRef = ebur128Lufs (file, tpRef); });
        std::printf ("%-4s libebur128 I + TP: %7.1f s of audio per CPU-second  (%.2f LUFS, %.2f dBTP; Sonalto %.2fx "
                     "its speed)\n",
                     name.toRawUTF8(), refSpeed, lufsRef, 20 * std::log10 (tpRef), lufsSpeed / refSpeed);
#endif
    }
    const auto steps = temp.file ("tech3342-steps.wav");
    if (! writeSteppedTones (steps))
        return 1;
    printCourse (steps, 0.0);
    const auto dynamic = temp.file ("dynamic-noise.wav");
    if (! writeDynamicNoise (dynamic))
        return 1;
    printCourse (dynamic, 0.0);

    // Program material, a few pieces of each kind: how far libebur128's range lies from Sonalto's
    // depends on where its once-a-second windows happen to fall.
    struct Piece
    {
        juce::String name;
        double seconds;
        material::Generator generate;
    };
    std::vector<Piece> pieces;
    for (const int seed : { 11, 12, 13 })
        pieces.push_back ({ "music-like-" + juce::String (seed), 240.0, material::musicLike (sampleRate, seed, -32.0, -14.0) });
    for (const int seed : { 23, 24, 25 })
        pieces.push_back ({ "speech-like-" + juce::String (seed), 180.0, material::speechLike (sampleRate, seed) });
    pieces.push_back ({ "quiet-intro", 600.0, material::quietIntro (sampleRate, 37, 45.0) });
    CourseDifference worst;
    for (const auto& piece : pieces)
    {
        const auto file = temp.file (piece.name + ".wav");
        if (! material::write (file, piece.seconds, sampleRate, piece.generate))
            return 1;
        const auto m = analyzeFile (formats, file, lufs);
        std::printf ("%-16s %.0f s, %.2f LUFS integrated, %.2f dBTP\n", file.getFileName().toRawUTF8(), piece.seconds, m.lufs,
                     m.peakDb);
        const auto d = printCourse (file, 0.0);
        worst = { std::max (worst.maxima, d.maxima), std::max (worst.range, d.range), std::max (worst.rangeAt10Hz, d.rangeAt10Hz) };
    }
#if SONALTO_HAVE_EBUR128
    std::printf ("program material, largest differences from libebur128: maxima %.3f LU, range %.3f LU (its 1 s step), "
                 "range of its short-term loudness every 100 ms %.3f LU\n",
                 worst.maxima, worst.range, worst.rangeAt10Hz);
#endif
    return 0;
}

int runMemory (const TempFolder& temp)
{
    const auto hour = temp.file ("one-hour.wav");
    if (! writeLongStereoFile (hour, 3600.0, sampleRate, 16))
        return 1;
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    AnalysisOptions options;
    options.collectWaveform = true;

    // Reset the high-water mark so only the analysis counts.
    resetPeakResident();
    const long before = processStatusKb ("VmRSS:");
    const auto m = analyzeFile (formats, hour, options);
    const long peak = processStatusKb ("VmHWM:");
    std::printf ("one-hour stereo WAV: %.2f LUFS; resident before %ld kB, peak during analysis %ld kB (+%ld kB)\n",
                 m.lufs, before, peak, peak - before);
    return m.valid ? 0 : 1;
}
} // namespace

int main (int argc, char* argv[])
{
    TempFolder temp;
    const bool memory = argc > 1 && juce::String (argv[1]) == "--memory";
    return memory ? runMemory (temp) : runSpeed (temp);
}
