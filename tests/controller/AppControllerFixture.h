#pragma once

// A real controller over real files: a temporary music folder and settings folder, the real runner,
// the software audio device for the preview, and a real message loop. The file manager and the
// warning box are recorded instead of shown.

#include "controller/AppController.h"
#include "support/MessageLoop.h"
#include "support/SoftwareAudioDevice.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <string>
#include <vector>

/** Records every notification as a short word, in order: "state", "busy:1", "busy:0", "progress",
    "transport", "entry:<index>". Optionally checks that the controller lock is free during each. */
class RecordingListener : public AppController::Listener
{
public:
    std::vector<std::string> events;
    bool probeLock = false;
    int lockHeldDuringCall = 0;
    /** Called after each event is noted (a test may act from inside a notification). */
    std::function<void (const std::string&)> onEvent;
    std::vector<int> entryTotals;

    void appStateChanged (AppController& c) override { note (c, "state"); }
    void appBusyChanged (AppController& c, bool busy) override { note (c, busy ? "busy:1" : "busy:0"); }
    void jobProgress (AppController& c) override { note (c, "progress"); }
    void previewTransport (AppController& c, const PreviewTransportSnapshot&) override { note (c, "transport"); }
    void entryAnalyzed (AppController& c, int index, const FileEntry&, int total) override
    {
        entryTotals.push_back (total);
        note (c, "entry:" + std::to_string (index));
    }

    int count (const std::string& word) const { return (int) std::count (events.begin(), events.end(), word); }

    /** The events without those whose number or place depends on timing: progress, entries, and
        the preview engine's own reports, which it posts after a stop. */
    std::vector<std::string> ordered (bool keepProgress = false) const
    {
        std::vector<std::string> kept;
        for (const auto& e : events)
            if ((keepProgress || e != "progress") && e.rfind ("entry:", 0) != 0 && e != "transport")
                kept.push_back (e);
        return kept;
    }

    void clear()
    {
        events.clear();
        entryTotals.clear();
    }

private:
    void note (AppController& c, const std::string& word)
    {
        events.push_back (word);
        if (probeLock)
            checkLockIsFree (c);
        if (onEvent)
            onEvent (word);
    }

    void checkLockIsFree (AppController& c)
    {
        // Another thread must get the lock at once: the controller does not hold it while calling us.
        // A reader that never gets the lock is kept, not waited for here, so that a failure does
        // not hang the test.
        auto reader = std::async (std::launch::async, [&c] { return c.statusText(); });
        if (reader.wait_for (std::chrono::seconds (10)) != std::future_status::ready)
            ++lockHeldDuringCall;
        readers.push_back (std::move (reader));
    }

    std::vector<std::future<juce::String>> readers;
};

class AppControllerFixture : public ::testing::Test
{
protected:
    AppControllerFixture()
    {
        // The alerts must reach the recorded box, not the test log.
        unsetenv ("SONALTO_TEST_MODE");
        initialSettings.uiLanguage = AppSettings::languageEnglish;
    }

    ~AppControllerFixture() override
    {
        if (controller != nullptr)
        {
            controller->removeListener (&events);
            controller->shutdown();
            controller.reset();
        }
    }

    juce::File settingsFolder() const { return temp.file ("settings"); }
    juce::File music() const { return temp.file ("music"); }

    /** Saves initialSettings, then makes the controller. Every busy period ends at once by default
        (the clock jumps a second at every reading) so that notifications come in a fixed order. */
    void makeController (bool saveInitialSettings = true)
    {
        if (saveInitialSettings)
            ASSERT_TRUE (SettingsStore (settingsFolder()).save (initialSettings));
        AppController::Options options;
        options.previewDeviceType = device.makeType();
        options.fileManager.openFolder = [this] (const juce::File& f) { openedFolders.push_back (f); };
        options.fileManager.showFile = [this] (const juce::File& f) { shownFiles.push_back (f); };
        options.showWarning = [this] (const juce::String& title, const juce::String& message) {
            warnings.push_back ({ title, message });
        };
        options.systemDarkMode = [this] { return systemDark; };
        if (! realClock)
            options.millisecondCounter = [this] { return clockMs += clockStepMs; };
        options.minimumBusyMs = minimumBusyMs;
        controller = std::make_unique<AppController> (settingsFolder(), std::move (options));
        controller->addListener (&events);
    }

    /** A stereo 1 kHz tone; amplitude 0.25 measures about -15 dBFS RMS. */
    juce::File tone (const juce::String& relativePath, double amplitude = 0.25, double seconds = 0.5, int channels = 2)
    {
        const auto f = music().getChildFile (relativePath);
        EXPECT_TRUE (writeAudioFile (f, sine (channels, rate, seconds, 1000.0, amplitude), rate, 24));
        return f;
    }

    juce::File silentFile (const juce::String& relativePath, double seconds = 0.5)
    {
        const auto f = music().getChildFile (relativePath);
        EXPECT_TRUE (writeAudioFile (f, silence (2, (int) (seconds * rate)), rate, 24));
        return f;
    }

    /** Runs the message loop until the controller and its runner are idle (and no job is set). */
    bool waitIdle (int timeoutMs = 60000)
    {
        return runMessageLoopUntil ([this] { return ! controller->isBusy() && controller->jobKind() == JobKind::none; },
                                    timeoutMs);
    }

    /** Imports and waits for the analysis that follows. */
    void importAndWait (const juce::StringArray& paths)
    {
        controller->importPaths (paths);
        ASSERT_TRUE (waitIdle());
    }

    void previewAndWait()
    {
        controller->previewProcess();
        ASSERT_TRUE (waitIdle());
    }

    void exportAndWait()
    {
        controller->exportAll();
        ASSERT_TRUE (waitIdle());
    }

    std::vector<FileEntry> entries() const
    {
        std::vector<FileEntry> copy;
        controller->withEntries ([&] (const std::vector<FileEntry>& e) { copy = e; });
        return copy;
    }

    std::vector<EntryStatus> statuses() const
    {
        std::vector<EntryStatus> s;
        for (const auto& e : entries())
            s.push_back (e.status);
        return s;
    }

    /** What the settings file holds now. */
    AppSettings savedSettings() const { return SettingsStore (settingsFolder()).load(); }

    static constexpr double rate = 44100.0;

    juce::ScopedJuceInitialiser_GUI juceRuntime;
    TempFolder temp;
    SoftwareDevice device;
    AppSettings initialSettings;
    RecordingListener events;
    std::vector<juce::File> openedFolders;
    std::vector<juce::File> shownFiles;
    std::vector<std::pair<juce::String, juce::String>> warnings;
    bool systemDark = false;
    bool realClock = false;
    double clockMs = 0.0;
    double clockStepMs = 1000.0;
    int minimumBusyMs = AppController::minimumBusyMs;
    std::unique_ptr<AppController> controller;
};
