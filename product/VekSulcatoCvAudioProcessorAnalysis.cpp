// Offline analysis of an audio file into the active side, and the side statistics of every side.
#include "product/VekSulcatoCvAudioProcessor.h"

#include "product/GrooveFollowingRanges.h"
#include "product/SideStatisticsBuilder.h"
#include "disc/SidePlanner.h"
#include "disc/TimeText.h"

#include <cmath>

namespace
{
using P = ProductParameters;
}

//==============================================================================
juce::Result VekSulcatoCvAudioProcessor::analyseFile (const juce::File& file)
{
    makeWholeInChild();
    if (analyser != nullptr && analyser->getState() == AnalyserThread::State::running)
        return juce::Result::fail ("an analysis is still running");

    // The settings the processor gives the active side's planner, from the live parameters.
    AnalyserThread::Setup setup;
    setup.rpm = getSpeedRpm();
    setup.lookaheadRevolutions = getLookaheadRevolutions();
    auto& s = setup.settings;
    s.outerRadius = getDspValue (P::DiscDiameterMaxMM) * 0.0005;
    s.innerRadius = getDspValue (P::DiscDiameterMinMM) * 0.0005;
    s.rpm = setup.rpm;
    s.initialGrooveWidth = getDspValue (P::InitialGrooveWidthUM) * 1e-6;
    s.minimalGrooveWidth = getDspValue (P::MinimalGrooveWidthUM) * 1e-6;
    s.land = getDspValue (P::LandUM) * 1e-6;
    s.markerPitch = getDspValue (P::MarkPitchMM) * 0.001;
    s.markerLength = getDspValue (P::MarkLengthSec);
    const double linesPerMm = getDspValue (P::FixedPitchR_mm);
    s.fixedPitch = getBoolValue (P::FixedPitchMode) && linesPerMm > 0.0 ? 0.001 / linesPerMm : 0.0;
    s.dynamicLandAmount = getDspValue (P::DynamicLandControl) / 100.0;
    s.lookaheadRevolutions = setup.lookaheadRevolutions;
    s.lateralGain = getDspValue (P::LatheGain);
    s.verticalGain = getDspValue (P::LatheWidth) / 100.0;
    const double reference = getDspValue (P::dBFS_for_0_dB);
    if (reference > 0.0)
        s.excursionScale = getDspValue (P::cm_sec_for_0_dB) * 0.01 / (juce::MathConstants<double>::twoPi * 1000.0) / reference;
    const auto trims = getPitchSystemTrims();
    s.lateralPreview = trims.first;
    s.verticalPreview = trims.second;

    // The file is opened on the thread: its checks read all of it (a FLAC file of unknown length has its
    // frames walked), which must not hold the host's message thread.
    analyser.reset();
    analyser = std::make_unique<AnalyserThread> (audioFormats, file, setup,
                                                 [this] (const juce::MemoryBlock& levelSlots, const juce::MemoryBlock& levelHistory, double seconds)
                                                 { takeAnalysis (levelSlots, levelHistory, seconds); });
    // A process at its memory limit may have no room for the thread's stack: nothing is left to wait for it.
    if (! analyser->startThread())
    {
        analyser.reset();
        return juce::Result::fail ("cannot analyse " + file.getFullPathName()
                                   + ": no thread could be started to read it (the memory or the threads ran out)");
    }
    return juce::Result::ok();
}

VekSulcatoCvAudioProcessor::AnalysisState VekSulcatoCvAudioProcessor::getAnalysisState() const noexcept
{
    if (analyser == nullptr)
        return AnalysisState::idle;

    switch (analyser->getState())
    {
        case AnalyserThread::State::running:   return AnalysisState::running;
        case AnalyserThread::State::finished:  return AnalysisState::finished;
        case AnalyserThread::State::cancelled: return AnalysisState::cancelled;
        case AnalyserThread::State::failed:    return AnalysisState::failed;
    }
    return AnalysisState::idle;
}

juce::String VekSulcatoCvAudioProcessor::getAnalysisFailure() const
{
    return analyser != nullptr ? analyser->getFailure() : juce::String();
}

VekSulcatoCvAudioProcessor::AnalysisState VekSulcatoCvAudioProcessor::waitForAnalysis (int timeoutMs)
{
    if (analyser != nullptr)
        analyser->waitForThreadToExit (timeoutMs);
    return getAnalysisState();
}

void VekSulcatoCvAudioProcessor::stopAnalysis()
{
    if (analyser != nullptr)
        analyser->stopThread (30000);
}

void VekSulcatoCvAudioProcessor::takeAnalysis (const juce::MemoryBlock& levelSlots, const juce::MemoryBlock& levelHistory, double seconds)
{
    {
        // The side's new planner and level history are made here and take their places between blocks.
        const juce::ScopedLock ml (getModelLock());
        const juce::ScopedLock sl (sidesLock);

        if (noSidesMode.load())
        {
            auto& state = getStateManager();
            const double begin = juce::jlimit (0.0, maxProjectSeconds, projectBeginSeconds.load());
            state.setProperty (P::projectBeginProperty, formatTimeText (begin));
            state.setProperty (P::projectEndProperty, formatTimeText (std::min (maxProjectSeconds, begin + seconds)));
            refreshProjectSpanFromProperties (false);
            configureSidePlanner (&levelSlots, 0, true, &levelHistory);
        }
        else if (juce::isPositiveAndBelow (activeSide, (int) sides.size()))
        {
            // The live values and timeline go into the side record first, so loading the side back loses
            // no edit; the side keeps its place on the timeline and takes the file's length.
            storeActiveSide();
            auto& side = sides[(size_t) activeSide];
            side.end = std::min (maxProjectSeconds, side.begin + seconds);
            configureSidePlanner (&levelSlots, activeSide, true, &levelHistory);
            loadActiveSide();
        }
    }

    // The audio thread re-applies the timeline, calibration and groove settings of the new span.
    getStateManager().markParameterChanged (P::DiscSpeedRPM);
}

//==============================================================================
SideStatistics VekSulcatoCvAudioProcessor::buildSideStatistics (int sideIndex)
{
    makeWholeInChild();
    auto& state = getStateManager();

    // Serialised with the refresh passes and the side changes, which hold the same locks; the audio thread
    // only tries the sides lock (its side switch under the play head waits a block).
    const juce::ScopedLock ml (getModelLock());
    DiscSide record;
    {
        const juce::ScopedLock sl (sidesLock);
        const int count = noSidesMode.load() ? 1 : (int) sides.size();
        if (! juce::isPositiveAndBelow (sideIndex, count))
            return {};

        const bool live = noSidesMode.load() || sideIndex == activeSide;
        if (! noSidesMode.load())
            record = sides[(size_t) sideIndex];
        record.values.resize ((size_t) P::numParameters, 0.0f);

        // Parameters that are not per side are the same for every side; the active side's are live.
        std::vector<bool> perSide ((size_t) P::numParameters, false);
        for (int index : ProductParameters::perSideParameterIndexes)
            perSide[(size_t) index] = true;
        for (int i = 0; i < P::numParameters; ++i)
            if (live || ! perSide[(size_t) i])
                record.setValue (i, state.getParameterNormalised (i));
        // As a side stores them: relative to its own groove width's range.
        if (live)
            for (int index : { (int) P::WidthLimit, (int) P::FixedPitchR_mm })
                record.setValue (index, GrooveFollowingRanges::sideNormalisedValue (record, state.getParamManager(), index,
                                                                                    state.getParameter (index).getValue()));

        if (live)
            for (const auto* name : { P::projectBeginProperty, P::projectEndProperty, P::markersProperty })
                record.setTimelineProperty (name, state.getProperty (name));
    }

    CoarsePlacementModel model;
    SideLevelSummary levels;
    {
        if (auto* planner = engine->getGrooveSimulator().getSidePlanner (sideIndex))
            planner->computeModelNow (model);
        // The history the audio thread records into is read between blocks: a copy of its slots.
        if (sideIndex < engine->getSideLevelHistoryCount())
        {
            SideLevelHistory copy;
            copy.resizeLike (engine->getSideLevelHistory (sideIndex));
            runWithDsp ([&] { copy.copySlotsFrom (engine->getSideLevelHistory (sideIndex)); });
            copy.getPeakAndRms (levels.peakLeft, levels.peakRight, levels.rmsLeft, levels.rmsRight);
        }
    }

    return computeSideStatistics (noSidesMode.load() ? -1 : sideIndex, record, state.getParamManager(), model, levels);
}

std::vector<SideStatistics> VekSulcatoCvAudioProcessor::getSideStatistics()
{
    makeWholeInChild();
    std::vector<SideStatistics> result;
    const juce::ScopedLock ml (getModelLock());
    const int count = noSidesMode.load() ? 1 : (int) getSides().size();
    for (int i = 0; i < count; ++i)
        result.push_back (buildSideStatistics (i));
    return result;
}
