#include "BridgeTestSupport.h"
#include "bridge/EntryObject.h"
#include "bridge/StateDocument.h"

#include <gtest/gtest.h>

namespace
{
/** A finished export of a two-file batch, with every setting away from its default. */
StateReadings fixedReadings()
{
    StateReadings r;
    r.busy = true;
    r.hasBatch = true;
    r.statusText = juce::String::fromUTF8 ("Processing\xe2\x80\xa6 3 / 4");
    r.statusLevel = StatusLevel::busy;
    r.jobKind = JobKind::exportFiles;
    r.progressDone = 3;
    r.progressTotal = 4;
    r.cancellable = true;
    r.exportReady = true;
    r.batchPreviewed = true;
    r.paramsDirty = false;
    r.lastExport.present = true;
    r.lastExport.exported = 2;
    r.lastExport.failed = 1;
    r.lastExport.withinTolerance = 1;
    r.lastExport.offTarget = 1;
    r.lastExport.verified = 2;
    r.lastExport.outputDirectory = "/home/user/Music/Album_leveled";
    r.lastExport.reportFiles = { "/home/user/Music/Album_leveled/report.csv" };
    r.lastExport.completedAtMs = 1715938860000; // 2024-05-17 09:41 UTC
    r.lastExport.exportFolder = "/home/user/Music/Album/Album_leveled_-23.1LUFS";
    r.appVersion = "0.8.3";
    auto& s = r.settings;
    s.targetMode = TargetMode::lufs;
    s.targetLufs = -23.1f;
    s.customTargetsLufs = { -19.5f, -31.0f };
    s.maxGainDownDb = 12.5f;
    s.useTruePeakForWarning = false;
    s.peakCeilingDb = -1.2f;
    s.ditherOnExport = false;
    s.gainMode = GainMode::group;
    s.exportVerify = AppSettings::verifyMeasure;
    s.exportFormat = ExportFormat::aiff;
    s.exportBitDepth = AppSettings::bitDepth24;
    s.namingMode = AppSettings::namingSuffix;
    s.outputDirectory = "/home/user/Out";
    s.outputDirectoryBookmark = "opaque-bookmark";
    s.followSystemTheme = false;
    s.uiTheme = AppSettings::themeDark;
    s.uiLanguage = AppSettings::languageEnglish;
    r.darkTheme = true;
    return r;
}

LevelCheck check (double level, double peak, double deviation, const char* message)
{
    LevelCheck c;
    c.ok = true;
    c.levelDb = level;
    c.asLufs = true;
    c.peakDb = peak;
    c.deviationDb = deviation;
    c.withinTolerance = true;
    c.message = message;
    return c;
}

std::vector<FileEntry> fixedEntries()
{
    FileEntry exported;
    exported.file = juce::File ("/home/user/Music/Album/01 Intro.wav");
    exported.relativePath = "01 Intro.wav";
    exported.groupLevelDb = -26.4;
    exported.measuredLevelDb = -26.4;
    exported.measuredAsLufs = true;
    exported.measuredPeakDb = -6.1;
    exported.appliedGainDb = 3.3;
    exported.predictedPeakDb = -2.8;
    exported.processed = check (-23.05, -2.75, 0.05, "");
    exported.exported = check (-23.09, -2.8, 0.01, "On target");
    exported.outputPath = "/home/user/Music/Album_leveled/01 Intro.wav";
    exported.status = EntryStatus::done;
    exported.statusMessage = "On target";
    exported.planReason = "Gain pulled back to peak ceiling";
    exported.targetLabel = "-23.1 LUFS";
    exported.waveformPeaks = { 0.0f, 0.5f, 1.5f, -0.25f };
    exported.loudnessRangeLu = 7.25;
    exported.maxMomentaryLufs = -14.5;
    exported.maxShortTermLufs = -18.75;

    FileEntry silent;
    silent.file = juce::File ("/home/user/Music/Album/Sessions/04 Room Tone.wav");
    silent.relativePath = "Sessions/04 Room Tone.wav";
    silent.groupKey = "Sessions";
    silent.userOffsetDb = 1.5;
    silent.excluded = true;
    silent.measuredAsLufs = true;
    silent.measuredLufsApproximate = true;
    silent.appliedGainDb = -3.25;
    silent.status = EntryStatus::skipped;
    silent.statusMessage = juce::String::fromUTF8 ("\xe9\x9d\x99\xe9\x9f\xb3\xe8\xbd\xa8\xe9\x81\x93");
    silent.isSilentTrack = true;
    silent.silenceReason = MeasurementFailure::silent;
    silent.targetLabel = "-23.1 LUFS";
    silent.waveformPeaks = { 0.01f }; // held back by the filter below
    return { exported, silent };
}

// What the page receives for the batch above, as JUCE lays it out (line ends normalised).
const char* const expectedDocument = R"({
  "busy": true,
  "hasBatch": true,
  "statusText": "Processing\u2026 3 / 4",
  "statusLevel": "busy",
  "jobKind": "export",
  "progressDone": 3,
  "progressTotal": 4,
  "cancellable": true,
  "exportReady": true,
  "batchPreviewed": true,
  "paramsDirty": false,
  "lastExport": {
    "exported": 2,
    "failed": 1,
    "withinTolerance": 1,
    "offTarget": 1,
    "overCeiling": 0,
    "clipped": 0,
    "verified": 2,
    "outputDirectory": "/home/user/Music/Album_leveled",
    "reportFiles": [
      "/home/user/Music/Album_leveled/report.csv"
    ],
    "reportError": "",
    "completedAtMs": 1715938860000,
    "exportFolder": "/home/user/Music/Album/Album_leveled_-23.1LUFS"
  },
  "appVersion": "0.8.3",
  "settings": {
    "targetMode": "lufs",
    "targetRmsDbfs": -18.0,
    "targetLufs": -23.10000038146973,
    "detentSlotsRms": [
      -23.0,
      -20.0,
      -18.0
    ],
    "detentSlotsLufs": [
      -24.0,
      -23.0,
      -18.0
    ],
    "customTargetsRms": [],
    "customTargetsLufs": [
      -19.5,
      -31.0
    ],
    "maxGainUpDb": 24.0,
    "maxGainDownDb": 12.5,
    "silenceThresholdDbfs": -60.0,
    "useTruePeakForWarning": false,
    "enforcePeakCeiling": true,
    "peakCeilingDb": -1.200000047683716,
    "processedToleranceDb": 0.5,
    "gainMode": "group",
    "exportVerify": "verify",
    "exportFormat": "aiff",
    "exportBitDepth": "24",
    "namingMode": "suffix",
    "outputDirectory": "/home/user/Out",
    "followSystemTheme": false,
    "uiTheme": "dark",
    "uiLanguage": "en",
    "limitPeaks": false,
    "keepTags": true
  },
  "entries": [
    {
      "id": "0",
      "filename": "01 Intro.wav",
      "relativePath": "01 Intro.wav",
      "measuredLevelDb": -26.4,
      "measuredAsLufs": true,
      "measuredLufsApproximate": false,
      "measuredPeakDb": -6.1,
      "appliedGainDb": 3.3,
      "predictedPeakDb": -2.8,
      "groupKey": "",
      "groupLevelDb": -26.4,
      "userOffsetDb": 0.0,
      "excluded": false,
      "processed": {
        "levelDb": -23.05,
        "asLufs": true,
        "peakDb": -2.75,
        "deviationDb": 0.05,
        "withinTolerance": true,
        "overCeiling": false,
        "clipped": false,
        "message": "",
        "limiterReductionDb": 0.0,
        "limitedShare": 0.0
      },
      "exported": {
        "levelDb": -23.09,
        "asLufs": true,
        "peakDb": -2.8,
        "deviationDb": 0.01,
        "withinTolerance": true,
        "overCeiling": false,
        "clipped": false,
        "message": "On target",
        "limiterReductionDb": 0.0,
        "limitedShare": 0.0
      },
      "outputPath": "/home/user/Music/Album_leveled/01 Intro.wav",
      "status": "done",
      "statusMessage": "On target",
      "isSilentTrack": false,
      "targetLabel": "-23.1 LUFS",
      "waveformPeaks64": "AID/AA==",
      "planReason": "Gain pulled back to peak ceiling",
      "loudnessRangeLu": 7.25,
      "maxMomentaryLufs": -14.5,
      "maxShortTermLufs": -18.75,
      "silenceReason": ""
    },
    {
      "id": "1",
      "filename": "04 Room Tone.wav",
      "relativePath": "Sessions/04 Room Tone.wav",
      "measuredLevelDb": -100.0,
      "measuredAsLufs": true,
      "measuredLufsApproximate": true,
      "measuredPeakDb": -100.0,
      "appliedGainDb": -3.25,
      "predictedPeakDb": -100.0,
      "groupKey": "Sessions",
      "groupLevelDb": -100.0,
      "userOffsetDb": 1.5,
      "excluded": true,
      "status": "skipped",
      "statusMessage": "\u9759\u97f3\u8f68\u9053",
      "isSilentTrack": true,
      "targetLabel": "-23.1 LUFS",
      "planReason": "",
      "loudnessRangeLu": 0.0,
      "maxMomentaryLufs": -100.0,
      "maxShortTermLufs": -100.0,
      "silenceReason": "threshold"
    }
  ]
})";

std::string documentText (const juce::var& document)
{
    return juce::JSON::toString (document).replace ("\r\n", "\n").toStdString();
}
} // namespace

TEST (StateDocument, WholeDocumentOfAFixedBatch)
{
    const auto onlyFirstWaveform = [] (int index, const FileEntry&) { return index == 0; };
    EXPECT_EQ (documentText (makeStateDocument (fixedReadings(), fixedEntries(), onlyFirstWaveform)), expectedDocument);
}

TEST (StateDocument, EmptyFilterSendsEveryWaveform)
{
    const auto document = makeStateDocument (fixedReadings(), fixedEntries(), {});
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE (document["entries"][i].hasProperty ("waveformPeaks64")) << i;
}

TEST (StateDocument, LastExportOnlyWhenPresentAndItsTimeAsA64BitInteger)
{
    auto readings = fixedReadings();
    for (const juce::int64 ms : { (juce::int64) 0, (juce::int64) 2147483648, (juce::int64) 4102444800123 })
    {
        readings.lastExport.completedAtMs = ms;
        const auto completed = makeStateDocument (readings, {}, {})["lastExport"]["completedAtMs"];
        EXPECT_TRUE (completed.isInt64()) << ms;
        EXPECT_EQ ((juce::int64) completed, ms);
        EXPECT_EQ (compactJson (completed), std::to_string (ms));
    }
    readings.lastExport.present = false;
    EXPECT_FALSE (makeStateDocument (readings, {}, {}).hasProperty ("lastExport"));
}

TEST (StateDocument, LightDocumentLeavesJobLastExportAndEntriesOut)
{
    auto readings = fixedReadings();
    readings.jobKind = JobKind::analyze;
    const auto light = makeLightStateDocument (readings);
    EXPECT_EQ (keysOf (light), words ("busy hasBatch statusText statusLevel jobKind progressDone progressTotal cancellable "
                                      "exportReady batchPreviewed paramsDirty appVersion settings entriesOmitted entries"));
    EXPECT_EQ (light["jobKind"].toString(), "none");
    EXPECT_TRUE (light["entriesOmitted"].isBool());
    EXPECT_TRUE ((bool) light["entriesOmitted"]);
    EXPECT_TRUE (light["entries"].isArray());
    EXPECT_EQ (light["entries"].size(), 0);
    EXPECT_TRUE ((bool) light["hasBatch"]);
    // The shared fields are those of the full document.
    const auto full = makeStateDocument (readings, fixedEntries(), {});
    for (const auto* key : { "busy", "statusText", "statusLevel", "progressDone", "progressTotal", "cancellable",
                             "exportReady", "batchPreviewed", "paramsDirty", "appVersion", "settings" })
        EXPECT_EQ (compactJson (light[key]), compactJson (full[key])) << key;
}

TEST (StateDocument, SummaryHasThreeFields)
{
    EXPECT_EQ (compactJson (makeStateSummary (fixedReadings())),
               R"({"busy": true, "hasBatch": true, "statusText": "Processing\u2026 3 / 4"})");
}

TEST (StateDocument, FullDocumentOfAnEmptyBatch)
{
    StateReadings readings;
    readings.appVersion = "0.8.3";
    const auto document = makeStateDocument (readings, {}, {});
    EXPECT_FALSE ((bool) document["hasBatch"]);
    EXPECT_TRUE (document["entries"].isArray());
    EXPECT_EQ (compactJson (document["entries"]), "[]");
    EXPECT_FALSE (document.hasProperty ("entriesOmitted"));
    EXPECT_FALSE (document.hasProperty ("lastExport"));
}
