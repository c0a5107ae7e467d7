#include "webview/HelperPrelaunch.h"

namespace
{
struct Waiting
{
    HelperProcess::Launch launch;
    std::unique_ptr<HelperProcess> process;
};

Waiting& waiting()
{
    static Waiting w;
    return w;
}

bool sameLaunch (const HelperProcess::Launch& a, const HelperProcess::Launch& b)
{
    return a.executable == b.executable && a.extraEnvironment == b.extraEnvironment;
}
} // namespace

bool HelperPrelaunch::start (const HelperProcess::Launch& launch)
{
    JUCE_ASSERT_MESSAGE_THREAD
    drop();
    auto process = std::make_unique<HelperProcess>();
    if (process->start (launch).failed())
        return false;
    waiting() = { launch, std::move (process) };
    return true;
}

std::unique_ptr<HelperProcess> HelperPrelaunch::take (const HelperProcess::Launch& launch)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& w = waiting();
    if (w.process == nullptr || ! sameLaunch (w.launch, launch))
    {
        drop();
        return nullptr;
    }
    return std::move (w.process);
}

std::optional<bool> HelperPrelaunch::verdictFor (const juce::File& executable)
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& w = waiting();
    if (w.process == nullptr || w.launch.executable != executable)
        return std::nullopt;
    return ! w.process->hasExited();
}

void HelperPrelaunch::drop()
{
    JUCE_ASSERT_MESSAGE_THREAD
    // A helper that is not configured yet has started nothing of its own: it can go at once.
    if (auto& w = waiting(); w.process != nullptr)
        w.process->stop (0);
    waiting() = {};
}
