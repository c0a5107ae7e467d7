/*
 * Samples the scheduler's counters for the program's process tree on a background thread and
 * answers questions about spans of wall-clock time by subtracting two samples. The sampler appends
 * under the lock; report and mainThread take the same lock, let around pick the two samples that
 * enclose the span, and read them before letting go. The counters are running totals, so results
 * are differences and no finer than the spacing of the samples.
 */
#include "desktop/ThreadTimes.h"

#include "desktop/ReportServer.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>

namespace
{
/** Time the host ran something else while this machine's virtual CPUs wanted to run: the
    "steal" column of /proc/stat, summed over the CPUs (0 on a machine of its own). */
double machineStealMs()
{
    const auto cpu = juce::StringArray::fromTokens (juce::File ("/proc/stat").loadFileAsString().upToFirstOccurrenceOf ("\n", false, false),
                                                    " ", "");
    constexpr int stealColumn = 8; // after "cpu": user nice system idle iowait irq softirq steal
    if (cpu.size() <= stealColumn || cpu[0] != "cpu")
        return 0;
    // The kernel counts in clock ticks: at 100 ticks a second, 250 ticks become 2500 ms.
    return (double) cpu[stealColumn].getLargeIntValue() * 1000.0 / (double) ::sysconf (_SC_CLK_TCK);
}
} // namespace

ThreadTimes::ThreadTimes (const ProgramProcess& p)
    : program (p),
      sampler ([this]
      {
          while (! stop)
          {
              // Reading /proc for the whole tree happens outside the lock, so report and
              // mainThread are held up only by the append. The time is taken after the reading,
              // and the 10 ms pause comes on top of it.
              auto sample = take();
              const auto at = epochMs();
              {
                  const std::lock_guard<std::mutex> l (lock);
                  samples.emplace_back (at, std::move (sample));
              }
              std::this_thread::sleep_for (std::chrono::milliseconds (10));
          }
      })
{
}

ThreadTimes::~ThreadTimes()
{
    // The thread uses the members and the program, so it must have ended before they go; it sees
    // the flag after at most one more sample and pause.
    stop = true;
    sampler.join();
}

ThreadTimes::Sample ThreadTimes::take() const
{
    Sample sample;
    sample.stealMs = machineStealMs();
    auto pids = program.descendants();
    pids.insert (pids.begin(), program.processId());
    for (auto pid : pids)
    {
        const auto process = processName (pid);
        for (const auto& task : juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
        {
            const auto fields = juce::StringArray::fromTokens (task.getChildFile ("schedstat").loadFileAsString(), " \n", "");
            if (fields.size() < 2)
                continue;
            const auto tid = task.getFileName().getIntValue();
            // schedstat gives nanoseconds: 12500000 becomes 12.5 ms.
            sample.threads[tid] = { pid, process, task.getChildFile ("comm").loadFileAsString().trim(),
                                    (double) fields[0].getLargeIntValue() / 1.0e6, (double) fields[1].getLargeIntValue() / 1.0e6 };
        }
    }
    return sample;
}

// Call with the lock held and keep it while using the pointers, since an append can move the
// vector's elements. With samples at 100, 112 and 124, a span from 105 to 115 gives those at 100
// and 124. A span that starts before the first sample gets the first, one that ends after the last
// gets the last, and both are null without samples.
std::pair<const ThreadTimes::Sample*, const ThreadTimes::Sample*> ThreadTimes::around (double fromEpochMs, double toEpochMs) const
{
    // The last sample at or before the start, the first at or after the end.
    const Sample* from = nullptr;
    const Sample* to = nullptr;
    for (const auto& [when, sample] : samples)
    {
        if (from == nullptr || when <= fromEpochMs)
            from = &sample;
        if (to == nullptr && when >= toEpochMs)
            to = &sample;
    }
    if (to == nullptr && ! samples.empty())
        to = &samples.back().second;
    return { from, to };
}

std::pair<double, double> ThreadTimes::mainThread (const juce::String& processPrefix, double fromEpochMs, double toEpochMs) const
{
    const std::lock_guard<std::mutex> l (lock);
    const auto [from, to] = around (fromEpochMs, toEpochMs);
    if (from == nullptr || to == nullptr)
        return {};
    for (const auto& [tid, end] : to->threads)
    {
        // On Linux a process's main thread has the process id as its thread id.
        if (tid != end.pid || ! end.process.startsWith (processPrefix))
            continue;
        const auto begin = from->threads.find (tid);
        // Without a start value there is no difference to give, so a process that appeared within
        // the span yields zeros.
        if (begin == from->threads.end())
            return {};
        return { end.runMs - begin->second.runMs, end.waitMs - begin->second.waitMs };
    }
    return {};
}

juce::String ThreadTimes::report (double fromEpochMs, double toEpochMs) const
{
    const std::lock_guard<std::mutex> l (lock);
    const auto [from, to] = around (fromEpochMs, toEpochMs);
    if (from == nullptr || to == nullptr)
        return "    (no thread samples)\n";

    struct Sum
    {
        double mainRun = 0, mainWait = 0, othersRun = 0, othersWait = 0, worstWait = 0;
        int threads = 0;
        juce::String worst;
    };
    std::map<int, std::pair<juce::String, Sum>> byProcess;
    for (const auto& [tid, end] : to->threads)
    {
        const auto begin = from->threads.find (tid);
        const auto found = begin != from->threads.end();
        // A thread new since the first sample counts from 0; one gone before the last sample is
        // missing from the sums.
        const auto run = end.runMs - (found ? begin->second.runMs : 0);
        const auto wait = end.waitMs - (found ? begin->second.waitMs : 0);
        auto& [name, sum] = byProcess[end.pid];
        name = end.process;
        if (tid == end.pid)
        {
            sum.mainRun += run;
            sum.mainWait += wait;
            continue;
        }
        ++sum.threads;
        sum.othersRun += run;
        sum.othersWait += wait;
        // worst stays empty when no other thread waited, and the text then leaves out the bracket.
        if (wait > sum.worstWait)
        {
            sum.worstWait = wait;
            sum.worst = end.thread;
        }
    }
    juce::String text;
    for (const auto& [pid, entry] : byProcess)
    {
        const auto& [name, s] = entry;
        text << "    " << name.paddedRight (' ', 16) << " main thread ran " << juce::String (s.mainRun, 0) << " ms, waited for a core "
             << juce::String (s.mainWait, 0) << " ms; " << s.threads << " others ran " << juce::String (s.othersRun, 0) << " ms, waited "
             << juce::String (s.othersWait, 0) << " ms";
        if (s.worst.isNotEmpty())
            text << " (longest " << s.worst << " " << juce::String (s.worstWait, 0) << " ms)";
        text << "\n";
    }
    // Where this is large the frames follow the host, not the program: a thread on a stolen CPU
    // counts as running here while it is not.
    text << "    the machine's CPUs stolen by its host meanwhile: " << juce::roundToInt (to->stealMs - from->stealMs) << " ms in all\n";
    return text;
}
