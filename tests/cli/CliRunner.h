#pragma once

#include <juce_core/juce_core.h>

/** What one run of sonalto-cli printed and returned. */
struct CliRun
{
    int exitCode = -1;
    juce::String out, err;
};

/** Runs sonalto-cli with the arguments (each passed as one word) and waits up to two minutes. */
CliRun runCli (const juce::StringArray& args);
