#include "webview/HelperAvailability.h"

#include <map>
#include <mutex>
#include <unistd.h>

namespace
{
constexpr int probeTimeoutMs = 10000;

bool probe (const juce::File& helper)
{
    if (! helper.existsAsFile() || ::access (helper.getFullPathName().toRawUTF8(), X_OK) != 0)
        return false;

    juce::ChildProcess child;
    if (! child.start (juce::StringArray { helper.getFullPathName(), "--probe" }, 0))
        return false;

    if (! child.waitForProcessToFinish (probeTimeoutMs))
    {
        child.kill();
        return false;
    }

    return child.getExitCode() == 0;
}
} // namespace

bool HelperAvailability::canRun (const juce::File& helper)
{
    static std::mutex lock;
    static std::map<juce::String, bool> answers;

    const std::lock_guard<std::mutex> guard (lock);
    const auto key = helper.getFullPathName();

    if (const auto found = answers.find (key); found != answers.end())
        return found->second;

    const auto answer = probe (helper);
    answers[key] = answer;
    return answer;
}
