// Disc sides: selecting, adding, copying and deleting sides, moving the active side's values between its
// record and the live parameters, and configuring each side's planner from its values.
//
// Every operation here runs on the message thread with the callback lock held (the editor's commands
// arrive that way; the others take it), and the structural changes take the model lock after it, so
// neither the audio thread nor the refresh thread sees a side list and planner list of different sizes.
#include "product/VekSulcatoCvAudioProcessor.h"

#include "product/GrooveWidthClamp.h"
#include "product/SideUnderPlayhead.h"
#include "disc/TimeText.h"

#include <cmath>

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
    if (noSidesMode)
        return -1;
    return findSideUnderPlayhead ((int) sides.size(), seconds, [this] (int i) {
        return std::pair<double, double> { sides[(size_t) i].begin, sides[(size_t) i].end };
    });
}

void VekSulcatoCvAudioProcessor::storeActiveSide()
{
    const ScopedDspLock dsp (*this);
    if (noSidesMode || ! juce::isPositiveAndBelow (activeSide, (int) sides.size()))
        return;

    storeActiveSideValues();

    auto& state = getStateManager();
    std::map<juce::String, juce::String> properties;
    {
        const juce::ScopedLock sl (state.getLock());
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

void VekSulcatoCvAudioProcessor::loadActiveSide()
{
    const ScopedDspLock dsp (*this);
    if (noSidesMode || sides.empty())
    {
        engine.getGrooveSimulator().activeSide = 0;
        return;
    }

    activeSide = juce::jlimit (0, (int) sides.size() - 1, activeSide);
    engine.getGrooveSimulator().activeSide = activeSide;
    selectedSide = activeSide;

    auto& state = getStateManager();
    {
        const juce::ScopedLock sl (state.getLock());
        loadActiveSideValues();
    }
    state.setProperties (sides[(size_t) activeSide].getTimelineProperties(), false);
    timelineSide = activeSide;
    refreshProjectSpanFromProperties (true);
    applyAllParameterChanges();
}

void VekSulcatoCvAudioProcessor::publishSideCount()
{
    const int count = noSidesMode ? 0 : (int) sides.size();
    getExtraState().setAttribute (sideCountAttribute, count);
    sideCount = count;
}

//==============================================================================
void VekSulcatoCvAudioProcessor::selectSide (int index)
{
    const ScopedDspLock dsp (*this);
    if (noSidesMode || ! juce::isPositiveAndBelow (index, (int) sides.size()))
        return;

    storeActiveSide();
    activeSide = index;
    loadActiveSide();
    getExtraState().setAttribute (sideSelectedAttribute, activeSide);
    notifyHostOfParameterChanges();
}

void VekSulcatoCvAudioProcessor::addSide (double beginSeconds)
{
    const ScopedDspLock dsp (*this);
    if (! std::isfinite (beginSeconds))
        return;

    if (noSidesMode)
    {
        // The live parameters and timeline become the first side; the engine's single planner is its own.
        {
            const juce::ScopedLock ml (getModelLock());
            sides.assign (1, DiscSide {});
            sides[0].values.assign ((size_t) P::numParameters, 0.0f);
            noSidesMode = false;
            activeSide = 0;
            timelineSide = 0;
            selectedSide = 0;
        }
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
    flushParameterChanges();
}

void VekSulcatoCvAudioProcessor::deleteSide (int index)
{
    const ScopedDspLock dsp (*this);

    if (sides.size() > 1)
    {
        if (! juce::isPositiveAndBelow (index, (int) sides.size()))
            return;

        // The active side's live values go into its record first: deleting another side must not lose
        // them, and that side stays active.
        storeActiveSide();
        const bool deletingActive = index == activeSide;
        {
            const juce::ScopedLock ml (getModelLock());
            sides.erase (sides.begin() + index);
            engine.eraseSide (index);
            if (deletingActive)
                activeSide = std::min (index, (int) sides.size() - 1);
            else if (index < activeSide)
                --activeSide;
            engine.getGrooveSimulator().activeSide = activeSide;
            timelineSide = activeSide;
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
        const juce::ScopedLock ml (getModelLock());
        sides.clear();
        noSidesMode = true;
        activeSide = 0;
        timelineSide = 0;
        selectedSide = 0;
        engine.getGrooveSimulator().activeSide = 0;
        publishSideCount();
    }

    getExtraState().setAttribute (sideSelectedAttribute, activeSide);
    notifyHostOfParameterChanges();
}

void VekSulcatoCvAudioProcessor::duplicateSide (int source, int target, double beginSeconds)
{
    const ScopedDspLock dsp (*this);
    if (noSidesMode || ! juce::isPositiveAndBelow (source, (int) sides.size()) || ! juce::isPositiveAndBelow (target, maxSideCount)
        || ! std::isfinite (beginSeconds))
        return;

    {
        const juce::ScopedLock ml (getModelLock());
        if (target >= (int) sides.size())
        {
            sides.resize ((size_t) target + 1);
            engine.setSideCount (target + 1);
        }
    }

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

    configureSidePlanner ({}, target);
}

//==============================================================================
void VekSulcatoCvAudioProcessor::configureSidePlanner (const juce::MemoryBlock& levelBlob, int index, bool refreshNow)
{
    const juce::ScopedLock ml (getModelLock());

    // In no-sides mode the live parameters and timeline properties stand for the one implicit side.
    const bool live = noSidesMode;
    if (live ? index != 0 : ! juce::isPositiveAndBelow (index, (int) sides.size()))
        return;

    auto* planner = engine.getGrooveSimulator().getSidePlanner (index);
    if (planner == nullptr)
        return;

    const int s = live ? -1 : index;
    DiscSide timeline;
    if (live)
    {
        auto& state = getStateManager();
        timeline.begin = parseTimeText (state.getProperty (P::projectBeginProperty));
        timeline.end = parseTimeText (state.getProperty (P::projectEndProperty));
        timeline.markers = parseMarkersProperty (state);
    }
    else
    {
        timeline = sides[(size_t) index];
    }
    limitSpan (timeline);

    const double rate = getPreparedSampleRate();
    const double rpm = getSpeedRpm (s);
    const double lookahead = getLookaheadRevolutions (s);
    // The planner keeps at most two hours of slots; the level history must not outgrow it either.
    const double end = std::min (timeline.end, timeline.begin + (double) SidePlanner::maxSlotCount / SidePlanner::slotsPerSecond);
    engine.setSideTimeline ((std::int64_t) (timeline.begin * rate), (std::int64_t) (end * rate), rpm, lookahead, rate, index);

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
    engine.setPlannerSettings (settings, index);

    planner->setVelocityClamp (getDspValue (P::VelocityLimit, s) * 0.01, getBoolValue (P::VelocityActive, s));
    planner->setLateralClamp (getDspValue (P::ExcursionLimit, s) * 1e-6, getBoolValue (P::ExcursionActive, s));
    planner->setVerticalClamp (grooveWidthClampMetres (getDspValue (P::InitialGrooveWidthUM, s), getDspValue (P::WidthLimit, s),
                                                       getDspValue (P::MinimalGrooveWidthUM, s), getBoolValue (P::FixedPitchMode, s)),
                               getBoolValue (P::WidthActive, s));
    planner->setMarkers (timeline.markers, false);

    // A blob of another side length is refused and leaves the store as it was.
    planner->loadFloats (levelBlob);
    if (refreshNow)
        planner->refresh();
}

void VekSulcatoCvAudioProcessor::applyDiscSides (const std::vector<juce::MemoryBlock>& levelBlobs,
                                                 const std::vector<juce::MemoryBlock>& historyBlobs)
{
    const ScopedDspLock dsp (*this);
    const juce::ScopedLock ml (getModelLock());

    const int count = noSidesMode ? 1 : (int) sides.size();
    engine.setSideCount (std::max (1, count));
    const juce::MemoryBlock none;
    for (int i = 0; i < count; ++i)
    {
        configureSidePlanner ((size_t) i < levelBlobs.size() ? levelBlobs[(size_t) i] : none, i, false);
        engine.getSideLevelHistory (i).clear();
        engine.loadSideLevels ((size_t) i < historyBlobs.size() ? historyBlobs[(size_t) i] : none, i);
    }
}
