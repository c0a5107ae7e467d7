#include "settings/SettingsFileFormat.h"

#include "settings/TargetLists.h"
#include "settings/TargetValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

namespace
{
// The stored text of a key that is present, trimmed; nothing when it is absent.
std::optional<std::string> storedText (const juce::PropertySet& p, const char* key)
{
    if (! p.containsKey (key))
        return std::nullopt;
    auto text = p.getValue (key).trim();
    if (text.startsWithChar ('+'))
        text = text.substring (1);
    return text.toStdString();
}

template <typename Number>
std::optional<Number> parseWhole (const std::string& text)
{
    Number value {};
    const auto* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars (text.data(), end, value);
    if (error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

// A stored number that is not a finite number counts as absent: a hand-edited "abc" must not
// turn into 0 dB.
float readFloat (const juce::PropertySet& p, const char* key, float fallback)
{
    const auto text = storedText (p, key);
    const auto value = text ? parseWhole<double> (*text) : std::nullopt;
    if (! value || ! std::isfinite (*value))
        return fallback;
    return (float) std::clamp (*value, (double) std::numeric_limits<float>::lowest(), (double) std::numeric_limits<float>::max());
}

int readInt (const juce::PropertySet& p, const char* key, int fallback)
{
    const auto text = storedText (p, key);
    const auto value = text ? parseWhole<int> (*text) : std::nullopt;
    return value.value_or (fallback);
}

bool readBool (const juce::PropertySet& p, const char* key, bool fallback)
{
    const auto text = storedText (p, key);
    if (! text)
        return fallback;
    if (juce::String (*text).equalsIgnoreCase ("true"))
        return true;
    if (juce::String (*text).equalsIgnoreCase ("false"))
        return false;
    const auto value = parseWhole<long long> (*text);
    return value ? *value != 0 : fallback;
}

// The number a choice is stored as: an enumeration's own number, an integer choice as it is.
template <typename Choice>
int storedValue (Choice choice)
{
    return static_cast<int> (choice);
}

// A choice numbered 0 to `last`: a stored number outside is pulled to the nearer end.
template <typename Choice>
Choice readClamped (const juce::PropertySet& p, const char* key, Choice fallback, Choice last)
{
    return static_cast<Choice> (std::clamp (readInt (p, key, storedValue (fallback)), 0, storedValue (last)));
}

// A choice where only `chosen` means something: every other stored value is `otherwise`.
template <typename Choice>
Choice readChoice (const juce::PropertySet& p, const char* key, Choice chosen, Choice otherwise)
{
    return readInt (p, key, storedValue (otherwise)) == storedValue (chosen) ? chosen : otherwise;
}

juce::String readFolder (const juce::PropertySet& p, const char* key)
{
    const auto text = p.getValue (key);
    if (text.isEmpty())
        return {};
    return juce::File::getCurrentWorkingDirectory().getChildFile (text).getFullPathName();
}

// JUCE's properties file saves a value that begins with '<' as an XML element when it parses as one
// (and reads it back re-formatted), and its XML reader must not see some such texts at all: an opaque
// text of that shape could not be kept unchanged, so it is not taken.
juce::String readOpaqueText (const juce::PropertySet& p, const char* key)
{
    const auto text = p.getValue (key);
    return text.trimStart().startsWithChar ('<') ? juce::String() : text;
}

void readTargets (const juce::PropertySet& p, AppSettings& s)
{
    // On the half-dB steps every command sets: a hand-edited -0.1 would be adopted as a detent slot
    // that reads back as 0 on the next start, and the slots would change from start to start.
    s.targetRmsDbfs = normaliseTargetDb (readFloat (p, "targetRmsDbfs", s.targetRmsDbfs));
    s.targetLufs = normaliseTargetDb (readFloat (p, "targetLufs", s.targetLufs));
    s.targetMode = readChoice (p, "targetMode", TargetMode::lufs, TargetMode::rms);
    s.detentSlotsRms = readDetentSlots (p.getValue ("detentSlotsRms"), AppSettings::defaultDetentSlotsRms);
    s.detentSlotsLufs = readDetentSlots (p.getValue ("detentSlotsLufs"), AppSettings::defaultDetentSlotsLufs);
    s.customTargetsRms = readCustomTargets (p.getValue ("customTargetsRms"), TargetMode::rms);
    s.customTargetsLufs = readCustomTargets (p.getValue ("customTargetsLufs"), TargetMode::lufs);
}

void readLevelling (const juce::PropertySet& p, AppSettings& s)
{
    s.maxGainUpDb = std::clamp (readFloat (p, "maxGainUpDb", s.maxGainUpDb), AppSettings::minMaxGainUpDb, AppSettings::maxMaxGainUpDb);
    s.maxGainDownDb = std::max (0.0f, readFloat (p, "maxGainDownDb", s.maxGainDownDb));
    s.silenceThresholdDbfs = readFloat (p, "silenceThresholdDbfs", s.silenceThresholdDbfs);
    s.namingMode = readChoice (p, "namingMode", AppSettings::namingSuffix, AppSettings::namingKeep);
    s.useTruePeakForWarning = readBool (p, "useTruePeakForWarning", s.useTruePeakForWarning);
    s.enforcePeakCeiling = readBool (p, "enforcePeakCeiling", s.enforcePeakCeiling);
    s.peakCeilingDb = std::clamp (readFloat (p, "peakCeilingDb", s.peakCeilingDb), AppSettings::minPeakCeilingDb, AppSettings::maxPeakCeilingDb);
    s.limitPeaks = readBool (p, "limitPeaks", s.limitPeaks);
    s.ditherOnExport = readBool (p, "ditherOnExport", s.ditherOnExport);
    s.keepTags = readBool (p, "keepTags", s.keepTags);
    s.processedToleranceDb = std::max (0.0f, readFloat (p, "processedToleranceDb", s.processedToleranceDb));
    s.gainMode = readChoice (p, "gainMode", GainMode::group, GainMode::track);
}

void readExportAndInterface (const juce::PropertySet& p, AppSettings& s)
{
    // Values of 3 or more fall back to the fullest verification, not to "off".
    s.exportVerify = readClamped (p, "exportVerify", s.exportVerify, AppSettings::maxExportVerify);
    s.exportFormat = readClamped (p, "exportFormat", s.exportFormat, ExportFormat::aiff);
    s.exportBitDepth = readClamped (p, "exportBitDepth", s.exportBitDepth, AppSettings::maxExportBitDepth);
    s.uiTheme = readChoice (p, "uiTheme", AppSettings::themeDark, AppSettings::themeLight);
    s.followSystemTheme = readBool (p, "followSystemTheme", s.followSystemTheme);
    s.uiLanguage = readChoice (p, "uiLanguage", AppSettings::languageEnglish, AppSettings::languageChinese);
    s.outputDirectory = readFolder (p, "outputDirectory");
    s.outputDirectoryBookmark = readOpaqueText (p, "outputDirectoryBookmark");
}
} // namespace

AppSettings readSettings (const juce::PropertySet& properties)
{
    AppSettings s;
    readTargets (properties, s);
    readLevelling (properties, s);
    readExportAndInterface (properties, s);
    adoptAsDetent (s);
    return s;
}

void writeSettings (const AppSettings& s, juce::PropertySet& p)
{
    p.setValue ("targetRmsDbfs", (double) s.targetRmsDbfs);
    p.setValue ("targetLufs", (double) s.targetLufs);
    p.setValue ("targetMode", storedValue (s.targetMode));
    p.setValue ("detentSlotsRms", formatTargetList (s.detentSlotsRms));
    p.setValue ("detentSlotsLufs", formatTargetList (s.detentSlotsLufs));
    p.setValue ("customTargetsRms", formatTargetList (s.customTargetsRms));
    p.setValue ("customTargetsLufs", formatTargetList (s.customTargetsLufs));
    p.setValue ("maxGainUpDb", (double) s.maxGainUpDb);
    p.setValue ("maxGainDownDb", (double) s.maxGainDownDb);
    p.setValue ("silenceThresholdDbfs", (double) s.silenceThresholdDbfs);
    p.setValue ("namingMode", s.namingMode);
    p.setValue ("useTruePeakForWarning", s.useTruePeakForWarning);
    p.setValue ("enforcePeakCeiling", s.enforcePeakCeiling);
    p.setValue ("peakCeilingDb", (double) s.peakCeilingDb);
    p.setValue ("limitPeaks", s.limitPeaks);
    p.setValue ("ditherOnExport", s.ditherOnExport);
    p.setValue ("processedToleranceDb", (double) s.processedToleranceDb);
    p.setValue ("gainMode", storedValue (s.gainMode));
    p.setValue ("exportVerify", s.exportVerify);
    p.setValue ("exportFormat", storedValue (s.exportFormat));
    p.setValue ("exportBitDepth", s.exportBitDepth);
    p.setValue ("uiTheme", s.uiTheme);
    p.setValue ("followSystemTheme", s.followSystemTheme);
    p.setValue ("uiLanguage", s.uiLanguage);
    p.setValue ("outputDirectory", s.outputDirectory);
    p.setValue ("outputDirectoryBookmark", s.outputDirectoryBookmark);
    p.setValue ("keepTags", s.keepTags); // after the older keys, which other tools read in order
}
