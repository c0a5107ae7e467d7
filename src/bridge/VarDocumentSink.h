#pragma once

#include "bridge/DocumentKey.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

/**
    Writes a document's members into a DynamicObject, for the var trees (native function results,
    the entryAnalyzed event, the command line's JSON). The same shape functions write JSON text
    through JsonDocumentSink; see StateDocumentShape.h.
*/
class VarDocumentSink
{
public:
    explicit VarDocumentSink (juce::DynamicObject& into) : target (into) {}

    void member (const DocumentKey& k, bool v) { target.setProperty (k.id, v); }
    void member (const DocumentKey& k, int v) { target.setProperty (k.id, v); }
    void member (const DocumentKey& k, juce::int64 v) { target.setProperty (k.id, v); }
    void member (const DocumentKey& k, double v) { target.setProperty (k.id, v); }
    void member (const DocumentKey& k, const juce::String& v) { target.setProperty (k.id, v); }
    void member (const DocumentKey&, const char*) = delete; // would otherwise be taken as a bool
    /** A number written as decimal text. */
    void decimal (const DocumentKey& k, int v) { member (k, juce::String (v)); }
    /** The platform's file name: the text after the last separator, all of it when there is none. */
    void fileName (const DocumentKey& k, const juce::File& f) { member (k, f.getFileName()); }

    template <typename Fill>
    void object (const DocumentKey& k, Fill&& fill)
    {
        target.setProperty (k.id, make (fill));
    }

    /** count objects, fill (sink, i) writing the members of the i-th. */
    template <typename Fill>
    void objects (const DocumentKey& k, size_t count, Fill&& fill)
    {
        juce::Array<juce::var> list;
        list.ensureStorageAllocated ((int) count);
        for (size_t i = 0; i < count; ++i)
            list.add (make ([&] (VarDocumentSink& sink) { fill (sink, i); }));
        target.setProperty (k.id, std::move (list));
    }

    /** Single-precision values go out widened to double. */
    template <typename Numbers>
    void numbers (const DocumentKey& k, const Numbers& values)
    {
        juce::Array<juce::var> list;
        for (const auto v : values)
            list.add ((double) v);
        target.setProperty (k.id, std::move (list));
    }

    void strings (const DocumentKey& k, const juce::StringArray& values)
    {
        juce::Array<juce::var> list;
        for (const auto& v : values)
            list.add (v);
        target.setProperty (k.id, std::move (list));
    }

    void waveform (const DocumentKey& k, const std::vector<float>& peaks);

    /** A new object filled by fill (sink). */
    template <typename Fill>
    static juce::var make (Fill&& fill)
    {
        juce::DynamicObject::Ptr o = new juce::DynamicObject();
        VarDocumentSink sink (*o);
        fill (sink);
        return o.get();
    }

private:
    juce::DynamicObject& target;
};
