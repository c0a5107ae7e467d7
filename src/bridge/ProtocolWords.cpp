#include "bridge/ProtocolWords.h"

#include <array>

namespace
{
/** The word at position value, or the fallback for a value outside the list. */
template <size_t N>
juce::String wordAt (const std::array<const char*, N>& words, int value, const char* fallback)
{
    return value >= 0 && value < (int) N ? juce::String (words[(size_t) value]) : juce::String (fallback);
}
} // namespace

juce::String entryStatusWord (EntryStatus status)
{
    // Made once: every entry of a state document asks.
    static const std::array<juce::String, 7> words { "pending", "analyzed", "warning", "skipped",
                                                     "processing", "done", "failed" };
    const auto i = (int) status;
    return i >= 0 && i < (int) words.size() ? words[(size_t) i] : words[0];
}

juce::String silenceReasonWord (MeasurementFailure failure)
{
    switch (failure)
    {
        case MeasurementFailure::silent: return "threshold";
        case MeasurementFailure::belowAbsoluteGate: return "absoluteGate";
        case MeasurementFailure::belowRelativeGate: return "relativeGate";
        case MeasurementFailure::noLevel: return "noLevel";
        default: return {};
    }
}

juce::String statusLevelWord (StatusLevel level)
{
    static constexpr std::array<const char*, 4> words { "idle", "busy", "warning", "error" };
    return wordAt (words, (int) level, "idle");
}

juce::String jobKindWord (JobKind kind)
{
    static constexpr std::array<const char*, 5> words { "none", "import", "analyze", "preview", "export" };
    return wordAt (words, (int) kind, "none");
}

juce::String targetModeWord (TargetMode mode) { return mode == TargetMode::lufs ? "lufs" : "rms"; }

juce::String gainModeWord (GainMode mode) { return mode == GainMode::group ? "group" : "track"; }

juce::String exportVerifyWord (int mode)
{
    static constexpr std::array<const char*, 3> words { "off", "verify", "csv" };
    return wordAt (words, mode, "off");
}

juce::String exportFormatWord (ExportFormat format)
{
    static constexpr std::array<const char*, 3> words { "wav", "flac", "aiff" };
    return wordAt (words, (int) format, "wav");
}

juce::String exportBitDepthWord (int depth)
{
    static constexpr std::array<const char*, 4> words { "source", "16", "24", "32" };
    return wordAt (words, depth, "source");
}

juce::String namingModeWord (int mode) { return mode == 1 ? "suffix" : "keep"; }

juce::String uiLanguageWord (int language) { return language == 1 ? "en" : "zh"; }

juce::String uiThemeWord (bool dark) { return dark ? "dark" : "light"; }
