#pragma once

// The batch records: one file of the batch, the verdict on a re-measured result and the entry
// statuses. Plain values with no behaviour beyond their reset; they include nothing above settings,
// so measuring, planning, export and the jobs can all use them.

#include "batch/EntryStatus.h"
#include "batch/FileEntry.h"
#include "batch/LevelCheck.h"
#include "batch/LevelFloor.h"
