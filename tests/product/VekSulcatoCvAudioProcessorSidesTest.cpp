// Disc side operations: placement of added sides, what select and delete do with the live values, the
// no-sides mode, the side limit, the planners' clamps and the order in which they take the product's locks.
#include "tests/product/DiscSidesFixture.h"

#include "product/GrooveFollowingRanges.h"
#include "product/GrooveWidthClamp.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockOrderChecker.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace disctest;

namespace
{
struct Placement
{
    double begin;
    double expectedBegin;
    double expectedEnd;
};

void PrintTo (const Placement& c, std::ostream* os) { *os << "added at " << c.begin << " s"; }

class AddedSidePlacement : public DiscSides, public ::testing::WithParamInterface<Placement>
{
};
}

TEST_P (AddedSidePlacement, TwentyMinutesFromTheBeginOrAfterTheLastSide)
{
    Processor p;
    makeTwoSides (p);
    p.setItem (LatheCommand::addSide, GetParam().begin);

    ASSERT_EQ (p.getSideCount(), 3);
    EXPECT_EQ (p.getActiveSide(), 1);
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_count"), 3);
    const auto& added = p.getSides()[2];
    EXPECT_DOUBLE_EQ (added.begin, GetParam().expectedBegin);
    EXPECT_DOUBLE_EQ (added.end, GetParam().expectedEnd);
    EXPECT_TRUE (added.markers.isEmpty());
    // A copy of the active side's values.
    EXPECT_EQ (added.values, p.getSides()[1].values);
    EXPECT_EQ (p.getEngine().getGrooveSimulator().getSideCount(), 3);
}

INSTANTIATE_TEST_SUITE_P (Examples, AddedSidePlacement,
                          ::testing::Values (Placement { 2000.0, 2000.0, 3200.0 }, // clear of every side
                                             Placement { 500.0, 900.0, 2100.0 },   // inside side 0: after the last end
                                             Placement { 680.0, 900.0, 2100.0 },   // its 20 minutes reach side 1
                                             Placement { -50.0, 900.0, 2100.0 },   // a negative begin counts as 0
                                             Placement { 1e12, 1e6, 1e6 }),        // limited to the project range
                          testsupport::NameFromPrintTo());

TEST_F (DiscSides, SelectingMovesValuesAndTimelineBetweenRecordsAndParameters)
{
    Processor p;
    makeTwoSides (p);
    EXPECT_EQ (text (p, P::LandUM), "45");

    p.setItem (LatheCommand::selectSide, 0);
    EXPECT_EQ (p.getActiveSide(), 0);
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_selected"), 0);
    EXPECT_EQ (text (p, P::LandUM), "30");
    auto& state = p.getStateManager();
    EXPECT_EQ (state.getProperty (P::projectEndProperty), "0:10:00.000");
    EXPECT_EQ (parseMarkersProperty (state), (MarkerSet { 10.0, 200.0 }));
    EXPECT_EQ (p.getEngine().getGrooveSimulator().activeSide.load(), 0);

    p.setItem (LatheCommand::selectSide, 1);
    EXPECT_EQ (text (p, P::LandUM), "45");
    EXPECT_EQ (state.getProperty (P::projectBeginProperty), "0:11:40.000");
    EXPECT_TRUE (parseMarkersProperty (state).isEmpty());

    // Indexes that name no side change nothing.
    for (int bad : { -1, 2, 1000 })
    {
        p.setItem (LatheCommand::selectSide, bad);
        EXPECT_EQ (p.getActiveSide(), 1);
    }
}

TEST_F (DiscSides, DeletingTheActiveLastSideSelectsTheNewLastSide)
{
    Processor p;
    makeTwoSides (p);
    p.setItem (LatheCommand::addSide, 2000.0);
    p.setItem (LatheCommand::selectSide, 2);

    p.setItem (LatheCommand::deleteSide, 2);
    EXPECT_EQ (p.getSideCount(), 2);
    EXPECT_EQ (p.getActiveSide(), 1);
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_count"), 2);
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_selected"), 1);
    EXPECT_EQ (text (p, P::LandUM), "45");
    EXPECT_EQ (p.getEngine().getGrooveSimulator().getSideCount(), 2);
    EXPECT_EQ (p.getEngine().getSideLevelHistoryCount(), 2);
}

TEST_F (DiscSides, DeletingAnotherSideKeepsTheActiveSideAndItsLiveValues)
{
    Processor p;
    makeTwoSides (p);
    setText (p, P::LandUM, "55"); // live only, not stored yet

    p.setItem (LatheCommand::deleteSide, 0);
    ASSERT_EQ (p.getSideCount(), 1);
    EXPECT_EQ (p.getActiveSide(), 0);
    EXPECT_EQ (p.getEngine().getGrooveSimulator().activeSide.load(), 0);
    EXPECT_EQ (text (p, P::LandUM), "55");
    EXPECT_DOUBLE_EQ (p.getSides()[0].begin, 700.0);
    EXPECT_DOUBLE_EQ (p.getSides()[0].end, 900.0);
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_selected"), 0);
}

TEST_F (DiscSides, TheLastSideDeletedEntersNoSidesModeAndAnAddLeavesIt)
{
    Processor p;
    p.setItem (LatheCommand::deleteSide, 3); // no such side
    EXPECT_EQ (p.getSideCount(), 1);

    setText (p, P::LandUM, "35");
    p.setItem (LatheCommand::deleteSide, 0);
    EXPECT_TRUE (p.isInNoSidesMode());
    EXPECT_EQ (p.getSideCount(), 0);
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_count", -1), 0);
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_selected", -1), 0);
    EXPECT_EQ (p.getEngine().getGrooveSimulator().getSideCount(), 1);
    EXPECT_EQ (p.sideIndexAtTime (0.5), -1);
    EXPECT_EQ (text (p, P::LandUM), "35");

    // Select and delete have nothing to act on; an add makes the live values the first side.
    p.setItem (LatheCommand::selectSide, 0);
    p.setItem (LatheCommand::deleteSide, 0);
    EXPECT_TRUE (p.isInNoSidesMode());
    p.setItem (LatheCommand::projectSpan, span (5.0, 65.0));
    p.setItem (LatheCommand::addSide, 1000.0);
    EXPECT_FALSE (p.isInNoSidesMode());
    ASSERT_EQ (p.getSideCount(), 1);
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_count"), 1);
    EXPECT_DOUBLE_EQ (p.getSides()[0].begin, 5.0);
    EXPECT_DOUBLE_EQ (p.getSides()[0].end, 65.0);
    const auto& land = p.getStateManager().getParameter (P::LandUM);
    EXPECT_EQ (land.valueToText (land.normalisedToValue (p.getSides()[0].getValue (P::LandUM))), "35");
}

TEST_F (DiscSides, SideUnderATimeIncludesTwoSecondsOfLeadIn)
{
    Processor p;
    makeTwoSides (p);
    EXPECT_EQ (p.sideIndexAtTime (698.0), 1);
    EXPECT_EQ (p.sideIndexAtTime (697.9), -1);
    EXPECT_EQ (p.sideIndexAtTime (-2.0), 0);
    EXPECT_EQ (p.sideIndexAtTime (600.0), 0);
    EXPECT_EQ (p.sideIndexAtTime (950.0), -1);
}

TEST_F (DiscSides, AddsStopAtTheSideLimit)
{
    Processor p;
    for (int i = 0; i < Processor::maxSideCount + 5; ++i)
        p.setItem (LatheCommand::addSide, 100000.0 * i);
    EXPECT_EQ (p.getSideCount(), Processor::maxSideCount);
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_count"), Processor::maxSideCount);
    EXPECT_EQ (p.getEngine().getGrooveSimulator().getSideCount(), Processor::maxSideCount);
    p.setItem (LatheCommand::addSide, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (p.getSideCount(), Processor::maxSideCount);
}

TEST_F (DiscSides, VerticalClampIsOneFormulaLiveAfterASwitchAndAfterARestore)
{
    Processor p;
    prepare (p);
    setText (p, P::WidthActive, "On");
    setText (p, P::InitialGrooveWidthUM, "60");
    setText (p, P::MinimalGrooveWidthUM, "30");
    setText (p, P::WidthLimit, "140");
    const double expected = grooveWidthClampMetres (60.0, 140.0, 30.0, false);

    const auto clampOfActive = [&p] { return planner (p, -1).getClamps(); };
    EXPECT_TRUE (clampOfActive().verticalOn);
    EXPECT_DOUBLE_EQ (clampOfActive().vertical, expected);

    p.setItem (LatheCommand::addSide, 5000.0);
    EXPECT_DOUBLE_EQ (planner (p, 1).getClamps().vertical, expected);
    p.setItem (LatheCommand::selectSide, 1);
    EXPECT_DOUBLE_EQ (clampOfActive().vertical, expected);

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    EXPECT_DOUBLE_EQ (planner (p, 0).getClamps().vertical, expected);
    EXPECT_DOUBLE_EQ (planner (p, 1).getClamps().vertical, expected);
}

namespace
{
struct FixedPlayHead : juce::AudioPlayHead
{
    double seconds = 0.0;
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSeconds (seconds);
        info.setTimeInSamples ((juce::int64) (seconds * 48000.0));
        info.setIsPlaying (true);
        return info;
    }
};
}

TEST_F (DiscSides, ASwitchByThePlayHeadNeverStoresOneSidesTimelineIntoAnother)
{
    Processor p;
    prepare (p);
    makeTwoSides (p);
    p.setItem (LatheCommand::selectSide, 0);
    setText (p, P::HostPlayHeadSync, "On");

    FixedPlayHead head;
    head.seconds = 750.0;
    p.setPlayHead (&head);
    processSilence (p);
    EXPECT_EQ (p.getActiveSide(), 1);

    // The properties still hold side 0's timeline; saving keeps each span with its side and brings
    // side 1's timeline into the properties.
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    p.setPlayHead (nullptr);
    EXPECT_DOUBLE_EQ (p.getSides()[0].begin, 0.0);
    EXPECT_DOUBLE_EQ (p.getSides()[0].end, 600.0);
    EXPECT_EQ (p.getSides()[0].markers, (MarkerSet { 10.0, 200.0 }));
    EXPECT_DOUBLE_EQ (p.getSides()[1].begin, 700.0);
    EXPECT_DOUBLE_EQ (p.getSides()[1].end, 900.0);
    EXPECT_TRUE (p.getSides()[1].markers.isEmpty());
    EXPECT_EQ (p.getStateManager().getProperty (P::projectBeginProperty), "0:11:40.000");
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_selected"), 1);
}

TEST_F (DiscSides, RangesThatFollowTheGrooveWidthKeepEverySidesValues)
{
    // The width limit's and the fixed pitch's ranges follow the live groove width; each side's values of
    // them stay its own through every switch, add, copy and delete.
    Processor p;
    prepare (p);
    auto expected = makeSidesOfTwoWidths (p);
    expectWidthFollowing (p, expected, "made");

    for (int round = 0; round < 2; ++round)
        for (int side : { 0, 1 })
        {
            p.setItem (LatheCommand::selectSide, side);
            expectWidthFollowing (p, expected, "selected");
        }

    setText (p, P::HostPlayHeadSync, "On");
    FixedPlayHead head;
    p.setPlayHead (&head);
    for (const auto& [seconds, side] : { std::pair { 800.0, 1 }, { 100.0, 0 }, { 800.0, 1 }, { 100.0, 0 } })
    {
        head.seconds = seconds;
        processSilence (p);
        ASSERT_EQ (p.getActiveSide(), side);
        expectWidthFollowing (p, expected, "switched by the play head");
    }
    p.setPlayHead (nullptr);
    p.setItem (LatheCommand::storeSide, {});
    expectWidthFollowing (p, expected, "stored after the play head");

    p.setItem (LatheCommand::addSide, 2000.0); // a copy of the active side 0
    expected.push_back (expected[0]);
    expectWidthFollowing (p, expected, "added a copy of side 0");
    p.setItem (LatheCommand::selectSide, 1);
    p.setItem (LatheCommand::addSide, 5000.0);
    expected.push_back (expected[1]);
    expectWidthFollowing (p, expected, "added a copy of side 1");
    p.setItem (LatheCommand::selectSide, 2);
    expectWidthFollowing (p, expected, "selected the copy");

    p.setItem (LatheCommand::deleteSide, 0);
    expected.erase (expected.begin());
    expectWidthFollowing (p, expected, "deleted another side");
    p.setItem (LatheCommand::deleteSide, p.getActiveSide());
    expected.erase (expected.begin() + 1);
    expectWidthFollowing (p, expected, "deleted the active side");
}

TEST_F (DiscSides, RangesFollowEveryWidthTakenInWhileAnEditorClearsItsChangeBits)
{
    Processor p;
    prepare (p);
    auto& state = p.getStateManager();
    // An open editor's tick: it clears every parameter's editor bit, every 40 ms, whatever changed them.
    const auto editorTick = [&state] {
        for (int i = 0; i < state.getNumParameters(); ++i)
            state.testAndClearParameterFlags (i, Parameter::editorBit);
    };
    // Parameters reach the intake one per 32-frame sub-block in rotation: 8 blocks of 512 frames go round
    // all 78 (and round again for one that another marks changed), the editor ticking in between.
    const auto takeIn = [&] (double expectedWidthUm, const char* how) {
        for (int block = 0; block < 12; ++block)
        {
            editorTick();
            processSilence (p, 1);
        }
        ASSERT_DOUBLE_EQ (state.getParameterRoundedValue (P::InitialGrooveWidthUM), expectedWidthUm) << how;
        for (int index : { (int) P::WidthLimit, (int) P::FixedPitchR_mm })
        {
            const auto [minimum, maximum] = GrooveFollowingRanges::rangeFor (index, expectedWidthUm);
            EXPECT_DOUBLE_EQ (state.getParameter (index).getMinimum(), minimum) << how << ", parameter " << index;
            EXPECT_DOUBLE_EQ (state.getParameter (index).getMaximum(), maximum) << how << ", parameter " << index;
        }
    };

    auto& width = state.getParameter (P::InitialGrooveWidthUM);
    p.getParameters()[P::InitialGrooveWidthUM]->setValue (width.valueToNormalised (90.0));
    takeIn (90.0, "host automation");

    state.selectPreset (4); // a partial factory preset with a 65 um groove
    takeIn (65.0, "preset");

    ASSERT_TRUE (state.undo());
    takeIn (90.0, "undo");

    // The width limiter's clamp follows the pitch mode too, however it changed.
    p.getParameters()[P::FixedPitchMode]->setValue (1.0f);
    takeIn (90.0, "pitch mode");
    EXPECT_DOUBLE_EQ (planner (p, -1).getClamps().vertical,
                      grooveWidthClampMetres (90.0, p.getDspValue (P::WidthLimit), p.getDspValue (P::MinimalGrooveWidthUM), true));
}

TEST_F (DiscSides, SideOperationsTakeTheProductsLocksInOneOrder)
{
    if (! ScopedLockOrderCheck::isAvailable())
        GTEST_SKIP() << "sanitized builds: ThreadSanitizer reports lock-order inversions itself";

    // Sides of two speeds: a switch between them asks for a new engine, whose work takes the model lock.
    Processor p;
    prepare (p);
    makeTwoSides (p);
    setText (p, P::DiscSpeedRPM, "45");
    p.setItem (LatheCommand::storeSide, {});

    // Every thread of the process, the refresh thread's passes included, from here on. The build lock comes
    // first: a build holds no other lock, and no thread waits for it while it holds one.
    const ScopedLockOrderCheck order { ScopedLockOrderCheck::lock ("build lock", p.getBuildLock()),
                                       ScopedLockOrderCheck::lock ("model lock", p.getModelLock()),
                                       ScopedLockOrderCheck::lock ("sides lock", p.getSidesLock()),
                                       ScopedLockOrderCheck::lock ("engine lock", p.getEngineLock()),
                                       ScopedLockOrderCheck::lock ("stand-in lock", p.getStandInLock()),
                                       ScopedLockOrderCheck::lock ("exchange lock", p.getExchangeLock()) };
    // A prepare builds an engine, and the Quality chosen meanwhile is delivered under its locks.
    {
        std::atomic<bool> chosen { false };
        const ScopedLargeAllocationHook hook (1 << 16, [&] (std::size_t, bool isFree) {
            if (! isFree && ! chosen.exchange (true))
                p.getStateManager().setParameterNormalised (P::Quality, 1.0f);
        });
        prepare (p);
        EXPECT_TRUE (chosen.load()) << "the prepare built nothing";
    }
    EXPECT_EQ (p.getEngine().getQuality(), LatheEngine::qualityInsane);

    // Stopped (the editor stands in for the audio thread), then between blocks of a host that plays.
    for (bool playing : { false, true })
    {
        SCOPED_TRACE (playing ? "playing" : "stopped");
        for (int side : { 0, 1, 0 })
        {
            p.setItem (LatheCommand::selectSide, side);
            if (playing)
                processSilence (p);
        }
        p.setItem (LatheCommand::addSide, 2000.0);
        p.setItem (LatheCommand::selectSide, 2);
        p.setItem (LatheCommand::projectSpan, span (2000.0, 2100.0));
        p.setItem (LatheCommand::deleteSide, 2);
        juce::MemoryBlock chunk;
        p.getStateInformation (chunk);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        p.waitForEngineWork();
        if (playing)
            processSilence (p);
    }
    EXPECT_DOUBLE_EQ (p.getEngine().getSpeedRpm(), p.getSpeedRpm()) << "the switches asked for no engine work";
    EXPECT_EQ (order.count(), 0u) << order.describe();
}

// A host forks (a helper program, a worker) with instances prepared at the highest Quality with sixteen sides, the
// most an instance holds (hundreds of megabytes each): the fork costs the thread that forks no more than it does
// with none of them, as the plug-in copies nothing that grows with what they hold.
TEST_F (DiscSides, AForkCostsNoMoreWithTheHeaviestInstancesThanWithNone)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer's leak checker has the fork copy the instances' memory for it";
#endif
    // The CPU time the forking thread takes for fork() (the child exits at once), the least of nine: what the
    // fork itself costs, whatever the machine's load added to the others.
    const auto forkCpuMs = [] {
        std::vector<double> took;
        for (int i = 0; i < 9; ++i)
        {
            const auto cpuMs = [] {
                rusage usage {};
                getrusage (RUSAGE_THREAD, &usage);
                return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
            };
            const double before = cpuMs();
            const pid_t child = fork();
            if (child == 0)
                _exit (0);
            took.push_back (cpuMs() - before);
            waitpid (child, nullptr, 0);
        }
        return *std::min_element (took.begin(), took.end());
    };
    // The resident memory a fork copies the page tables of: that of every mapping not marked "dc" (do not copy).
    const auto forkedResidentBytes = [] {
        std::ifstream smaps ("/proc/self/smaps");
        std::size_t total = 0, rss = 0;
        for (std::string line; std::getline (smaps, line);)
        {
            if (line.rfind ("Rss:", 0) == 0)
                rss = std::stoull (line.substr (4)) << 10;
            else if (line.rfind ("VmFlags:", 0) == 0 && (line + " ").find (" dc ") == std::string::npos)
                total += rss;
        }
        return total;
    };
    const double withNone = forkCpuMs();
    const auto forkedBefore = forkedResidentBytes();
    const auto copiedBefore = AudioMemory::getCopiedBytes();
    std::vector<std::unique_ptr<Processor>> instances;
    for (int i = 0; i < 2; ++i)
    {
        auto& p = *instances.emplace_back (std::make_unique<Processor>());
        setText (p, P::Quality, "Insane");
        for (int side = 1; side < 16; ++side)
            p.setItem (LatheCommand::addSide, 700.0 * side);
        prepare (p);
        processSilence (p);
        p.waitForEngineWork();
    }
    const double withThem = forkCpuMs();
    EXPECT_LT (withThem, 2.0 * withNone + 10.0) << "fork() took " << withThem << " ms of CPU with two instances, " << withNone << " ms with none";
    // What the fork's page tables cover of them: their heap (their objects, parameters and sides), not the
    // hundreds of megabytes of their engines.
    EXPECT_LT ((forkedResidentBytes() - forkedBefore) / instances.size(), std::size_t (32) << 20);
    // What a fork copies of them: their objects, whatever they hold.
    EXPECT_LT ((AudioMemory::getCopiedBytes() - copiedBefore) / instances.size(), std::size_t (256) << 10);
}

// A process may hold only so many mappings, and a fork copies each one's entry while the host's threads wait: a
// session of many instances, each prepared at the highest Quality with sixteen sides (a planner and its slots
// each), stays far from the limit.
TEST_F (DiscSides, APreparedInstanceTakesAFewMappings)
{
#if SULCATO_SANITIZED
    GTEST_SKIP() << "a sanitizer's allocator maps the heap in pieces of its own";
#endif
    const auto mappings = [] {
        std::ifstream maps ("/proc/self/maps");
        int count = 0;
        for (std::string line; std::getline (maps, line);)
            ++count;
        return count;
    };
    constexpr int count = 4;
    std::vector<std::unique_ptr<Processor>> instances;
    const auto before = mappings();
    for (int i = 0; i < count; ++i)
    {
        auto& p = *instances.emplace_back (std::make_unique<Processor>());
        setText (p, P::Quality, "Insane");
        for (int side = 1; side < 16; ++side)
            p.setItem (LatheCommand::addSide, 700.0 * side);
        prepare (p);
        processSilence (p);
    }
    EXPECT_LE ((double) (mappings() - before) / count, 16.0);
}
