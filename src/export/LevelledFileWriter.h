#pragma once

#include "analysis/PeakLimiter.h"
#include "batch/FileEntry.h"
#include "export/BatchSources.h"
#include "batch/WriteFailure.h"
#include "export/TagCarrier.h"
#include "settings/AppSettings.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <functional>

/** The outcome of one levelled write: the written path, or why it failed (writeFailureText words it). */
struct LevelledWriteResult
{
    bool ok = false;
    juce::String path;
    WriteFailure failure;
    PeakLimiterStats limiter; // what the limiter did, when the settings have it on
};

/** What an export gives each write besides its entry. */
struct LevelledWriteContext
{
    const BatchSources* batchSources = nullptr; // no copy may replace any of them
    std::function<void()> afterBlock;           // called on the writing thread after each block
    TagCarrierFunction carryTagsInto = carryTags; // the tag step; tests put one that fails in its place
};

/**
    Writes the levelled copy of one entry: the source read in blocks, multiplied by the gain,
    through the true-peak limiter when the settings have it on,
    dithered when the samples or the word length change, and written in the export format and bit
    depth to the entry's planned outputPath (or, without one, to the path the output rules give).
    The file is written under a temporary name beside the target and replaces the target only when
    complete, so a failure or cancel leaves no partial file and keeps a file that was there before;
    a read-only file at the target is never replaced. Sources are only read. With keepTags the
    source's tags and pictures are carried into the temporary file before it takes the target's
    name (by the context's carryTagsInto); when they cannot be saved the copy is written again
    without them.

    Blocking; called on the export job's pool threads, several at once. The format manager must have
    its formats registered and not change while writes run; the cancel flag may be null.
    The target is refused, before writing and again before the move, when it is the entry's own
    source (outputIsSource) or one of the context's batch sources (outputIsOtherSource).
*/
LevelledWriteResult writeLevelledFile (juce::AudioFormatManager& formats, const FileEntry& entry,
                                       const AppSettings& settings, const juce::String& batchRoot,
                                       double gainLinear, const std::atomic<bool>* cancelFlag,
                                       const LevelledWriteContext& context = {});
