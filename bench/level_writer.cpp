// Speed of the levelled file writer beside sox applying the same gain with dither.
//
//   bench_level_writer   seconds of audio per CPU-second for a 10-minute stereo 44.1 kHz 24-bit WAV
//                        levelled by -3.2 dB with dither to a 24-bit WAV and to a 24-bit FLAC, and
//                        for `sox in.wav -b 24 out.wav gain -3.2 dither` (and the same to FLAC) run in
//                        the same process tree; best of three runs each. Needs sox on the PATH.
//                        The source carries tags (Latin and CJK text, ReplayGain, a 300 kB cover):
//                        each of Sonalto's writes is timed with the tags carried (read from the
//                        source, written into the copy) and without.

#include "export/Export.h"
#include "export/TagFile.h"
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
        std::printf ("%-44s failed\n", what);
    else
        std::printf ("%-44s %7.1f s of audio per CPU-second  (%.3f CPU-s)\n", what, seconds / cpu, cpu);
}

juce::String lastWritten; // the copy the latest write of ours made

double ours (juce::AudioFormatManager& formats, const FileEntry& entry, const AppSettings& settings,
             const juce::String& root)
{
    const double start = ownCpuSeconds();
    const auto result = writeLevelledFile (formats, entry, settings, root, std::pow (10.0, gainDb / 20.0), nullptr);
    const double cpu = ownCpuSeconds() - start;
    if (! result.ok)
        std::printf ("write failed: %s\n", writeFailureText (result.failure).toRawUTF8());
    lastWritten = result.path;
    return result.ok ? cpu : -1.0;
}
// Tags the source as a tagging program would: text in two scripts, gain tags, a front cover.
bool tagSource (const juce::File& file)
{
    TagContents contents;
    contents.properties.replace ("TITLE", TagLib::StringList (TagLib::String ("Nocturne 夜曲", TagLib::String::UTF8)));
    contents.properties.replace ("ARTIST", TagLib::StringList (TagLib::String ("周杰伦 & The Band", TagLib::String::UTF8)));
    contents.properties.replace ("ALBUM", TagLib::StringList ("Ten Minutes"));
    contents.properties.replace ("REPLAYGAIN_TRACK_GAIN", TagLib::StringList ("-6.50 dB"));
    TagLib::ByteVector cover ("\xff\xd8\xff\xe0", 4);
    juce::Random random (7);
    for (int i = 0; i < 300 * 1024; ++i)
        cover.append ((char) random.nextInt (256));
    contents.pictures.push_back ({ cover, "image/jpeg", 3, "cover" });
    return writeTagContents (file, TagFileKind::wav, contents);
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

    if (! tagSource (source))
        return 1;
    for (const auto format : { ExportFormat::wav, ExportFormat::flac })
    {
        settings.exportFormat = format;
        const char* name = format == ExportFormat::wav ? "WAV" : "FLAC";
        settings.keepTags = true;
        const double tagged = bestOf ([&] { return ours (formats, entry, settings, root); });
        settings.keepTags = false;
        const double plain = bestOf ([&] { return ours (formats, entry, settings, root); });
        report (("Sonalto, 24-bit " + std::string (name) + ", gain + dither, tags").c_str(), tagged);
        report (("Sonalto, 24-bit " + std::string (name) + ", gain + dither, no tags").c_str(), plain);
        if (tagged > 0.0 && plain > 0.0)
            std::printf ("%-44s %+.2f %% (%+.1f ms)\n", "  difference, tags - no tags", 100.0 * (tagged - plain) / plain,
                         1000.0 * (tagged - plain));
        // The tag step alone, on fresh untagged copies: reading the source's tags, writing them in.
        const juce::File copy (lastWritten); // untagged: the last write was without tags
        const auto fresh = temp.file ("untagged-copy");
        if (! copy.copyFileTo (fresh))
            return 1;
        const double step = bestOf ([&] {
            fresh.copyFileTo (copy);
            const double start = ownCpuSeconds();
            const bool ok = carryTags (source, "WAV file", copy, format) == TagCarryResult::carried;
            return ok ? ownCpuSeconds() - start : 1e30;
        });
        std::printf ("%-44s %7.2f ms CPU per copy, %.2f %% of the untagged write\n", "  the tag step alone", 1000.0 * step,
                     100.0 * step / plain);
    }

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
