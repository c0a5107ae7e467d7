#include "controller/BatchSummaries.h"

#include "controller/StatusTexts.h"
#include "texts/Words.h"

IdleCounts countIdle (const std::vector<FileEntry>& entries)
{
    IdleCounts c;
    c.total = (int) entries.size();
    for (const auto& e : entries)
    {
        c.warnings += e.status == EntryStatus::warning ? 1 : 0;
        c.analysed += (e.status == EntryStatus::analyzed ? 1 : 0) + (e.isSilentTrack ? 1 : 0);
        c.done += e.status == EntryStatus::done ? 1 : 0;
        c.failed += e.status == EntryStatus::failed ? 1 : 0;
    }
    c.analysed += c.warnings;
    return c;
}

PreviewCounts countPreview (const std::vector<FileEntry>& entries)
{
    PreviewCounts c;
    for (const auto& e : entries)
    {
        if (e.status != EntryStatus::done)
            continue;
        ++c.done;
        if (! e.processed.ok)
            continue;
        ++(e.processed.withinTolerance ? c.onTarget : c.offTarget);
        c.overCeiling += e.processed.overCeiling ? 1 : 0;
        c.clipped += e.processed.clipped ? 1 : 0;
    }
    return c;
}

ExportCounts countExport (const std::vector<FileEntry>& entries)
{
    ExportCounts c;
    for (const auto& e : entries)
    {
        if (e.status == EntryStatus::failed)
            ++c.failed;
        if (e.status != EntryStatus::done)
            continue;
        ++c.exported;
        if (e.exported.ok)
            ++c.verified;
        const auto& check = e.exported.ok ? e.exported : e.processed;
        if (! check.ok)
            continue;
        if (check.clipped)
            ++c.clipped;
        else if (check.overCeiling)
            ++c.overCeiling;
        else if (check.withinTolerance)
            ++c.withinTolerance;
        else
            ++c.offTarget;
    }
    return c;
}

StatusLine idleSummary (const std::vector<FileEntry>& entries)
{
    if (entries.empty())
        return { tr (Words::dropAudioToStart), StatusLevel::idle };
    const auto c = countIdle (entries);
    // Planning warnings are ordinary (each row says why); only a failed file raises the level.
    const auto level = c.failed > 0 ? StatusLevel::error : StatusLevel::idle;
    return { idleSummaryText (c.total, c.analysed, c.warnings, c.done, c.failed), level };
}

StatusLine previewSummary (const PreviewCounts& c)
{
    const bool flagged = c.offTarget > 0 || c.overCeiling > 0 || c.clipped > 0;
    return { previewSummaryText (c.done, c.onTarget, c.offTarget, c.overCeiling, c.clipped),
             flagged ? StatusLevel::warning : StatusLevel::idle };
}

StatusLine exportStatus (const ExportCounts& c, const juce::String& reportError, const std::vector<FileEntry>& entries)
{
    if (c.failed >= 1)
        return { exportFailedText (c.failed), StatusLevel::error };
    if (reportError.isNotEmpty())
        return { reportError, StatusLevel::warning };
    if (c.exported == 0)
        return idleSummary (entries);
    if (c.verified == 0)
        return { exportedText (c.exported), StatusLevel::idle };
    return { exportSummaryText (c.exported, c.verified, c.withinTolerance, c.flagged()), StatusLevel::idle };
}
