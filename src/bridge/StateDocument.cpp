#include "bridge/StateDocument.h"

#include "bridge/JsonDocumentSink.h"
#include "bridge/StateDocumentShape.h"
#include "bridge/VarDocumentSink.h"
#include "controller/AppController.h"

namespace shape = state_document_shape;

namespace
{
/** Room for the whole text at once: each entry's fields and, when it has one, its waveform. */
size_t estimatedJsonSize (const std::vector<FileEntry>& entries)
{
    size_t size = 4096;
    for (const auto& e : entries)
        size += 768 + (e.waveformPeaks.size() + 2) / 3 * 4;
    return size;
}
} // namespace

juce::var makeLastExportObject (const ExportSummary& s)
{
    return VarDocumentSink::make ([&] (VarDocumentSink& sink) { shape::writeLastExport (sink, s); });
}

juce::var makeStateDocument (const StateReadings& readings, const std::vector<FileEntry>& entries,
                             const WaveformFilter& filter)
{
    return VarDocumentSink::make ([&] (VarDocumentSink& s)
    {
        shape::writeFullDocument (s, readings, [&] (VarDocumentSink& d) { shape::writeEntries (d, entries, filter); });
    });
}

juce::var makeStateDocument (const AppController& controller, const WaveformFilter& filter)
{
    const auto readings = readState (controller);
    return VarDocumentSink::make ([&] (VarDocumentSink& s)
    {
        shape::writeFullDocument (s, readings, [&] (VarDocumentSink& d)
        {
            controller.withEntries ([&] (const std::vector<FileEntry>& entries) { shape::writeEntries (d, entries, filter); });
        });
    });
}

juce::var makeLightStateDocument (const StateReadings& r)
{
    return VarDocumentSink::make ([&] (VarDocumentSink& s) { shape::writeLightDocument (s, r); });
}

juce::var makeLightStateDocument (const AppController& controller)
{
    return makeLightStateDocument (readState (controller));
}

void writeStateDocument (PageJsonWriter& json, const StateReadings& readings, const std::vector<FileEntry>& entries,
                         const WaveformFilter& filter)
{
    json.reserve (estimatedJsonSize (entries));
    JsonDocumentSink sink (json);
    sink.write ([&] (JsonDocumentSink& s)
    {
        shape::writeFullDocument (s, readings, [&] (JsonDocumentSink& d) { shape::writeEntries (d, entries, filter); });
    });
}

void writeStateDocument (PageJsonWriter& json, const AppController& controller, const WaveformFilter& filter)
{
    const auto readings = readState (controller);
    controller.withEntries ([&] (const std::vector<FileEntry>& entries) { writeStateDocument (json, readings, entries, filter); });
}

void writeLightStateDocument (PageJsonWriter& json, const StateReadings& r)
{
    JsonDocumentSink sink (json);
    sink.write ([&] (JsonDocumentSink& s) { shape::writeLightDocument (s, r); });
}

void writeLightStateDocument (PageJsonWriter& json, const AppController& controller)
{
    writeLightStateDocument (json, readState (controller));
}

juce::var makeStateSummary (const StateReadings& r)
{
    const auto& k = shape::keys();
    return VarDocumentSink::make ([&] (VarDocumentSink& s)
    {
        s.member (k.busy, r.busy);
        s.member (k.hasBatch, r.hasBatch);
        s.member (k.statusText, r.statusText);
    });
}

juce::var makeStateSummary (const AppController& controller)
{
    StateReadings r;
    r.busy = controller.isBusy();
    r.hasBatch = controller.hasBatch();
    r.statusText = controller.statusText();
    return makeStateSummary (r);
}
