/*
 * Runs a function in a forked child whose inherited Unix sockets are replaced by socket pairs, and
 * reports how the child ended and how many bytes it wrote to them. The pairs are made before the
 * fork, so that both processes hold them; each side then closes the ends it does not use. The
 * parent polls the child's process descriptor and its own ends until the child exits, a byte
 * arrives or time runs out.
 */
#include "tests/support/ForkedChildProbe.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace testsupport
{
namespace
{
    std::vector<int> unixSockets()
    {
        std::vector<int> sockets;
        auto* dir = opendir ("/proc/self/fd");
        if (dir == nullptr)
            return sockets;
        while (auto* entry = readdir (dir))
        {
            const int fd = std::atoi (entry->d_name);
            int domain = 0;
            socklen_t length = sizeof (domain);
            // getsockopt fails on files and pipes, so only sockets get as far as the domain test.
            if (entry->d_name[0] != '.' && fd != dirfd (dir)
                && getsockopt (fd, SOL_SOCKET, SO_DOMAIN, &domain, &length) == 0 && domain == AF_UNIX)
                sockets.push_back (fd);
        }
        closedir (dir);
        return sockets;
    }

    struct Probe
    {
        int shared, parentEnd, childEnd;
    };

    std::size_t bytesWaiting (const std::vector<Probe>& probes)
    {
        std::size_t bytes = 0;
        for (const auto& probe : probes)
        {
            int waiting = 0;
            if (ioctl (probe.parentEnd, FIONREAD, &waiting) == 0 && waiting > 0)
                bytes += (std::size_t) waiting;
        }
        return bytes;
    }

    // A child ended by signal 9 gives 128 + 9 = 137.
    int exitCodeOf (int status) { return WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status); }
}

std::string ForkedChildProbe::Outcome::describe() const
{
    const auto ending = exitCode >= 0              ? "exit code " + std::to_string (exitCode)
                      : bytesToParentSockets > 0 ? std::string ("killed at its first write to its parent's sockets")
                                                 : std::string ("killed: it hung");
    return ending + ", " + std::to_string (bytesToParentSockets) + " bytes to the " + std::to_string (sharedSockets)
         + " sockets it shares with its parent";
}

ForkedChildProbe::Outcome ForkedChildProbe::run (const std::function<int()>& work, const std::function<void()>& idle,
                                                 std::chrono::seconds limit)
{
    std::vector<Probe> probes;
    for (const int shared : unixSockets())
    {
        int pair[2];
        if (socketpair (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) == 0)
            probes.push_back ({ shared, pair[0], pair[1] });
    }

    Outcome outcome;
    outcome.sharedSockets = (int) probes.size();
    const pid_t child = fork();
    if (child == 0)
    {
        for (const auto& probe : probes)
        {
            // dup2 keeps the descriptor's number, so code that stored it before the fork now
            // writes to the pair.
            dup2 (probe.childEnd, probe.shared);
            close (probe.childEnd);
            close (probe.parentEnd);
        }
        // _exit skips the exit handlers and static destructors the child inherited from its
        // parent.
        _exit (work());
    }
    // While the parent held a copy of the child's end, that probe could not report a hang-up.
    for (const auto& probe : probes)
        close (probe.childEnd);

    // The child's end, or a byte on any probe; a probe whose child end closed (the child ending) says no more.
    std::vector<pollfd> watched { { (int) syscall (SYS_pidfd_open, child, 0), POLLIN, 0 } };
    for (const auto& probe : probes)
        watched.push_back ({ probe.parentEnd, POLLIN, 0 });
    const auto giveUp = std::chrono::steady_clock::now() + limit;
    int status = 0;
    bool ended = false;
    while (! ended && std::chrono::steady_clock::now() < giveUp)
    {
        if (idle)
            idle();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds> (giveUp - std::chrono::steady_clock::now());
        // With idle the timeout is 0, so the loop keeps turning and idle runs each time; without
        // it poll sleeps for the time left.
        if (poll (watched.data(), watched.size(), idle ? 0 : (int) std::max<std::int64_t> (0, left.count())) <= 0)
            continue;
        if (bytesWaiting (probes) > 0)
            break;
        // poll ignores a negative descriptor; a closed probe left in would wake it at once on
        // every turn.
        for (std::size_t i = 1; i < watched.size(); ++i)
            if (watched[i].revents != 0)
                watched[i].fd = -1;
        ended = watched[0].revents != 0 && waitpid (child, &status, 0) == child;
    }
    if (! ended)
    {
        kill (child, SIGKILL);
        waitpid (child, &status, 0);
    }
    outcome.exitCode = ended ? exitCodeOf (status) : -1;
    // Counted after the child is gone and before the parent's ends close, so bytes it wrote up to
    // its last moment are included.
    outcome.bytesToParentSockets = bytesWaiting (probes);
    close (watched[0].fd);
    for (const auto& probe : probes)
        close (probe.parentEnd);
    return outcome;
}
}
