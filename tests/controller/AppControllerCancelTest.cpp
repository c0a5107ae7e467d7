// A cancel at every stage of every job the controller runs: the runner's stage hook holds the job
// at the stage while the message thread cancels it. Whatever the stage, the sources stay as they
// were, no partial or temporary file is left, the saved settings stay, the status says
// "Cancelled", and the next jobs run to a full export.

#include "AppControllerFixture.h"

#include <atomic>
#include <map>

namespace
{
using Job = BackgroundJobRunner::JobKind;
using Stage = BackgroundJobRunner::Stage;

/** Where to cancel: at the stage the hook reports, or ("queued") right after the command, on the
    message thread, before the runner has taken the job up. */
struct CancelCase
{
    const char* name;
    Job job;
    std::optional<Stage> stage;
    int atIndex = -1; // the file the stage must be reached for; -1: the first to reach it
};

const CancelCase cancelCases[] = {
    { "import queued", Job::import, std::nullopt },
    { "import started", Job::import, Stage::started },
    { "import between files", Job::import, Stage::fileStarting, 1 },
    { "analysis queued", Job::analyze, std::nullopt },
    { "analysis started", Job::analyze, Stage::started },
    { "analysis opening a file", Job::analyze, Stage::fileStarting },
    { "analysis mid-file", Job::analyze, Stage::fileMidway },
    { "analysis between files", Job::analyze, Stage::fileFinished },
    { "check queued", Job::previewProcessing, std::nullopt },
    { "check started", Job::previewProcessing, Stage::started },
    { "check opening a file", Job::previewProcessing, Stage::fileStarting },
    { "check mid-file", Job::previewProcessing, Stage::fileMidway },
    { "check between files", Job::previewProcessing, Stage::fileFinished },
    { "export queued", Job::exportFiles, std::nullopt },
    { "export started", Job::exportFiles, Stage::started },
    { "export opening a file", Job::exportFiles, Stage::fileStarting },
    { "export mid-file", Job::exportFiles, Stage::fileMidway },
    { "export verifying a copy", Job::exportFiles, Stage::verifying },
    { "export between files", Job::exportFiles, Stage::fileFinished },
    { "export before the report", Job::exportFiles, Stage::writingReport },
};

class AppControllerCancelTest : public AppControllerFixture
{
protected:
    static constexpr double seconds = 2.0; // two blocks of reading: a stage in the middle of each file

    void SetUp() override
    {
        for (const auto* name : { "a.wav", "Sub/b.wav", "Sub/Deeper/c.wav" })
            sources.push_back (tone (name, 0.2, seconds));
        for (const auto& f : sources)
            sourceBytes[f.getFullPathName()] = bytesOf (f);
        initialSettings.targetRmsDbfs = -20.0f;
        minimumBusyMs = 0;
        makeController();
    }

    void makeController()
    {
        AppController::Options options;
        ASSERT_TRUE (SettingsStore (settingsFolder()).save (initialSettings));
        options.previewDeviceType = device.makeType();
        options.fileManager.openFolder = [] (const juce::File&) {};
        options.fileManager.showFile = [] (const juce::File&) {};
        options.minimumBusyMs = 0;
        options.jobStageObserver = [this] (Job job, Stage stage, int index) { atStage (job, stage, index); };
        controller = std::make_unique<AppController> (settingsFolder(), std::move (options));
        controller->addListener (&events);
    }

    /** Worker threads: at the armed stage, once, the message thread cancels while the job waits. */
    void atStage (Job job, Stage stage, int index)
    {
        const auto* c = armed.load();
        if (c == nullptr || c->job != job || c->stage != stage || (c->atIndex >= 0 && c->atIndex != index))
            return;
        if (fired.exchange (true))
            return;
        auto cancelled = std::make_shared<juce::WaitableEvent>();
        juce::MessageManager::callAsync ([this, cancelled] {
            controller->cancelJob();
            cancelled->signal();
        });
        cancelledInTime = cancelled->wait (20000);
    }

    static juce::MemoryBlock bytesOf (const juce::File& f)
    {
        juce::MemoryBlock b;
        f.loadFileAsData (b);
        return b;
    }

    void startJob (Job job)
    {
        switch (job)
        {
            case Job::import:
                controller->importPaths ({ music().getFullPathName() });
                break;
            case Job::analyze:
                controller->analyzeAll();
                break;
            case Job::previewProcessing:
                controller->previewProcess();
                break;
            case Job::exportFiles:
                controller->exportAll();
                break;
            case Job::none:
                break;
        }
    }

    /** What a job needs first: an analysis, entries left to measure (a new target). */
    void prepareJob (Job job)
    {
        if (job == Job::analyze)
            controller->setTargetLevel (controller->settings().targetRmsDbfs < -19.0f ? -180 : -200);
    }

    /** Runs the job to its end; with the case armed, it is cancelled on the way. */
    void runJob (Job job, const CancelCase* cancelAt)
    {
        if (cancelAt != nullptr && cancelAt->stage.has_value())
            armed = cancelAt;
        startJob (job);
        if (cancelAt != nullptr && ! cancelAt->stage.has_value())
            controller->cancelJob();
        ASSERT_TRUE (waitIdle());
        runMessageLoopFor (50); // late results of a cancelled job arrive and are dropped
        armed = nullptr;
    }

    /** Every file below the folder, recursively. */
    static juce::Array<juce::File> everything (const juce::File& folder)
    {
        return folder.findChildFiles (juce::File::findFilesAndDirectories, true, "*", juce::File::FollowSymlinks::no);
    }

    /** What a cancel must leave, whatever its stage. */
    void expectNothingLostOrLeft (const AppSettings& settingsBefore)
    {
        EXPECT_EQ (controller->statusText(), "Cancelled");
        EXPECT_EQ (controller->statusLevel(), StatusLevel::warning);
        EXPECT_FALSE (controller->isBusy());
        EXPECT_FALSE (controller->lastExport().present) << "a cancelled export has no summary";
        for (const auto& e : entries())
            EXPECT_NE (e.status, EntryStatus::processing) << e.file.getFullPathName();

        for (const auto& f : sources)
            EXPECT_TRUE (bytesOf (f) == sourceBytes[f.getFullPathName()]) << "source changed: " << f.getFullPathName();
        EXPECT_TRUE (savedSettings() == settingsBefore) << "the saved settings changed";

        for (const auto& f : everything (temp.path()))
        {
            const auto name = f.getFileName();
            EXPECT_FALSE (name.endsWith (".tmp") || name.startsWith (".sonalto")) << "left behind: " << f.getFullPathName();
            EXPECT_FALSE (name.endsWith (".csv")) << "a report for a cancelled export: " << f.getFullPathName();
            if (f.isDirectory() && f.getFullPathName().contains ("_leveled_"))
                EXPECT_GT (everything (f).size(), 0) << "an empty export folder left: " << f.getFullPathName();
            if (! f.existsAsFile() || ! f.getFullPathName().contains ("_leveled_"))
                continue;
            // A copy in the export tree is a whole one: as long as its source.
            AudioFileInfo info;
            ASSERT_TRUE (readAudioInfo (f, info)) << f.getFullPathName();
            EXPECT_EQ (info.frames, (juce::int64) (seconds * rate)) << "a partial copy: " << f.getFullPathName();
        }
    }

    /** After the cancel, the rest of the road from that job on runs to a full export. */
    void expectUsableFrom (Job job)
    {
        for (auto next : { Job::import, Job::analyze, Job::previewProcessing, Job::exportFiles })
            if (next >= job)
            {
                prepareJob (next);
                runJob (next, nullptr);
            }
        const auto summary = controller->lastExport();
        EXPECT_TRUE (summary.present);
        EXPECT_EQ (summary.exported, 3);
        EXPECT_EQ (summary.failed, 0);
        EXPECT_EQ (summary.reportFiles.size(), 1);
        EXPECT_TRUE (summary.reportError.isEmpty()) << summary.reportError;
        for (const auto& e : entries())
            EXPECT_EQ (e.status, EntryStatus::done) << e.file.getFullPathName() << " " << e.statusMessage;
    }

    std::vector<juce::File> sources;
    std::map<juce::String, juce::MemoryBlock> sourceBytes;
    std::atomic<const CancelCase*> armed { nullptr };
    std::atomic<bool> fired { false };
    std::atomic<bool> cancelledInTime { false };
};

class CancelAtEveryStage : public AppControllerCancelTest, public ::testing::WithParamInterface<CancelCase>
{
};
} // namespace

TEST_P (CancelAtEveryStage, LeavesSourcesSettingsAndFoldersAsTheyWereAndTheProgramUsable)
{
    const auto& c = GetParam();
    // The road up to the job, then the job, cancelled.
    for (auto job : { Job::import, Job::analyze, Job::previewProcessing, Job::exportFiles })
    {
        if (job == c.job)
            break;
        prepareJob (job);
        runJob (job, nullptr);
    }
    prepareJob (c.job);
    const auto settingsBefore = savedSettings();
    const auto statusesBefore = statuses();
    runJob (c.job, &c);
    if (c.stage.has_value())
    {
        ASSERT_TRUE (fired.load()) << "the job never reached the stage";
        EXPECT_TRUE (cancelledInTime.load());
    }

    EXPECT_TRUE (settingsBefore == controller->settings());
    expectNothingLostOrLeft (settingsBefore);
    if (c.job == Job::import)
        EXPECT_TRUE (entries().empty()) << "a cancelled import adds nothing";
    if (c.job == Job::previewProcessing || c.job == Job::exportFiles)
        for (size_t i = 0; i < statusesBefore.size(); ++i) // a file finished before the cancel keeps its result
            EXPECT_TRUE (statuses()[i] == statusesBefore[i] || statuses()[i] == EntryStatus::done) << i;
    if (c.job == Job::previewProcessing)
        EXPECT_FALSE (controller->isExportReady()) << "a cancelled check allows no export";

    expectUsableFrom (c.job);
}

INSTANTIATE_TEST_SUITE_P (Jobs, CancelAtEveryStage, ::testing::ValuesIn (cancelCases),
                          [] (const ::testing::TestParamInfo<CancelCase>& info) {
                              auto name = juce::String (info.param.name).replaceCharacters (" -", "__");
                              return name.toStdString();
                          });

TEST_F (AppControllerCancelTest, ACheckCancelledAfterItsLastFileFinishedIsCompleteWhenRunAgain)
{
    // One file to check: the cancel reaches the message thread after its outcome, so the cancelled
    // check has done every entry it had and leaves nothing to render.
    for (auto job : { Job::import, Job::analyze })
    {
        prepareJob (job);
        runJob (job, nullptr);
    }
    controller->setEntryExcluded (1, true);
    controller->setEntryExcluded (2, true);
    static const CancelCase afterLastFile { "check after its last file", Job::previewProcessing, Stage::fileFinished };
    runJob (Job::previewProcessing, &afterLastFile);
    ASSERT_TRUE (fired.load());
    EXPECT_EQ (controller->statusText(), "Cancelled");
    const auto s = statuses();
    EXPECT_EQ (std::count (s.begin(), s.end(), EntryStatus::done), 1);
    EXPECT_FALSE (controller->isExportReady()) << "a cancelled check allows no export";

    runJob (Job::previewProcessing, nullptr);
    EXPECT_TRUE (controller->isExportReady());
    EXPECT_EQ (controller->statusText(), "Checked 1, on target 1, ready to export");
    runJob (Job::exportFiles, nullptr);
    EXPECT_EQ (controller->lastExport().exported, 1);
    EXPECT_EQ (controller->lastExport().failed, 0);
}
