/*
 * Makes writes run out of room, and judges whether a refused operation left the files as they
 * were. The constructor tries to mount a small tmpfs over the folder; fill then packs it with one
 * file and frees the room asked for. Where there is no mount, fill lowers the process's file size
 * limit instead, and the destructor undoes whichever was used. The mount belongs to the calling
 * thread's namespace, so the object has to be destroyed on a thread that shares it. Snapshots from
 * filesBelow, taken before and after the operation, are what refusalVerdict compares.
 */
#include "tests/support/FullDisk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport
{
    namespace
    {
        /** Gives the calling thread its own mount namespace, private, so that nothing mounted in it reaches
            the rest of the machine. Once per thread. */
        bool privateMounts()
        {
            thread_local int state = 0; // 0 unknown, 1 done, -1 not allowed
            // unshare copies the mounts together with their propagation, so without the second
            // call a later mount could still spread to the original namespace. A refusal is
            // remembered as well and not tried again on this thread.
            if (state == 0)
                state = ::unshare (CLONE_NEWNS) == 0 && ::mount (nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 ? 1 : -1;
            return state == 1;
        }

        bool limitChosen()
        {
            const char* choice = std::getenv ("SULCATO_FULL_DISK");
            return choice != nullptr && juce::String (choice) == "limit";
        }

        void listBelow (const juce::File& root, const juce::File& folder, std::map<juce::String, juce::String>& files)
        {
            DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8());
            if (dir == nullptr)
                return;
            while (auto* entry = ::readdir (dir))
            {
                const juce::String name = juce::String::fromUTF8 (entry->d_name);
                if (name == "." || name == "..")
                    continue;
                const auto file = folder.getChildFile (name);
                const auto path = file.getRelativePathFrom (root);
                // Only the filler directly in the root is left out; a file of that name deeper
                // down is listed like the others.
                if (folder == root && name == FullDisk::fillerName)
                    continue;
                struct stat info;
                // lstat looks at a link itself, so a link to a folder is recorded by its target
                // and not entered, and a link back to a parent cannot make the recursion endless.
                if (::lstat (file.getFullPathName().toRawUTF8(), &info) != 0)
                    continue;
                if (S_ISLNK (info.st_mode))
                    files[path] = "-> " + file.getLinkedTarget().getFullPathName();
                else if (S_ISDIR (info.st_mode))
                    listBelow (root, file, files);
                else if (S_ISREG (info.st_mode))
                    files[path] = file.loadFileAsString();
                else
                    files[path] = "(not a regular file)";
            }
            ::closedir (dir);
        }
    }

    FullDisk::FullDisk (const juce::File& f) : folder (f)
    {
        if (! folder.isDirectory())
            ADD_FAILURE() << "FullDisk needs an existing folder: " << folder.getFullPathName();
        else if (! limitChosen() && privateMounts())
            mounted = ::mount ("tmpfs", folder.getFullPathName().toRawUTF8(), "tmpfs", MS_NOSUID | MS_NODEV, "size=4m,mode=0755") == 0;
    }

    FullDisk::~FullDisk()
    {
        // MNT_DETACH takes the mount out of the tree even while a file in it is still open.
        if (mounted)
            ::umount2 (folder.getFullPathName().toRawUTF8(), MNT_DETACH);
        if (limited)
        {
            // The limit is read again so that the hard limit goes back unchanged; only the soft
            // one was lowered.
            rlimit limit {};
            ::getrlimit (RLIMIT_FSIZE, &limit);
            limit.rlim_cur = (rlim_t) previousCurrent;
            ::setrlimit (RLIMIT_FSIZE, &limit);
            // Restored after the limit, so that no write meets the low limit with the old handler
            // in place.
            std::signal (SIGXFSZ, previousHandler);
        }
    }

    void FullDisk::fill (juce::int64 room)
    {
        if (! mounted)
        {
            rlimit limit {};
            ::getrlimit (RLIMIT_FSIZE, &limit);
            previousCurrent = (juce::int64) limit.rlim_cur;
            // Ignored, SIGXFSZ no longer ends the process by default, and a write past the limit
            // fails with EFBIG.
            previousHandler = std::signal (SIGXFSZ, SIG_IGN);
            // This limit caps the size of each file the process writes, in any folder, and not
            // their sum. A soft limit may not exceed the hard one, hence the minimum.
            limit.rlim_cur = std::min ((rlim_t) room, limit.rlim_max);
            limited = ::setrlimit (RLIMIT_FSIZE, &limit) == 0;
            if (! limited)
                ADD_FAILURE() << "cannot limit the file size: " << std::strerror (errno);
            return;
        }

        const auto filler = folder.getChildFile (fillerName).getFullPathName();
        const int fd = ::open (filler.toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
        {
            ADD_FAILURE() << "cannot make the filler: " << std::strerror (errno);
            return;
        }
        std::vector<char> chunk (4096, 'f');
        off_t size = 0;
        for (;;)
        {
            const auto n = ::write (fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            // A write may be cut short as space runs out, so the bytes really written are added
            // up.
            size += n;
        }
        const off_t page = 4096;
        // Room is given in whole pages, rounded up: 5000 bytes become 2 pages, 8192 bytes, and 0
        // stays 0.
        const off_t freed = (off_t) ((room + page - 1) / page) * page;
        if (::ftruncate (fd, std::max<off_t> (0, size - freed)) != 0)
            ADD_FAILURE() << "cannot make room: " << std::strerror (errno);
        ::fsync (fd);
        ::close (fd);
    }

    std::map<juce::String, juce::String> filesBelow (const juce::File& folder)
    {
        std::map<juce::String, juce::String> files;
        listBelow (folder, folder, files);
        return files;
    }

    // With a and b before, and a altered and c new afterwards, a refusal that gave a message
    // yields "lost b; changed a; left c".
    juce::String refusalVerdict (bool refused, const juce::String& message, const std::map<juce::String, juce::String>& before,
                                 const std::map<juce::String, juce::String>& after)
    {
        juce::StringArray wrong;
        if (! refused)
            wrong.add ("reported success");
        else if (message.trim().isEmpty())
            wrong.add ("refused without a message");

        juce::StringArray lost, changed, added;
        for (const auto& [path, bytes] : before)
        {
            const auto now = after.find (path);
            if (now == after.end())
                lost.add (path);
            else if (now->second != bytes)
                changed.add (path);
        }
        for (const auto& [path, bytes] : after)
            if (before.count (path) == 0)
                added.add (path);
        if (! lost.isEmpty())
            wrong.add ("lost " + lost.joinIntoString (", "));
        if (! changed.isEmpty())
            wrong.add ("changed " + changed.joinIntoString (", "));
        if (! added.isEmpty())
            wrong.add ("left " + added.joinIntoString (", "));
        return wrong.isEmpty() ? refusedNothingLost : wrong.joinIntoString ("; ");
    }
}
