/*
 * Checks how settings survive storage: a saved record loads back equal, stored text is parsed and
 * brought into range on load, and a file that cannot be read gives the defaults. The fixture gives
 * each test a temporary folder with a store rooted in it. Tests either save through the store or
 * write the XML by hand and then load, so the reader is also tried on input that the writer would
 * not produce. The later tests turn to the file itself: taking over a former file, leaving an
 * unchanged one alone, a blocked folder and a full disk. Save reports failure by its result, while
 * load just returns a record.
 */
#include "settings/Settings.h"
#include "support/FileSizeLimit.h"
#include "support/TestAudio.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{
class SettingsStoreTest : public ::testing::Test
{
protected:
    // The properties file arms a save timer on every change, which needs a message manager.
    juce::ScopedJuceInitialiser_GUI juce;
    // Has to stay above the store, whose initialiser asks it for the path.
    TempFolder temp;
    SettingsStore store { temp.path() };

    // A settings file written by hand, in the format of the properties file.
    void writeRaw (const std::map<juce::String, juce::String>& values, const juce::File& file)
    {
        juce::XmlElement doc ("PROPERTIES");
        // The map hands out its keys sorted, not in the order a save writes them, so these files
        // also show that loading goes by name and not by position.
        for (const auto& [key, value] : values)
        {
            auto* e = doc.createNewChildElement ("VALUE");
            e->setAttribute ("name", key);
            e->setAttribute ("val", value);
        }
        // A new temporary folder has no settings folder yet. A failed ASSERT leaves this helper
        // only; the calling test goes on and loads whatever is there.
        ASSERT_TRUE (file.getParentDirectory().createDirectory());
        ASSERT_TRUE (doc.writeTo (file));
    }

    // Replaces the store's own file completely, so in a loop nothing of the case before is left.
    AppSettings loadRaw (const std::map<juce::String, juce::String>& values)
    {
        writeRaw (values, store.settingsFile());
        return store.load();
    }
};

// The values must already be in the form that load gives them, or the round trip would change
// them: targets on half-dB steps, each mode's target present among its slots, custom targets in
// descending order. Levels that are not targets, such as -47.3 for the silence threshold, are not
// rounded to half steps.
AppSettings everyFieldChanged()
{
    AppSettings s;
    s.targetMode = TargetMode::lufs;
    s.targetRmsDbfs = -21.5f;
    s.targetLufs = -19.0f;
    s.detentSlotsRms = { -30.0f, -12.0f, -21.5f };
    s.detentSlotsLufs = { -14.0f, -19.0f, -0.5f };
    s.customTargetsRms = { -21.5f, -40.0f };
    s.customTargetsLufs = { -0.5f, -19.0f, -60.0f };
    s.maxGainUpDb = 12.5f;
    s.maxGainDownDb = 6.25f;
    s.silenceThresholdDbfs = -47.3f;
    s.namingMode = 1;
    s.useTruePeakForWarning = false;
    s.enforcePeakCeiling = false;
    s.peakCeilingDb = -0.3f;
    s.limitPeaks = true;
    s.ditherOnExport = false;
    s.keepTags = false;
    s.processedToleranceDb = 1.1f;
    s.gainMode = GainMode::group;
    s.exportVerify = 1;
    s.exportFormat = ExportFormat::aiff;
    s.exportBitDepth = 3;
    s.outputDirectory = juce::String::fromUTF8 ("/home/user/Music/Levelled 声音");
    // Holds the characters XML has to escape, but is not XML itself: a bookmark that reads as XML
    // is not kept on load.
    s.outputDirectoryBookmark = "opaque,<text> & \"quotes\"";
    s.uiTheme = 1;
    s.followSystemTheme = false;
    s.uiLanguage = 1;
    return s;
}
} // namespace

TEST_F (SettingsStoreTest, WhatIsSavedLoadsBackTheSame)
{
    for (const auto& saved : { AppSettings(), everyFieldChanged() })
    {
        ASSERT_TRUE (store.save (saved));
        EXPECT_TRUE (store.load() == saved);
        // A new store knows nothing of the first one, so this match has to come from the disk.
        EXPECT_TRUE (SettingsStore (temp.path()).load() == saved);
    }
    // Guards the comparisons above: an equality that held for any two records would pass them all.
    EXPECT_FALSE (AppSettings() == everyFieldChanged());
}

TEST_F (SettingsStoreTest, SavedFileIsXmlWithEveryKeyInOrder)
{
    ASSERT_TRUE (store.save (AppSettings()));
    EXPECT_EQ (store.settingsFile(), temp.file ("Sonalto/Sonalto.settings"));
    const auto doc = juce::parseXML (store.settingsFile());
    ASSERT_NE (doc, nullptr);
    EXPECT_EQ (doc->getTagName(), "PROPERTIES");
    juce::StringArray keys, values;
    for (auto* e : doc->getChildWithTagNameIterator ("VALUE"))
    {
        keys.add (e->getStringAttribute ("name"));
        values.add (e->getStringAttribute ("val"));
    }
    // Compared as a whole, order included, so a setting that is added has to be added here in its
    // place too.
    const juce::StringArray expectedKeys {
        "targetRmsDbfs", "targetLufs", "targetMode", "detentSlotsRms", "detentSlotsLufs", "customTargetsRms",
        "customTargetsLufs", "maxGainUpDb", "maxGainDownDb", "silenceThresholdDbfs", "namingMode",
        "useTruePeakForWarning", "enforcePeakCeiling", "peakCeilingDb", "limitPeaks", "ditherOnExport", "processedToleranceDb",
        "gainMode", "exportVerify", "exportFormat", "exportBitDepth", "uiTheme", "followSystemTheme", "uiLanguage",
        "outputDirectory", "outputDirectoryBookmark", "keepTags"
    };
    EXPECT_EQ (keys, expectedKeys);
    ASSERT_EQ (values.size(), expectedKeys.size());
    EXPECT_EQ (values[keys.indexOf ("detentSlotsRms")], "-23.0,-20.0,-18.0");
    EXPECT_EQ (values[keys.indexOf ("detentSlotsLufs")], "-24.0,-23.0,-18.0");
    // An empty list is stored under its key with empty text, not left out.
    EXPECT_EQ (values[keys.indexOf ("customTargetsRms")], "");
    // Compared as a number, which leaves the exact text open; the slot lists above are fixed to
    // one decimal.
    EXPECT_EQ (values[keys.indexOf ("targetRmsDbfs")].getDoubleValue(), -18.0);
    EXPECT_EQ (values[keys.indexOf ("useTruePeakForWarning")], "1");
    EXPECT_EQ (values[keys.indexOf ("exportVerify")], "2");
}

TEST_F (SettingsStoreTest, StoredValuesAreNormalisedOnLoad)
{
    using Check = std::function<void (const AppSettings&)>;
    struct Case
    {
        std::map<juce::String, juce::String> stored;
        Check check;
    };
    const auto cwd = juce::File::getCurrentWorkingDirectory();
    // Each row stores just the keys it names; the others take their defaults. Choices out of range
    // are treated in two ways: targetMode 2 falls back to rms, while exportVerify is held to 0..2
    // and exportBitDepth to 0..3, so 3 becomes 2, -4 becomes 0 and 7 becomes 3.
    const Case cases[] = {
        { { { "targetMode", "2" } }, [] (auto& s) { EXPECT_EQ (s.targetMode, TargetMode::rms); } },
        { { { "targetMode", "1" } }, [] (auto& s) { EXPECT_EQ (s.targetMode, TargetMode::lufs); } },
        { { { "exportVerify", "3" } }, [] (auto& s) { EXPECT_EQ (s.exportVerify, 2); } },
        { { { "exportVerify", "-4" } }, [] (auto& s) { EXPECT_EQ (s.exportVerify, 0); } },
        { { { "exportVerify", "1" } }, [] (auto& s) { EXPECT_EQ (s.exportVerify, 1); } },
        { { { "exportBitDepth", "7" } }, [] (auto& s) { EXPECT_EQ (s.exportBitDepth, 3); } },
        { { { "exportBitDepth", "-2" } }, [] (auto& s) { EXPECT_EQ (s.exportBitDepth, 0); } },
        { { { "exportFormat", "-1" } }, [] (auto& s) { EXPECT_EQ (s.exportFormat, ExportFormat::wav); } },
        { { { "exportFormat", "9" } }, [] (auto& s) { EXPECT_EQ (s.exportFormat, ExportFormat::aiff); } },
        { { { "namingMode", "2" }, { "gainMode", "1" }, { "uiTheme", "-1" }, { "uiLanguage", "1" } },
          [] (auto& s) {
              // Back to 0, not to the nearest choice, which would be 1.
              EXPECT_EQ (s.namingMode, 0);
              EXPECT_EQ (s.gainMode, GainMode::group);
              EXPECT_EQ (s.uiTheme, 0);
              EXPECT_EQ (s.uiLanguage, 1);
          } },
        { { { "detentSlotsLufs", "-23.2,-23.0" } },
          [] (auto& s) { EXPECT_EQ (s.detentSlotsLufs, (std::array<float, 3> { -23.0f, -24.0f, -18.0f })); } },
        { { { "customTargetsRms", "-19.74,-18,-31,-31.1" } },
          [] (auto& s) { EXPECT_EQ (s.customTargetsRms, (std::vector<float> { -19.5f, -31.0f })); } },
        { { { "customTargetsLufs", "-75,-23" } },
          [] (auto& s) { EXPECT_EQ (s.customTargetsLufs, (std::vector<float> { -60.0f })); } },
        { { { "targetMode", "1" }, { "targetLufs", "-20" } },
          [] (auto& s) {
              // A target of the active mode that is in no slot takes one over. Here -20 replaces
              // -23, and in the RMS row further down -21 replaces -18: in both, the slot that held
              // the mode's default target. The other slots keep their values and places.
              EXPECT_EQ (s.detentSlotsLufs, (std::array<float, 3> { -24.0f, -20.0f, -18.0f }));
              EXPECT_EQ (s.detentSlotsRms, AppSettings::defaultDetentSlotsRms);
          } },
        // Targets on half-dB steps, as every command sets them: the adopted slot reads back the same.
        { { { "targetMode", "1" }, { "targetLufs", "-0.1" }, { "detentSlotsLufs", "-24,-23,0" } },
          [] (auto& s) {
              // -0.1 rounds to 0 before the slots are looked at. The stored slots already hold 0,
              // so none is replaced; adopting the unrounded value would have put a second, nearly
              // equal target among them.
              EXPECT_EQ (s.targetLufs, 0.0f);
              EXPECT_EQ (s.detentSlotsLufs, (std::array<float, 3> { -24.0f, -23.0f, 0.0f }));
          } },
        { { { "targetRmsDbfs", "-16.3" } }, [] (auto& s) { EXPECT_EQ (s.targetRmsDbfs, -16.5f); } },
        { { { "targetRmsDbfs", "-21" } },
          [] (auto& s) { EXPECT_EQ (s.detentSlotsRms, (std::array<float, 3> { -23.0f, -20.0f, -21.0f })); } },
        { { { "outputDirectory", "exports/today" }, { "outputDirectoryBookmark", " kept as it is " } },
          [cwd] (auto& s) {
              // A relative folder is resolved against the working directory at load, so the record
              // holds a full path. An empty one stays empty, as the next row shows, and does not
              // turn into the working directory.
              EXPECT_EQ (s.outputDirectory, cwd.getChildFile ("exports/today").getFullPathName());
              // The bookmark is opaque text: its outer spaces are not trimmed.
              EXPECT_EQ (s.outputDirectoryBookmark, " kept as it is ");
          } },
        { { { "outputDirectory", "" } }, [] (auto& s) { EXPECT_EQ (s.outputDirectory, ""); } },
        // Wrong types and out-of-range numbers: defaults, or the nearest value in range.
        { { { "targetRmsDbfs", "abc" }, { "targetLufs", "nan" }, { "silenceThresholdDbfs", "inf" }, { "maxGainUpDb", "1e999" } },
          [] (auto& s) {
              // Text that is no number and numbers that are not finite give the default, not a
              // limit. 1e999 is too large for a double and gives 24, while the finite 60 in a
              // later row is held to 48.
              EXPECT_EQ (s.targetRmsDbfs, -18.0f);
              EXPECT_EQ (s.targetLufs, -23.0f);
              EXPECT_EQ (s.silenceThresholdDbfs, -60.0f);
              EXPECT_EQ (s.maxGainUpDb, 24.0f);
          } },
        { { { "exportFormat", "flac" }, { "exportVerify", "1.5" }, { "targetMode", "" }, { "uiLanguage", "en" } },
          [] (auto& s) {
              // A choice is read as a whole number: the name "flac" is not recognised, and "1.5"
              // gives the default 2 where cutting off the fraction would give 1.
              EXPECT_EQ (s.exportFormat, ExportFormat::wav);
              EXPECT_EQ (s.exportVerify, 2);
              EXPECT_EQ (s.targetMode, TargetMode::rms);
              EXPECT_EQ (s.uiLanguage, 0);
          } },
        { { { "useTruePeakForWarning", "maybe" }, { "enforcePeakCeiling", "0" }, { "ditherOnExport", "false" }, { "followSystemTheme", "" }, { "keepTags", "FALSE" } },
          [] (auto& s) {
              // Text that is neither true nor false, empty text included, leaves the default. "0"
              // and "false" switch off, in capitals too.
              EXPECT_TRUE (s.useTruePeakForWarning);
              EXPECT_FALSE (s.enforcePeakCeiling);
              EXPECT_FALSE (s.ditherOnExport);
              EXPECT_TRUE (s.followSystemTheme);
              EXPECT_FALSE (s.keepTags);
          } },
        { { { "targetRmsDbfs", "12" }, { "targetLufs", "-90" }, { "maxGainUpDb", "60" }, { "peakCeilingDb", "5" } },
          [] (auto& s) {
              // Targets are held to -60..0, the gain upwards to 48 and the ceiling to 0 at the
              // top.
              EXPECT_EQ (s.targetRmsDbfs, 0.0f);
              EXPECT_EQ (s.targetLufs, -60.0f);
              EXPECT_EQ (s.maxGainUpDb, 48.0f);
              EXPECT_EQ (s.peakCeilingDb, 0.0f);
          } },
        { { { "peakCeilingDb", "-20" }, { "maxGainDownDb", "-3" }, { "processedToleranceDb", "-1" }, { "maxGainUpDb", "-5" } },
          [] (auto& s) {
              // The lower ends: -12 for the ceiling, and 0 for both gain limits and the tolerance.
              EXPECT_EQ (s.peakCeilingDb, -12.0f);
              EXPECT_EQ (s.maxGainDownDb, 0.0f);
              EXPECT_EQ (s.processedToleranceDb, 0.0f);
              EXPECT_EQ (s.maxGainUpDb, 0.0f);
          } },
        { { { "maxGainDownDb", "60" }, { "silenceThresholdDbfs", " -45.5 " } },
          [] (auto& s) {
              // The limit downwards may exceed the 48 that bounds the one upwards. Spaces around a
              // number do no harm.
              EXPECT_EQ (s.maxGainDownDb, 60.0f);
              EXPECT_EQ (s.silenceThresholdDbfs, -45.5f);
          } },
        { { { "TargetMode", "1" }, { "unknownKey", "1" } }, [] (auto& s) { EXPECT_TRUE (s == AppSettings()); } },
    };
    int row = 0;
    for (const auto& c : cases)
    {
        // The row's index in the table, counted from 0, is what a failure shows, as the cases have
        // no names. The last row shows that keys are case-sensitive and that unknown ones are
        // ignored.
        SCOPED_TRACE (row++);
        c.check (loadRaw (c.stored));
    }
}

TEST_F (SettingsStoreTest, CheckedChoicesKeepTheNumbersTheFileStores)
{
    // Every number each choice is stored as, and numbers outside them: what loads, and what the next
    // save writes under the key.
    using Loaded = std::function<bool (const AppSettings&)>;
    // Each of these makes a check from the expected value, so that choices of three different
    // types fit in one table.
    const auto targetIs = [] (TargetMode m) -> Loaded { return [m] (const AppSettings& s) { return s.targetMode == m; }; };
    const auto gainIs = [] (GainMode m) -> Loaded { return [m] (const AppSettings& s) { return s.gainMode == m; }; };
    const auto formatIs = [] (ExportFormat f) -> Loaded { return [f] (const AppSettings& s) { return s.exportFormat == f; }; };
    struct Case
    {
        const char* key;
        const char* stored;
        Loaded loaded;
        const char* saved;
    };
    // A format out of range goes to the nearest one, so 3 is saved as 2. A gain mode out of range
    // goes to 0 even where 1 is nearer.
    const Case cases[] = {
        { "targetMode", "0", targetIs (TargetMode::rms), "0" },
        { "targetMode", "1", targetIs (TargetMode::lufs), "1" },
        { "targetMode", "-1", targetIs (TargetMode::rms), "0" },
        { "targetMode", "3", targetIs (TargetMode::rms), "0" },
        { "gainMode", "0", gainIs (GainMode::track), "0" },
        { "gainMode", "1", gainIs (GainMode::group), "1" },
        { "gainMode", "2", gainIs (GainMode::track), "0" },
        { "gainMode", "-1", gainIs (GainMode::track), "0" },
        { "exportFormat", "0", formatIs (ExportFormat::wav), "0" },
        { "exportFormat", "1", formatIs (ExportFormat::flac), "1" },
        { "exportFormat", "2", formatIs (ExportFormat::aiff), "2" },
        { "exportFormat", "3", formatIs (ExportFormat::aiff), "2" },
        { "exportFormat", "-5", formatIs (ExportFormat::wav), "0" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.key) + " stored as " + c.stored);
        const auto loaded = loadRaw ({ { c.key, c.stored } });
        EXPECT_TRUE (c.loaded (loaded));
        // The record is just what load gave, yet the file has to be written again: it holds one
        // key, perhaps with a number out of range, and the lookup below must find the corrected
        // one.
        ASSERT_TRUE (store.save (loaded));
        const auto doc = juce::parseXML (store.settingsFile());
        ASSERT_NE (doc, nullptr);
        const auto* value = doc->getChildByAttribute ("name", c.key);
        ASSERT_NE (value, nullptr);
        EXPECT_EQ (value->getStringAttribute ("val"), c.saved);
        EXPECT_TRUE (store.load() == loaded);
    }
}

TEST_F (SettingsStoreTest, AHundredCustomTargetsKeepTheFirstSixteenRead)
{
    // Distinct non-preset values in half-dB steps, read in a scrambled order.
    std::vector<float> values;
    // 121 candidates from 0 down to -60, less the built-in ones, which loading drops from the
    // custom list. At least 100 have to be left, or the resize below would fill up with zeros.
    for (int i = 0; i <= 120; ++i)
        if (! isBuiltInTarget (-0.5f * (float) i, TargetMode::rms))
            values.push_back (-0.5f * (float) i);
    // A fixed seed gives the same order on each run. The shuffle goes from the back and swaps each
    // value with one at or before its own place.
    juce::Random random (7);
    for (size_t i = values.size() - 1; i > 0; --i)
        std::swap (values[i], values[(size_t) random.nextInt ((int) i + 1)]);
    values.resize (100);

    juce::StringArray items;
    for (auto v : values)
        items.add (juce::String (v, 1));
    const auto loaded = loadRaw ({ { "customTargetsRms", items.joinIntoString (",") } });

    // The limit counts in the order of reading and the sorting comes after. Sorting first would
    // keep the sixteen highest of the hundred, which in this scrambled order are not the first
    // sixteen.
    std::vector<float> expected (values.begin(), values.begin() + 16);
    std::sort (expected.begin(), expected.end(), std::greater<float>());
    EXPECT_EQ (loaded.customTargetsRms, expected);
}

// A fuzzer's find: values whose children hold text followed by an element.
const char* const valueWithTextThenElement = R"fuzz(<?xml version="1.0" encoding="UTF-7"?>

<PROPERTIES>
  <VALUE name="targetRmsDbfs" val="-18.0"/>
  <VALUE namedetentSlotsRms" val="bf"namingMode" val="0"/>
  <VALUE name="useTruePeakForWarning"P v/a"=1l">
  <VALUE name="enforcePeakCeiling" ><PROPERTIES>
  <VALUE name="targetRmsDbfs" val="-18.0"/>
  <VALUE namedetentSlotsRms" val="bf"namingMode" val="0"/>
  <VALUE name="useTruePeakForWarning"P v/a"=1l">
  <VALUE name="enforcePeakCeiling" >user8#83/&99;&#20048;/out"/>
  <VALUE name="outputDirectoryBookmark" val=""/>
</P!OPERTI na)fuzz";

TEST_F (SettingsStoreTest, BadFilesLoadAsDefaults)
{
    const auto file = store.settingsFile();
    // Each function puts one kind of bad file in place; for the missing one there is nothing to
    // do.
    const std::pair<const char*, std::function<void()>> cases[] = {
        { "missing", [] {} },
        { "empty", [&] { file.replaceWithText (""); } },
        { "garbage bytes",
          [&] {
              // Pseudo-random with a fixed seed, so a failure can be repeated with the same 4096
              // bytes.
              juce::MemoryBlock bytes;
              juce::Random random (3);
              for (int i = 0; i < 4096; ++i)
              {
                  const auto b = (juce::uint8) random.nextInt (256);
                  bytes.append (&b, 1);
              }
              file.replaceWithData (bytes.getData(), bytes.getSize());
          } },
        { "binary properties header",
          [&] {
              const char header[] = "PROP\xff\xff\xff\x7f garbage";
              // sizeof counts the closing zero of the literal, so the file ends with a null byte.
              file.replaceWithData (header, sizeof (header));
          } },
        { "other XML", [&] { file.replaceWithText ("<settings><targetMode>1</targetMode></settings>"); } },
        { "truncated XML", [&] { file.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"targetMode\" val=\"1\""); } },
        { "XML values",
          [&] { file.replaceWithText ("<PROPERTIES><VALUE name=\"targetLufs\"><x/></VALUE><VALUE val=\"1\"/></PROPERTIES>"); } },
        // JUCE's settings loader crashed on this one (the program at start).
        { "values holding text and then an element",
          [&] { file.replaceWithText (juce::String::fromUTF8 (valueWithTextThenElement)); } },
        { "a folder in its place", [&] { file.createDirectory(); } },
        // JUCE's XML reader reads such an entity's name again as XML, past the end of its text.
        { "an entity named like a tag",
          [&] { file.replaceWithText ("<PROPERTIES><VALUE name=\"targetMode\" val=\"1\"/>&<VALUE name=\"a\";</PROPERTIES>"); } },
        // JUCE's XML reader would never return from this one.
        { "an instruction inside the properties",
          [&] { file.replaceWithText ("<?xml version=\"1.0\"?><PROPERTIES><VALUE name=\"targetMode\" val=\"1\"/> <?x?>a</PROPERTIES>"); } },
    };
    for (const auto& [name, prepare] : cases)
    {
        SCOPED_TRACE (name);
        // Each case starts from an empty settings folder. The case that puts a folder at the
        // file's path would otherwise block the cases after it from writing their file.
        temp.path().getChildFile ("Sonalto").deleteRecursively();
        file.getParentDirectory().createDirectory();
        prepare();
        // Several of these files hold a readable targetMode of 1. The defaults have to come back
        // all the same: a damaged file is refused as a whole, not used up to the damage.
        EXPECT_TRUE (store.load() == AppSettings());
    }
}

TEST_F (SettingsStoreTest, ABookmarkThatReadsAsXmlIsNotTakenAndTheRestSavesAndLoadsBack)
{
    // A fuzzer's find: JUCE's properties file would save this bookmark as an element, and the
    // settings would fail to save (and, written, load as defaults next time).
    const auto file = store.settingsFile();
    ASSERT_TRUE (file.getParentDirectory().createDirectory());
    // Written with entities so that the file itself stays well-formed. Once they are resolved, the
    // second bookmark is the complete element <a/>, and the first is a line break, two spaces and
    // the start of a tag.
    for (const char* bookmark : { "&#13;&#10;  &lt;V", "&lt;a/&gt;", "&lt;a&gt;&lt;?p?&gt;t&lt;/a&gt;" })
    {
        SCOPED_TRACE (bookmark);
        ASSERT_TRUE (file.replaceWithText (juce::String ("<PROPERTIES><VALUE name=\"targetMode\" val=\"1\"/>"
                                                         "<VALUE name=\"outputDirectoryBookmark\" val=\"")
                                           + bookmark + "\"/></PROPERTIES>"));
        const auto loaded = store.load();
        // Just the bookmark is dropped; the value next to it still counts.
        EXPECT_EQ (loaded.targetMode, TargetMode::lufs);
        EXPECT_EQ (loaded.outputDirectoryBookmark, "");
        const SettingsStore saved (temp.path().getChildFile ("saved"));
        // The three bookmarks load as the same record, and an unchanged record does not rewrite
        // its file. Without the deletion the second and third pass would write nothing.
        saved.settingsFile().deleteFile();
        EXPECT_TRUE (saved.save (loaded));
        EXPECT_TRUE (saved.load() == loaded);
    }
}

TEST_F (SettingsStoreTest, AFileThatIsNotUtf8LoadsAsDefaultsAndIsReplacedOnSave)
{
    // Well-formed XML but for one sequence in a value: a lead byte without its continuation (JUCE's
    // XML reader steps over whatever follows such a byte, the end of its text too), and overlong,
    // surrogate and out-of-range forms, which JUCE's own check passes and its strings mis-size.
    ASSERT_TRUE (store.settingsFile().getParentDirectory().createDirectory());
    // In UTF-8 terms: C3 lacks its second byte; C0 AF, E0 80 AF and F0 80 80 AF are two-, three-
    // and four-byte spellings of the one-byte "/"; ED A0 80 stands for the surrogate U+D800; and
    // F4 90 80 80 for U+110000, one past the last code point.
    for (const char* bad : { "\xc3x", "\xc0\xaf", "\xe0\x80\xaf", "\xf0\x80\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80" })
    {
        SCOPED_TRACE (bad);
        // Built and written as plain bytes, because passing them through a juce::String would not
        // be sure to keep them as they are.
        const std::string bytes = std::string ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PROPERTIES>\n"
                                               "  <VALUE name=\"targetLufs\" val=\"-16\"/>\n  <VALUE name=\"outputDirectory\" val=\"/m")
                                + bad + "\"/>\n</PROPERTIES>";
        ASSERT_TRUE (store.settingsFile().replaceWithData (bytes.data(), bytes.size()));
        // targetLufs is intact and comes before the bad bytes, but is not taken either.
        EXPECT_TRUE (store.load() == AppSettings());
    }

    auto changed = AppSettings();
    // The mode is still rms, so this target takes over no LUFS slot, and the record loads back
    // equal. With lufs as the mode it would be adopted like the -20 in the table of stored values,
    // and the comparison would fail.
    changed.targetLufs = -14.0f;
    ASSERT_TRUE (store.save (changed));
    EXPECT_TRUE (store.load() == changed);
}

TEST_F (SettingsStoreTest, TheFormerSettingsFileIsCopiedOnceAndLeftInPlace)
{
    const auto legacy = store.legacySettingsFile();
    EXPECT_EQ (legacy, temp.file ("Ombrel/Ombrel.settings"));
    EXPECT_TRUE (store.load() == AppSettings()) << "no legacy file: defaults";
    // Loading without a former file leaves the disk as it was.
    EXPECT_FALSE (store.settingsFile().exists());

    writeRaw ({ { "targetMode", "1" }, { "targetLufs", "-16" }, { "uiLanguage", "1" } }, legacy);
    const auto legacyText = legacy.loadFileAsString();
    // This load also writes: it finds no file of its own, takes the values from the former one and
    // creates the new file, as the check on existsAsFile shows.
    const auto first = store.load();
    EXPECT_EQ (first.targetMode, TargetMode::lufs);
    EXPECT_EQ (first.targetLufs, -16.0f);
    EXPECT_EQ (first.uiLanguage, 1);
    EXPECT_TRUE (store.settingsFile().existsAsFile());

    auto changed = first;
    changed.targetLufs = -27.0f;
    ASSERT_TRUE (store.save (changed));
    // Both files exist now and disagree, -27 against -16; the store's own one wins.
    EXPECT_EQ (store.load().targetLufs, -27.0f) << "a later start reads its own file";
    EXPECT_EQ (legacy.loadFileAsString(), legacyText);
}

TEST_F (SettingsStoreTest, AnUnchangedRecordDoesNotRewriteTheFile)
{
    const auto file = store.settingsFile();
    // Far enough back that a rewrite cannot end up with the same time, however coarse the file
    // system's clock is. juce::Time counts months from 0.
    const auto longAgo = juce::Time (2001, 0, 1, 0, 0);
    auto settings = everyFieldChanged();
    ASSERT_TRUE (store.save (settings));
    ASSERT_TRUE (file.setLastModificationTime (longAgo));

    // Saving what was just loaded has to leave the file alone, down to its modification time.
    ASSERT_TRUE (store.save (store.load()));
    EXPECT_EQ (file.getLastModificationTime(), longAgo);

    // One field that differs, 3 before and 1 now, is enough for the file to be written.
    settings.exportBitDepth = 1;
    ASSERT_TRUE (store.save (settings));
    EXPECT_NE (file.getLastModificationTime(), longAgo);
    EXPECT_EQ (store.load().exportBitDepth, 1);
}

TEST_F (SettingsStoreTest, AnUnwritableFolderKeepsTheSettingsInMemory)
{
    // A file where the settings folder should be: nothing can be created below it, even as root.
    ASSERT_TRUE (temp.file ("Sonalto").replaceWithText ("in the way"));
    const auto settings = everyFieldChanged();
    EXPECT_FALSE (store.save (settings));
    // The store keeps no copy of a record it could not save. The settings live on in the caller's
    // record alone.
    EXPECT_TRUE (store.load() == AppSettings());

    // The copy of the former file fails quietly; the former file stays for a later start.
    writeRaw ({ { "targetMode", "1" } }, store.legacySettingsFile());
    // When the copy cannot be made, the former values are not used for this run either: the stored
    // mode is lufs, but the defaults come back.
    EXPECT_TRUE (store.load() == AppSettings());
    EXPECT_TRUE (store.legacySettingsFile().existsAsFile());
}

TEST_F (SettingsStoreTest, ADiskFullDuringASaveKeepsTheSavedSettingsWhole)
{
    AppSettings saved;
    saved.targetLufs = -16.0f;
    ASSERT_TRUE (store.save (saved));
    // Taken before the failing save, so that a file cut short or partly overwritten would show in
    // its size.
    const auto bytesBefore = store.settingsFile().getSize();

    {
        // The limit lasts for this block alone; the last save of the test needs it lifted.
        const FileSizeLimit full (64); // room for no settings file at all
        EXPECT_FALSE (store.save (everyFieldChanged()));
    }

    EXPECT_EQ (store.settingsFile().getSize(), bytesBefore);
    EXPECT_TRUE (store.load() == saved) << "the file on disk is the one saved before";
    // The one file is the settings file itself. A save that fails has to remove anything it began
    // to write beside it.
    EXPECT_EQ (store.settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles), 1)
        << "no temporary file left";
    // A failed save must not leave the store in a state that blocks the next one.
    EXPECT_TRUE (store.save (everyFieldChanged())) << "usable again once there is room";
    EXPECT_TRUE (store.load() == everyFieldChanged());
}
