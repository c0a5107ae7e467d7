#pragma once

// Export: writes levelled copies of the batch's files into a mirrored folder tree, verifies them
// and writes the CSV export report. Depends on measurement and gain verdicts (analysis), the batch
// records and their words (batch/, texts/), the settings record and TagLib (the copies' tags, privately);
// knows nothing of the jobs or the page.
//
// The export job calls, on its runner thread, planExportPaths once before any write; on its pool
// threads, per entry, writeLevelledFile and then verifyExportedEntry; and at the end, when
// shouldWriteExportReport says so, writeExportReport into exportReportFolder. The controller
// names the folder it reveals with exportFolder. EmptyFolderTidy takes away the folders an
// export made and left empty (a cancel, a failure).

#include "export/BatchSources.h"
#include "export/EmptyFolderTidy.h"
#include "export/ExportPaths.h"
#include "export/ExportReport.h"
#include "export/ExportVerification.h"
#include "export/LevelledFileWriter.h"
#include "export/OutputPath.h"
#include "export/PcmAiffFormat.h"
