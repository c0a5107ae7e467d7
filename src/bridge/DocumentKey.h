#pragma once

#include "bridge/PageJsonWriter.h"

#include <juce_core/juce_core.h>

/**
    A member name of the page's documents: its JSON text, made once (plain ASCII, written as it is),
    and its identifier, for the var trees. Keys live in function-local statics: a document of 5 000
    entries otherwise looks each of its 150 000 names up in JUCE's string pool, under its lock, on
    the message thread.
*/
struct DocumentKey
{
    explicit DocumentKey (const char* plainName) : text (plainName), id (plainName) {}

    PageJsonKey text;
    juce::Identifier id;
};
