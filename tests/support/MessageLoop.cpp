#include "support/MessageLoop.h"

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own single step of the Linux message loop (juce_linux_Messaging.cpp). Its public loops either
// never return (runDispatchLoop) or need modal loops, which this build turns off.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

void becomeMessageThread()
{
    juce::MessageManager::getInstance();
}

namespace
{
void runPendingMessages (const std::function<void (double)>& onMessage)
{
    becomeMessageThread();
    for (;;)
    {
        const auto started = juce::Time::getMillisecondCounterHiRes();
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;
        if (onMessage)
            onMessage (juce::Time::getMillisecondCounterHiRes() - started);
    }
}
} // namespace

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    return runMessageLoopUntil (done, timeoutMs, {});
}

bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs, const std::function<void (double)>& onMessage)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    for (;;)
    {
        runPendingMessages (onMessage);
        if (done())
            return true;
        if (juce::Time::getMillisecondCounter() >= end)
            return false;
        juce::Thread::sleep (1);
    }
}

void runMessageLoopFor (int milliseconds)
{
    runMessageLoopUntil ([] { return false; }, milliseconds);
}
