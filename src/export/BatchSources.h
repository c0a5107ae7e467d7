#pragma once

#include "batch/FileEntry.h"

#include <sys/types.h>

#include <set>
#include <utility>
#include <vector>

/**
    The identities (device and inode) of a batch's source files, so that no levelled copy lands on
    any of them, whatever links the folders on the way have become: an export folder swapped for a
    link into the sources' tree must not let one file's copy replace another file of the batch.
    Made once per export on the runner thread, then only read, from the pool threads too.
*/
class BatchSources
{
public:
    explicit BatchSources (const std::vector<FileEntry>& entries);

    /** The file exists and is one of the batch's sources. */
    bool contains (const juce::File& file) const;

private:
    std::set<std::pair<dev_t, ino_t>> identities;
};
