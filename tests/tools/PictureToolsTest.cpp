// The tools that draw pictures into files (the gallery, the microscope's and the product's artwork) on a disk
// that fills up: each file is written in full or not at all, and the first that cannot be ends the run with
// exit code 1 and the reason; a stop signal ends the run likewise; the artwork's comparison reads only what
// is a file.
#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/RenderTool.h"
#include "tests/tools/ToolRun.h"
#include "tools/artwork/Artwork.h"

#include <csignal>
#include <cstring>
#include <functional>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using rendertool::ToolRun;

TEST (PictureTools, AFullDiskEndsTheRunWithTheReasonAndLeavesNoCutFile)
{
    // Today's gallery said "6 pictures" with exit code 0 over two cut PNGs; the microscope's tool left cut
    // and empty images (or crashed inside JUCE's JPEG writer).
    struct Row
    {
        const char* name;
        const char* binary;
        std::function<juce::StringArray (const juce::File&)> args;
        juce::int64 room;   // room for the first file or more, not for all
        const char* lastFile; // the last file the tool writes, there before (and to be kept)
    };
    const auto galleryArgs = [] (const juce::File& out) { return juce::StringArray { "--out", out.getFullPathName(), "--only", "LookAndFeelNakedButton" }; };
    const auto artArgs = [] (const juce::File& out) { return juce::StringArray { out.getFullPathName() }; };
    const auto artworkArgs = [] (const juce::File& out) { return juce::StringArray { "--out", out.getFullPathName(), "--only", "leds" }; };
    const Row rows[] {
        { "gallery, full", SULCATO_GALLERY_BINARY, galleryArgs, 0, "ui/LookAndFeelNakedButtonSymbol@1.5.png" },
        { "gallery, room for one picture", SULCATO_GALLERY_BINARY, galleryArgs, 48 * 1024, "ui/LookAndFeelNakedButtonSymbol@1.5.png" },
        { "microscope art, full", SULCATO_MICROSCOPE_ART_BINARY, artArgs, 0, "stickerTexture.png" },
        { "microscope art, room for one picture", SULCATO_MICROSCOPE_ART_BINARY, artArgs, 100 * 1024, "stickerTexture.png" },
        { "artwork, full", SULCATO_ARTWORK_BINARY, artworkArgs, 0, "led150.png" },
        { "artwork, room for one picture", SULCATO_ARTWORK_BINARY, artworkArgs, 12 * 1024, "led150.png" },
    };
    const auto folder = testsupport::makeTemporaryFolder ("picture-tools");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // What the tool writes given room.
        const auto roomy = folder.getChildFile (row.name).getChildFile ("roomy");
        ASSERT_TRUE (roomy.createDirectory().wasOk());
        const auto made = rendertool::runProgram (row.binary, row.args (roomy));
        ASSERT_EQ (made.exitCode, 0) << made.output;
        const auto whole = testsupport::filesBelow (roomy);
        ASSERT_EQ (whole.count (row.lastFile), 1u);

        const auto disk = folder.getChildFile (row.name).getChildFile ("disk");
        ASSERT_TRUE (disk.createDirectory().wasOk());
        testsupport::FullDisk full (disk);
        const auto earlier = disk.getChildFile (row.lastFile);
        ASSERT_TRUE (earlier.getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (earlier.replaceWithText ("an earlier picture"));
        full.fill (row.room);

        const auto run = rendertool::runProgram (row.binary, row.args (disk));
        EXPECT_EQ (run.exitCode, 1) << run.output;
        EXPECT_TRUE (run.output.contains (std::strerror (full.isMounted() ? ENOSPC : EFBIG))) << full.describe() << ": " << run.output;
        EXPECT_FALSE (run.output.contains (" in " + disk.getFullPathName())) << "no count of files written";
        for (const auto& [path, bytes] : testsupport::filesBelow (disk))
        {
            if (path == row.lastFile)
                EXPECT_EQ (bytes, "an earlier picture") << "kept";
            else
                EXPECT_TRUE (whole.count (path) == 1 && whole.at (path) == bytes) << path << " is cut or no file of the tool's";
        }
    }
}

TEST (PictureTools, ControlCharactersInTheOutputFolderAreShownEscaped)
{
    // The gallery and the artwork tool printed their output folder raw, in their last line and in the reason
    // a file could not be written: escape sequences in its name acted on the terminal.
    const auto folder = testsupport::makeTemporaryFolder ("picture-tools");
    const auto out = folder.getChildFile (juce::String::fromUTF8 ("out\x1b]0;owned\x07\x1b[2J\r"));
    const auto shown = folder.getFullPathName() + "/out\\x1b]0;owned\\x07\\x1b[2J\\r";
    struct Row
    {
        const char* name;
        const char* binary;
        juce::StringArray args;
        const char* firstFile; // made a folder where the tool cannot write it
        int exitCode;
        juce::String said;
    };
    const Row rows[] {
        { "gallery", SULCATO_GALLERY_BINARY, { "--only", "LookAndFeelNakedButton" }, nullptr, 0, "6 pictures in " + shown + "\n" },
        { "gallery, a file it cannot write", SULCATO_GALLERY_BINARY, { "--only", "LookAndFeelNakedButton" }, "ui/LookAndFeelNakedButton@1.0.png", 1,
          "sulcato-gallery: " + shown + "/ui/LookAndFeelNakedButton@1.0.png is a folder\n" },
        { "artwork", SULCATO_ARTWORK_BINARY, { "--only", "leds" }, nullptr, 0, "3 files in " + shown + "\n" },
        { "artwork, a file it cannot write", SULCATO_ARTWORK_BINARY, { "--only", "leds" }, "led100.png", 1,
          "sulcato-artwork: " + shown + "/led100.png is a folder\n" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (out.deleteRecursively() && out.createDirectory().wasOk());
        if (row.firstFile != nullptr)
        {
            ASSERT_TRUE (out.getChildFile (row.firstFile).createDirectory().wasOk());
        }
        auto args = row.args;
        args.addArray ({ "--out", out.getFullPathName() });
        const auto run = rendertool::runProgram (row.binary, args);
        EXPECT_EQ (run.exitCode, row.exitCode) << run.output.replace ("\x1b", "ESC");
        EXPECT_TRUE (run.output.contains (row.said)) << run.output.replace ("\x1b", "ESC");
        for (auto p = run.output.getCharPointer(); ! p.isEmpty(); ++p)
            ASSERT_TRUE (*p == '\n' || ! (*p < 0x20 || (*p >= 0x7f && *p <= 0x9f))) << "control character " << (int) *p;
    }
}

TEST (PictureTools, SignalsStopTheRunWithTheirExitCodeAndLeaveNoCutFile)
{
    // Ctrl-C was swallowed (JUCE's handler only notes it for a message loop these tools do not run): the gallery
    // drew on for minutes, the artwork tools finished with exit code 0; SIGTERM and SIGHUP killed them.
    struct Tool
    {
        const char* name;
        const char* binary;
        std::function<juce::StringArray (const juce::File&)> args;
    };
    const Tool tools[] {
        { "sulcato-gallery", SULCATO_GALLERY_BINARY,
          [] (const juce::File& out) { return juce::StringArray { "--out", out.getFullPathName(), "--only", "LookAndFeelCustom" }; } },
        { "sulcato-artwork", SULCATO_ARTWORK_BINARY, [] (const juce::File& out) { return juce::StringArray { "--out", out.getFullPathName() }; } },
        { "sulcato-microscope-art", SULCATO_MICROSCOPE_ART_BINARY, [] (const juce::File& out) { return juce::StringArray { out.getFullPathName() }; } },
    };
    const std::pair<const char*, int> signals[] { { "SIGINT", SIGINT }, { "SIGTERM", SIGTERM }, { "SIGHUP", SIGHUP } };
    const auto folder = testsupport::makeTemporaryFolder ("picture-tools");
    for (const auto& tool : tools)
    {
        const auto whole = folder.getChildFile (tool.name).getChildFile ("whole");
        ASSERT_TRUE (whole.createDirectory().wasOk());
        const auto made = rendertool::runProgram (tool.binary, tool.args (whole));
        ASSERT_EQ (made.exitCode, 0) << tool.name << ": " << made.output;
        const auto wholeFiles = testsupport::filesBelow (whole);

        for (const auto& [signalName, signalNumber] : signals)
        {
            SCOPED_TRACE (juce::String (tool.name) + ", " + signalName);
            const auto out = folder.getChildFile (tool.name).getChildFile (signalName);
            ASSERT_TRUE (out.createDirectory().wasOk());
            ToolRun run (tool.binary, tool.args (out), folder.getChildFile (tool.name).getChildFile (juce::String (signalName) + ".txt"), out);
            ASSERT_TRUE (run.running());
            // Signalled once it writes its first picture (the gallery makes its folder for it first).
            ASSERT_TRUE (run.waitForCreation()) << "it never began to write: " << run.said();
            run.signal (signalNumber);
            if (! run.waitForEnd (20))
            {
                ADD_FAILURE() << "it went on after the signal";
                continue;
            }
            EXPECT_FALSE (WIFSIGNALED (run.status)) << "ended by the signal itself instead of stopping";
            EXPECT_EQ (WIFEXITED (run.status) ? WEXITSTATUS (run.status) : -1, 128 + signalNumber) << run.said();
            EXPECT_TRUE (run.said().contains (juce::String (tool.name) + ": interrupted")) << run.said();
            for (const auto& [path, bytes] : testsupport::filesBelow (out))
                EXPECT_TRUE (wholeFiles.count (path) == 1 && wholeFiles.at (path) == bytes) << path << " is cut or no file of the tool's";
        }
    }
}

TEST (PictureTools, TheGalleryTakesASignalFromItsStart)
{
    // A SIGINT in the gallery's first milliseconds killed it with its settings folder left behind in the
    // temporary folder, or met JUCE's own handler and was swallowed. The signal comes as the first thing the
    // gallery makes, that folder, appears.
    const auto folder = testsupport::makeTemporaryFolder ("picture-tools");
    const auto temporary = folder.getChildFile ("tmp"), out = folder.getChildFile ("out");
    ASSERT_TRUE (temporary.createDirectory().wasOk());
    ToolRun run (SULCATO_GALLERY_BINARY, { "--out", out.getFullPathName(), "--only", "LookAndFeelNakedButton" },
                 folder.getChildFile ("messages.txt"), temporary, { "TMPDIR=" + temporary.getFullPathName() });
    ASSERT_TRUE (run.running());
    ASSERT_TRUE (run.waitForCreation()) << "it made no settings folder: " << run.said();
    run.signal (SIGINT);
    ASSERT_TRUE (run.waitForEnd (60)) << "it went on after the signal";
    EXPECT_FALSE (WIFSIGNALED (run.status)) << "ended by the signal itself instead of stopping";
    EXPECT_EQ (WIFEXITED (run.status) ? WEXITSTATUS (run.status) : -1, 130) << run.said();
    EXPECT_TRUE (run.said().contains ("sulcato-gallery: interrupted")) << run.said();
    const auto left = temporary.findChildFiles (juce::File::findFilesAndDirectories, false);
    EXPECT_TRUE (left.isEmpty()) << "left behind: " << left[0].getFileName();
    EXPECT_FALSE (out.exists()) << "it drew on";
}

TEST (PictureTools, TheArtworkComparisonReadsOnlyACommittedFileThatIsAFileOfBoundedSize)
{
    // A named pipe in a committed file's place held the comparison for good, and a link to /dev/zero was read
    // until the memory ran out.
    const auto folder = testsupport::makeTemporaryFolder ("picture-tools");
    const auto committed = folder.getChildFile ("committed"), out = folder.getChildFile ("out");
    const juce::StringArray args { "--out", out.getFullPathName(), "--compare", committed.getFullPathName(), "--only", "header" };
    ASSERT_TRUE (committed.createDirectory().wasOk());
    ASSERT_EQ (rendertool::runProgram (SULCATO_ARTWORK_BINARY, { "--out", committed.getFullPathName(), "--only", "header" }).exitCode, 0);

    struct Row
    {
        const char* name;
        std::function<void (const juce::File&)> put; // in the place of logomark.path
        int exitCode;
        juce::String said;
    };
    juce::MemoryBlock kept;
    ASSERT_TRUE (committed.getChildFile ("logomark.path").loadFileAsData (kept));
    const auto path = committed.getChildFile ("logomark.path").getFullPathName();
    const Row rows[] {
        { "the committed file", [&kept] (const juce::File& f) { ASSERT_TRUE (f.replaceWithData (kept.getData(), kept.getSize())); }, 0, {} },
        { "a named pipe", [] (const juce::File& f) { ASSERT_EQ (::mkfifo (f.getFullPathName().toRawUTF8(), 0600), 0); }, 1,
          "logomark.path cannot be compared: the committed file " + path + " is a named pipe, not a regular file\n" },
        { "a link to /dev/zero", [] (const juce::File& f) { ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (f, true)); }, 1,
          "logomark.path cannot be compared: the committed file " + path + " is a device, not a regular file\n" },
        { "a file larger than the limit",
          [] (const juce::File& f) {
              ASSERT_TRUE (f.create().wasOk());
              ASSERT_EQ (::truncate (f.getFullPathName().toRawUTF8(), (off_t) artwork::maxCommittedFileBytes + 1), 0);
          },
          1, "logomark.path cannot be compared: the committed file " + path + " is larger than 64 MB\n" },
        { "no file", [] (const juce::File&) {}, 1, "logomark.path has no committed file\n" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = committed.getChildFile ("logomark.path");
        ASSERT_TRUE (file.deleteFile());
        row.put (file);

        ToolRun run (SULCATO_ARTWORK_BINARY, args, folder.getChildFile ("said.txt"));
        ASSERT_TRUE (run.running());
        if (! run.waitForEnd (60))
        {
            ADD_FAILURE() << "it hung or its memory grew past 1 GB";
            continue;
        }
        EXPECT_EQ (WIFEXITED (run.status) ? WEXITSTATUS (run.status) : -1, row.exitCode) << run.said();
        EXPECT_TRUE (run.said().contains (row.said)) << run.said();
        EXPECT_FALSE (run.said().contains ("titleline.path")) << "the others compare as before: " << run.said();
    }
}
