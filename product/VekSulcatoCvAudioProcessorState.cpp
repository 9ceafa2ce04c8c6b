// The product's plug-in state: the disc sides (values, spans, markers, measured level slots and level
// histories), the seed and the project name in the base's extra state element, which the state chunk
// carries; and the hand-over of an offline instance's measurements to its live twin.
//
// The instance keeps only the element's small attributes between saves: a save writes the side list and the
// blobs' texts into its document's copy of the element, and a restore lets them go once they are read.
//
// Everything read back is checked: counts and indexes are limited, blobs of the wrong size are refused by
// the stores, unreadable texts fall back to defaults. The restore makes every side's planner and level
// history anew under the model lock and the sides lock and puts them in place between blocks, so the audio
// and refresh threads only ever see a complete set of sides, and the audio thread waits for none of it.
#include "product/VekSulcatoCvAudioProcessor.h"

#include "disc/TimeText.h"
#include "framework/Base64Text.h"
#include "framework/StateChunk.h"
#include "product/GrooveFollowingRanges.h"

#include <cstring>
#include <set>

namespace
{
using P = ProductParameters;

const char* const sideCountAttribute = "side_count";
const char* const sideSelectedAttribute = "side_selected";
const char* const seedAttribute = "seed";
const char* const projectNameAttribute = "projectName";
const char* const levelSlotsAttribute = "audio_slots_v1";
const char* const levelHistoryAttribute = "levels_slots_v1";
const char* const sidesElement = "disc_sides";
const char* const sideEntryElement = "side_entry";
const char* const sideIndexAttribute = "ActiveDiscSide";

// A project name is a line of text in the editor; a state may carry anything.
constexpr int maxProjectNameLength = 256;

// The largest blob a side can have: two hours of level slots (the level history is far smaller).
constexpr juce::int64 maxBlobBytes = (juce::int64) SidePlanner::maxSlotCount * LevelSlotStore::bytesPerSlot;

// A blob's text as the chunk's document holds it (the first attribute of that name), read where it lies: JUCE's
// base-64 form "<byte count>.<characters>". JUCE's reader allocated whatever count a text declared: a count the
// characters cannot hold, or one beyond any side, is a corrupt blob and reads as an empty one (the side then
// starts unmeasured).
struct BlobText
{
    size_t bytes = 0;
    const char* characters = nullptr;
    const char* end = nullptr;
};

BlobText blobTextOf (const StateChunk::Document& document, pugi::xml_node element, const char* name)
{
    const auto text = document.valueOf (element.attribute (name));
    const auto dot = text.find ('.');
    if (dot == std::string_view::npos || dot == 0 || dot > 10)
        return {};
    juce::int64 declared = 0;
    for (const auto digit : text.substr (0, dot))
    {
        if (digit < '0' || digit > '9')
            return {};
        declared = declared * 10 + (digit - '0');
    }
    // The bytes bound the characters (a side's blob runs to tens of megabytes: counting the characters one by
    // one would be a slow pass of its own over the text).
    const auto characters = (juce::int64) (text.size() - dot - 1);
    if (declared > maxBlobBytes || declared * 8 > characters * 6)
        return {};
    return { (size_t) declared, text.data() + dot + 1, text.data() + text.size() };
}

// A side's level slots, decoded from their text into its store as the store reads them.
SidePlanner::LevelBlob levelBlobOf (const StateChunk::Document& document, pugi::xml_node element, const char* name)
{
    const auto text = blobTextOf (document, element, name);
    return { text.bytes, [reader = Base64Text::Reader (text.characters, text.end)] (void* destination, size_t size) mutable {
                reader.read (destination, size);
            } };
}

// A side's level history, a few kilobytes: decoded into a block of its own.
juce::MemoryBlock historyBlobOf (const StateChunk::Document& document, pugi::xml_node element, const char* name)
{
    const auto text = blobTextOf (document, element, name);
    juce::MemoryBlock blob (text.bytes);
    Base64Text::Reader (text.characters, text.end).read (blob.getData(), text.bytes);
    return blob;
}

juce::XmlElement* childNamed (const juce::XmlElement& element, const char* name)
{
    for (auto* child : element.getChildIterator())
        if (child->getTagName().equalsIgnoreCase (name))
            return child;
    return nullptr;
}

// The product instances in the live-instance registry, guarded by its lock. The registry holds every
// processor base; an instance is taken off this set at the start of its destructor, so a hand-over
// never reaches one whose engine is already going.
std::set<const QuorvaneLabsAudioProcessor*>& discInstances()
{
    static std::set<const QuorvaneLabsAudioProcessor*> instances;
    return instances;
}

void removeSideLists (juce::XmlElement& element)
{
    while (auto* old = childNamed (element, sidesElement))
        element.removeChildElement (old, true);
}

// A side's level slots and level history as its entry (or, without sides, the element) carries them: written
// into the chunk from the planner's store and the history's copy.
struct SideBlobs
{
    StateChunk::Blob levels, history;
};

// The sides' attributes on the element itself: their count and, without sides, the implicit side's blobs (with
// sides those belong to no-sides mode only and go). The instance's own element takes empty texts, which keep the
// blobs' place among its attributes for the texts a save writes into its document's copy.
void writeSideAttributes (juce::XmlElement& element, bool noSides, int sideCount, const SideBlobs* sideBlobs = nullptr,
                          StateChunk::Blobs* blobs = nullptr)
{
    element.setAttribute (sideCountAttribute, noSides ? 0 : sideCount);
    if (noSides)
    {
        for (const auto* name : { levelSlotsAttribute, levelHistoryAttribute })
            element.setAttribute (name, juce::String());
        if (sideBlobs != nullptr && blobs != nullptr)
        {
            // An empty blob keeps the empty text.
            if (sideBlobs->levels.bytes > 0)
                blobs->add (element, levelSlotsAttribute, sideBlobs->levels);
            if (sideBlobs->history.bytes > 0)
                blobs->add (element, levelHistoryAttribute, sideBlobs->history);
        }
        return;
    }
    element.removeAttribute (levelSlotsAttribute);
    element.removeAttribute (levelHistoryAttribute);
}

// The side records as the state keeps them: one entry per side (values as texts, timeline, level blobs),
// or, without sides, the implicit side's blobs on the element itself.
void writeSidesXml (juce::XmlElement& element, const std::vector<DiscSide>& sideRecords, bool noSides, ParamStateManager& state,
                    const std::vector<SideBlobs>& sideBlobs, StateChunk::Blobs& blobs)
{
    removeSideLists (element);
    const SideBlobs none;
    const auto blobsAt = [&] (size_t i) -> const SideBlobs& { return i < sideBlobs.size() ? sideBlobs[i] : none; };

    if (noSides)
    {
        writeSideAttributes (element, true, 0, &blobsAt (0), &blobs);
        return;
    }

    auto* list = new juce::XmlElement (sidesElement);
    for (size_t i = 0; i < sideRecords.size(); ++i)
    {
        const auto& side = sideRecords[i];
        auto* entry = list->createNewChildElement (sideEntryElement);
        for (int index : ProductParameters::perSideParameterIndexes)
        {
            const auto& parameter = state.getParameter (index);
            entry->setAttribute (parameter.getID(), parameter.valueToText (GrooveFollowingRanges::sidePlainValue (side, state.getParamManager(), index)));
        }
        // The markers text, which may run to megabytes, is written into the chunk as it is made.
        entry->setAttribute (P::markersProperty, juce::String());
        if (! side.markers.isEmpty())
            blobs.add (*entry, P::markersProperty, { markersTextBytes (side.markers), [&side] (const auto& take) {
                                                        writeMarkersText (side.markers, [&take] (const char* text, size_t bytes) { take (text, bytes); });
                                                    }, true });
        entry->setAttribute (P::projectBeginProperty, formatTimeText (side.begin));
        entry->setAttribute (P::projectEndProperty, formatTimeText (side.end));
        entry->setAttribute (levelSlotsAttribute, juce::String());
        entry->setAttribute (levelHistoryAttribute, juce::String());
        if (blobsAt (i).levels.bytes > 0)
            blobs.add (*entry, levelSlotsAttribute, blobsAt (i).levels);
        if (blobsAt (i).history.bytes > 0)
            blobs.add (*entry, levelHistoryAttribute, blobsAt (i).history);
        entry->setAttribute (sideIndexAttribute, (int) i);
    }
    element.addChildElement (list);
    writeSideAttributes (element, false, (int) sideRecords.size());
}

// A block the chunk carries as it is.
StateChunk::Blob blobOf (const juce::MemoryBlock& block)
{
    return { block.getSize(), [&block] (const auto& take) { take (block.getData(), block.getSize()); } };
}
}

//==============================================================================
void VekSulcatoCvAudioProcessor::enterDiscRegistry()
{
    const juce::ScopedLock sl (getLiveInstancesLock());
    discInstances().insert (this);
}

void VekSulcatoCvAudioProcessor::leaveDiscRegistry()
{
    const juce::ScopedLock sl (getLiveInstancesLock());
    discInstances().erase (this);
}

//==============================================================================
void VekSulcatoCvAudioProcessor::collectSideBlobs (std::vector<juce::MemoryBlock>& levelBlobs, std::vector<juce::MemoryBlock>& historyBlobs)
{
    makeWholeInChild();
    const juce::ScopedLock ml (getModelLock());

    // The planners' level slots are copied behind their own store locks, which the audio thread only tries.
    collectSideHistories (historyBlobs);
    levelBlobs.assign (historyBlobs.size(), {});
    for (size_t i = 0; i < levelBlobs.size(); ++i)
        if (auto* planner = engine->getGrooveSimulator().getSidePlanner ((int) i))
            levelBlobs[i] = planner->saveFloats();
}

void VekSulcatoCvAudioProcessor::collectSideHistories (std::vector<juce::MemoryBlock>& historyBlobs)
{
    makeWholeInChild();
    const juce::ScopedLock ml (getModelLock());
    const auto count = (size_t) (noSidesMode.load() ? 1 : (int) sides.size());

    // The level histories the audio thread records into are copied between blocks, into copies made here.
    std::vector<SideLevelHistory> copies (std::min (count, (size_t) engine->getSideLevelHistoryCount()));
    for (size_t i = 0; i < copies.size(); ++i)
        copies[i].resizeLike (engine->getSideLevelHistory ((int) i));
    runWithDsp ([&] {
        for (size_t i = 0; i < copies.size(); ++i)
            copies[i].copySlotsFrom (engine->getSideLevelHistory ((int) i));
    });
    historyBlobs.assign (count, {});
    for (size_t i = 0; i < copies.size(); ++i)
        historyBlobs[i] = copies[i].saveFloats();
}

void VekSulcatoCvAudioProcessor::readDiscSidesXml (juce::XmlElement& element, const StateChunk::Document& document,
                                                   pugi::xml_node inDocument, std::vector<SidePlanner::LevelBlob>& levelBlobs,
                                                   std::vector<juce::MemoryBlock>& historyBlobs)
{
    const juce::ScopedLock ml (getModelLock());
    const juce::ScopedLock sl (sidesLock);

    // A corrupt count must neither exhaust memory nor make sides out of nothing.
    const int count = juce::jlimit (0, maxSideCount, element.getIntAttribute (sideCountAttribute, 0));
    const auto list = StateChunk::Document::childNamed (inDocument, sidesElement);

    if (count == 0 || ! list)
    {
        noSidesMode = true;
        sides.clear();
        levelBlobs.clear();
        levelBlobs.push_back (levelBlobOf (document, inDocument, levelSlotsAttribute));
        historyBlobs.assign (1, historyBlobOf (document, inDocument, levelHistoryAttribute));
        return;
    }

    noSidesMode = false;
    // A side the state names but gives no entry for starts from the parameter defaults (all-zero values
    // would be a disc of every parameter's minimum).
    auto& state = getStateManager();
    sides.assign ((size_t) count, DiscSide {});
    for (auto& side : sides)
    {
        side.values.assign ((size_t) P::numParameters, 0.0f);
        for (int index : ProductParameters::perSideParameterIndexes)
            GrooveFollowingRanges::initSideFromDefault (side, state.getParamManager(), index);
    }
    levelBlobs.assign ((size_t) count, {});
    historyBlobs.assign ((size_t) count, {});

    std::vector<juce::String> propertyNames;
    {
        const juce::ScopedLock stateLock (state.getLock());
        for (const auto& property : state.getParamManager().getProperties())
            propertyNames.push_back (property.first);
    }

    for (const auto entry : list.children())
    {
        if (entry.type() != pugi::node_element || ! juce::String::fromUTF8 (entry.name()).equalsIgnoreCase (sideEntryElement))
            continue;
        const auto indexAttribute = entry.attribute (sideIndexAttribute);
        const int h = indexAttribute ? document.stringOf (indexAttribute).getIntValue() : 0;
        if (! juce::isPositiveAndBelow (h, count))
            continue;

        auto& side = sides[(size_t) h];
        for (int index : ProductParameters::perSideParameterIndexes)
        {
            const auto& parameter = state.getParameter (index);
            const auto attribute = entry.attribute (parameter.getID().toRawUTF8());
            const auto text = document.stringOf (attribute);
            float normalised = 0.0f;
            double plain = 0.0;
            if (! attribute)
                GrooveFollowingRanges::initSideFromDefault (side, state.getParamManager(), index);
            else if (GrooveFollowingRanges::followsGrooveWidth (index))
            {
                // Relative to the side's own groove width's range (read before these in the table).
                if (parameter.textToValue (text, plain) && std::isfinite (plain))
                    side.setValue (index, GrooveFollowingRanges::sideNormalisedValue (side, state.getParamManager(), index, plain));
                else
                    GrooveFollowingRanges::initSideFromDefault (side, state.getParamManager(), index);
            }
            else if (parameter.textToNormalised (text, normalised) && std::isfinite (normalised))
                side.setValue (index, juce::jlimit (0.0f, 1.0f, normalised));
            else
                GrooveFollowingRanges::initSideFromDefault (side, state.getParamManager(), index);
        }
        // The markers text, which may run to megabytes, is read where it lies.
        for (const auto& name : propertyNames)
            side.setTimelineProperty (name, document.valueOf (entry.attribute (name.toRawUTF8())));
        side.begin = std::isfinite (side.begin) ? juce::jlimit (0.0, maxProjectSeconds, side.begin) : 0.0;
        side.end = std::isfinite (side.end) ? juce::jlimit (side.begin, maxProjectSeconds, side.end) : side.begin;

        levelBlobs[(size_t) h] = levelBlobOf (document, entry, levelSlotsAttribute);
        historyBlobs[(size_t) h] = historyBlobOf (document, entry, levelHistoryAttribute);
    }

    // The side records and the planners hold what the list said from now on, and the next save writes it anew
    // (and drops the implicit side's blobs, which a state with sides does not use).
    element.removeAttribute (levelSlotsAttribute);
    element.removeAttribute (levelHistoryAttribute);
}

//==============================================================================
void VekSulcatoCvAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    makeWholeInChild();
    updateNameFromHost();

    // Hosts save while they play. One snapshot: the model lock keeps every side where it is (each side change
    // holds it) from the copy of the side records until the last level slot is in the chunk, so no blob meets
    // the record of another side. The audio thread waits for none of it: the slots are read into the chunk a
    // piece at a time behind store locks it only tries, the histories copied between blocks, the records under
    // the sides lock it only tries.
    const juce::ScopedLock ml (getModelLock());
    std::vector<juce::MemoryBlock> historyBlobs;
    std::vector<DiscSide> sideRecords;
    bool noSides = true;
    int selected = 0;
    collectSideHistories (historyBlobs);
    {
        const juce::ScopedLock sl (sidesLock);
        storeActiveSide();
        sideRecords = sides;
        noSides = noSidesMode.load();
        // The play head may have switched sides on the audio thread since the last command.
        selected = noSides ? 0 : selectedSide.load();
    }

    std::vector<SideBlobs> sideBlobs (historyBlobs.size());
    for (size_t i = 0; i < sideBlobs.size(); ++i)
    {
        if (const auto* planner = engine->getGrooveSimulator().getSidePlanner ((int) i))
            sideBlobs[i].levels = { (size_t) planner->getSlotCount() * LevelSlotStore::bytesPerSlot,
                                    [planner] (const auto& take) { planner->saveFloats (take); } };
        sideBlobs[i].history = blobOf (historyBlobs[i]);
    }

    // The instance keeps the element's small attributes; the side list and the blobs, tens of megabytes with
    // sixteen measured sides, are written into the document's copy and go with it.
    auto& extra = getExtraState();
    writeSideAttributes (extra, noSides, (int) sideRecords.size());
    extra.setAttribute (sideSelectedAttribute, selected);
    extra.setAttribute (seedAttribute, seed.load());
    extra.setAttribute (projectNameAttribute, getProjectName());
    writeStateChunk (destData, [&] (juce::XmlElement& saved, StateChunk::Blobs& blobs) {
        writeSidesXml (saved, sideRecords, noSides, getStateManager(), sideBlobs, blobs);
    });
}

void VekSulcatoCvAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    makeWholeInChild();
    keepRefreshThreadRunning();
    // Data the base refuses, or a chunk without the product's element, carries no disc: the sides, and
    // what they measured since the last save, stay (rebuilding them from the element of the last save
    // would lose that). The chunk's values, if any, are then the active side's live values. The text is
    // parsed once, here: the base keeps what it keeps of the product element, but for the side list and the
    // blobs' texts, which are read from the document into the sides, and the document goes once they hold them.
    const auto document = StateChunk::readDocument (data, sizeInBytes, stateRootTag);
    restoreState (document.get(), { sidesElement }, { levelSlotsAttribute, levelHistoryAttribute });
    const auto inDocument = document != nullptr ? StateChunk::Document::childNamed (document->getRoot(), "param") : pugi::xml_node();
    const bool isState = document != nullptr;

    if (inDocument)
    {
        const juce::ScopedLock ml (getModelLock());
        const juce::ScopedLock sl (sidesLock);

        // The sides' texts were written in the chunk's distance system, and a side's width limit and fixed
        // pitch are kept relative to its groove width as rounded in that system: read them in it, not in
        // the one this instance had (the groove width read in another system's rounding moved them).
        applyDistanceSystem();

        auto& extra = getExtraState();
        std::vector<SidePlanner::LevelBlob> levelBlobs;
        std::vector<juce::MemoryBlock> historyBlobs;
        readDiscSidesXml (extra, *document, inDocument, levelBlobs, historyBlobs);

        activeSide = noSidesMode.load() ? 0 : juce::jlimit (0, (int) sides.size() - 1, extra.getIntAttribute (sideSelectedAttribute, 0));
        timelineSide = activeSide;
        selectedSide = activeSide;
        lastSideFound = -1;
        applyDiscSides (levelBlobs, historyBlobs);
        publishSideCount();
        extra.setAttribute (sideSelectedAttribute, activeSide);
        loadActiveSide();

        setProjectName (extra.getStringAttribute (projectNameAttribute));
        setSeed (extra.getIntAttribute (seedAttribute, 0));
    }
    else if (isState)
    {
        // A chunk of ours without the product element may still carry timeline texts: they are the active
        // side's now (the implicit side's in no-sides mode). The side reads them, its planner and level
        // history follow the span as after the span command, and with sides the properties take the side's
        // own texts: a text the side cannot hold ("banana" for a time) is not kept beside the value it
        // uses, and the level history saved next fits the span it is restored with.
        const juce::ScopedLock ml (getModelLock());
        const juce::ScopedLock sl (sidesLock);
        if (! noSidesMode.load())
        {
            activeSide = juce::jlimit (0, (int) sides.size() - 1, activeSide);
            timelineSide = activeSide;
            storeActiveSide();
        }

        const int side = noSidesMode.load() ? 0 : activeSide;
        configureSidePlanner (nullptr, side, false);
        if (! noSidesMode.load())
            getStateManager().setProperties (sides[(size_t) side].getTimelineProperties(), false);
    }

    refreshProjectSpanFromProperties (true);
    tryFlushParameterChanges();
}

//==============================================================================
juce::String VekSulcatoCvAudioProcessor::getProjectName() const
{
    const juce::SpinLock::ScopedLockType sl (projectNameLock);
    return projectName;
}

void VekSulcatoCvAudioProcessor::setProjectName (const juce::String& name)
{
    // The new text is made, and the old one released, outside the lock.
    auto limited = name.substring (0, maxProjectNameLength);
    {
        const juce::SpinLock::ScopedLockType sl (projectNameLock);
        std::swap (projectName, limited);
    }
}

//==============================================================================
bool VekSulcatoCvAudioProcessor::sharesDiscWith (VekSulcatoCvAudioProcessor& other)
{
    // Both model locks are held: neither engine changes meanwhile. An instance a forked child has yet to build
    // has no disc there.
    if (seed.load() != other.seed.load() || engine == nullptr || other.engine == nullptr)
        return false;
    return engine->getSideTimeRanges() == other.engine->getSideTimeRanges();
}

bool VekSulcatoCvAudioProcessor::syncDiscToOtherInstances()
{
    makeWholeInChild();
    // Registry, then the model locks (this one first): neither disc changes while the levels move. The
    // receiver's new planners take their places between its blocks; its audio thread waits for nothing.
    const juce::ScopedLock registry (getLiveInstancesLock());
    const juce::ScopedLock own (getModelLock());

    std::vector<juce::MemoryBlock> levelBlobs, historyBlobs;
    bool collected = false;

    for (auto* instance : getLiveInstances())
    {
        if (instance == this || discInstances().count (instance) == 0)
            continue;

        auto& other = *static_cast<VekSulcatoCvAudioProcessor*> (instance);
        const juce::ScopedLock ml (other.getModelLock());
        if (! sharesDiscWith (other))
            continue;

        if (! collected)
        {
            collectSideBlobs (levelBlobs, historyBlobs);
            collected = true;
        }
        std::vector<SidePlanner::LevelBlob> levels;
        for (const auto& blob : levelBlobs)
            levels.push_back (SidePlanner::LevelBlob::of (blob));
        other.applyDiscSides (levels, historyBlobs);
        return true;
    }
    return false;
}
