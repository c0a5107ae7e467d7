#pragma once

#include "batch/MeasurementFailure.h"
#include "batch/WriteFailure.h"

#include <juce_core/juce_core.h>

// The one presenter of failure codes: called where a text leaves the program (an entry's message,
// the report, the tables), never to recognise a failure. Callable from any thread.

/** The English text of a measurement failure (shown as it is, never translated); empty for none. */
juce::String measurementFailureText (MeasurementFailure failure);

/** A writer failure in the current UI language (the channel-count text exists in English only).
    The system's reason follows in parentheses, left out when the system gave none. */
juce::String writeFailureText (const WriteFailure& failure);
