#pragma once

#include "batch/FileEntry.h"

#include <vector>

/**
    The imported entries that are new to the batch, in import order: an entry is dropped when its
    file is already in the batch or came earlier in the same import (the first one stays). Paths are
    compared by the platform's rule (case-sensitive on Linux). Pure; callable from any thread.
*/
std::vector<FileEntry> keepNewEntries (const std::vector<FileEntry>& batch, std::vector<FileEntry> imported);
