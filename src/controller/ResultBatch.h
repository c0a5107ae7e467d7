#pragma once

#include <mutex>
#include <utility>
#include <vector>

/**
    Results that the runner's threads hand to the message thread, gathered so that a burst of them
    costs one posted message rather than one each. JUCE's message queue takes its lock for every
    post and every message; thousands of posts from all workers at once (short files finish fast)
    kept the message thread queueing for that lock for hundreds of milliseconds.

    A writer adds its result and learns whether it must post the delivery: only when the batch was
    empty, so a delivery is always on its way while results wait. The delivery takes them all, in
    the order they were added. Any thread; the lock is held only to add or take.
*/
template <typename Result>
class ResultBatch
{
public:
    /** Returns true when the caller must post a delivery. */
    bool add (Result result)
    {
        const std::lock_guard<std::mutex> held (mutex);
        results.push_back (std::move (result));
        return results.size() == 1;
    }

    /** Message thread, in the delivery. */
    std::vector<Result> take()
    {
        const std::lock_guard<std::mutex> held (mutex);
        return std::exchange (results, {});
    }

private:
    std::mutex mutex;
    std::vector<Result> results;
};
