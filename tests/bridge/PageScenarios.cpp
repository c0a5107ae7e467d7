#include "PageScenarios.h"

#include "bridge/StateDocument.h"
#include "controller/AppController.h"
#include "controller/BatchSummaries.h"
#include "controller/StatusTexts.h"
#include "export/ExportReport.h"
#include "texts/FailureTexts.h"
#include "support/MessageLoop.h"
#include "support/SoftwareAudioDevice.h"
#include "support/TestAudio.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <map>

namespace
{
constexpr double rate = 44100.0;
constexpr juce::int64 exportTimeMs = 1715938860000; // 2024-05-17 09:41 UTC
const juce::String shownMusicFolder = "/home/user/Music";

/** One file of the album: a tone under a slow envelope, optionally with one loud sample. */
struct AlbumFile
{
    const char* relativePath;
    double amplitude;   // 0: silence
    double seconds;
    double frequency;
    float spike;        // 0: none
};

// Between them: plain plans, a gain pulled back to the ceiling, a clamped gain with an offset, a
// silent track, a short file measured ungated, and an excluded one; one file is long enough (over
// 3 s) for a loudness range and a short-term maximum.
const AlbumFile album[] = {
    { "01 Intro.wav", 0.035, 2.0, 220.0, 0.0f },
    { "02 Northern Lights.flac", 0.12, 4.0, 440.0, 0.0f },
    { "03 Slow Tide.wav", 0.02, 2.0, 330.0, 0.5f },
    { "Sessions/04 Room Tone.wav", 0.0, 1.0, 0.0, 0.0f },
    { "Sessions/05 Sting.aiff", 0.1, 0.3, 880.0, 0.0f },
    { "Sessions/06 Field Recording, Long Take at the Harbour.wav", 0.003, 2.0, 150.0, 0.0f },
    { "07 Finale.flac", 0.08, 2.0, 550.0, 0.9f },
    { "08 Hidden Track.wav", 0.06, 2.0, 660.0, 0.0f },
};
const char* const offsetEntry = "Sessions/06 Field Recording, Long Take at the Harbour.wav";
const char* const excludedEntry = "08 Hidden Track.wav";

Signal albumSignal (const AlbumFile& f)
{
    const int frames = (int) std::lround (f.seconds * rate);
    if (f.amplitude <= 0.0)
        return silence (2, frames);
    auto signal = sine (2, rate, f.seconds, f.frequency, f.amplitude);
    for (auto& channel : signal)
    {
        for (int i = 0; i < frames; ++i)
        {
            const double t = i / rate;
            const double envelope = std::min (1.0, t * 6.0) * std::min (1.0, (f.seconds - t) * 4.0)
                                  * (0.75 + 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * 0.9 * t));
            channel[(size_t) i] = (float) (channel[(size_t) i] * envelope);
        }
        if (f.spike > 0.0f)
            channel[(size_t) frames / 2] = f.spike;
    }
    return signal;
}

/** Runs the controller's hooks for the walk; each hook is armed by the step that wants it. */
struct WalkListener : AppController::Listener
{
    std::function<void (AppController&)> onState;
    std::function<void (AppController&, int, const FileEntry&)> onEntry;

    void appStateChanged (AppController& c) override
    {
        if (onState)
            onState (c);
    }
    void entryAnalyzed (AppController& c, int index, const FileEntry& entry, int) override
    {
        if (onEntry)
            onEntry (c, index, entry);
    }
};

PageScenario snapshot (const juce::String& name, const AppController& controller)
{
    PageScenario s { name, readState (controller), {} };
    controller.withEntries ([&] (const std::vector<FileEntry>& e) { s.entries = e; });
    return s;
}

bool waitIdle (AppController& controller)
{
    const bool idle = runMessageLoopUntil ([&] { return ! controller.isBusy() && controller.jobKind() == JobKind::none; }, 60000);
    EXPECT_TRUE (idle) << "the controller did not finish its job";
    return idle;
}

int indexOf (const std::vector<FileEntry>& entries, const juce::String& relativePath)
{
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].relativePath == relativePath)
            return (int) i;
    ADD_FAILURE() << "no entry " << relativePath;
    return -1;
}

/** Moves every path from the temporary music folder to the one the page is shown. */
struct Relocation
{
    juce::String from;

    juce::String operator() (const juce::String& text) const { return text.replace (from, shownMusicFolder); }

    void apply (PageScenario& s) const
    {
        auto& r = s.readings;
        r.statusText = (*this) (r.statusText);
        r.settings.outputDirectory = (*this) (r.settings.outputDirectory);
        r.lastExport.outputDirectory = (*this) (r.lastExport.outputDirectory);
        r.lastExport.exportFolder = (*this) (r.lastExport.exportFolder);
        for (auto& f : r.lastExport.reportFiles)
            f = (*this) (f);
        r.lastExport.reportError = (*this) (r.lastExport.reportError);
        for (auto& e : s.entries)
        {
            e.file = juce::File ((*this) (e.file.getFullPathName()));
            e.outputPath = (*this) (e.outputPath);
            e.statusMessage = (*this) (e.statusMessage);
        }
    }
};

/** The export's end as the controller reports it when the report could not be written. */
void failReport (PageScenario& s)
{
    auto& summary = s.readings.lastExport;
    const auto report = freeReportFile (juce::File (summary.outputDirectory), exportTimeMs);
    summary.reportFiles.clear();
    summary.reportError = writeFailureText ({ WriteFailure::Reason::cannotCreateFile, report.getFullPathName() });
    summary.completedAtMs = exportTimeMs;
    const auto line = exportStatus (countExport (s.entries), summary.reportError, s.entries);
    s.readings.statusText = line.text;
    s.readings.statusLevel = line.level;
}

/** Sets the process's time zone for the report name, and restores it. */
class ScopedUtc
{
public:
    ScopedUtc() : previous (std::getenv ("TZ") != nullptr ? std::getenv ("TZ") : ""), hadOne (std::getenv ("TZ") != nullptr)
    {
        setenv ("TZ", "UTC", 1);
        tzset();
    }
    ~ScopedUtc()
    {
        if (hadOne)
            setenv ("TZ", previous.c_str(), 1);
        else
            unsetenv ("TZ");
        tzset();
    }

private:
    std::string previous;
    bool hadOne;
};

/** The controller, its folders and device, and the walk's hooks. */
class Walk
{
public:
    explicit Walk (int uiLanguage)
    {
        unsetenv ("SONALTO_TEST_MODE"); // no alerts into the test log
        AppSettings initial;
        initial.uiLanguage = uiLanguage;
        initial.targetMode = TargetMode::lufs;
        initial.customTargetsLufs = { -19.5f, -31.0f };
        initial.followSystemTheme = false;
        initial.uiTheme = AppSettings::themeLight;
        EXPECT_TRUE (SettingsStore (temp.file ("settings")).save (initial));

        AppController::Options options;
        options.previewDeviceType = device.makeType();
        options.systemDarkMode = [] { return false; };
        // Every busy period may end at once: the clock jumps a second at each reading.
        options.millisecondCounter = [this] { return clockMs += 1000.0; };
        controller = std::make_unique<AppController> (temp.file ("settings"), std::move (options));
        controller->addListener (&hooks);
    }

    ~Walk()
    {
        controller->removeListener (&hooks);
        controller->shutdown();
    }

    juce::File albumFolder() const { return temp.file ("music").getChildFile ("Album"); }
    Relocation relocation() const { return { temp.file ("music").getFullPathName() }; }

    std::vector<PageScenario> run()
    {
        std::vector<PageScenario> out;
        out.push_back (snapshot ("empty", *controller));
        if (! importAlbum (out))
            return out;
        if (! analyse (out))
            return out;
        controller->previewProcess();
        if (! waitIdle (*controller))
            return out;
        out.push_back (snapshot ("previewed", *controller));
        exportAlbum (out);
        return out;
    }

private:
    /**
        "importing" at the first import's start. A folder is listed in the file system's order, so
        the album folder is imported once per file, each time with one file more: the batch then
        takes the album's order whatever the file system, the repeated files being dropped as
        duplicates. Keeps each entry as it arrived pending and as its analysis reported it.
    */
    bool importAlbum (std::vector<PageScenario>& out)
    {
        hooks.onState = [&] (AppController& c) {
            if (c.jobKind() != JobKind::import)
                return;
            if (! c.hasBatch() && importing.name.isEmpty())
                importing = snapshot ("importing", c);
            const auto batch = snapshot ("", c).entries;
            for (size_t i = 0; i < batch.size(); ++i)
                if (batch[i].status == EntryStatus::pending)
                    imported.try_emplace ((int) i, batch[i]);
        };
        hooks.onEntry = [&] (AppController& c, int index, const FileEntry& entry) {
            analysing = snapshot ("analyzing", c);
            reported[index] = entry;
        };
        bool finished = true;
        for (const auto& f : album)
        {
            writeAudioFile (albumFolder().getChildFile (f.relativePath), albumSignal (f), rate, 24);
            controller->importPaths ({ albumFolder().getFullPathName() });
            finished = finished && waitIdle (*controller);
        }
        hooks = {};
        const auto batch = snapshot ("", *controller).entries;
        for (size_t i = 0; i < std::size (album); ++i)
            EXPECT_TRUE (i < batch.size() && batch[i].relativePath == album[i].relativePath) << album[i].relativePath;
        EXPECT_FALSE (importing.name.isEmpty());
        EXPECT_EQ (imported.size(), std::size (album));
        EXPECT_EQ (reported.size(), std::size (album));
        out.push_back (importing);
        return finished && batch.size() == std::size (album) && imported.size() == std::size (album)
            && reported.size() == std::size (album);
    }

    /** "analyzing": the readings while the last file was analysed, the first half of the entries
        as their analysis reported them and the rest as they arrived. */
    bool analyse (std::vector<PageScenario>& out)
    {
        auto scenario = analysing;
        const int total = (int) imported.size();
        const int done = (total + 1) / 2;
        scenario.entries.clear();
        for (int i = 0; i < total; ++i)
            scenario.entries.push_back (i < done ? reported[i] : imported[i]);
        scenario.readings.progressDone = done;
        scenario.readings.progressTotal = total;
        scenario.readings.statusText = analyzingProgressText (done, total);
        out.push_back (scenario);

        const auto batch = snapshot ("", *controller).entries;
        controller->setEntryOffset (indexOf (batch, offsetEntry), 1.5f);
        controller->setEntryExcluded (indexOf (batch, excludedEntry), true);
        if (! waitIdle (*controller))
            return false;
        out.push_back (snapshot ("analysed", *controller));
        return true;
    }

    /** "exporting" at the export's start with three files written; "exported" as it finished. */
    void exportAlbum (std::vector<PageScenario>& out)
    {
        PageScenario starting;
        hooks.onState = [&] (AppController& c) {
            if (c.jobKind() == JobKind::exportFiles && starting.name.isEmpty())
                starting = snapshot ("exporting", c);
        };
        controller->exportAll();
        const bool finished = waitIdle (*controller);
        hooks = {};
        if (! finished || starting.name.isEmpty())
        {
            ADD_FAILURE() << "no export";
            return;
        }
        auto exported = snapshot ("exported", *controller);

        const int total = starting.readings.progressTotal;
        const int written = std::min (3, total);
        for (size_t i = 0, n = 0; i < starting.entries.size() && (int) n < written; ++i)
            if (exported.entries[i].outputPath.isNotEmpty())
            {
                starting.entries[i] = exported.entries[i];
                ++n;
            }
        starting.readings.progressDone = written;
        starting.readings.statusText = exportingProgressText (written, total);
        out.push_back (starting);
        out.push_back (exported);
    }

    juce::ScopedJuceInitialiser_GUI runtime;
    TempFolder temp;
    SoftwareDevice device;
    double clockMs = 0.0;
    WalkListener hooks;
    std::unique_ptr<AppController> controller;
    PageScenario importing, analysing;
    std::map<int, FileEntry> imported, reported;
};
} // namespace

juce::StringArray pageScenarioNames()
{
    return { "empty", "importing", "analyzing", "analysed", "previewed", "exporting", "exported" };
}

std::vector<PageScenario> walkPageScenarios (int uiLanguage)
{
    const ScopedUtc utc;
    becomeMessageThread();
    Walk walk (uiLanguage);
    auto scenarios = walk.run();
    for (auto& s : scenarios)
    {
        walk.relocation().apply (s);
        // Built while the walk's language is in force; names the folder the page is shown.
        if (s.name == "exported")
            failReport (s);
    }
    return scenarios;
}

PageScenario withTheme (PageScenario scenario, bool dark)
{
    scenario.readings.settings.followSystemTheme = false;
    scenario.readings.settings.uiTheme = dark ? AppSettings::themeDark : AppSettings::themeLight;
    scenario.readings.darkTheme = dark;
    return scenario;
}
