#include "support/TestAudio.h"
#include "webview/WebDataFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
int modeOf (const juce::File& f)
{
    struct stat info {};
    ::lstat (f.getFullPathName().toRawUTF8(), &info);
    return (int) (info.st_mode & 0777);
}
} // namespace

TEST (WebDataFolder, CreatesMissingFoldersPrivate)
{
    TempFolder temp;
    const auto folder = temp.file ("cache/Sonalto/WebKit");
    ASSERT_TRUE (WebDataFolder::makePrivate (folder).wasOk());
    EXPECT_TRUE (folder.isDirectory());
    EXPECT_EQ (modeOf (folder), 0700);
    EXPECT_EQ (modeOf (folder.getParentDirectory()), 0700);
}

TEST (WebDataFolder, NarrowsAnExistingOpenFolder)
{
    TempFolder temp;
    const auto folder = temp.file ("open");
    ASSERT_TRUE (folder.createDirectory());
    ::chmod (folder.getFullPathName().toRawUTF8(), 0777);
    ASSERT_TRUE (WebDataFolder::makePrivate (folder).wasOk());
    EXPECT_EQ (modeOf (folder), 0700);
}

TEST (WebDataFolder, RefusesLinksFilesAndRelativePaths)
{
    TempFolder temp;
    const auto target = temp.file ("elsewhere");
    ASSERT_TRUE (target.createDirectory());
    const auto link = temp.file ("link");
    ASSERT_TRUE (target.createSymbolicLink (link, true));
    const auto file = temp.file ("plain");
    ASSERT_TRUE (file.replaceWithText ("x"));

    EXPECT_TRUE (WebDataFolder::makePrivate (link).failed());
    EXPECT_TRUE (WebDataFolder::makePrivate (file).failed());
    EXPECT_TRUE (WebDataFolder::makePrivate (juce::File()).failed());
}

TEST (WebDataFolder, DefaultFollowsXdgCacheHome)
{
    const auto saved = juce::SystemStats::getEnvironmentVariable ("XDG_CACHE_HOME", {});
    ::setenv ("XDG_CACHE_HOME", "/tmp/xdg-cache-test", 1);
    EXPECT_EQ (WebDataFolder::getDefault().getFullPathName(), "/tmp/xdg-cache-test/Sonalto/WebKit");
    ::setenv ("XDG_CACHE_HOME", "relative/path", 1);
    EXPECT_EQ (WebDataFolder::getDefault().getFullPathName(),
               juce::File::getSpecialLocation (juce::File::userHomeDirectory).getFullPathName() + "/.cache/Sonalto/WebKit");
    if (saved.isEmpty())
        ::unsetenv ("XDG_CACHE_HOME");
    else
        ::setenv ("XDG_CACHE_HOME", saved.toRawUTF8(), 1);
}
