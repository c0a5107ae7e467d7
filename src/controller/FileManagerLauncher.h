#pragma once

#include <juce_core/juce_core.h>

#include <functional>

/**
    How the controller shows results in the system file manager: a folder opened, or a file shown
    selected in its folder. A test gives its own functions so that nothing is opened.

    Called on the message thread with paths that exist; must return at once (the system launcher
    starts its helper programs on a short-lived thread of its own). Either function may be empty.
*/
struct FileManagerLauncher
{
    std::function<void (const juce::File& folder)> openFolder;
    std::function<void (const juce::File& file)> showFile;

    /** The desktop's own: xdg-open for a folder; for a file, org.freedesktop.FileManager1.ShowItems
        over D-Bus when a file manager offers it, else its folder opened. Paths are passed as
        program arguments, never through a shell. */
    static FileManagerLauncher system();
};

/** A file:// URI of a full path with every byte but unreserved ones and "/" percent-encoded
    (so commas, which separate D-Bus array items on dbus-send's command line, are encoded too). */
juce::String fileUriForPath (const juce::String& fullPath);
