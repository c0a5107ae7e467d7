#pragma once

// Batch controller: the AppController that owns the batch, the settings in force and the single
// job that may run, with its listener interface and the preview of single entries. Depends on the
// jobs (runner), preview, export, analysis, the batch records and texts, and the settings; knows
// nothing of the bridge, the web view or the windows (the host supplies alerts, the system theme
// and the file manager launcher).

#include "controller/AppController.h"
#include "controller/BatchSummaries.h"
#include "controller/ExportSummary.h"
#include "controller/JobKind.h"
#include "controller/PreviewController.h"
#include "controller/StatusLevel.h"
#include "controller/TestMode.h"
