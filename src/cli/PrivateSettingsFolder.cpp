#include "cli/PrivateSettingsFolder.h"

#include "settings/SettingsStore.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

PrivateSettingsFolder::PrivateSettingsFolder (const juce::File& userFolder)
{
    // mkdtemp: a fresh name no other user can have prepared, readable by the owner only.
    auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("sonalto-cli-settings-XXXXXX")
                       .getFullPathName()
                       .toStdString();
    if (::mkdtemp (pattern.data()) == nullptr)
    {
        error = "cannot create a temporary settings folder (" + juce::String (std::strerror (errno)) + ")";
        return;
    }
    root = juce::File (juce::String::fromUTF8 (pattern.c_str()));

    const SettingsStore user (userFolder), copy (root);
    if (user.settingsFile().existsAsFile())
        copyFile (user.settingsFile(), copy.settingsFile());
    else if (user.legacySettingsFile().existsAsFile())
        copyFile (user.legacySettingsFile(), copy.legacySettingsFile());
}

PrivateSettingsFolder::~PrivateSettingsFolder()
{
    if (root != juce::File())
        root.deleteRecursively();
}

void PrivateSettingsFolder::copyFile (const juce::File& from, const juce::File& to)
{
    if (! to.getParentDirectory().createDirectory() || ! from.copyFileTo (to))
        error = "cannot copy the settings file " + from.getFullPathName() + " (is it readable?)";
}
