#include "CliRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** The child's environment: ours, with the changes; built before fork, where allocating is safe. */
std::vector<std::string> environmentFor (const CliEnvironment& environment)
{
    std::vector<std::string> variables;
    auto changed = [&] (const juce::String& name) {
        if (environment.unset.contains (name))
            return true;
        for (const auto& [setName, value] : environment.set)
            if (setName == name)
                return true;
        return false;
    };
    for (char** e = environ; *e != nullptr; ++e)
    {
        const auto entry = juce::String::fromUTF8 (*e);
        if (! changed (entry.upToFirstOccurrenceOf ("=", false, false)))
            variables.push_back (*e);
    }
    for (const auto& [name, value] : environment.set)
        variables.push_back ((name + "=" + value).toStdString());
    return variables;
}

std::vector<char*> pointersTo (std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    for (auto& t : texts)
        pointers.push_back (t.data());
    pointers.push_back (nullptr);
    return pointers;
}
} // namespace

CliProcess::CliProcess (const juce::StringArray& args, const CliEnvironment& environment)
{
    std::vector<std::string> argv { SONALTO_CLI_PATH };
    for (const auto& a : args)
        argv.push_back (a.toStdString());
    auto envp = environmentFor (environment);
    auto argPointers = pointersTo (argv);
    auto envPointers = pointersTo (envp);
    const auto folder = environment.workingFolder.getFullPathName().toStdString();
    const auto outPath = outFile.getFile().getFullPathName().toStdString();
    const auto errPath = errFile.getFile().getFullPathName().toStdString();

    int terminalSide = -1;
    if (environment.stderrOnTerminal && ::openpty (&terminal, &terminalSide, nullptr, nullptr, nullptr) != 0)
        ADD_FAILURE() << "no pseudo-terminal";

    pid = ::fork();
    if (pid == 0)
    {
        // Only async-signal-safe calls between fork and exec.
        const int out = ::open (outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = terminalSide >= 0 ? terminalSide : ::open (errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (terminal >= 0)
            ::close (terminal);
        if (out < 0 || err < 0 || ::dup2 (out, STDOUT_FILENO) < 0 || ::dup2 (err, STDERR_FILENO) < 0
            || (! folder.empty() && ::chdir (folder.c_str()) != 0))
            ::_exit (127);
        ::execve (argv[0].c_str(), argPointers.data(), envPointers.data());
        ::_exit (127);
    }
    if (pid < 0)
        ADD_FAILURE() << "cannot start " << SONALTO_CLI_PATH;
    if (terminalSide >= 0)
        ::close (terminalSide);
    if (terminal >= 0)
        ::fcntl (terminal, F_SETFL, ::fcntl (terminal, F_GETFL) | O_NONBLOCK);
}

CliProcess::~CliProcess()
{
    if (pid > 0 && ! exited)
    {
        ::kill (pid, SIGKILL);
        reap (true);
    }
    if (terminal >= 0)
        ::close (terminal);
}

void CliProcess::readTerminal()
{
    // Read what is there; a full pseudo-terminal would stall the child.
    char buffer[4096];
    for (ssize_t n; terminal >= 0 && (n = ::read (terminal, buffer, sizeof (buffer))) > 0;)
        terminalBytes.write (buffer, (size_t) n);
}

bool CliProcess::reap (bool block)
{
    if (exited)
        return true;
    const auto result = ::waitpid (pid, &status, block ? 0 : WNOHANG);
    exited = result == pid;
    return exited;
}

bool CliProcess::hasExited()
{
    return pid > 0 && reap (false);
}

void CliProcess::sendSignal (int signalNumber)
{
    if (pid > 0 && ! exited)
        ::kill (pid, signalNumber);
}

CliRun CliProcess::wait (int timeoutMs)
{
    CliRun run;
    if (pid <= 0)
        return run;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! reap (false) && juce::Time::getMillisecondCounter() < end)
    {
        readTerminal();
        juce::Thread::sleep (5);
    }
    if (! exited)
    {
        ADD_FAILURE() << "sonalto-cli still ran after " << timeoutMs << " ms";
        ::kill (pid, SIGKILL);
        reap (true);
    }
    else if (WIFEXITED (status))
    {
        run.exitCode = WEXITSTATUS (status);
    }
    readTerminal();
    run.out = outFile.getFile().loadFileAsString();
    run.err = terminal >= 0 ? terminalBytes.toUTF8() : errFile.getFile().loadFileAsString();
    return run;
}

CliRun runCli (const juce::StringArray& args, const CliEnvironment& environment)
{
    CliProcess process (args, environment);
    return process.wait();
}
