#include "cli/AnalyzeCommand.h"

#include "analysis/Analysis.h"
#include "batch/LevelFloor.h"
#include "cli/OptionRange.h"
#include "cli/TextTable.h"
#include "texts/FailureTexts.h"

#include <algorithm>
#include <iomanip>
#include <sstream>
#include <thread>

namespace
{
const char* const usageText =
    "Usage: sonalto-cli analyze [options] FILE...\n"
    "\n"
    "Measures each file and prints one result per file, in the order given.\n"
    "\n"
    "Options:\n"
    "  --lufs            integrated loudness, BS.1770 gated (default)\n"
    "  --rms             RMS level of the samples above the silence threshold\n"
    "  --threshold DB    silence threshold in dBFS, at most 0 (default -60)\n"
    "  --no-true-peak    report the sample peak instead of the true peak\n"
    "  --json            one JSON object per line: \"file\" and every measured field\n"
    "  --help            this text\n"
    "\n"
    "In loudness mode the table and the JSON also give the loudness range (EBU Tech 3342, LU)\n"
    "and the maximum momentary (400 ms) and short-term (3 s) loudness.\n"
    "\n"
    "Exit status: 0 when every file was measured, 1 when any was not, 2 for a usage error.\n";

struct AnalyzeRequest
{
    AnalysisOptions options;
    bool json = false;
    bool help = false;
    juce::StringArray files;
};

// Returns an empty string on success, else the one-line reason.
juce::String parseArguments (const juce::StringArray& args, AnalyzeRequest& request)
{
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i)
    {
        const auto& a = args[i];
        if (optionsEnded || ! a.startsWith ("-") || a == "-")
            request.files.add (a);
        else if (a == "--")
            optionsEnded = true;
        else if (a == "--lufs")
            request.options.mode = TargetMode::lufs;
        else if (a == "--rms")
            request.options.mode = TargetMode::rms;
        else if (a == "--no-true-peak")
            request.options.measureTruePeak = false;
        else if (a == "--json")
            request.json = true;
        else if (a == "--help" || a == "-h")
            request.help = true;
        else if (a == "--threshold")
        {
            if (i + 1 >= args.size())
                return "--threshold needs a value in dB";
            const auto value = args[++i].trim();
            if (! value.containsOnly ("+-.0123456789") || ! value.containsAnyOf ("0123456789"))
                return "--threshold needs a number, not '" + value + "'";
            if (auto problem = outsideRange (a, value.getDoubleValue(), value, thresholdRange); problem.isNotEmpty())
                return problem;
            request.options.silenceThresholdDbfs = value.getFloatValue();
        }
        else
            return "unknown option '" + a + "'";
    }
    if (! request.help && request.files.isEmpty())
        return "no files given";
    return {};
}

int workerCount (int files)
{
    const int cores = (int) std::thread::hardware_concurrency();
    return std::clamp (std::min ({ files, 8, std::max (1, cores - 1) }), 1, 8);
}

juce::File fileNamedBy (const juce::String& path)
{
    return juce::File::isAbsolutePath (path) ? juce::File (path) : juce::File::getCurrentWorkingDirectory().getChildFile (path);
}

// A folder is not found as a file; say what it is, since `level` would have taken it.
juce::String messageFor (const juce::String& path, const LevelMeasurement& m)
{
    if (m.failure == MeasurementFailure::fileNotFound && fileNamedBy (path).isDirectory())
        return "A folder: analyze takes files (level takes folders)";
    return measurementFailureText (m.failure);
}

std::vector<LevelMeasurement> measureAll (const AnalyzeRequest& request)
{
    std::vector<LevelMeasurement> results ((size_t) request.files.size());
    std::atomic<int> next { 0 };
    auto work = [&] {
        juce::AudioFormatManager formats; // one per thread: managers are not shared
        registerAudioFormats (formats);
        for (int i = next++; i < request.files.size(); i = next++)
        {
            results[(size_t) i] = analyzeFile (formats, fileNamedBy (request.files[i]), request.options);
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < workerCount (request.files.size()); ++t)
        threads.emplace_back (work);
    for (auto& t : threads)
        t.join();
    return results;
}

juce::String jsonLine (const juce::String& file, const LevelMeasurement& m)
{
    auto* object = new juce::DynamicObject();
    juce::var holder (object);
    juce::Array<juce::var> waveform;
    for (auto v : m.waveform)
        waveform.add ((double) v);
    object->setProperty ("file", file);
    object->setProperty ("rmsLinear", m.rmsLinear);
    object->setProperty ("rmsDbfs", m.rmsDbfs);
    object->setProperty ("lufs", m.lufs);
    object->setProperty ("peakLinear", m.peakLinear);
    object->setProperty ("peakDb", m.peakDb);
    object->setProperty ("samplePeakDb", m.samplePeakDb);
    object->setProperty ("valid", m.valid);
    object->setProperty ("asLufs", m.asLufs);
    object->setProperty ("lufsApproximate", m.lufsApproximate);
    object->setProperty ("silent", m.silent());
    object->setProperty ("clippedSamples", m.clippedSamples);
    object->setProperty ("message", messageFor (file, m));
    object->setProperty ("waveform", waveform);
    object->setProperty ("loudnessRangeLu", m.loudnessRangeLu);
    object->setProperty ("maxMomentaryLufs", m.maxMomentaryLufs);
    object->setProperty ("maxShortTermLufs", m.maxShortTermLufs);
    return juce::JSON::toString (holder, true);
}

juce::String formatDb (double db)
{
    return ! hasLevel (db) ? juce::String ("-inf") : juce::String (db, 1);
}

juce::String flagsOf (const LevelMeasurement& m)
{
    juce::StringArray flags;
    if (m.silent())
        flags.add ("silent");
    if (m.lufsApproximate)
        flags.add ("short ungated");
    if (m.clippedSamples > 0)
        flags.add (juce::String (m.clippedSamples) + " clipped samples");
    return flags.joinIntoString (", ");
}

// Loudness range and the two maxima; "-" where the file is too short for the window.
juce::StringArray courseCells (const LevelMeasurement& m)
{
    const bool hasShortTerm = hasLevel (m.maxShortTermLufs);
    return { hasShortTerm ? juce::String (m.loudnessRangeLu, 1) + " LU" : juce::String ("-"),
             hasLevel (m.maxMomentaryLufs) ? formatDb (m.maxMomentaryLufs) + " LUFS" : juce::String ("-"),
             hasShortTerm ? formatDb (m.maxShortTermLufs) + " LUFS" : juce::String ("-") };
}

void printTable (const AnalyzeRequest& request, const std::vector<LevelMeasurement>& results, std::ostream& out)
{
    const bool lufs = request.options.mode == TargetMode::lufs;
    const juce::String peakHeading = request.options.measureTruePeak ? "True peak" : "Peak";
    std::vector<juce::StringArray> rows;
    juce::StringArray heading { "File", lufs ? "Loudness" : "RMS level", "Sample peak", peakHeading };
    if (lufs)
        heading.addArray (juce::StringArray { "Range", "Max momentary", "Max short-term" });
    heading.addArray (juce::StringArray { "Flags", "Message" });
    rows.push_back (heading);
    for (size_t i = 0; i < results.size(); ++i)
    {
        const auto& m = results[i];
        const auto level = m.valid ? (m.lufsApproximate ? juce::String::fromUTF8 ("≈") : juce::String()) + formatDb (m.level()) + (m.asLufs ? " LUFS" : " dBFS")
                                   : juce::String ("-");
        const auto peak = formatDb (m.peakDb) + (request.options.measureTruePeak && m.valid ? " dBTP" : " dBFS");
        juce::StringArray row { request.files[(int) i], level, formatDb (m.samplePeakDb) + " dBFS", peak };
        if (lufs)
            row.addArray (courseCells (m));
        row.addArray (juce::StringArray { flagsOf (m), messageFor (request.files[(int) i], m) });
        rows.push_back (row);
    }

    printTextTable (rows, 1, lufs ? 6 : 3, out); // the figures aligned right
}
} // namespace

int runAnalyzeCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err)
{
    AnalyzeRequest request;
    if (const auto problem = parseArguments (args, request); problem.isNotEmpty())
    {
        err << "sonalto-cli analyze: " << problem.toStdString() << " (see --help)\n";
        return 2;
    }
    if (request.help)
    {
        out << usageText;
        return 0;
    }

    const auto results = measureAll (request);
    if (request.json)
        for (size_t i = 0; i < results.size(); ++i)
            out << jsonLine (request.files[(int) i], results[i]).toStdString() << "\n";
    else
        printTable (request, results, out);

    const bool allValid = std::all_of (results.begin(), results.end(), [] (const auto& m) { return m.valid; });
    return allValid ? 0 : 1;
}
