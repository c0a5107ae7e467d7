#include "app/CommandLinePaths.h"
#include "app/MainWindow.h"
#include "web/FileDialogs.h"
#include "web/PageStartup.h"

#include <gtest/gtest.h>

TEST (CommandLinePaths, RelativePathsComeFromTheWorkingFolderAndOptionsAreNoPaths)
{
    const juce::File cwd ("/home/user/Music");
    const auto paths = commandLinePaths ({ "Album", "/srv/a.wav", "--new-window", "-", "", "file:///tmp/b%20c.flac", "../x.wav" }, cwd);
    EXPECT_EQ (paths.joinIntoString ("|"), "/home/user/Music/Album|/srv/a.wav|file:///tmp/b%20c.flac|/home/user/x.wav");
    EXPECT_TRUE (commandLinePaths ({}, cwd).isEmpty());
}

TEST (MainWindowTitle, ReleaseBuildsHaveNoSuffixAndNoBlank)
{
    EXPECT_EQ (MainWindow::windowTitle (""), juce::String (juce::CharPointer_UTF8 ("Sonalto声衡器")));
    EXPECT_EQ (MainWindow::windowTitle ("dev-42"), juce::String (juce::CharPointer_UTF8 ("Sonalto声衡器 [dev-42]")));
}

TEST (FileDialogs, PatternsFromTheImportsExtensions)
{
    EXPECT_EQ (fileChooserPatterns ({ ".wav", "flac", "", ".wav", ".aiff" }), "*.wav;*.flac;*.aiff");
    EXPECT_EQ (outputFolderStart ("/no/such/folder"), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (outputFolderStart ("relative"), juce::File::getSpecialLocation (juce::File::userDocumentsDirectory));
    EXPECT_EQ (outputFolderStart ("/tmp"), juce::File ("/tmp"));
}

TEST (PageStartup, BackgroundHexOfBothPalettes)
{
    EXPECT_EQ (pageBackgroundHex (lightThemePalette), "#e0e5ec");
    EXPECT_EQ (pageBackgroundHex (darkThemePalette), "#141820");
}
