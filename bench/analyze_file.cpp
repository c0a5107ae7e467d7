// Measuring speed and memory of one file's analysis.
//
//   bench_analyze_file            seconds of audio per CPU-second for a 10-minute stereo 44.1 kHz
//                                 24-bit WAV and FLAC (LUFS with true peak; RMS without), beside
//                                 the decoder alone (the same reads, nothing measured) and
//                                 libebur128 (integrated loudness and true peak, one thread) fed
//                                 from the same decoder when it is available; best of three each
//   bench_analyze_file --memory   peak resident growth while measuring a one-hour stereo file

#include "analysis/Analysis.h"
#include "support/ProcessUsage.h"
#include "support/TestAudio.h"

#if __has_include(<ebur128.h>)
 #include <ebur128.h>
 #define SONALTO_HAVE_EBUR128 1
#endif

#include <cstdio>
#include <functional>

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
    rms.mode = 0;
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
