#include "gui/ProcessProbe.h"

#include <juce_core/juce_core.h>

#include <csignal>

namespace
{
/** The fields after the command name in /proc/<pid>/stat: state, ppid, ... */
juce::StringArray statFields (int pid)
{
    const auto stat = juce::File ("/proc/" + juce::String (pid) + "/stat").loadFileAsString();
    return juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false).trim(), " ", "");
}
} // namespace

bool processIsRunning (int pid)
{
    if (pid <= 0 || ::kill (pid, 0) != 0)
        return false;

    const auto fields = statFields (pid);
    return fields.size() > 0 && fields[0] != "Z" && fields[0] != "X";
}

std::vector<int> childProcessesOf (int pid)
{
    std::vector<int> children;

    for (const auto& entry : juce::File ("/proc").findChildFiles (juce::File::findDirectories, false))
    {
        const auto candidate = entry.getFileName().getIntValue();
        if (candidate <= 0)
            continue;

        const auto fields = statFields (candidate);
        if (fields.size() > 1 && fields[1].getIntValue() == pid)
            children.push_back (candidate);
    }

    return children;
}
