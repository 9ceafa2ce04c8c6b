#include "framework/OutsideFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OutsideFile
{
namespace
{
    /** The reason for a call that failed: a path that names nothing does not exist, which is no failure of the
        system's; anything else is, in its words. */
    juce::String describeFailure (const char* what, int error, bool& bySystem)
    {
        bySystem = error != ENOENT && error != ENOTDIR;
        if (! bySystem)
            return "does not exist";
        return juce::String (what) + " (" + juce::String (std::strerror (error)) + ")";
    }

    /** Why a file of this mode is not read; empty for a regular file. */
    juce::String describeMode (mode_t mode)
    {
        if (S_ISREG (mode))
            return {};
        if (S_ISDIR (mode))
            return "is a folder, not a regular file";
        if (S_ISFIFO (mode))
            return "is a named pipe, not a regular file";
        if (S_ISCHR (mode) || S_ISBLK (mode))
            return "is a device, not a regular file";
        if (S_ISSOCK (mode))
            return "is a socket, not a regular file";
        return "is not a regular file";
    }

    /** Why the file must not be read, without opening it; empty for a regular file. */
    juce::String examine (const juce::File& file, bool& bySystem)
    {
        bySystem = false;
        if (file.getFullPathName().isEmpty())
            return "has no name";
        struct stat s {};
        if (::stat (file.getFullPathName().toRawUTF8(), &s) != 0)
            return describeFailure ("cannot be examined", errno, bySystem);
        return describeMode (s.st_mode);
    }

    /** An open descriptor of a regular file; closes it. */
    class Descriptor
    {
    public:
        Descriptor() = default;
        explicit Descriptor (int d) : fd (d) {}
        ~Descriptor()
        {
            if (fd >= 0)
                ::close (fd);
        }
        Descriptor (const Descriptor&) = delete;
        Descriptor& operator= (const Descriptor&) = delete;

        int get() const noexcept { return fd; }

    private:
        int fd = -1;
    };

    /** Opens the file for reading, or gives the reason. Checked before (a pipe's open would block, a
        device's may act) and after (it may have been replaced in between): O_NONBLOCK keeps the open of a
        pipe put there meanwhile from blocking, and the descriptor's own type decides. */
    std::unique_ptr<Descriptor> openRegular (const juce::File& file, juce::String& whyNot, bool& bySystem)
    {
        whyNot = examine (file, bySystem);
        if (whyNot.isNotEmpty())
            return {};

        const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0)
        {
            whyNot = describeFailure ("cannot be opened", errno, bySystem);
            return {};
        }
        auto descriptor = std::make_unique<Descriptor> (fd);

        struct stat opened {};
        if (::fstat (fd, &opened) != 0)
        {
            whyNot = describeFailure ("cannot be examined", errno, bySystem);
            return {};
        }
        whyNot = describeMode (opened.st_mode);
        if (whyNot.isNotEmpty())
            return {};

        // Reads of a regular file never block; the flag only mattered for the open.
        const int flags = ::fcntl (fd, F_GETFL);
        if (flags != -1)
            ::fcntl (fd, F_SETFL, flags & ~O_NONBLOCK);
        return descriptor;
    }

    /** Up to numBytes, fewer only at the end of the file; -1 on an error. */
    juce::int64 readFully (int fd, void* dest, size_t numBytes)
    {
        size_t done = 0;
        while (done < numBytes)
        {
            const auto got = ::read (fd, static_cast<char*> (dest) + done, numBytes - done);
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return -1;
            if (got == 0)
                break;
            done += (size_t) got;
        }
        return (juce::int64) done;
    }

    class Stream final : public juce::InputStream
    {
    public:
        explicit Stream (std::unique_ptr<Descriptor> d) : descriptor (std::move (d)) {}

        juce::int64 getTotalLength() override
        {
            struct stat s {};
            return ::fstat (descriptor->get(), &s) == 0 ? (juce::int64) s.st_size : -1;
        }

        bool isExhausted() override { return position >= getTotalLength(); }

        int read (void* destBuffer, int maxBytesToRead) override
        {
            if (maxBytesToRead <= 0)
                return 0;
            const auto got = readFully (descriptor->get(), destBuffer, (size_t) maxBytesToRead);
            if (got <= 0)
                return 0;
            position += got;
            return (int) got;
        }

        juce::int64 getPosition() override { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            if (newPosition < 0)
                return false;
            if (::lseek (descriptor->get(), (off_t) newPosition, SEEK_SET) != (off_t) newPosition)
                return false;
            position = newPosition;
            return true;
        }

    private:
        std::unique_ptr<Descriptor> descriptor;
        juce::int64 position = 0;
    };
}

juce::String describeSize (juce::uint64 bytes)
{
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0)
        return juce::String ((juce::int64) (bytes >> 20)) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0)
        return juce::String ((juce::int64) (bytes >> 10)) + " KB";
    return juce::String ((juce::int64) bytes) + " bytes";
}

juce::String checkRegular (const juce::File& file)
{
    bool bySystem = false;
    return examine (file, bySystem);
}

bool readWhole (const juce::File& file, size_t maxBytes, juce::MemoryBlock& bytes, juce::String& whyNot, bool* bySystem)
{
    bytes.reset();
    bool ignored = false;
    auto& failedBySystem = bySystem != nullptr ? *bySystem : ignored;
    const auto descriptor = openRegular (file, whyNot, failedBySystem);
    if (descriptor == nullptr)
        return false;

    const auto tooLarge = "is larger than " + describeSize (maxBytes);
    struct stat s {};
    if (::fstat (descriptor->get(), &s) != 0)
        s.st_size = 0;
    if ((juce::uint64) std::max<off_t> (0, s.st_size) > maxBytes)
    {
        whyNot = tooLarge;
        return false;
    }

    // One byte more than allowed tells a file at the limit from a larger one. The size it reports sets
    // the first allocation; what it holds decides.
    constexpr size_t chunk = 64 * 1024;
    const size_t limit = maxBytes + 1;
    size_t capacity = std::min (limit, std::max (chunk, (size_t) std::max<off_t> (0, s.st_size) + 1));
    bytes.setSize (capacity, false);
    size_t total = 0;
    for (;;)
    {
        if (total == capacity)
        {
            capacity = std::min (limit, capacity * 2);
            bytes.setSize (capacity, false);
        }
        const auto wanted = capacity - total;
        const auto got = readFully (descriptor->get(), static_cast<char*> (bytes.getData()) + total, wanted);
        if (got < 0)
        {
            const int error = errno;
            bytes.reset();
            whyNot = describeFailure ("cannot be read", error, failedBySystem);
            return false;
        }
        total += (size_t) got;
        if (total > maxBytes)
        {
            bytes.reset();
            whyNot = tooLarge;
            return false;
        }
        if ((size_t) got < wanted)
            break;
    }
    bytes.setSize (total, false);
    whyNot.clear();
    return true;
}

std::unique_ptr<juce::InputStream> open (const juce::File& file, juce::String& whyNot)
{
    bool bySystem = false;
    auto descriptor = openRegular (file, whyNot, bySystem);
    if (descriptor == nullptr)
        return {};
    return std::make_unique<Stream> (std::move (descriptor));
}
}
