#include "bridge/EntryObject.h"

#include "bridge/JsonDocumentSink.h"
#include "bridge/StateDocumentShape.h"
#include "bridge/VarDocumentSink.h"

#include <cmath>

juce::var makeLevelCheckObject (const LevelCheck& check)
{
    return VarDocumentSink::make ([&] (VarDocumentSink& s) { state_document_shape::writeLevelCheck (s, check); });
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

juce::HeapBlock<juce::uint8> waveformBytes (const std::vector<float>& peaks)
{
    juce::HeapBlock<juce::uint8> bytes (peaks.size());
    for (size_t i = 0; i < peaks.size(); ++i)
        bytes[i] = waveformByte (peaks[i]);
    return bytes;
}
} // namespace

juce::String makeWaveformText (const std::vector<float>& peaks)
{
    if (peaks.empty())
        return {};
    return juce::Base64::toBase64 (waveformBytes (peaks).get(), peaks.size());
}

void VarDocumentSink::waveform (const DocumentKey& k, const std::vector<float>& peaks)
{
    member (k, makeWaveformText (peaks));
}

void JsonDocumentSink::waveform (const DocumentKey& k, const std::vector<float>& peaks)
{
    json.key (k.name, k.length);
    json.base64 (waveformBytes (peaks).get(), peaks.size());
}

juce::var makeEntryObject (const FileEntry& entry, int index, bool withWaveform)
{
    return VarDocumentSink::make ([&] (VarDocumentSink& s) { state_document_shape::writeEntry (s, entry, index, withWaveform); });
}
