#include "shared/PrivateDisplay.h"

#include <cstdlib>
#include <unistd.h>

bool PrivateDisplay::ensure()
{
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isNotEmpty())
        return true;
    return start();
}

bool PrivateDisplay::start()
{
    for (int n = 90; n < 140; ++n)
    {
        if (juce::File ("/tmp/.X11-unix/X" + juce::String (n)).exists() || juce::File ("/tmp/.X" + juce::String (n) + "-lock").exists())
            continue;

        if (! server.start (juce::StringArray { "Xvfb", ":" + juce::String (n), "-screen", "0", "1280x800x24", "-nolisten", "tcp" }, 0))
            return false;

        for (int i = 0; i < 200 && ! juce::File ("/tmp/.X11-unix/X" + juce::String (n)).exists(); ++i)
            juce::Thread::sleep (25);

        ::setenv ("DISPLAY", (":" + juce::String (n)).toRawUTF8(), 1);
        number = n;
        return true;
    }
    return false;
}

PrivateDisplay::~PrivateDisplay()
{
    if (number < 0)
        return;

    // Killed outright, Xvfb leaves its socket and lock behind; they were not there before.
    server.kill();
    server.waitForProcessToFinish (2000);
    ::unlink (("/tmp/.X11-unix/X" + juce::String (number)).toRawUTF8());
    ::unlink (("/tmp/.X" + juce::String (number) + "-lock").toRawUTF8());
}
