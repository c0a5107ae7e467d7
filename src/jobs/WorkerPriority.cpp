/*
 * Reads the calling thread's nice value, then writes back a weaker one.
 */
#include "jobs/WorkerPriority.h"

#include <algorithm>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

namespace
{
constexpr int workerNiceIncrement = 10;
constexpr int weakestNice = 19;
} // namespace

void lowerWorkerThreadPriority()
{
    thread_local bool lowered = false;
    if (lowered)
        return;
    // Set before the attempt, so a failure is not retried.
    lowered = true;
    const auto thread = static_cast<id_t> (::gettid());
    errno = 0;
    const auto nice = ::getpriority (PRIO_PROCESS, thread); // -1 is a valid nice value: errno tells
    // From 12 this gives 19, not 22.
    if (errno == 0)
        ::setpriority (PRIO_PROCESS, thread, std::min (weakestNice, nice + workerNiceIncrement));
}
