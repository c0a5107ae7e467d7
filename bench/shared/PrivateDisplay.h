#pragma once

#include <juce_core/juce_core.h>

/**
    A private Xvfb for a benchmark that runs without a display: started on a free number, made the
    DISPLAY of this process and its children, and stopped (its socket and lock removed) when this
    object goes.
*/
class PrivateDisplay
{
public:
    PrivateDisplay() = default;
    ~PrivateDisplay();

    /** Starts one when DISPLAY is unset; true when a display is there afterwards. */
    bool ensure();

private:
    bool start();

    juce::ChildProcess server;
    int number = -1;
};
