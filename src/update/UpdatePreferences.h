#pragma once

#include <juce_core/juce_core.h>

/**
    The update preferences file, "update-prefs.json": one JSON object holding "skippedVersion".
    Used on the message thread by the update checker.
*/
class UpdatePreferences
{
public:
    /** The file inside the given folder. */
    explicit UpdatePreferences (const juce::File& folder);

    /** The per-user folder the file lives in: the application-data folder's "Sonalto". */
    static juce::File defaultFolder();

    const juce::File& getFile() const noexcept { return file; }

    /** The stored skipped version, normalised; empty when the file is missing, unreadable or has none. */
    juce::String loadSkippedVersion() const;

    /** Replaces the file through a temporary file beside it. Returns false when writing failed. */
    bool saveSkippedVersion (const juce::String& version) const;

private:
    juce::File file;
};
