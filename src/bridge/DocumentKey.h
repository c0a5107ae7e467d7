#pragma once

#include <juce_core/juce_core.h>

#include <cstring>

/**
    A member name of the page's documents: its text (plain ASCII, written as it is into JSON) and
    its identifier, made once, for the var trees. Keys live in function-local statics: a document
    of 5 000 entries otherwise looks each of its 150 000 names up in JUCE's string pool, under its
    lock, on the message thread.
*/
struct DocumentKey
{
    explicit DocumentKey (const char* plainName) : name (plainName), length (std::strlen (plainName)), id (plainName) {}

    const char* name;
    size_t length;
    juce::Identifier id;
};
