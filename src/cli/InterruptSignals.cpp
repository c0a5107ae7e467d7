#include "cli/InterruptSignals.h"

#include <atomic>
#include <csignal>

namespace
{
std::atomic<int> caughtSignal { 0 };
static_assert (std::atomic<int>::is_always_lock_free, "the handler may only touch lock-free atomics");

extern "C" void recordSignal (int signalNumber)
{
    caughtSignal.store (signalNumber);
}

constexpr std::array<int, 2> handledSignals { SIGINT, SIGTERM };
} // namespace

InterruptSignals::InterruptSignals()
{
    caughtSignal.store (0);
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (size_t i = 0; i < handledSignals.size(); ++i)
        sigaction (handledSignals[i], &action, &previous[i]);
}

InterruptSignals::~InterruptSignals()
{
    for (size_t i = 0; i < handledSignals.size(); ++i)
        sigaction (handledSignals[i], &previous[i], nullptr);
}

int InterruptSignals::caught() noexcept
{
    return caughtSignal.load();
}
