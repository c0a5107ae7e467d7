// The state documents written straight as JSON text against the var documents as the web view
// serialises them: the page must receive the same bytes either way.

#include "bridge/StateDocument.h"
#include "webview/PageJson.h"
#include "webview/PageScripts.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

/** Every byte the escaping treats apart, with non-ASCII text between. */
juce::String awkwardText (int n)
{
    return utf8 ("Gr\xc3\xb6\xc3\x9f" "e \"q\" \\ \x01\x1f\t\n\r \xe2\x80\xa8\xe2\x80\xa9 \xe2\x82\xac \xe6\x97\xa5 \xf0\x9f\x8e\xb5 #")
           + juce::String (n);
}

LevelCheck check (double level, double deviation, const juce::String& message)
{
    LevelCheck c;
    c.ok = true;
    c.levelDb = level;
    c.asLufs = true;
    c.peakDb = -1.25;
    c.deviationDb = deviation;
    c.withinTolerance = deviation == 0.0;
    c.overCeiling = deviation > 0.0;
    c.clipped = deviation > 1.0;
    c.message = message;
    c.limiterReductionDb = 2.5e-7;
    c.limitedShare = 1.0 / 3.0;
    return c;
}

/** One entry per status (and a status outside the table), each with something of its own. */
std::vector<FileEntry> everyKindOfEntry()
{
    std::vector<FileEntry> entries;
    const double awkwardNumbers[] = { -100.0, -23.100000381469727, 0.1, -0.0, 1e300, 5e-324, inf, -inf, nan };
    for (int i = 0; i < 9; ++i)
    {
        FileEntry e;
        e.file = juce::File ("/home/user/Music/" + awkwardText (i) + "/" + awkwardText (i) + ".wav");
        e.relativePath = awkwardText (i) + "/x.wav";
        e.groupKey = i % 2 == 0 ? juce::String() : awkwardText (i);
        e.status = (EntryStatus) (i == 7 ? 42 : i);
        e.measuredLevelDb = awkwardNumbers[(size_t) i];
        e.measuredAsLufs = i % 2 == 1;
        e.measuredLufsApproximate = i == 3;
        e.measuredPeakDb = -awkwardNumbers[(size_t) (8 - i)];
        e.appliedGainDb = i * 0.5 - 2.0;
        e.predictedPeakDb = awkwardNumbers[(size_t) (i + 3) % 9];
        e.groupLevelDb = -18.0 - i;
        e.userOffsetDb = i == 4 ? 24.0 : 0.0;
        e.excluded = i == 3;
        if (i >= 4)
            e.processed = check (-23.0 + i * 0.01, i == 8 ? nan : i * 0.25, awkwardText (i));
        if (i >= 5)
            e.exported = check (-23.5, 1.5, i == 6 ? juce::String() : utf8 ("\xe5\xb7\xb2\xe5\xaf\xbc\xe5\x87\xba"));
        if (i >= 5)
            e.outputPath = "/home/user/Out/" + awkwardText (i) + ".wav";
        e.statusMessage = i == 0 ? juce::String() : awkwardText (i);
        e.planReason = i == 2 ? utf8 ("gain clamped\xef\xbc\x8cpulled back") : juce::String();
        e.isSilentTrack = i == 3 || i == 8;
        e.silenceReason = i == 3 ? MeasurementFailure::belowRelativeGate : i == 8 ? MeasurementFailure::silent : MeasurementFailure::none;
        e.targetLabel = "-23.1 LUFS";
        if (i != 1)
            e.waveformPeaks = { 0.0f, 0.5f, 1.5f, -0.25f, std::numeric_limits<float>::quiet_NaN(), 0.999f, (float) i / 9.0f };
        e.loudnessRangeLu = i * 1.125;
        e.maxMomentaryLufs = i == 6 ? -inf : -14.5;
        e.maxShortTermLufs = -18.75;
        entries.push_back (e);
    }
    return entries;
}

StateReadings everyKindOfReadings()
{
    StateReadings r;
    r.busy = true;
    r.hasBatch = true;
    r.statusText = awkwardText (99);
    r.statusLevel = (StatusLevel) 7;
    r.jobKind = JobKind::exportFiles;
    r.progressDone = 3;
    r.progressTotal = -1;
    r.cancellable = true;
    r.lastExport.present = true;
    r.lastExport.exported = 2;
    r.lastExport.failed = 1;
    r.lastExport.outputDirectory = awkwardText (1);
    r.lastExport.reportFiles = { "/a/report.csv", awkwardText (2) };
    r.lastExport.reportError = awkwardText (3);
    r.lastExport.completedAtMs = (juce::int64) 1 << 42;
    r.lastExport.exportFolder = awkwardText (4);
    r.passedOver = { { "/a/six.wav", "more than two channels", PassedOverFile::Kind::multichannel },
                     { awkwardText (5), awkwardText (6), PassedOverFile::Kind::unreadable } };
    r.appVersion = "0.8.3";
    r.settings.targetMode = TargetMode::lufs;
    r.settings.targetLufs = -23.1f;
    r.settings.customTargetsLufs = { -19.5f, -31.1f };
    r.settings.silenceThresholdDbfs = std::numeric_limits<float>::infinity();
    r.settings.gainMode = (GainMode) 9;
    r.settings.exportBitDepth = 17;
    r.settings.outputDirectory = awkwardText (7);
    r.darkTheme = true;
    return r;
}

struct Document
{
    const char* name;
    StateReadings readings;
    std::vector<FileEntry> entries;
    WaveformFilter filter;
};

std::vector<Document> documents()
{
    const auto everyOther = [] (int index, const FileEntry&) { return index % 2 == 0; };
    return {
        { "an empty batch", StateReadings {}, {}, {} },
        { "every kind of entry, every waveform", everyKindOfReadings(), everyKindOfEntry(), {} },
        { "every kind of entry, every other waveform", everyKindOfReadings(), everyKindOfEntry(), everyOther },
        { "no waveform", StateReadings {}, everyKindOfEntry(), [] (int, const FileEntry&) { return false; } },
    };
}

std::string pageJson (const juce::var& document) { return toPageJsonBytes (document); }

std::string written (const PageJsonPayload& write, PageJsonWriter::Form form = PageJsonWriter::Form::json)
{
    std::string text;
    PageJsonWriter json (text, form);
    write (json);
    return text;
}

std::string makeStateDocumentJson (const StateReadings& r, const std::vector<FileEntry>& entries, const WaveformFilter& filter)
{
    return written ([&] (PageJsonWriter& json) { writeStateDocument (json, r, entries, filter); });
}
} // namespace

TEST (StateDocumentJson, IsTheTextOfTheVarDocument)
{
    for (const auto& d : documents())
    {
        const auto full = pageJson (makeStateDocument (d.readings, d.entries, d.filter));
        EXPECT_EQ (makeStateDocumentJson (d.readings, d.entries, d.filter), full) << d.name;
        const auto light = pageJson (makeLightStateDocument (d.readings));
        EXPECT_EQ (written ([&] (PageJsonWriter& json) { writeLightStateDocument (json, d.readings); }), light) << d.name;

        // The event script written straight from the batch is the one built from the var document.
        const auto writeFull = [&] (PageJsonWriter& json) { writeStateDocument (json, d.readings, d.entries, d.filter); };
        EXPECT_EQ (PageScripts::makeEmitScript ("appStateChanged", writeFull, "doc-1"),
                   PageScripts::makeEmitScript ("appStateChanged", full, "doc-1")) << d.name;
    }
}

TEST (StateDocumentJson, AsksTheFilterOnceForEachEntryInOrder)
{
    const auto entries = everyKindOfEntry();
    std::vector<int> asked;
    const auto json = makeStateDocumentJson (StateReadings {}, entries, [&] (int index, const FileEntry& e) {
        asked.push_back (index);
        EXPECT_EQ (&e, &entries[(size_t) index]);
        return index == 4;
    });
    EXPECT_EQ (asked, (std::vector<int> { 0, 1, 2, 3, 4, 5, 6, 7, 8 }));

    // What the page reads back: one waveform, non-finite numbers as null, the texts unchanged.
    const auto document = juce::JSON::parse (juce::String::fromUTF8 (json.data(), (int) json.size()));
    const auto& list = *document["entries"].getArray();
    ASSERT_EQ (list.size(), 9);
    for (int i = 0; i < list.size(); ++i)
        EXPECT_EQ (list[i].hasProperty ("waveformPeaks64"), i == 4) << i;
    EXPECT_EQ (list[4]["waveformPeaks64"].toString(), "AID/AAD/cQ==");
    EXPECT_TRUE (list[6]["measuredLevelDb"].isVoid()) << "infinity is null";
    EXPECT_TRUE (list[8]["measuredLevelDb"].isVoid()) << "NaN is null";
    EXPECT_EQ (list[2]["filename"].toString(), awkwardText (2) + ".wav");
    EXPECT_EQ (list[7]["status"].toString(), "pending") << "a status outside the table";
}
