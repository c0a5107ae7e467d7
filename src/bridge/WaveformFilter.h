#pragma once

#include "batch/FileEntry.h"

#include <functional>

/** Decides, for entry index and entry, whether the entry object gets its waveform. An empty filter
    means every entry gets it. Called on the message thread while the controller lock is held: it
    must not call into the controller. */
using WaveformFilter = std::function<bool (int index, const FileEntry& entry)>;
