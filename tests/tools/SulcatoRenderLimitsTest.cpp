// sulcato-render under the limits a user or a batch system sets (prlimit, ulimit): little memory, no room for
// another thread, few file descriptors. Every run ends, with its output or a reason, and loses nothing.
#include "framework/SettingsFiles.h"
#include "tests/support/FullDisk.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/RenderTool.h"
#include "tests/tools/ToolRun.h"

#include <csignal>
#include <iterator>

#include <sys/wait.h>

namespace
{
using rendertool::ToolRun;
using rendertool::writeTone;

constexpr juce::int64 mebibyte = 1 << 20;

/** What a run under a limit may end with. */
enum class Outcome
{
    rendered,     ///< exit code 0, the file an unlimited run writes
    refused,      ///< exit code 1 saying `said`, the earlier output as it was
    eitherOfThese ///< one or the other, depending on how much memory the build's code takes
};

class SulcatoRenderLimits : public ::testing::Test
{
protected:
    /** The render tool run through prlimit with `limits` (its options: "--as=N", "--stack=N", "--nofile=N"). */
    std::unique_ptr<ToolRun> startLimited (const juce::StringArray& limits, const juce::StringArray& args, const juce::File& watched = {})
    {
        juce::StringArray command (limits);
        command.add (SULCATO_RENDER_BINARY);
        command.addArray (args);
        return std::make_unique<ToolRun> ("/usr/bin/prlimit", command, folder.getChildFile ("said.txt"), watched);
    }

    /** Hidden files left in a folder (a writer's temporary file). */
    static int hiddenFiles (const juce::File& in) { return in.getNumberOfChildFiles (juce::File::findFiles, ".*"); }

    /** A fresh folder for one run's output, so that one a failed run left behind is not another's. */
    juce::File outputFolder (int run) const
    {
        const auto made = folder.getChildFile ("run " + juce::String (run));
        EXPECT_TRUE (made.createDirectory());
        return made;
    }

    /** Checks how a run ended against `outcome`; `reference` is what an unlimited run writes. */
    void expectEnded (ToolRun& run, Outcome outcome, const juce::String& said, const juce::File& out, const juce::MemoryBlock& reference)
    {
        // A run that would hang is ended here, as a failure, rather than by the test's time-out.
        ASSERT_TRUE (run.waitForEnd (60)) << "still running after a minute: " << run.said();
        ASSERT_TRUE (WIFEXITED (run.status)) << "ended by signal " << WTERMSIG (run.status) << ": " << run.said();
        const int code = WEXITSTATUS (run.status);
        EXPECT_EQ (hiddenFiles (out.getParentDirectory()), 0) << "no temporary file left";
        if (outcome == Outcome::rendered || (outcome == Outcome::eitherOfThese && code == 0))
        {
            EXPECT_EQ (code, 0) << run.said();
            juce::MemoryBlock written;
            out.loadFileAsData (written);
            EXPECT_TRUE (written == reference) << "the same file as without a limit";
            return;
        }
        EXPECT_EQ (code, 1) << run.said();
        EXPECT_TRUE (run.said().contains (said)) << run.said();
        EXPECT_EQ (out.loadFileAsString(), "an earlier render") << "nothing written";
    }

    juce::File folder = testsupport::makeTemporaryFolder ("sulcato-render-limits");
    juce::File input = folder.getChildFile ("tone.wav");
};
}

TEST_F (SulcatoRenderLimits, UnderAMemoryLimitARunEndsWithItsOutputOrSayingTheMemoryRanOut)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory takes more address space than any limit here leaves";
#endif
    // A thread's stack takes the stack limit's size: at a gigabyte, an address-space limit leaves room for no
    // thread or one at a time, whatever the build's code takes. A run with no thread to spare looped for ever
    // in the first block, waiting for the thread that could not be started to build its engine, deaf to
    // Ctrl-C (one at a time); one with none aborted (exit code 134) as its signal watcher could not start,
    // and so did every run whose memory ran out as the processor was made (up to 240 MB here), leaving its
    // temporary file behind.
    const juce::String stack = "--stack=" + juce::String (1024 * mebibyte);
    const juce::String ranOut = "sulcato-render: the memory ran out; nothing was written";
    struct Row
    {
        const char* name;
        juce::StringArray limits;
        bool analyse;
        Outcome outcome;
        juce::String said;
    };
    const Row rows[] {
        { "room for no thread", { "--as=" + juce::String (1000 * mebibyte), stack }, false, Outcome::rendered, "" },
        { "room for one thread at a time", { "--as=" + juce::String (1600 * mebibyte), stack }, false, Outcome::rendered, "" },
        { "an analysis with room for no thread", { "--as=" + juce::String (1000 * mebibyte), stack }, true, Outcome::refused,
          "cannot analyse " + input.getFullPathName() + ": no thread could be started to read it (the memory or the threads ran out)" },
        { "too little memory to make the processor", { "--as=" + juce::String (150 * mebibyte) }, false, Outcome::refused, ranOut },
        { "200 MB", { "--as=" + juce::String (200 * mebibyte) }, false, Outcome::eitherOfThese, ranOut },
        { "225 MB", { "--as=" + juce::String (225 * mebibyte) }, false, Outcome::eitherOfThese, ranOut },
        { "250 MB", { "--as=" + juce::String (250 * mebibyte) }, false, Outcome::eitherOfThese, ranOut },
        { "275 MB", { "--as=" + juce::String (275 * mebibyte) }, false, Outcome::eitherOfThese, ranOut },
    };

    writeTone (input, 44100.0, 2, 1.0);
    const auto unlimited = folder.getChildFile ("unlimited.wav");
    ASSERT_EQ (rendertool::runTool ({ input.getFullPathName(), unlimited.getFullPathName(), "-q", "--seed", "7" }).exitCode, 0);
    juce::MemoryBlock reference;
    ASSERT_TRUE (unlimited.loadFileAsData (reference));

    for (size_t i = 0; i < std::size (rows); ++i)
    {
        const auto& row = rows[i];
        SCOPED_TRACE (row.name);
        const auto out = outputFolder ((int) i).getChildFile ("cut.wav");
        const auto report = out.getSiblingFile ("report.html");
        ASSERT_TRUE (out.replaceWithText ("an earlier render"));
        const auto args = row.analyse ? juce::StringArray { "-q", "--analyse", input.getFullPathName(), "--report", report.getFullPathName() }
                                      : juce::StringArray { input.getFullPathName(), out.getFullPathName(), "-q", "--seed", "7" };
        const auto run = startLimited (row.limits, args);
        expectEnded (*run, row.outcome, row.said, out, reference);
        EXPECT_FALSE (report.exists());
    }
}

TEST_F (SulcatoRenderLimits, ASignalStopsARenderWithNoThreadToSpare)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "the sanitizers' shadow memory takes more address space than any limit here leaves";
#endif
    // Two minutes of Insane Quality through a pickup: the render is nowhere near its end when the signal comes.
    // With one thread at a time the first block waited for ever and Ctrl-C was caught and ignored; with none
    // the run aborted before it began.
    writeTone (input, 8000.0, 1, 120.0, 0.25, 440.0, 16);
    const juce::String stack = "--stack=" + juce::String (1024 * mebibyte);
    for (const auto addressSpace : { 1000 * mebibyte, 1600 * mebibyte })
    {
        SCOPED_TRACE (juce::String (addressSpace / mebibyte) + " MB");
        // Watched for the render's temporary file: the messages go elsewhere.
        const auto outputs = outputFolder ((int) (addressSpace / mebibyte));
        const auto cut = outputs.getChildFile ("cut.wav");
        ASSERT_TRUE (cut.replaceWithText ("an earlier render"));
        const auto run = startLimited ({ "--as=" + juce::String (addressSpace), stack },
                                       { input.getFullPathName(), cut.getFullPathName(), "-q", "--set", "Quality=Insane", "--set",
                                         "PickupType=Pickup: Club" },
                                       outputs);
        // Once it writes its temporary file, the render is under way.
        ASSERT_TRUE (run->waitForCreation()) << "the render never started: " << run->said();
        run->signal (SIGINT);
        ASSERT_TRUE (run->waitForEnd (60)) << "the render went on after Ctrl-C: " << run->said();
        ASSERT_TRUE (WIFEXITED (run->status)) << run->said();
        EXPECT_EQ (WEXITSTATUS (run->status), 130) << run->said();
        EXPECT_TRUE (run->said().contains ("sulcato-render: interrupted")) << run->said();
        EXPECT_EQ (cut.loadFileAsString(), "an earlier render");
        EXPECT_EQ (hiddenFiles (outputs), 0) << "no temporary file left";
    }
}

TEST_F (SulcatoRenderLimits, WithNoFileDescriptorLeftARunSaysSo)
{
    // At 7 and 8 descriptors (9 for Ogg Vorbis) a finished render could not open its file again to read it
    // back, and said "the written file does not read back in full", as if the file were damaged. How many a
    // run takes before the one that fails depends on what it inherits: every count may fail, but only so.
    writeTone (input, 44100.0, 2, 0.5);
    int runs = 0;
    for (const char* name : { "cut.wav", "cut.flac", "cut.ogg" })
        for (const int descriptors : { 4, 5, 6, 7, 8, 9, 10, 64 })
        {
            SCOPED_TRACE (juce::String (name) + " with " + juce::String (descriptors) + " descriptors");
            const auto out = outputFolder (runs++).getChildFile (name);
            ASSERT_TRUE (out.replaceWithText ("an earlier render"));
            const auto run = startLimited ({ "--nofile=" + juce::String (descriptors) },
                                           { input.getFullPathName(), out.getFullPathName(), "-q" });
            ASSERT_TRUE (run->waitForEnd (60)) << "still running after a minute: " << run->said();
            ASSERT_TRUE (WIFEXITED (run->status)) << run->said();
            EXPECT_EQ (hiddenFiles (out.getParentDirectory()), 0) << "no temporary file left";
            if (WEXITSTATUS (run->status) == 0)
                continue;
            EXPECT_LT (descriptors, 64) << "a run with descriptors to spare renders";
            EXPECT_EQ (WEXITSTATUS (run->status), 1) << run->said();
            EXPECT_TRUE (run->said().contains ("(Too many open files)") || run->said().contains (": Too many open files")) << run->said();
            EXPECT_EQ (out.loadFileAsString(), "an earlier render");
        }
}

TEST_F (SulcatoRenderLimits, WithNoFileDescriptorLeftTheSettingsFilesAreLeftAsTheyWere)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "the undefined-behaviour sanitizer opens a pipe for each type check it makes, and with no descriptor "
                    "left reports each check it cannot make in the middle of the tool's own messages";
#endif
    // At 5 descriptors the settings files could not be opened and were taken for damaged ones: both were set
    // aside as ".unreadable", the user's presets with them, and started afresh. A run that cannot read them
    // now leaves them as they were and says why; one that can lists the user's preset and keeps it.
    const auto settings = settingsFolder();
    const auto global = settings.getChildFile ("global.conf"), conf = settings.getChildFile ("VEK Sulcato ZAN.conf");
    ASSERT_TRUE (settings.createDirectory());
    ASSERT_TRUE (global.replaceWithText ("<QuorvaneLabs><sliderMode>linear</sliderMode><id>4242</id></QuorvaneLabs>"));
    ASSERT_TRUE (conf.replaceWithText ("<QuorvaneLabs><presets><preset _No_=\"1000\" _Name_=\"Mine\"/></presets>"
                                       "<rendering always_highest_quality=\"yes\"/></QuorvaneLabs>"));
    const auto leftAsItWas = [] (const juce::File& f)
    { return "sulcato-render: warning: the settings file " + f.getFullPathName() + " cannot be opened (Too many open files): it was left as it was"; };
    int unread = 0;
    for (const int descriptors : { 4, 5, 6, 7, 8, 10, 64 })
    {
        SCOPED_TRACE (juce::String (descriptors) + " descriptors");
        const auto before = testsupport::filesBelow (settings);
        const auto run = startLimited ({ "--nofile=" + juce::String (descriptors) }, { "--list-presets" });
        ASSERT_TRUE (run->waitForEnd (60)) << "still running after a minute: " << run->said();
        ASSERT_TRUE (WIFEXITED (run->status)) << run->said();
        EXPECT_EQ (WEXITSTATUS (run->status), 0) << run->said();

        auto after = testsupport::filesBelow (settings);
        EXPECT_EQ (after.size(), 2u) << "nothing set aside: " << run->said();
        EXPECT_EQ (after[global.getFileName()], before.at (global.getFileName())) << "loaded or not, never written";
        if (run->said().contains (leftAsItWas (conf)))
        {
            ++unread;
            EXPECT_EQ (after[conf.getFileName()], before.at (conf.getFileName()));
            continue;
        }
        // Read: the processor adds the settings it misses, and keeps the user's.
        EXPECT_TRUE (run->said().contains ("1000  Mine")) << run->said();
        const auto root = readSettingsXml (conf);
        const auto* presets = root != nullptr ? root->getChildByName ("presets") : nullptr;
        const auto* mine = presets != nullptr ? presets->getChildByName ("preset") : nullptr;
        const auto* rendering = root != nullptr ? root->getChildByName ("rendering") : nullptr;
        ASSERT_TRUE (mine != nullptr && rendering != nullptr) << after[conf.getFileName()];
        EXPECT_EQ (mine->getStringAttribute ("_Name_"), "Mine");
        EXPECT_EQ (rendering->getStringAttribute ("always_highest_quality"), "yes");
    }
    EXPECT_GT (unread, 0) << "some run found no descriptor for the settings";
}
