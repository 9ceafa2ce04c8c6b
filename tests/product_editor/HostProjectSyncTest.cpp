// Disc sides and track marks mirrored into a REAPER project (the fake REAPER of tests/support).
#include "product_editor/HostProjectSync.h"

#include "framework/BooleanParameter.h"
#include "tests/support/ReaperFakes.h"

#include <gtest/gtest.h>

namespace
{
    // The smallest processor a HostProjectSync can be built on: it has one parameter, a stereo
    // output and no audio processing.
    struct BareProcessor : QuorvaneLabsAudioProcessor
    {
        // Static because it runs while the base class is still being constructed and no member may
        // be used yet.
        static std::unique_ptr<ParamManager> params()
        {
            auto pm = std::make_unique<ParamManager> (1, 2, 2);
            pm->setParameter (0, std::make_unique<BooleanParameter> ("HostPlayHeadSync", "Sync", "", true, "off|on"));
            pm->initialisePresetSlots();
            return pm;
        }

        BareProcessor() : QuorvaneLabsAudioProcessor (params(), {}, BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo()), {}) {}
        void parameterChanged (int) override {}
        void processBlockDouble (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool) override {}
    };

    fakereaper::Entry region (double start, double end, const char* name, int number)
    {
        return { true, start, end, name, false, number };
    }

    // A marker has no length, so its region end is left at 0.
    fakereaper::Entry marker (double position, const char* name, int number)
    {
        return { false, position, 0.0, name, false, number };
    }

    /** What an export did to the fake host, as short texts: deletes, then adds, then renames. */
    std::vector<std::string> changes()
    {
        // Grouped by kind, not by the order of the calls: an expected list starts with deletes
        // even if the host was asked for an add earlier. The four decimals keep a shift of 0.4 ms
        // visible in the text.
        std::vector<std::string> out;
        for (auto& d : fakereaper::state.deletes)
            out.push_back ("delete " + std::to_string (d.number));
        for (auto& a : fakereaper::state.adds)
            out.push_back ("add " + a.name + " @ " + juce::String (a.position, 4).toStdString()
                           + (a.isRegion ? " .. " + juce::String (a.regionEnd, 4).toStdString() : std::string()));
        for (auto& s : fakereaper::state.sets)
            out.push_back ("set " + std::to_string (s.number) + " " + s.name + " @ " + juce::String (s.position, 4).toStdString());
        return out;
    }

    class HostProjectSyncTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            fakereaper::reset();
            processor.setIHostApplication (&reaper);
            // Without a bridge the sync calls nothing, so the tests would fail for the wrong
            // reason; the assertion stops them here.
            ASSERT_NE (processor.getReaperBridge(), nullptr);
        }

        // Gives the fake host a new project. The reset also clears the recorded calls and comes
        // first, because it would otherwise wipe the entries just set.
        void host (std::vector<fakereaper::Entry> entries)
        {
            fakereaper::reset();
            fakereaper::state.entries = std::move (entries);
        }

        fakereaper::Vst3HostContext reaper { fakereaper::Vst3HostContext::Mode::reaper }; // outlives the bridge
        BareProcessor processor;
        // Declared last so that it is destroyed before the processor it refers to.
        HostProjectSync sync { processor };
    };
}

TEST_F (HostProjectSyncTest, SideRegionsAreAddedMovedAndRemovedByTheirNamesOnly)
{
    struct Case
    {
        const char* name;
        std::vector<fakereaper::Entry> entries;
        std::vector<double> spans;
        std::vector<std::string> expected;
    };
    // Spans are start and end pairs in seconds, one pair per side. A region begins 0.5 s before
    // its side and ends 2 s after it, so 10 .. 100 becomes 9.5 .. 102, and a start of 0.3 is held
    // at 0 instead of -0.2. A region that moved is deleted and added again, never renamed in
    // place. In the last case the marker that carries side A's region name stays, as it is not a
    // region.
    const std::vector<Case> cases {
        { "a side starting within 0.5 s of 0 starts at 0", {}, { 0.3, 100 }, { "add Sulcato Region (A) @ 0.0000 .. 102.0000" } },
        { "unchanged span untouched", { region (9.5, 102, "Sulcato Region (A)", 7) }, { 10, 100 }, {} },
        { "within 1 ms counts as unchanged", { region (9.5004, 101.9993, "Sulcato Region (A)", 7) }, { 10, 100 }, {} },
        { "a moved end re-adds the region",
          { region (9.5, 90, "Sulcato Region (A)", 7) },
          { 10, 100 },
          { "delete 7", "add Sulcato Region (A) @ 9.5000 .. 102.0000" } },
        { "side B removed", { region (9.5, 102, "Sulcato Region (A)", 7), region (199.5, 302, "Sulcato Region (B)", 8) }, { 10, 100 }, { "delete 8" } },
        { "two sides; the user's regions stay",
          { region (0, 50, "Intro", 3), marker (9.5, "Sulcato Region (A)", 4) },
          { 10, 100, 200, 300 },
          { "add Sulcato Region (A) @ 9.5000 .. 102.0000", "add Sulcato Region (B) @ 199.5000 .. 302.0000" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host (c.entries);
        // The export runs even when the spans equal those of the case before, which lets the cases
        // share one sync; skipping spans already done is the job of syncSideRegions.
        EXPECT_TRUE (sync.exportSideRegions (c.spans));
        EXPECT_EQ (changes(), c.expected);
        for (auto& a : fakereaper::state.adds)
        {
            EXPECT_TRUE (a.isRegion);
            // REAPER uses a custom colour only when the 0x1000000 flag is set with it.
            EXPECT_EQ (a.colour, 0x1000000 | 0xaaaaaa);
        }
    }
}

TEST_F (HostProjectSyncTest, MarksAreNumberedInTimeOrderAndLeaveOtherMarkersAlone)
{
    // Without sides the index is -1 and the suffix is (SU); otherwise the index counts from 0, so
    // 1 gives (B).
    EXPECT_EQ (HostProjectSync::markerSuffix (0, -1), " (SU)");
    EXPECT_EQ (HostProjectSync::markerSuffix (2, 1), " (B)");
    EXPECT_EQ (HostProjectSync::markerSuffix (1, 0), " (A)");

    struct Case
    {
        const char* name;
        std::vector<fakereaper::Entry> entries;
        MarkerSet marks;
        juce::String suffix;
        std::vector<std::string> expected;
    };
    // Marks are relative to the project begin of 100 s, so a mark at 5 is expected at 105. A
    // marker of the same suffix found at a mark is set again with its number in time order, even
    // if the name stays the same, and keeps the host's position, as 110.0004 shows. The suffix
    // decides ownership: exporting (A) deletes the stale marker at 400 but leaves the (B) marker
    // at 300, which also matches no mark.
    const std::vector<Case> cases {
        { "new marks without sides", {}, { 5, 10 }, " (SU)", { "add M 1 (SU) @ 105.0000", "add M 2 (SU) @ 110.0000" } },
        { "a user marker at a mark keeps its name and gets no twin", { marker (110, "Chorus", 3) }, { 10 }, " (A)", {} },
        { "a mark inserted first renumbers the others in place",
          { marker (110, "M 1 (A)", 3), marker (120, "M 2 (A)", 4) },
          { 5, 10, 20 },
          " (A)",
          { "add M 1 (A) @ 105.0000", "set 3 M 2 (A) @ 110.0000", "set 4 M 3 (A) @ 120.0000" } },
        { "a host position 0.4 ms off is the same mark", { marker (110.0004, "M 1 (A)", 3) }, { 10 }, " (A)", { "set 3 M 1 (A) @ 110.0004" } },
        { "side A's export keeps side B's markers and removes its own stale one",
          { marker (300, "M 1 (B)", 5), marker (400, "M 2 (A)", 6), marker (110, "M 1 (A)", 3) },
          { 10 },
          " (A)",
          { "delete 6", "set 3 M 1 (A) @ 110.0000" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host (c.entries);
        EXPECT_TRUE (sync.exportMarkers (c.marks, 100.0, c.suffix));
        EXPECT_EQ (changes(), c.expected);
        for (auto& a : fakereaper::state.adds)
            EXPECT_EQ (a.colour, 0x1000000 | 0xffffff);
    }
}

TEST_F (HostProjectSyncTest, AFailedHostCallIsRetriedAtTheNextSyncAndASuccessfulOneNotRepeated)
{
    host ({});
    // The fake records an add even when it refuses it, so adds counts attempts, not regions
    // present in the project.
    fakereaper::state.failingAdds = 1;
    EXPECT_FALSE (sync.syncSideRegions ({ 10, 100 }));
    EXPECT_EQ (fakereaper::state.adds.size(), 1u);

    EXPECT_TRUE (sync.syncSideRegions ({ 10, 100 })) << "the same spans again: the failed add is retried";
    EXPECT_EQ (fakereaper::state.adds.size(), 2u);
    // Clearing the log makes the next check see only what the third sync asks for.
    fakereaper::state.calls.clear();
    EXPECT_TRUE (sync.syncSideRegions ({ 10, 100 }));
    EXPECT_TRUE (fakereaper::state.calls.empty()) << "exported spans are not exported again";

    // Markers fail and recover apart from the regions: the two region attempts are still in the
    // log, and two marker attempts bring it to 4.
    fakereaper::state.failingAdds = 1;
    EXPECT_FALSE (sync.syncMarkers ({ 10 }, 100.0, " (A)"));
    EXPECT_TRUE (sync.syncMarkers ({ 10 }, 100.0, " (A)"));
    EXPECT_EQ (fakereaper::state.adds.size(), 4u);
    fakereaper::state.calls.clear();
    EXPECT_TRUE (sync.syncMarkers ({ 10 }, 100.0, " (A)"));
    EXPECT_TRUE (fakereaper::state.calls.empty());
    // The same mark now belongs at 100 s instead of 110 s, so the begin is part of what decides
    // whether an export is due.
    EXPECT_TRUE (sync.syncMarkers ({ 10 }, 90.0, " (A)"));
    EXPECT_FALSE (fakereaper::state.calls.empty()) << "a moved project begin moves the markers";
}

TEST_F (HostProjectSyncTest, ARemovalTheHostRefusedIsNotDoneAndIsTriedAgainAtTheNextSync)
{
    struct Case
    {
        const char* name;
        std::vector<fakereaper::Entry> entries;
        bool regions;
        int removed;
    };
    // The number at the end of each case is the entry that has to go, and the flag before it
    // chooses between the region sync and the marker sync.
    const std::vector<Case> cases {
        { "side B's region after side B went",
          { region (9.5, 102, "Sulcato Region (A)", 7), region (199.5, 302, "Sulcato Region (B)", 8) },
          true,
          8 },
        { "the region of a side that moved", { region (9.5, 90, "Sulcato Region (A)", 7) }, true, 7 },
        { "the marker of a mark that went", { marker (110, "M 1 (A)", 3), marker (400, "M 2 (A)", 6) }, false, 6 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        host (c.entries);
        // The cases share one sync, and the first two pass the same spans. Without this the second
        // case would count as already exported and its first tick would ask for nothing.
        sync.forgetExported();
        // The same copies at every tick: side A at 10 .. 100 s, one mark at 10 s after a begin of 100 s.
        const auto tick = [&] { return c.regions ? sync.syncSideRegions ({ 10, 100 }) : sync.syncMarkers ({ 10 }, 100.0, " (A)"); };

        // Only the first delete is refused, so the second tick can succeed with the same
        // arguments.
        fakereaper::state.failingDeletes = 1;
        // The refusal has to reach the result: a tick that returned true here would let the sync
        // treat the copies as exported and leave the old entry in the project.
        EXPECT_FALSE (tick());
        ASSERT_EQ (fakereaper::state.deletes.size(), 1u);
        EXPECT_EQ (fakereaper::state.deletes[0].number, c.removed);

        EXPECT_TRUE (tick());
        ASSERT_EQ (fakereaper::state.deletes.size(), 2u) << "the refused removal is asked again";
        EXPECT_EQ (fakereaper::state.deletes[1].number, c.removed);
        // The number alone does not say which kind of entry is meant, so the flag is checked along
        // with it.
        EXPECT_EQ (fakereaper::state.deletes[1].isRegion, c.regions);

        fakereaper::state.calls.clear();
        EXPECT_TRUE (tick());
        EXPECT_TRUE (fakereaper::state.calls.empty()) << "once the host took it, nothing is asked again";
    }
}

// A plain test without the fixture, whose SetUp would connect the processor to the fake REAPER and
// so create the bridge.
TEST (HostProjectSyncWithoutReaper, NothingIsCalledWithoutTheBridge)
{
    fakereaper::reset();
    BareProcessor unbound;
    HostProjectSync sync (unbound);
    // The result is false rather than true, so a sync without a host never passes for a finished
    // export.
    EXPECT_FALSE (sync.syncSideRegions ({ 10, 100 }));
    EXPECT_FALSE (sync.syncMarkers ({ 10 }, 0.0, " (SU)"));
    EXPECT_TRUE (fakereaper::state.calls.empty());
}
