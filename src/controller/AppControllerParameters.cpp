// The parameter commands: each normalises its value, stops when nothing changes, writes the
// settings back and saves them, then re-measures, re-plans or only tells the listeners.

#include "controller/AppController.h"

#include "analysis/Analysis.h"
#include "controller/ParameterValues.h"
#include "controller/StaleOutputDirectory.h"
#include "settings/Settings.h"
#include "texts/StatusLabels.h"
#include "texts/UiLanguage.h"

#include <cmath>

void AppController::forgetStaleOutputDirectory()
{
    auto& s = state.settings;
    s.outputDirectoryBookmark.clear();
    if (isStaleOutputDirectory (s.outputDirectory, userDocumentAndDesktopFolders()))
    {
        s.outputDirectory.clear();
        store.save (s);
    }
}

bool AppController::adoptSettings (const AppSettings& changed)
{
    if (isBusy())
        return false;
    state.settings = changed;
    store.save (changed);
    return true;
}

void AppController::applySettings (const AppSettings& changed, Consequence consequence)
{
    bool replanNeeded = false;
    {
        const juce::ScopedLock sl (lock);
        // Silence is decided by the threshold and the mode: a change of either measures silent files again.
        const bool silenceMayChange = ! isSameTarget (changed.silenceThresholdDbfs, state.settings.silenceThresholdDbfs)
                                      || changed.targetMode != state.settings.targetMode;
        if (! adoptSettings (changed))
            return;
        if (consequence == Consequence::remeasure)
        {
            invalidateMeasurements (silenceMayChange);
        }
        else if (consequence == Consequence::replan && ! state.entries.empty())
        {
            clearPreviewResults();
            replanNeeded = true;
        }
    }
    if (replanNeeded)
    {
        replan();
        return;
    }
    preview->refreshLane();
    notifyStateChanged();
}

void AppController::finishTargetCommand (const AppSettings& changed)
{
    {
        const juce::ScopedLock sl (lock);
        if (! adoptSettings (changed))
            return;
        if (state.entries.empty())
        {
            clearPreviewResults();
        }
        else
        {
            invalidateMeasurements (false);
            omitEntriesInNextState = true;
        }
    }
    preview->refreshLane();
    notifyStateChanged();
}

void AppController::invalidateMeasurements (bool silenceMayChange)
{
    if (state.entries.empty())
        return;
    const auto label = targetLabel (state.settings);
    const bool lufs = state.settings.isLufsMode();
    for (auto& e : state.entries)
    {
        // Silent tracks stay silent unless the rule for silence changed; an entry a job works on
        // keeps its status.
        if ((e.isSilentTrack && ! silenceMayChange) || e.status == EntryStatus::processing)
            continue;
        e.isSilentTrack = false;
        e.silenceReason = MeasurementFailure::none;
        e.status = EntryStatus::pending;
        e.statusMessage.clear();
        e.planReason.clear();
        e.targetLabel = label;
        e.measuredAsLufs = lufs;
        e.resetChecks();
    }
    clearPreviewResults();
    composeIdleSummary();
}

void AppController::replan()
{
    if (isBusy())
        return;
    AppSettings settingsCopy;
    std::vector<FileEntry> planned;
    {
        const juce::ScopedLock sl (lock);
        if (state.entries.empty())
            return;
        settingsCopy = state.settings;
        planned = state.entries;
    }
    planAll (planned, settingsCopy);
    {
        const juce::ScopedLock sl (lock);
        state.entries = std::move (planned);
        clearPreviewResults();
        composeIdleSummary();
    }
    // A re-plan turns done entries back into planned ones: their "after" lane is withdrawn.
    preview->refreshLane();
    notifyStateChanged();
}

bool AppController::systemDarkMode() const
{
    return systemDark ? systemDark() : false;
}

//==============================================================================
void AppController::setLoudnessMode (bool lufs)
{
    if (isBusy())
        return;
    auto s = settings();
    const auto mode = lufs ? TargetMode::lufs : TargetMode::rms;
    if (mode == s.targetMode)
        return;
    s.targetMode = mode;
    if (lufs)
        s.useTruePeakForWarning = true;
    adoptAsDetent (s);
    applySettings (s, Consequence::remeasure);
}

void AppController::setTargetLevel (int tenths)
{
    if (isBusy())
        return;
    auto s = settings();
    const float target = targetFromTenths (tenths);
    if (isSameTarget (target, activeTarget (s)))
        return;
    activeTarget (s) = target;
    adoptAsDetent (s);
    finishTargetCommand (s);
}

void AppController::addCustomTargetDb (float db)
{
    if (isBusy())
        return;
    auto s = settings();
    const float target = normaliseTargetDb (db);
    if (! isBuiltInTarget (target, s.targetMode))
        addCustomTarget (activeCustomTargets (s), target);
    // Selected even when the list is full or already holds it.
    activeTarget (s) = target;
    adoptAsDetent (s);
    finishTargetCommand (s);
}

void AppController::removeCustomTargetDb (float db)
{
    if (isBusy())
        return;
    auto s = settings();
    if (! removeCustomTarget (activeCustomTargets (s), normaliseTargetDb (db)))
        return;
    applySettings (s, Consequence::saveOnly);
}

void AppController::setDetentSlotDb (int slot, float db)
{
    if (isBusy() || slot < 0 || slot > 2)
        return;
    auto s = settings();
    const float target = normaliseTargetDb (db);
    auto& slots = activeDetentSlots (s);
    for (int other = 0; other < 3; ++other)
        if (other != slot && isSameTarget (slots[(size_t) other], target))
            return;
    slots[(size_t) slot] = target;
    if (! isBuiltInTarget (target, s.targetMode))
        addCustomTarget (activeCustomTargets (s), target);
    activeTarget (s) = target;
    finishTargetCommand (s);
}

void AppController::setGainMode (bool group)
{
    if (isBusy())
        return;
    auto s = settings();
    const auto mode = group ? GainMode::group : GainMode::track;
    if (mode == s.gainMode)
        return;
    s.gainMode = mode;
    applySettings (s, Consequence::replan);
}

void AppController::setEntryOffset (int index, float db)
{
    if (isBusy())
        return;
    const double offset = normaliseEntryOffset (db);
    {
        const juce::ScopedLock sl (lock);
        if (index < 0 || index >= (int) state.entries.size())
            return;
        auto& e = state.entries[(size_t) index];
        if (std::abs (e.userOffsetDb - offset) < entryOffsetToleranceDb)
            return;
        e.userOffsetDb = offset;
        clearPreviewResults();
    }
    replan();
}

void AppController::setEntryExcluded (int index, bool excluded)
{
    if (isBusy())
        return;
    {
        const juce::ScopedLock sl (lock);
        if (index < 0 || index >= (int) state.entries.size())
            return;
        auto& e = state.entries[(size_t) index];
        if (e.isSilentTrack || e.excluded == excluded)
            return;
        e.excluded = excluded;
        clearPreviewResults();
    }
    replan();
}

void AppController::setMaxGainUpDb (float db)
{
    if (isBusy() || std::isnan (db)) // NaN has no place in the range; infinities clamp
        return;
    auto s = settings();
    const float value = juce::jlimit (AppSettings::minMaxGainUpDb, AppSettings::maxMaxGainUpDb, db);
    if (isSameTarget (value, s.maxGainUpDb))
        return;
    s.maxGainUpDb = value;
    applySettings (s, Consequence::remeasure);
}

void AppController::setMaxGainDownDb (float db)
{
    // Stored as given, without a range; only a non-finite value is refused (keeping the setting).
    if (isBusy() || ! std::isfinite (db))
        return;
    auto s = settings();
    if (isSameTarget (db, s.maxGainDownDb))
        return;
    s.maxGainDownDb = db;
    applySettings (s, Consequence::remeasure);
}

void AppController::setSilenceThresholdDbfs (float dbfs)
{
    if (isBusy() || ! std::isfinite (dbfs))
        return;
    auto s = settings();
    if (isSameTarget (dbfs, s.silenceThresholdDbfs))
        return;
    s.silenceThresholdDbfs = dbfs;
    applySettings (s, Consequence::remeasure);
}

void AppController::setUseTruePeakForWarning (bool on)
{
    if (isBusy())
        return;
    auto s = settings();
    if (s.useTruePeakForWarning == on)
        return;
    s.useTruePeakForWarning = on;
    applySettings (s, Consequence::remeasure);
}

void AppController::setPeakCeiling (bool enforce, float db)
{
    if (isBusy())
        return;
    auto s = settings();
    const float ceiling = juce::jlimit (AppSettings::minPeakCeilingDb, AppSettings::maxPeakCeilingDb,
                                        std::isfinite (db) ? db : s.peakCeilingDb);
    if (enforce == s.enforcePeakCeiling && isSameTarget (ceiling, s.peakCeilingDb))
        return;
    s.enforcePeakCeiling = enforce;
    s.peakCeilingDb = ceiling;
    applySettings (s, Consequence::remeasure);
}

void AppController::setLimitPeaks (bool on)
{
    if (isBusy())
        return;
    auto s = settings();
    if (s.limitPeaks == on)
        return;
    s.limitPeaks = on;
    applySettings (s, Consequence::replan);
}

void AppController::resetAdvancedSettings()
{
    if (isBusy())
        return;
    auto s = settings();
    const AppSettings defaults;
    s.maxGainUpDb = defaults.maxGainUpDb;
    s.maxGainDownDb = defaults.maxGainDownDb;
    s.silenceThresholdDbfs = defaults.silenceThresholdDbfs;
    applySettings (s, Consequence::remeasure);
}

void AppController::setNamingMode (int mode)
{
    if (isBusy())
        return;
    auto s = settings();
    s.namingMode = mode == AppSettings::namingSuffix ? AppSettings::namingSuffix : AppSettings::namingKeep;
    applySettings (s, Consequence::saveOnly);
}

void AppController::setExportFormat (ExportFormat format, int bitDepth)
{
    if (isBusy())
        return;
    auto s = settings();
    const int newDepth = juce::jlimit (0, AppSettings::maxExportBitDepth, bitDepth);
    if (format == s.exportFormat && newDepth == s.exportBitDepth)
        return;
    s.exportFormat = format;
    s.exportBitDepth = newDepth;
    {
        const juce::ScopedLock sl (lock);
        if (! adoptSettings (s))
            return;
        // The summary described files of the other format; the preview results still hold.
        if (! state.entries.empty())
            state.lastExport = {};
    }
    notifyStateChanged();
}

void AppController::setExportVerify (int mode)
{
    if (isBusy())
        return;
    auto s = settings();
    const int verify = juce::jlimit (0, AppSettings::maxExportVerify, mode);
    if (verify == s.exportVerify)
        return;
    s.exportVerify = verify;
    applySettings (s, Consequence::saveOnly);
}

void AppController::setKeepTags (bool on)
{
    if (isBusy())
        return;
    auto s = settings();
    if (on == s.keepTags)
        return;
    s.keepTags = on;
    applySettings (s, Consequence::saveOnly);
}

void AppController::setOutputDirectory (const juce::String& path, const juce::String& bookmark)
{
    if (isBusy() || ! juce::File::isAbsolutePath (path) || ! juce::File (path).isDirectory())
        return;
    auto s = settings();
    s.outputDirectory = path;
    if (bookmark.isNotEmpty())
        s.outputDirectoryBookmark = bookmark;
    applySettings (s, Consequence::saveOnly);
}

void AppController::setUiTheme (bool dark)
{
    if (isBusy())
        return;
    auto s = settings();
    const int theme = dark ? AppSettings::themeDark : AppSettings::themeLight;
    if (theme == s.uiTheme)
        return;
    s.uiTheme = theme;
    applySettings (s, Consequence::saveOnly);
}

void AppController::setFollowSystemTheme (bool on)
{
    if (isBusy())
        return;
    auto s = settings();
    if (on == s.followSystemTheme)
    {
        if (on)
            applySystemTheme();
        return;
    }
    s.followSystemTheme = on;
    if (on)
        s.uiTheme = systemDarkMode() ? AppSettings::themeDark : AppSettings::themeLight;
    applySettings (s, Consequence::saveOnly);
}

void AppController::setUiLanguage (int language)
{
    if (isBusy())
        return;
    const int chosen = language == AppSettings::languageEnglish ? AppSettings::languageEnglish
                                                                : AppSettings::languageChinese;
    auto s = settings();
    if (chosen == s.uiLanguage)
        return;
    s.uiLanguage = chosen;
    bool batchEmpty = true;
    {
        const juce::ScopedLock sl (lock);
        if (! adoptSettings (s))
            return;
        setCurrentUiLanguage (chosen);
        composeIdleSummary();
        batchEmpty = state.entries.empty();
    }
    // The re-plan builds the planner's entry messages again, in the new language.
    if (batchEmpty)
        notifyStateChanged();
    else
        replan();
}

bool AppController::isDarkTheme() const
{
    const auto s = settings();
    return s.followSystemTheme ? systemDarkMode() : s.uiTheme == AppSettings::themeDark;
}

void AppController::applySystemTheme()
{
    if (settings().followSystemTheme)
        setUiTheme (systemDarkMode());
}
