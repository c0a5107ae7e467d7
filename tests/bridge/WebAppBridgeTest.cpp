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
