// The system file manager launcher, run against stand-in programs on PATH that record their
// arguments, so that nothing is opened.

#include "controller/FileManagerLauncher.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
/** Stand-ins for xdg-open and dbus-send, first on PATH while the fixture lives. Each appends its
    name and its arguments, one per line, to calls.txt. */
class FileManagerLauncherTest : public ::testing::Test
{
protected:
    FileManagerLauncherTest() : savedPath (juce::SystemStats::getEnvironmentVariable ("PATH", {}))
    {
        writeProgram ("xdg-open", 0);
        setenv ("PATH", (bin().getFullPathName() + ":" + savedPath).toRawUTF8(), 1);
    }

    ~FileManagerLauncherTest() override { setenv ("PATH", savedPath.toRawUTF8(), 1); }

    juce::File bin() const { return temp.file ("bin"); }
    juce::File calls() const { return temp.file ("calls.txt"); }

    void writeProgram (const juce::String& name, int exitCode)
    {
        const auto program = bin().getChildFile (name);
        ASSERT_TRUE (bin().createDirectory());
        ASSERT_TRUE (program.replaceWithText ("#!/bin/sh\n"
                                              "{ echo '" + name + "'; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '"
                                              + calls().getFullPathName() + "'\n"
                                              "exit " + juce::String (exitCode) + "\n",
                                              false, false, "\n")); // a "\r" would end the interpreter's name
        ASSERT_TRUE (program.setExecutePermission (true));
    }

    /** The recorded lines once the program named last has written them. */
    juce::StringArray waitForCalls (const juce::String& lastProgram)
    {
        for (int i = 0; i < 500; ++i)
        {
            auto lines = juce::StringArray::fromLines (calls().loadFileAsString().trimEnd());
            if (lines.contains (lastProgram))
            {
                juce::Thread::sleep (50); // the last program's remaining lines
                return juce::StringArray::fromLines (calls().loadFileAsString().trimEnd());
            }
            juce::Thread::sleep (10);
        }
        return {};
    }

    TempFolder temp;
    juce::String savedPath;
};
} // namespace

TEST_F (FileManagerLauncherTest, AFolderIsOpenedWithItsPathAsOneArgument)
{
    const auto folder = temp.file ("a folder $(touch pwned); `x`");
    ASSERT_TRUE (folder.createDirectory());
    FileManagerLauncher::system().openFolder (folder);
    EXPECT_EQ (waitForCalls ("xdg-open"), (juce::StringArray { "xdg-open", folder.getFullPathName() }));
    EXPECT_FALSE (temp.file ("pwned").exists());
}

TEST_F (FileManagerLauncherTest, AFileIsShownOverDBusWhenAFileManagerAnswers)
{
    writeProgram ("dbus-send", 0);
    const auto file = temp.file ("take, one.csv");
    ASSERT_TRUE (file.replaceWithText ("x"));
    FileManagerLauncher::system().showFile (file);
    const auto lines = waitForCalls ("dbus-send");
    ASSERT_EQ (lines.size(), 10) << lines.joinIntoString ("|");
    EXPECT_EQ (lines[0], "dbus-send");
    EXPECT_TRUE (lines.contains ("--dest=org.freedesktop.FileManager1"));
    EXPECT_TRUE (lines.contains ("org.freedesktop.FileManager1.ShowItems"));
    EXPECT_TRUE (lines.contains ("array:string:" + fileUriForPath (file.getFullPathName())));
    EXPECT_FALSE (lines.contains ("xdg-open"));
}

TEST_F (FileManagerLauncherTest, WithoutAnAnswerTheFilesFolderIsOpened)
{
    writeProgram ("dbus-send", 1);
    const auto file = temp.file ("report.csv");
    ASSERT_TRUE (file.replaceWithText ("x"));
    FileManagerLauncher::system().showFile (file);
    const auto lines = waitForCalls ("xdg-open");
    ASSERT_GE (lines.size(), 3);
    EXPECT_EQ (lines[0], "dbus-send");
    EXPECT_EQ (lines[lines.size() - 2], "xdg-open");
    EXPECT_EQ (lines[lines.size() - 1], temp.path().getFullPathName());
}

TEST (FileManagerLauncher, FileUrisEncodeEverythingButUnreservedBytes)
{
    const std::pair<const char*, const char*> cases[] = {
        { "/music/a.wav", "file:///music/a.wav" },
        { "/music/a b,c.wav", "file:///music/a%20b%2Cc.wav" },
        { "/m/$(x)`y`;'\"", "file:///m/%24%28x%29%60y%60%3B%27%22" },
        { "/m/~_-.", "file:///m/~_-." },
    };
    for (const auto& [path, uri] : cases)
        EXPECT_EQ (fileUriForPath (path), uri) << path;
    EXPECT_EQ (fileUriForPath (juce::String::fromUTF8 ("/音")), "file:///%E9%9F%B3");
}

