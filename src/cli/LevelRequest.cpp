#include "cli/LevelRequest.h"

#include "cli/OptionRange.h"
#include "settings/AppSettings.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <utility>
#include <vector>

const char* const levelUsageText =
    "Usage: sonalto-cli level [options] PATH...\n"
    "\n"
    "Levels audio files and folders to one common level: imports the paths (files, folders, file://\n"
    "URLs), measures every file, plans its gain, renders the batch in memory to check it, then writes\n"
    "the levelled copies into a mirrored folder tree with verification and a CSV report.\n"
    "Your saved Sonalto settings are the defaults; options override them for this run only.\n"
    "\n"
    "Options:\n"
    "  --lufs | --rms            integrated loudness (LUFS) or RMS level (dBFS)\n"
    "  --target DB               target level, within -60..0 (in 0.5 dB steps)\n"
    "  --track | --group         one gain per file, or one per folder group\n"
    "  --max-up DB               largest gain up (0..48)\n"
    "  --max-down DB             largest gain down (0..48)\n"
    "  --threshold DB            silence threshold in dBFS (at most 0)\n"
    "  --ceiling DB | --no-ceiling\n"
    "                            pull gains back so peaks stay at the ceiling (-12..0), or do not\n"
    "  --limit | --no-limit      reach the target and hold the ceiling with the true-peak limiter,\n"
    "                            or pull gains back to the ceiling\n"
    "  --true-peak | --sample-peak\n"
    "                            judge peaks as true peak (dBTP) or sample peak (dBFS)\n"
    "  --format wav|flac|aiff    output format\n"
    "  --bit-depth source|16|24|32\n"
    "                            output bit depth (WAV 32 is float; FLAC stops at 24)\n"
    "  --suffix | --keep-name    add \"_leveled\" to output names, or keep the source names\n"
    "  --keep-tags | --no-tags   carry the source's tags and pictures into the copies, or not\n"
    "  --verify off|verify|csv   re-measure the written files, and write the CSV report (csv)\n"
    "  --output DIR              folder that receives the levelled tree (created when missing);\n"
    "                            default: the folder of the first path\n"
    "  --language en|zh          language of the status texts and the table\n"
    "  --dry-run                 analyse and check in memory, print the plan, write nothing\n"
    "  --json                    print the whole state document as one JSON object instead\n"
    "  --help                    this text\n"
    "\n"
    "Exit status: 0 when no file failed; 1 when a file failed, a path gave nothing to level, the\n"
    "report could not be written or nothing could be levelled; 2 for a usage error; 130 after\n"
    "Ctrl-C (143 after SIGTERM), which cancels the running job and leaves no partial file.\n";

namespace
{
// In the order the help text lists them.
template <typename Value>
using Choices = std::vector<std::pair<juce::String, Value>>;

const Choices<ExportFormat> formatChoices { { "wav", ExportFormat::wav },
                                            { "flac", ExportFormat::flac },
                                            { "aiff", ExportFormat::aiff } };
const Choices<int> bitDepthChoices { { "source", AppSettings::bitDepthSource },
                                     { "16", AppSettings::bitDepth16 },
                                     { "24", AppSettings::bitDepth24 },
                                     { "32", AppSettings::bitDepth32 } };
const Choices<int> verifyChoices { { "off", AppSettings::verifyOff },
                                   { "verify", AppSettings::verifyMeasure },
                                   { "csv", AppSettings::verifyCsv } };
const Choices<int> languageChoices { { "en", AppSettings::languageEnglish }, { "zh", AppSettings::languageChinese } };

/** A finite decimal number and nothing else ("-23", "+1.5", "-0.5"). */
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("+-.0123456789eE"))
        return std::nullopt;
    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    const double value = std::strtod (utf8.c_str(), &end);
    if (end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;
    return value;
}

// The gain down has no range of its own in the settings; on the command line it gets the one the
// gain up has, since a negative or huge value would be taken and then act as something else.
constexpr OptionRange maxDownRange { 0.0, AppSettings::maxMaxGainUpDb };

template <typename Value>
juce::String choiceList (const Choices<Value>& choices)
{
    juce::StringArray names;
    for (const auto& [name, value] : choices)
        names.add (name);
    return names.joinIntoString ("|");
}

/** Walks the words; each option taking a value reads it from "--name=value" or the next word. */
class ArgumentReader
{
public:
    ArgumentReader (const juce::StringArray& words, LevelRequest& r) : args (words), request (r) {}

    juce::String read()
    {
        bool optionsEnded = false;
        for (index = 0; index < args.size(); ++index)
        {
            const auto& word = args[index];
            if (optionsEnded || ! word.startsWith ("-") || word == "-")
                request.paths.add (word);
            else if (word == "--")
                optionsEnded = true;
            else if (auto problem = readOption (word); problem.isNotEmpty())
                return problem;
        }
        if (! request.help && request.paths.isEmpty())
            return "no paths given";
        return {};
    }

private:
    juce::String readOption (const juce::String& word)
    {
        name = word.upToFirstOccurrenceOf ("=", false, false);
        inlineValue = word.containsChar ('=') ? std::optional (word.fromFirstOccurrenceOf ("=", false, false))
                                               : std::nullopt;
        if (auto flagProblem = readFlag(); flagProblem.has_value())
            return *flagProblem;
        if (name == "--target")
            return number (request.targetDb, { AppSettings::minTargetDb, AppSettings::maxTargetDb });
        if (name == "--max-up")
            return number (request.maxUpDb, { AppSettings::minMaxGainUpDb, AppSettings::maxMaxGainUpDb });
        if (name == "--max-down")
            return number (request.maxDownDb, maxDownRange);
        if (name == "--threshold")
            return number (request.thresholdDbfs, thresholdRange);
        if (name == "--ceiling")
        {
            request.enforceCeiling = true;
            return number (request.ceilingDb, { AppSettings::minPeakCeilingDb, AppSettings::maxPeakCeilingDb });
        }
        if (name == "--format")
            return choice (formatChoices, request.exportFormat);
        if (name == "--bit-depth")
            return choice (bitDepthChoices, request.exportBitDepth);
        if (name == "--verify")
            return choice (verifyChoices, request.exportVerify);
        if (name == "--language")
            return choice (languageChoices, request.uiLanguage);
        if (name == "--output")
        {
            const auto text = value();
            if (! text.has_value() || text->isEmpty())
                return "--output needs a folder";
            request.outputDirectory = *text;
            return {};
        }
        return "unknown option '" + word + "'";
    }

    /** The options without a value: nullopt when the name is none of them. */
    std::optional<juce::String> readFlag()
    {
        static const std::map<juce::String, std::function<void (LevelRequest&)>> flags {
            { "--lufs", [] (LevelRequest& r) { r.lufs = true; } },
            { "--rms", [] (LevelRequest& r) { r.lufs = false; } },
            { "--group", [] (LevelRequest& r) { r.group = true; } },
            { "--track", [] (LevelRequest& r) { r.group = false; } },
            { "--no-ceiling", [] (LevelRequest& r) { r.enforceCeiling = false; } },
            { "--limit", [] (LevelRequest& r) { r.limitPeaks = true; } },
            { "--no-limit", [] (LevelRequest& r) { r.limitPeaks = false; } },
            { "--true-peak", [] (LevelRequest& r) { r.truePeak = true; } },
            { "--sample-peak", [] (LevelRequest& r) { r.truePeak = false; } },
            { "--suffix", [] (LevelRequest& r) { r.suffix = true; } },
            { "--keep-name", [] (LevelRequest& r) { r.suffix = false; } },
            { "--keep-tags", [] (LevelRequest& r) { r.keepTags = true; } },
            { "--no-tags", [] (LevelRequest& r) { r.keepTags = false; } },
            { "--dry-run", [] (LevelRequest& r) { r.dryRun = true; } },
            { "--json", [] (LevelRequest& r) { r.json = true; } },
            { "--help", [] (LevelRequest& r) { r.help = true; } },
            { "-h", [] (LevelRequest& r) { r.help = true; } },
        };
        const auto flag = flags.find (name);
        if (flag == flags.end())
            return std::nullopt;
        if (inlineValue.has_value())
            return name + " takes no value";
        flag->second (request);
        return juce::String();
    }

    std::optional<juce::String> value()
    {
        if (inlineValue.has_value())
            return inlineValue;
        if (index + 1 >= args.size())
            return std::nullopt;
        return args[++index];
    }

    juce::String number (std::optional<double>& target, OptionRange range)
    {
        const auto text = value();
        if (! text.has_value())
            return name + " needs a value in dB";
        const auto parsed = parseNumber (*text);
        if (! parsed.has_value())
            return name + " needs a number, not '" + *text + "'";
        if (auto problem = outsideRange (name, *parsed, *text, range); problem.isNotEmpty())
            return problem;
        target = *parsed;
        return {};
    }

    template <typename Value>
    juce::String choice (const Choices<Value>& choices, std::optional<Value>& target)
    {
        const auto text = value();
        const auto wanted = text.has_value() ? text->trim().toLowerCase() : juce::String();
        const auto found = std::find_if (choices.begin(), choices.end(), [&] (const auto& c) { return c.first == wanted; });
        if (! text.has_value() || found == choices.end())
            return name + " needs one of " + choiceList (choices) + (text.has_value() ? ", not '" + *text + "'" : juce::String());
        target = found->second;
        return {};
    }

    const juce::StringArray& args;
    LevelRequest& request;
    int index = 0;
    juce::String name;
    std::optional<juce::String> inlineValue;
};
} // namespace

juce::String parseLevelArguments (const juce::StringArray& args, LevelRequest& request)
{
    return ArgumentReader (args, request).read();
}
