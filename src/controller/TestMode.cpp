#include "controller/TestMode.h"

bool isTestModeValue (const juce::String& value)
{
    return value == "1" || value.equalsIgnoreCase ("true") || value.equalsIgnoreCase ("yes");
}

bool isTestMode()
{
    return isTestModeValue (juce::SystemStats::getEnvironmentVariable ("SONALTO_TEST_MODE", {}));
}

juce::File testLogFile()
{
    return juce::File ("/tmp/sonalto-test.log");
}

bool appendTestLog (const juce::String& text)
{
    const auto line = (juce::String (juce::Time::currentTimeMillis()) + " " + text + "\n").replace ("\n", "\r\n");
    juce::FileOutputStream out (testLogFile()); // opens for appending
    if (! out.openedOk())
        return false;
    return out.writeText (line, false, false, nullptr) && (out.flush(), out.getStatus().wasOk());
}
