#include "framework/AtomicFileWriter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String reason (int error) { return juce::String (std::strerror (error)); }

    /** The temporary files of this process's writers, once a tool asks for them (exitRemovingTemporaryFiles). */
    struct Temporaries
    {
        std::atomic<bool> noted { false };
        // Recursive: a thread that fails while it holds it (its memory ran out) may still exit through it.
        std::recursive_mutex lock;
        std::vector<std::string> paths;
    };

    Temporaries& temporaries()
    {
        static Temporaries t;
        return t;
    }

    void forgetTemporary (const juce::File& file)
    {
        auto& t = temporaries();
        if (! t.noted)
            return;
        const std::lock_guard<std::recursive_mutex> held (t.lock);
        const auto path = file.getFullPathName().toStdString();
        t.paths.erase (std::remove (t.paths.begin(), t.paths.end(), path), t.paths.end());
    }

    std::string parentOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        if (slash == std::string::npos)
            return ".";
        return slash == 0 ? "/" : path.substr (0, slash);
    }

    std::string nameOf (const std::string& path)
    {
        const auto slash = path.find_last_of ('/');
        return slash == std::string::npos ? path : path.substr (slash + 1);
    }

    /** The real path of the folder a path lies in, ending in '/' (the kernel resolves a link's relative
        target from the folder the link lies in, whatever path led there). */
    std::string realFolderOf (const std::string& path)
    {
        char real[PATH_MAX];
        std::string folder = ::realpath (parentOf (path).c_str(), real) != nullptr ? std::string (real) : parentOf (path);
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        return folder;
    }

    void syncFolder (const juce::File& folder)
    {
        // Makes the rename itself durable; some file systems cannot sync a folder, which costs only that.
        const int dir = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0)
        {
            ::fsync (dir);
            ::close (dir);
        }
    }

    constexpr int maxLinkHops = 40;
    constexpr size_t streamBufferBytes = 64 * 1024;
    constexpr int temporaryDigits = 16;
    constexpr long folderRetryNanoseconds = 10 * 1000 * 1000;

    /** The start of the temporary names of writes to a file of this name: hidden, beside it, under a name
        nobody else uses; long names are shortened to stay within the file system's limit. */
    juce::String temporaryPrefix (const juce::String& fileName)
    {
        return "." + (fileName.getNumBytesAsUTF8() > 200 ? juce::String ("sulcato") : fileName) + ".tmp-";
    }

    /** A fresh name of the writer's pattern beside the file. */
    juce::File temporaryName (const juce::File& file, juce::Random& random)
    {
        return file.getSiblingFile (temporaryPrefix (file.getFileName())
                                    + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', temporaryDigits));
    }

    juce::String keptPrefix (const juce::String& fileName)
    {
        return "." + (fileName.getNumBytesAsUTF8() > 200 ? juce::String ("sulcato") : fileName) + ".kept-";
    }

    /** A fresh name beside the file for keeping it while files committed with it are put in place: not the
        writer's temporary pattern, so that the clearing of stale temporary files never takes it (where links
        cannot be made it is the user's file itself, moved aside). */
    juce::File keptName (const juce::File& file, juce::Random& random)
    {
        return file.getSiblingFile (keptPrefix (file.getFileName())
                                    + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', temporaryDigits));
    }

    /** Whether a name is one of keptName's for a file of this name. */
    bool isKeptCopyName (const juce::String& name, const juce::String& fileName)
    {
        const auto prefix = keptPrefix (fileName);
        const auto digits = name.substring (prefix.length());
        return name.startsWith (prefix) && digits.length() == temporaryDigits && digits.containsOnly ("0123456789abcdef");
    }

    /** The permission bits a file made now gets (0666 less the umask), read without changing the umask,
        which another thread may be relying on; none when it cannot be read. */
    std::optional<mode_t> newFileMode()
    {
        const int fd = ::open ("/proc/self/status", O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return std::nullopt;
        char text[4096];
        const auto length = ::read (fd, text, sizeof (text) - 1);
        ::close (fd);
        if (length <= 0)
            return std::nullopt;
        text[length] = 0;
        const char* line = std::strstr (text, "\nUmask:");
        if (line == nullptr)
            return std::nullopt;
        char* end = nullptr;
        const auto mask = std::strtoul (line + 7, &end, 8);
        if (end == line + 7 || mask > 0777)
            return std::nullopt;
        return (mode_t) (0666 & ~mask);
    }

    /** An exclusive flock on a folder, held while files committed together are put in place in it, so that
        two commits of the same files never interleave their renames, and a kept copy found while nobody holds
        it is known to be left over. */
    class FolderLock
    {
    public:
        /** Opens the folder; error() says why it could not be (a folder one may write in but not read). */
        explicit FolderLock (const juce::File& f) : folder (f)
        {
            fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            openError = fd < 0 ? errno : 0;
        }
        ~FolderLock()
        {
            if (fd >= 0)
                ::close (fd);
        }

        int error() const { return openError; }
        const juce::File& getFolder() const { return folder; }

        /** The folder's identity, so that a folder reached by two paths is locked once. */
        std::pair<dev_t, ino_t> identity() const
        {
            struct stat info {};
            ::fstat (fd, &info);
            return { info.st_dev, info.st_ino };
        }

        /** One try without waiting: 0 when held now, EWOULDBLOCK while another holds it, else why it cannot
            be locked. */
        int tryLock()
        {
            if (fd < 0)
                return openError;
            int r;
            while ((r = ::flock (fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR)
            {
            }
            return r == 0 ? 0 : errno;
        }

    private:
        juce::File folder;
        int fd = -1, openError = 0;
        JUCE_DECLARE_NON_COPYABLE (FolderLock)
    };

    juce::Result cannotLock (const juce::File& folder, int error)
    {
        return juce::Result::fail ("cannot lock the folder " + folder.getFullPathName() + " to put files written together in place together ("
                                   + reason (error) + (error == EACCES ? ": a folder you may write in but not read" : "") + ")");
    }

    /** Takes every folder's lock, in the order of their identities (so that commits of overlapping sets
        never wait for each other in a circle). A folder another program holds is tried again every few
        milliseconds: flock itself cannot be given a deadline, nor be left by a signal whose handler restarts
        calls, and anyone who may open a folder may hold its lock for as long as they like. Fails, saying why,
        when a folder cannot be locked, when it is still held after maxWaitMs, or when stopRequested. */
    juce::Result lockAll (std::vector<std::unique_ptr<FolderLock>>& locks, const std::function<bool()>& stopRequested,
                          const std::function<void (const juce::File&)>& waiting, int maxWaitMs)
    {
        std::sort (locks.begin(), locks.end(), [] (const auto& a, const auto& b) { return a->identity() < b->identity(); });
        const auto start = std::chrono::steady_clock::now();
        for (auto& lock : locks)
        {
            bool said = false;
            for (;;)
            {
                const int error = lock->tryLock();
                if (error == 0)
                    break;
                const auto name = lock->getFolder().getFullPathName();
                if (error != EWOULDBLOCK)
                    return cannotLock (lock->getFolder(), error);
                if (stopRequested != nullptr && stopRequested())
                    return juce::Result::fail ("stopped while waiting for the folder " + name + ", which another program holds");
                if (std::chrono::steady_clock::now() - start >= std::chrono::milliseconds (maxWaitMs))
                    return juce::Result::fail ("another program holds the folder " + name + " (a lock on it) for longer than "
                                               + juce::String (maxWaitMs / 1000.0, 1).trimCharactersAtEnd ("0").trimCharactersAtEnd (".")
                                               + " s");
                if (! said && waiting != nullptr)
                    waiting (lock->getFolder());
                said = true;
                // A signal ends the sleep early; its handler's request is then seen at once.
                const timespec pause { 0, folderRetryNanoseconds };
                ::nanosleep (&pause, nullptr);
            }
        }
        return juce::Result::ok();
    }

    /** Takes the writer's lock on a temporary file it holds open: while it is held, no other writer takes
        the file for one a killed process left behind. False only when another holds it; a file system
        without locks leaves the file unlocked (and so never cleared by another writer). */
    bool lockTemporary (int fd)
    {
        return ::flock (fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    }

    /** Removes what earlier writes to this target left that nobody holds any more (a process killed between
        making a file and committing it): regular files of the writer's temporary name pattern whose lock can
        be taken, and copies kept aside by a commit of files together that was killed before it cleared them,
        found while no commit holds the folder, and only while the target is there (where links cannot be
        made, a kept copy with no target beside it is the user's file moved aside, and is left for the user).
        A link of those names, or anything else, is left alone. */
    void removeStaleTemporaries (const juce::File& resolved)
    {
        const auto folder = resolved.getParentDirectory();
        const auto fileName = resolved.getFileName();
        const auto prefix = temporaryPrefix (fileName);
        juce::StringArray stale, kept;
        if (DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
        {
            while (const auto* entry = ::readdir (dir))
            {
                const auto name = juce::String::fromUTF8 (entry->d_name);
                if (name.startsWith (prefix) && AtomicFileWriter::isTemporaryFileName (name))
                    stale.add (name);
                else if (isKeptCopyName (name, fileName))
                    kept.add (name);
            }
            ::closedir (dir);
        }
        if (! kept.isEmpty())
        {
            struct stat info;
            FolderLock noCommit (folder);
            if (noCommit.tryLock() == 0 && ::lstat (resolved.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
                for (const auto& name : kept)
                {
                    const auto path = folder.getChildFile (name).getFullPathName();
                    if (::lstat (path.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
                        ::unlink (path.toRawUTF8());
                }
        }
        for (const auto& name : stale)
        {
            const auto path = folder.getChildFile (name).getFullPathName();
            const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat info;
            if (::fstat (fd, &info) == 0 && S_ISREG (info.st_mode) && ::flock (fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink (path.toRawUTF8()); // while locked: a writer that opened it meanwhile finds it gone
            ::close (fd);
        }
    }
}

//==============================================================================
class AtomicFileWriter::Stream : public juce::OutputStream
{
public:
    explicit Stream (AtomicFileWriter& w) : owner (w), buffer (streamBufferBytes) { owner.streamOpen = true; }

    ~Stream() override
    {
        flushBuffer();
        owner.streamOpen = false;
    }

    void flush() override { flushBuffer(); }

    bool setPosition (juce::int64 newPosition) override
    {
        if (newPosition < 0 || ! flushBuffer())
            return false;
        position = newPosition;
        return true;
    }

    juce::int64 getPosition() override { return position; }

    bool write (const void* data, size_t numBytes) override
    {
        if (owner.error.isNotEmpty())
            return false;
        if (buffered + numBytes > streamBufferBytes && ! flushBuffer())
            return false;
        if (numBytes >= streamBufferBytes)
        {
            if (! owner.writeAt (position, data, numBytes))
                return false;
        }
        else
        {
            std::memcpy (buffer.getData() + buffered, data, numBytes);
            buffered += numBytes;
        }
        position += (juce::int64) numBytes;
        return true;
    }

private:
    bool flushBuffer()
    {
        if (buffered == 0)
            return owner.error.isEmpty();
        const auto start = position - (juce::int64) buffered;
        const auto count = buffered;
        buffered = 0;
        return owner.writeAt (start, buffer.getData(), count);
    }

    AtomicFileWriter& owner;
    // Throws (std::bad_alloc) where the memory ran out, as every other allocation does, instead of being null.
    juce::HeapBlock<char, true> buffer;
    size_t buffered = 0;
    juce::int64 position = 0;
};

//==============================================================================
juce::File AtomicFileWriter::resolveTarget (const juce::File& target)
{
    std::string path (target.getFullPathName().toRawUTF8());
    for (int hop = 0; hop < maxLinkHops; ++hop)
    {
        char real[PATH_MAX];
        if (::realpath (path.c_str(), real) != nullptr)
            return juce::File (juce::String::fromUTF8 (real));

        struct stat info;
        if (::lstat (path.c_str(), &info) != 0 || ! S_ISLNK (info.st_mode))
            return juce::File (juce::String::fromUTF8 ((realFolderOf (path) + nameOf (path)).c_str()));

        // A link to nothing (yet): the file it names is the one to make.
        char link[PATH_MAX];
        const auto length = ::readlink (path.c_str(), link, sizeof (link) - 1);
        if (length <= 0)
            break;
        const std::string next (link, (size_t) length);
        path = next[0] == '/' ? next : realFolderOf (path) + next;
    }
    return target;
}

juce::Result AtomicFileWriter::checkTarget (const juce::File& target)
{
    const auto name = target.getFullPathName();
    if (name.isEmpty())
        return juce::Result::fail ("no file was named");

    struct stat info;
    if (::stat (name.toRawUTF8(), &info) == 0)
    {
        if (S_ISDIR (info.st_mode))
            return juce::Result::fail (name + " is a folder");
        if (! S_ISREG (info.st_mode))
            return juce::Result::fail (name + " is not a regular file (a device, FIFO or socket); it is left alone");
        return juce::Result::ok();
    }
    if (errno != ENOENT)
        return juce::Result::fail ("cannot write " + name + ": " + reason (errno));

    const auto resolved = resolveTarget (target);
    if (::lstat (resolved.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode))
        return juce::Result::fail ("cannot write " + name + ": " + reason (ELOOP));
    if (! resolved.getParentDirectory().isDirectory())
        return juce::Result::fail ("the folder of " + name + " does not exist");
    return juce::Result::ok();
}

juce::Result AtomicFileWriter::checkFolderLockable (const juce::File& target)
{
    const FolderLock lock (resolveTarget (target).getParentDirectory());
    return lock.error() == 0 ? juce::Result::ok() : cannotLock (lock.getFolder(), lock.error());
}

//==============================================================================
AtomicFileWriter::AtomicFileWriter (const juce::File& targetFile) : target (targetFile)
{
    if (auto check = checkTarget (target); check.failed())
    {
        error = check.getErrorMessage();
        return;
    }
    resolved = resolveTarget (target);
    removeStaleTemporaries (resolved);

    // Noted as it is made, under the lock that an exit of the process takes to remove it: never left unnoted.
    auto& noted = temporaries();
    std::unique_lock<std::recursive_mutex> noting (noted.lock, std::defer_lock);
    if (noted.noted)
        noting.lock();
    juce::Random random;
    int e = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = temporaryName (resolved, random);
        // Private from the start: no other user may open it while it is written (a handle opened now would
        // read the whole file later); it gets the target's permission bits only once every byte is in.
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        e = errno;
        if (fd < 0 && e != EEXIST)
            break;
        // Another writer clearing stale files may have taken it between the open and the lock (and then
        // removes it): another name.
        struct stat made;
        if (fd >= 0 && (! lockTemporary (fd) || ::fstat (fd, &made) != 0 || made.st_nlink == 0))
        {
            ::close (fd);
            fd = -1;
            e = EEXIST;
        }
    }
    if (fd < 0)
    {
        temporary = juce::File();
        fail ("cannot create a file in " + resolved.getParentDirectory().getFullPathName(), e);
        return;
    }
    if (noting.owns_lock())
        noted.paths.push_back (temporary.getFullPathName().toStdString());
    // The lock stays until the temporary file is renamed or removed, past the close that commit checks; like
    // every handle the writer opens, it is not inherited by a program started meanwhile (which would keep a
    // killed writer's file locked, so uncleared, for as long as it runs).
    lockHolder = ::fcntl (fd, F_DUPFD_CLOEXEC, 0);
}

AtomicFileWriter::~AtomicFileWriter()
{
    jassert (! streamOpen); // a stream outliving its writer would write into a closed handle
    removeTemporary();
}

juce::Result AtomicFileWriter::getStatus() const
{
    return error.isEmpty() ? juce::Result::ok() : juce::Result::fail (error);
}

void AtomicFileWriter::fail (const juce::String& what, int e)
{
    if (error.isEmpty())
        error = what + ": " + reason (e);
}

bool AtomicFileWriter::writeAt (juce::int64 offset, const void* data, size_t numBytes)
{
    if (fd < 0 || committed || error.isNotEmpty())
        return false;
    auto* bytes = static_cast<const char*> (data);
    size_t done = 0;
    while (done < numBytes)
    {
        const auto n = ::pwrite (fd, bytes + done, numBytes - done, (off_t) (offset + (juce::int64) done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
        {
            // A write that takes nothing without an error would loop for ever: count it as a full disk.
            fail ("cannot write " + target.getFullPathName(), n < 0 ? errno : ENOSPC);
            return false;
        }
        done += (size_t) n;
    }
    end = std::max (end, offset + (juce::int64) numBytes);
    return true;
}

bool AtomicFileWriter::write (const void* data, size_t numBytes)
{
    jassert (! streamOpen);
    return writeAt (end, data, numBytes);
}

std::unique_ptr<juce::OutputStream> AtomicFileWriter::createStream()
{
    jassert (! streamOpen);
    if (streamOpen)
        return nullptr;
    return std::make_unique<Stream> (*this);
}

juce::Result AtomicFileWriter::finish()
{
    if (committed)
        return juce::Result::fail ("cannot write " + target.getFullPathName() + ": already written");
    if (streamOpen)
    {
        jassertfalse;
        error = "cannot write " + target.getFullPathName() + ": its stream is still open";
    }
    if (fd >= 0 && error.isEmpty())
    {
        // Every byte is in: the file gets its final permission bits now, before the rename. A replaced file
        // keeps its own (a private file stays private); set-user-ID, set-group-ID and sticky bits are not
        // copied onto a file this program made; a new file gets what the umask leaves of 0666 (private when
        // that cannot be read). Should the bits not take, the write fails rather than leave the file more
        // open, or otherwise different, than the one it replaces.
        struct stat info;
        const auto wanted = ::stat (resolved.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode)
                                ? std::optional<mode_t> (info.st_mode & 0777)
                                : newFileMode();
        const int chmodError = wanted.has_value() && ::fchmod (fd, *wanted) != 0 ? errno : 0;
        if (::fsync (fd) != 0)
            fail ("cannot write " + target.getFullPathName(), errno);
        else if (::fstat (fd, &info) != 0)
            fail ("cannot write " + target.getFullPathName(), errno);
        else if ((juce::int64) info.st_size != end)
            error = "cannot write " + target.getFullPathName() + ": " + juce::String ((juce::int64) info.st_size) + " of "
                    + juce::String (end) + " bytes reached the disk";
        else if (wanted.has_value() && (info.st_mode & 07777) != *wanted)
            fail ("cannot keep the permissions of " + target.getFullPathName(), chmodError != 0 ? chmodError : EPERM);
    }
    if (fd >= 0)
    {
        // Linux releases the handle even when close reports an error; the error still fails the write.
        const int closed = ::close (fd);
        fd = -1;
        if (closed != 0)
            fail ("cannot write " + target.getFullPathName(), errno);
    }
    if (error.isEmpty())
        if (auto check = checkTarget (target); check.failed())
            error = check.getErrorMessage(); // replaced by something else meanwhile
    if (error.isEmpty() && temporary == juce::File())
        error = "cannot write " + target.getFullPathName();

    if (error.isNotEmpty())
    {
        removeTemporary();
        return juce::Result::fail (error);
    }
    return juce::Result::ok();
}

bool AtomicFileWriter::place()
{
    if (::rename (temporary.getFullPathName().toRawUTF8(), resolved.getFullPathName().toRawUTF8()) != 0)
    {
        const int renameError = errno;
        fail ("cannot replace " + target.getFullPathName(), renameError);
        removeTemporary();
        return false;
    }
    forgetTemporary (temporary);
    temporary = juce::File();
    committed = true;
    return true;
}

void AtomicFileWriter::settle()
{
    releaseLock();
    syncFolder (resolved.getParentDirectory());
}

juce::Result AtomicFileWriter::commit()
{
    if (auto finished = finish(); finished.failed())
        return finished;
    if (! place())
        return juce::Result::fail (error);
    settle();
    return juce::Result::ok();
}

std::function<void (int)> AtomicFileWriter::afterRenameForTests;

juce::Result AtomicFileWriter::commitTogether (std::initializer_list<AtomicFileWriter*> writers, const std::function<bool()>& stopRequested,
                                               const std::function<void (const juce::File&)>& waiting, int maxWaitMilliseconds)
{
    auto result = juce::Result::ok();
    for (auto* writer : writers)
        if (result.wasOk())
            result = writer->finish();

    // Two commits of the same files (two renders to one output and report) never interleave their renames:
    // each holds the targets' folders from its first keeping aside to its last rename, so the second's files
    // land whole after the first's. A folder that cannot be locked is refused: unlocked, two commits there
    // could leave one's file beside the other's.
    std::vector<std::unique_ptr<FolderLock>> locks;
    if (result.wasOk())
    {
        std::set<std::pair<dev_t, ino_t>> seen;
        for (auto* writer : writers)
        {
            auto lock = std::make_unique<FolderLock> (writer->resolved.getParentDirectory());
            if (lock->error() == 0 && ! seen.insert (lock->identity()).second)
                continue;
            locks.push_back (std::move (lock));
        }
        result = lockAll (locks, stopRequested, waiting, maxWaitMilliseconds);
    }
    if (result.failed())
    {
        locks.clear();
        for (auto* writer : writers)
            writer->abandon();
        return result;
    }

    // Each file a rename replaces is kept under a name of its own until every rename went through, so that
    // one failing part way puts back what the renames before it replaced. They are all kept before the first
    // rename, and nothing else is done between the renames (syncs, removals and unlocking wait until after
    // the last): a hard kill there, which nothing can undo, meets as short a window as can be.
    struct Placed
    {
        AtomicFileWriter* writer;
        juce::File kept; // the replaced file, or none when there was none
        bool placed = false;
    };
    std::vector<Placed> steps;
    for (auto* writer : writers)
    {
        steps.push_back ({ writer, {} });
        struct stat info;
        if (::lstat (writer->resolved.getFullPathName().toRawUTF8(), &info) != 0)
            continue;
        int keepError = 0;
        steps.back().kept = keepAside (writer->resolved, keepError);
        if (steps.back().kept == juce::File())
        {
            writer->fail ("cannot keep " + writer->target.getFullPathName() + " until the files written with it are in place", keepError);
            result = juce::Result::fail (writer->error);
            break;
        }
    }

    int renamed = 0;
    if (result.wasOk())
        for (auto& step : steps)
        {
            if (! step.writer->place())
            {
                result = juce::Result::fail (step.writer->error);
                break;
            }
            step.placed = true;
            if (afterRenameForTests)
                afterRenameForTests (++renamed);
        }

    juce::String notPutBack;
    if (result.failed())
    {
        // Back as they were, last first: a placed file's kept copy goes back over it (or the file it made
        // goes); a file not placed never left its place unless links could not be made and it was moved.
        for (auto step = steps.rbegin(); step != steps.rend(); ++step)
        {
            const auto& file = step->writer->resolved;
            const auto& kept = step->kept;
            if (! step->placed && kept == juce::File())
                continue;
            bool undone = true;
            if (step->placed)
                undone = kept != juce::File() ? ::rename (kept.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0
                                              : ::unlink (file.getFullPathName().toRawUTF8()) == 0;
            else if (file.exists())
                ::unlink (kept.getFullPathName().toRawUTF8()); // a second link: the file never left its place
            else
                undone = ::rename (kept.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0;
            if (! undone)
            {
                const int undoError = errno;
                notPutBack << "; " << step->writer->target.getFullPathName()
                           << (! step->placed                 ? " is in " + kept.getFullPathName() + " and could not be put back: "
                               : kept != juce::File() ? " was replaced and could not be put back (the replaced file is " + kept.getFullPathName() + "): "
                                                      : " was replaced and could not be put back: ")
                           << reason (undoError);
            }
            step->writer->committed = false;
        }
    }
    else
    {
        for (const auto& step : steps)
            if (step.kept != juce::File())
                ::unlink (step.kept.getFullPathName().toRawUTF8());
    }
    locks.clear();

    if (result.failed())
    {
        for (auto* writer : writers)
            writer->abandon();
        return juce::Result::fail (result.getErrorMessage() + notPutBack);
    }
    for (auto* writer : writers)
        writer->settle();
    return juce::Result::ok();
}

void AtomicFileWriter::abandon()
{
    if (error.isEmpty() && ! committed)
        error = "cannot write " + target.getFullPathName() + ": abandoned";
    removeTemporary();
}

void AtomicFileWriter::removeTemporary()
{
    if (fd >= 0)
    {
        ::close (fd);
        fd = -1;
    }
    if (temporary != juce::File())
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        forgetTemporary (temporary);
        temporary = juce::File();
    }
    releaseLock();
}

void AtomicFileWriter::releaseLock()
{
    if (lockHolder >= 0)
    {
        ::close (lockHolder);
        lockHolder = -1;
    }
}

juce::File AtomicFileWriter::keepAside (const juce::File& file, int& error)
{
    // A second link keeps the file in place; where links cannot be made it is moved aside.
    juce::Random random;
    error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt)
    {
        const auto kept = keptName (file, random);
        if (::link (file.getFullPathName().toRawUTF8(), kept.getFullPathName().toRawUTF8()) == 0)
            return kept;
        error = errno;
        struct stat info;
        if (error == EEXIST || ::lstat (kept.getFullPathName().toRawUTF8(), &info) == 0)
        {
            error = EEXIST;
            continue;
        }
        if (::rename (file.getFullPathName().toRawUTF8(), kept.getFullPathName().toRawUTF8()) == 0)
            return kept;
        error = errno;
    }
    return {};
}

void AtomicFileWriter::noteTemporaryFiles() { temporaries().noted = true; }

void AtomicFileWriter::exitRemovingTemporaryFiles (int status)
{
    // Held to the end: a writer that makes a file meanwhile waits. One that renames or removes its file now
    // finds it gone, or this finds it gone: the target is one file or the other either way.
    auto& t = temporaries();
    t.lock.lock();
    for (const auto& path : t.paths)
        ::unlink (path.c_str());
    ::_exit (status);
}

bool AtomicFileWriter::isTemporaryFileName (const juce::String& name)
{
    const auto mark = name.lastIndexOf (".tmp-");
    const auto digits = name.substring (mark + 5);
    return name.startsWithChar ('.') && mark > 1 && digits.length() == temporaryDigits && digits.containsOnly ("0123456789abcdef");
}

juce::Result AtomicFileWriter::writeFile (const juce::File& target, const void* data, size_t numBytes)
{
    AtomicFileWriter writer (target);
    writer.write (data, numBytes);
    return writer.commit();
}

juce::Result AtomicFileWriter::writeText (const juce::File& target, const juce::String& text)
{
    return writeFile (target, text.toRawUTF8(), text.getNumBytesAsUTF8());
}
