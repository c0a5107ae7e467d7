#pragma once

#include "batch/FileEntry.h"

#include <vector>

/**
    Readies the export job's copy of the batch and counts the entries it will write: done entries
    and failed ones with a valid processed check become analyzed again; analyzed and warning ones
    are written as they are; everything else (pending, skipped, failed without a valid check) is
    left alone and not written. Pure; callable from any thread.
*/
int prepareExportCandidates (std::vector<FileEntry>& entries);
