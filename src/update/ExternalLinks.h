#pragma once

#include "update/SystemHandlers.h"

// Which addresses the program opens, and opening them. Message thread only.

/** The longest "mailto:" address allowed (mail programs cut longer ones). */
inline constexpr int maxMailtoLength = 12000;
/** The longest web address allowed. */
inline constexpr int maxWebUrlLength = 2048;

/**
    The gate for every address the program opens: "mailto:" with an "@" before any "?" and at most
    12000 characters, or "http:"/"https:" with a host after "//" and at most 2048 characters. Everything else
    (file:, javascript:, schemes with digits...) is refused.
*/
bool isAllowedExternalUrl (const juce::String& url);

/** Opens the trimmed address with the system when the gate allows it; false when refused or the launch failed. */
bool openUrl (const juce::String& url, const SystemHandlers& handlers = SystemHandlers::system());
