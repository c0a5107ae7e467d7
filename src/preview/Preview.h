#pragma once

// Preview: plays one audio file through an audio output with a fixed gain, and optionally the
// true-peak limiter after it as the levelled copies are written, for auditioning.
// Depends on JUCE's audio devices and formats and on the analysis library's limiter; knows nothing
// of the batch or the page. Everything here is called on the message thread except the sources'
// block paths, which the device's thread runs.

#include "preview/AudioPreviewEngine.h"
