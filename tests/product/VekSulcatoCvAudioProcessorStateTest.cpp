// The product's plug-in state: sides, spans, markers, values, measured slots, seed and project name
// through the state chunk, in the same instance and into a fresh one; hostile states; and the hand-over
// of an offline instance's measurements to its live twin.
#include "tests/product/DiscSidesFixture.h"

#include "framework/FrameworkInfo.h"
#include "framework/OutsideXml.h"
#include "framework/SettingsFiles.h"
#include "framework/StateChunk.h"
#include "product/GrooveFollowingRanges.h"
#include "tests/support/AllocationCounter.h"

#include <atomic>
#include <random>
#include <thread>

#if SULCATO_SANITIZED
// The sanitizers' allocator interface, which GCC's runtimes have and its headers leave out.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

using namespace disctest;

namespace
{
struct DiscSnapshot
{
    int sideCount = 0, active = 0, seed = 0;
    bool noSides = false;
    juce::String projectName;
    std::vector<double> spans;
    std::vector<juce::String> markers;
    std::vector<juce::String> values;
    std::vector<juce::MemoryBlock> levels, histories;
    juce::String liveLand;
};

DiscSnapshot snapshotOf (VekSulcatoCvAudioProcessor& p)
{
    DiscSnapshot s;
    s.sideCount = p.getSideCount();
    s.active = p.getActiveSide();
    s.seed = p.getSeed();
    s.noSides = p.isInNoSidesMode();
    s.projectName = p.getProjectName();
    s.liveLand = p.getStateManager().getParameterText (P::LandUM);
    auto& state = p.getStateManager();
    for (const auto& side : p.getSides())
    {
        s.spans.push_back (side.begin);
        s.spans.push_back (side.end);
        s.markers.push_back (markersText (side.markers));
        for (int index : ProductParameters::perSideParameterIndexes)
        {
            const auto& parameter = state.getParameter (index);
            s.values.push_back (parameter.valueToText (GrooveFollowingRanges::sidePlainValue (side, state.getParamManager(), index)));
        }
    }
    p.collectSideBlobs (s.levels, s.histories);
    return s;
}

void expectSame (const DiscSnapshot& a, const DiscSnapshot& b)
{
    EXPECT_EQ (a.sideCount, b.sideCount);
    EXPECT_EQ (a.active, b.active);
    EXPECT_EQ (a.seed, b.seed);
    EXPECT_EQ (a.noSides, b.noSides);
    EXPECT_EQ (a.projectName, b.projectName);
    EXPECT_EQ (a.spans, b.spans);
    EXPECT_EQ (a.markers, b.markers);
    EXPECT_EQ (a.values, b.values);
    EXPECT_EQ (a.liveLand, b.liveLand);
    ASSERT_EQ (a.levels.size(), b.levels.size());
    for (size_t i = 0; i < a.levels.size(); ++i)
    {
        EXPECT_TRUE (testsupport::bytesOf (a.levels[i]) == testsupport::bytesOf (b.levels[i])) << "level slots of side " << i;
        EXPECT_TRUE (testsupport::bytesOf (a.histories[i]) == testsupport::bytesOf (b.histories[i])) << "level history of side " << i;
    }
}

/** Sets every stored parameter to a random value of its range whose text differs from its default's (the
    active side takes its own), so a value the writer leaves out cannot pass by sitting at its default.
    Returns the texts the instance then shows: what a restore must bring back. */
std::vector<juce::String> setEveryStoredParameterAwayFromItsDefault (VekSulcatoCvAudioProcessor& p, unsigned seed)
{
    auto& state = p.getStateManager();
    std::mt19937 random (seed);
    for (int i = 0; i < state.getNumParameters(); ++i)
    {
        const auto& parameter = state.getParameter (i);
        if ((parameter.getTypeFlags() & Parameter::notStored) != 0)
            continue;
        const auto steps = parameter.getNumSteps();
        for (int attempt = 0; attempt < 20; ++attempt)
        {
            const auto n = steps > 0 ? (float) std::uniform_int_distribution<int> (0, steps) (random) / (float) steps
                                     : std::uniform_real_distribution<float> (0.0f, 1.0f) (random);
            state.setParameterNormalised (i, n);
            if (state.getParameterText (i) != parameter.valueToText (parameter.getDefault()))
                break;
        }
    }
    {
        // In the product's order: the engine work the delivery asks for takes the model lock, and prepare takes
        // the callback lock inside it.
        const juce::ScopedLock ml (p.getModelLock());
        const juce::ScopedLock sl (p.getCallbackLock());
        p.flushParameterChanges();
    }

    std::vector<juce::String> texts;
    for (int i = 0; i < state.getNumParameters(); ++i)
    {
        const auto& parameter = state.getParameter (i);
        texts.push_back (state.getParameterText (i));
        if ((parameter.getTypeFlags() & Parameter::notStored) == 0)
        {
            EXPECT_NE (texts.back(), parameter.valueToText (parameter.getDefault())) << parameter.getID() << " is at its default";
        }
    }
    return texts;
}

int storedSlots (VekSulcatoCvAudioProcessor& p, int side)
{
    auto* planner = p.getEngine().getGrooveSimulator().getSidePlanner (side);
    const juce::SpinLock::ScopedLockType lock (planner->getStoreLock());
    return planner->getLevelStore().getStoredCount();
}

// The heap the program holds: what it allocated and has not freed (a sanitizer's allocator counts its own).
size_t heapInUse()
{
#if SULCATO_SANITIZED
    return __sanitizer_get_current_allocated_bytes();
#else
    const auto info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

double megabytes (size_t bytes) { return (double) bytes / (1 << 20); }

/** The most heap the program held, while it lives, above what it held when it was made: taken at every
    allocation, mapping or release of 64 kB or more, on whichever thread makes it (a peak ends at a release), and
    at the end. Nothing in sanitized builds, which have no hook (isAvailable). */
class HeapPeak
{
public:
    HeapPeak() : start (heapInUse()), hook (64 << 10, [this] (size_t, bool) { note(); }) {}

    size_t above()
    {
        note();
        return peak.load() > start ? peak.load() - start : 0;
    }

    static constexpr bool isAvailable() { return ScopedLargeAllocationHook::isAvailable(); }

private:
    void note()
    {
        const auto now = heapInUse();
        for (auto seen = peak.load(); now > seen && ! peak.compare_exchange_weak (seen, now);)
        {
        }
    }

    const size_t start;
    std::atomic<size_t> peak { 0 };
    const ScopedLargeAllocationHook hook;
};
}

TEST_F (DiscSides, TwoSidesWithMarkersAndMeasuredSlotsRoundTripInPlaceAndIntoAFreshInstance)
{
    Processor p;
    prepare (p);
    makeTwoSides (p);
    p.setSeed (4321);
    p.setItem (LatheCommand::projectName, "Album <one> & \"two\"");
    measure (p, 0, 40, 0.25f);
    measure (p, 1, 12, 0.5f);
    setEveryStoredParameterAwayFromItsDefault (p, 36);
    setText (p, P::HPFreq, "40");
    p.setItem (LatheCommand::storeSide, {});
    const auto before = snapshotOf (p);
    std::vector<juce::String> values;
    for (int i = 0; i < p.getStateManager().getNumParameters(); ++i)
        values.push_back (p.getStateManager().getParameterText (i));
    ASSERT_EQ (storedSlots (p, 0), 40);
    ASSERT_EQ (before.markers[0], "0:00:10.000 0:03:20.000");

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);

    // Meanwhile the user changes everything; the restore brings it back.
    p.setItem (LatheCommand::selectSide, 0);
    p.setItem (LatheCommand::addSide, 5000.0);
    p.setItem (LatheCommand::clearLevels, {});
    p.setItem (LatheCommand::projectName, "other");
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    expectSame (before, snapshotOf (p));
    EXPECT_EQ (p.getStateManager().getProperty (P::projectBeginProperty), "0:11:40.000");
    EXPECT_EQ (p.getExtraState().getIntAttribute ("side_selected"), 1);
    EXPECT_EQ (p.getEngine().getGrooveSimulator().activeSide.load(), 1);

    Processor fresh;
    prepare (fresh);
    fresh.setStateInformation (chunk.getData(), (int) chunk.getSize());
    expectSame (before, snapshotOf (fresh));
    EXPECT_EQ (fresh.getStateManager().getParameterText (P::HPFreq), "40");
    EXPECT_EQ (storedSlots (fresh, 0), 40);
    EXPECT_EQ (storedSlots (fresh, 1), 12);
    EXPECT_EQ (planner (fresh, 0).getMarkers(), (MarkerSet { 10.0, 200.0 }));

    // Every stored parameter, not only the per-side ones, at the value it had when saved (none at its default).
    for (int i = 0; i < p.getStateManager().getNumParameters(); ++i)
        if ((p.getStateManager().getParameter (i).getTypeFlags() & Parameter::notStored) == 0)
        {
            EXPECT_EQ (p.getStateManager().getParameterText (i), values[(size_t) i]) << p.getStateManager().getParameter (i).getID();
            EXPECT_EQ (fresh.getStateManager().getParameterText (i), values[(size_t) i]) << p.getStateManager().getParameter (i).getID();
        }
}

TEST_F (DiscSides, NoSidesModeKeepsItsBlobsOnTheElementAndRoundTrips)
{
    Processor p;
    prepare (p);
    p.setItem (LatheCommand::projectSpan, span (0.0, 120.0));
    p.configureSidePlanner (nullptr, 0);
    p.setItem (LatheCommand::deleteSide, 0);
    measure (p, 0, 20, 0.3f);
    const auto before = snapshotOf (p);

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    {
        const auto extra = savedProductElement (chunk);
        ASSERT_NE (extra, nullptr);
        EXPECT_EQ (extra->getIntAttribute ("side_count", -1), 0);
        EXPECT_TRUE (extra->getStringAttribute ("audio_slots_v1").isNotEmpty());
        EXPECT_TRUE (extra->getStringAttribute ("levels_slots_v1").isNotEmpty());
        EXPECT_EQ (extra->getChildByName ("disc_sides"), nullptr);
    }

    Processor fresh;
    prepare (fresh);
    fresh.setStateInformation (chunk.getData(), (int) chunk.getSize());
    expectSame (before, snapshotOf (fresh));
    EXPECT_EQ (storedSlots (fresh, 0), 20);

    // Restored, a state is saved again as the same bytes: the blobs keep their place on the element.
    juce::MemoryBlock again;
    fresh.getStateInformation (again);
    EXPECT_TRUE (again == chunk);

    // Back to sides: the implicit side's blobs leave the element.
    fresh.setItem (LatheCommand::addSide, 0.0);
    fresh.getStateInformation (chunk);
    const auto extra = savedProductElement (chunk);
    ASSERT_NE (extra, nullptr);
    EXPECT_FALSE (extra->hasAttribute ("audio_slots_v1"));
    EXPECT_FALSE (extra->hasAttribute ("levels_slots_v1"));
    EXPECT_NE (extra->getChildByName ("disc_sides"), nullptr);
}

TEST_F (DiscSides, WritingTwiceReplacesTheSideList)
{
    Processor p;
    makeTwoSides (p);
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    p.getStateInformation (chunk);
    const auto extra = savedProductElement (chunk);
    ASSERT_NE (extra, nullptr);
    int lists = 0;
    for (auto* child : extra->getChildIterator())
        lists += child->getTagName() == "disc_sides" ? 1 : 0;
    EXPECT_EQ (lists, 1);
    const auto* list = extra->getChildByName ("disc_sides");
    ASSERT_NE (list, nullptr);
    EXPECT_EQ (list->getNumChildElements(), 2);
    EXPECT_EQ (list->getChildElement (1)->getIntAttribute ("ActiveDiscSide"), 1);
    EXPECT_EQ (list->getChildElement (1)->getStringAttribute ("LandUM"), "45");
    EXPECT_EQ (list->getChildElement (0)->getStringAttribute ("markers"), "0:00:10.000 0:03:20.000");
}

TEST_F (DiscSides, ARestoreLeavesTheSideModelsToTheRefreshThread)
{
    // A state may hold sixteen sides of two hours each, whose models take seconds to compute: the host's
    // thread only configures the planners, and the refresh thread computes the models.
    Processor p;
    prepare (p);
    makeTwoSides (p);
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);

    Processor fresh;
    prepare (fresh);
    const auto restoredModel = [&fresh] (int side) {
        auto& plan = planner (fresh, side);
        const auto model = plan.acquireModel();
        return model != nullptr && model->slotCount == plan.getSlotCount();
    };
    {
        // Holding the model lock keeps the refresh thread out until the restore has been looked at; the callback
        // lock is taken inside it, in the product's order.
        const juce::ScopedLock ml (fresh.getModelLock());
        const juce::ScopedLock cl (fresh.getCallbackLock());
        fresh.setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_EQ (fresh.getSideCount(), 2);
        for (int side = 0; side < 2; ++side)
        {
            EXPECT_FALSE (restoredModel (side)) << side;
            EXPECT_TRUE (planner (fresh, side).needsRefresh()) << side;
        }
    }

    for (int waited = 0; waited < 30000 && ! (restoredModel (0) && restoredModel (1)); waited += 20)
        juce::Thread::sleep (20);
    EXPECT_TRUE (restoredModel (0));
    EXPECT_TRUE (restoredModel (1));
}

namespace
{
struct HostileCase
{
    const char* name;
    std::function<void (juce::XmlElement&)> edit;
    int expectedSides; // -1: not checked
};

void PrintTo (const HostileCase& c, std::ostream* os) { *os << c.name; }

juce::XmlElement& entry (juce::XmlElement& extra, int i) { return *extra.getChildByName ("disc_sides")->getChildElement (i); }

class HostileState : public DiscSides, public ::testing::WithParamInterface<HostileCase>
{
};
}

TEST_P (HostileState, LeavesAWorkingInstance)
{
    Processor p;
    prepare (p);
    makeTwoSides (p);
    measure (p, 0, 10, 0.2f);
    const auto chunk = editedChunk (p, GetParam().edit);

    Processor fresh;
    prepare (fresh);
    for (auto* target : { &p, &fresh })
    {
        target->setStateInformation (chunk.getData(), (int) chunk.getSize());
        if (GetParam().expectedSides >= 0)
        {
            EXPECT_EQ (target->getSideCount(), GetParam().expectedSides);
        }
        EXPECT_LE (target->getSideCount(), Processor::maxSideCount);
        const int engineSides = target->getEngine().getGrooveSimulator().getSideCount();
        EXPECT_EQ (engineSides, std::max (1, target->getSideCount()));
        EXPECT_EQ (target->getEngine().getSideLevelHistoryCount(), engineSides);
        EXPECT_TRUE (target->isInNoSidesMode() ? target->getActiveSide() == 0
                                               : juce::isPositiveAndBelow (target->getActiveSide(), target->getSideCount()));
        EXPECT_GE (target->getSeed(), 0);
        EXPECT_LE (target->getProjectName().length(), 256);
        for (const auto& side : target->getSides())
        {
            EXPECT_TRUE (std::isfinite (side.begin) && std::isfinite (side.end));
            EXPECT_LE (side.begin, side.end);
            EXPECT_LE (side.end, Processor::maxProjectSeconds);
        }

        // Still works: plays, answers, saves and takes commands.
        processSilence (*target);
        for (int item = 0; item < LatheDataItem::numItems; ++item)
            target->getItem (item);
        target->setItem (LatheCommand::addSide, 100.0);
        target->setItem (LatheCommand::selectSide, 0);
        juce::MemoryBlock again;
        target->getStateInformation (again);
        EXPECT_GT (again.getSize(), 8u);
    }
}

INSTANTIATE_TEST_SUITE_P (
    Cases, HostileState,
    ::testing::Values (
        HostileCase { "HugeSideCount", [] (juce::XmlElement& e) { e.setAttribute ("side_count", 2000000000); }, VekSulcatoCvAudioProcessor::maxSideCount },
        HostileCase { "NegativeSideCount", [] (juce::XmlElement& e) { e.setAttribute ("side_count", -4); }, 0 },
        HostileCase { "TextSideCount", [] (juce::XmlElement& e) { e.setAttribute ("side_count", "lots"); }, 0 },
        HostileCase { "EntryIndexOutOfRange",
                      [] (juce::XmlElement& e) { entry (e, 0).setAttribute ("ActiveDiscSide", 7); entry (e, 1).setAttribute ("ActiveDiscSide", -1); }, 2 },
        HostileCase { "SelectedSideNegative", [] (juce::XmlElement& e) { e.setAttribute ("side_selected", -3); }, 2 },
        HostileCase { "SelectedSideHuge", [] (juce::XmlElement& e) { e.setAttribute ("side_selected", 99999); }, 2 },
        HostileCase { "TruncatedLevelBlob",
                      [] (juce::XmlElement& e) {
                          auto text = entry (e, 0).getStringAttribute ("audio_slots_v1");
                          entry (e, 0).setAttribute ("audio_slots_v1", text.substring (0, text.length() / 2));
                      }, 2 },
        HostileCase { "BlobDeclaringGigabytes",
                      [] (juce::XmlElement& e) {
                          entry (e, 0).setAttribute ("audio_slots_v1", "2000000000.abcd");
                          entry (e, 1).setAttribute ("levels_slots_v1", "-5.abcd");
                      }, 2 },
        HostileCase { "BlobGarbage",
                      [] (juce::XmlElement& e) {
                          entry (e, 0).setAttribute ("audio_slots_v1", "not a blob");
                          entry (e, 1).setAttribute ("levels_slots_v1", "12.\x01\x02");
                      }, 2 },
        HostileCase { "GarbageTimesAndValues",
                      [] (juce::XmlElement& e) {
                          entry (e, 0).setAttribute ("project_begin_time_sec", "banana");
                          entry (e, 0).setAttribute ("project_end_time_sec", "99999999:00:00.000");
                          entry (e, 1).setAttribute ("project_begin_time_sec", "-5:00:00.000");
                          entry (e, 1).setAttribute ("markers", "x y 1:2:3.4 nan");
                          entry (e, 1).setAttribute ("InitialGrooveWidthUM", "wide");
                          entry (e, 1).setAttribute ("DiscSpeedRPM", "1e300");
                      }, 2 },
        HostileCase { "GarbageSeedAndName",
                      [] (juce::XmlElement& e) {
                          e.setAttribute ("seed", "-99999999999");
                          e.setAttribute ("projectName", juce::String::repeatedString ("name", 100000));
                      }, 2 },
        HostileCase { "SideListWithoutEntries", [] (juce::XmlElement& e) { e.getChildByName ("disc_sides")->deleteAllChildElements(); }, 2 },
        HostileCase { "NoProductState", [] (juce::XmlElement& e) { e.removeAllAttributes(); e.deleteAllChildElements(); }, 0 }),
    [] (const ::testing::TestParamInfo<HostileCase>& param) { return std::string (param.param.name); });

TEST_F (DiscSides, DataThatIsNoStateKeepsTheSidesAndWhatTheyMeasuredSinceTheLastSave)
{
    Processor p;
    prepare (p);
    makeTwoSides (p);
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    p.setItem (LatheCommand::addSide, 3000.0);
    measure (p, 0, 33, 0.2f);
    const auto before = snapshotOf (p);

    const char garbage[] = "VC2!\xff\xff\xff\x7fnot xml";
    p.setStateInformation (garbage, (int) sizeof (garbage));
    p.setStateInformation (chunk.getData(), 8); // a header without text
    p.setStateInformation (nullptr, 0);
    expectSame (before, snapshotOf (p));

    // A chunk of ours without the product element: the values apply, the sides stay.
    juce::XmlElement root (QuorvaneLabsAudioProcessor::stateRootTag);
    root.setAttribute ("LandUM", "25");
    juce::MemoryBlock bare;
    juce::AudioProcessor::copyXmlToBinary (root, bare);
    p.setStateInformation (bare.getData(), (int) bare.getSize());
    EXPECT_EQ (p.getSideCount(), 3);
    EXPECT_EQ (storedSlots (p, 0), 33);
    EXPECT_EQ (text (p, P::LandUM), "25");
}

namespace
{
// A state chunk around raw text, header and all, for documents no XmlElement should ever hold.
juce::MemoryBlock chunkAround (const juce::String& text)
{
    juce::MemoryBlock block;
    const auto utf8 = text.toUTF8();
    const auto magic = juce::ByteOrder::swapIfBigEndian (StateChunk::magic);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (utf8.sizeInBytes() - 1));
    block.append (&magic, 4);
    block.append (&length, 4);
    block.append (utf8.getAddress(), utf8.sizeInBytes());
    return block;
}

// Our root with a value that would apply, and the disc element nested `depth` deep in all.
juce::String stateNested (int depth)
{
    return "<VEKSulcatoZAN LandUM=\"25\"><param>" + juce::String::repeatedString ("<a>", depth - 2)
           + juce::String::repeatedString ("</a>", depth - 2) + "</param></VEKSulcatoZAN>";
}

// Our root with a value that would apply, and elements in the disc element using `names` distinct attribute names.
juce::String stateWithNames (int names)
{
    return "<VEKSulcatoZAN LandUM=\"25\"><param>" + testsupport::elementsWithDistinctAttributeNames (names) + "</param></VEKSulcatoZAN>";
}
}

TEST_F (DiscSides, AChunkPugixmlReadsOtherwiseLoadsThroughJucesParserToTheSameInstance)
{
    Processor p;
    prepare (p);
    makeTwoSides (p);
    measure (p, 0, 40, 0.25f);
    measure (p, 1, 12, 0.5f);
    p.setItem (LatheCommand::projectName, "Album & co");
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);

    // The same document as JUCE's parser reads it, in a form pugixml reads otherwise: a comment in the root's
    // tag, a reference in capitals.
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8);
    ASSERT_TRUE (text.contains ("&amp;"));
    const auto other = chunkAround (text.replace ("<VEKSulcatoZAN ", "<VEKSulcatoZAN <!-- saved --> ").replace ("&amp;", "&AMP;"));
    const auto document = StateChunk::readDocument (other.getData(), (int) other.getSize(), QuorvaneLabsAudioProcessor::stateRootTag);
    ASSERT_NE (document, nullptr);
    EXPECT_TRUE (document->wasReadByJuce());

    Processor fast, juces;
    prepare (fast);
    prepare (juces);
    fast.setStateInformation (chunk.getData(), (int) chunk.getSize());
    juces.setStateInformation (other.getData(), (int) other.getSize());
    expectSame (snapshotOf (fast), snapshotOf (juces));
    EXPECT_EQ (juces.getProjectName(), "Album & co");
    for (int i = 0; i < p.getStateManager().getNumParameters(); ++i)
        EXPECT_EQ (juces.getStateManager().getParameterText (i), fast.getStateManager().getParameterText (i));
    EXPECT_EQ (juces.getExtraState().toString(), fast.getExtraState().toString());
    juce::MemoryBlock savedFast, savedJuces;
    fast.getStateInformation (savedFast);
    juces.getStateInformation (savedJuces);
    EXPECT_TRUE (savedFast == chunk);
    EXPECT_TRUE (savedJuces == chunk);
}

TEST_F (DiscSides, DeepOrSelfExpandingChunksKeepTheWholeState)
{
    Processor p;
    prepare (p);
    makeTwoSides (p);
    measure (p, 0, 33, 0.2f);
    const auto before = snapshotOf (p);
    ASSERT_NE (text (p, P::LandUM), "25");

    // A damaged project file: JUCE's parser recursed once per level until the host's stack ran out.
    for (const auto& [name, xml] : { std::pair<const char*, juce::String> { "30,000 levels", stateNested (30000) },
                                     { "40,000 levels", stateNested (40000) },
                                     { "one level over the limit", stateNested (OutsideXml::maxDepth + 1) },
                                     { "more distinct names than the limit", stateWithNames (OutsideXml::maxDistinctNames) },
                                     { "a name longer than the limit",
                                       "<VEKSulcatoZAN LandUM=\"25\" " + juce::String::repeatedString ("n", OutsideXml::maxNameBytes + 1) + "=\"1\"/>" },
                                     { "an entity that expands itself",
                                       "<!DOCTYPE VEKSulcatoZAN [<!ENTITY &xy \"ab&xy;\">]><VEKSulcatoZAN LandUM=\"25\">&&xy;</VEKSulcatoZAN>" } })
    {
        SCOPED_TRACE (name);
        const auto chunk = chunkAround (xml);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        expectSame (before, snapshotOf (p));
        EXPECT_EQ (storedSlots (p, 0), 33);
    }

    // At the limit it is a state like any other.
    const auto atLimit = chunkAround (stateNested (OutsideXml::maxDepth));
    p.setStateInformation (atLimit.getData(), (int) atLimit.getSize());
    EXPECT_EQ (text (p, P::LandUM), "25");
}

TEST_F (DiscSides, ChunksPastTheParsersWorkLimitsKeepTheWholeStateAndThoseAtThemApply)
{
    Processor p;
    prepare (p);
    makeTwoSides (p);
    measure (p, 0, 33, 0.2f);
    const auto before = snapshotOf (p);
    ASSERT_NE (text (p, P::LandUM), "25");

    // Our root with a value that would apply (an element and an attribute), the disc element (one more)
    // holding `count` of what is counted.
    using testsupport::XmlWork;
    const auto stateAdding = [] (XmlWork what, size_t count) {
        return "<VEKSulcatoZAN LandUM=\"25\"><param>" + testsupport::xmlAdding (what, count) + "</param></VEKSulcatoZAN>";
    };
    const auto& limits = OutsideXml::stateChunk;
    const std::pair<const char*, juce::String> atTheLimits[] {
        { "elements", stateAdding (XmlWork::elements, (size_t) limits.elements - 2) },
        { "attributes", stateAdding (XmlWork::attributes, (size_t) limits.attributes - 1) },
        { "references", stateAdding (XmlWork::references, (size_t) limits.references) },
        { "value copies", stateAdding (XmlWork::valueCopies, limits.valueCopies) },
    };
    const std::pair<const char*, juce::String> pastThem[] {
        { "one element more", stateAdding (XmlWork::elements, (size_t) limits.elements - 1) },
        { "one attribute more", stateAdding (XmlWork::attributes, (size_t) limits.attributes) },
        { "one reference more", stateAdding (XmlWork::references, (size_t) limits.references + 1) },
        { "one byte of value copies more", stateAdding (XmlWork::valueCopies, limits.valueCopies + 1) },
        // A project file from someone else: JUCE's parser held setStateInformation 114 s on the first,
        // 52 s and 1.8 GB on the second.
        { "2 MB of \"&amp;\" in one value",
          "<VEKSulcatoZAN LandUM=\"25\" v=\"" + juce::String::repeatedString ("&amp;", 400000) + "\"/>" },
        { "50 MB of \"<a/>\"", stateAdding (XmlWork::elements, 50 << 18) },
    };
    for (const auto& [name, xml] : pastThem)
    {
        SCOPED_TRACE (name);
        const auto chunk = chunkAround (xml);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        expectSame (before, snapshotOf (p));
        EXPECT_EQ (storedSlots (p, 0), 33);
    }

    // At the limits it is a state like any other.
    for (const auto& [name, xml] : atTheLimits)
    {
        SCOPED_TRACE (name);
        setText (p, P::LandUM, "30");
        const auto chunk = chunkAround (xml);
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        EXPECT_EQ (text (p, P::LandUM), "25");
    }
}

TEST_F (DiscSides, ARestoreReadsTheChunksTextOnce)
{
    // The text of a state is as large as its sides' level slots (720 MB for the largest the product writes):
    // the base and the product each read it for themselves, which took twice the time and four copies of it, and
    // then, read once, two copies: the text and what its parser kept. Read where it lies, a long value is copied
    // nowhere.
    if (! ScopedLargeAllocationHook::isAvailable())
        GTEST_SKIP() << "no allocation counts in sanitized builds";

    Processor p;
    prepare (p);
    const size_t valueBytes = 8 << 20;
    const auto chunk = chunkAround ("<VEKSulcatoZAN LandUM=\"25\" v=\"" + juce::String::repeatedString ("x", (int) valueBytes) + "\"/>");

    std::atomic<size_t> madeHere { 0 };
    {
        const auto restoring = std::this_thread::get_id();
        const ScopedLargeAllocationHook hook (valueBytes, [&] (size_t bytes, bool isFree) {
            if (! isFree && std::this_thread::get_id() == restoring)
                madeHere += bytes;
        });
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    }
    EXPECT_EQ (text (p, P::LandUM), "25");
    EXPECT_EQ (madeHere.load(), 0u);
}

// A host saves the project while it plays, and may fork now and then: what a save writes of sixteen measured sides
// (the texts of their levels, tens of megabytes) goes with the chunk, and what a restore read goes once the
// planners hold it. An instance that kept the texts of its last save held that much more heap for good, whose page
// tables every fork copied.
TEST_F (DiscSides, ASaveOrARestoreOfSixteenMeasuredSidesHoldsLittleMoreThanTheChunkAndLeavesTheHeapAsItWas)
{
    // Sides of five minutes keep it short: the time a save takes over its text grows faster than the text.
    Processor p;
    prepare (p);
    for (int side = 1; side < Processor::maxSideCount; ++side)
        p.setItem (LatheCommand::addSide, 0.0);
    for (int side = 0; side < Processor::maxSideCount; ++side)
    {
        p.setItem (LatheCommand::selectSide, side);
        p.setItem (LatheCommand::projectSpan, span (400.0 * side, 400.0 * side + 300.0));
        measure (p, side, 100 + side, 0.25f);
    }
    std::vector<int> stored;
    for (int side = 0; side < Processor::maxSideCount; ++side)
        stored.push_back (storedSlots (p, side));

    // The model lock keeps the refresh thread's passes, which make and free side models, out of the count.
    const juce::ScopedLock ml (p.getModelLock());
    constexpr size_t slack = 4 << 20;
    const auto beforeSave = heapInUse();
    juce::MemoryBlock chunk;
    size_t savePeak = 0;
    {
        HeapPeak peak;
        p.getStateInformation (chunk);
        savePeak = peak.above();
    }
    ASSERT_GT (chunk.getSize(), 4 * slack) << "the sides' levels make most of the chunk";
    const auto afterSave = heapInUse();
    EXPECT_LT (afterSave, beforeSave + chunk.getSize() + slack)
        << "beside its chunk of " << megabytes (chunk.getSize()) << " MB a save left "
        << megabytes (afterSave - std::min (afterSave, beforeSave + chunk.getSize())) << " MB more in use";

    const auto beforeRestore = heapInUse();
    size_t restorePeak = 0;
    {
        HeapPeak peak;
        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
        restorePeak = peak.above();
    }
    const auto afterRestore = heapInUse();
    EXPECT_LT (afterRestore, beforeRestore + slack) << "a restore left " << megabytes (afterRestore - std::min (afterRestore, beforeRestore)) << " MB more in use";

    // Meanwhile a save holds little more than the chunk it returns (no copy of the levels, no growing text), and
    // a restore little more than one copy of the chunk's text (the sides' stores are memory of their own).
    if (HeapPeak::isAvailable())
    {
        EXPECT_LE (savePeak, chunk.getSize() + chunk.getSize() / 10)
            << "a save of a chunk of " << megabytes (chunk.getSize()) << " MB held " << megabytes (savePeak) << " MB at its peak";
        EXPECT_LE (restorePeak, chunk.getSize() + slack)
            << "a restore of a chunk of " << megabytes (chunk.getSize()) << " MB held " << megabytes (restorePeak) << " MB at its peak";
    }
    ASSERT_EQ (p.getSideCount(), Processor::maxSideCount);
    for (int side = 0; side < Processor::maxSideCount; ++side)
        EXPECT_EQ (storedSlots (p, side), stored[(size_t) side]) << side;

    // Restored, the instance saves the same bytes again.
    juce::MemoryBlock again;
    p.getStateInformation (again);
    EXPECT_TRUE (again == chunk);
}

// A save takes the active side's markers text back from the properties: the side's markers stay as they are when
// it gives just those, rather than made again beside them (a block of a third of the chunk with a marker every
// millisecond).
TEST_F (DiscSides, ASaveOfASideWithAMarkerEveryMillisecondHoldsLittleMoreThanTheChunk)
{
    if (! HeapPeak::isAvailable())
        GTEST_SKIP() << "no allocation hook in sanitized builds";

    Processor p;
    prepare (p);
    p.setItem (LatheCommand::projectSpan, span (0.0, 300.0));
    MarkerSet markers;
    for (int ms = 1; ms < 300000; ++ms)
        markers.insert (ms * 0.001);
    storeMarkersProperty (markers, p.getStateManager());
    p.setItem (LatheCommand::markersChanged, {});
    p.setItem (LatheCommand::storeSide, {});
    const auto stored = p.getSides()[0].markers;
    ASSERT_EQ (stored.size(), markers.size());

    const juce::ScopedLock ml (p.getModelLock());
    juce::MemoryBlock chunk;
    size_t savePeak = 0;
    {
        HeapPeak peak;
        p.getStateInformation (chunk);
        savePeak = peak.above();
    }
    EXPECT_LE (savePeak, chunk.getSize() + chunk.getSize() / 10)
        << "a save of a chunk of " << megabytes (chunk.getSize()) << " MB held " << megabytes (savePeak) << " MB at its peak";
    EXPECT_TRUE (p.getSides()[0].markers == stored);
}

TEST_F (DiscSides, TheLargestStatePresetsAndCodeTheProductWritesStayFarWithinTheirLimits)
{
    // Every file the product writes must load again: its largest of each kind (every parameter at the end
    // of its range, sixteen sides with a hundred markers each, a project name of 256 characters that each
    // need a reference, every user preset saved with the longest name the editor takes) holds a small part of
    // what its kind allows. The level slots add only bytes, in one attribute a side, so short sides will do.
    Processor p;
    prepare (p);
    auto& state = p.getStateManager();
    for (int i = 0; i < state.getNumParameters(); ++i)
        state.setParameterNormalised (i, 1.0f);
    p.flushParameterChanges();
    for (int side = 0; side < 16; ++side)
    {
        const double begin = side * 100.0;
        if (side > 0)
        {
            p.setItem (LatheCommand::addSide, begin);
            p.setItem (LatheCommand::selectSide, side);
        }
        p.setItem (LatheCommand::projectSpan, span (begin, begin + 90.0));
        MarkerSet markers;
        for (int m = 0; m < 100; ++m)
            markers.insert (begin + 0.123 + 0.9 * m);
        storeMarkersProperty (markers, state);
        p.setItem (LatheCommand::markersChanged, {});
        p.setItem (LatheCommand::storeSide, {});
    }
    juce::String name;
    for (int i = 0; i < 256; ++i)
        name += (juce::juce_wchar) (0x4e00 + i);
    p.setItem (LatheCommand::projectName, name);
    for (int slot = 8; slot < 28; ++slot)
        ASSERT_TRUE (state.saveUserPreset (slot, "User preset " + juce::String (slot) + " (A-Z, a-z, 0-9)+,"));
    state.selectPreset (0);
    ASSERT_TRUE (state.saveDefaultPreset());

    const auto expectFarWithin = [] (const char* what, const OutsideXml::Sizes& held, const OutsideXml::Sizes& limits) {
        SCOPED_TRACE (what);
        EXPECT_LE (held.elements * 8, limits.elements);
        EXPECT_LE (held.attributes * 8, limits.attributes);
        EXPECT_LE (held.references * 8, limits.references);
        EXPECT_LE (held.valueCopies * 8, limits.valueCopies);
        EXPECT_LE (held.text * 8, limits.text);
    };
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    OutsideXml::Sizes held;
    juce::String why;
    const auto text = juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, (int) chunk.getSize() - 9);
    ASSERT_NE (OutsideXml::parse (text, OutsideXml::stateChunk, &why, &held), nullptr) << why;
    EXPECT_EQ (held.references, 256);
    expectFarWithin ("state", held, OutsideXml::stateChunk);

    const juce::File presets (settingsFilePath (FrameworkInfo::productName + ".conf"));
    ASSERT_NE (readSettingsXml (presets, &why, &held), nullptr) << why;
    EXPECT_GE (held.attributes, 21 * 2 * 70);
    expectFarWithin ("product file", held, OutsideXml::settingsFile);
    EXPECT_LE (held.bytes * 8, OutsideXml::settingsFile.bytes);

    ASSERT_NE (OutsideXml::parse (state.getStateCode ("Shared preset (A-Z, a-z, 0-9)+,"), OutsideXml::stateCode, &why, &held), nullptr)
        << why;
    expectFarWithin ("state code", held, OutsideXml::stateCode);
    EXPECT_LE (held.bytes * 8, OutsideXml::stateCode.bytes);
}

TEST_F (DiscSides, TimelineTextsOfAChunkWithoutTheProductElementBecomeTheActiveSidesOwn)
{
    Processor p;
    prepare (p);
    makeTwoSides (p);
    juce::XmlElement root (QuorvaneLabsAudioProcessor::stateRootTag);
    root.setAttribute (P::projectBeginProperty, "0:12:00.000");
    root.setAttribute (P::projectEndProperty, "0:00+B9K3u");
    root.setAttribute (P::markersProperty, "x 0:12:30.000 y");
    juce::MemoryBlock bare;
    juce::AudioProcessor::copyXmlToBinary (root, bare);
    p.setStateInformation (bare.getData(), (int) bare.getSize());

    ASSERT_EQ (p.getActiveSide(), 1);
    EXPECT_DOUBLE_EQ (p.getSides()[1].begin, 720.0);
    auto& state = p.getStateManager();
    for (const auto& [name, text] : p.getSides()[1].getTimelineProperties())
        EXPECT_EQ (state.getProperty (name), text) << name;

    // What is saved now restores unchanged.
    juce::MemoryBlock saved, again;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.getStateInformation (again);
    EXPECT_TRUE (saved == again);

    // In no-sides mode the texts stay as they came, and the implicit side's level history follows them.
    p.setItem (LatheCommand::deleteSide, 0);
    p.setItem (LatheCommand::deleteSide, 0);
    ASSERT_TRUE (p.isInNoSidesMode());
    p.setItem (LatheCommand::projectSpan, span (0.0, 60.0));
    measure (p, 0, 5, 0.3f);
    root.setAttribute (P::projectBeginProperty, "0:00:00.000");
    root.setAttribute (P::projectEndProperty, "0:00:31.000");
    juce::AudioProcessor::copyXmlToBinary (root, bare);
    p.setStateInformation (bare.getData(), (int) bare.getSize());
    EXPECT_EQ (p.getEngine().getSideLevelHistory (0).getSlotCount(), 10);
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.getStateInformation (again);
    EXPECT_TRUE (saved == again);
}

TEST_F (DiscSides, RangesThatFollowTheGrooveWidthReadTheSidesAsTheyWereWritten)
{
    // The width limit's and the fixed pitch's ranges follow the live groove width: a restore reads the
    // sides' texts against the ranges of the chunk's own live values, so what is saved restores unchanged.
    Processor p;
    prepare (p);
    juce::MemoryBlock defaults;
    p.getStateInformation (defaults);
    p.setStateInformation (defaults.getData(), (int) defaults.getSize());
    // Side 1 active with the default groove width; side 0 narrower.
    const auto root = juce::parseXML ("<VEKSulcatoZAN><param side_count=\"2\" side_selected=\"1\"><disc_sides>"
                                      "<side_entry InitialGrooveWidthUM=\"32\"/></disc_sides></param></VEKSulcatoZAN>");
    ASSERT_NE (root, nullptr);
    juce::MemoryBlock chunk;
    juce::AudioProcessor::copyXmlToBinary (*root, chunk);
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    // The chunk's seed (none: 0) asks for a new engine.
    p.waitForEngineWork();

    // The play head at 0 s selects side 0 on the audio thread.
    struct AtStart : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo position;
            position.setTimeInSamples (0);
            position.setIsPlaying (true);
            return position;
        }
    } playHead;
    p.setPlayHead (&playHead);
    processSilence (p, 1, 64);
    p.setPlayHead (nullptr);
    ASSERT_EQ (p.getActiveSide(), 0);

    juce::MemoryBlock saved, again;
    p.getStateInformation (saved);
    p.setStateInformation (saved.getData(), (int) saved.getSize());
    p.getStateInformation (again);
    EXPECT_TRUE (saved == again);
}

TEST_F (DiscSides, RangesThatFollowTheGrooveWidthRoundTripEverySideIntoAFreshInstance)
{
    // Each side's width limit and fixed pitch are saved as its plain values and come back as such, whichever
    // side is active when saving and restoring.
    Processor p;
    prepare (p);
    const auto expected = makeSidesOfTwoWidths (p);

    for (int active : { 0, 1 })
    {
        p.setItem (LatheCommand::selectSide, active);
        const auto chunk = editedChunk (p, [&expected] (juce::XmlElement& extra) {
            const auto* list = extra.getChildByName ("disc_sides");
            ASSERT_NE (list, nullptr);
            int i = 0;
            for (const auto* entry : list->getChildWithTagNameIterator ("side_entry"))
            {
                ASSERT_LT (i, (int) expected.size());
                EXPECT_EQ (entry->getStringAttribute ("WidthLimit"), juce::String (expected[(size_t) i].limitUm));
                EXPECT_EQ (entry->getStringAttribute ("FixedPitchR_mm"), juce::String (expected[(size_t) i].linesPerMm, 1));
                ++i;
            }
            EXPECT_EQ (i, (int) expected.size());
        });

        Processor fresh;
        prepare (fresh);
        fresh.setStateInformation (chunk.getData(), (int) chunk.getSize());
        ASSERT_EQ (fresh.getActiveSide(), active);
        expectWidthFollowing (fresh, expected, "restored");
        fresh.setItem (LatheCommand::selectSide, 1 - active);
        expectWidthFollowing (fresh, expected, "restored, then the other side selected");

        juce::MemoryBlock again;
        fresh.setItem (LatheCommand::selectSide, active);
        fresh.getStateInformation (again);
        fresh.setStateInformation (again.getData(), (int) again.getSize());
        expectWidthFollowing (fresh, expected, "restored twice");
    }
}

TEST_F (DiscSides, ASideSavedInImperialDistancesRestoresUnchangedIntoAFreshInstance)
{
    // A groove width off the metric grid and the smallest width limit it allows: a fresh instance read the
    // sides while still metric, rounded the width to whole micrometres and moved the limit (3.60i came back
    // as 3.62i).
    Processor p;
    prepare (p);
    makeTwoSides (p);
    setText (p, P::ImperialDistances, "Imperial");
    setText (p, P::InitialGrooveWidthUM, "3.56i");
    setText (p, P::WidthLimit, "3.60i");
    p.setItem (LatheCommand::storeSide, {});
    const auto before = snapshotOf (p);

    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    Processor fresh;
    prepare (fresh);
    fresh.setStateInformation (chunk.getData(), (int) chunk.getSize());
    expectSame (before, snapshotOf (fresh));
    EXPECT_EQ (text (fresh, P::WidthLimit), "3.60i");
}

TEST_F (DiscSides, ASideWithoutAnEntryStartsFromTheDefaults)
{
    Processor p;
    makeTwoSides (p);
    const auto chunk = editedChunk (p, [] (juce::XmlElement& e) { e.setAttribute ("side_count", 3); });
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    ASSERT_EQ (p.getSideCount(), 3);
    const auto& land = p.getStateManager().getParameter (P::LandUM);
    EXPECT_EQ (p.getSides()[2].getValue (P::LandUM), land.valueToNormalised (land.getDefault()));
    EXPECT_DOUBLE_EQ (p.getSides()[2].end, 0.0);
    EXPECT_EQ (land.valueToText (land.normalisedToValue (p.getSides()[1].getValue (P::LandUM))), "45");
}

TEST_F (DiscSides, AnUnreadableParameterTextGivesThatSideTheDefault)
{
    Processor p;
    makeTwoSides (p);
    setText (p, P::InitialGrooveWidthUM, "70");
    const auto chunk = editedChunk (p, [] (juce::XmlElement& e) { entry (e, 1).setAttribute ("InitialGrooveWidthUM", "wide"); });
    p.setStateInformation (chunk.getData(), (int) chunk.getSize());
    const auto& width = p.getStateManager().getParameter (P::InitialGrooveWidthUM);
    EXPECT_EQ (p.getSides()[1].getValue (P::InitialGrooveWidthUM), width.valueToNormalised (width.getDefault()));
    EXPECT_EQ (p.getStateManager().getParameterText (P::InitialGrooveWidthUM), width.valueToText (width.getDefault()));
}

//==============================================================================
namespace
{
/** The chunk today's writer made of the instance: JUCE's own text of the document (written from what JUCE's
    parser reads of `written`), with every blob as JUCE encodes the instance's level slots and histories. */
juce::MemoryBlock todaysChunk (VekSulcatoCvAudioProcessor& p, const juce::MemoryBlock& written)
{
    auto root = juce::parseXML (juce::String::fromUTF8 (static_cast<const char*> (written.getData()) + 8, (int) written.getSize() - 9));
    if (root == nullptr)
        return {};
    std::vector<juce::MemoryBlock> levels, histories;
    p.collectSideBlobs (levels, histories);
    // Each side's level slots as the store holds them: six little-endian floats a slot, six -1 where unmeasured.
    for (size_t i = 0; i < levels.size(); ++i)
    {
        const auto* planner = p.getEngine().getGrooveSimulator().getSidePlanner ((int) i);
        const juce::SpinLock::ScopedLockType lock (planner->getStoreLock());
        const auto& store = planner->getLevelStore();
        // Sized once: appended a float at a time, the block is copied at every append under the sanitizers.
        juce::MemoryBlock blob ((size_t) store.getSlotCount() * LevelSlot::numValues * 4);
        auto* out = static_cast<char*> (blob.getData());
        for (std::int32_t slot = 0; slot < store.getSlotCount(); ++slot)
            for (int k = 0; k < LevelSlot::numValues; ++k, out += 4)
            {
                const auto value = store.isStored (slot) ? store.getSlot (slot).get (k) : -1.0f;
                juce::uint32 bits;
                std::memcpy (&bits, &value, 4);
                bits = juce::ByteOrder::swapIfBigEndian (bits);
                std::memcpy (out, &bits, 4);
            }
        levels[i] = blob;
    }
    const auto textOf = [] (const std::vector<juce::MemoryBlock>& blobs, int i) {
        return juce::isPositiveAndBelow (i, (int) blobs.size()) && ! blobs[(size_t) i].isEmpty() ? blobs[(size_t) i].toBase64Encoding()
                                                                                                 : juce::String();
    };
    auto* param = root->getChildByName ("param");
    if (auto* list = param != nullptr ? param->getChildByName ("disc_sides") : nullptr)
    {
        for (auto* side : list->getChildIterator())
        {
            const auto i = side->getIntAttribute ("ActiveDiscSide");
            side->setAttribute ("audio_slots_v1", textOf (levels, i));
            side->setAttribute ("levels_slots_v1", textOf (histories, i));
        }
    }
    else if (param != nullptr && param->hasAttribute ("audio_slots_v1"))
    {
        param->setAttribute ("audio_slots_v1", textOf (levels, 0));
        param->setAttribute ("levels_slots_v1", textOf (histories, 0));
    }
    return chunkAround (root->toString());
}

juce::String allTheEscapes()
{
    juce::String s ("Album <one> & \"two\" 'three'\n\r\t\\");
    for (juce::juce_wchar c : { 0x1, 0x7f, 0xe9, 0x20ac, 0x1f600 })
        s += c;
    return s;
}

struct StateCase
{
    const char* name;
    std::function<void (VekSulcatoCvAudioProcessor&)> make;
};

void PrintTo (const StateCase& c, std::ostream* os) { *os << c.name; }

class SameBytes : public DiscSides, public ::testing::WithParamInterface<StateCase>
{
public:
    // For the table's cases.
    using DiscSides::editedChunk;
    using DiscSides::makeTwoSides;
    using DiscSides::measure;
};
}

// The state a host stores and gives back is what every earlier build wrote and read: the same XML text as JUCE
// writes it, the level slots and histories in JUCE's base-64 text, the attributes in the same order.
TEST_P (SameBytes, ASaveWritesTodaysBytesAndARestoreIntoAFreshInstanceBringsThemBack)
{
    Processor p;
    prepare (p);
    GetParam().make (p);
    juce::MemoryBlock chunk;
    p.getStateInformation (chunk);
    const auto todays = todaysChunk (p, chunk);
    ASSERT_GT (todays.getSize(), 8u);
    EXPECT_TRUE (chunk == todays) << juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8, 3000);

    const auto before = snapshotOf (p);
    Processor fresh;
    prepare (fresh);
    fresh.setStateInformation (chunk.getData(), (int) chunk.getSize());
    expectSame (before, snapshotOf (fresh));
    for (int i = 0; i < p.getStateManager().getNumParameters(); ++i)
        EXPECT_EQ (fresh.getStateManager().getParameterText (i), p.getStateManager().getParameterText (i))
            << p.getStateManager().getParameter (i).getID();
    juce::MemoryBlock again;
    fresh.getStateInformation (again);
    EXPECT_TRUE (again == chunk);
}

INSTANTIATE_TEST_SUITE_P (
    States, SameBytes,
    ::testing::Values (
        StateCase { "Default", [] (VekSulcatoCvAudioProcessor&) {} },
        StateCase { "NoSidesMeasured",
                    [] (VekSulcatoCvAudioProcessor& p) {
                        p.setItem (LatheCommand::projectSpan, span (0.0, 300.0));
                        SameBytes::measure (p, 0, 50, 0.3f);
                    } },
        StateCase { "OneSide",
                    [] (VekSulcatoCvAudioProcessor& p) {
                        p.setItem (LatheCommand::projectSpan, span (5.0, 65.0));
                        p.setItem (LatheCommand::addSide, 1000.0);
                        SameBytes::measure (p, 0, 20, 0.2f);
                    } },
        StateCase { "SixteenSides",
                    [] (VekSulcatoCvAudioProcessor& p) {
                        for (int side = 0; side < VekSulcatoCvAudioProcessor::maxSideCount; ++side)
                        {
                            if (side > 0)
                            {
                                p.setItem (LatheCommand::addSide, 0.0);
                                p.setItem (LatheCommand::selectSide, side);
                            }
                            p.setItem (LatheCommand::projectSpan, span (200.0 * side, 200.0 * side + 100.0 + side));
                            p.setItem (LatheCommand::storeSide, {});
                            SameBytes::measure (p, side, 1000 + side, 0.1f + 0.01f * (float) side);
                        }
                    } },
        StateCase { "Markers",
                    [] (VekSulcatoCvAudioProcessor& p) {
                        SameBytes::makeTwoSides (p);
                        MarkerSet markers;
                        for (int m = 0; m < 2000; ++m)
                            markers.insert (700.0 + 0.0997 * m);
                        storeMarkersProperty (markers, p.getStateManager());
                        p.setItem (LatheCommand::markersChanged, {});
                        p.setItem (LatheCommand::storeSide, {});
                        SameBytes::measure (p, 1, 30, 0.4f);
                    } },
        StateCase { "LongNames",
                    [] (VekSulcatoCvAudioProcessor& p) {
                        SameBytes::makeTwoSides (p);
                        juce::String name;
                        for (int i = 0; i < 256; ++i)
                            name += (juce::juce_wchar) (0x4e00 + i);
                        p.setItem (LatheCommand::projectName, name);
                    } },
        StateCase { "EveryParameterAtItsLongestText",
                    [] (VekSulcatoCvAudioProcessor& p) {
                        SameBytes::makeTwoSides (p);
                        auto& state = p.getStateManager();
                        for (int i = 0; i < state.getNumParameters(); ++i)
                        {
                            float longest = 0.0f;
                            int length = -1;
                            for (int step = 0; step <= 100; ++step)
                            {
                                state.setParameterNormalised (i, (float) step / 100.0f);
                                if (state.getParameterText (i).length() > length)
                                {
                                    length = state.getParameterText (i).length();
                                    longest = (float) step / 100.0f;
                                }
                            }
                            state.setParameterNormalised (i, longest);
                        }
                        const juce::ScopedLock ml (p.getModelLock());
                        const juce::ScopedLock sl (p.getCallbackLock());
                        p.flushParameterChanges();
                    } },
        StateCase { "EscapesInTheProjectName",
                    [] (VekSulcatoCvAudioProcessor& p) {
                        SameBytes::makeTwoSides (p);
                        p.setItem (LatheCommand::projectName, allTheEscapes());
                    } },
        StateCase { "PartsOfTheProductElementOnlyALaterBuildKnows",
                    [] (VekSulcatoCvAudioProcessor& p) {
                        // Kept as they came and written back: attributes, elements and text this build does not read.
                        SameBytes::makeTwoSides (p);
                        SameBytes::measure (p, 0, 5, 0.2f);
                        const auto chunk = SameBytes::editedChunk (p, [] (juce::XmlElement& e) {
                            e.setAttribute ("future_setting", allTheEscapes());
                            auto* future = e.createNewChildElement ("future");
                            future->setAttribute ("a", "1");
                            future->addTextElement ("some & <text>\r\n");
                            future->createNewChildElement ("b");
                        });
                        p.setStateInformation (chunk.getData(), (int) chunk.getSize());
                    } }),
    [] (const ::testing::TestParamInfo<StateCase>& param) { return std::string (param.param.name); });

//==============================================================================
namespace
{
class HandOver : public DiscSides
{
protected:
    static std::unique_ptr<Processor> makeTwin (int seed, bool offline)
    {
        auto p = std::make_unique<Processor>();
        p->setNonRealtime (offline);
        prepare (*p);
        p->setSeed (seed);
        p->setItem (LatheCommand::projectSpan, span (0.0, 300.0));
        p->configureSidePlanner (nullptr, 0);
        p->setItem (LatheCommand::addSide, 400.0);
        return p;
    }
};
}

TEST_F (HandOver, AnOfflineInstanceGivesEverySidesMeasurementsToItsLiveTwin)
{
    auto live = makeTwin (77, false);
    processSilence (*live);
    auto render = makeTwin (77, true);
    processSilence (*render);
    measure (*render, 0, 30, 0.4f);
    measure (*render, 1, 8, 0.6f);
    std::vector<juce::MemoryBlock> expectedLevels, expectedHistories;
    render->collectSideBlobs (expectedLevels, expectedHistories);

    render.reset();
    std::vector<juce::MemoryBlock> levels, histories;
    live->collectSideBlobs (levels, histories);
    ASSERT_EQ (levels.size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_TRUE (levels[i] == expectedLevels[i]) << i;
        EXPECT_TRUE (histories[i] == expectedHistories[i]) << i;
    }
    EXPECT_EQ (storedSlots (*live, 0), 30);
}

TEST_F (HandOver, OnlyTheFirstMatchingInstanceInRegistryOrderReceives)
{
    auto a = makeTwin (5, false);
    auto b = makeTwin (5, false);
    auto other = makeTwin (6, false); // another seed: another disc
    auto render = makeTwin (5, true);
    processSilence (*render);
    measure (*render, 0, 15, 0.4f);

    auto* first = a.get() < b.get() ? a.get() : b.get();
    auto* second = first == a.get() ? b.get() : a.get();
    EXPECT_TRUE (render->syncDiscToOtherInstances());
    EXPECT_EQ (storedSlots (*first, 0), 15);
    EXPECT_EQ (storedSlots (*second, 0), 0);
    EXPECT_EQ (storedSlots (*other, 0), 0);

    // Different side ranges: no twin.
    other->setSeed (5);
    other->setItem (LatheCommand::projectSpan, span (0.0, 301.0));
    a.reset();
    b.reset();
    EXPECT_FALSE (render->syncDiscToOtherInstances());
}

TEST_F (HandOver, InstancesThatPlayedLiveOrNeverRenderedHandNothingOver)
{
    auto live = makeTwin (9, false);
    measure (*live, 0, 25, 0.4f);

    {
        auto idle = makeTwin (9, true); // created for a render that never came
        EXPECT_FALSE (idle->isOfflineOnlyInstance());
    }
    EXPECT_EQ (storedSlots (*live, 0), 25);

    {
        auto mixed = makeTwin (9, true);
        processSilence (*mixed);
        mixed->setNonRealtime (false);
        processSilence (*mixed);
        EXPECT_FALSE (mixed->isOfflineOnlyInstance());
    }
    EXPECT_EQ (storedSlots (*live, 0), 25);
}

