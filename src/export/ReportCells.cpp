#include "export/ReportCells.h"

#include "batch/LevelFloor.h"
#include "export/DecimalText.h"

namespace
{
bool isRisky (const juce::String& text)
{
    const auto first = text[0];
    return first == '=' || first == '+' || first == '-' || first == '@' || first == '\t' || first == '\r';
}
} // namespace

juce::String csvTextCell (const juce::String& text)
{
    const bool risky = isRisky (text);
    if (! risky && ! text.containsAnyOf (",\"\r\n"))
        return text;
    return "\"" + juce::String (risky ? "'" : "") + text.replace ("\"", "\"\"") + "\"";
}

juce::String csvLevelCell (double db)
{
    return ! hasLevel (db) ? juce::String ("-inf") : decimalText (db, 1);
}
