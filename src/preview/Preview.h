#pragma once

// Preview: plays one audio file through an audio output with a fixed gain, for auditioning.
// Depends on JUCE's audio devices and formats only; knows nothing of the batch or the page.
// Everything here is called on the message thread except the gain source's block path,
// which the device's thread runs.

#include "preview/AudioPreviewEngine.h"
