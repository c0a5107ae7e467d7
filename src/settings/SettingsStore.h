#pragma once

#include "settings/AppSettings.h"

/**
    Reads and writes the per-user settings file <folder>/Sonalto/Sonalto.settings (an XML properties
    file), adopting <folder>/Ombrel/Ombrel.settings of the program's former name once, on the first
    start that finds no settings file.

    The folder is the user's application-data folder (~/.config) unless a test or tool gives its own;
    an empty folder keeps the settings in memory only. Neither call reports an error to the user:
    bad files load as defaults, and a failed write leaves the in-memory record as it is.

    No lock: the controller calls load() once when it is created and save() on the message thread
    after each change, so two calls never overlap. Both block on file I/O.
*/
class SettingsStore
{
public:
    explicit SettingsStore (juce::File applicationDataFolder = defaultApplicationDataFolder());

    static juce::File defaultApplicationDataFolder();

    /** Migrates, then reads every key (absent or unusable keys take their defaults) and normalises. */
    AppSettings load() const;

    /** Writes every key; the file is rewritten only when a value differs from what it held.
        Returns false when a needed write failed (callers may ignore it). */
    bool save (const AppSettings& settings) const;

    juce::File settingsFile() const;
    juce::File legacySettingsFile() const;

private:
    void migrateLegacyFile() const;

    juce::File folder;
};
