#include "harness/MessageThread.h"
#include "support/TestAudio.h"
#include "webview/HelperPrelaunch.h"

#include <gtest/gtest.h>

#include <csignal>

namespace
{
/** A stand-in helper that waits for its socket, as a real one waits for its configuration. */
juce::File waitingHelper (const TempFolder& temp, const juce::String& name, const juce::String& body = "read line <&3")
{
    const auto script = temp.file (name);
    script.replaceWithText ("#!/bin/sh\n" + body + "\n", false, false, "\n");
    script.setExecutePermission (true);
    return script;
}

HelperProcess::Launch launchOf (const juce::File& executable, const juce::String& scale)
{
    HelperProcess::Launch launch { executable, {} };
    launch.extraEnvironment.set ("GDK_SCALE", scale);
    return launch;
}

bool processExists (int pid)
{
    return pid > 0 && ::kill (pid, 0) == 0;
}
} // namespace

TEST (HelperPrelaunch, TheEarlyHelperGoesOnlyToTheSameLaunchAndOtherwiseEnds)
{
    TempFolder temp;
    const auto helper = waitingHelper (temp, "helper.sh");

    // Started for scale 1, asked for scale 2: the early one cannot serve and is ended.
    const auto first = MessageThread::call ([&]
    {
        EXPECT_TRUE (HelperPrelaunch::start (launchOf (helper, "1")));
        EXPECT_EQ (HelperPrelaunch::verdictFor (helper), std::optional<bool> (true));
        EXPECT_FALSE (HelperPrelaunch::verdictFor (temp.file ("other.sh")).has_value());
        return HelperPrelaunch::take (launchOf (helper, "2")) == nullptr;
    });
    EXPECT_TRUE (first);
    EXPECT_FALSE (MessageThread::call ([&] { return HelperPrelaunch::verdictFor (helper).has_value(); }));

    // The same launch takes the very process that was started early, still waiting.
    const auto taken = MessageThread::call ([&]
    {
        EXPECT_TRUE (HelperPrelaunch::start (launchOf (helper, "1")));
        auto process = HelperPrelaunch::take (launchOf (helper, "1"));
        const auto pid = process != nullptr ? process->processId() : -1;
        const auto running = process != nullptr && ! process->hasExited() && process->socket() >= 0;
        EXPECT_FALSE (HelperPrelaunch::verdictFor (helper).has_value()) << "taken, it is no longer waiting";
        process.reset(); // stops and reaps it
        return std::pair { pid, running };
    });
    EXPECT_GT (taken.first, 0);
    EXPECT_TRUE (taken.second);
    EXPECT_FALSE (processExists (taken.first));
}

TEST (HelperPrelaunch, AnEarlyHelperThatEndedCannotRunAndDropEndsOneThatWaits)
{
    TempFolder temp;
    // The loader's answer when a library (the WebKitGTK runtime) is missing.
    const auto broken = waitingHelper (temp, "broken.sh", "exit 127");
    ASSERT_TRUE (MessageThread::call ([&] { return HelperPrelaunch::start (launchOf (broken, "1")); }));
    EXPECT_TRUE (MessageThread::waitFor ([&] { return HelperPrelaunch::verdictFor (broken) == std::optional<bool> (false); }, 5000));

    // A missing executable starts nothing, and leaves nothing waiting.
    EXPECT_FALSE (MessageThread::call ([&] { return HelperPrelaunch::start (launchOf (temp.file ("missing"), "1")); }));
    EXPECT_FALSE (MessageThread::call ([&] { return HelperPrelaunch::verdictFor (broken).has_value(); }));

    // One that waits and nobody takes ends with drop().
    const auto pidFile = temp.file ("pid");
    const auto helper = waitingHelper (temp, "helper.sh", "echo $$ > '" + pidFile.getFullPathName() + "'; read line <&3");
    ASSERT_TRUE (MessageThread::call ([&] { return HelperPrelaunch::start (launchOf (helper, "1")); }));
    ASSERT_TRUE (MessageThread::waitFor ([&] { return pidFile.loadFileAsString().trim().isNotEmpty(); }, 5000));
    const auto pid = pidFile.loadFileAsString().trim().getIntValue();
    EXPECT_TRUE (processExists (pid));
    MessageThread::call ([] { HelperPrelaunch::drop(); return true; });
    EXPECT_FALSE (processExists (pid)) << "ended and reaped";
    EXPECT_FALSE (MessageThread::call ([&] { return HelperPrelaunch::verdictFor (helper).has_value(); }));
}
