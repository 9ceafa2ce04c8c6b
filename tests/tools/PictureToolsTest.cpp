// The tools that draw pictures into files (the gallery, the microscope's and the product's artwork) on a disk
// that fills up: each file is written in full or not at all, and the first that cannot be ends the run with
// exit code 1 and the reason.
#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/RenderTool.h"

#include <cstring>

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
