#pragma once

#include <juce_core/juce_core.h>

/** Whether the FLAC stream in an open file really holds the given sample: the reader pads a file
    cut short with silence, and only a seek to that sample tells. Reads through its own duplicate
    of the descriptor, leaving the caller's untouched. */
bool flacHoldsFrame (int fileDescriptor, juce::int64 sample);
