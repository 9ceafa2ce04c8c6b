// The product's plug-in state: the disc sides (values, spans, markers, measured level slots and level
// histories), the seed and the project name in the base's extra state element, which the state chunk
// carries; and the hand-over of an offline instance's measurements to its live twin.
//
// Everything read back is checked: counts and indexes are limited, blobs of the wrong size are refused by
// the stores, unreadable texts fall back to defaults. The restore holds the callback lock and the model
// lock, so the audio and refresh threads only ever see a complete set of sides.
#include "product/VekSulcatoCvAudioProcessor.h"

#include "framework/StateChunk.h"
#include "product/GrooveFollowingRanges.h"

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

juce::String blobToText (const juce::MemoryBlock& blob)
{
    return blob.isEmpty() ? juce::String() : blob.toBase64Encoding();
}

// The largest blob a side can have: two hours of level slots (the level history is far smaller).
constexpr juce::int64 maxBlobBytes = (juce::int64) SidePlanner::maxSlotCount * LevelSlotStore::bytesPerSlot;

// JUCE's base-64 form is "<byte count>.<characters>", and its reader allocates whatever count the text
// declares: a count the characters cannot hold, or one beyond any side, is a corrupt blob and gives an
// empty one (the side then starts unmeasured).
juce::MemoryBlock blobFromText (const juce::String& text)
{
    const int dot = text.indexOfChar ('.');
    if (dot <= 0 || dot > 10)
        return {};
    const auto count = text.substring (0, dot);
    if (! count.containsOnly ("0123456789"))
        return {};
    const auto declared = count.getLargeIntValue();
    const auto characters = (juce::int64) text.length() - dot - 1;
    if (declared > maxBlobBytes || declared * 8 > characters * 6)
        return {};

    juce::MemoryBlock blob;
    if (! blob.fromBase64Encoding (text))
        return {};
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

// The side records as the state keeps them: one entry per side (values as texts, timeline, level blobs),
// or, without sides, the implicit side's blobs on the element itself.
void writeSidesXml (juce::XmlElement& element, const std::vector<DiscSide>& sideRecords, bool noSides, ParamStateManager& state,
                    const std::vector<juce::MemoryBlock>& levelBlobs, const std::vector<juce::MemoryBlock>& historyBlobs)
{
    while (auto* old = childNamed (element, sidesElement))
        element.removeChildElement (old, true);

    const auto blobAt = [] (const std::vector<juce::MemoryBlock>& blobs, size_t i) {
        return i < blobs.size() ? blobToText (blobs[i]) : juce::String();
    };

    if (noSides)
    {
        element.setAttribute (sideCountAttribute, 0);
        element.setAttribute (levelSlotsAttribute, blobAt (levelBlobs, 0));
        element.setAttribute (levelHistoryAttribute, blobAt (historyBlobs, 0));
        return;
    }

    // The implicit side's blobs belong to no-sides mode only.
    element.removeAttribute (levelSlotsAttribute);
    element.removeAttribute (levelHistoryAttribute);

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
        const auto timeline = side.getTimelineProperties();
        for (const char* name : { P::markersProperty, P::projectBeginProperty, P::projectEndProperty })
            entry->setAttribute (name, timeline.at (name));
        entry->setAttribute (levelSlotsAttribute, blobAt (levelBlobs, i));
        entry->setAttribute (levelHistoryAttribute, blobAt (historyBlobs, i));
        entry->setAttribute (sideIndexAttribute, (int) i);
    }
    element.addChildElement (list);
    element.setAttribute (sideCountAttribute, (int) sideRecords.size());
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
    const juce::ScopedLock ml (getModelLock());
    levelBlobs = collectLevelBlobs();
    historyBlobs = collectHistoryBlobs();
}

std::vector<juce::MemoryBlock> VekSulcatoCvAudioProcessor::collectLevelBlobs()
{
    std::vector<juce::MemoryBlock> blobs ((size_t) (noSidesMode ? 1 : (int) sides.size()));
    for (size_t i = 0; i < blobs.size(); ++i)
        if (auto* planner = engine.getGrooveSimulator().getSidePlanner ((int) i))
            blobs[i] = planner->saveFloats();
    return blobs;
}

std::vector<juce::MemoryBlock> VekSulcatoCvAudioProcessor::collectHistoryBlobs()
{
    std::vector<juce::MemoryBlock> blobs ((size_t) (noSidesMode ? 1 : (int) sides.size()));
    for (size_t i = 0; i < blobs.size() && (int) i < engine.getSideLevelHistoryCount(); ++i)
        blobs[i] = engine.getSideLevelHistory ((int) i).saveFloats();
    return blobs;
}

void VekSulcatoCvAudioProcessor::writeDiscSidesXml (juce::XmlElement& element, const std::vector<juce::MemoryBlock>& levelBlobs,
                                                    const std::vector<juce::MemoryBlock>& historyBlobs)
{
    writeSidesXml (element, sides, noSidesMode, getStateManager(), levelBlobs, historyBlobs);
}

void VekSulcatoCvAudioProcessor::readDiscSidesXml (const juce::XmlElement& element, std::vector<juce::MemoryBlock>& levelBlobs,
                                                   std::vector<juce::MemoryBlock>& historyBlobs)
{
    const ScopedDspLock dsp (*this);
    const juce::ScopedLock ml (getModelLock());

    // A corrupt count must neither exhaust memory nor make sides out of nothing.
    const int count = juce::jlimit (0, maxSideCount, element.getIntAttribute (sideCountAttribute, 0));
    const auto* list = childNamed (element, sidesElement);

    if (count == 0 || list == nullptr)
    {
        noSidesMode = true;
        sides.clear();
        levelBlobs.assign (1, blobFromText (element.getStringAttribute (levelSlotsAttribute)));
        historyBlobs.assign (1, blobFromText (element.getStringAttribute (levelHistoryAttribute)));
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
        const juce::ScopedLock sl (state.getLock());
        for (const auto& property : state.getParamManager().getProperties())
            propertyNames.push_back (property.first);
    }

    for (auto* entry : list->getChildIterator())
    {
        if (! entry->getTagName().equalsIgnoreCase (sideEntryElement))
            continue;
        const int h = entry->getIntAttribute (sideIndexAttribute, 0);
        if (! juce::isPositiveAndBelow (h, count))
            continue;

        auto& side = sides[(size_t) h];
        for (int index : ProductParameters::perSideParameterIndexes)
        {
            const auto& parameter = state.getParameter (index);
            const auto text = entry->getStringAttribute (parameter.getID());
            float normalised = 0.0f;
            double plain = 0.0;
            if (! entry->hasAttribute (parameter.getID()))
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
        for (const auto& name : propertyNames)
            side.setTimelineProperty (name, entry->getStringAttribute (name));
        side.begin = std::isfinite (side.begin) ? juce::jlimit (0.0, maxProjectSeconds, side.begin) : 0.0;
        side.end = std::isfinite (side.end) ? juce::jlimit (side.begin, maxProjectSeconds, side.end) : side.begin;

        levelBlobs[(size_t) h] = blobFromText (entry->getStringAttribute (levelSlotsAttribute));
        historyBlobs[(size_t) h] = blobFromText (entry->getStringAttribute (levelHistoryAttribute));
    }
}

//==============================================================================
void VekSulcatoCvAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    // Hosts save while they play. Only what the audio thread writes is read under the callback lock: the
    // live values going into the active side's record, the side records and the level histories, a few
    // kilobytes. The planners' level slots (tens of megabytes for long sides, behind their own lock) are
    // copied before, under the model lock alone, which a refresh pass may hold for a while; the text is
    // written after. The audio callback waits for neither.
    std::vector<juce::MemoryBlock> levelBlobs, historyBlobs;
    {
        const juce::ScopedLock ml (getModelLock());
        levelBlobs = collectLevelBlobs();
    }

    std::vector<DiscSide> sideRecords;
    bool noSides = true;
    int selected = 0;
    {
        const ScopedDspLock dsp (*this);
        storeActiveSide();
        sideRecords = sides;
        noSides = noSidesMode;
        // The play head may have switched sides on the audio thread since the last command.
        selected = noSidesMode ? 0 : selectedSide.load();
        historyBlobs = collectHistoryBlobs();
    }

    auto& extra = getExtraState();
    writeSidesXml (extra, sideRecords, noSides, getStateManager(), levelBlobs, historyBlobs);
    extra.setAttribute (sideSelectedAttribute, selected);
    extra.setAttribute (seedAttribute, seed.load());
    extra.setAttribute (projectNameAttribute, getProjectName());
    QuorvaneLabsAudioProcessor::getStateInformation (destData);
}

void VekSulcatoCvAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Data the base refuses, or a chunk without the product's element, carries no disc: the sides, and
    // what they measured since the last save, stay (rebuilding them from the element of the last save
    // would lose that). The chunk's values, if any, are then the active side's live values.
    const auto root = StateChunk::read (data, sizeInBytes, stateRootTag);
    QuorvaneLabsAudioProcessor::setStateInformation (data, sizeInBytes);

    if (root != nullptr && root->getChildByName ("param") != nullptr)
    {
        const ScopedDspLock dsp (*this);
        const juce::ScopedLock ml (getModelLock());

        // The sides' texts were written in the chunk's distance system, and a side's width limit and fixed
        // pitch are kept relative to its groove width as rounded in that system: read them in it, not in
        // the one this instance had (the groove width read in another system's rounding moved them).
        applyDistanceSystem();

        auto& extra = getExtraState();
        std::vector<juce::MemoryBlock> levelBlobs, historyBlobs;
        readDiscSidesXml (extra, levelBlobs, historyBlobs);
        applyDiscSides (levelBlobs, historyBlobs);

        activeSide = noSidesMode ? 0 : juce::jlimit (0, (int) sides.size() - 1, extra.getIntAttribute (sideSelectedAttribute, 0));
        timelineSide = activeSide;
        selectedSide = activeSide;
        lastSideFound = -1;
        publishSideCount();
        extra.setAttribute (sideSelectedAttribute, activeSide);
        loadActiveSide();

        setProjectName (extra.getStringAttribute (projectNameAttribute));
        setSeed (extra.getIntAttribute (seedAttribute, 0));
    }
    else if (root != nullptr)
    {
        // A chunk of ours without the product element may still carry timeline texts: they are the active
        // side's now (the implicit side's in no-sides mode). The side reads them, its planner and level
        // history follow the span as after the span command, and with sides the properties take the side's
        // own texts: a text the side cannot hold ("banana" for a time) is not kept beside the value it
        // uses, and the level history saved next fits the span it is restored with.
        const ScopedDspLock dsp (*this);
        DiscSide timeline;
        if (noSidesMode)
        {
            std::map<juce::String, juce::String> properties;
            {
                const juce::ScopedLock sl (getStateManager().getLock());
                properties = getStateManager().getParamManager().getProperties();
            }
            for (const auto& [name, text] : properties)
                timeline.setTimelineProperty (name, text);
            timeline.begin = std::isfinite (timeline.begin) ? juce::jlimit (0.0, maxProjectSeconds, timeline.begin) : 0.0;
            timeline.end = std::isfinite (timeline.end) ? juce::jlimit (timeline.begin, maxProjectSeconds, timeline.end) : timeline.begin;
        }
        else
        {
            activeSide = juce::jlimit (0, (int) sides.size() - 1, activeSide);
            timelineSide = activeSide;
            storeActiveSide();
            timeline = sides[(size_t) activeSide];
        }

        const int side = noSidesMode ? 0 : activeSide;
        {
            const juce::ScopedLock ml (getModelLock());
            const double rate = getPreparedSampleRate();
            const double end = std::min (timeline.end, timeline.begin + (double) SidePlanner::maxSlotCount / SidePlanner::slotsPerSecond);
            engine.setSideTimeline ((std::int64_t) (timeline.begin * rate), (std::int64_t) (end * rate), getSpeedRpm(), getLookaheadRevolutions(), rate, side);
            if (auto* planner = engine.getGrooveSimulator().getSidePlanner (side))
                planner->setMarkers (timeline.markers, false);
        }
        if (! noSidesMode)
            getStateManager().setProperties (timeline.getTimelineProperties(), false);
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
    if (seed.load() != other.seed.load())
        return false;
    return engine.getSideTimeRanges() == other.engine.getSideTimeRanges();
}

bool VekSulcatoCvAudioProcessor::syncDiscToOtherInstances()
{
    // Registry, then the processors' callback locks (this one first), then the receiver's model lock: both
    // audio threads stay out while the levels move.
    const juce::ScopedLock registry (getLiveInstancesLock());
    const ScopedDspLock own (*this);

    std::vector<juce::MemoryBlock> levelBlobs, historyBlobs;
    bool collected = false;

    for (auto* instance : getLiveInstances())
    {
        if (instance == this || discInstances().count (instance) == 0)
            continue;

        auto& other = *static_cast<VekSulcatoCvAudioProcessor*> (instance);
        const ScopedDspLock dsp (other);
        const juce::ScopedLock ml (other.getModelLock());
        if (! sharesDiscWith (other))
            continue;

        if (! collected)
        {
            collectSideBlobs (levelBlobs, historyBlobs);
            collected = true;
        }
        other.applyDiscSides (levelBlobs, historyBlobs);
        return true;
    }
    return false;
}
