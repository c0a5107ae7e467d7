#pragma once

#include <juce_core/juce_core.h>

// The cells of the export report. Pure functions, callable from any thread.

/** A text cell as a spreadsheet reads it safely: a cell starting with =, +, -, @, a tab or a CR
    is quoted with an apostrophe in front, so that no spreadsheet takes it for a formula; a cell
    holding a comma, a double quote, a CR or an LF is quoted; double quotes inside quotes are doubled. */
juce::String csvTextCell (const juce::String& text);

/** A level or peak with one decimal, or "-inf" when it is no level (hasLevel). */
juce::String csvLevelCell (double db);
