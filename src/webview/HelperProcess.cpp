#include "webview/HelperProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** Our environment with the extra variables put in; built before fork, as the child may not allocate. */
std::vector<std::string> buildEnvironment (const juce::StringPairArray& extra)
{
    std::vector<std::string> result;

    for (char** e = environ; e != nullptr && *e != nullptr; ++e)
    {
        const juce::String entry { juce::CharPointer_UTF8 (*e) };
        if (! extra.containsKey (entry.upToFirstOccurrenceOf ("=", false, false)))
            result.emplace_back (*e);
    }

    for (const auto& key : extra.getAllKeys())
        result.push_back ((key + "=" + extra[key]).toStdString());

    return result;
}

std::vector<char*> pointersTo (std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (auto& s : strings)
        pointers.push_back (s.data());
    pointers.push_back (nullptr);
    return pointers;
}

void closeQuietly (int& fd)
{
    if (fd >= 0)
        ::close (fd);
    fd = -1;
}

/** Runs in the forked child: only async-signal-safe calls from here to exec. */
[[noreturn]] void becomeHelper (int socketEnd, int statusPipe, pid_t parent, int descriptorLimit,
                                char* const* argv, char* const* envp)
{
    ::prctl (PR_SET_PDEATHSIG, SIGKILL);

    // The parent may have died between fork and prctl; then nobody would ever signal us.
    if (::getppid() != parent)
        ::_exit (1);

    // Park both descriptors high first, so that neither move below can overwrite the other;
    // the parked copies close on exec.
    const int parkedSocket = ::fcntl (socketEnd, F_DUPFD_CLOEXEC, 100);
    const int parkedStatus = ::fcntl (statusPipe, F_DUPFD_CLOEXEC, 100);
    ::dup2 (parkedSocket, 3);
    ::dup2 (parkedStatus, 4);
    ::fcntl (4, F_SETFD, FD_CLOEXEC);

    // Nothing else of ours (audio devices, files, other sockets) leaks into the helper. Kernels
    // before 5.9 (or a filter) may refuse close_range; then close them one by one.
    if (::syscall (SYS_close_range, 5u, ~0u, 0u) != 0)
        for (int fd = 5; fd < descriptorLimit; ++fd)
            ::close (fd);

    sigset_t none;
    ::sigemptyset (&none);
    ::sigprocmask (SIG_SETMASK, &none, nullptr);
    ::signal (SIGPIPE, SIG_DFL);
    ::execve (argv[0], argv, envp);

    const int error = errno;
    [[maybe_unused]] auto written = ::write (4, &error, sizeof (error));
    ::_exit (127);
}
} // namespace

HelperProcess::~HelperProcess()
{
    stop (0);
}

juce::Result HelperProcess::start (const Launch& launch)
{
    jassert (pid < 0);

    if (! launch.executable.existsAsFile())
        return juce::Result::fail ("the web view helper is missing: " + launch.executable.getFullPathName());

    int sockets[2];
    if (::socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
        return juce::Result::fail ("cannot create the helper socket: " + juce::String (::strerror (errno)));

    int status[2];
    if (::pipe2 (status, O_CLOEXEC) != 0)
    {
        ::close (sockets[0]);
        ::close (sockets[1]);
        return juce::Result::fail ("cannot create the helper status pipe: " + juce::String (::strerror (errno)));
    }

    std::vector<std::string> args { launch.executable.getFullPathName().toStdString(), "--socket-fd", "3" };
    auto argv = pointersTo (args);
    auto environment = buildEnvironment (launch.extraEnvironment);
    auto envp = pointersTo (environment);
    const auto parent = ::getpid();
    rlimit limit {};
    const int descriptorLimit = ::getrlimit (RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
                                    ? (int) juce::jmin ((rlim_t) 1048576, limit.rlim_cur)
                                    : 65536;

    const auto child = ::fork();

    if (child == 0)
        becomeHelper (sockets[1], status[1], parent, descriptorLimit, argv.data(), envp.data());

    ::close (sockets[1]);
    ::close (status[1]);

    if (child < 0)
    {
        const auto reason = juce::String (::strerror (errno));
        ::close (sockets[0]);
        ::close (status[0]);
        return juce::Result::fail ("cannot start the web view helper: " + reason);
    }

    pid = child;
    socketFd = sockets[0];

    // The status pipe closes on a successful exec; a failed one writes errno first.
    int error = 0;
    ssize_t got;
    do
        got = ::read (status[0], &error, sizeof (error));
    while (got < 0 && errno == EINTR);
    ::close (status[0]);

    if (got == static_cast<ssize_t> (sizeof (error)))
    {
        stop (0);
        return juce::Result::fail ("cannot run the web view helper " + launch.executable.getFullPathName()
                                   + ": " + juce::String (::strerror (error)));
    }

    return juce::Result::ok();
}

bool HelperProcess::hasExited()
{
    if (pid < 0)
        return true;

    int status = 0;
    const auto result = ::waitpid (pid, &status, WNOHANG);

    if (result == pid || (result < 0 && errno == ECHILD))
    {
        recordStatus (result == pid ? status : 0);
        pid = -1;
        return true;
    }

    return false;
}

void HelperProcess::stop (int graceMs)
{
    closeQuietly (socketFd);

    if (pid < 0)
        return;

    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (0, graceMs);

    while (! hasExited())
    {
        if (juce::Time::getMillisecondCounter() >= deadline)
        {
            ::kill (pid, SIGKILL);
            int status = 0;
            while (::waitpid (pid, &status, 0) < 0 && errno == EINTR) {}
            recordStatus (status);
            pid = -1;
            return;
        }

        juce::Thread::sleep (5);
    }
}

void HelperProcess::recordStatus (int status)
{
    if (WIFSIGNALED (status))
        exitText = "signal " + juce::String (WTERMSIG (status));
    else
        exitText = "exit status " + juce::String (WEXITSTATUS (status));
}
