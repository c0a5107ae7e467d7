// File drags from another program over the web view (a GTK drag source driven by xdotool): they
// reach the host's hooks, the host's answer decides the outcome, and the page never sees them.

#include "gui/PageFixture.h"
#include "gui/Xdotool.h"

namespace
{
class WebViewDropTest : public PageFixture
{
protected:
    void SetUp() override
    {
        PageFixture::SetUp();
        MessageThread::call ([this]
        {
            host->view().setFileDropHooks ({
                [] (const juce::StringArray& paths) { return paths.joinIntoString ("|").contains (".wav"); },
                [this] (const juce::StringArray& paths) { steps.add ("dropped " + paths.joinIntoString ("|")); },
                [this] (bool active) { steps.add (active ? "active" : "inactive"); } });
        });
    }

    /** Drags the files from the source window over the page and drops them; returns what the source saw. */
    juce::String dragAndDrop (const juce::StringArray& files, bool expectAccepted)
    {
        juce::ChildProcess source;
        juce::StringArray command { SONALTO_TEST_DRAG_SOURCE };
        command.addArray (files);
        EXPECT_TRUE (source.start (command));
        char ready[6] = {};
        source.readProcessOutput (ready, (int) sizeof (ready)); // "ready\n" once its window is mapped
        juce::Thread::sleep (100);

        EXPECT_TRUE (xdotool ({ "mousemove", "925", "725", "mousedown", "1" }));
        for (const auto* step : { "800", "650", "500", "400" })
        {
            juce::Thread::sleep (80);
            EXPECT_TRUE (xdotool ({ "mousemove", step, "300" }));
        }
        // Give the host time to answer (an accepted drag turns active); a refused one never does.
        MessageThread::waitFor ([this] { return steps.contains ("active"); }, expectAccepted ? 5000 : 600);
        duringDrag = MessageThread::call ([this] { return steps; });
        EXPECT_TRUE (xdotool ({ "mouseup", "1" }));

        const auto output = source.readAllProcessOutput();
        source.waitForProcessToFinish (5000);
        return output.trim();
    }

    juce::StringArray steps;
    juce::StringArray duringDrag;
};
} // namespace

TEST_F (WebViewDropTest, AcceptedDragIsDroppedOnTheHost)
{
    const auto sourceSaw = dragAndDrop ({ "/tmp/sonalto drop/a.wav", "/tmp/notes.txt" }, true);

    EXPECT_TRUE (duringDrag.contains ("active")) << duringDrag.joinIntoString (",");
    ASSERT_TRUE (MessageThread::waitFor ([this] { return steps.joinIntoString (",").contains ("dropped"); }, 5000))
        << steps.joinIntoString (",");
    EXPECT_EQ (MessageThread::call ([this] { return steps[steps.size() - 1]; }), "dropped /tmp/sonalto drop/a.wav|/tmp/notes.txt");
    EXPECT_TRUE (sourceSaw.endsWith ("ended copy")) << sourceSaw;
    EXPECT_EQ (reportCount ("pageSawDrag"), 0) << "the page must never see native file drops";
}

TEST_F (WebViewDropTest, RefusedDragShowsNoDropAndImportsNothing)
{
    const auto sourceSaw = dragAndDrop ({ "/tmp/notes.txt" }, false);

    juce::Thread::sleep (300);
    const auto all = MessageThread::call ([this] { return steps; });
    EXPECT_FALSE (all.contains ("active")) << all.joinIntoString (",");
    EXPECT_FALSE (all.joinIntoString (",").contains ("dropped")) << all.joinIntoString (",");
    EXPECT_TRUE (sourceSaw.endsWith ("ended none")) << sourceSaw;
    EXPECT_EQ (reportCount ("pageSawDrag"), 0);
}

TEST_F (WebViewDropTest, AHelperKilledDuringADragEndsTheDragAndTheNextDragWorks)
{
    juce::ChildProcess source;
    ASSERT_TRUE (source.start (juce::StringArray { SONALTO_TEST_DRAG_SOURCE, "/tmp/sonalto drop/killed.wav" }));
    char ready[6] = {};
    source.readProcessOutput (ready, (int) sizeof (ready));
    juce::Thread::sleep (100);
    ASSERT_TRUE (xdotool ({ "mousemove", "925", "725", "mousedown", "1" }));
    for (const auto* step : { "800", "650", "500", "400" })
    {
        juce::Thread::sleep (80);
        ASSERT_TRUE (xdotool ({ "mousemove", step, "300" }));
    }
    ASSERT_TRUE (MessageThread::waitFor ([this] { return steps.contains ("active"); }, 5000)) << "the host took the drag";

    const auto pid = MessageThread::call ([this] { return host->view().getHelperProcessId(); });
    ASSERT_EQ (::kill (pid, SIGKILL), 0);
    EXPECT_TRUE (MessageThread::waitFor ([this] { return steps[steps.size() - 1] == "inactive"; }, 5000))
        << "the drag through the lost helper ended: " << steps.joinIntoString (",");
    EXPECT_TRUE (xdotool ({ "mouseup", "1" }));
    source.readAllProcessOutput();
    source.waitForProcessToFinish (5000);
    ASSERT_TRUE (waitForReport ("pageReady", 2));
    juce::Thread::sleep (300);
    // Released over the window meanwhile, the drag may have been dropped through the window's own
    // route; either way no drag state is left on.
    const auto after = MessageThread::call ([this] { return steps; });
    EXPECT_NE (after[after.size() - 1], "active") << after.joinIntoString (",");

    // A drag over the new helper's page is taken and dropped as before.
    MessageThread::call ([this] { steps.clear(); });
    const auto sourceSaw = dragAndDrop ({ "/tmp/sonalto drop/after.wav" }, true);
    ASSERT_TRUE (MessageThread::waitFor ([this] { return steps.joinIntoString (",").contains ("dropped"); }, 5000))
        << steps.joinIntoString (",");
    EXPECT_EQ (MessageThread::call ([this] { return steps[steps.size() - 1]; }), "dropped /tmp/sonalto drop/after.wav");
    EXPECT_EQ (reportCount ("pageSawDrag"), 0);
}
