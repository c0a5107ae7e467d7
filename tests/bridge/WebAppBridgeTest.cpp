#include "bridge/BridgeFixture.h"
#include "bridge/BridgeTestSupport.h"

using Bridge = BridgeFixture;

TEST_F (Bridge, ABurstOfStateChangesIsOneDocumentBuiltAfterTheLast)
{
    makeBridge();
    for (int i = 0; i < 10; ++i)
        bridge->appStateChanged (*controller);
    EXPECT_EQ (page.count ("appStateChanged"), 0) << "delivered on a later turn";
    initialSettings.uiLanguage = AppSettings::languageChinese;
    controller->setUiLanguage (AppSettings::languageChinese); // after the burst: the document must show it
    settle();
    ASSERT_EQ (page.count ("appStateChanged"), 1);
    EXPECT_EQ (page.last ("appStateChanged")->payload["settings"]["uiLanguage"].toString(), "zh");
    EXPECT_FALSE (bridge->isStateChangePending());
}

TEST_F (Bridge, BusyChangeGoesOutAtOnceAndThenInsideTheNextDocument)
{
    makeBridge();
    bridge->appStateChanged (*controller);
    bridge->appBusyChanged (*controller, true);
    EXPECT_EQ (page.names(), "appBusyChanged");
    EXPECT_TRUE (page.events[0].payload["busy"]);
    EXPECT_EQ (page.events[0].payload["jobKind"].toString(), "none");
    settle();
    EXPECT_EQ (page.names(), "appBusyChanged appStateChanged") << "the pending delivery serves both";
}

TEST_F (Bridge, BridgeReadyAnswersAtOnceAndThePendingDeliveryStillFollows)
{
    makeBridge();
    bridge->appStateChanged (*controller);
    bridge->bridgeReady();
    EXPECT_EQ (page.count ("appStateChanged"), 1);
    settle();
    EXPECT_EQ (page.count ("appStateChanged"), 2);
}

TEST_F (Bridge, TheLightDocumentFollowsATargetCommandOnceAndOnlyWithAPage)
{
    makeBridge (false);
    importAndWait ({ tone ("a.wav").getFullPathName() });
    call ("setTargetLevelDb", { -20.0 });
    settle();
    EXPECT_TRUE (controller->omitsEntriesInNextState()) << "no page: the request is kept for it";

    bridge->attachBrowser (&page);
    bridge->appStateChanged (*controller);
    settle();
    bridge->appStateChanged (*controller);
    settle();
    ASSERT_EQ (page.count ("appStateChanged"), 2);
    EXPECT_TRUE (page.events[0].payload["entriesOmitted"]);
    EXPECT_EQ (page.events[0].payload["entries"].size(), 0);
    EXPECT_FALSE (page.events[1].payload.hasProperty ("entriesOmitted"));
    EXPECT_EQ (page.events[1].payload["entries"].size(), 1);
}

TEST_F (Bridge, WaveformsGoOutOncePerPositionUntilTheBatchIsCleared)
{
    makeBridge();
    importAndWait ({ tone ("a.wav").getFullPathName(), tone ("b.wav").getFullPathName() });
    settle();
    EXPECT_EQ (page.count ("entryAnalyzed"), 2);
    for (const auto& e : page.events)
        if (e.name == "entryAnalyzed")
            EXPECT_TRUE (e.payload["entry"].hasProperty ("waveformPeaks64"));
    auto document = page.last ("appStateChanged")->payload;
    EXPECT_FALSE (document["entries"][0].hasProperty ("waveformPeaks64")) << "entryAnalyzed already carried it";

    call ("clearBatch");
    settle();
    EXPECT_EQ (bridge->getSentWaveformPaths().recorded().size(), 0);
    page.events.clear();
    importAndWait ({ tone ("a.wav").getFullPathName() });
    settle();
    EXPECT_EQ (page.count ("entryAnalyzed"), 1);

    // getAppState always carries every waveform, and records nothing.
    auto full = juce::JSON::parse (call ("getAppState").toString());
    EXPECT_TRUE (full["entries"][0].hasProperty ("waveformPeaks64"));
}

TEST_F (Bridge, WithoutAPageNothingIsSentButTheWindowIsStillThemed)
{
    makeBridge (false);
    bridge->appStateChanged (*controller);
    bridge->appBusyChanged (*controller, false);
    bridge->jobProgress (*controller);
    settle();
    EXPECT_TRUE (page.events.empty());
    EXPECT_TRUE (page.scripts.isEmpty());
}

TEST_F (Bridge, ChromeMetricsScriptRunsOnEveryThemeApplication)
{
    makeBridge();
    bridge->applyThemeAndChrome();
    ASSERT_EQ (page.scripts.size(), 1);
    EXPECT_EQ (WebAppBridge::chromeMetricsScript (1, 2, 3, 4),
               "\nif (typeof window.__sonaltoApplyNativeChromeMetrics === 'function') {\n"
               "  window.__sonaltoApplyNativeChromeMetrics({\n"
               "    titleBarInset: 1,\n    windowChromeHeight: 2,\n    workAreaWidth: 3,\n    workAreaHeight: 4\n"
               "  });\n}\n");
    EXPECT_TRUE (page.scripts[0].contains ("titleBarInset: 28,")) << "no host: the not-in-a-window branch";
}

TEST_F (Bridge, ThemeFollowsTheSystemAndTheWindowTakesItsBackground)
{
    initialSettings.followSystemTheme = true;
    makeBridge();
    juce::DocumentWindow window ("w", juce::Colours::red, 0, false);
    juce::Component content;
    window.setContentNonOwned (&content, false);
    bridge->attachHost (&content);
    bridge->applyThemeAndChrome();
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xffe0e5ec));
    EXPECT_EQ (window.getConstrainer(), &bridge->getConstrainer());
    EXPECT_DOUBLE_EQ (bridge->getConstrainer().getFixedAspectRatio(), 1120.0 / 710.0);
    EXPECT_EQ (bridge->getConstrainer().getMinimumWidth(), 480);
    EXPECT_EQ (bridge->getConstrainer().getMinimumHeight(), 304);

    systemDark = true;
    bridge->darkModeSettingChanged();
    EXPECT_EQ (controller->settings().uiTheme, AppSettings::themeDark);
    EXPECT_EQ (window.getBackgroundColour(), juce::Colour (0xff141820));
    EXPECT_TRUE (bridge->getPalette().sameBackgroundAs (darkThemePalette));
    settle();
    bridge->bridgeReady();
    EXPECT_EQ (page.last ("appStateChanged")->payload["settings"]["uiTheme"].toString(), "dark");
    window.clearContentComponent();
}

TEST_F (Bridge, TheStartUpCheckAsksOnceHoweverOftenItIsScheduled)
{
    makeBridge();
    bridge->scheduleStartupCall();
    bridge->scheduleStartupCall();
    runMessageLoopUntil ([this] { return releaseRequests.load() > 0; }, 5000);
    runMessageLoopFor (500);
    EXPECT_EQ (releaseRequests.load(), 1);
}

TEST_F (Bridge, AStartUpCheckDueAfterTheBridgeIsGoneDoesNothing)
{
    makeBridge();
    bridge->scheduleStartupCall();
    bridge.reset();
    runMessageLoopFor (1500);
    EXPECT_EQ (releaseRequests.load(), 0);
}

TEST_F (Bridge, PreviewTransportAndProgressReachThePage)
{
    makeBridge();
    importAndWait ({ tone ("a.wav", 0.25, 2.0).getFullPathName() });
    page.events.clear();
    EXPECT_TRUE (call ("playPreview", { "0" }));
    runMessageLoopUntil ([this] { return page.count ("previewTransport") > 0; }, 5000);
    auto transport = page.last ("previewTransport");
    ASSERT_TRUE (transport.has_value());
    EXPECT_EQ (transport->payload["id"].toString(), "0");
    EXPECT_EQ (transport->payload["lane"].toString(), "before");
    EXPECT_TRUE (call ("stopPreview"));
}

//==============================================================================
// "entryAnalyzed" events are held for about a frame and sent together.

namespace
{
FileEntry entryNamed (int index)
{
    FileEntry e;
    e.file = juce::File ("/music/t" + juce::String (index) + ".wav");
    e.status = EntryStatus::analyzed;
    return e;
}

std::vector<int> analysedIndexes (const RecordingPage& page)
{
    std::vector<int> indexes;
    for (const auto& e : page.events)
        if (e.name == "entryAnalyzed")
            indexes.push_back ((int) e.payload["index"]);
    return indexes;
}
} // namespace

TEST_F (Bridge, AnalysedEntriesAreHeldAndSentTogetherInOrderEachOnce)
{
    makeBridge();
    for (int i = 0; i < 10; ++i)
        bridge->entryAnalyzed (*controller, i, entryNamed (i), 12);
    EXPECT_TRUE (page.events.empty()) << "held until the next delivery";
    EXPECT_EQ (bridge->heldEntryCount(), 10);
    settle();
    EXPECT_EQ (analysedIndexes (page), (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9 }));
    EXPECT_EQ (page.batchSizes, std::vector<int> { 10 });
    EXPECT_EQ (page.events[3].payload["entry"]["filename"].toString(), "t3.wav");

    bridge->entryAnalyzed (*controller, 10, entryNamed (10), 12);
    bridge->entryAnalyzed (*controller, 11, entryNamed (11), 12);
    settle();
    EXPECT_EQ (analysedIndexes (page).size(), 12u) << "nothing sent twice";
    EXPECT_EQ (page.batchSizes, (std::vector<int> { 10, 2 }));
    EXPECT_EQ (bridge->heldEntryCount(), 0);
}

TEST_F (Bridge, EveryOtherEventSendsTheHeldEntriesFirst)
{
    const std::pair<const char*, std::function<void()>> triggers[] = {
        { "jobProgress", [this] { bridge->jobProgress (*controller); } },
        { "appBusyChanged", [this] { bridge->appBusyChanged (*controller, true); } },
        { "appStateChanged", [this] { bridge->appStateChanged (*controller); settle (5); } },
        { "appStateChanged", [this] { bridge->bridgeReady(); } },
        { "previewTransport", [this] { bridge->previewTransport (*controller, {}); } },
    };
    for (const auto& [name, trigger] : triggers)
    {
        SCOPED_TRACE (name);
        makeBridge();
        page.events.clear();
        bridge->entryAnalyzed (*controller, 0, entryNamed (0), 2);
        bridge->entryAnalyzed (*controller, 1, entryNamed (1), 2);
        trigger();
        ASSERT_GE (page.events.size(), 3u);
        EXPECT_EQ (page.events[0].name + " " + page.events[1].name + " " + page.events[2].name,
                   juce::String ("entryAnalyzed entryAnalyzed ") + name);
        settle();
        EXPECT_EQ (analysedIndexes (page), (std::vector<int> { 0, 1 }));
        bridge.reset();
    }
}

TEST_F (Bridge, TheStateAnswerAndTheBridgesEndSendTheHeldEntriesFirst)
{
    makeBridge();
    bridge->entryAnalyzed (*controller, 0, entryNamed (0), 2);
    size_t sentBeforeAnswer = 0;
    functions.at ("getAppState") ({}, [&] (juce::var) { sentBeforeAnswer = page.events.size(); });
    EXPECT_EQ (sentBeforeAnswer, 1u) << "the entry is older than the document answered";

    bridge->entryAnalyzed (*controller, 1, entryNamed (1), 2);
    bridge.reset();
    EXPECT_EQ (analysedIndexes (page), (std::vector<int> { 0, 1 })) << "nothing held is lost when the bridge goes";
}

TEST_F (Bridge, WithoutAPageNoEntryIsHeldButItsWaveformCountsAsSent)
{
    makeBridge (false);
    auto e = entryNamed (0);
    e.waveformPeaks.assign (64, 0.5f);
    bridge->entryAnalyzed (*controller, 0, e, 1);
    EXPECT_EQ (bridge->heldEntryCount(), 0);
    EXPECT_EQ (bridge->getSentWaveformPaths().recorded().size(), 1u);
    bridge->attachBrowser (&page);
    settle();
    EXPECT_TRUE (page.events.empty());
}

TEST_F (Bridge, ARealAnalysisSendsEveryEntryOnceBeforeTheDocumentThatEndsIt)
{
    makeBridge();
    juce::StringArray paths;
    for (int i = 0; i < 12; ++i)
        paths.add (tone ("album/t" + juce::String (i) + ".wav", 0.1 + 0.01 * i, 0.2).getFullPathName());
    importAndWait (paths);
    settle();

    auto indexes = analysedIndexes (page);
    std::sort (indexes.begin(), indexes.end());
    EXPECT_EQ (indexes, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 }));
    size_t lastEntry = 0, lastDocument = 0;
    for (size_t i = 0; i < page.events.size(); ++i)
    {
        if (page.events[i].name == "entryAnalyzed")
            lastEntry = i;
        if (page.events[i].name == "appStateChanged")
            lastDocument = i;
    }
    EXPECT_LT (lastEntry, lastDocument) << page.names();
    const auto document = page.last ("appStateChanged")->payload;
    ASSERT_EQ (document["entries"].size(), 12);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ (document["entries"][i]["status"].toString(), "analyzed") << i;
}
