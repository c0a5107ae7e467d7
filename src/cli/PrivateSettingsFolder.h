#pragma once

#include <juce_core/juce_core.h>

/**
    A private, temporary application-data folder holding a copy of the user's settings file (or of
    the former program's file, which the store then adopts inside the copy). The controller runs on
    it, so that the user's settings are the defaults of a run and no change of the run is ever
    written back. The folder is made with mode 0700 and removed with everything in it when this
    object goes. Message thread (construction and destruction only).
*/
class PrivateSettingsFolder
{
public:
    /** userFolder: the application-data folder the user's settings live in. */
    explicit PrivateSettingsFolder (const juce::File& userFolder);
    ~PrivateSettingsFolder();

    /** False when the folder could not be made or a settings file could not be copied into it. */
    bool isValid() const noexcept { return error.isEmpty(); }
    const juce::String& errorText() const noexcept { return error; }

    /** The folder to give the controller. */
    const juce::File& folder() const noexcept { return root; }

private:
    void copyFile (const juce::File& from, const juce::File& to);

    juce::File root;
    juce::String error;

    JUCE_DECLARE_NON_COPYABLE (PrivateSettingsFolder)
};
