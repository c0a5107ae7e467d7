// The helper process's life: killed mid-test, missing, failing, and ending with the program.

#include "gui/PageFixture.h"
#include "gui/ProcessProbe.h"

#include <csignal>

namespace
{
using WebViewHelperTest = PageFixture;

bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (10);
    }
    return true;
}

/** A web view whose helper cannot run, with the states it went through. */
struct BrokenHelper
{
    explicit BrokenHelper (const juce::File& helper)
    {
        view = std::make_unique<WebView> (WebView::Options()
                                              .withHelperExecutable (helper)
                                              .withDataFolder (temp.file ("WebKit"))
                                              .withHelperStateCallback ([this] (WebView::HelperState s, const juce::String& why)
                                              {
                                                  states.push_back (s);
                                                  reasons.add (why);
                                              }));
    }

    TempFolder temp;
    std::vector<WebView::HelperState> states;
    juce::StringArray reasons;
    std::unique_ptr<WebView> view;
};
} // namespace

TEST_F (WebViewHelperTest, KilledHelperIsNoticedReplacedAndThePageReloaded)
{
    const auto pid = MessageThread::call ([this] { return host->view().getHelperProcessId(); });
    ASSERT_GT (pid, 0);

    // A script still running in the page when the helper dies must still get its one answer.
    auto answer = std::make_shared<std::optional<WebView::EvaluationResult>>();
    MessageThread::call ([this, answer]
    {
        host->states.clear();
        host->view().evaluateJavascript ("const end = Date.now() + 5000; while (Date.now() < end) {} 1",
                                         [answer] (const WebView::EvaluationResult& r) { *answer = r; });
    });
    juce::Thread::sleep (100);
    ASSERT_EQ (::kill (pid, SIGKILL), 0);

    ASSERT_TRUE (MessageThread::waitFor ([answer] { return answer->has_value(); }, 5000));
    EXPECT_FALSE ((*answer)->ok);
    EXPECT_TRUE ((*answer)->error.contains ("stopped")) << (*answer)->error;

    ASSERT_TRUE (waitForReport ("pageReady", 2)) << "the page came back in a new helper";
    const auto states = MessageThread::call ([this] { return host->states; });
    ASSERT_GE (states.size(), 3u);
    EXPECT_EQ (states[0], WebView::HelperState::restarting);
    EXPECT_EQ (states[1], WebView::HelperState::starting);
    EXPECT_EQ (states.back(), WebView::HelperState::running);

    const auto newPid = MessageThread::call ([this] { return host->view().getHelperProcessId(); });
    EXPECT_NE (newPid, pid);
    EXPECT_FALSE (processIsRunning (pid));
    EXPECT_EQ ((double) latest ("nativeResults")["add"], 5.5) << "native calls work in the new helper";
    EXPECT_EQ (reportCount ("nativeResults"), 2);
}

TEST_F (WebViewHelperTest, AnswerForAPageThatWentAwayNeverReachesItsSuccessor)
{
    emit ("callSlowThenReload");
    ASSERT_TRUE (waitForReport ("pageReady", 2));

    // The new page now waits for its own call, very likely under the same promise id.
    emit ("callSlow");
    ASSERT_TRUE (MessageThread::waitFor ([this] { return host->slowArguments.size() == 2; }, pageTimeoutMs));
    EXPECT_EQ (MessageThread::call ([this] { return host->slowArguments.joinIntoString (","); }), "before reload,kept");

    MessageThread::call ([this]
    {
        host->slowCompletions[0] ("late answer for the old page");
        host->slowCompletions[1] ("kept");
    });

    ASSERT_TRUE (waitForReport ("slowResult"));
    EXPECT_EQ (latest ("slowResult").toString(), "kept");
    juce::Thread::sleep (200);
    EXPECT_EQ (reportCount ("strayCompletion"), 0);
}

TEST_F (WebViewHelperTest, HelperEndsWhenTheWebViewGoes)
{
    const auto pid = MessageThread::call ([this] { return host->view().getHelperProcessId(); });
    ASSERT_TRUE (processIsRunning (pid));
    MessageThread::call ([this] { host.reset(); });
    EXPECT_FALSE (processIsRunning (pid)) << "the helper is stopped and reaped with its web view";
}

TEST (WebViewHelper, MissingOrFailingHelperIsReportedAndRetriedABoundedNumberOfTimes)
{
    for (const auto* helper : { "/nonexistent/sonalto-webview", "/bin/false" })
    {
        EXPECT_FALSE (WebView::areOptionsSupported (WebView::Options().withHelperExecutable (juce::File (helper)))) << helper;

        auto broken = MessageThread::call ([helper] { return std::make_shared<BrokenHelper> (juce::File (helper)); });
        ASSERT_TRUE (MessageThread::waitFor ([&] { return ! broken->states.empty() && broken->states.back() == WebView::HelperState::failed; }, 20000))
            << helper;

        const auto states = MessageThread::call ([&] { return broken->states; });
        const auto restarts = std::count (states.begin(), states.end(), WebView::HelperState::restarting);
        EXPECT_EQ (restarts, HelperSupervisor::maxConsecutiveFailures - 1) << helper;
        EXPECT_TRUE (MessageThread::call ([&] { return broken->reasons[broken->reasons.size() - 1]; }).isNotEmpty());

        // Failed stays failed: no more attempts unless asked.
        juce::Thread::sleep (500);
        EXPECT_EQ (MessageThread::call ([&] { return broken->states.size(); }), states.size()) << helper;

        auto answer = std::make_shared<std::optional<WebView::EvaluationResult>>();
        MessageThread::call ([&] { broken->view->evaluateJavascript ("1", [answer] (const WebView::EvaluationResult& r) { *answer = r; }); });
        ASSERT_TRUE (MessageThread::waitFor ([answer] { return answer->has_value(); }, 5000));
        EXPECT_FALSE ((*answer)->ok);

        MessageThread::call ([&] { broken.reset(); });
    }
}

TEST (WebViewHelper, AvailableHelperIsSupported)
{
    EXPECT_TRUE (WebView::areOptionsSupported (WebView::Options().withHelperExecutable (PageHost::helperExecutable())));
}

TEST (WebViewHelper, HelperAndItsWebProcessesEndWhenTheProgramIsKilled)
{
    TempFolder temp;
    const auto pidFile = temp.file ("helper.pid");
    juce::ChildProcess program;
    ASSERT_TRUE (program.start (juce::StringArray { SONALTO_TEST_HOLD_PROGRAM, PageHost::helperExecutable().getFullPathName(),
                                                    pidFile.getFullPathName() }, 0));

    ASSERT_TRUE (waitUntil ([&] { return pidFile.loadFileAsString().getIntValue() > 0; }, 30000))
        << "the program never reported its helper";
    const auto helper = pidFile.loadFileAsString().getIntValue();
    ASSERT_TRUE (processIsRunning (helper));
    juce::Thread::sleep (500); // let WebKit start its own processes
    const auto webProcesses = childProcessesOf (helper);
    EXPECT_FALSE (webProcesses.empty()) << "WebKit runs the page in processes of its own";

    ASSERT_TRUE (program.kill()); // SIGKILL: the program gets no chance to clean up
    program.waitForProcessToFinish (5000);

    EXPECT_TRUE (waitUntil ([&] { return ! processIsRunning (helper); }, 5000)) << "the helper outlived the program";
    for (const auto child : webProcesses)
        EXPECT_TRUE (waitUntil ([child] { return ! processIsRunning (child); }, 10000)) << "web process " << child << " outlived it";
}

TEST_F (WebViewHelperTest, KilledDuringANativeCallTheHostsLateAnswerGoesNowhereAndTheNewPageWorks)
{
    emit ("callSlow");
    ASSERT_TRUE (MessageThread::waitFor ([this] { return host->slowArguments.size() == 1; }, pageTimeoutMs))
        << "the call reached the host";
    const auto pid = MessageThread::call ([this] { return host->view().getHelperProcessId(); });
    ASSERT_EQ (::kill (pid, SIGKILL), 0);
    ASSERT_TRUE (waitForReport ("pageReady", 2)) << "the page came back in a new helper";

    // The host finishes the call the old page made: the answer has no page to go to.
    MessageThread::call ([this] { host->slowCompletions[0] ("late"); });
    juce::Thread::sleep (300);
    EXPECT_EQ (reportCount ("strayCompletion"), 0);
    EXPECT_EQ (reportCount ("slowResult"), 0);

    // The new page's own call completes, with its own answer.
    emit ("callSlow");
    ASSERT_TRUE (MessageThread::waitFor ([this] { return host->slowArguments.size() == 2; }, pageTimeoutMs));
    MessageThread::call ([this] { host->slowCompletions[1] ("answered"); });
    ASSERT_TRUE (waitForReport ("slowResult"));
    EXPECT_EQ (latest ("slowResult").toString(), "answered");
    EXPECT_EQ ((double) latest ("nativeResults")["add"], 5.5);
}
