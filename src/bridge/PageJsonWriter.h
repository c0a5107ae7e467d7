#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <functional>
#include <string>

/**
    Strict JSON text for the page's JSON.parse, appended to one std::string: what the web view
    writes for any var payload, and what the state documents are written as straight from the
    records. Every control character is a \u escape, U+2028 and U+2029 too (they end a line in
    older script parsers); numbers that are not finite become null; doubles take their shortest
    round-trip form. No spaces. Pure; any thread.

    In the literal form the same text comes out as it stands between the quotes of a script's
    string literal (each quote and backslash of the JSON escaped once more): the web view hands the
    page its events as such literals, and a document of megabytes is then written once instead of
    being written and escaped again.
*/
class PageJsonWriter;

/** A member name made once in both forms, for writing many times: plain ASCII with nothing to
    escape. */
class PageJsonKey
{
public:
    explicit PageJsonKey (const char* plainName);

private:
    friend class PageJsonWriter;
    std::string json, literal; // each with the comma that comes before any member but the first
};

class PageJsonWriter
{
public:
    enum class Form
    {
        json,
        literal
    };

    /** Writes into out, after what it holds. */
    explicit PageJsonWriter (std::string& out, Form form = Form::json) noexcept;

    /** Room for about this much more JSON text. */
    void reserve (size_t jsonBytes);

    void beginObject() { open ('{'); }
    void endObject() { close ('}'); }
    void beginArray() { open ('['); }
    void endArray() { close (']'); }

    /** The next member's name. */
    void key (const PageJsonKey&);
    /** The next member's name, escaped as any text. */
    void key (const juce::String& name);

    void null();
    void boolean (bool);
    void integer (juce::int64);
    void number (double);
    void string (const juce::String&);
    void string (const char* utf8, size_t size);
    /** Bytes as a string of standard Base64 (JUCE's alphabet and padding), which needs no escape. */
    void base64 (const void* data, size_t size);

    /** Appends utf8 as a quoted JSON string, which is also a safe script string literal. */
    static void appendString (std::string& out, const char* utf8, size_t size);

private:
    void separate();
    void open (char bracket);
    void close (char bracket);
    void quote();
    void quoted (const char* utf8, size_t size);

    std::string& text;
    bool literal;
    bool needsComma = false;
};

/** Writes one payload (a single JSON value) into the writer it is given. */
using PageJsonPayload = std::function<void (PageJsonWriter&)>;
