#pragma once

// Web bridge: the JSON documents the native side puts on the page's wire (the state documents,
// the settings, entry and level-check objects, the event payloads and the chrome metrics) and the
// record of which waveforms the page already holds. Depends on the controller (its locked
// queries and records), the settings record and the application version; builds juce::var trees
// whose keys serialise in insertion order. Everything here runs on the message thread.

#include "bridge/ChromeMetrics.h"
#include "bridge/EntryObject.h"
#include "bridge/EventPayloads.h"
#include "bridge/ProtocolWords.h"
#include "bridge/SentWaveformPaths.h"
#include "bridge/SettingsObject.h"
#include "bridge/StateDocument.h"
#include "bridge/StateReadings.h"
#include "bridge/WaveformFilter.h"
