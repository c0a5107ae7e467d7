#include "webview/WebDataFolder.h"

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

juce::File WebDataFolder::getDefault()
{
    const auto xdg = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    const auto cache = juce::File::isAbsolutePath (xdg)
                           ? juce::File (xdg)
                           : juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".cache");
    return cache.getChildFile ("Sonalto").getChildFile ("WebKit");
}

namespace
{
juce::Result checkOwnedDirectory (const juce::File& folder)
{
    struct stat info {};
    const auto path = folder.getFullPathName();

    if (::lstat (path.toRawUTF8(), &info) != 0)
        return juce::Result::fail ("cannot read " + path + ": " + juce::String (::strerror (errno)));

    if (S_ISLNK (info.st_mode))
        return juce::Result::fail (path + " is a symbolic link");

    if (! S_ISDIR (info.st_mode))
        return juce::Result::fail (path + " is not a folder");

    if (info.st_uid != ::geteuid())
        return juce::Result::fail (path + " belongs to another user");

    if ((info.st_mode & 0777) != 0700 && ::chmod (path.toRawUTF8(), 0700) != 0)
        return juce::Result::fail ("cannot make " + path + " private: " + juce::String (::strerror (errno)));

    return juce::Result::ok();
}
} // namespace

juce::Result WebDataFolder::makePrivate (const juce::File& folder)
{
    if (folder == juce::File() || ! juce::File::isAbsolutePath (folder.getFullPathName()))
        return juce::Result::fail ("the web data folder must be an absolute path");

    if (! folder.exists())
    {
        // Parents that we create are private too; parents that exist are left as they are.
        if (! folder.getParentDirectory().exists())
            if (auto parent = makePrivate (folder.getParentDirectory()); parent.failed())
                return parent;

        if (::mkdir (folder.getFullPathName().toRawUTF8(), 0700) != 0 && errno != EEXIST)
            return juce::Result::fail ("cannot create " + folder.getFullPathName() + ": "
                                       + juce::String (::strerror (errno)));
    }

    return checkOwnedDirectory (folder);
}
