// Disc sides: selecting, adding, copying and deleting sides, moving the active side's values between its
// record and the live parameters, and making each side's planner and level history from its values.
//
// Every operation here runs on a thread other than the audio thread and takes the model lock (the refresh
// thread's passes stay out, and the engine and its planners stay as they are) and the sides lock (the play
// head's side switch on the audio thread waits for a later block). New planners and level histories are
// made under those, and put in the engine's place between blocks (runWithDsp) under the engine lock too:
// the audio thread never waits for a side change, and never sees a side list and a planner list of
// different sizes.
#include "product/VekSulcatoCvAudioProcessor.h"

#include "product/GrooveWidthClamp.h"
#include "product/SideUnderPlayhead.h"
#include "disc/TimeText.h"

#include <cmath>
#include <optional>

namespace
{
using P = ProductParameters;

const char* const sideCountAttribute = "side_count";
const char* const sideSelectedAttribute = "side_selected";

double limitProjectTime (double seconds) noexcept
{
    return std::isfinite (seconds) ? juce::jlimit (0.0, VekSulcatoCvAudioProcessor::maxProjectSeconds, seconds) : 0.0;
}

// Times from a state or a property text may be anything: keep the span inside the project range and
// never reversed.
void limitSpan (DiscSide& side) noexcept
{
    side.begin = limitProjectTime (side.begin);
    side.end = std::max (side.begin, limitProjectTime (side.end));
}
}

//==============================================================================
int VekSulcatoCvAudioProcessor::sideIndexAtTime (double seconds) const
{
    const juce::ScopedLock sl (sidesLock);
    if (noSidesMode.load())
        return -1;
    return findSideUnderPlayhead ((int) sides.size(), seconds, [this] (int i) {
        return std::pair<double, double> { sides[(size_t) i].begin, sides[(size_t) i].end };
    });
}

void VekSulcatoCvAudioProcessor::storeActiveSide()
{
    const juce::ScopedLock sl (sidesLock);
    if (noSidesMode.load() || ! juce::isPositiveAndBelow (activeSide, (int) sides.size()))
        return;

    storeActiveSideValues();

    auto& state = getStateManager();
    std::map<juce::String, juce::String> properties;
    {
        const juce::ScopedLock stateLock (state.getLock());
        properties = state.getParamManager().getProperties();
    }

    // The properties hold the timeline of the side last loaded on this thread. When the play head switched
    // sides on the audio thread since, they still belong to that side: store them there, then bring the
    // new active side's timeline into the properties.
    const int owner = juce::isPositiveAndBelow (timelineSide, (int) sides.size()) ? timelineSide : activeSide;
    auto& side = sides[(size_t) owner];
    for (const auto& [name, text] : properties)
        side.setTimelineProperty (name, text);
    limitSpan (side);

    if (owner != activeSide)
    {
        state.setProperties (sides[(size_t) activeSide].getTimelineProperties(), false);
        timelineSide = activeSide;
    }
}

void VekSulcatoCvAudioProcessor::setActiveSideInDsp (int index)
{
    const juce::ScopedLock el (engineLock);
    runWithDsp ([this, index] { engine->getGrooveSimulator().activeSide = index; });
}

void VekSulcatoCvAudioProcessor::loadActiveSide()
{
    makeWholeInChild();
    const juce::ScopedLock sl (sidesLock);
    if (noSidesMode.load() || sides.empty())
    {
        setActiveSideInDsp (0);
        return;
    }

    activeSide = juce::jlimit (0, (int) sides.size() - 1, activeSide);
    setActiveSideInDsp (activeSide);
    selectedSide = activeSide;

    auto& state = getStateManager();
    {
        const juce::ScopedLock stateLock (state.getLock());
        loadActiveSideValues();
    }
    state.setProperties (sides[(size_t) activeSide].getTimelineProperties(), false);
    timelineSide = activeSide;
    refreshProjectSpanFromProperties (true);
    requestParameterFlush();
}

void VekSulcatoCvAudioProcessor::publishSideCount()
{
    const int count = noSidesMode.load() ? 0 : (int) sides.size();
    getExtraState().setAttribute (sideCountAttribute, count);
    sideCount = count;
}

//==============================================================================
void VekSulcatoCvAudioProcessor::selectSide (int index)
{
    makeWholeInChild();
    // The model lock first, as everywhere.
    const juce::ScopedLock ml (getModelLock());
    const juce::ScopedLock sl (sidesLock);
    if (noSidesMode.load() || ! juce::isPositiveAndBelow (index, (int) sides.size()))
        return;

    storeActiveSide();
    activeSide = index;
    loadActiveSide();
    getExtraState().setAttribute (sideSelectedAttribute, activeSide);
    notifyHostOfParameterChanges();
}

void VekSulcatoCvAudioProcessor::addSide (double beginSeconds)
{
    makeWholeInChild();
    const juce::ScopedLock ml (getModelLock());
    const juce::ScopedLock sl (sidesLock);
    if (! std::isfinite (beginSeconds))
        return;

    if (noSidesMode.load())
    {
        // The live parameters and timeline become the first side; the engine's single planner is its own.
        sides.assign (1, DiscSide {});
        sides[0].values.assign ((size_t) P::numParameters, 0.0f);
        activeSide = 0;
        timelineSide = 0;
        selectedSide = 0;
        noSidesMode = false;
        storeActiveSide();
        publishSideCount();
    }
    else
    {
        if ((int) sides.size() >= maxSideCount)
            return;
        storeActiveSide();
        duplicateSide (activeSide, (int) sides.size(), beginSeconds);
        publishSideCount();
    }
    requestParameterFlush();
}

void VekSulcatoCvAudioProcessor::deleteSide (int index)
{
    makeWholeInChild();
    const juce::ScopedLock ml (getModelLock());
    const juce::ScopedLock sl (sidesLock);

    if (sides.size() > 1)
    {
        if (! juce::isPositiveAndBelow (index, (int) sides.size()))
            return;

        // The active side's live values go into its record first: deleting another side must not lose
        // them, and that side stays active.
        storeActiveSide();
        const bool deletingActive = index == activeSide;
        sides.erase (sides.begin() + index);
        if (deletingActive)
            activeSide = std::min (index, (int) sides.size() - 1);
        else if (index < activeSide)
            --activeSide;
        timelineSide = activeSide;

        // The side's planner and level history leave the engine between blocks and are freed here.
        std::unique_ptr<SidePlanner> planner;
        SideLevelHistory history;
        {
            const juce::ScopedLock el (engineLock);
            runWithDsp ([&] {
                engine->removeSide (index, planner, history);
                engine->getGrooveSimulator().activeSide = activeSide;
            });
        }
        publishSideCount();
        if (deletingActive)
            loadActiveSide();
        else
            selectedSide = activeSide;
    }
    else
    {
        if (! sides.empty() && index != 0)
            return;

        // The last side goes: its values stay live and the engine keeps its single planner.
        sides.clear();
        noSidesMode = true;
        activeSide = 0;
        timelineSide = 0;
        selectedSide = 0;
        setActiveSideInDsp (0);
        publishSideCount();
    }

    getExtraState().setAttribute (sideSelectedAttribute, activeSide);
    notifyHostOfParameterChanges();
}

void VekSulcatoCvAudioProcessor::duplicateSide (int source, int target, double beginSeconds)
{
    makeWholeInChild();
    const juce::ScopedLock ml (getModelLock());
    const juce::ScopedLock sl (sidesLock);
    if (noSidesMode.load() || ! juce::isPositiveAndBelow (source, (int) sides.size()) || ! juce::isPositiveAndBelow (target, maxSideCount)
        || target > (int) sides.size() || ! std::isfinite (beginSeconds))
        return;

    if (target == (int) sides.size())
        sides.resize ((size_t) target + 1);

    auto& copy = sides[(size_t) target];
    copy = sides[(size_t) source];

    // Twenty minutes from the asked begin, unless that overlaps a side (the copy still carries the
    // source's span here); then twenty minutes after the last side ends.
    const double begin = limitProjectTime (beginSeconds);
    bool touches = false;
    double lastEnd = 0.0;
    for (const auto& side : sides)
    {
        touches = touches || (begin + newSideSeconds >= side.begin && begin <= side.end);
        lastEnd = std::max (lastEnd, side.end);
    }
    copy.begin = touches ? lastEnd : begin;
    copy.end = copy.begin + newSideSeconds;
    limitSpan (copy);
    copy.markers.clear();

    // A new side: nothing measured there yet.
    const juce::MemoryBlock nothingMeasured;
    configureSidePlanner (&nothingMeasured, target, true, &nothingMeasured);
}

//==============================================================================
std::pair<double, double> VekSulcatoCvAudioProcessor::limitedPlannerSpan (double begin, double end)
{
    DiscSide timeline;
    timeline.begin = begin;
    timeline.end = end;
    limitSpan (timeline);
    // The planner keeps at most two hours of slots; the level history follows the same span.
    return { timeline.begin, std::min (timeline.end, timeline.begin + (double) SidePlanner::maxSlotCount / SidePlanner::slotsPerSecond) };
}

std::pair<double, double> VekSulcatoCvAudioProcessor::sidePlannerSpan (int index) const
{
    // The timeline properties: the active side's live timeline (-1), and in no-sides mode the one implicit
    // side's.
    if (index < 0 || noSidesMode.load() || index >= (int) sides.size())
    {
        auto& state = const_cast<VekSulcatoCvAudioProcessor*> (this)->getStateManager();
        return limitedPlannerSpan (parseTimeText (state.getProperty (P::projectBeginProperty)),
                                   parseTimeText (state.getProperty (P::projectEndProperty)));
    }
    return limitedPlannerSpan (sides[(size_t) index].begin, sides[(size_t) index].end);
}

std::unique_ptr<SidePlanner> VekSulcatoCvAudioProcessor::makeSidePlanner (int index, const SidePlanner* previous,
                                                                          const SidePlanner::LevelBlob* levelBlob)
{
    // In no-sides mode the live parameters and timeline properties stand for the one implicit side.
    const bool live = noSidesMode.load();
    const int s = live ? -1 : index;
    // A side may hold millions of markers: the planner copies them from the side's record, not from a copy.
    const MarkerSet liveMarkers = live ? parseMarkersProperty (getStateManager()) : MarkerSet();
    const MarkerSet& markers = live ? liveMarkers : sides[(size_t) index].markers;

    auto planner = std::make_unique<SidePlanner>();
    if (previous != nullptr)
        planner->copyFrom (*previous);

    const double rate = getPreparedSampleRate();
    const auto factor = (std::int64_t) engine->getOversamplingFactor();
    const double rpm = getSpeedRpm (s);
    const double lookahead = getLookaheadRevolutions (s);
    const auto [begin, end] = sidePlannerSpan (index);
    planner->setTimeline ((std::int64_t) (begin * rate) * factor, (std::int64_t) (end * rate) * factor, rpm, lookahead,
                          rate * (double) factor);

    LatheEngine::PlannerSettings settings;
    settings.outerRadius = getDspValue (P::DiscDiameterMaxMM, s) * 0.001 * 0.5;
    settings.innerRadius = getDspValue (P::DiscDiameterMinMM, s) * 0.001 * 0.5;
    settings.rpm = rpm;
    settings.initialGrooveWidth = getDspValue (P::InitialGrooveWidthUM, s) * 1e-6;
    settings.minimalGrooveWidth = getDspValue (P::MinimalGrooveWidthUM, s) * 1e-6;
    settings.land = getDspValue (P::LandUM, s) * 1e-6;
    settings.markerPitch = getDspValue (P::MarkPitchMM, s) * 0.001;
    settings.markerLength = getDspValue (P::MarkLengthSec, s);
    const double linesPerMm = getDspValue (P::FixedPitchR_mm, s);
    settings.fixedPitch = getBoolValue (P::FixedPitchMode, s) && linesPerMm > 0.0 ? 0.001 / linesPerMm : 0.0;
    settings.dynamicLand = getDspValue (P::DynamicLandControl, s) / 100.0;
    settings.lookaheadRevolutions = lookahead;
    settings.latheGain = getDspValue (P::LatheGain, s);
    settings.latheWidth = getDspValue (P::LatheWidth, s) / 100.0;
    const double reference = getDspValue (P::dBFS_for_0_dB, s);
    settings.excursionScale = reference > 0.0 ? getDspValue (P::cm_sec_for_0_dB, s) * 0.01 / 6283.185307179586 / reference
                                              : settings.excursionScale;
    settings.trims = getPitchSystemTrims (s);
    planner->setSettings (LatheEngine::toSidePlannerSettings (settings));

    planner->setVelocityClamp (getDspValue (P::VelocityLimit, s) * 0.01, getBoolValue (P::VelocityActive, s));
    planner->setLateralClamp (getDspValue (P::ExcursionLimit, s) * 1e-6, getBoolValue (P::ExcursionActive, s));
    planner->setVerticalClamp (grooveWidthClampMetres (getDspValue (P::InitialGrooveWidthUM, s), getDspValue (P::WidthLimit, s),
                                                       getDspValue (P::MinimalGrooveWidthUM, s), getBoolValue (P::FixedPitchMode, s)),
                               getBoolValue (P::WidthActive, s));
    planner->setMarkers (markers, false);
    planner->applyStaleMarkers();

    // A blob replaces the levels (one of another side length gives those it holds for the new length).
    if (levelBlob != nullptr)
        planner->loadFloats (*levelBlob);
    return planner;
}

SideLevelHistory VekSulcatoCvAudioProcessor::makeSideLevelHistory (int index, const juce::MemoryBlock* historyBlob)
{
    const double rate = getPreparedSampleRate();
    const auto [begin, end] = sidePlannerSpan (index);
    SideLevelHistory history;
    history.setSampleRate (rate);
    history.resize ((std::int64_t) (begin * rate), end - begin);
    if (historyBlob != nullptr)
        history.loadFloats (*historyBlob);
    return history;
}

void VekSulcatoCvAudioProcessor::configureSidePlanner (const juce::MemoryBlock* levelBlob, int index, bool refreshNow,
                                                       const juce::MemoryBlock* historyBlob)
{
    makeWholeInChild();
    const juce::ScopedLock ml (getModelLock());
    const juce::ScopedLock sl (sidesLock);

    if (noSidesMode.load() ? index != 0 : ! juce::isPositiveAndBelow (index, (int) sides.size()))
        return;
    const int count = engine->getSideCount();
    if (index > count)
        return;

    // A side the engine has keeps the levels it measured where the new span holds them, as a blob it is
    // given replaces them; its store lock is held until the new planner took its place, so that nothing the
    // old one measures meanwhile is lost.
    auto* previous = index < count ? engine->getGrooveSimulator().getSidePlanner (index) : nullptr;
    std::optional<juce::SpinLock::ScopedLockType> hold;
    if (previous != nullptr)
        hold.emplace (previous->getStoreLock());

    const auto blob = levelBlob != nullptr ? SidePlanner::LevelBlob::of (*levelBlob) : SidePlanner::LevelBlob {};
    auto planner = makeSidePlanner (index, previous, levelBlob != nullptr ? &blob : nullptr);
    auto history = makeSideLevelHistory (index, historyBlob);
    // The active side's planner gets its values from the parameters' delivery, which goes on meanwhile.
    const bool active = previous != nullptr && index == (noSidesMode.load() ? 0 : activeSide);

    const juce::ScopedLock el (engineLock);
    runWithDsp ([&] {
        // The level history likewise keeps what the new span holds, unless a blob replaces it.
        if (historyBlob == nullptr && index < engine->getSideLevelHistoryCount())
            history.copySlotsFrom (engine->getSideLevelHistory (index));
        engine->exchangeSide (index, planner, history);
        // What reached the planner in place since the new one was made from the values.
        if (active)
            engine->getGrooveSimulator().getSidePlanner (index)->takeSettingsFrom (*planner);
    });
    hold.reset();

    if (refreshNow)
        engine->getGrooveSimulator().getSidePlanner (index)->refresh();
}

void VekSulcatoCvAudioProcessor::applyDiscSides (const std::vector<SidePlanner::LevelBlob>& levelBlobs,
                                                 const std::vector<juce::MemoryBlock>& historyBlobs)
{
    makeWholeInChild();
    const juce::ScopedLock ml (getModelLock());
    const juce::ScopedLock sl (sidesLock);

    const int count = noSidesMode.load() ? 1 : (int) sides.size();
    const SidePlanner::LevelBlob noLevels;
    const juce::MemoryBlock none;
    std::vector<std::unique_ptr<SidePlanner>> planners;
    std::vector<SideLevelHistory> histories;
    for (int i = 0; i < count; ++i)
    {
        planners.push_back (makeSidePlanner (i, nullptr, (size_t) i < levelBlobs.size() ? &levelBlobs[(size_t) i] : &noLevels));
        histories.push_back (makeSideLevelHistory (i, (size_t) i < historyBlobs.size() ? &historyBlobs[(size_t) i] : &none));
    }

    // Every side in its place between blocks; sides the engine has beyond the new count leave it into the
    // holders below and are freed here.
    const int before = engine->getSideCount();
    std::vector<std::unique_ptr<SidePlanner>> removedPlanners ((size_t) std::max (0, before - count));
    std::vector<SideLevelHistory> removedHistories ((size_t) std::max (0, before - count));
    const int active = noSidesMode.load() ? 0 : juce::jlimit (0, count - 1, activeSide);
    const juce::ScopedLock el (engineLock);
    runWithDsp ([&] {
        for (int i = 0; i < count; ++i)
            engine->exchangeSide (i, planners[(size_t) i], histories[(size_t) i]);
        for (size_t k = 0; k < removedPlanners.size(); ++k)
            engine->removeSide (count, removedPlanners[k], removedHistories[k]);
        engine->getGrooveSimulator().activeSide = active;
    });
}
