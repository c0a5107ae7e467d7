#pragma once

#include "batch/FileEntry.h"
#include "bridge/PageJsonWriter.h"
#include "bridge/StateReadings.h"
#include "bridge/WaveformFilter.h"
#include "controller/ExportSummary.h"

#include <juce_core/juce_core.h>

#include <vector>

class AppController;

// The application state documents the page is fed. Each is a tree of DynamicObjects, whose keys
// serialise in insertion order: the order below is the page's contract. All functions run on the
// message thread. The overloads taking the controller read it through its locked queries (each
// read locks for itself) and walk the entries inside withEntries, so the entry list is consistent
// within itself; the overloads taking readings are the same builders over given values.

/**
    The full state document: busy, hasBatch, statusText, statusLevel, jobKind, progressDone,
    progressTotal, cancellable, exportReady, batchPreviewed, paramsDirty, lastExport (only when
    present), appVersion, settings, entries (in batch order; the filter decides per entry whether
    its waveform goes along, an empty filter sends every waveform).
*/
juce::var makeStateDocument (const AppController& controller, const WaveformFilter& filter);
juce::var makeStateDocument (const StateReadings& readings, const std::vector<FileEntry>& entries,
                             const WaveformFilter& filter);

/** The document without entries: jobKind is always "none", no lastExport, entriesOmitted true and
    an empty entries list (hasBatch still tells whether the batch has entries). */
juce::var makeLightStateDocument (const AppController& controller);
juce::var makeLightStateDocument (const StateReadings& readings);

/**
    The same two documents written as JSON straight from the readings and the entries, with no var
    tree between: byte for byte what the web view writes for the var documents above (numbers in
    their shortest round-trip form, text escaped for JSON.parse, non-finite numbers as null), in
    the writer's form. The bridge sends "appStateChanged" this way. The controller overloads read
    it as makeStateDocument does and hold its lock while the entries are written.
*/
void writeStateDocument (PageJsonWriter&, const AppController& controller, const WaveformFilter& filter);
void writeStateDocument (PageJsonWriter&, const StateReadings& readings, const std::vector<FileEntry>& entries,
                         const WaveformFilter& filter);
void writeLightStateDocument (PageJsonWriter&, const AppController& controller);
void writeLightStateDocument (PageJsonWriter&, const StateReadings& readings);

/** busy, hasBatch, statusText. */
juce::var makeStateSummary (const AppController& controller);
juce::var makeStateSummary (const StateReadings& readings);

/** The counts, folder, report files, report error and completion time (a 64-bit integer) of the
    last export. */
juce::var makeLastExportObject (const ExportSummary& summary);
