// The one writer of every file the product writes: in full or not at all, on a disk that fills up, through a
// link, never into a device, FIFO or socket.
#include "framework/AtomicFileWriter.h"

#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
    using testsupport::filesBelow;
    using testsupport::refusalVerdict;

    juce::String bytesOf (int count, char c = 'x') { return juce::String::repeatedString (juce::String::charToString (c), count); }

    mode_t modeOf (const juce::File& f)
    {
        struct stat info {};
        ::lstat (f.getFullPathName().toRawUTF8(), &info);
        return info.st_mode;
    }

    /** Writes text through the stream form as an audio file writer does: a header, the body, then the header
        again over the first bytes. */
    juce::Result writeThroughStream (const juce::File& target, const juce::String& body)
    {
        AtomicFileWriter writer (target);
        {
            auto stream = writer.createStream();
            if (stream == nullptr)
                return writer.commit();
            stream->writeString ("HEAD-0");
            stream->writeText (body, false, false, nullptr);
            stream->setPosition (0);
            stream->writeString ("HEAD-1");
        }
        return writer.commit();
    }

    /** The handles this process holds on the folder or anything in it that a program it starts would
        inherit (no close-on-exec), as "fd -> path". */
    juce::StringArray inheritedHandlesInto (const juce::File& folder)
    {
        juce::StringArray inherited;
        const auto root = folder.getFullPathName();
        if (DIR* dir = ::opendir ("/proc/self/fd"))
        {
            const int own = ::dirfd (dir);
            while (const auto* entry = ::readdir (dir))
            {
                const int fd = std::atoi (entry->d_name);
                if (entry->d_name[0] == '.' || fd == own)
                    continue;
                const auto path = juce::File ("/proc/self/fd").getChildFile (entry->d_name).getLinkedTarget().getFullPathName();
                if ((path == root || path.startsWith (root + "/")) && (::fcntl (fd, F_GETFD) & FD_CLOEXEC) == 0)
                    inherited.add (juce::String (fd) + " -> " + path);
            }
            ::closedir (dir);
        }
        return inherited;
    }

    /** Sets the writer's test hook for one scope. */
    struct AfterEachRename
    {
        explicit AfterEachRename (std::function<void (int)> hook) { AtomicFileWriter::afterRenameForTests = std::move (hook); }
        ~AfterEachRename() { AtomicFileWriter::afterRenameForTests = nullptr; }
    };

    class AtomicFileWriterTest : public ::testing::Test
    {
    protected:
        juce::File folder = testsupport::makeTemporaryFolder ("atomic");
        juce::File target = folder.getChildFile ("settings.conf");
    };
}

TEST_F (AtomicFileWriterTest, ReplacesTheFileKeepingItsPermissionsAndLeavesNothingElse)
{
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "first").wasOk());
    EXPECT_EQ (target.loadFileAsString(), "first");

    ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), 0600), 0);
    ASSERT_TRUE (AtomicFileWriter::writeText (target, "second").wasOk());
    EXPECT_EQ (target.loadFileAsString(), "second");
    EXPECT_EQ (modeOf (target) & 07777, 0600u) << "a private file stays private";

    ASSERT_TRUE (writeThroughStream (target, bytesOf (200000)).wasOk());
    juce::MemoryBlock written;
    ASSERT_TRUE (target.loadFileAsData (written));
    ASSERT_EQ (written.getSize(), 200007u);
    EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), 8), std::string ("HEAD-1\0x", 8)) << "the header was rewritten in place";
    EXPECT_EQ (written[200006], 'x');

    // Dropped on the floor: no commit, or an abandon, keeps the old file and leaves no temporary file.
    {
        AtomicFileWriter writer (target);
        writer.write ("never", 5);
        EXPECT_TRUE (writer.getTemporaryFile().existsAsFile());
    }
    {
        AtomicFileWriter writer (target);
        writer.write ("never", 5);
        writer.abandon();
        EXPECT_TRUE (writer.commit().failed());
    }
    juce::MemoryBlock kept;
    target.loadFileAsData (kept);
    EXPECT_TRUE (kept == written);
    EXPECT_EQ (filesBelow (folder).size(), 1u) << "no temporary file left";
}

TEST_F (AtomicFileWriterTest, AReplacedFileKeepsItsPermissionBitsAndNeverASetIdOrStickyBit)
{
    struct Row
    {
        mode_t before, after;
    };
    const Row rows[] { { 0600, 0600 }, { 0640, 0640 }, { 04755, 0755 }, { 02750, 0750 }, { 01644, 0644 }, { 07777, 0777 } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String::toHexString ((int) row.before));
        ASSERT_TRUE (target.replaceWithText ("old"));
        ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), row.before), 0);
        ASSERT_TRUE (AtomicFileWriter::writeText (target, "new").wasOk());
        EXPECT_EQ (modeOf (target) & 07777, row.after);
    }
}

TEST_F (AtomicFileWriterTest, AFileIsPrivateWhileWrittenAndTakesItsPermissionBitsOnlyAsItLands)
{
    // Under umask 0 a file made open stays readable to every user from its creation: another user who opens
    // it meanwhile reads the whole file through that handle later, whatever is done to its bits.
    struct Row
    {
        int before; // -1: no file there
        mode_t umask, after;
    };
    const Row rows[] { { 0644, 0, 0644 }, { 0600, 0, 0600 }, { 0640, 022, 0640 }, { -1, 0, 0666 }, { -1, 022, 0644 }, { -1, 077, 0600 } };
    const auto previousUmask = ::umask (022);
    for (const auto& row : rows)
    {
        SCOPED_TRACE ((row.before < 0 ? juce::String ("no file") : juce::String::formatted ("%04o", row.before))
                      + juce::String::formatted (", umask %04o", (unsigned) row.umask));
        target.deleteFile();
        if (row.before >= 0)
        {
            ASSERT_TRUE (target.replaceWithText ("old"));
            ASSERT_EQ (::chmod (target.getFullPathName().toRawUTF8(), (mode_t) row.before), 0);
        }
        ::umask (row.umask);
        {
            AtomicFileWriter writer (target);
            const auto temporary = writer.getTemporaryFile();
            EXPECT_EQ (modeOf (temporary) & 07777, 0600u) << "as made";
            {
                auto stream = writer.createStream();
                ASSERT_NE (stream, nullptr);
                stream->writeString (bytesOf (100000));
            }
            EXPECT_EQ (modeOf (temporary) & 07777, 0600u) << "with every byte in";
            ASSERT_TRUE (writer.commit().wasOk());
        }
        EXPECT_EQ (modeOf (target) & 07777, row.after);
    }
    ::umask (previousUmask);
}

TEST_F (AtomicFileWriterTest, NoHandleTheWriterHoldsIsInheritedByAProgramItsProcessStarts)
{
    // An inherited handle on a temporary file keeps its lock for as long as the program runs, so a killed
    // writer's file survives the next write.
    const auto report = folder.getChildFile ("report.html");
    AtomicFileWriter a (target), b (report);
    {
        auto stream = a.createStream();
        ASSERT_NE (stream, nullptr);
        stream->writeString ("settings");
        EXPECT_EQ (inheritedHandlesInto (folder), juce::StringArray()) << "while written";
    }
    ASSERT_TRUE (b.write ("report", 6));
    bool looked = false;
    const AfterEachRename hook ([&] (int) {
        looked = true;
        EXPECT_EQ (inheritedHandlesInto (folder), juce::StringArray()) << "while committed together";
    });
    ASSERT_TRUE (AtomicFileWriter::commitTogether ({ &a, &b }).wasOk());
    EXPECT_TRUE (looked);
}

TEST_F (AtomicFileWriterTest, ATemporaryFileLeftByAKilledWriterGoesWithTheNextWriteOfItsTarget)
{
    ASSERT_TRUE (target.replaceWithText ("old"));
    const auto put = [this] (const juce::String& name)
    {
        const auto f = folder.getChildFile (name);
        EXPECT_TRUE (f.replaceWithText ("left behind"));
        return f;
    };
    const auto stale = put (".settings.conf.tmp-0123456789abcdef");
    // Another file's, names that only look alike, and a link of the very pattern are no leftovers of
    // this target's writes.
    const juce::File kept[] { put (".presets.conf.tmp-0123456789abcdef"), put (".settings.conf.tmp-0123456789abcde"),
                              put (".settings.conf.tmp-0123456789abcdeg"), put ("settings.conf.tmp-0123456789abcdef"),
                              put (".settings.conf.tmp-0123456789abcdef.bak"), folder.getChildFile (".settings.conf.tmp-fedcba9876543210") };
    ASSERT_TRUE (target.createSymbolicLink (kept[5], true));

    // A writer still at work holds its file: a second writer of the same target leaves it alone.
    AtomicFileWriter working (target);
    ASSERT_TRUE (working.write ("the working writer's", 20));
    EXPECT_FALSE (stale.exists()) << "the working writer cleared it";
    ASSERT_TRUE (stale.replaceWithText ("left behind again"));

    ASSERT_TRUE (AtomicFileWriter::writeText (target, "new").wasOk());
    EXPECT_FALSE (stale.exists());
    for (const auto& f : kept)
        EXPECT_TRUE (f.exists() || f.isSymbolicLink()) << f.getFileName();
    EXPECT_TRUE (working.getTemporaryFile().existsAsFile());
    EXPECT_TRUE (working.commit().wasOk());
    EXPECT_EQ (target.loadFileAsString(), "the working writer's");

    // Copies and packages leave out every writer's temporary files, and only those.
    for (const auto& f : kept)
        EXPECT_EQ (AtomicFileWriter::isTemporaryFileName (f.getFileName()), f == kept[0] || f == kept[5]) << f.getFileName();
    EXPECT_TRUE (AtomicFileWriter::isTemporaryFileName (stale.getFileName()));
}

TEST_F (AtomicFileWriterTest, FilesCommittedTogetherReplaceTheirTargetsAllOrNone)
{
    const auto first = folder.getChildFile ("cut.wav"), second = folder.getChildFile ("report.html");
    enum class Fault
    {
        none,
        firstCutShort,   // its bytes did not all reach the disk: nothing is renamed
        secondCutShort,
        secondVanished,  // its rename fails after the first one's went through: the first is put back
    };
    struct Row
    {
        const char* name;
        Fault fault;
        bool firstExisted;
    };
    const Row rows[] {
        { "both written", Fault::none, true },
        { "both written, neither there before", Fault::none, false },
        { "the first cut short", Fault::firstCutShort, true },
        { "the second cut short", Fault::secondCutShort, true },
        { "the second's rename fails", Fault::secondVanished, true },
        { "the second's rename fails, the first was not there before", Fault::secondVanished, false },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        for (const auto& f : { first, second })
            f.deleteFile();
        if (row.firstExisted)
        {
            ASSERT_TRUE (first.replaceWithText ("the earlier render"));
            ASSERT_TRUE (second.replaceWithText ("its report"));
        }
        const auto before = filesBelow (folder);

        AtomicFileWriter a (first), b (second);
        ASSERT_TRUE (a.write ("the new render", 14) && b.write ("the new report", 14));
        if (row.fault == Fault::firstCutShort || row.fault == Fault::secondCutShort)
        {
            ASSERT_EQ (::truncate ((row.fault == Fault::firstCutShort ? a : b).getTemporaryFile().getFullPathName().toRawUTF8(), 3), 0);
        }
        if (row.fault == Fault::secondVanished)
        {
            ASSERT_TRUE (b.getTemporaryFile().deleteFile());
        }

        const auto result = AtomicFileWriter::commitTogether ({ &a, &b });
        if (row.fault == Fault::none)
        {
            ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
            EXPECT_EQ (filesBelow (folder), (std::map<juce::String, juce::String> { { "cut.wav", "the new render" },
                                                                                    { "report.html", "the new report" } }));
            continue;
        }
        EXPECT_EQ (refusalVerdict (result.failed(), result.getErrorMessage(), before, filesBelow (folder)), testsupport::refusedNothingLost);
        EXPECT_TRUE (result.getErrorMessage().contains ((row.fault == Fault::firstCutShort ? first : second).getFullPathName()))
            << result.getErrorMessage();
        EXPECT_TRUE (a.commit().failed() && b.commit().failed()) << "abandoned, both";
    }
}

TEST_F (AtomicFileWriterTest, AFullDiskFailsTheWriteAndKeepsTheOldFile)
{
    struct Row
    {
        const char* name;
        juce::int64 room;
        bool stream;
    };
    // Room for all but the last few KB is the case a writer that checks only its last error misses.
    const Row rows[] {
        { "full disk", 0, false },
        { "room for one page", 4096, false },
        { "room for all but the end", 60 * 1024, false },
        { "full disk, stream", 0, true },
        { "room for one page, stream", 4096, true },
        { "room for all but the end, stream", 60 * 1024, true },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto disk = folder.getChildFile (row.name);
        ASSERT_TRUE (disk.createDirectory().wasOk());
        testsupport::FullDisk full (disk);
        const auto file = disk.getChildFile ("presets.conf");
        ASSERT_TRUE (AtomicFileWriter::writeText (file, "the user's presets").wasOk());
        const auto before = filesBelow (disk);

        full.fill (row.room);
        const auto body = bytesOf (64 * 1024);
        const auto result = row.stream ? writeThroughStream (file, body) : AtomicFileWriter::writeText (file, body);
        EXPECT_EQ (refusalVerdict (result.failed(), result.getErrorMessage(), before, filesBelow (disk)), testsupport::refusedNothingLost)
            << full.describe();
        EXPECT_TRUE (result.getErrorMessage().contains (file.getFullPathName())) << result.getErrorMessage();
    }
}

TEST_F (AtomicFileWriterTest, ALinkIsWrittenThroughAndWhatIsNoRegularFileIsNeverOpened)
{
    const auto real = folder.getChildFile ("real.conf");
    real.replaceWithText ("old");
    const auto link = folder.getChildFile ("link.conf");
    ASSERT_TRUE (real.createSymbolicLink (link, true));
    ASSERT_TRUE (AtomicFileWriter::writeText (link, "through the link").wasOk());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_EQ (real.loadFileAsString(), "through the link");

    // A link to nothing yet makes the file it names; a chain of links is followed to its end.
    const auto dangling = folder.getChildFile ("dangling.conf"), chain = folder.getChildFile ("chain.conf");
    ASSERT_TRUE (folder.getChildFile ("made.conf").createSymbolicLink (dangling, true));
    ASSERT_TRUE (dangling.createSymbolicLink (chain, true));
    ASSERT_TRUE (AtomicFileWriter::writeText (chain, "made").wasOk());
    EXPECT_EQ (folder.getChildFile ("made.conf").loadFileAsString(), "made");
    EXPECT_TRUE (dangling.isSymbolicLink() && chain.isSymbolicLink());

    // Never opened: a FIFO (opening it to write would wait for a reader for ever), a socket, a folder, a
    // device (made only where the test may, as root), and a link to any of them.
    const auto fifo = folder.getChildFile ("fifo"), socket = folder.getChildFile ("socket"), sub = folder.getChildFile ("sub"),
               device = folder.getChildFile ("null"), linkToFifo = folder.getChildFile ("to-fifo");
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0644), 0);
    const int s = ::socket (AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy (address.sun_path, socket.getFullPathName().toRawUTF8(), sizeof (address.sun_path) - 1);
    ASSERT_EQ (::bind (s, reinterpret_cast<sockaddr*> (&address), sizeof (address)), 0);
    ASSERT_TRUE (sub.createDirectory().wasOk());
    const bool haveDevice = ::mknod (device.getFullPathName().toRawUTF8(), S_IFCHR | 0666, makedev (1, 3)) == 0;
    ASSERT_TRUE (fifo.createSymbolicLink (linkToFifo, true));

    for (const auto& f : { fifo, socket, sub, device, linkToFifo })
    {
        if (f == device && ! haveDevice)
            continue;
        SCOPED_TRACE (f.getFileName());
        const auto before = filesBelow (folder);
        const auto type = modeOf (f) & S_IFMT;
        const auto result = AtomicFileWriter::writeText (f, "must not land");
        EXPECT_EQ (refusalVerdict (result.failed(), result.getErrorMessage(), before, filesBelow (folder)), testsupport::refusedNothingLost);
        EXPECT_TRUE (result.getErrorMessage().contains (f.getFullPathName())) << result.getErrorMessage();
        EXPECT_EQ (modeOf (f) & S_IFMT, type);
    }
    ::close (s);

    const auto nowhere = folder.getChildFile ("no such folder/out.conf");
    const auto result = AtomicFileWriter::writeText (nowhere, "x");
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("does not exist")) << result.getErrorMessage();
    EXPECT_FALSE (nowhere.getParentDirectory().exists());
}

TEST_F (AtomicFileWriterTest, AHardKillBetweenTheRenamesLeavesKeptCopiesThatTheNextWritesOfTheirTargetsClear)
{
    const auto wav = folder.getChildFile ("cut.wav"), report = folder.getChildFile ("report.html");
    ASSERT_TRUE (wav.replaceWithText ("the earlier render"));
    ASSERT_TRUE (report.replaceWithText ("its report"));

    // A child killed (as by SIGKILL: nothing runs after) once the first file is in place.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        AtomicFileWriter a (wav), b (report);
        a.write ("the new render", 14);
        b.write ("the new report", 14);
        AtomicFileWriter::afterRenameForTests = [] (int) { ::_exit (0); };
        AtomicFileWriter::commitTogether ({ &a, &b });
        ::_exit (1);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << "killed between the renames";

    // The two files could not be replaced in one step: the new render stands beside the earlier report.
    const auto kept = [this] (const juce::File& of) { return folder.findChildFiles (juce::File::findFiles, false, "." + of.getFileName() + ".kept-*"); };
    EXPECT_EQ (wav.loadFileAsString(), "the new render");
    EXPECT_EQ (report.loadFileAsString(), "its report");
    ASSERT_EQ (kept (wav).size(), 1);
    ASSERT_EQ (kept (report).size(), 1);

    // A kept copy goes with the next write of its target, and only of its target.
    ASSERT_TRUE (AtomicFileWriter::writeText (wav, "a later render").wasOk());
    EXPECT_EQ (kept (wav).size(), 0);
    EXPECT_EQ (kept (report).size(), 1);
    // One whose target is not there is left: where links cannot be made, it is the user's file moved aside.
    const auto reportKept = kept (report)[0];
    ASSERT_TRUE (report.deleteFile());
    ASSERT_TRUE (AtomicFileWriter::writeText (report, "a later report").wasOk());
    EXPECT_EQ (reportKept.loadFileAsString(), "its report");
    ASSERT_TRUE (AtomicFileWriter::writeText (report, "the report after").wasOk());
    EXPECT_EQ (filesBelow (folder), (std::map<juce::String, juce::String> { { "cut.wav", "a later render" }, { "report.html", "the report after" } }));
}

TEST_F (AtomicFileWriterTest, AnExitAtOnceRemovesTheFilesOfTheWritesInProgress)
{
    // A tool stopped during work that looks at no stop request ends there: what its writers were writing goes
    // with it, each target as it was, and what was committed stays.
    ASSERT_TRUE (target.replaceWithText ("as it was"));
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        AtomicFileWriter::noteTemporaryFiles();
        AtomicFileWriter settings (target), report (folder.getChildFile ("report.html")), done (folder.getChildFile ("done.txt"));
        settings.write ("half of it", 10);
        report.write ("half of it", 10);
        done.write ("whole", 5);
        if (done.commit().failed())
            ::_exit (1);
        AtomicFileWriter::exitRemovingTemporaryFiles (7);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 7);
    EXPECT_EQ (filesBelow (folder), (std::map<juce::String, juce::String> { { "settings.conf", "as it was" }, { "done.txt", "whole" } }));
}

TEST_F (AtomicFileWriterTest, AStreamWithNoMemoryForItsBufferThrowsRatherThanWritingThroughNothing)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory takes more address space than the limit here leaves";
#endif
    // Under a memory limit the stream's buffer came back null, and its first write crashed (SIGSEGV) where every
    // other allocation that fails throws std::bad_alloc, which a tool turns into its message and exit code.
    const pid_t child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        AtomicFileWriter writer (target);
        // No more address space than the child has, and every free block of 4 kB taken: what is left holds a
        // stream object, but not its buffer.
        std::vector<void*> taken;
        taken.reserve (1 << 20);
        long pages = 0;
        if (std::FILE* statm = std::fopen ("/proc/self/statm", "r"))
        {
            if (std::fscanf (statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose (statm);
        }
        rlimit limit {};
        ::getrlimit (RLIMIT_AS, &limit);
        limit.rlim_cur = (rlim_t) pages * (rlim_t) ::sysconf (_SC_PAGESIZE);
        if (pages == 0 || ::setrlimit (RLIMIT_AS, &limit) != 0)
            ::_exit (3);
        while (taken.size() < taken.capacity())
            if (void* block = std::malloc (4096))
                taken.push_back (block);
            else
                break;
        try
        {
            auto stream = writer.createStream();
            stream->write ("x", 1);
        }
        catch (const std::bad_alloc&)
        {
            ::_exit (0);
        }
        ::_exit (2);
    }
    int status = 0;
    ASSERT_EQ (::waitpid (child, &status, 0), child);
    ASSERT_FALSE (WIFSIGNALED (status)) << "ended by signal " << WTERMSIG (status);
    EXPECT_EQ (WEXITSTATUS (status), 0) << "2: the buffer was had after all; 3: no limit could be set";
}

TEST_F (AtomicFileWriterTest, AnotherWriteOfTheSameFileMeanwhileLeavesTheCommitEverythingItNeedsToPutBack)
{
    // A second render to the same output starting up (its writer clears what it takes for left-over files)
    // while the first commits; the first's second rename then fails, and the replaced output must go back.
    const auto wav = folder.getChildFile ("cut.wav"), report = folder.getChildFile ("report.html");
    ASSERT_TRUE (wav.replaceWithText ("the earlier render"));
    ASSERT_TRUE (report.replaceWithText ("its report"));
    const auto before = filesBelow (folder);

    AtomicFileWriter a (wav), b (report);
    ASSERT_TRUE (a.write ("the new render", 14) && b.write ("the new report", 14));
    const AfterEachRename hook ([&] (int renamesDone) {
        if (renamesDone != 1)
            return;
        AtomicFileWriter another (wav);
        EXPECT_TRUE (another.getStatus().wasOk());
        EXPECT_TRUE (b.getTemporaryFile().deleteFile());
    });
    const auto result = AtomicFileWriter::commitTogether ({ &a, &b });
    EXPECT_EQ (refusalVerdict (result.failed(), result.getErrorMessage(), before, filesBelow (folder)), testsupport::refusedNothingLost)
        << result.getErrorMessage();
}

TEST_F (AtomicFileWriterTest, ACommitTogetherWaitsForAFolderAnotherProgramHoldsOnlyUntilItsBoundOrAStop)
{
    // Anyone who may open the folder may hold its lock (`flock -s FOLDER sleep 600`): the commit waited as
    // long as they held it, and no signal could end the wait.
    const auto wav = folder.getChildFile ("cut.wav"), report = folder.getChildFile ("report.html");
    ASSERT_TRUE (wav.replaceWithText ("the earlier render"));
    ASSERT_TRUE (report.replaceWithText ("its report"));
    const auto before = filesBelow (folder);
    const int holder = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE (holder, 0);
    ASSERT_EQ (::flock (holder, LOCK_SH), 0);

    struct Row
    {
        const char* name;
        bool stopOnceWaiting;
        int maxWaitMs; // where the stop must end the wait, a bound that only a wait the stop missed reaches
        const char* said;
    };
    const Row rows[] {
        { "held past the wait", false, 1, "another program holds the folder " },
        { "stopped while waiting", true, 60 * 1000, "stopped while waiting for the folder " },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        AtomicFileWriter a (wav), b (report);
        ASSERT_TRUE (a.write ("the new render", 14) && b.write ("the new report", 14));
        std::atomic<int> waits { 0 };
        const auto result = AtomicFileWriter::commitTogether (
            { &a, &b }, [&] { return row.stopOnceWaiting && waits > 0; }, [&] (const juce::File& held) {
                EXPECT_EQ (held, folder);
                ++waits;
            },
            row.maxWaitMs);
        EXPECT_EQ (refusalVerdict (result.failed(), result.getErrorMessage(), before, filesBelow (folder)), testsupport::refusedNothingLost)
            << result.getErrorMessage();
        EXPECT_TRUE (result.getErrorMessage().contains (row.said + folder.getFullPathName())) << result.getErrorMessage();
        EXPECT_LE (waits.load(), 1) << "said once";
    }

    // Let go, the folder is taken at once.
    ::close (holder);
    AtomicFileWriter a (wav), b (report);
    ASSERT_TRUE (a.write ("the new render", 14) && b.write ("the new report", 14));
    ASSERT_TRUE (AtomicFileWriter::commitTogether ({ &a, &b }, [] { return true; }, nullptr, 0).wasOk());
    EXPECT_EQ (filesBelow (folder), (std::map<juce::String, juce::String> { { "cut.wav", "the new render" }, { "report.html", "the new report" } }));
}
