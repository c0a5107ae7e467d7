#include "harness/MessageThread.h"
#include "webview/NativeCallRouter.h"

#include <gtest/gtest.h>

#include <thread>

namespace
{
using Args = juce::Array<juce::var>;
using Completion = NativeCallRouter::NativeFunctionCompletion;

struct Delivery
{
    NativeCallRouter::PageRef page;
    juce::var promiseId;
    juce::var result;
    bool onMessageThread = false;
};

/** A router on the message thread with the deliveries it made. */
struct RouterFixture
{
    explicit RouterFixture (std::map<juce::String, NativeCallRouter::NativeFunction> functions,
                            std::multimap<juce::String, NativeCallRouter::EventListener> listeners = {})
    {
        router = std::make_unique<NativeCallRouter> (std::move (functions), std::move (listeners),
                                                     [this] (const NativeCallRouter::PageRef& page, const juce::var& id, const juce::var& r)
                                                     {
                                                         deliveries.push_back ({ page, id, r, juce::MessageManager::existsAndIsCurrentThread() });
                                                     });
    }

    void invoke (const juce::String& name, const juce::String& params, int resultId, const juce::String& document = "doc-1")
    {
        router->handlePageMessage (7, R"({"name": "__juce__invoke", "document": ")" + document + R"(", "payload": {"name": ")"
                                          + name + R"(", "params": )" + params + R"(, "resultId": )" + juce::String (resultId) + "}}");
    }

    std::unique_ptr<NativeCallRouter> router;
    std::vector<Delivery> deliveries;
};

std::shared_ptr<RouterFixture> makeOnMessageThread (std::map<juce::String, NativeCallRouter::NativeFunction> functions,
                                                    std::multimap<juce::String, NativeCallRouter::EventListener> listeners = {})
{
    return MessageThread::call ([&] { return std::make_shared<RouterFixture> (std::move (functions), std::move (listeners)); });
}
} // namespace

TEST (NativeCallRouter, EveryCallCompletesExactlyOnce)
{
    std::vector<Completion> kept;

    auto fixture = makeOnMessageThread ({
        { "returns", [] (const Args& a, Completion done) { done ((int) a[0] + 1); } },
        { "throws", [] (const Args&, Completion) { throw std::runtime_error ("no"); } },
        { "forgets", [] (const Args&, Completion) {} },
        { "twice", [] (const Args&, Completion done) { done (1); done (2); } },
        { "keeps", [&kept] (const Args&, Completion done) { kept.push_back (done); } },
    });

    MessageThread::call ([&]
    {
        fixture->invoke ("returns", "[41]", 0);
        fixture->invoke ("throws", "[]", 1);
        fixture->invoke ("forgets", "[]", 2);
        fixture->invoke ("twice", "[]", 3);
        fixture->invoke ("missing", "[]", 4);
        fixture->invoke ("keeps", "[]", 5);
    });

    auto deliveries = MessageThread::call ([&] { return fixture->deliveries; });
    ASSERT_EQ (deliveries.size(), 5u) << "the kept call is still open";
    EXPECT_EQ ((int) deliveries[0].result, 42);
    for (std::size_t i = 1; i < 5; ++i)
        EXPECT_EQ ((int) deliveries[i].promiseId, (int) i);
    EXPECT_TRUE (deliveries[1].result.isVoid());
    EXPECT_TRUE (deliveries[2].result.isVoid());
    EXPECT_EQ ((int) deliveries[3].result, 1);
    EXPECT_TRUE (deliveries[4].result.isVoid());
    EXPECT_EQ (deliveries[0].page.document, "doc-1");
    EXPECT_EQ (deliveries[0].page.session, 7);

    // The kept completion, copied and then dropped everywhere, completes once with null.
    MessageThread::call ([&] { auto copy = kept; kept.clear(); });
    deliveries = MessageThread::call ([&] { return fixture->deliveries; });
    ASSERT_EQ (deliveries.size(), 6u);
    EXPECT_EQ ((int) deliveries[5].promiseId, 5);
    EXPECT_TRUE (deliveries[5].result.isVoid());

    MessageThread::call ([&] { fixture.reset(); });
}

TEST (NativeCallRouter, CompletionsFromOtherThreadsArriveOnTheMessageThread)
{
    auto fixture = makeOnMessageThread ({
        { "threaded", [] (const Args& a, Completion done)
          {
              std::thread ([done, value = a[0]] { done (value); }).detach();
          } },
    });

    MessageThread::call ([&] { fixture->invoke ("threaded", R"(["from a thread"])", 9); });

    ASSERT_TRUE (MessageThread::waitFor ([&] { return fixture->deliveries.size() == 1; }, 5000));
    const auto delivery = MessageThread::call ([&] { return fixture->deliveries[0]; });
    EXPECT_TRUE (delivery.onMessageThread);
    EXPECT_EQ (delivery.result.toString(), "from a thread");
    EXPECT_EQ ((int) delivery.promiseId, 9);
    MessageThread::call ([&] { fixture.reset(); });
}

TEST (NativeCallRouter, CompletingAfterTheRouterIsGoneDoesNothing)
{
    std::vector<Completion> kept;
    auto fixture = makeOnMessageThread ({ { "keeps", [&kept] (const Args&, Completion done) { kept.push_back (done); } } });

    MessageThread::call ([&] { fixture->invoke ("keeps", "[]", 1); });
    MessageThread::call ([&] { fixture->router.reset(); });
    MessageThread::call ([&] { kept.front() ("late"); kept.clear(); });
    EXPECT_TRUE (MessageThread::call ([&] { return fixture->deliveries.empty(); }));
    MessageThread::call ([&] { fixture.reset(); });
}

TEST (NativeCallRouter, EventsGoToEveryListenerOfTheirName)
{
    juce::StringArray heard;
    auto fixture = makeOnMessageThread ({}, {
        { "ready", [&heard] (juce::var p) { heard.add ("first:" + p.toString()); } },
        { "ready", [&heard] (juce::var) { throw std::runtime_error ("a listener failing"); } },
        { "ready", [&heard] (juce::var p) { heard.add ("third:" + p.toString()); } },
        { "other", [&heard] (juce::var) { heard.add ("other"); } },
    });

    MessageThread::call ([&]
    {
        fixture->router->handlePageMessage (1, R"({"name": "ready", "payload": "yes", "document": "d"})");
        fixture->router->handlePageMessage (1, "not json at all");
        fixture->router->handlePageMessage (1, R"({"name": "__juce__invoke", "payload": {"name": "x"}})");
    });

    EXPECT_EQ (MessageThread::call ([&] { return heard.joinIntoString (","); }), "first:yes,third:yes");
    EXPECT_TRUE (MessageThread::call ([&] { return fixture->deliveries.empty(); })) << "no resultId, nothing to answer";
    MessageThread::call ([&] { fixture.reset(); });
}
