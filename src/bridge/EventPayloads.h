#pragma once

#include "batch/FileEntry.h"
#include "bridge/StateReadings.h"
#include "controller/PreviewTransportSnapshot.h"

#include <juce_core/juce_core.h>

class AppController;

// The payloads of the events the bridge sends besides the state document. Message thread; the
// overloads taking the controller read only the fields they need, each under the controller lock.

/** busy (the value the notification carried), hasBatch, jobKind. */
juce::var makeBusyChangeObject (const AppController& controller, bool busy);
juce::var makeBusyChangeObject (bool busy, bool hasBatch, JobKind jobKind);

/** busy, cancellable, progressDone, progressTotal, statusText, statusLevel. */
juce::var makeJobProgressObject (const AppController& controller);
juce::var makeJobProgressObject (const StateReadings& readings);

/** index and the entry object with its waveform. */
juce::var makeEntryAnalyzedObject (int index, const FileEntry& entry);

/** id, lane, playing and the position widened to double. */
juce::var makePreviewTransportObject (const PreviewTransportSnapshot& snapshot);
