#pragma once

#include <array>
#include <csignal>

/**
    Catches SIGINT and SIGTERM for the lifetime of this object, so that a run can cancel its job
    and clean up instead of dying with a half-written file. The handler only records the signal;
    the message thread polls it. The first signal is caught; the handler is then reset, so a
    second one ends the process at once as usual. The previous handlers come back on destruction.
    One instance at a time.
*/
class InterruptSignals
{
public:
    InterruptSignals();
    ~InterruptSignals();

    /** The signal number caught, or 0. Any thread. */
    static int caught() noexcept;

    /** The exit status that tells the shell which signal ended the run: 128 + its number. */
    static int exitStatusFor (int signalNumber) noexcept { return 128 + signalNumber; }

private:
    std::array<struct sigaction, 2> previous {}; // SIGINT, SIGTERM

    InterruptSignals (const InterruptSignals&) = delete;
    InterruptSignals& operator= (const InterruptSignals&) = delete;
};
