#include "export/StagedOutputFile.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& item : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
        names.add (item.getFile().getFileName());
    names.sort (false);
    return names;
}
} // namespace

TEST (StagedOutputFileTest, AbandonedTemporaryFilesGoAndHeldOnesAndOtherFilesStay)
{
    TempFolder temp;
    const auto folder = temp.path();
    for (auto name : { ".sonalto-left-behind.tmp", ".sonalto-another.tmp", ".sonalto-held.tmp", ".sonalto-x.wav",
                       "sonalto-visible.tmp", "take.wav", ".other.tmp" })
        ASSERT_TRUE (folder.getChildFile (name).replaceWithText ("bytes"));
    folder.getChildFile (".sonalto-dir.tmp").createDirectory();

    // Another export still writing: it holds its file locked.
    const int held = ::open (folder.getChildFile (".sonalto-held.tmp").getFullPathName().toRawUTF8(), O_RDONLY);
    ASSERT_GE (held, 0);
    ASSERT_EQ (::flock (held, LOCK_EX), 0);

    EXPECT_EQ (StagedOutputFile::removeAbandoned (folder), 2);
    ::close (held);

    EXPECT_EQ (namesIn (folder), (juce::StringArray { ".other.tmp", ".sonalto-dir.tmp", ".sonalto-held.tmp",
                                                      ".sonalto-x.wav", "sonalto-visible.tmp", "take.wav" }));
}

TEST (StagedOutputFileTest, AFileBeingWrittenIsHeldUntilItIsCommittedOrDropped)
{
    TempFolder temp;
    const auto target = temp.file ("out.wav");
    for (bool commit : { false, true })
    {
        SCOPED_TRACE (commit);
        StagedOutputFile staged (target);
        juce::String reason;
        auto stream = staged.openStream (reason);
        ASSERT_NE (stream, nullptr) << reason;
        ASSERT_TRUE (stream->write ("RIFF", 4));
        stream.reset();

        EXPECT_EQ (StagedOutputFile::removeAbandoned (temp.path()), 0) << "a writer holds it";
        EXPECT_TRUE (staged.temporaryFile().existsAsFile());
        if (commit)
        {
            EXPECT_TRUE (staged.commit().wasOk());
            EXPECT_TRUE (target.existsAsFile());
        }
    }
    EXPECT_EQ (namesIn (temp.path()), juce::StringArray { "out.wav" });
}
