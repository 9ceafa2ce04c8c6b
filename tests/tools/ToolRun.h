#pragma once

#include <juce_core/juce_core.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace rendertool
{
/** A tool run as a process of the test's own, its messages (output and error output) going to a file, with no
    other descriptor of the test's; one still running when it goes is killed. */
class ToolRun
{
public:
    /** Starts binary; with watched, a folder, waitForCreation then tells when the tool makes something in it.
        environment ("NAME=value") is added to the test's own. */
    ToolRun (const char* binary, const juce::StringArray& args, const juce::File& messagesFile, const juce::File& watched = {},
             const juce::StringArray& environment = {})
        : messages (messagesFile)
    {
        if (watched != juce::File())
        {
            watch = ::inotify_init1 (IN_CLOEXEC | IN_NONBLOCK);
            ::inotify_add_watch (watch, watched.getFullPathName().toRawUTF8(), IN_CREATE);
        }
        juce::StringArray command { binary };
        command.addArray (args);
        std::vector<char*> argv;
        for (const auto& a : command)
            argv.push_back (const_cast<char*> (a.toRawUTF8()));
        argv.push_back (nullptr);
        std::vector<char*> envp;
        for (auto** e = environ; *e != nullptr; ++e)
        {
            const auto name = juce::String (*e).upToFirstOccurrenceOf ("=", true, false);
            if (! std::any_of (environment.begin(), environment.end(), [&name] (const auto& v) { return v.startsWith (name); }))
                envp.push_back (*e);
        }
        for (const auto& e : environment)
            envp.push_back (const_cast<char*> (e.toRawUTF8()));
        envp.push_back (nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_addopen (&actions, 1, messages.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2 (&actions, 1, 2);
        // What the test process holds open (its runner's pipes among them) is not the tool's to use up.
        posix_spawn_file_actions_addclosefrom_np (&actions, 3);
        if (posix_spawn (&pid, binary, &actions, nullptr, argv.data(), envp.data()) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy (&actions);
        // Readable once the process has ended (glibc 2.36's pidfd_open is not declared for C++).
        if (pid > 0)
            ended = (int) ::syscall (SYS_pidfd_open, pid, 0);
    }

    ~ToolRun()
    {
        if (running())
        {
            ::kill (pid, SIGKILL);
            ::waitpid (pid, &status, 0);
        }
        for (const int fd : { watch, ended })
            if (fd >= 0)
                ::close (fd);
    }

    /** True once the tool has made a file or folder in the watched folder; false when it ended first or made
        nothing for a minute. */
    bool waitForCreation()
    {
        pollfd ready[] { { watch, POLLIN, 0 }, { ended, POLLIN, 0 } };
        return ::poll (ready, 2, 60 * 1000) > 0 && (ready[0].revents & POLLIN) != 0;
    }

    void signal (int signalNumber) { ::kill (pid, signalNumber); }

    /** Stops the tool where it is (SIGSTOP) and waits until it has stopped; false when it ended first (its
        status then in status). Signals sent meanwhile wait for resume(). */
    bool pause()
    {
        ::kill (pid, SIGSTOP);
        int s = 0;
        if (::waitpid (pid, &s, WUNTRACED) != pid)
            return false;
        if (WIFSTOPPED (s))
            return true;
        status = s;
        pid = -1;
        return false;
    }

    void resume() { ::kill (pid, SIGCONT); }

    /** Waits for the end (its status then in status); false, having killed it, when the tool runs on for
        `seconds` or comes to hold more than maxResidentBytes in memory. */
    bool waitForEnd (int seconds, juce::int64 maxResidentBytes = (juce::int64) 1 << 30)
    {
        if (pid <= 0)
            return true;
        const auto pageBytes = (juce::int64) ::sysconf (_SC_PAGESIZE);
        for (int waited = 0; waited < seconds * 100; ++waited)
        {
            pollfd ready { ended, POLLIN, 0 };
            if (::poll (&ready, 1, 10) > 0)
            {
                ::waitpid (pid, &status, 0);
                pid = -1;
                return true;
            }
            juce::int64 size = 0, resident = 0;
            const auto statm = juce::File ("/proc/" + juce::String (pid) + "/statm").loadFileAsString();
            if (std::sscanf (statm.toRawUTF8(), "%lld %lld", &size, &resident) == 2 && resident * pageBytes > maxResidentBytes)
                break;
        }
        return false;
    }

    bool running() const { return pid > 0; }
    juce::String said() const { return messages.loadFileAsString(); }

    int status = 0;

private:
    juce::File messages;
    pid_t pid = -1;
    int watch = -1, ended = -1;
};
}
