#pragma once

#include "cli/LevelRequest.h"

class AppController;

/**
    Hands the request's settings to the controller through its own parameter commands, so that
    every value is normalised as the desktop application normalises it. Call on the message thread
    while the controller is idle with an empty batch (the commands are ignored while busy). The
    output folder is not among them: the first import sets it, so it is applied after the import
    (applyOutputDirectory).
*/
void applyLevelOptions (AppController& controller, const LevelRequest& request);

/** The output folder of the request, an existing folder (idle controller, message thread). */
void applyOutputDirectory (AppController& controller, const juce::File& folder);
