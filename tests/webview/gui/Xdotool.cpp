#include "gui/Xdotool.h"

bool xdotool (const juce::StringArray& args)
{
    juce::ChildProcess tool;
    juce::StringArray command { "xdotool" };
    command.addArray (args);
    return tool.start (command, 0) && tool.waitForProcessToFinish (10000) && tool.getExitCode() == 0;
}
