// The analysis job over a batch: 16 three-minute stereo 44.1 kHz 24-bit WAV files, measured with
// up to 8 workers and with 1, from one run; and the peak resident size for a batch of N entries.
//
//   bench_runner_batch                 speed-up of 8 workers over 1, seconds of audio per wall-second
//   bench_runner_batch --entries N     peak resident size analysing N entries (the 16 files repeated)

#include "analysis/Analysis.h"
#include "jobs/BackgroundJobRunner.h"
#include "support/MessageLoop.h"
#include "support/ProcessUsage.h"
#include "support/TestAudio.h"

#include <cstdio>

namespace
{
constexpr int numFiles = 16;
constexpr double fileSeconds = 180.0;

std::vector<FileEntry> makeBatch (const TempFolder& temp, int entries)
{
    std::vector<juce::File> files;
    for (int i = 0; i < numFiles; ++i)
    {
        const auto file = temp.file ("batch/f" + juce::String (i) + ".wav");
        // Each file its own frequency and level, written once.
        if (! writeAudioFile (file, sine (2, 44100, fileSeconds, 200.0 + 37.0 * i, 0.05 + 0.01 * i), 44100, 24))
            return {};
        files.push_back (file);
    }
    std::vector<FileEntry> batch ((size_t) entries);
    for (int i = 0; i < entries; ++i)
        batch[(size_t) i].file = files[(size_t) (i % numFiles)];
    return batch;
}

double analyseSeconds (int maxWorkers, const std::vector<FileEntry>& batch)
{
    AppSettings settings;
    settings.targetMode = TargetMode::lufs;
    BackgroundJobRunner runner (maxWorkers);
    bool finished = false;
    const double start = juce::Time::getMillisecondCounterHiRes();
    runner.startAnalysis (settings, batch, {}, {}, [&] (std::vector<FileEntry>) { finished = true; });
    runMessageLoopUntil ([&] { return finished; }, 3600 * 1000);
    return (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
}
} // namespace

int main (int argc, char* argv[])
{
    becomeMessageThread();
    TempFolder temp;
    if (argc > 2 && juce::String (argv[1]) == "--entries")
    {
        const int entries = juce::String (argv[2]).getIntValue();
        const auto batch = makeBatch (temp, entries);
        // Forget the writing's high-water mark so only the job counts.
        resetPeakResident();
        const long beforeKb = processStatusKb ("VmHWM:");
        const double seconds = analyseSeconds (8, batch);
        std::printf ("%d entries: peak resident %ld kB (%ld kB before the job), %.1f s\n", entries, processStatusKb ("VmHWM:"),
                     beforeKb, seconds);
        return 0;
    }

    const auto batch = makeBatch (temp, numFiles);
    const int workers = BackgroundJobRunner::workerCountFor (numFiles);
    const double one = analyseSeconds (1, batch);
    const double many = analyseSeconds (8, batch);
    const double audio = numFiles * fileSeconds;
    std::printf ("16 x 3 min stereo 24-bit WAV, LUFS + true peak:\n");
    std::printf ("  1 worker : %6.2f s wall, %7.1f s of audio per wall-second\n", one, audio / one);
    std::printf ("  %d workers: %6.2f s wall, %7.1f s of audio per wall-second\n", workers, many, audio / many);
    std::printf ("  speed-up %.2f x with %d workers (goal: at least %.1f x)\n", one / many, workers, 0.8 * workers);
    return 0;
}
