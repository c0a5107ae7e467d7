#pragma once

#include "bridge/DocumentKey.h"
#include "bridge/PageJsonWriter.h"

#include <vector>

/**
    Writes a document's members straight into JSON text, with no var tree between: the bytes are
    those the web view writes for the var tree that VarDocumentSink builds from the same shape.
*/
class JsonDocumentSink
{
public:
    explicit JsonDocumentSink (PageJsonWriter& target) : json (target) {}

    void member (const DocumentKey& k, bool v) { json.key (k.text); json.boolean (v); }
    void member (const DocumentKey& k, int v) { json.key (k.text); json.integer (v); }
    void member (const DocumentKey& k, juce::int64 v) { json.key (k.text); json.integer (v); }
    void member (const DocumentKey& k, double v) { json.key (k.text); json.number (v); }
    void member (const DocumentKey& k, const juce::String& v) { json.key (k.text); json.string (v); }
    void member (const DocumentKey&, const char*) = delete; // would otherwise be taken as a bool
    // As VarDocumentSink's, without the strings made in between.
    void decimal (const DocumentKey& k, int v);
    void fileName (const DocumentKey& k, const juce::File& f);

    template <typename Fill>
    void object (const DocumentKey& k, Fill&& fill)
    {
        json.key (k.text);
        write (fill);
    }

    template <typename Fill>
    void objects (const DocumentKey& k, size_t count, Fill&& fill)
    {
        json.key (k.text);
        json.beginArray();
        for (size_t i = 0; i < count; ++i)
            write ([&] (JsonDocumentSink& sink) { fill (sink, i); });
        json.endArray();
    }

    template <typename Numbers>
    void numbers (const DocumentKey& k, const Numbers& values)
    {
        json.key (k.text);
        json.beginArray();
        for (const auto v : values)
            json.number ((double) v);
        json.endArray();
    }

    void strings (const DocumentKey& k, const juce::StringArray& values)
    {
        json.key (k.text);
        json.beginArray();
        for (const auto& v : values)
            json.string (v);
        json.endArray();
    }

    void waveform (const DocumentKey& k, const std::vector<float>& peaks);

    /** An object filled by fill (sink). */
    template <typename Fill>
    void write (Fill&& fill)
    {
        json.beginObject();
        fill (*this);
        json.endObject();
    }

    PageJsonWriter& writer() noexcept { return json; }

private:
    PageJsonWriter& json;
};
