#pragma once

#include <atomic>

/**
    The latest analysis progress, written by the runner's pool threads and read on the message
    thread, so that many reports become one update. A writer stores its figures and learns whether
    it must schedule a delivery (only when none is scheduled); the delivery takes the newest figures.
    Lock-free; every member is atomic.
*/
class ProgressMailbox
{
public:
    struct Figures
    {
        int done = -1; // -1: nothing to deliver
        int total = 0;
        int token = 0;
    };

    /** Any thread. Returns true when the caller must schedule a delivery. */
    bool store (int done, int total, int token) noexcept
    {
        pendingTotal = total;
        pendingToken = token;
        pendingDone = done;
        return ! deliveryScheduled.exchange (true);
    }

    /** Message thread, in the delivery: clears the scheduled flag first, so that a report arriving
        from now on schedules the next delivery. */
    Figures take() noexcept
    {
        deliveryScheduled = false;
        return { pendingDone.load(), pendingTotal.load(), pendingToken.load() };
    }

    /** Message thread, at the end of a job: later deliveries carry nothing. */
    void forget() noexcept { pendingDone = -1; }

private:
    std::atomic<int> pendingDone { -1 };
    std::atomic<int> pendingTotal { 0 };
    std::atomic<int> pendingToken { 0 };
    std::atomic<bool> deliveryScheduled { false };
};
