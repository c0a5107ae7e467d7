#include "support/TestAudio.h"
#include "webview/HelperProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

namespace
{
/** A stand-in helper: a shell script, which records what it was given and waits for its socket. */
juce::File writeScript (const TempFolder& temp, const juce::String& body)
{
    const auto script = temp.file ("helper.sh");
    script.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

bool waitUntil (const std::function<bool()>& condition)
{
    for (int i = 0; i < 500; ++i)
    {
        if (condition())
            return true;
        juce::Thread::sleep (10);
    }
    return false;
}
} // namespace

TEST (HelperProcess, ChildGetsTheSocketAsDescriptorThreeAndNothingElseOfOurs)
{
    TempFolder temp;
    const auto listing = temp.file ("fds.txt");
    const auto script = writeScript (temp, "ls -l /proc/self/fd/ > \"$FD_LISTING.tmp\"; echo \"$@\" >> \"$FD_LISTING.tmp\"; "
                                           "mv \"$FD_LISTING.tmp\" \"$FD_LISTING\"; read line <&3 || exit 0");

    // A descriptor of ours without close-on-exec: it must not reach the helper.
    const int leaky = ::open ("/dev/null", O_RDONLY);
    ASSERT_GE (leaky, 0);

    HelperProcess process;
    HelperProcess::Launch launch;
    launch.executable = script;
    launch.extraEnvironment.set ("FD_LISTING", listing.getFullPathName());
    const auto started = process.start (launch);
    ASSERT_TRUE (started.wasOk()) << started.getErrorMessage();
    ::close (leaky);

    ASSERT_TRUE (waitUntil ([&] { return listing.existsAsFile(); }));
    const auto lines = juce::StringArray::fromLines (listing.loadFileAsString().trim());

    juce::StringArray descriptors;
    for (const auto& line : lines)
        if (line.contains (" -> "))
            descriptors.add (line.upToFirstOccurrenceOf (" -> ", false, false).fromLastOccurrenceOf (" ", false, false)
                             + "=" + line.fromFirstOccurrenceOf (" -> ", false, false).upToFirstOccurrenceOf (":", false, false));

    EXPECT_TRUE (descriptors.contains ("3=socket")) << descriptors.joinIntoString (" ");
    for (const auto& d : descriptors)
        EXPECT_LE (d.getIntValue(), 4) << "leaked: " << d; // 0-2, the socket, and ls's own listing

    EXPECT_EQ (lines[lines.size() - 1], "--socket-fd 3");

    process.stop (2000); // closing the socket ends the script's read
    EXPECT_TRUE (process.hasExited());
    EXPECT_EQ (process.exitDescription(), "exit status 0");
}

TEST (HelperProcess, StubbornChildIsKilledAfterTheGraceTime)
{
    TempFolder temp;
    const auto script = writeScript (temp, "trap '' TERM HUP; while true; do sleep 1; done");

    HelperProcess process;
    ASSERT_TRUE (process.start ({ script, {} }).wasOk());
    const auto pid = process.processId();
    const auto started = juce::Time::getMillisecondCounter();
    process.stop (200);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 2000u);
    EXPECT_TRUE (process.hasExited());
    EXPECT_EQ (process.exitDescription(), "signal 9");
    EXPECT_NE (::kill (pid, 0), 0) << "reaped, not a zombie";
}

TEST (HelperProcess, MissingOrUnrunnableExecutableFailsAtOnce)
{
    TempFolder temp;
    const auto notExecutable = temp.file ("plain.txt");
    notExecutable.replaceWithText ("not a program");

    for (const auto& file : { temp.file ("missing"), notExecutable })
    {
        HelperProcess process;
        const auto result = process.start ({ file, {} });
        EXPECT_TRUE (result.failed()) << file.getFullPathName();
        EXPECT_TRUE (result.getErrorMessage().contains (file.getFullPathName())) << result.getErrorMessage();
        EXPECT_EQ (process.processId(), -1);
    }
}
