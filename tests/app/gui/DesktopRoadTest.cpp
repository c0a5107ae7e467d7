// The whole road of a batch through the real window: a real X drag of an album folder, the
// analysis, the target and the gain mode changed on the page (by pointer, keyboard and DOM
// events), an audition through ALSA, the preview processing, the export and the reveal; after
// each step the page, the controller, the settings file, the files and the test log are checked.

#include "DesktopFixture.h"
#include "gui/Xdotool.h"

#include "analysis/FileAnalysis.h"
#include "controller/TestMode.h"

namespace
{
class DesktopRoad : public DesktopFixture
{
protected:
    juce::String text (const juce::String& testId) { return property (testId, "textContent").toString().trim(); }
    /** Presses the page's analyse button once it is enabled, and waits until no entry is pending. */
    void analyseOnPage (bool realPointer)
    {
        ASSERT_TRUE (waitForPage ("!document.querySelector('[data-testid=\"action-analyze\"]').disabled")) << rowsText();
        if (realPointer)
            clickReal ("action-analyze");
        else
            clickDom ("action-analyze");
        ASSERT_TRUE (MessageThread::waitFor ([this]
        {
            bool pending = false;
            auto& c = window->getMainComponent()->getController();
            c.withEntries ([&] (const std::vector<FileEntry>& entries) {
                for (const auto& e : entries)
                    pending = pending || e.status == EntryStatus::pending;
            });
            return ! pending && ! c.isBusy();
        }, 30000));
        ASSERT_TRUE (waitForPage ("!document.body.textContent.includes('待分析')")) << rowsText();
    }

    /** Every row's text, for failure messages. */
    std::string rowsText()
    {
        return js ("[...document.querySelectorAll('[role=\"row\"]')].map(r => r.textContent).join(' || ')").toString().toStdString();
    }
};
} // namespace

TEST_F (DesktopRoad, DropAnalyseTargetAuditionProcessExportReveal)
{
    const auto album = temp.file ("Road Album");
    writeTone (album.getChildFile ("01 Quiet.wav"), -30.0, 3.0, 440.0);
    writeTone (album.getChildFile ("02 Loud.wav"), -12.0, 3.0, 220.0);
    writeTone (album.getChildFile ("Disc 2/03 Middle.wav"), -22.0, 3.0, 330.0);
    writeTone (album.getChildFile ("Disc 2/04 Surround.wav"), -20.0, 1.0, 330.0, 3);
    album.getChildFile ("notes.txt").replaceWithText ("not audio");

    openWindow();
    EXPECT_EQ (MessageThread::call ([this] { return window->getName(); }), juce::String (juce::CharPointer_UTF8 ("Sonalto声衡器")));
    screenshots ("1-empty");

    // A real drag from another program: the folder is imported and measured.
    EXPECT_EQ (dragOntoWindow ({ album.getFullPathName() }), "ended copy");
    EXPECT_TRUE (overlayShownDuringDrag) << "the drop overlay showed while the folder was over the window";
    EXPECT_TRUE (MessageThread::call ([this] { return ! window->getMainComponent()->getWebApp()->getDropOverlay()->isVisible(); }))
        << "and went with the drop";
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().hasBatch(); }, 20000));
    ASSERT_TRUE (waitIdle());
    // The level values (level-<id>), not their cells (level-cell-<id>).
    ASSERT_TRUE (waitForPage ("[...document.querySelectorAll('[data-testid^=\"level-\"]')]"
                              ".filter (e => /^level-[0-9]+$/.test (e.dataset.testid)).length === 3"));
    EXPECT_EQ (onController ([] (AppController& c) { return c.statusLevel(); }), StatusLevel::idle);
    EXPECT_TRUE (testLogFile().loadFileAsString().contains ("alert:multichannel_skipped")) << "the three-channel file was refused with its notice";
    std::vector<double> levels;
    for (int i = 0; i < 3; ++i)
        levels.push_back (text ("level-" + juce::String (i)).getDoubleValue());
    std::sort (levels.begin(), levels.end());
    ASSERT_EQ (levels.size(), 3u);
    EXPECT_NEAR (levels[0], -30.0, 0.15);
    EXPECT_NEAR (levels[1], -22.0, 0.15);
    EXPECT_NEAR (levels[2], -12.0, 0.15);
    // The web view's scroll bars lie over the content: the last column's box stays clear of the
    // bar's strip and under its header, as with the scroll bar that takes room in other engines.
    EXPECT_TRUE ((bool) js ("(function () {"
                            " const box = (s) => document.querySelector(s).getBoundingClientRect();"
                            " const table = box('[data-testid=\"table-scroller\"]'), use = box('[data-testid=\"use-0\"]'), head = box('.thead .cell:last-child');"
                            " return use.right <= table.right - 8 && Math.abs(use.left + use.right - head.left - head.right) <= 4; })()"))
        << js ("JSON.stringify([...document.querySelectorAll('[data-testid=\"table-scroller\"], [data-testid=\"use-0\"], .thead .cell:last-child')]"
               ".map(e => e.getBoundingClientRect()))").toString();
    screenshots ("2-analysed");

    // The target: a preset by pointer, then a typed value by keyboard.
    clickReal ("detent-1");
    ASSERT_TRUE (waitForPage (juce::String ("document.querySelector('[data-testid=\"target-value\"]').value === '-20.0'")));
    EXPECT_FLOAT_EQ (savedSettings().targetRmsDbfs, -20.0f);
    clickReal ("target-value");
    ASSERT_TRUE (xdotool ({ "key", "ctrl+a" }));
    ASSERT_TRUE (xdotool ({ "key", "--delay", "40", "minus", "1", "6" }));
    ASSERT_TRUE (xdotool ({ "key", "Return" }));
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().settings().targetRmsDbfs == -16.0f; }, 5000))
        << "the typed target reached the program (keyboard focus in the page)";
    EXPECT_FLOAT_EQ (savedSettings().targetRmsDbfs, -16.0f);
    ASSERT_TRUE (waitIdle());

    // The gain mode: per folder by a DOM event (one gain for both files of the top folder), back per track by pointer.
    ASSERT_TRUE ((bool) js ("(function () { const b = document.querySelectorAll('[data-testid=\"gain-mode\"] button'); b[1].click(); return b.length === 2; })()"));
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().settings().gainMode == GainMode::group; }, 5000));
    EXPECT_EQ (savedSettings().gainMode, GainMode::group);
    ASSERT_TRUE (waitIdle());
    ASSERT_TRUE (waitForPage ("document.querySelector('[data-testid=\"gain-mode\"] button:nth-child(2)').getAttribute('aria-checked') === 'true'"));
    const auto gainOf = [this] (const juce::String& name)
    {
        return js ("(function () { for (const row of document.querySelectorAll('[role=\"row\"]')) if (row.textContent.includes('" + name
                   + "')) { const g = row.querySelector('[data-testid^=\"gain-\"]'); return g ? g.textContent : null; } return null; })()")
            .toString();
    };
    // A new gain mode measures again: the page offers the analysis, by pointer here.
    analyseOnPage (true);
    EXPECT_EQ (gainOf ("01 Quiet"), gainOf ("02 Loud")) << "one gain per folder; rows: " << rowsText();
    EXPECT_NE (gainOf ("01 Quiet"), gainOf ("03 Middle")) << "another folder, another gain";
    ASSERT_TRUE ((bool) js ("(function () { const b = document.querySelector('[data-testid=\"gain-mode\"] button'); b.setAttribute('data-testid', 'gain-track'); return true; })()"));
    clickReal ("gain-track");
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().settings().gainMode == GainMode::track; }, 5000));
    ASSERT_TRUE (waitIdle());
    EXPECT_TRUE (waitForPage ("[...document.querySelectorAll('[role=\"row\"]')].some(r => r.textContent.includes('01 Quiet') && r.textContent.includes('+13.9') || r.textContent.includes('+14.0') || r.textContent.includes('+14.1'))"))
        << "per track: the quiet file is raised by 14 dB; rows: " << rowsText();

    // Audition the first row's source through the program's own ALSA device; the transport reaches the page.
    clickReal ("play-before-0");
    // The null sink takes samples as fast as they come, so the file plays through in a moment: the
    // page must show the entry loaded, and the sink must have received the whole file.
    ASSERT_TRUE (waitForPage ("document.querySelector('[data-testid=\"now-playing\"] .np-name') !== null", 8000))
        << "the transport never reached the page; rows: " << rowsText();
    const auto firstName = onController ([] (AppController& c) { FileEntry e; c.findEntryById ("0", e); return e.file.getFileName(); });
    EXPECT_EQ (js ("document.querySelector('[data-testid=\"now-playing\"] .np-name').textContent").toString(), firstName);
    EXPECT_TRUE (MessageThread::waitFor ([this] { return alsaOutput().getSize() >= 3 * 44100 * 2 * 2; }, 8000))
        << "the ALSA sink got " << alsaOutput().getSize() << " bytes";
    clickDom ("stop-preview");
    ASSERT_TRUE (waitForPage ("document.querySelector('[data-testid=\"now-playing\"]') === null")) << "stopped and unloaded";

    // Preview processing by pointer.
    clickReal ("action-preview");
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().isExportReady(); }, 60000));
    ASSERT_TRUE (waitIdle());
    EXPECT_TRUE (onController ([] (AppController& c) { return c.isBatchPreviewed(); }));
    screenshots ("3-processed");

    // Export by pointer: levelled copies at the target, the report beside them.
    // The screenshots' language changes re-plan the batch, which asks for a new preview processing.
    if (! onController ([] (AppController& c) { return c.isExportReady(); }))
    {
        ASSERT_TRUE (waitForPage ("!document.querySelector('[data-testid=\"action-preview\"]').disabled"));
        clickDom ("action-preview");
        ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().isExportReady(); }, 60000));
        ASSERT_TRUE (waitIdle());
    }
    ASSERT_TRUE (waitForPage ("!document.querySelector('[data-testid=\"action-export\"]').disabled"));
    clickReal ("action-export");
    ASSERT_TRUE (MessageThread::waitFor ([this] { return window->getMainComponent()->getController().lastExport().exported > 0; }, 60000));
    ASSERT_TRUE (waitIdle());
    const auto summary = onController ([] (AppController& c) { return c.lastExport(); });
    EXPECT_EQ (summary.exported, 3);
    EXPECT_EQ (summary.failed, 0);
    const juce::File exportFolder (summary.outputDirectory);
    ASSERT_TRUE (exportFolder.isDirectory()) << summary.outputDirectory;
    juce::AudioFormatManager formats;
    registerAudioFormats (formats);
    AnalysisOptions options;
    options.mode = TargetMode::rms;
    const auto levelled = exportFolder.findChildFiles (juce::File::findDirectories, false, "*_leveled_*");
    ASSERT_EQ (levelled.size(), 1) << "one levelled tree in the batch's root";
    EXPECT_EQ (levelled[0].getFileName(), "Road Album_leveled_-16.0RMS");
    auto files = levelled[0].findChildFiles (juce::File::findFiles, true, "*.wav");
    EXPECT_EQ (files.size(), 3);
    for (const auto& f : files)
    {
        const auto m = analyzeFile (formats, f, options);
        EXPECT_TRUE (m.valid) << f.getFullPathName();
        EXPECT_NEAR (m.rmsDbfs, -16.0, 0.2) << f.getFullPathName();
    }
    EXPECT_TRUE (levelled[0].getChildFile ("Disc 2/03 Middle.wav").existsAsFile()) << "the folder tree is mirrored";
    ASSERT_EQ (summary.reportFiles.size(), 1);
    EXPECT_TRUE (juce::File (summary.reportFiles[0]).loadFileAsString().contains ("01 Quiet.wav"));
    ASSERT_TRUE (waitForPage ("document.querySelector('[data-testid=\"last-export\"]') !== null"));

    // Reveal the folder and the report: the desktop's file manager is asked for them.
    ASSERT_TRUE (waitForPage ("!document.querySelector('[data-testid=\"reveal-folder\"]').disabled"))
        << js ("document.querySelector('[data-testid=\"last-export\"]').outerHTML").toString();
    clickDom ("reveal-folder");
    EXPECT_TRUE (MessageThread::waitFor ([this, &summary] { return launchedLog().contains (juce::URL (juce::File (summary.outputDirectory)).toString (false))
                                                                 || launchedLog().contains (summary.outputDirectory); }, 5000))
        << launchedLog();
    clickDom ("reveal-report");
    EXPECT_TRUE (MessageThread::waitFor ([this] { return juce::StringArray::fromLines (launchedLog().trim()).size() >= 2; }, 5000)) << launchedLog();

    screenshots ("4-exported");

    // What stayed in the settings file: the last target and the gain mode, nothing of the batch.
    const auto saved = savedSettings();
    EXPECT_FLOAT_EQ (saved.targetRmsDbfs, -16.0f);
    EXPECT_EQ (saved.gainMode, GainMode::track);
    closeWindow();
}
