/*
 * Starts a program with posix_spawn and follows its process tree through /proc, to read memory per
 * process and to end the whole tree. The tree is looked up afresh for each request, starting from
 * the spawned pid. Once waitpid has collected that child, reaped stops the destructor and
 * interruptAndWait from signalling its pid again.
 */
#include "desktop/ProgramProcess.h"

#include "desktop/ReportServer.h"
#include "gui/ProcessProbe.h"

#include <algorithm>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace
{
void addDescendants (int pid, std::vector<int>& into)
{
    for (auto child : childProcessesOf (pid))
    {
        into.push_back (child);
        addDescendants (child, into);
    }
}

/** A "Name:   1234 kB" line of smaps_rollup, in MiB. */
double rollupMiB (const juce::StringArray& lines, const char* name)
{
    // The colon in the name matters: "Pss:" must not match a line such as "Pss_Anon:". A line of
    // 2048 kB gives 2.0, and a missing line gives 0.
    for (const auto& line : lines)
        if (line.startsWith (name))
            return line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue() / 1024.0;
    return 0;
}
} // namespace

juce::String processName (int pid)
{
    return juce::File ("/proc/" + juce::String (pid) + "/comm").loadFileAsString().trim();
}

ProgramProcess::ProgramProcess (const juce::File& executable, const juce::StringArray& arguments)
{
    std::vector<std::string> words { executable.getFullPathName().toStdString() };
    for (const auto& a : arguments)
        words.push_back (a.toStdString());
    // These pointers refer into the strings of words, which must stay unchanged until the spawn
    // has returned.
    std::vector<char*> argv;
    for (auto& w : words)
        argv.push_back (w.data());
    argv.push_back (nullptr);

    startedAt = epochMs();
    pid_t child = -1;
    if (posix_spawn (&child, argv[0], nullptr, nullptr, argv.data(), environ) == 0)
        pid = child;
}

ProgramProcess::~ProgramProcess()
{
    if (started() && ! reaped)
        killTree();
}

std::vector<int> ProgramProcess::descendants() const
{
    std::vector<int> all;
    if (started())
        addDescendants (pid, all);
    return all;
}

std::vector<ProcessMemory> ProgramProcess::memory() const
{
    std::vector<ProcessMemory> result;
    auto pids = descendants();
    pids.insert (pids.begin(), pid);
    for (auto p : pids)
    {
        const auto lines = juce::StringArray::fromLines (juce::File ("/proc/" + juce::String (p) + "/smaps_rollup").loadFileAsString());
        // A process that ended after it was listed has no text left to read, so it is left out.
        if (lines.isEmpty())
            continue;
        result.push_back ({ p, processName (p), rollupMiB (lines, "Rss:"), rollupMiB (lines, "Pss:") });
    }
    return result;
}

bool ProgramProcess::interruptAndWait (int timeoutMs)
{
    if (! started() || reaped)
        return true;
    // Listed before the signal: once the parent exits, its orphans get another parent and can't be
    // found from pid.
    const auto below = descendants();
    ::kill (pid, SIGINT);
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (juce::Time::getMillisecondCounter() < deadline)
    {
        int status = 0;
        if (! reaped && ::waitpid (pid, &status, WNOHANG) == pid)
            reaped = true;
        if (reaped && std::none_of (below.begin(), below.end(), [] (int p) { return processIsRunning (p); }))
            return true;
        juce::Thread::sleep (20);
    }
    for (auto p : below)
        ::kill (p, SIGKILL);
    if (! reaped)
        killTree();
    return false;
}

void ProgramProcess::killTree()
{
    // Descendants go first, while the living parent still links to them.
    for (auto p : descendants())
        ::kill (p, SIGKILL);
    ::kill (pid, SIGKILL);
    int status = 0;
    ::waitpid (pid, &status, 0);
    reaped = true;
}
