/*
 * Takes the scenarios of an album walk in English and Chinese, builds the state document for each
 * and checks that it shows what the scenario is meant to show. walkPageScenarios supplies readings
 * and entries, makeStateDocument turns them into a var, and checkScenario inspects it. When a
 * target folder is set, themed variants also go through the JSON writers into files; without one
 * the same checks run and nothing is written.
 */
#include "BridgeTestSupport.h"
#include "PageScenarios.h"
#include "bridge/StateDocument.h"
#include "texts/Words.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The page's fixture documents, from a real walk of the album. With SONALTO_PAGE_FIXTURE_DIR set,
// this test also writes them there, for the page's tests to load:
//   <scenario>-<en|zh>-<light|dark>.json          the full document, every waveform included
//   <scenario>-<en|zh>-<light|dark>-omitted.json  the document without entries
// Each file holds the text getAppState would answer.

namespace
{
std::vector<juce::String> statusesOf (const juce::var& document)
{
    std::vector<juce::String> words;
    for (int i = 0; i < document["entries"].size(); ++i)
        words.push_back (document["entries"][i]["status"].toString());
    return words;
}

// A document without entries counts as 0, since size() of a missing property is 0.
int countWhere (const juce::var& document, const std::function<bool (const juce::var&)>& test)
{
    int n = 0;
    for (int i = 0; i < document["entries"].size(); ++i)
        n += test (document["entries"][i]) ? 1 : 0;
    return n;
}

int countStatus (const juce::var& document, const char* status)
{
    return countWhere (document, [status] (const juce::var& e) { return e["status"].toString() == status; });
}

/** What each scenario must show the page. */
void checkScenario (const juce::String& name, const juce::var& d)
{
    // These three are caught in the middle of a job, and a cancel is on offer just then.
    const bool busy = name == "importing" || name == "analyzing" || name == "exporting";
    EXPECT_EQ ((bool) d["busy"], busy);
    EXPECT_EQ ((bool) d["cancellable"], busy);
    // During the import there is no batch yet, so importing shares this with empty. The entry
    // count follows from the flag: 8 with a batch, 0 without.
    EXPECT_EQ ((bool) d["hasBatch"], name != "empty" && name != "importing");
    EXPECT_EQ (d["entries"].size(), (bool) d["hasBatch"] ? 8 : 0);
    EXPECT_EQ (d.hasProperty ("lastExport"), name == "exported");
    EXPECT_EQ (d["settings"]["targetMode"].toString(), "lufs");
    EXPECT_EQ (d["settings"]["customTargetsLufs"].size(), 2);
    const auto job = d["jobKind"].toString();
    if (name == "empty")
        EXPECT_EQ (d["statusText"].toString(), tr (Words::dropAudioToStart));
    if (name == "importing")
        EXPECT_EQ (job, "import");
    if (name == "analyzing")
    {
        EXPECT_EQ (job, "analyze");
        // Stopped halfway: four of the eight files are analysed and the other four are still
        // pending.
        EXPECT_EQ ((int) d["progressDone"], 4);
        EXPECT_EQ ((int) d["progressTotal"], 8);
        EXPECT_EQ (countStatus (d, "pending"), 4);
    }
    if (name == "analysed")
    {
        EXPECT_EQ (job, "none");
        EXPECT_EQ (d["statusLevel"].toString(), "idle"); // planning warnings are ordinary
        EXPECT_GE (countStatus (d, "warning"), 2);   // pulled back, clamped
        EXPECT_EQ (countStatus (d, "skipped"), 2);   // silent, excluded
        EXPECT_EQ (countWhere (d, [] (const juce::var& e) { return (bool) e["isSilentTrack"]; }), 1);
        EXPECT_EQ (countWhere (d, [] (const juce::var& e) { return (bool) e["measuredLufsApproximate"]; }), 1);
        EXPECT_EQ (countWhere (d, [] (const juce::var& e) { return (double) e["userOffsetDb"] == 1.5; }), 1);
        // The silent and the excluded track carry a waveform too, hence 8 and not 6.
        EXPECT_EQ (countWhere (d, [] (const juce::var& e) { return e.hasProperty ("waveformPeaks64"); }), 8);
        // The page's details show the loudness range and maxima: one file is long enough for all three.
        EXPECT_EQ (countWhere (d, [] (const juce::var& e) { return (double) e["maxShortTermLufs"] > -99.0; }), 1);
        // Momentary loudness needs 400 ms of audio and short-term loudness 3 s, so more files
        // reach a value here than in the check above.
        EXPECT_EQ (countWhere (d, [] (const juce::var& e) { return (double) e["maxMomentaryLufs"] > -99.0; }), 6);
    }
    if (name == "previewed")
    {
        EXPECT_TRUE ((bool) d["batchPreviewed"]);
        EXPECT_TRUE ((bool) d["exportReady"]);
        // Eight entries less the two skipped ones. The same 6 is the total of the export below.
        EXPECT_EQ (countStatus (d, "done"), 6);
        EXPECT_EQ (countWhere (d, [] (const juce::var& e) { return e.hasProperty ("processed"); }), 6);
    }
    if (name == "exporting")
    {
        EXPECT_EQ (job, "export");
        EXPECT_EQ ((int) d["progressDone"], 3);
        EXPECT_EQ ((int) d["progressTotal"], 6);
        // An entry gets its output path as its file is finished, so the count matches
        // progressDone.
        EXPECT_EQ (countWhere (d, [] (const juce::var& e) { return e.hasProperty ("outputPath"); }), 3);
    }
    if (name == "exported")
    {
        const auto last = d["lastExport"];
        // The six files are exported but the report is not: reportFiles stays empty, and the error
        // becomes the status text at warning level.
        EXPECT_EQ ((int) last["exported"], 6);
        EXPECT_EQ (last["reportFiles"].size(), 0);
        EXPECT_TRUE (last["reportError"].toString().contains ("/home/user/Music/Album/"));
        EXPECT_EQ (d["statusText"].toString(), last["reportError"].toString());
        EXPECT_EQ (d["statusLevel"].toString(), "warning");
        // A fixed time keeps the fixtures the same from run to run. Milliseconds since the epoch
        // do not fit a 32-bit int, hence int64.
        EXPECT_EQ ((juce::int64) last["completedAtMs"], (juce::int64) 1715938860000);
        EXPECT_TRUE (last["exportFolder"].toString().endsWith ("/Album/Album_leveled_-23.0LUFS")) << last["exportFolder"].toString();
        EXPECT_EQ (countWhere (d, [] (const juce::var& e) { return e.hasProperty ("exported"); }), 6);
    }
}

/** The page's own JSON of a document, as the events and getAppState give it. */
void writeFixture (const juce::File& folder, const juce::String& fileName, const PageJsonPayload& write)
{
    std::string json;
    // The writer fills json by reference, so write has to finish before the bytes go to the file.
    PageJsonWriter writer (json);
    write (writer);
    EXPECT_TRUE (folder.getChildFile (fileName).replaceWithData (json.data(), json.size())) << fileName;
}
} // namespace

TEST (PageFixtures, TheAlbumWalkGivesEveryScenarioInBothLanguages)
{
    const char* const target = std::getenv ("SONALTO_PAGE_FIXTURE_DIR");
    // An unset or empty variable gives the empty File, which stands for writing nothing below. A
    // relative name is resolved against the working directory, while getChildFile keeps an
    // absolute one as it is.
    const juce::File folder = target != nullptr && *target != 0
                                  ? juce::File::getCurrentWorkingDirectory().getChildFile (target)
                                  : juce::File();
    if (folder != juce::File())
        ASSERT_TRUE (folder.createDirectory().wasOk()) << folder.getFullPathName();

    for (const auto& [language, word] : { std::pair (AppSettings::languageEnglish, "en"), std::pair (AppSettings::languageChinese, "zh") })
    {
        const auto scenarios = walkPageScenarios (language);
        juce::StringArray names;
        for (const auto& s : scenarios)
            names.add (s.name);
        // Fatal on a missing or reordered scenario, since the checks below go by name and would
        // just skip it.
        ASSERT_EQ (names, pageScenarioNames()) << word;

        for (const auto& s : scenarios)
        {
            const auto document = makeStateDocument (s.readings, s.entries, {});
            // Adds the scenario and language to failures inside checkScenario, whose own messages
            // mostly lack them.
            SCOPED_TRACE ((s.name + " " + word).toStdString());
            checkScenario (s.name, document);
            const auto text = juce::JSON::toString (document);
            // The temporary folder's name changes with each run and would make the fixtures
            // differ.
            EXPECT_FALSE (text.contains ("sonalto-test-")) << s.name << ": a temporary path is left";
            EXPECT_EQ (document["settings"]["uiLanguage"].toString(), word);
            for (const bool dark : { false, true })
            {
                // The theme is applied to a finished scenario, so one walk per language serves
                // both the light and the dark files.
                const auto themed = withTheme (s, dark);
                const auto stem = s.name + "-" + word + (dark ? "-dark" : "-light");
                EXPECT_EQ (makeStateDocument (themed.readings, themed.entries, {})["settings"]["uiTheme"].toString(),
                           dark ? "dark" : "light");
                // Placed after the theme check, so that check runs with or without a folder.
                if (folder == juce::File())
                    continue;
                writeFixture (folder, stem + ".json", [&] (PageJsonWriter& json) { writeStateDocument (json, themed.readings, themed.entries, {}); });
                // This writer is given the readings but no entries, which is how the document
                // comes out without them.
                writeFixture (folder, stem + "-omitted.json", [&] (PageJsonWriter& json) { writeLightStateDocument (json, themed.readings); });
            }
        }
    }
}
