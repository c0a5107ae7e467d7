#pragma once

#include "batch/FileEntry.h"
#include "controller/StatusLevel.h"

#include <vector>

// What the status line says about the batch when no job runs, and at the end of a preview-process
// or export job. Pure functions over a batch (the controller passes its live batch under its lock);
// texts are built in the current UI language. Callable from any thread.

/** A status text with its level. */
struct StatusLine
{
    juce::String text;
    StatusLevel level = StatusLevel::idle;

    bool operator== (const StatusLine&) const = default;
};

/** The counts of the idle summary: silent tracks and warnings count as analysed. */
struct IdleCounts
{
    int total = 0, analysed = 0, warnings = 0, done = 0, failed = 0;

    bool operator== (const IdleCounts&) const = default;
};

/** The entries rendered by a preview-process run (done) and the verdicts of their valid checks;
    an entry may count in several verdicts. */
struct PreviewCounts
{
    int done = 0, onTarget = 0, offTarget = 0, overCeiling = 0, clipped = 0;

    bool operator== (const PreviewCounts&) const = default;
};

/** The entries of an export: each exported entry with a valid check falls in exactly one of the
    four classes, judged by its verified (exported) check, else by its processed check. */
struct ExportCounts
{
    int exported = 0, failed = 0, withinTolerance = 0, offTarget = 0, overCeiling = 0, clipped = 0, verified = 0;

    int flagged() const noexcept { return offTarget + overCeiling + clipped; }
    bool operator== (const ExportCounts&) const = default;
};

IdleCounts countIdle (const std::vector<FileEntry>& entries);
PreviewCounts countPreview (const std::vector<FileEntry>& entries);
ExportCounts countExport (const std::vector<FileEntry>& entries);

/** "Drop audio to start" for an empty batch, else the counts; level error with failures, warning
    with warnings, else idle. */
StatusLine idleSummary (const std::vector<FileEntry>& entries);

/** The end of a preview-process run that rendered at least one entry: the preview summary, level
    warning when anything is off target, over the ceiling or clipped. */
StatusLine previewSummary (const PreviewCounts& counts);

/** The end of an export: the failure text when any file failed (error); the idle summary when
    nothing was exported; else the summary (or only the count when nothing was verified). A report
    error replaces the text, at level warning, when no file failed. */
StatusLine exportStatus (const ExportCounts& counts, const juce::String& reportError,
                         const std::vector<FileEntry>& entries);
