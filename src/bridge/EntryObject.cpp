#include "bridge/EntryObject.h"

#include "bridge/ProtocolWords.h"

#include <cmath>

namespace
{
// The keys of the per-entry objects, made once: a state document of 5 000 entries otherwise looks
// each of its 150 000 keys up in JUCE's string pool, under its lock, on the message thread.
struct EntryKeys
{
    const juce::Identifier levelDb { "levelDb" };
    const juce::Identifier asLufs { "asLufs" };
    const juce::Identifier peakDb { "peakDb" };
    const juce::Identifier deviationDb { "deviationDb" };
    const juce::Identifier withinTolerance { "withinTolerance" };
    const juce::Identifier overCeiling { "overCeiling" };
    const juce::Identifier clipped { "clipped" };
    const juce::Identifier message { "message" };
    const juce::Identifier limiterReductionDb { "limiterReductionDb" };
    const juce::Identifier limitedShare { "limitedShare" };
    const juce::Identifier id { "id" };
    const juce::Identifier filename { "filename" };
    const juce::Identifier relativePath { "relativePath" };
    const juce::Identifier measuredLevelDb { "measuredLevelDb" };
    const juce::Identifier measuredAsLufs { "measuredAsLufs" };
    const juce::Identifier measuredLufsApproximate { "measuredLufsApproximate" };
    const juce::Identifier measuredPeakDb { "measuredPeakDb" };
    const juce::Identifier appliedGainDb { "appliedGainDb" };
    const juce::Identifier predictedPeakDb { "predictedPeakDb" };
    const juce::Identifier groupKey { "groupKey" };
    const juce::Identifier groupLevelDb { "groupLevelDb" };
    const juce::Identifier userOffsetDb { "userOffsetDb" };
    const juce::Identifier excluded { "excluded" };
    const juce::Identifier processed { "processed" };
    const juce::Identifier exported { "exported" };
    const juce::Identifier outputPath { "outputPath" };
    const juce::Identifier status { "status" };
    const juce::Identifier statusMessage { "statusMessage" };
    const juce::Identifier isSilentTrack { "isSilentTrack" };
    const juce::Identifier targetLabel { "targetLabel" };
    const juce::Identifier waveformPeaks64 { "waveformPeaks64" };
    const juce::Identifier planReason { "planReason" };
    const juce::Identifier loudnessRangeLu { "loudnessRangeLu" };
    const juce::Identifier maxMomentaryLufs { "maxMomentaryLufs" };
    const juce::Identifier maxShortTermLufs { "maxShortTermLufs" };
    const juce::Identifier silenceReason { "silenceReason" };
};

const EntryKeys& keys()
{
    static const EntryKeys k;
    return k;
}
} // namespace

juce::var makeLevelCheckObject (const LevelCheck& check)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty (keys().levelDb, check.levelDb);
    o->setProperty (keys().asLufs, check.asLufs);
    o->setProperty (keys().peakDb, check.peakDb);
    o->setProperty (keys().deviationDb, check.deviationDb);
    o->setProperty (keys().withinTolerance, check.withinTolerance);
    o->setProperty (keys().overCeiling, check.overCeiling);
    o->setProperty (keys().clipped, check.clipped);
    o->setProperty (keys().message, check.message);
    o->setProperty (keys().limiterReductionDb, check.limiterReductionDb);
    o->setProperty (keys().limitedShare, check.limitedShare);
    return o.get();
}

namespace
{
juce::uint8 waveformByte (float value)
{
    // The default floating-point environment rounds to nearest with ties to even.
    const float scaled = std::nearbyint (value * 255.0f);
    if (! (scaled > 0.0f)) // also catches NaN
        return 0;
    return scaled >= 255.0f ? (juce::uint8) 255 : (juce::uint8) scaled;
}
} // namespace

juce::String makeWaveformText (const std::vector<float>& peaks)
{
    if (peaks.empty())
        return {};
    juce::HeapBlock<juce::uint8> bytes (peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i)
        bytes[i] = waveformByte (peaks[i]);
    return juce::Base64::toBase64 (bytes.get(), peaks.size());
}

juce::var makeEntryObject (const FileEntry& entry, int index, bool withWaveform)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty (keys().id, juce::String (index));
    // The platform's file name: the text after the last separator, all of it when there is none.
    o->setProperty (keys().filename, entry.file.getFileName());
    o->setProperty (keys().relativePath, entry.relativePath);
    o->setProperty (keys().measuredLevelDb, entry.measuredLevelDb);
    o->setProperty (keys().measuredAsLufs, entry.measuredAsLufs);
    o->setProperty (keys().measuredLufsApproximate, entry.measuredLufsApproximate);
    o->setProperty (keys().measuredPeakDb, entry.measuredPeakDb);
    o->setProperty (keys().appliedGainDb, entry.appliedGainDb);
    o->setProperty (keys().predictedPeakDb, entry.predictedPeakDb);
    o->setProperty (keys().groupKey, entry.groupKey);
    o->setProperty (keys().groupLevelDb, entry.groupLevelDb);
    o->setProperty (keys().userOffsetDb, entry.userOffsetDb);
    o->setProperty (keys().excluded, entry.excluded);
    if (entry.processed.ok)
        o->setProperty (keys().processed, makeLevelCheckObject (entry.processed));
    if (entry.exported.ok)
        o->setProperty (keys().exported, makeLevelCheckObject (entry.exported));
    if (entry.outputPath.isNotEmpty())
        o->setProperty (keys().outputPath, entry.outputPath);
    o->setProperty (keys().status, entryStatusWord (entry.status));
    o->setProperty (keys().statusMessage, entry.statusMessage);
    o->setProperty (keys().isSilentTrack, entry.isSilentTrack);
    o->setProperty (keys().targetLabel, entry.targetLabel);
    if (withWaveform && ! entry.waveformPeaks.empty())
        o->setProperty (keys().waveformPeaks64, makeWaveformText (entry.waveformPeaks));
    // Added after the fixed keys: why the planned gain falls short, still there once a check has
    // replaced statusMessage.
    o->setProperty (keys().planReason, entry.planReason);
    o->setProperty (keys().loudnessRangeLu, entry.loudnessRangeLu);
    o->setProperty (keys().maxMomentaryLufs, entry.maxMomentaryLufs);
    o->setProperty (keys().maxShortTermLufs, entry.maxShortTermLufs);
    // After those: what made a silent track silent, "" for any other entry.
    o->setProperty (keys().silenceReason, entry.isSilentTrack ? silenceReasonWord (entry.silenceReason) : juce::String());
    return o.get();
}
