#include "webview/FileDropSession.h"

#include <gtest/gtest.h>

namespace
{
struct Recorder
{
    juce::StringArray steps;

    FileDropHooks hooks()
    {
        return { [] (const juce::StringArray& paths) { return paths.contains ("/music/a.wav"); },
                 [this] (const juce::StringArray& paths) { steps.add ("dropped " + paths.joinIntoString ("|")); },
                 [this] (bool active) { steps.add (active ? "active" : "inactive"); } };
    }
};
} // namespace

TEST (FileDropSession, AcceptedDragShowsThenDrops)
{
    Recorder r;
    FileDropSession session;
    session.setHooks (r.hooks());

    EXPECT_TRUE (session.enter ({ "/music/a.wav", "/notes.txt" }));
    EXPECT_TRUE (session.drop ({ "/music/a.wav", "/notes.txt" }));
    EXPECT_EQ (r.steps.joinIntoString (","), "active,inactive,dropped /music/a.wav|/notes.txt");
}

TEST (FileDropSession, RefusedOrEmptyDragsNeverReachTheImport)
{
    Recorder r;
    FileDropSession session;
    session.setHooks (r.hooks());

    EXPECT_FALSE (session.enter ({ "/notes.txt" }));
    EXPECT_FALSE (session.drop ({ "/notes.txt" }));
    EXPECT_FALSE (session.enter ({}));
    session.leave();
    EXPECT_EQ (r.steps.joinIntoString (","), "inactive,inactive,inactive,inactive");
}

TEST (FileDropSession, WithoutHooksNothingIsAccepted)
{
    Recorder r;
    FileDropSession session;
    EXPECT_FALSE (session.accepts ({ "/music/a.wav" }));
    EXPECT_FALSE (session.enter ({ "/music/a.wav" }));

    session.setHooks (r.hooks());
    EXPECT_TRUE (session.enter ({ "/music/a.wav" }));
    session.clearHooks(); // ends the drag the host had accepted
    EXPECT_FALSE (session.drop ({ "/music/a.wav" }));
    EXPECT_EQ (r.steps.joinIntoString (","), "active,inactive");
}
