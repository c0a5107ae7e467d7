#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/**
    `sonalto-cli analyze [options] FILE...`: measures each file and prints one result per file,
    in input order, as a table or (with --json) as one JSON object per line.
    Returns 0 when every file gave a valid measurement, 1 when any did not, 2 for a usage error.
*/
int runAnalyzeCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
