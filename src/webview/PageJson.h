#pragma once

#include "bridge/PageJsonWriter.h"

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

/**
    A var as strict JSON text, on one line, for the page's JSON.parse.
    Unlike juce::JSON::toString it never writes what JSON.parse refuses: every control character
    is a \u escape, undefined and non-finite numbers become null, and values JSON has no form for
    (methods, binary data, non-dynamic objects) become null as well. Any thread.
*/
juce::String toPageJson (const juce::var&);

/** The same as UTF-8 bytes, for payloads too big to go through juce::String cheaply. */
std::string toPageJsonBytes (const juce::var&);

/** The same into a writer, in the writer's form. */
void writePageJson (PageJsonWriter&, const juce::var&);

/** The text as a JavaScript string literal (double-quoted, escaped): safe to splice into a script. */
juce::String toScriptStringLiteral (const juce::String&);
std::string toScriptStringLiteral (std::string_view utf8);
