#pragma once

#include <juce_core/juce_core.h>

// Numbers as the export writes them into folder names and the report: a dot as the decimal mark
// whatever the process locale, no grouping, no exponent. Pure functions, callable from any thread.

/** The value rounded to the given number of decimals; a negative zero is written as 0. */
juce::String decimalText (double value, int decimals);

/** As decimalText, with a "+" in front when the value is above 0 (so 0.004 with two decimals reads +0.00). */
juce::String signedDecimalText (double value, int decimals);
