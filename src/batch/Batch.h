#pragma once

// The batch records: one file of the batch, the verdict on a re-measured result, the entry
// statuses, the level conventions and the failure codes. Plain values with no behaviour beyond
// their reset; they include nothing above settings, so measuring, planning, export and the jobs
// can all use them.

#include "batch/EntryStatus.h"
#include "batch/FileEntry.h"
#include "batch/LevelCheck.h"
#include "batch/LevelFloor.h"
#include "batch/MeasurementFailure.h"
#include "batch/WriteFailure.h"
#include "batch/SourceStamp.h"
