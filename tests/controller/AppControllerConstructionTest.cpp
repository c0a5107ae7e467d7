// What a new controller starts from: its settings, the UI language and the stale output directory rule.

#include "AppControllerFixture.h"
#include "texts/UiLanguage.h"

#include <cstring>

namespace
{
class AppControllerConstructionTest : public AppControllerFixture
{
};
} // namespace

TEST_F (AppControllerConstructionTest, StartsIdleInTheSavedLanguage)
{
    for (const int language : { AppSettings::languageChinese, AppSettings::languageEnglish })
    {
        SCOPED_TRACE (language);
        controller.reset();
        initialSettings.uiLanguage = language;
        makeController();
        EXPECT_EQ (currentUiLanguage(), language);
        EXPECT_EQ (controller->statusText(), language == AppSettings::languageEnglish
                                                 ? juce::String ("Drop audio to start")
                                                 : juce::String::fromUTF8 ("拖入素材开始"));
        EXPECT_EQ (controller->statusLevel(), StatusLevel::idle);
        EXPECT_EQ (controller->jobKind(), JobKind::none);
        EXPECT_FALSE (controller->isBusy());
        EXPECT_FALSE (controller->hasBatch());
        EXPECT_FALSE (controller->isExportReady());
        EXPECT_FALSE (controller->isParamsDirty());
        EXPECT_FALSE (controller->lastExport().present);
        EXPECT_EQ (controller->settings().uiLanguage, language);
    }
}

TEST_F (AppControllerConstructionTest, AnOutputDirectoryInDocumentsOrOnTheDesktopIsForgotten)
{
    const auto documents = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
    const auto desktop = juce::File::getSpecialLocation (juce::File::userDesktopDirectory).getFullPathName();
    const auto separator = juce::File::getSeparatorString();
    struct Case
    {
        juce::String outputDirectory;
        bool forgotten;
    };
    const Case cases[] = {
        { documents, true },
        { documents + separator + "Exports", true },
        { desktop + separator + "a" + separator + "b", true },
        { documents + "2", false },                         // a sibling whose name only starts the same
        { documents.toUpperCase() + separator + "x", false }, // compared case-sensitively
        { temp.file ("elsewhere").getFullPathName(), false },
        { "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.outputDirectory);
        controller.reset();
        initialSettings.outputDirectory = c.outputDirectory;
        initialSettings.outputDirectoryBookmark = "bookmark";
        makeController();
        EXPECT_EQ (controller->settings().outputDirectory, c.forgotten ? juce::String() : c.outputDirectory);
        EXPECT_TRUE (controller->settings().outputDirectoryBookmark.isEmpty()); // always, in memory
        const auto saved = savedSettings();
        EXPECT_EQ (saved.outputDirectory, c.forgotten ? juce::String() : c.outputDirectory);
        // Saved only along with a forgotten directory.
        EXPECT_EQ (saved.outputDirectoryBookmark, c.forgotten ? juce::String() : juce::String ("bookmark"));
    }
}

TEST_F (AppControllerConstructionTest, AnEmptySettingsFolderKeepsEverythingInMemory)
{
    controller = std::make_unique<AppController> (juce::File(), AppController::Options { device.makeType(), {}, {}, {}, {} });
    controller->setUiLanguage (AppSettings::languageEnglish);
    EXPECT_EQ (controller->settings().uiLanguage, AppSettings::languageEnglish);
    EXPECT_EQ (controller->statusText(), "Drop audio to start");
    EXPECT_FALSE (settingsFolder().exists());
}

TEST_F (AppControllerConstructionTest, ListenersAreCalledInRegistrationOrderAndMaySignOffDuringACall)
{
    makeController();
    struct Named : AppController::Listener
    {
        Named (std::vector<std::string>& log, std::string name) : log (log), name (std::move (name)) {}
        void appStateChanged (AppController& c) override
        {
            log.push_back (name);
            if (onCall)
                onCall (c);
        }
        std::vector<std::string>& log;
        std::string name;
        std::function<void (AppController&)> onCall;
    };
    std::vector<std::string> log;
    Named first (log, "first"), second (log, "second"), third (log, "third");
    first.onCall = [&] (AppController& c) { c.removeListener (&second); };
    controller->removeListener (&events);
    controller->addListener (&first);
    controller->addListener (&second);
    controller->addListener (&third);
    controller->addListener (&first); // already there: ignored

    controller->setNamingMode (1);
    EXPECT_EQ (log, (std::vector<std::string> { "first", "third" }));
    log.clear();
    controller->addListener (&second);
    first.onCall = {};
    controller->setNamingMode (0);
    EXPECT_EQ (log, (std::vector<std::string> { "first", "third", "second" }));
    controller->removeListener (&first);
    controller->removeListener (&second);
    controller->removeListener (&third);
}

TEST_F (AppControllerConstructionTest, ACorruptSettingsFileStartsOnDefaultsAndTheFirstChangeReplacesItWhole)
{
    const auto file = SettingsStore (settingsFolder()).settingsFile();
    for (const char* corrupt : { "<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"targetMode\" val=\"1\"",
                                 "PROP\xff\xff garbage", "<?xml version=\"1.0\"?><PROPERTIES> <?x?>a</PROPERTIES>" })
    {
        SCOPED_TRACE (corrupt);
        controller.reset();
        ASSERT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (file.replaceWithData (corrupt, std::strlen (corrupt)));
        makeController (false);
        EXPECT_TRUE (controller->settings() == AppSettings()) << "the defaults";
        importAndWait ({ tone ("a.wav").getFullPathName() });
        EXPECT_EQ (statuses(), std::vector<EntryStatus> { EntryStatus::analyzed }) << "the program works";

        controller->setMaxGainUpDb (12.0f);
        EXPECT_EQ (savedSettings().maxGainUpDb, 12.0f) << "a whole settings file took the corrupt one's place";
        EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1) << "no temporary file left";
        controller->clearBatch();
    }
}
