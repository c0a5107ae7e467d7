#pragma once

#include "batch/FileEntry.h"
#include "bridge/DocumentKey.h"
#include "bridge/ProtocolWords.h"
#include "bridge/StateReadings.h"
#include "bridge/WaveformFilter.h"

#include <vector>

// The shapes of the state documents and their objects, key by key in the page's order, written
// once for any sink: VarDocumentSink builds the var tree, JsonDocumentSink writes the same document
// as JSON text. A key added here reaches both forms alike. Bridge-internal.

namespace state_document_shape
{
struct Keys
{
    // The head shared by the full and the light document.
    const DocumentKey busy { "busy" }, hasBatch { "hasBatch" }, statusText { "statusText" }, statusLevel { "statusLevel" },
        jobKind { "jobKind" }, progressDone { "progressDone" }, progressTotal { "progressTotal" },
        cancellable { "cancellable" }, exportReady { "exportReady" }, batchPreviewed { "batchPreviewed" },
        paramsDirty { "paramsDirty" };
    // The rest of the documents.
    const DocumentKey lastExport { "lastExport" }, passedOver { "passedOver" }, path { "path" }, reason { "reason" },
        appVersion { "appVersion" }, settings { "settings" }, entriesOmitted { "entriesOmitted" }, entries { "entries" };
    // The last export.
    const DocumentKey exported { "exported" }, failed { "failed" }, withinTolerance { "withinTolerance" },
        offTarget { "offTarget" }, overCeiling { "overCeiling" }, clipped { "clipped" }, verified { "verified" },
        outputDirectory { "outputDirectory" }, reportFiles { "reportFiles" }, reportError { "reportError" },
        completedAtMs { "completedAtMs" }, exportFolder { "exportFolder" };
    // The settings.
    const DocumentKey targetMode { "targetMode" }, targetRmsDbfs { "targetRmsDbfs" }, targetLufs { "targetLufs" },
        detentSlotsRms { "detentSlotsRms" }, detentSlotsLufs { "detentSlotsLufs" }, customTargetsRms { "customTargetsRms" },
        customTargetsLufs { "customTargetsLufs" }, maxGainUpDb { "maxGainUpDb" }, maxGainDownDb { "maxGainDownDb" },
        silenceThresholdDbfs { "silenceThresholdDbfs" }, useTruePeakForWarning { "useTruePeakForWarning" },
        enforcePeakCeiling { "enforcePeakCeiling" }, peakCeilingDb { "peakCeilingDb" },
        processedToleranceDb { "processedToleranceDb" }, gainMode { "gainMode" }, exportVerify { "exportVerify" },
        exportFormat { "exportFormat" }, exportBitDepth { "exportBitDepth" }, namingMode { "namingMode" },
        followSystemTheme { "followSystemTheme" }, uiTheme { "uiTheme" }, uiLanguage { "uiLanguage" },
        limitPeaks { "limitPeaks" }, keepTags { "keepTags" };
    // The level check (overCeiling and clipped as above).
    const DocumentKey levelDb { "levelDb" }, asLufs { "asLufs" }, peakDb { "peakDb" }, deviationDb { "deviationDb" },
        message { "message" }, limiterReductionDb { "limiterReductionDb" }, limitedShare { "limitedShare" };
    // The entry (exported as above).
    const DocumentKey id { "id" }, filename { "filename" }, relativePath { "relativePath" },
        measuredLevelDb { "measuredLevelDb" }, measuredAsLufs { "measuredAsLufs" },
        measuredLufsApproximate { "measuredLufsApproximate" }, measuredPeakDb { "measuredPeakDb" },
        appliedGainDb { "appliedGainDb" }, predictedPeakDb { "predictedPeakDb" }, groupKey { "groupKey" },
        groupLevelDb { "groupLevelDb" }, userOffsetDb { "userOffsetDb" }, excluded { "excluded" },
        processed { "processed" }, outputPath { "outputPath" }, status { "status" }, statusMessage { "statusMessage" },
        isSilentTrack { "isSilentTrack" }, targetLabel { "targetLabel" }, waveformPeaks64 { "waveformPeaks64" },
        planReason { "planReason" }, loudnessRangeLu { "loudnessRangeLu" }, maxMomentaryLufs { "maxMomentaryLufs" },
        maxShortTermLufs { "maxShortTermLufs" }, silenceReason { "silenceReason" };
};

inline const Keys& keys()
{
    static const Keys k;
    return k;
}

template <typename Sink>
void writeLevelCheck (Sink& s, const LevelCheck& c)
{
    const auto& k = keys();
    s.member (k.levelDb, c.levelDb);
    s.member (k.asLufs, c.asLufs);
    s.member (k.peakDb, c.peakDb);
    s.member (k.deviationDb, c.deviationDb);
    s.member (k.withinTolerance, c.withinTolerance);
    s.member (k.overCeiling, c.overCeiling);
    s.member (k.clipped, c.clipped);
    s.member (k.message, c.message);
    s.member (k.limiterReductionDb, c.limiterReductionDb);
    s.member (k.limitedShare, c.limitedShare);
}

template <typename Sink>
void writeEntry (Sink& s, const FileEntry& e, int index, bool withWaveform)
{
    const auto& k = keys();
    s.decimal (k.id, index);
    s.fileName (k.filename, e.file);
    s.member (k.relativePath, e.relativePath);
    s.member (k.measuredLevelDb, e.measuredLevelDb);
    s.member (k.measuredAsLufs, e.measuredAsLufs);
    s.member (k.measuredLufsApproximate, e.measuredLufsApproximate);
    s.member (k.measuredPeakDb, e.measuredPeakDb);
    s.member (k.appliedGainDb, e.appliedGainDb);
    s.member (k.predictedPeakDb, e.predictedPeakDb);
    s.member (k.groupKey, e.groupKey);
    s.member (k.groupLevelDb, e.groupLevelDb);
    s.member (k.userOffsetDb, e.userOffsetDb);
    s.member (k.excluded, e.excluded);
    if (e.processed.ok)
        s.object (k.processed, [&] (Sink& c) { writeLevelCheck (c, e.processed); });
    if (e.exported.ok)
        s.object (k.exported, [&] (Sink& c) { writeLevelCheck (c, e.exported); });
    if (e.outputPath.isNotEmpty())
        s.member (k.outputPath, e.outputPath);
    s.member (k.status, entryStatusWord (e.status));
    s.member (k.statusMessage, e.statusMessage);
    s.member (k.isSilentTrack, e.isSilentTrack);
    s.member (k.targetLabel, e.targetLabel);
    if (withWaveform && ! e.waveformPeaks.empty())
        s.waveform (k.waveformPeaks64, e.waveformPeaks);
    // Added after the fixed keys: why the planned gain falls short, still there once a check has
    // replaced statusMessage.
    s.member (k.planReason, e.planReason);
    s.member (k.loudnessRangeLu, e.loudnessRangeLu);
    s.member (k.maxMomentaryLufs, e.maxMomentaryLufs);
    s.member (k.maxShortTermLufs, e.maxShortTermLufs);
    // After those: what made a silent track silent, "" for any other entry.
    s.member (k.silenceReason, e.isSilentTrack ? silenceReasonWord (e.silenceReason) : juce::String());
}

template <typename Sink>
void writeSettings (Sink& s, const AppSettings& a, bool darkTheme)
{
    const auto& k = keys();
    s.member (k.targetMode, targetModeWord (a.targetMode));
    s.member (k.targetRmsDbfs, (double) a.targetRmsDbfs);
    s.member (k.targetLufs, (double) a.targetLufs);
    s.numbers (k.detentSlotsRms, a.detentSlotsRms);
    s.numbers (k.detentSlotsLufs, a.detentSlotsLufs);
    s.numbers (k.customTargetsRms, a.customTargetsRms);
    s.numbers (k.customTargetsLufs, a.customTargetsLufs);
    s.member (k.maxGainUpDb, (double) a.maxGainUpDb);
    s.member (k.maxGainDownDb, (double) a.maxGainDownDb);
    s.member (k.silenceThresholdDbfs, (double) a.silenceThresholdDbfs);
    s.member (k.useTruePeakForWarning, a.useTruePeakForWarning);
    s.member (k.enforcePeakCeiling, a.enforcePeakCeiling);
    s.member (k.peakCeilingDb, (double) a.peakCeilingDb);
    s.member (k.processedToleranceDb, (double) a.processedToleranceDb);
    s.member (k.gainMode, gainModeWord (a.gainMode));
    s.member (k.exportVerify, exportVerifyWord (a.exportVerify));
    s.member (k.exportFormat, exportFormatWord (a.exportFormat));
    s.member (k.exportBitDepth, exportBitDepthWord (a.exportBitDepth));
    s.member (k.namingMode, namingModeWord (a.namingMode));
    s.member (k.outputDirectory, a.outputDirectory);
    s.member (k.followSystemTheme, a.followSystemTheme);
    s.member (k.uiTheme, uiThemeWord (darkTheme));
    s.member (k.uiLanguage, uiLanguageWord (a.uiLanguage));
    s.member (k.limitPeaks, a.limitPeaks);
    s.member (k.keepTags, a.keepTags);
}

template <typename Sink>
void writeLastExport (Sink& s, const ExportSummary& e)
{
    const auto& k = keys();
    s.member (k.exported, (int) e.exported);
    s.member (k.failed, (int) e.failed);
    s.member (k.withinTolerance, (int) e.withinTolerance);
    s.member (k.offTarget, (int) e.offTarget);
    s.member (k.overCeiling, (int) e.overCeiling);
    s.member (k.clipped, (int) e.clipped);
    s.member (k.verified, (int) e.verified);
    s.member (k.outputDirectory, e.outputDirectory);
    s.strings (k.reportFiles, e.reportFiles);
    s.member (k.reportError, e.reportError);
    s.member (k.completedAtMs, (juce::int64) e.completedAtMs);
    // Added after the fixed keys: the folder the levelled tree went into, which the page names.
    s.member (k.exportFolder, e.exportFolder);
}

/** busy … paramsDirty, the head that the full and the light document share. */
template <typename Sink>
void writeHead (Sink& s, const StateReadings& r, JobKind jobKind)
{
    const auto& k = keys();
    s.member (k.busy, r.busy);
    s.member (k.hasBatch, r.hasBatch);
    s.member (k.statusText, r.statusText);
    s.member (k.statusLevel, statusLevelWord (r.statusLevel));
    s.member (k.jobKind, jobKindWord (jobKind));
    s.member (k.progressDone, r.progressDone);
    s.member (k.progressTotal, r.progressTotal);
    s.member (k.cancellable, r.cancellable);
    s.member (k.exportReady, r.exportReady);
    s.member (k.batchPreviewed, r.batchPreviewed);
    s.member (k.paramsDirty, r.paramsDirty);
}

template <typename Sink>
void writeEntries (Sink& s, const std::vector<FileEntry>& entries, const WaveformFilter& filter)
{
    s.objects (keys().entries, entries.size(), [&] (Sink& e, size_t i)
    {
        const int index = (int) i;
        writeEntry (e, entries[i], index, filter ? filter (index, entries[i]) : true);
    });
}

/** The full document; writeEntryList (sink) writes the "entries" member last. */
template <typename Sink, typename WriteEntryList>
void writeFullDocument (Sink& s, const StateReadings& r, WriteEntryList&& writeEntryList)
{
    const auto& k = keys();
    writeHead (s, r, r.jobKind);
    if (r.lastExport.present)
        s.object (k.lastExport, [&] (Sink& o) { writeLastExport (o, r.lastExport); });
    if (! r.passedOver.empty())
        s.objects (k.passedOver, r.passedOver.size(), [&] (Sink& o, size_t i)
        {
            o.member (k.path, r.passedOver[i].path);
            o.member (k.reason, r.passedOver[i].reason);
        });
    s.member (k.appVersion, r.appVersion);
    s.object (k.settings, [&] (Sink& o) { writeSettings (o, r.settings, r.darkTheme); });
    writeEntryList (s);
}

template <typename Sink>
void writeLightDocument (Sink& s, const StateReadings& r)
{
    const auto& k = keys();
    writeHead (s, r, JobKind::none);
    s.member (k.appVersion, r.appVersion);
    s.object (k.settings, [&] (Sink& o) { writeSettings (o, r.settings, r.darkTheme); });
    s.member (k.entriesOmitted, true);
    s.objects (k.entries, 0, [] (Sink&, size_t) {});
}
} // namespace state_document_shape
