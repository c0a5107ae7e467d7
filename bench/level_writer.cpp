// Speed of the levelled file writer beside sox applying the same gain with dither.
//
//   bench_level_writer   seconds of audio per CPU-second for a 10-minute stereo 44.1 kHz 24-bit WAV
//                        levelled by -3.2 dB with dither to a 24-bit WAV and to a 24-bit FLAC, and
//                        for `sox in.wav -b 24 out.wav gain -3.2 dither` (and the same to FLAC) run in
//                        the same process tree; best of three runs each. Needs sox on the PATH.

#include "export/Export.h"
#include "support/ProcessUsage.h"
#include "support/TestAudio.h"
#include "texts/FailureTexts.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <functional>

extern char** environ;

namespace
{
constexpr double sampleRate = 44100.0;
constexpr double seconds = 600.0;
constexpr double gainDb = -3.2;
constexpr int runs = 3;

// CPU seconds (user + system) of one run of the command, or a negative number when it failed.
double childCpuSeconds (const std::vector<std::string>& command)
{
    std::vector<char*> argv;
    for (const auto& argument : command)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);
    pid_t pid = 0;
    if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1.0;
    int status = 0;
    rusage usage {};
    if (wait4 (pid, &status, 0, &usage) != pid || ! WIFEXITED (status) || WEXITSTATUS (status) != 0)
        return -1.0;
    return cpuSecondsOf (usage);
}

double bestOf (const std::function<double()>& oneRun)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i)
        best = std::min (best, oneRun());
    return best;
}

void report (const char* what, double cpu)
{
    if (cpu <= 0.0)
        std::printf ("%-34s failed\n", what);
    else
        std::printf ("%-34s %7.1f s of audio per CPU-second  (%.2f CPU-s)\n", what, seconds / cpu, cpu);
}

double ours (juce::AudioFormatManager& formats, const FileEntry& entry, const AppSettings& settings,
             const juce::String& root)
{
    const double start = ownCpuSeconds();
    const auto result = writeLevelledFile (formats, entry, settings, root, std::pow (10.0, gainDb / 20.0), nullptr);
    const double cpu = ownCpuSeconds() - start;
    if (! result.ok)
        std::printf ("write failed: %s\n", writeFailureText (result.failure).toRawUTF8());
    return result.ok ? cpu : -1.0;
}
} // namespace

int main()
{
    TempFolder temp;
    const auto source = temp.file ("Album/ten-minutes.wav");
    source.getParentDirectory().createDirectory();
    if (! writeLongStereoFile (source, seconds, sampleRate, 24))
        return 1;

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    FileEntry entry;
    entry.file = source;
    entry.relativePath = source.getFileName();
    AppSettings settings;
    settings.exportBitDepth = AppSettings::bitDepth24;
    settings.ditherOnExport = true;
    const auto root = source.getParentDirectory().getFullPathName();

    settings.exportFormat = ExportFormat::wav;
    report ("Sonalto, 24-bit WAV, gain + dither", bestOf ([&] { return ours (formats, entry, settings, root); }));
    settings.exportFormat = ExportFormat::flac;
    report ("Sonalto, 24-bit FLAC, gain + dither", bestOf ([&] { return ours (formats, entry, settings, root); }));

    const auto in = source.getFullPathName().toStdString();
    const auto gain = juce::String (gainDb, 1).toStdString();
    const auto soxWav = temp.file ("sox.wav").getFullPathName().toStdString();
    const auto soxFlac = temp.file ("sox.flac").getFullPathName().toStdString();
    report ("sox, 24-bit WAV, gain + dither",
            bestOf ([&] { return childCpuSeconds ({ "sox", in, "-b", "24", soxWav, "gain", gain, "dither" }); }));
    report ("sox, 24-bit FLAC, gain + dither",
            bestOf ([&] { return childCpuSeconds ({ "sox", in, "-b", "24", soxFlac, "gain", gain, "dither" }); }));
    return 0;
}
