/*
 * Drives ReaperBridge against a faked REAPER: a provider hands function pointers to a table, bind
 * turns the two into a bridge or returns null, and the bridge's calls end in fakes that log into
 * the global fakereaper::state. A test sets names, markers or play state there, calls the bridge
 * and reads the log back. That state is shared, so the fixture resets it before each test, while
 * the table is new with each fixture. The order of binds within a test matters, because a table
 * keeps its first fill.
 */
#include "framework/ReaperBridge.h"
#include "tests/support/ReaperFakes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

namespace
{
    // The table is a member and the bridges are locals of the test bodies, so it outlives the
    // bridges that refer to it.
    class ReaperBridgeTest : public ::testing::Test
    {
    protected:
        void SetUp() override { fakereaper::reset(); }

        /** A bridge over a fresh table, through a fake provider offering these functions. */
        std::unique_ptr<ReaperBridge> bindWith (std::map<std::string, void*> functions)
        {
            auto provider = std::make_unique<fakereaper::Provider> (std::move (functions));
            // Ownership moves into bind, so this raw pointer is good only while the bridge lives.
            // After a bind that returned null the provider is gone and the pointer must not be
            // used.
            lastProvider = provider.get();
            return ReaperBridge::bind (std::move (provider), table);
        }

        std::unique_ptr<ReaperBridge> bindAll() { return bindWith (fakereaper::allFunctions()); }

        // Counts how often a fake function ran, by its REAPER name. Looking a function up while
        // binding adds nothing to this list.
        int callCount (const std::string& name) const
        {
            return (int) std::count (fakereaper::state.calls.begin(), fakereaper::state.calls.end(), name);
        }

        ReaperApiTable table;
        fakereaper::Provider* lastProvider = nullptr;
    };

    // A marker has no end, so that field is 0. The flag before the number is for an entry without
    // a name, which a test builds by hand where it needs one.
    fakereaper::Entry marker (double position, std::string name, int number)
    {
        return { false, position, 0.0, std::move (name), false, number };
    }

    fakereaper::Entry region (double start, double end, std::string name, int number)
    {
        return { true, start, end, std::move (name), false, number };
    }
} // namespace

//==============================================================================
TEST_F (ReaperBridgeTest, BindsWhenTheHostOffersTheApi)
{
    auto bridge = bindAll();
    ASSERT_NE (bridge, nullptr);
    EXPECT_TRUE (table.isFilled());
    EXPECT_TRUE (bridge->hasRegionApi());
    EXPECT_TRUE (bridge->hasMarkerApi());
    EXPECT_EQ (&bridge->getApi(), &table);
    EXPECT_EQ (callCount ("GetCursorPosition"), 0); // only looked up, never called
}

TEST_F (ReaperBridgeTest, WithoutGetCursorPositionTheBridgeIsFreedAtOnce)
{
    bool destroyed = false;
    // The provider reports its own end through this flag, which shows that a failed bind frees
    // what it was given.
    auto provider = std::make_unique<fakereaper::Provider> (fakereaper::allFunctionsExcept ({ "GetCursorPosition" }),
                                                             &destroyed);
    auto bridge = ReaperBridge::bind (std::move (provider), table);

    EXPECT_EQ (bridge, nullptr);
    EXPECT_TRUE (destroyed);
    // The fill comes before the check for GetCursorPosition, so the table is used up although no
    // bridge came of it.
    EXPECT_TRUE (table.isFilled());
}

TEST_F (ReaperBridgeTest, ALaterInstanceUsesTheFirstFillAndLooksNothingUp)
{
    auto first = bindWith (fakereaper::allFunctionsExcept ({ "GetTakeName" }));
    ASSERT_NE (first, nullptr);

    auto second = bindAll();
    ASSERT_NE (second, nullptr);
    EXPECT_EQ (lastProvider->lookups.load(), 0);
    // The second provider does offer GetTakeName, but the gap left by the first fill holds for
    // later instances too.
    EXPECT_EQ (second->getApi().GetTakeName, nullptr);
}

TEST_F (ReaperBridgeTest, AFirstFillWithoutTheApiLeavesEveryLaterInstanceUnbound)
{
    // The empty first fill leaves GetCursorPosition null for good, so the second bind fails
    // although its provider has everything.
    EXPECT_EQ (bindWith ({}), nullptr);
    EXPECT_EQ (bindAll(), nullptr);
}

TEST_F (ReaperBridgeTest, NoProviderNoBridge)
{
    EXPECT_EQ (ReaperBridge::bind (nullptr, table), nullptr);
    // A null provider is turned away before the table is touched, so a later instance can still
    // fill it.
    EXPECT_FALSE (table.isFilled());
}

//==============================================================================
TEST_F (ReaperBridgeTest, Vst3BindingHoldsOneReferenceAndReleasesItWithTheBridge)
{
    fakereaper::Vst3HostContext context (fakereaper::Vst3HostContext::Mode::reaper);

    auto bridge = ReaperBridge::bindVst3 (&context, table);
    ASSERT_NE (bridge, nullptr);
    // One reference belongs to the context itself, the second to the bridge. Back at 1 after the
    // reset below, the bridge has released exactly what it took.
    EXPECT_EQ (context.references, 2);
    EXPECT_EQ (table.EnumProjects, &fakereaper::EnumProjects);

    fakereaper::state.takeName = "Vocal";
    EXPECT_EQ (bridge->getNameFromHost(), "VEK Sulcato ZAN \"Vocal\"");
    // 2 asks for the take. It has a name, so the track is never asked for and the list holds this
    // one entry.
    EXPECT_EQ (context.parentsAsked, std::vector<Steinberg::uint32> { 2 });
    EXPECT_EQ (fakereaper::state.takesAsked.front(), fakereaper::take);

    bridge.reset();
    EXPECT_EQ (context.references, 1);
}

TEST_F (ReaperBridgeTest, Vst3BindingWithAnIncompleteApiReleasesTheInterface)
{
    // The interface is obtained here and only then found wanting, so the failing path has a
    // reference to give back.
    fakereaper::Vst3HostContext context (fakereaper::Vst3HostContext::Mode::reaper,
                                         fakereaper::allFunctionsExcept ({ "GetCursorPosition" }));

    EXPECT_EQ (ReaperBridge::bindVst3 (&context, table), nullptr);
    EXPECT_EQ (context.references, 1);
}

TEST_F (ReaperBridgeTest, Vst3HostsWithoutReapersInterfaceStayUnbound)
{
    EXPECT_EQ (ReaperBridge::bindVst3 (nullptr, table), nullptr);

    fakereaper::Vst3HostContext other (fakereaper::Vst3HostContext::Mode::otherHost);
    EXPECT_EQ (ReaperBridge::bindVst3 (&other, table), nullptr);
    EXPECT_EQ (other.references, 1);

    // A refusal is a refusal, whatever the host left in the out pointer.
    fakereaper::Vst3HostContext refusing (fakereaper::Vst3HostContext::Mode::refusesButWritesObject);
    EXPECT_EQ (ReaperBridge::bindVst3 (&refusing, table), nullptr);
    // The count is unchanged: the object left in the out pointer is neither kept nor released.
    // Releasing it would take away a reference the bridge never had.
    EXPECT_EQ (refusing.references, 1);

    // None of these attempts filled the table, so a host that does offer the interface could still
    // do so.
    EXPECT_FALSE (table.isFilled());
}

//==============================================================================
namespace
{
    // One host callback as the bridge made it. The text is copied during the call, so it does not
    // depend on how long the pointer stays valid; ptrIsNull tells a null pointer from an empty
    // string, as both leave the text empty.
    struct Vst2Call
    {
        juce::int32 opcode, index;
        juce::pointer_sized_int value;
        std::string text;
        bool ptrIsNull;
    };
} // namespace

TEST_F (ReaperBridgeTest, Vst2BindingAsksTheHostCallbackByName)
{
    std::vector<Vst2Call> calls;
    const auto functions = fakereaper::allFunctions();

    // Plays REAPER's side of the VST2 callback. Under opcode 0xdeadbeef, index 0xdeadf00d looks up
    // the function named in ptr, and index 0xdeadf00e returns an object chosen by value: 2 gives
    // the take, anything else the track. Other calls are answered with 0.
    auto callback = [&] (juce::int32 opcode, juce::int32 index, juce::pointer_sized_int value, void* ptr, float)
        -> juce::pointer_sized_int
    {
        calls.push_back ({ opcode, index, value, ptr != nullptr ? static_cast<const char*> (ptr) : "", ptr == nullptr });

        // The constant does not fit a signed 32-bit integer, so it is cast to the negative value
        // that the opcode arrives as. The two index comparisons need the same cast.
        if (opcode != static_cast<juce::int32> (0xdeadbeefu))
            return 0;

        if (index == static_cast<juce::int32> (0xdeadf00du))
        {
            auto it = functions.find (static_cast<const char*> (ptr));
            return it != functions.end() ? reinterpret_cast<juce::pointer_sized_int> (it->second) : 0;
        }

        if (index == static_cast<juce::int32> (0xdeadf00eu))
            return reinterpret_cast<juce::pointer_sized_int> (value == 2 ? fakereaper::take : fakereaper::track);

        return 0;
    };

    auto bridge = ReaperBridge::bindVst2 (callback, true, table);
    ASSERT_NE (bridge, nullptr);
    // One call for each slot and no more: binding asks for the functions by name and does not yet
    // ask for a take or track.
    ASSERT_EQ ((int) calls.size(), ReaperApiTable::getNumSlots());
    EXPECT_EQ (calls.front().value, 0);
    EXPECT_FALSE (calls.front().ptrIsNull);
    EXPECT_EQ (table.SetEditCurPos, &fakereaper::SetEditCurPos);

    // Drops the lookups made while binding, so the list below holds just what asking for the name
    // needs.
    calls.clear();
    // A null take name makes the bridge go on to the track, so both parent queries are seen in one
    // call.
    fakereaper::state.takeNameIsNull = true;
    fakereaper::state.trackName = "Bass";
    EXPECT_EQ (bridge->getNameFromHost(), "VEK Sulcato ZAN \"Bass\"");

    // The take is asked for first (2), then the track (1). Both queries carry their choice in
    // value and pass no pointer.
    ASSERT_EQ (calls.size(), 2u);
    EXPECT_EQ (calls[0].index, static_cast<juce::int32> (0xdeadf00eu));
    EXPECT_EQ (calls[0].value, 2);
    EXPECT_TRUE (calls[0].ptrIsNull);
    EXPECT_EQ (calls[1].value, 1);
    EXPECT_EQ (fakereaper::state.tracksAsked.front(), fakereaper::track);
}

TEST_F (ReaperBridgeTest, Vst2BindingOutsideReaperNeverCallsTheHost)
{
    int calls = 0;
    auto callback = [&] (juce::int32, juce::int32, juce::pointer_sized_int, void*, float) -> juce::pointer_sized_int
    {
        ++calls;
        return 0;
    };

    // The second argument says whether the host is REAPER. With false, or with an empty callback
    // as in the next call, bind gives up before it asks for a single name.
    EXPECT_EQ (ReaperBridge::bindVst2 (callback, false, table), nullptr);
    EXPECT_EQ (ReaperBridge::bindVst2 ({}, true, table), nullptr);
    EXPECT_EQ (calls, 0);
    EXPECT_FALSE (table.isFilled());
}

TEST (ReaperHostDetection, RecognisesReaperByTheExecutablesName)
{
    // Upper and lower case both match, and so does the .exe ending. The paths mix both kinds of
    // separator, so splitting at the running system's own separator would not do.
    const std::pair<const char*, bool> cases[] = {
        { "/opt/REAPER/reaper", true },
        { "/home/me/opt/REAPER/REAPER", true },
        { "C:\\Program Files\\REAPER (x64)\\reaper.exe", true },
        { "/home/reaper/bin/ardour8", false }, // only the file name counts
        { "/usr/bin/bitwig-studio", false },
        { "", false },
    };

    for (auto& [path, expected] : cases)
        EXPECT_EQ (ReaperBridge::isReaperExecutablePath (path), expected) << path;

    // The test runner itself is not REAPER.
    EXPECT_FALSE (ReaperBridge::isReaperHost());
}

//==============================================================================
TEST_F (ReaperBridgeTest, RegionsAndMarkersAreSplitInEnumerationOrder)
{
    auto bridge = bindAll();
    ASSERT_NE (bridge, nullptr);

    // Markers and regions are numbered apart here: there is a marker 1 and a region 1. A number
    // identifies an entry only together with its kind.
    fakereaper::state.entries = { marker (1.0, "M 1 (A)", 1), region (0.0, 62.0, "Sulcato Region (A)", 1),
                                  marker (5.5, "verse", 2), region (119.5, 182.0, "Sulcato Region (B)", 2) };
    fakereaper::state.entries.push_back ({ false, 9.0, 0.0, "", true, 3 }); // a marker without a name

    const auto regions = bridge->getRegions();
    ASSERT_EQ (regions.size(), 2u);
    EXPECT_EQ (regions[0].start, 0.0);
    EXPECT_EQ (regions[0].end, 62.0);
    EXPECT_EQ (regions[0].name, "Sulcato Region (A)");
    EXPECT_EQ (regions[0].number, 1);
    EXPECT_EQ (regions[1].start, 119.5);
    EXPECT_EQ (regions[1].name, "Sulcato Region (B)");
    EXPECT_EQ (regions[1].number, 2);

    const auto markers = bridge->getMarkers();
    ASSERT_EQ (markers.size(), 3u);
    EXPECT_EQ (markers[0].position, 1.0);
    EXPECT_EQ (markers[0].name, "M 1 (A)");
    EXPECT_EQ (markers[1].name, "verse");
    EXPECT_EQ (markers[1].number, 2);
    // The nameless marker is kept with an empty name rather than dropped, so its number can still
    // be used.
    EXPECT_EQ (markers[2].name, "");
    EXPECT_EQ (markers[2].number, 3);
}

TEST_F (ReaperBridgeTest, EntriesThatVanishDuringEnumerationAreSkipped)
{
    auto bridge = bindAll();
    fakereaper::state.entries = { marker (2.0, "M 1 (SU)", 7) };
    fakereaper::state.extraCountedEntries = 2; // counted, then deleted before they are read

    // The count promises three entries and one can be read. The other two must not turn up as
    // blank markers or regions.
    const auto markers = bridge->getMarkers();
    ASSERT_EQ (markers.size(), 1u);
    EXPECT_EQ (markers[0].number, 7);
    EXPECT_TRUE (bridge->getRegions().empty());
}

TEST_F (ReaperBridgeTest, MarkerAndRegionCommandsReachReaperWithTheirFlags)
{
    auto bridge = bindAll();

    // The fake gives new entries the numbers 100 and 101. The bridge returns REAPER's number,
    // which the caller then needs to move or delete the entry, as setMarker does with 101.
    EXPECT_EQ (bridge->addRegion (0.0, 62.0, "Sulcato Region (A)", juce::Colour (0xffaaaaaau)), 100);
    EXPECT_EQ (bridge->addMarker (12.25, "M 1 (A)", juce::Colour (0xffffffffu)), 101);
    EXPECT_TRUE (bridge->setMarker (101, 13.0, "M 2 (A)", juce::Colour (0xffffffffu)));
    EXPECT_TRUE (bridge->deleteRegion (4));
    EXPECT_TRUE (bridge->deleteMarker (5));
    EXPECT_FALSE (bridge->deleteMarker (-1)); // REAPER's refusal comes back

    const auto& s = fakereaper::state;
    ASSERT_EQ (s.adds.size(), 2u);
    EXPECT_EQ (s.adds[0].project, fakereaper::project);
    EXPECT_TRUE (s.adds[0].isRegion);
    EXPECT_EQ (s.adds[0].position, 0.0);
    EXPECT_EQ (s.adds[0].regionEnd, 62.0);
    EXPECT_EQ (s.adds[0].name, "Sulcato Region (A)");
    // -1 leaves the choice of the number to REAPER.
    EXPECT_EQ (s.adds[0].wantedIndex, -1);
    EXPECT_FALSE (s.adds[1].isRegion);
    EXPECT_EQ (s.adds[1].position, 12.25);
    EXPECT_EQ (s.adds[1].regionEnd, 0.0);
    EXPECT_EQ (s.adds[1].wantedIndex, -1);

    ASSERT_EQ (s.sets.size(), 1u);
    EXPECT_EQ (s.sets[0].project, fakereaper::project);
    EXPECT_EQ (s.sets[0].number, 101);
    EXPECT_FALSE (s.sets[0].isRegion);
    EXPECT_EQ (s.sets[0].position, 13.0);
    EXPECT_EQ (s.sets[0].regionEnd, 0.0);
    EXPECT_EQ (s.sets[0].name, "M 2 (A)");

    // Three, not two: the delete of marker -1 reached REAPER as well, so the refusal is REAPER's
    // answer and not a check made in the bridge.
    ASSERT_EQ (s.deletes.size(), 3u);
    EXPECT_EQ (s.deletes[0].number, 4);
    EXPECT_TRUE (s.deletes[0].isRegion);
    // The region flag has to go along with the number, or deleting region 4 could hit a marker 4.
    EXPECT_EQ (s.deletes[1].number, 5);
    EXPECT_FALSE (s.deletes[1].isRegion);
    EXPECT_EQ (s.deletes[1].project, fakereaper::project);
}

TEST_F (ReaperBridgeTest, NonUnicodeNamesSurviveAsLatin1)
{
    auto bridge = bindAll();
    // The byte e9 alone is the accented e in Latin-1 but not valid UTF-8, while c3 a9 is the same
    // letter in UTF-8. Both entries must come out as the same string.
    fakereaper::state.entries = { marker (1.0, "Caf\xe9", 1), marker (2.0, "Caf\xc3\xa9", 2) };

    const auto markers = bridge->getMarkers();
    ASSERT_EQ (markers.size(), 2u);
    EXPECT_EQ (markers[0].name, juce::String::fromUTF8 ("Caf\xc3\xa9"));
    EXPECT_EQ (markers[1].name, juce::String::fromUTF8 ("Caf\xc3\xa9"));
}

TEST_F (ReaperBridgeTest, ColoursBecomeReapersNativeValueWithTheCustomColourBit)
{
    auto bridge = bindAll();

    // Take 0xff102030: red 0x10, green 0x20 and blue 0x30 go through the host's ColorToNative,
    // which here puts red lowest and gives 0x302010. The bit 0x1000000 is then added to mark a
    // custom colour. Without it opaque black would come out as 0, which REAPER reads as its
    // default colour; of the cases here only argb 0 may end there.
    const std::pair<juce::uint32, int> cases[] = {
        { 0x00000000u, 0 },                       // transparent black: REAPER's default colour
        { 0xffaaaaaau, 0xaaaaaa | 0x1000000 },    // the region grey
        { 0xffffffffu, 0xffffff | 0x1000000 },    // marker white
        { 0xff102030u, 0x302010 | 0x1000000 },    // the host's own packing is used
        { 0x00ff0000u, 0x0000ff | 0x1000000 },    // transparent but not zero still counts as a colour
        { 0xff000000u, 0x1000000 },               // opaque black is a colour too
    };

    for (auto& [argb, expected] : cases)
        EXPECT_EQ (bridge->toReaperColour (juce::Colour (argb)), expected) << std::hex << argb;

    fakereaper::state.adds.clear();
    // The commands must convert the colour themselves on the way to REAPER, so both are checked in
    // addition to the conversion alone.
    bridge->addRegion (1.0, 2.0, "r", juce::Colour (0x00000000u));
    ASSERT_EQ (fakereaper::state.adds.size(), 1u);
    EXPECT_EQ (fakereaper::state.adds[0].colour, 0);

    bridge->setMarker (3, 1.0, "m", juce::Colour (0xff102030u));
    EXPECT_EQ (fakereaper::state.sets.back().colour, 0x302010 | 0x1000000);
}

TEST_F (ReaperBridgeTest, WithoutTheFullMarkerApiNothingIsCalled)
{
    // ColorToNative is one of the seven marker functions. Its absence switches off reading and
    // deleting too, although they need no colour, but does not keep the bridge from binding.
    auto bridge = bindWith (fakereaper::allFunctionsExcept ({ "ColorToNative" }));
    ASSERT_NE (bridge, nullptr);
    // The project is not empty, so the empty lists below come from the missing function and not
    // from having nothing to list.
    fakereaper::state.entries = { marker (1.0, "M 1 (A)", 1), region (0.0, 5.0, "r", 2) };

    EXPECT_FALSE (bridge->hasRegionApi());
    EXPECT_FALSE (bridge->hasMarkerApi());
    EXPECT_TRUE (bridge->getRegions().empty());
    EXPECT_TRUE (bridge->getMarkers().empty());
    // -1 stands for nothing added, where a successful call returns the new entry's number.
    EXPECT_EQ (bridge->addRegion (0.0, 1.0, "r", juce::Colours::white), -1);
    EXPECT_EQ (bridge->addMarker (0.0, "m", juce::Colours::white), -1);
    EXPECT_FALSE (bridge->setMarker (1, 0.0, "m", juce::Colours::white));
    EXPECT_FALSE (bridge->deleteRegion (2));
    EXPECT_FALSE (bridge->deleteMarker (1));
    EXPECT_TRUE (fakereaper::state.calls.empty());
}

//==============================================================================
TEST_F (ReaperBridgeTest, TakeNameComesBeforeTrackName)
{
    auto bridge = bindAll();
    fakereaper::state.takeName = "Vocal";
    fakereaper::state.trackName = "Bass";

    EXPECT_EQ (bridge->getNameFromHost(), "VEK Sulcato ZAN \"Vocal\"");
    // The track has a name as well, but it is not even asked for once the take has given one.
    EXPECT_EQ (callCount ("GetSetMediaTrackInfo_String"), 0);
}

TEST_F (ReaperBridgeTest, TrackNameWhenTheTakeHasNone)
{
    auto bridge = bindAll();
    fakereaper::state.trackName = "Bass";

    struct Case
    {
        const char* label;
        std::function<void()> arrange;
    };

    // The case without a take must stay last: the check after the loop reads the list of takes
    // asked for as the final case left it.
    const Case cases[] = {
        { "empty take name", [] { fakereaper::state.takeName = ""; } },
        { "null take name", [] { fakereaper::state.takeNameIsNull = true; } },
        { "no take", [this] { lastProvider->takeParent = nullptr; } },
    };

    for (auto& c : cases)
    {
        // The fixture resets the state only between tests, so each round first undoes what the
        // case before arranged. Otherwise a null name or a missing take would carry over and hide
        // what the next case is about.
        fakereaper::state.takeName = "";
        fakereaper::state.takeNameIsNull = false;
        fakereaper::state.takesAsked.clear();
        lastProvider->takeParent = fakereaper::take;
        c.arrange();

        EXPECT_EQ (bridge->getNameFromHost(), "VEK Sulcato ZAN \"Bass\"") << c.label;
        EXPECT_EQ (fakereaper::state.tracksAsked.back(), fakereaper::track) << c.label;
    }

    // REAPER is never asked for the name of a take that does not exist.
    EXPECT_TRUE (fakereaper::state.takesAsked.empty());
}

TEST_F (ReaperBridgeTest, NoNameWithoutANamedTakeOrTrack)
{
    {
        // Without the function the take's name cannot be read although it is set, so the bridge
        // falls back to the track as if the take were unnamed.
        auto bridge = bindWith (fakereaper::allFunctionsExcept ({ "GetTakeName" }));
        fakereaper::state.takeName = "Vocal";
        fakereaper::state.trackName = "Bass";
        EXPECT_EQ (bridge->getNameFromHost(), "VEK Sulcato ZAN \"Bass\"");
    }

    // The fixture's table has been filled without GetTakeName and stays that way, so a bridge that
    // can read take names needs a new table.
    ReaperApiTable freshTable;
    auto provider = std::make_unique<fakereaper::Provider> (fakereaper::allFunctions());
    auto* p = provider.get();
    auto bridge = ReaperBridge::bind (std::move (provider), freshTable);
    ASSERT_NE (bridge, nullptr);

    fakereaper::state.takeName = "";
    fakereaper::state.trackName = "";
    EXPECT_EQ (bridge->getNameFromHost(), ""); // unnamed take and track

    fakereaper::state.trackName = "Bass";
    // The track does have a name, but the result of the lookup decides: a failed one gives no
    // name.
    fakereaper::state.trackLookupSucceeds = false;
    EXPECT_EQ (bridge->getNameFromHost(), ""); // REAPER says the lookup failed

    fakereaper::state.trackLookupSucceeds = true;
    p->trackParent = nullptr;
    // The lookups above have already logged tracks, so the list is emptied to show that a missing
    // track is not passed to REAPER.
    fakereaper::state.tracksAsked.clear();
    EXPECT_EQ (bridge->getNameFromHost(), ""); // monitoring chain: no track
    EXPECT_TRUE (fakereaper::state.tracksAsked.empty());
}

TEST_F (ReaperBridgeTest, AnUnterminatedTrackNameIsCutAtTheBuffer)
{
    auto bridge = bindAll();
    // The fake writes x up to the very end of the buffer and leaves no terminator.
    fakereaper::state.trackNameFillsBuffer = true;

    const auto name = bridge->getNameFromHost();
    // 2047 letters are what a buffer of 2048 characters holds once its last place is kept for the
    // terminator. Without that one the read would run past the buffer's end.
    EXPECT_EQ (name, "VEK Sulcato ZAN \"" + juce::String::repeatedString ("x", 2047) + "\"");
}

TEST_F (ReaperBridgeTest, UpdateNameFromHostRenamesOnlyAutomaticallyNamedInstances)
{
    auto bridge = bindAll();
    fakereaper::state.takeName = "Vocal";

    std::vector<juce::String> names;
    auto setName = [&] (const juce::String& n) { names.push_back (n); };

    // The first argument says whether the name is still the automatic one. The result is true when
    // a name was passed to setName.
    EXPECT_TRUE (bridge->updateNameFromHost (true, setName));
    ASSERT_EQ (names.size(), 1u);
    EXPECT_EQ (names[0], "VEK Sulcato ZAN \"Vocal\"");

    // The user has renamed the instance: the host is not even asked.
    fakereaper::state.calls.clear();
    EXPECT_FALSE (bridge->updateNameFromHost (false, setName));
    EXPECT_EQ (names.size(), 1u);
    EXPECT_TRUE (fakereaper::state.calls.empty());

    // Nothing to name it after: the automatic name stays.
    fakereaper::state.takeName = "";
    fakereaper::state.trackName = "";
    // An empty answer from the host does not reach setName, which would otherwise blank the name
    // the instance has.
    EXPECT_FALSE (bridge->updateNameFromHost (true, setName));
    EXPECT_EQ (names.size(), 1u);
}

//==============================================================================
TEST_F (ReaperBridgeTest, TransportCallsReachReaper)
{
    auto bridge = bindAll();

    bridge->transportPlay (true);
    bridge->transportPlay (false);
    bridge->transportRecord (true);
    bridge->transportRecord (false);
    bridge->transportRewind();
    bridge->setEditCursor (12.5);

    // Play and record each have their own stop function, OnStopButton and CSurf_OnStop, so the
    // order and the names are compared together.
    const std::vector<std::string> expected { "OnPlayButton", "OnStopButton", "CSurf_OnRecord",
                                              "CSurf_OnStop", "CSurf_GoStart", "SetEditCurPos" };
    EXPECT_EQ (fakereaper::state.calls, expected);
    EXPECT_EQ (fakereaper::state.cursorPositions, std::vector<double> { 12.5 });
    // The two flags ask REAPER to scroll the view to the cursor and to move playback there too.
    EXPECT_EQ (fakereaper::state.cursorFlags.front(), std::make_pair (true, true));
}

TEST_F (ReaperBridgeTest, TransportPairsNeedBothHalves)
{
    // Each pair lacks one half: play is there without its stop, and the stop for recording without
    // its start. The calls below ask for the half that exists, so an empty log shows that the
    // bridge checks for both. With one check it could start playback that it has no way to stop.
    auto bridge = bindWith (fakereaper::allFunctionsExcept ({ "OnStopButton", "CSurf_OnRecord", "CSurf_GoStart",
                                                              "SetEditCurPos" }));
    ASSERT_NE (bridge, nullptr);

    bridge->transportPlay (true);
    bridge->transportRecord (false);
    // Rewind and the cursor rest on a single function each, null in this table, so the bridge has
    // to test the pointer before it calls.
    bridge->transportRewind();
    bridge->setEditCursor (1.0);
    EXPECT_TRUE (fakereaper::state.calls.empty());
}

TEST_F (ReaperBridgeTest, ANonFiniteCursorTimeIsNotSentToTheHost)
{
    auto bridge = bindAll();
    // NaN compares false with every number, so a range check may let it through; the time has to
    // be tested for being finite.
    bridge->setEditCursor (std::numeric_limits<double>::quiet_NaN());
    bridge->setEditCursor (std::numeric_limits<double>::infinity());
    EXPECT_TRUE (fakereaper::state.cursorPositions.empty());
}

//==============================================================================
TEST_F (ReaperBridgeTest, HostProcessingFollowsReapersPlayStateWhenBound)
{
    // Without a bridge the second argument, the caller's own idea of the state, is returned as it
    // is.
    EXPECT_TRUE (ReaperBridge::isHostProcessing (nullptr, true));
    EXPECT_FALSE (ReaperBridge::isHostProcessing (nullptr, false));

    auto bridge = bindAll();

    fakereaper::state.audioRunning = 1;
    // In each call with a bridge the fallback says the opposite of REAPER, so the result can come
    // only from the play state.
    EXPECT_TRUE (ReaperBridge::isHostProcessing (bridge.get(), false));
    fakereaper::state.audioRunning = 0;
    EXPECT_FALSE (ReaperBridge::isHostProcessing (bridge.get(), true));
    fakereaper::state.audioRunning = -3;
    // -3 counts as running: the value is tested for being other than zero, not for being 1 or
    // positive.
    EXPECT_TRUE (ReaperBridge::isHostProcessing (bridge.get(), false));
}

TEST_F (ReaperBridgeTest, HostProcessingFallsBackWhenReaperHasNoPlayState)
{
    auto bridge = bindWith (fakereaper::allFunctionsExcept ({ "Audio_IsRunning" }));
    ASSERT_NE (bridge, nullptr);
    // A bridge that lacks this one function still binds, and the fallback then decides just as it
    // does with no bridge.
    EXPECT_TRUE (ReaperBridge::isHostProcessing (bridge.get(), true));
    EXPECT_FALSE (ReaperBridge::isHostProcessing (bridge.get(), false));
}
