// The demo programme's generator as ./scripts/run.sh runs it: a whole WAV file, or on a disk that fills up or
// on a stop signal the earlier file as it was (or none) and a failure that says why.
#include "framework/AtomicFileWriter.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ReadAudioFile.h"
#include "tests/tools/RenderTool.h"
#include "tests/tools/ToolRun.h"

#include <csignal>

#include <sys/wait.h>

TEST (DemoProgramme, WritesTheWholeProgrammeOrLeavesTheEarlierFileAsItWas)
{
    const auto disk = testsupport::makeTemporaryFolder ("demo-programme");
    const auto file = disk.getChildFile ("demo-programme.wav");
    struct Row
    {
        const char* name;
        bool earlier;     // an earlier programme lies at the name
        juce::int64 room; // -1: the disk is not filled
    };
    const Row rows[] {
        { "room enough", true, -1 },
        { "full disk", true, 0 },
        { "nearly full disk", true, 200 * 1024 }, // of its 3.4 MB
        { "nearly full disk, no file before", false, 200 * 1024 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        testsupport::FullDisk full (disk);
        if (row.earlier)
        {
            ASSERT_TRUE (file.replaceWithText ("an earlier programme"));
        }
        const auto before = testsupport::filesBelow (disk);
        if (row.room >= 0)
            full.fill (row.room);

        const auto run = rendertool::runProgram (SULCATO_DEMO_PROGRAMME_BINARY, { file.getFullPathName() });
        if (row.room < 0)
        {
            ASSERT_EQ (run.exitCode, 0) << run.output;
            double rate = 0.0;
            const auto audio = readAudioFile (file, rate);
            EXPECT_EQ (rate, 48000.0);
            EXPECT_EQ (audio.getNumChannels(), 2);
            EXPECT_EQ (audio.getNumSamples(), 12 * 48000) << "four sections of 3 s";
            EXPECT_EQ (testsupport::filesBelow (disk).size(), 1u) << "no temporary file left";
        }
        else
        {
            EXPECT_EQ (testsupport::refusalVerdict (run.exitCode != 0, run.output, before, testsupport::filesBelow (disk)),
                       testsupport::refusedNothingLost)
                << full.describe() << ": " << run.output;
            EXPECT_TRUE (run.output.contains (file.getFullPathName())) << run.output;
        }
        file.deleteFile();
    }
}

TEST (DemoProgramme, SignalsStopTheWriteWithTheirExitCodeAndLeaveTheEarlierFileAsItWas)
{
    // It was the one tool without the shared stop handling: a signal while it wrote killed it with its hidden
    // temporary file left in the output folder.
    const auto folder = testsupport::makeTemporaryFolder ("demo-programme");
    const auto whole = folder.getChildFile ("whole.wav");
    ASSERT_EQ (rendertool::runProgram (SULCATO_DEMO_PROGRAMME_BINARY, { whole.getFullPathName() }).exitCode, 0);

    struct Row
    {
        const char* name;
        int signalNumber;
        int exitCode; // 0: the signal passes it by and it writes its whole programme
        bool earlier; // an earlier programme lies at the name
        bool nohup;   // started through nohup, which ignores SIGHUP for it
    };
    const Row rows[] { { "SIGINT", SIGINT, 130, true, false },
                       { "SIGTERM", SIGTERM, 143, true, false },
                       { "SIGHUP", SIGHUP, 129, false, false },
                       { "SIGPIPE", SIGPIPE, 141, false, false },
                       // A signal ignored from the start was caught all the same: a render run through nohup
                       // stopped when its terminal closed.
                       { "SIGHUP through nohup", SIGHUP, 0, true, true } };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto out = folder.getChildFile (row.name);
        const auto file = out.getChildFile ("demo-programme.wav");
        // The signal comes while the tool is held in its write, the part of its file written so far shorter
        // than the whole; a run that the hold finds past its last block proves nothing and is run again.
        bool caughtWriting = false;
        for (int attempt = 0; attempt < 50 && ! caughtWriting; ++attempt)
        {
            ASSERT_TRUE (out.deleteRecursively() && out.createDirectory().wasOk());
            if (row.earlier)
            {
                ASSERT_TRUE (file.replaceWithText ("an earlier programme"));
            }
            const auto before = testsupport::filesBelow (out);

            juce::StringArray args { file.getFullPathName() };
            if (row.nohup)
                args.insert (0, SULCATO_DEMO_PROGRAMME_BINARY);
            rendertool::ToolRun run (row.nohup ? "/usr/bin/nohup" : SULCATO_DEMO_PROGRAMME_BINARY, args,
                                     folder.getChildFile (juce::String (row.name) + ".txt"), out);
            ASSERT_TRUE (run.running());
            ASSERT_TRUE (run.waitForCreation()) << "it never began to write: " << run.said();
            if (! run.pause())
                continue;
            const auto made = out.findChildFiles (juce::File::findFiles, false, ".*");
            caughtWriting = made.size() == 1 && AtomicFileWriter::isTemporaryFileName (made[0].getFileName())
                            && made[0].getSize() < whole.getSize();
            run.signal (row.signalNumber);
            run.resume();
            ASSERT_TRUE (run.waitForEnd (20)) << "it went on after the signal";
            if (! caughtWriting)
                continue;

            EXPECT_FALSE (WIFSIGNALED (run.status)) << "ended by the signal itself instead of stopping";
            EXPECT_EQ (WIFEXITED (run.status) ? WEXITSTATUS (run.status) : -1, row.exitCode) << run.said();
            if (row.exitCode == 0)
            {
                juce::MemoryBlock written, expected;
                EXPECT_TRUE (file.loadFileAsData (written) && whole.loadFileAsData (expected) && written == expected) << "the whole programme";
                EXPECT_EQ (testsupport::filesBelow (out).size(), 1u) << "nothing beside it";
            }
            else
            {
                EXPECT_TRUE (run.said().contains ("sulcato-demo-programme: interrupted")) << run.said();
                EXPECT_EQ (testsupport::filesBelow (out), before) << "the earlier file as it was (or none), nothing beside it";
            }
        }
        EXPECT_TRUE (caughtWriting) << "no run was held before its last block";
    }
}
