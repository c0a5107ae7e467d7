#include "webview/PageJson.h"

namespace
{
void writeValue (PageJsonWriter& out, const juce::var& v)
{
    if (v.isString())
        out.string (v.toString());
    else if (v.isBool())
        out.boolean (static_cast<bool> (v));
    else if (v.isInt() || v.isInt64())
        out.integer (static_cast<juce::int64> (v));
    else if (v.isDouble())
        out.number (static_cast<double> (v));
    else if (auto* array = v.getArray())
    {
        out.beginArray();
        for (const auto& element : *array)
            writeValue (out, element);
        out.endArray();
    }
    else if (auto* object = v.getDynamicObject())
    {
        out.beginObject();
        for (const auto& property : object->getProperties())
        {
            if (property.value.isMethod())
                continue;
            out.key (property.name.toString());
            writeValue (out, property.value);
        }
        out.endObject();
    }
    else
        out.null();
}
} // namespace

void writePageJson (PageJsonWriter& writer, const juce::var& value)
{
    writeValue (writer, value);
}

std::string toPageJsonBytes (const juce::var& value)
{
    std::string out;
    PageJsonWriter writer (out);
    writeValue (writer, value);
    return out;
}

juce::String toPageJson (const juce::var& value)
{
    const auto bytes = toPageJsonBytes (value);
    return juce::String::fromUTF8 (bytes.data(), (int) bytes.size());
}

std::string toScriptStringLiteral (std::string_view utf8)
{
    std::string out;
    out.reserve (utf8.size() + utf8.size() / 4 + 2);
    PageJsonWriter::appendString (out, utf8.data(), utf8.size());
    return out;
}

juce::String toScriptStringLiteral (const juce::String& text)
{
    const auto out = toScriptStringLiteral (std::string_view (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    return juce::String::fromUTF8 (out.data(), (int) out.size());
}
