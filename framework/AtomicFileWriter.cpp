#include "framework/AtomicFileWriter.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
    juce::String reason (int error) { return juce::String (std::strerror (error)); }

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

    /** A fresh name beside the file for keeping it while files committed with it are put in place: not the
        writer's temporary pattern, so that should the process be killed meanwhile, nothing clears it as a
        stale temporary file (it may be the only copy of the user's file). */
    juce::File keptName (const juce::File& file, juce::Random& random)
    {
        return file.getSiblingFile ("." + (file.getFileName().getNumBytesAsUTF8() > 200 ? juce::String ("sulcato") : file.getFileName())
                                    + ".kept-" + juce::String::toHexString (random.nextInt64()).paddedLeft ('0', temporaryDigits));
    }

    /** Takes the writer's lock on a temporary file it holds open: while it is held, no other writer takes
        the file for one a killed process left behind. False only when another holds it; a file system
        without locks leaves the file unlocked (and so never cleared by another writer). */
    bool lockTemporary (int fd)
    {
        return ::flock (fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
    }

    /** Removes the temporary files of earlier writes to this target that nobody holds any more (a process
        killed between making one and committing it): regular files of the writer's own name pattern whose
        lock can be taken. A link of that name, or anything else, is left alone. */
    void removeStaleTemporaries (const juce::File& resolved)
    {
        const auto folder = resolved.getParentDirectory();
        const auto prefix = temporaryPrefix (resolved.getFileName());
        juce::StringArray stale;
        if (DIR* dir = ::opendir (folder.getFullPathName().toRawUTF8()))
        {
            while (const auto* entry = ::readdir (dir))
            {
                const auto name = juce::String::fromUTF8 (entry->d_name);
                if (name.startsWith (prefix) && AtomicFileWriter::isTemporaryFileName (name))
                    stale.add (name);
            }
            ::closedir (dir);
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
    juce::HeapBlock<char> buffer;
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

    juce::Random random;
    int e = 0;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        temporary = temporaryName (resolved, random);
        fd = ::open (temporary.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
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
    // The lock stays until the temporary file is renamed or removed, past the close that commit checks.
    lockHolder = ::dup (fd);

    // A replaced file keeps its permission bits (a private file stays private); set-user-ID, set-group-ID
    // and sticky bits are not copied onto a file this program made. Should the bits not take, the write
    // fails rather than leave the file more open, or otherwise different, than the one it replaces.
    struct stat info;
    if (::stat (resolved.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode))
    {
        const auto wanted = info.st_mode & 0777;
        if (::fchmod (fd, wanted) != 0)
        {
            const int chmodError = errno;
            struct stat made;
            if (::fstat (fd, &made) != 0 || (made.st_mode & 07777) != wanted)
                fail ("cannot keep the permissions of " + target.getFullPathName(), chmodError);
        }
    }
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
        struct stat info;
        if (::fsync (fd) != 0)
            fail ("cannot write " + target.getFullPathName(), errno);
        else if (::fstat (fd, &info) != 0)
            fail ("cannot write " + target.getFullPathName(), errno);
        else if ((juce::int64) info.st_size != end)
            error = "cannot write " + target.getFullPathName() + ": " + juce::String ((juce::int64) info.st_size) + " of "
                    + juce::String (end) + " bytes reached the disk";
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
    temporary = juce::File();
    releaseLock();
    committed = true;
    syncFolder (resolved.getParentDirectory());
    return true;
}

juce::Result AtomicFileWriter::commit()
{
    if (auto finished = finish(); finished.failed())
        return finished;
    return place() ? juce::Result::ok() : juce::Result::fail (error);
}

juce::Result AtomicFileWriter::commitTogether (std::initializer_list<AtomicFileWriter*> writers)
{
    auto result = juce::Result::ok();
    for (auto* writer : writers)
        if (result.wasOk())
            result = writer->finish();

    // Each file a rename replaces is kept under a temporary name of its own until every rename went
    // through, so that one failing part way puts back what the renames before it replaced.
    struct Placed
    {
        AtomicFileWriter* writer;
        juce::File kept; // the replaced file, or none when there was none
    };
    std::vector<Placed> placed;
    juce::String notPutBack;
    for (auto* writer : writers)
    {
        if (result.failed())
            break;
        juce::File kept;
        const auto& file = writer->resolved;
        struct stat info;
        if (::lstat (file.getFullPathName().toRawUTF8(), &info) == 0)
        {
            int keepError = 0;
            kept = keepAside (file, keepError);
            if (kept == juce::File())
            {
                writer->fail ("cannot keep " + writer->target.getFullPathName() + " until the files written with it are in place", keepError);
                writer->removeTemporary();
                result = juce::Result::fail (writer->error);
                break;
            }
        }
        if (writer->place())
        {
            placed.push_back ({ writer, kept });
            continue;
        }
        result = juce::Result::fail (writer->error);
        if (kept == juce::File())
            break;
        if (file.exists())
            ::unlink (kept.getFullPathName().toRawUTF8()); // a second link: the file never left its place
        else if (::rename (kept.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) != 0)
        {
            const int renameError = errno;
            notPutBack << "; " << writer->target.getFullPathName() << " is in " << kept.getFullPathName()
                       << " and could not be put back: " << reason (renameError);
        }
    }

    if (result.failed())
    {
        auto message = result.getErrorMessage() + notPutBack;
        for (auto p = placed.rbegin(); p != placed.rend(); ++p)
        {
            const auto& file = p->writer->resolved;
            const bool undone = p->kept != juce::File()
                                    ? ::rename (p->kept.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0
                                    : ::unlink (file.getFullPathName().toRawUTF8()) == 0;
            const int undoError = undone ? 0 : errno;
            if (! undone)
                message << "; " << p->writer->target.getFullPathName() << " was replaced and could not be put back: " << reason (undoError);
            p->writer->committed = false;
        }
        for (auto* writer : writers)
            writer->abandon();
        return juce::Result::fail (message);
    }
    for (const auto& p : placed)
        if (p.kept != juce::File())
            ::unlink (p.kept.getFullPathName().toRawUTF8());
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
