// The demo programme's generator as ./scripts/run.sh runs it: a whole WAV file, or on a disk that fills up the
// earlier file as it was (or none) and a failure that says why.
#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ReadAudioFile.h"
#include "tests/tools/RenderTool.h"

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
