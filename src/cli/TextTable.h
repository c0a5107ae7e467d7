#pragma once

#include <juce_core/juce_core.h>

#include <ostream>
#include <vector>

// The plain-text tables of the commands: each column as wide as its widest cell in terminal
// columns (so that Chinese texts stay aligned), two blanks between columns, no trailing blanks.
// Pure; any thread.

/** Writes one line per row; the columns firstRightAligned..lastRightAligned are aligned right,
    the others left. A row shorter than the others has empty cells at its end. */
void printTextTable (const std::vector<juce::StringArray>& rows, int firstRightAligned, int lastRightAligned,
                     std::ostream& out);
