#pragma once

// What this process has used so far, for the benchmarks: CPU time and the resident sizes Linux
// reports in /proc/self/status. Callable from any thread.

#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <string>

/** User plus system CPU seconds of a usage record. */
inline double cpuSecondsOf (const rusage& usage)
{
    return (double) usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + (double) usage.ru_stime.tv_sec
         + usage.ru_stime.tv_usec * 1e-6;
}

/** This process's CPU seconds so far, every thread counted. */
inline double ownCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return cpuSecondsOf (usage);
}

/** One kB field of /proc/self/status, named with its colon ("VmRSS:", "VmHWM:"); -1 when absent. */
inline long processStatusKb (const char* key)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (key, 0) == 0)
            return std::stol (line.substr (std::strlen (key)));
    return -1;
}

/** Forgets the peak resident size so far, so that the next "VmHWM:" covers only what follows. */
inline void resetPeakResident()
{
    std::ofstream ("/proc/self/clear_refs") << "5";
}
