#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/**
    `sonalto-cli level [options] PATH...`: levels files and folders through the real controller,
    headless: import, analysis, preview processing, export with verification and report, then a
    per-file table (or, with --json, the state document). The user's settings are read from a
    private copy and never written back.

    Call on the message thread (main, after JUCE is initialised); runs the message loop until the
    run ends. Returns 0 when no file failed; 1 when a file failed, a path gave nothing to level,
    the report could not be written or nothing could be levelled; 2 for a usage error; 128 + the
    signal number after SIGINT (130) or SIGTERM (143).
*/
int runLevelCommand (const juce::StringArray& args, std::ostream& out, std::ostream& err);
