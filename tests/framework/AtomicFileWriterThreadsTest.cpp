// Two commits of the same pair of files from two threads (as from two renders): one's pair lands whole after
// the other's, never one's file beside the other's.
#include "framework/AtomicFileWriter.h"

#include "tests/support/FullDisk.h" // filesBelow
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

TEST (AtomicFileWriterThreads, TwoCommitsOfTheSameFilesLandOneAfterTheOtherWhole)
{
    const auto folder = testsupport::makeTemporaryFolder ("atomic-threads");
    const auto wav = folder.getChildFile ("cut.wav"), report = folder.getChildFile ("report.html");
    ASSERT_TRUE (wav.replaceWithText ("the earlier render"));
    ASSERT_TRUE (report.replaceWithText ("its report"));

    // Between the first commit's renames a second commit of the same files starts and runs as far as it
    // can: to its end, or until it waits for the first.
    std::thread second;
    std::atomic<bool> secondStarted { false }, secondWaits { false }, secondDone { false };
    juce::Result secondResult = juce::Result::ok();
    AtomicFileWriter::afterRenameForTests = [&] (int renamesDone) {
        if (renamesDone != 1 || secondStarted.exchange (true))
            return; // the second commit's own renames
        second = std::thread ([&] {
            AtomicFileWriter a (wav), b (report);
            a.write ("second render", 13);
            b.write ("second report", 13);
            secondResult = AtomicFileWriter::commitTogether ({ &a, &b }, nullptr, [&] (const juce::File&) { secondWaits = true; });
            secondDone = true;
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (! secondDone && ! secondWaits && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    };

    AtomicFileWriter a (wav), b (report);
    ASSERT_TRUE (a.write ("first render", 12) && b.write ("first report", 12));
    const auto first = AtomicFileWriter::commitTogether ({ &a, &b });
    ASSERT_TRUE (second.joinable());
    second.join();
    AtomicFileWriter::afterRenameForTests = nullptr;

    EXPECT_TRUE (first.wasOk()) << first.getErrorMessage();
    EXPECT_TRUE (secondResult.wasOk()) << secondResult.getErrorMessage();
    EXPECT_EQ (testsupport::filesBelow (folder),
               (std::map<juce::String, juce::String> { { "cut.wav", "second render" }, { "report.html", "second report" } }))
        << "the second pair, whole, and nothing kept aside";
}
