/*
 * Checks the small objects handed to the page and the window measurements behind one of them.
 * Comparing whole JSON texts fixes key names, key order and number format together. The metrics
 * are tested first as a pure rule, chromeMetricsFor with a made-up display, and that rule then
 * gives the expected values for measureChromeMetrics on real JUCE components.
 */
#include "BridgeTestSupport.h"
#include "bridge/ChromeMetrics.h"
#include "bridge/EventPayloads.h"

#include <gtest/gtest.h>

TEST (EventPayloads, KeysInOrderWithTheirTypes)
{
    StateReadings progress;
    progress.busy = true;
    progress.cancellable = true;
    progress.progressDone = 7;
    progress.progressTotal = 12;
    progress.statusText = "Analyzing 7 / 12";
    progress.statusLevel = StatusLevel::warning;
    progress.hasBatch = true; // not part of the payload

    FileEntry entry;
    entry.file = juce::File ("/music/a.wav");
    entry.waveformPeaks = { 1.0f };

    PreviewTransportSnapshot transport;
    transport.id = "4";
    transport.lane = "after";
    transport.playing = true;
    // 0.3 has no exact float, and widening it to double gives the 0.300000011920929 expected
    // below.
    transport.position = 0.3f;

    const std::pair<juce::var, std::string> cases[] = {
        { makeBusyChangeObject (true, false, JobKind::preview), R"({"busy": true, "hasBatch": false, "jobKind": "preview"})" },
        { makeJobProgressObject (progress),
          R"({"busy": true, "cancellable": true, "progressDone": 7, "progressTotal": 12, "statusText": "Analyzing 7 / 12", "statusLevel": "warning"})" },
        { makePreviewTransportObject (transport),
          R"({"id": "4", "lane": "after", "playing": true, "position": 0.300000011920929})" },
        { makePreviewTransportObject ({}), R"({"id": "", "lane": "before", "playing": false, "position": 0.0})" },
        { makeChromeMetricsObject (ChromeMetrics { 28, 39, 1920, 1040 }),
          R"({"titleBarInset": 28, "windowChromeHeight": 39, "workAreaWidth": 1920, "workAreaHeight": 1040})" },
    };
    for (const auto& [payload, text] : cases)
        EXPECT_EQ (compactJson (payload), text);
}

TEST (EventPayloads, AnalysedEntryAlwaysCarriesItsWaveform)
{
    FileEntry entry;
    entry.file = juce::File ("/music/a.wav");
    entry.waveformPeaks = { 1.0f };
    const auto payload = makeEntryAnalyzedObject (5, entry);
    EXPECT_EQ (keysOf (payload), words ("index entry"));
    // The index goes out as an integer, while the entry's id made from the same 5 is text.
    EXPECT_TRUE (payload["index"].isInt());
    EXPECT_EQ ((int) payload["index"], 5);
    EXPECT_EQ (payload["entry"]["id"].toString(), "5");
    // One full-scale peak is the byte 255, which encodes as /w==.
    EXPECT_EQ (payload["entry"]["waveformPeaks64"].toString(), "/w==");
}

TEST (ChromeMetrics, InsideAWindowOrNotWithOrWithoutADisplay)
{
    juce::Displays::Display display;
    // The two areas differ in height, so a result of 1040 shows that the user area is the one
    // read.
    display.totalArea = { 0, 0, 1920, 1080 };
    display.userArea = { 0, 0, 1920, 1040 };
    struct Case
    {
        bool inWindow;
        const juce::Displays::Display* display;
        ChromeMetrics expected;
    };
    // The inset is 0 inside a window and 28 outside. The chrome height stays 39 unless both window
    // and display are absent.
    const Case cases[] = {
        { true, &display, { 0, 39, 1920, 1040 } },
        { true, nullptr, { 0, 39, 0, 0 } },
        { false, &display, { 28, 39, 1920, 1040 } },
        { false, nullptr, { 28, 0, 0, 0 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (chromeMetricsFor (c.inWindow, c.display), c.expected) << c.inWindow << (c.display != nullptr);
}

TEST (ChromeMetrics, TheHostIsFoundInsideItsWindow)
{
    // Declared first so that JUCE's GUI outlives the window and components below.
    juce::ScopedJuceInitialiser_GUI gui;
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    juce::DocumentWindow window ("Sonalto", juce::Colours::black, 0, false);
    window.setBounds (10, 20, 1120, 710);
    // The window takes ownership through setContentOwned and deletes the component, so it must not
    // be freed here.
    auto* host = new juce::Component();
    window.setContentOwned (host, false);

    EXPECT_EQ (measureChromeMetrics (host), chromeMetricsFor (true, displays.getDisplayForRect (window.getScreenBounds())));
    EXPECT_EQ (measureChromeMetrics (host).titleBarInset, 0);

    juce::Component loose;
    // With no window around it, a component is measured against the primary display.
    EXPECT_EQ (measureChromeMetrics (&loose), chromeMetricsFor (false, displays.getPrimaryDisplay()));
    EXPECT_EQ (measureChromeMetrics (nullptr).titleBarInset, 28);
    EXPECT_EQ (compactJson (makeChromeMetricsObject (&loose)), compactJson (makeChromeMetricsObject (measureChromeMetrics (nullptr))));
}
