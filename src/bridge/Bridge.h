#pragma once

// Web bridge: the WebAppBridge (the events it sends the page and the page's native functions),
// the JSON documents the native side puts on the page's wire (the state documents, the settings,
// entry and level-check objects, the event payloads and the chrome metrics), the record of which
// waveforms the page already holds, the theme palettes and the window-size geometry. Depends on
// the controller (its locked queries and commands), the settings record and the update checker;
// reaches the page only through BridgePage. Everything here runs on the message thread.

#include "bridge/BridgePage.h"
#include "bridge/ChromeMetrics.h"
#include "bridge/EntryObject.h"
#include "bridge/EventPayloads.h"
#include "bridge/NativeArguments.h"
#include "bridge/ProtocolWords.h"
#include "bridge/SentWaveformPaths.h"
#include "bridge/SettingsObject.h"
#include "bridge/StateDocument.h"
#include "bridge/StateReadings.h"
#include "bridge/ThemePalette.h"
#include "bridge/WaveformFilter.h"
#include "bridge/WebAppBridge.h"
#include "bridge/WindowSizing.h"
