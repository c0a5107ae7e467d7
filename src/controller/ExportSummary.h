#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/** The summary of the last finished export. A default-constructed summary is the cleared state. */
struct ExportSummary
{
    bool present = false;
    std::int32_t exported = 0;
    std::int32_t failed = 0;
    std::int32_t withinTolerance = 0;
    std::int32_t offTarget = 0;
    std::int32_t overCeiling = 0;
    std::int32_t clipped = 0;
    std::int32_t verified = 0;
    juce::String outputDirectory;
    juce::StringArray reportFiles; // the report files written, in order
    juce::String reportError;      // why the report could not be written, else empty
    juce::int64 completedAtMs = 0; // milliseconds since the epoch
    juce::String exportFolder;     // the levelled tree's top folder ("<root>_leveled_<target>"), full path

    bool operator== (const ExportSummary&) const = default;
};
