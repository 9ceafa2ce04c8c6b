/*
 * Tests how OutsideFile treats paths it does not control: regular files and links to them are
 * read, while other kinds are refused with a reason. The fixture's helpers create real pipes,
 * links, sockets and files in a temporary folder, and the first test sends each through
 * checkRegular, readWhole and open, expecting the same reason from all three. The second test
 * covers readWhole's byte limit, with files that do and do not report their size, and the wording
 * of sizes.
 */
#include "framework/OutsideFile.h"
#include "tests/support/TestSupport.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace
{
// GoogleTest builds a new fixture object for each test, so the folder initialiser runs again every
// time.
struct OutsideFileTest : ::testing::Test
{
    juce::File folder = testsupport::makeTemporaryFolder ("outside-file");

    // deleteRecursively does not follow symbolic links by default, so the link to /dev/zero is
    // removed without touching the device.
    void TearDown() override { folder.deleteRecursively(); }

    juce::File fifo (const char* name)
    {
        const auto f = folder.getChildFile (name);
        // The helpers return a value, so they use EXPECT: a failing ASSERT returns without one,
        // which compiles only in void functions.
        EXPECT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0);
        return f;
    }

    juce::File link (const char* name, const juce::File& target)
    {
        const auto f = folder.getChildFile (name);
        EXPECT_TRUE (target.createSymbolicLink (f, true));
        return f;
    }

    juce::File socket (const char* name)
    {
        const auto f = folder.getChildFile (name);
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and the last byte is left out of the copy, so the path stays
        // terminated.
        std::strncpy (address.sun_path, f.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
        const int s = ::socket (AF_UNIX, SOCK_STREAM, 0);
        // bind creates the entry in the folder, and it outlives the descriptor, so the socket can
        // be closed at once and still be found by its path.
        EXPECT_EQ (::bind (s, (const sockaddr*) &address, sizeof (address)), 0);
        ::close (s);
        return f;
    }

    juce::File file (const char* name, const juce::String& content)
    {
        const auto f = folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText (content));
        return f;
    }
};
}

TEST_F (OutsideFileTest, OnlyRegularFilesAreReadAndNothingElseIsOpened)
{
    const auto regular = file ("settings.conf", "<QuorvaneLabs/>");
    struct Case
    {
        const char* name;
        juce::File file;
        const char* why; // empty: read
    };
    const Case cases[] = {
        { "a regular file", regular, "" },
        { "a link to a regular file", link ("link.conf", regular), "" },
        // A named pipe nobody writes: open() would block for good.
        { "a named pipe", fifo ("pipe.conf"), "is a named pipe, not a regular file" },
        { "a link to a named pipe", link ("pipe-link.conf", folder.getChildFile ("pipe.conf")), "is a named pipe, not a regular file" },
        // A device that never ends: reading it whole would take all memory.
        { "a link to /dev/zero", link ("zero.conf", juce::File ("/dev/zero")), "is a device, not a regular file" },
        { "a socket", socket ("socket.conf"), "is a socket, not a regular file" },
        { "a folder", folder, "is a folder, not a regular file" },
        { "nothing", folder.getChildFile ("missing.conf"), "does not exist" },
        { "a dangling link", link ("dangling.conf", folder.getChildFile ("gone")), "does not exist" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (OutsideFile::checkRegular (c.file), c.why);

        juce::MemoryBlock bytes;
        juce::String why;
        EXPECT_EQ (OutsideFile::readWhole (c.file, 1024, bytes, why), juce::String (c.why).isEmpty());
        EXPECT_EQ (why, c.why);
        // A refused file must leave the block empty.
        EXPECT_EQ (bytes.toString(), juce::String (c.why).isEmpty() ? "<QuorvaneLabs/>" : "");

        const auto stream = OutsideFile::open (c.file, why);
        EXPECT_EQ (stream != nullptr, juce::String (c.why).isEmpty());
        EXPECT_EQ (why, c.why);
        if (stream != nullptr)
        {
            EXPECT_EQ (stream->getTotalLength(), 15);
            // The content is 15 bytes; skipping the 4 of "<Quo" leaves the 11 of "rvaneLabs/>".
            EXPECT_TRUE (stream->setPosition (4));
            EXPECT_EQ (stream->readEntireStreamAsString(), "rvaneLabs/>");
            EXPECT_TRUE (stream->isExhausted());
        }
    }
}

TEST_F (OutsideFileTest, AFileIsReadWholeUpToItsLimitCountedAsItIsRead)
{
    const juce::String content = juce::String::repeatedString ("x", 1000);
    const auto f = file ("big.conf", content);
    juce::MemoryBlock bytes;
    juce::String why;
    EXPECT_TRUE (OutsideFile::readWhole (f, 1000, bytes, why)) << why;
    EXPECT_EQ (bytes.getSize(), 1000u);
    EXPECT_FALSE (OutsideFile::readWhole (f, 999, bytes, why));
    EXPECT_EQ (why, "is larger than 999 bytes");
    // The block still held 1000 bytes from the read before, so a size of 0 shows that a failed
    // read clears it.
    EXPECT_EQ (bytes.getSize(), 0u);

    // A regular file that reports no size still counts as what it holds.
    const juce::File status ("/proc/self/status");
    // The checks below depend on this: with a reported size of 0, the limit of 10 can only be
    // noticed while reading.
    ASSERT_EQ (status.getSize(), 0);
    EXPECT_TRUE (OutsideFile::readWhole (status, 1 << 20, bytes, why)) << why;
    EXPECT_TRUE (bytes.toString().contains ("Name:"));
    EXPECT_FALSE (OutsideFile::readWhole (status, 10, bytes, why));
    EXPECT_EQ (why, "is larger than 10 bytes");

    // A larger file comes back byte for byte.
    const auto large = folder.getChildFile ("large.bin");
    juce::MemoryBlock pattern (300 * 1024);
    // 7 and 256 share no factor, so each run of 256 bytes holds every byte value once, zero
    // included.
    for (size_t i = 0; i < pattern.getSize(); ++i)
        pattern[i] = (char) (i * 7);
    ASSERT_TRUE (large.replaceWithData (pattern.getData(), pattern.getSize()));
    EXPECT_TRUE (OutsideFile::readWhole (large, 16 << 20, bytes, why)) << why;
    EXPECT_TRUE (bytes == pattern);

    // Units are steps of 1024: 262144 bytes are 256 KB.
    EXPECT_EQ (OutsideFile::describeSize (256 * 1024), "256 KB");
    EXPECT_EQ (OutsideFile::describeSize (16 << 20), "16 MB");
}
