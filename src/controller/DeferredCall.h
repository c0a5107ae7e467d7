#pragma once

#include <juce_events/juce_events.h>

#include <functional>

/**
    One call made on the message thread after a delay, unless replaced or cancelled first. Owned by
    the object it calls back, it ends with it: nothing is pending after destruction (unlike the
    framework's call-after-delay, whose waiting timers outlive their owner).
    Message thread only.
*/
class DeferredCall : private juce::Timer
{
public:
    ~DeferredCall() override { stopTimer(); }

    /** Replaces a pending call. */
    void callAfter (int milliseconds, std::function<void()> function)
    {
        call = std::move (function);
        startTimer (juce::jmax (1, milliseconds));
    }

    bool isPending() const noexcept { return isTimerRunning(); }

    void cancel()
    {
        stopTimer();
        call = nullptr;
    }

private:
    void timerCallback() override
    {
        stopTimer();
        auto function = std::move (call);
        call = nullptr;
        if (function)
            function();
    }

    std::function<void()> call;
};
