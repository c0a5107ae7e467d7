#include "bridge/EntryObject.h"

#include "bridge/JsonDocumentSink.h"
#include "bridge/StateDocumentShape.h"
#include "bridge/VarDocumentSink.h"

#include <charconv>
#include <cmath>
#include <cstring>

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
    json.key (k.text);
    json.base64 (waveformBytes (peaks).get(), peaks.size());
}

void JsonDocumentSink::decimal (const DocumentKey& k, int v)
{
    char digits[16];
    const auto end = std::to_chars (digits, digits + sizeof (digits), v).ptr;
    json.key (k.text);
    json.string (digits, (size_t) (end - digits));
}

void JsonDocumentSink::fileName (const DocumentKey& k, const juce::File& f)
{
    // File::getFileName's rule on the path's bytes: the separator is ASCII, so never inside a
    // character.
    const auto& path = f.getFullPathName();
    const auto* bytes = path.toRawUTF8();
    const auto size = std::strlen (bytes);
    const auto* separator = std::strrchr (bytes, juce::File::getSeparatorChar());
    const auto* name = separator != nullptr ? separator + 1 : bytes;
    json.key (k.text);
    json.string (name, size - (size_t) (name - bytes));
}

juce::var makeEntryObject (const FileEntry& entry, int index, bool withWaveform)
{
    return VarDocumentSink::make ([&] (VarDocumentSink& s) { state_document_shape::writeEntry (s, entry, index, withWaveform); });
}
