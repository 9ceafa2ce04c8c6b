#pragma once

// Reasons of the system's that keep files from being read for a while, whatever they hold: no file descriptor
// left, a lease another program holds, reads that fail. The readers must tell them from a file refused for what
// it is, and leave the file alone.

#include "tests/support/TestSupport.h"

#include <juce_core/juce_core.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace readfailures
{
    /** Takes a reason off the files as it goes, leaving them as they were (or as the code under test left them). */
    class Hold
    {
    public:
        explicit Hold (std::function<void()> undoIt) : undo (std::move (undoIt)) {}
        ~Hold() { undo(); }

    private:
        std::function<void()> undo;
        JUCE_DECLARE_NON_COPYABLE (Hold)
    };

    struct ReadFailure
    {
        const char* name;
        juce::String why; // what a read says after the file's name
        /** Puts the reason on the files (regular files, there) until the hold goes; null, with why not, where
            this system does not let a test do so. */
        std::function<std::unique_ptr<Hold> (const juce::Array<juce::File>& files, juce::String& cannot)> hold;
    };

    /** A soft limit of 0: no new descriptor, whatever its number. Nothing else in the process may need one
        while it is held. */
    inline std::unique_ptr<Hold> noDescriptorLeft (const juce::Array<juce::File>&, juce::String& cannot)
    {
        rlimit before {};
        if (::getrlimit (RLIMIT_NOFILE, &before) == 0)
        {
            auto none = before;
            none.rlim_cur = 0;
            if (::setrlimit (RLIMIT_NOFILE, &none) == 0)
                return std::make_unique<Hold> ([before] { ::setrlimit (RLIMIT_NOFILE, &before); });
        }
        cannot = juce::String ("the descriptor limit cannot be set (") + juce::String (std::strerror (errno)) + ")";
        return nullptr;
    }

    /** A write lease on each file, as a file server or a sync tool takes one: an open that does not wait for
        its holder fails. The lease break the first open starts signals this process (SIGIO, ignored
        meanwhile), and the kernel ends the lease itself only after /proc/sys/fs/lease-break-time (45 s). */
    inline std::unique_ptr<Hold> leaseHeld (const juce::Array<juce::File>& files, juce::String& cannot)
    {
        const auto previous = std::signal (SIGIO, SIG_IGN);
        std::vector<int> leased;
        const auto release = [previous] (const std::vector<int>& descriptors)
        {
            for (const int fd : descriptors)
            {
                ::fcntl (fd, F_SETLEASE, F_UNLCK);
                ::close (fd);
            }
            std::signal (SIGIO, previous);
        };
        for (const auto& f : files)
        {
            const int fd = ::open (f.getFullPathName().toRawUTF8(), O_WRONLY | O_CLOEXEC);
            if (fd >= 0 && ::fcntl (fd, F_SETLEASE, F_WRLCK) == 0)
            {
                leased.push_back (fd);
                continue;
            }
            cannot = "no lease could be taken on " + f.getFullPathName() + " (" + juce::String (std::strerror (errno)) + ")";
            if (fd >= 0)
                ::close (fd);
            release (leased);
            return nullptr;
        }
        return std::make_unique<Hold> ([release, leased] { release (leased); });
    }

    /** Each file reached through a link to a file whose every read fails (EIO), as on a failing disk or share:
        /proc/self/mem, a regular file whose first pages are never mapped. The files wait in a folder of their
        own meanwhile and come back where their link still is. */
    inline std::unique_ptr<Hold> readsFail (const juce::Array<juce::File>& files, juce::String& cannot)
    {
        const juce::File mem ("/proc/self/mem");
        const auto away = testsupport::makeTemporaryFolder ("read-failures");
        for (int i = 0; i < files.size(); ++i)
        {
            const auto kept = away.getChildFile (juce::String (i));
            if (! files[i].moveFileTo (kept) || ! mem.createSymbolicLink (files[i], false))
            {
                cannot = "cannot link " + files[i].getFullPathName() + " to " + mem.getFullPathName();
                return nullptr;
            }
        }
        return std::make_unique<Hold> ([files, away, mem]
        {
            for (int i = 0; i < files.size(); ++i)
                if (files[i].isSymbolicLink() && files[i].getLinkedTarget() == mem && files[i].deleteFile())
                    away.getChildFile (juce::String (i)).moveFileTo (files[i]);
            away.deleteRecursively();
        });
    }

    /** "no file descriptor left" as a test's name: "NoFileDescriptorLeft". */
    inline std::string testName (const ::testing::TestParamInfo<ReadFailure>& info)
    {
        juce::String name;
        for (const auto& word : juce::StringArray::fromTokens (info.param.name, false))
            name += word.substring (0, 1).toUpperCase() + word.substring (1);
        return name.toStdString();
    }

    inline void PrintTo (const ReadFailure& failure, std::ostream* out) { *out << failure.name; }

    inline std::vector<ReadFailure> readFailures()
    {
        return { { "no file descriptor left", "cannot be opened (Too many open files)", noDescriptorLeft },
                 { "a lease another program holds", "cannot be opened (Resource temporarily unavailable)", leaseHeld },
                 { "reads that fail", "cannot be read (Input/output error)", readsFail } };
    }
}
