#pragma once

#include "batch/FileEntry.h"
#include "batch/LevelCheck.h"

#include <juce_core/juce_core.h>

#include <vector>

// The page's view of one batch entry and of a level check. Message thread (pure, but the bridge
// calls them there); every number the records hold as double goes out unchanged.

/**
    The entry object: id (the index in decimal), file name, measurements, plan, the two checks
    when they hold a measurement, the output path when there is one, status words and texts, and
    the waveform text when withWaveform is set and the entry has a waveform. Optional keys are left
    out, never written as null or empty.
*/
juce::var makeEntryObject (const FileEntry& entry, int index, bool withWaveform);

/** The level check object, without the ok flag (which only decides whether the object is sent). */
juce::var makeLevelCheckObject (const LevelCheck& check);

/**
    The waveform overview as Base64 (standard alphabet, "=" padding, no line breaks) of one byte per
    value: value × 255 in single precision, rounded to nearest with ties to even, clamped to 0..255.
    A value that is not a number gives 0. An empty overview gives the empty string.
*/
juce::String makeWaveformText (const std::vector<float>& peaks);
