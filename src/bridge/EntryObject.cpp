#include "bridge/EntryObject.h"

#include "bridge/ProtocolWords.h"

#include <cmath>

juce::var makeLevelCheckObject (const LevelCheck& check)
{
    juce::DynamicObject::Ptr o = new juce::DynamicObject();
    o->setProperty ("levelDb", check.levelDb);
    o->setProperty ("asLufs", check.asLufs);
    o->setProperty ("peakDb", check.peakDb);
    o->setProperty ("deviationDb", check.deviationDb);
    o->setProperty ("withinTolerance", check.withinTolerance);
    o->setProperty ("overCeiling", check.overCeiling);
    o->setProperty ("clipped", check.clipped);
    o->setProperty ("message", check.message);
    o->setProperty ("limiterReductionDb", check.limiterReductionDb);
    o->setProperty ("limitedShare", check.limitedShare);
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
    o->setProperty ("id", juce::String (index));
    // The platform's file name: the text after the last separator, all of it when there is none.
    o->setProperty ("filename", entry.file.getFileName());
    o->setProperty ("relativePath", entry.relativePath);
    o->setProperty ("measuredLevelDb", entry.measuredLevelDb);
    o->setProperty ("measuredAsLufs", entry.measuredAsLufs);
    o->setProperty ("measuredLufsApproximate", entry.measuredLufsApproximate);
    o->setProperty ("measuredPeakDb", entry.measuredPeakDb);
    o->setProperty ("appliedGainDb", entry.appliedGainDb);
    o->setProperty ("predictedPeakDb", entry.predictedPeakDb);
    o->setProperty ("groupKey", entry.groupKey);
    o->setProperty ("groupLevelDb", entry.groupLevelDb);
    o->setProperty ("userOffsetDb", entry.userOffsetDb);
    o->setProperty ("excluded", entry.excluded);
    if (entry.processed.ok)
        o->setProperty ("processed", makeLevelCheckObject (entry.processed));
    if (entry.exported.ok)
        o->setProperty ("exported", makeLevelCheckObject (entry.exported));
    if (entry.outputPath.isNotEmpty())
        o->setProperty ("outputPath", entry.outputPath);
    o->setProperty ("status", entryStatusWord (entry.status));
    o->setProperty ("statusMessage", entry.statusMessage);
    o->setProperty ("isSilentTrack", entry.isSilentTrack);
    o->setProperty ("targetLabel", entry.targetLabel);
    if (withWaveform && ! entry.waveformPeaks.empty())
        o->setProperty ("waveformPeaks64", makeWaveformText (entry.waveformPeaks));
    // Added after the fixed keys: why the planned gain falls short, still there once a check has
    // replaced statusMessage.
    o->setProperty ("planReason", entry.planReason);
    o->setProperty ("loudnessRangeLu", entry.loudnessRangeLu);
    o->setProperty ("maxMomentaryLufs", entry.maxMomentaryLufs);
    o->setProperty ("maxShortTermLufs", entry.maxShortTermLufs);
    return o.get();
}
