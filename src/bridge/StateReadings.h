#pragma once

#include "controller/ExportSummary.h"
#include "controller/JobKind.h"
#include "controller/StatusLevel.h"
#include "jobs/ImportResult.h"
#include "settings/AppSettings.h"

#include <juce_core/juce_core.h>

class AppController;

/**
    The controller's reads that a state document is made of, apart from the entries: one value per
    query, each taken under the controller lock for its own duration, so the fields may come from
    slightly different moments. A plain value; tests and tools fill it directly.
*/
struct StateReadings
{
    bool busy = false;            // the controller or its runner is busy
    bool hasBatch = false;
    juce::String statusText;
    StatusLevel statusLevel = StatusLevel::idle;
    JobKind jobKind = JobKind::none;
    int progressDone = 0;
    int progressTotal = 0;
    bool cancellable = false;     // the job may be cancelled now (cancellable and busy)
    bool exportReady = false;
    bool batchPreviewed = false;
    bool paramsDirty = false;
    ExportSummary lastExport;
    std::vector<PassedOverFile> passedOver;
    juce::String appVersion;
    AppSettings settings;
    bool darkTheme = false;       // the effective theme

    bool operator== (const StateReadings&) const = default;
};

/** Reads everything above from the controller (settings first); any thread, message thread in use. */
StateReadings readState (const AppController& controller);
