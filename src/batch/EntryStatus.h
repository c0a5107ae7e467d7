#pragma once

#include <cstdint>

/**
    Where an entry of the batch stands. The numbers are stable: the state document names the
    statuses in this order, and a value read back from outside may lie outside the table.
*/
enum class EntryStatus : std::int32_t
{
    pending = 0,    // not measured for the current measuring settings
    analyzed = 1,   // measured and planned
    warning = 2,    // measured with a planning warning, or the measurement failed
    skipped = 3,    // silent track, or excluded by the user
    processing = 4, // the preview-process or export job is working on it
    done = 5,       // rendered or exported successfully
    failed = 6      // rendering or export failed
};
