#include "BridgeTestSupport.h"
#include "bridge/EntryObject.h"
#include "bridge/EventPayloads.h"
#include "bridge/SentWaveformPaths.h"
#include "bridge/StateDocument.h"
#include "controller/AppControllerFixture.h"
#include "update/ApplicationVersion.h"

// The documents read from a real controller over real files.
class ControllerDocuments : public AppControllerFixture
{
protected:
    static int waveformsIn (const juce::var& document)
    {
        int n = 0;
        for (int i = 0; i < document["entries"].size(); ++i)
            n += document["entries"][i].hasProperty ("waveformPeaks64") ? 1 : 0;
        return n;
    }
};

TEST_F (ControllerDocuments, EmptyBatch)
{
    makeController();
    const auto document = makeStateDocument (*controller, {});
    EXPECT_FALSE ((bool) document["hasBatch"]);
    EXPECT_EQ (compactJson (document["entries"]), "[]");
    EXPECT_FALSE (document.hasProperty ("entriesOmitted"));
    EXPECT_FALSE (document.hasProperty ("lastExport"));
    EXPECT_EQ (document["appVersion"].toString(), currentApplicationVersion());
    EXPECT_EQ (document["statusText"].toString(), controller->statusText());
    EXPECT_EQ (compactJson (makeStateSummary (*controller)),
               compactJson (makeStateSummary (readState (*controller))));
}

TEST_F (ControllerDocuments, ThemeWordIsTheEffectiveTheme)
{
    struct Case
    {
        bool follow;
        int stored;
        bool systemDark;
        const char* word;
    };
    const Case cases[] = {
        { true, AppSettings::themeLight, true, "dark" },
        { true, AppSettings::themeDark, false, "light" },
        { false, AppSettings::themeDark, false, "dark" },
        { false, AppSettings::themeLight, true, "light" },
    };
    for (const auto& c : cases)
    {
        initialSettings.followSystemTheme = c.follow;
        initialSettings.uiTheme = c.stored;
        systemDark = c.systemDark;
        makeController();
        ASSERT_EQ (controller->settings().uiTheme, c.stored);
        EXPECT_EQ (makeStateDocument (*controller, {})["settings"]["uiTheme"].toString(), c.word) << c.follow << c.stored;
        EXPECT_EQ (makeLightStateDocument (*controller)["settings"]["uiTheme"].toString(), c.word);
        controller->removeListener (&events);
        controller->shutdown();
        controller.reset();
    }
}

TEST_F (ControllerDocuments, EntriesAndWaveformsOfAnImportedBatch)
{
    const auto first = tone ("Album/01 a.wav", 0.25);
    const auto second = tone ("Album/Disc 2/02 b.wav", 0.05);
    makeController();
    importAndWait ({ music().getChildFile ("Album").getFullPathName() });
    const auto batch = entries();
    ASSERT_EQ (batch.size(), 2u);

    SentWaveformPaths sent;
    const auto document = makeStateDocument (*controller, sent.filter());
    EXPECT_TRUE ((bool) document["hasBatch"]);
    ASSERT_EQ (document["entries"].size(), 2);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ (compactJson (document["entries"][i]), compactJson (makeEntryObject (batch[(size_t) i], i, true))) << i;
    juce::StringArray paths;
    for (const auto& e : batch)
        paths.add (e.file.getFullPathName());
    EXPECT_EQ (sent.recorded(), paths);
    EXPECT_EQ (waveformsIn (makeStateDocument (*controller, sent.filter())), 0);
    EXPECT_EQ (waveformsIn (makeStateDocument (*controller, {})), 2); // what getAppState sends
    EXPECT_EQ (waveformsIn (makeStateDocument (*controller, sent.filter())), 0);

    // The same files back at the same positions after a clear: sent again.
    controller->clearBatch();
    ASSERT_FALSE (controller->hasBatch());
    sent.clear();
    importAndWait ({ first.getFullPathName(), second.getFullPathName() });
    EXPECT_EQ (waveformsIn (makeStateDocument (*controller, sent.filter())), 2);

    const auto light = makeLightStateDocument (*controller);
    EXPECT_TRUE ((bool) light["hasBatch"]);
    EXPECT_EQ (light["entries"].size(), 0);
    EXPECT_EQ (compactJson (makeBusyChangeObject (*controller, false)),
               R"({"busy": false, "hasBatch": true, "jobKind": "none"})");
    EXPECT_EQ (compactJson (makeJobProgressObject (*controller)), compactJson (makeJobProgressObject (readState (*controller))));
}
