/*
 * Lays out a table in two passes: the first finds each column's widest cell, the second pads and
 * writes the rows.
 */
#include "cli/TextTable.h"

#include "cli/TextWidth.h"

void printTextTable (const std::vector<juce::StringArray>& rows, int firstRightAligned, int lastRightAligned,
                     std::ostream& out)
{
    std::vector<int> widths;
    for (const auto& row : rows)
    {
        widths.resize (juce::jmax (widths.size(), (size_t) row.size()), 0);
        for (int c = 0; c < row.size(); ++c)
            widths[(size_t) c] = juce::jmax (widths[(size_t) c], displayWidth (row[c]));
    }
    for (const auto& row : rows)
    {
        juce::String line;
        for (int c = 0; c < (int) widths.size(); ++c)
        {
            // Past the end of a short row, row[c] gives an empty string, so padding fills the
            // column: a width of 4 gives 4 blanks.
            const auto& cell = row[c];
            const auto pad = juce::String::repeatedString (" ", widths[(size_t) c] - displayWidth (cell));
            const bool rightAligned = c >= firstRightAligned && c <= lastRightAligned;
            line << (rightAligned ? pad + cell : cell + pad) << "  ";
        }
        out << line.trimEnd() << "\n";
    }
}
