#pragma once

// Tests of the web view run on a thread of their own while the process's main thread runs the
// JUCE message loop (the web view lives there and needs the loop turning to do anything).
// MessageThread.cpp provides main().

#include <juce_events/juce_events.h>

#include <functional>
#include <future>

namespace MessageThread
{
/** How long call() waits for the message thread before failing the test. */
inline constexpr int callTimeoutMs = 30000;

/** Runs fn on the message thread, waits for it and returns its value. */
template <typename Fn>
auto call (Fn&& fn) -> decltype (fn())
{
    using Result = decltype (fn());
    auto task = std::make_shared<std::packaged_task<Result()>> (std::forward<Fn> (fn));
    auto future = task->get_future();
    juce::MessageManager::callAsync ([task] { (*task)(); });

    if (future.wait_for (std::chrono::milliseconds (callTimeoutMs)) != std::future_status::ready)
        throw std::runtime_error ("the message thread did not answer in time");

    return future.get();
}

/** Asks condition on the message thread every few milliseconds until it holds; false on timeout. */
bool waitFor (const std::function<bool()>& condition, int timeoutMs);
} // namespace MessageThread
