#pragma once

#include "settings/SettingsChoices.h"

#include <juce_core/juce_core.h>

#include <functional>

/** How a levelled copy's tags came out. */
enum class TagCarryResult
{
    carried,    // the copy holds what its format has room for (possibly nothing)
    saveFailed  // writing the tags into the copy failed: the copy may be damaged, write it again
};

/**
    Carries the source's tags and embedded pictures into a finished levelled copy, read and written
    with TagLib through its format-neutral properties: titles, artists and any other field the
    copy's format has a place for, and every picture. Gain tags that describe the source's level
    (ReplayGain, R128, iTunes' sound check) stay behind, so that no player corrects the level twice.
    A field or picture the copy's format cannot hold, or a source TagLib cannot read, is dropped
    without failing; so is every tag of an RF64 copy (a WAV past 4 GiB), which TagLib cannot write.

    sourceFormatName is the JUCE reader's format name of the source; exportFormat the export format
    setting of the copy. Blocking; called on the export's pool threads, one file each.
*/
TagCarryResult carryTags (const juce::File& source, const juce::String& sourceFormatName,
                          const juce::File& copy, ExportFormat exportFormat);

/** The writer's tag step: carryTags, or a test's stand-in that makes the step fail on cue. */
using TagCarrierFunction = std::function<TagCarryResult (const juce::File& source, const juce::String& sourceFormatName,
                                                         const juce::File& copy, ExportFormat exportFormat)>;
