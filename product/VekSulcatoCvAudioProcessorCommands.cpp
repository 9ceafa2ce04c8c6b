// The editor's numbered commands (setItem) and data items (getItem). Both arrive with the callback lock
// held: commands on the message thread, queries there or on the audio thread between sub-blocks. Codes
// outside the tables are ignored (commands) or answered with void (queries); arguments are read with the
// var's own conversions and checked before they reach a side or the engine.
#include "product/VekSulcatoCvAudioProcessor.h"

#include "product/LatheCommand.h"
#include "product/LatheDataItem.h"
#include "product/disc/TimeText.h"

#include <cmath>

namespace
{
using P = ProductParameters;

static_assert (LatheDataItem::numItems == DataInterface::numItems, "every data item has a code");

constexpr int maxProjectNameLength = 256;

juce::var pair (double a, double b) { return juce::Array<juce::var> { a, b }; }
juce::var pair (StereoFrame f) { return pair (f.left, f.right); }

bool readSpan (const juce::var& v, double& begin, double& end)
{
    const auto* a = v.getArray();
    if (a == nullptr || a->size() < 2)
        return false;
    begin = (double) a->getReference (0);
    end = (double) a->getReference (1);
    return std::isfinite (begin) && std::isfinite (end) && begin <= end;
}
}

//==============================================================================
void VekSulcatoCvAudioProcessor::setItem (int index, const juce::var& value)
{
    const juce::ScopedLock cl (getCallbackLock());
    auto& groove = engine.getGrooveSimulator();

    switch (index)
    {
        case LatheCommand::projectSpan:
            setProjectSpanCommand (value);
            break;

        case LatheCommand::markersChanged:
        {
            const auto markers = parseMarkersProperty (getStateManager());
            {
                const juce::ScopedLock ml (getModelLock());
                if (auto* planner = groove.getSidePlanner (-1))
                    planner->setMarkers (markers, false);
            }
            flushParameterChanges();
            break;
        }

        case LatheCommand::projectName:
            projectName = value.toString().substring (0, maxProjectNameLength);
            break;

        case LatheCommand::selectSide:
            selectSide ((int) value);
            break;

        case LatheCommand::deleteSide:
            deleteSide ((int) value);
            break;

        case LatheCommand::addSide:
            addSide ((double) value);
            break;

        case LatheCommand::storeSide:
            storeActiveSide();
            break;

        case LatheCommand::clearLevels:
        {
            const juce::ScopedLock ml (getModelLock());
            engine.clearActiveSideLevels();
            break;
        }

        case LatheCommand::clearFedMarks:
        {
            // A new measuring pass: the measured slots stay, only the marks of what this pass fed go.
            const juce::ScopedLock ml (getModelLock());
            engine.clearActiveSideFedMarks();
            break;
        }

        case LatheCommand::analyseFile:
        {
            // Only a full path names a file: a relative one would depend on the host's working folder.
            // Refusals (busy, unreadable, too long) change nothing; the editor reads the analysis state.
            const auto path = value.toString();
            if (value.isString() && juce::File::isAbsolutePath (path))
                analyseFile (juce::File (path));
            break;
        }

        case LatheCommand::reseed:
            reseed();
            break;

        case LatheCommand::restartGroove:
        {
            const juce::ScopedLock ml (getModelLock());
            engine.resetGroove();
            break;
        }

        case LatheCommand::clearGrooveHistory:
            engine.clearGrooveHistory();
            break;

        case LatheCommand::recordGrooveHistory:
            engine.setGrooveRecording ((bool) value);
            break;

        case LatheCommand::resetThermal:
        {
            const juce::ScopedLock ml (getModelLock());
            engine.resetThermalState();
            break;
        }

        case LatheCommand::forgetSentModel:
            lastSentModel = nullptr;
            break;

        default:
            break;
    }
}

void VekSulcatoCvAudioProcessor::setProjectSpanCommand (const juce::var& span)
{
    double begin = 0.0, end = 0.0;
    if (! readSpan (span, begin, end))
        return;

    const double b = juce::jlimit (0.0, maxProjectSeconds, begin);
    const double e = juce::jlimit (b, maxProjectSeconds, end);
    {
        const juce::ScopedLock ml (getModelLock());
        const double rate = getPreparedSampleRate();
        const double rpm = getSpeedRpm();
        const double lookahead = getLookaheadRevolutions();
        const auto first = (std::int64_t) (rate * b);
        // The planner keeps at most two hours of slots; the level history follows the same span.
        const auto last = (std::int64_t) (rate * std::min (e, b + (double) SidePlanner::maxSlotCount / SidePlanner::slotsPerSecond));
        engine.setTimeline (first, (std::int64_t) (rate * e), rpm, lookahead, rate);
        engine.setSideTimeline (first, last, rpm, lookahead, rate, -1);
        setProjectSpan (b, e);
    }
    flushParameterChanges();
}

//==============================================================================
juce::var VekSulcatoCvAudioProcessor::getItem (int index)
{
    auto& groove = engine.getGrooveSimulator();

    switch (index)
    {
        case LatheDataItem::stereoLevel:
        case LatheDataItem::correlation:
        case LatheDataItem::peakLevel:
        case LatheDataItem::rmsLevel:
        case LatheDataItem::outputPeak:
        case LatheDataItem::peakVelocity:
        case LatheDataItem::drive:
        case LatheDataItem::distortion:
            engine.markMetersRead(); // keeps the display meters running
            break;
        default:
            break;
    }

    switch (index)
    {
        case LatheDataItem::bypass:
            return hostBypass;

        case LatheDataItem::playhead:
            return getPlayheadReport();

        case LatheDataItem::model:
        {
            // Objects cannot cross a remote transport.
            if (isRemote())
                return {};
            auto* planner = groove.getSidePlanner (-1);
            if (planner == nullptr)
                return {};
            auto model = planner->acquireModel();
            if (model == nullptr || model == lastSentModel)
                return {};
            lastSentModel = model;
            return juce::var (model.get());
        }

        case LatheDataItem::grooveSnapshot:
        {
            if (isRemote())
                return {};
            auto snapshot = engine.getGrooveSnapshot();
            if (snapshot == nullptr)
                return {};
            snapshot->seed = seed;
            snapshot->prepared = 0;
            return juce::var (snapshot.get());
        }

        case LatheDataItem::previewFill:
            return parameterBool (P::LatheActive) ? groove.getPreviewFill() : 1.0;

        case LatheDataItem::grooveHistorySeconds:
            return engine.getGrooveHistorySeconds();

        case LatheDataItem::sideSpans:
        {
            juce::Array<juce::var> spans;
            if (! noSidesMode)
                for (const auto& [begin, end] : engine.getSideTimeRanges())
                {
                    spans.add (begin);
                    spans.add (end);
                }
            return spans;
        }

        case LatheDataItem::stereoLevel:        return pair (groove.getMidSideLevel());
        case LatheDataItem::correlation:        return groove.getCorrelation();
        case LatheDataItem::peakLevel:          return pair (groove.getPeakLevel());
        case LatheDataItem::rmsLevel:           return pair (groove.getRmsLevel());
        case LatheDataItem::outputPeak:         return pair (engine.getOutputPeak().first, engine.getOutputPeak().second);
        case LatheDataItem::rmsVelocity:        return pair (groove.getRmsVelocity());
        case LatheDataItem::peakVelocity:       return pair (groove.takePeakVelocity());
        case LatheDataItem::drive:              return pair (groove.getDriveCurrent());
        case LatheDataItem::grooveWidth:        return groove.getGrooveWidth();
        case LatheDataItem::pitch:              return groove.getPitch();
        case LatheDataItem::distortion:         return engine.getDistortion();
        // The pickup model keeps no separate noise power figure: no noise reading.
        case LatheDataItem::noise:              return 0.0;
        case LatheDataItem::temperature:        return groove.getTemperature();
        case LatheDataItem::breakerTripped:     return groove.isBreakerTripped();

        case LatheDataItem::discPositionRadius:
        {
            const auto* planner = groove.getSidePlanner (-1);
            if (planner == nullptr)
                return 0.0;
            const auto& settings = planner->getSettings();
            return settings.outerRadius - (settings.outerRadius - settings.innerRadius) * parameterDsp (P::HostPlayheadDiscPos) / 100.0;
        }

        case LatheDataItem::rotation:           return engine.getRotationDegrees();
        case LatheDataItem::freeRunningFill:    return groove.getPredictedFill();
        case LatheDataItem::freeRunningSeconds: return groove.getPredictedSideSeconds();

        case LatheDataItem::freeRunningPosition:
        {
            const double elapsed = groove.getElapsedEstimate();
            if (! std::isfinite (elapsed) || std::abs (elapsed) > 9.0e18)
                return (juce::int64) 0;
            return (juce::int64) ((std::int64_t) elapsed / std::max (1, engine.getOversamplingFactor()));
        }

        case LatheDataItem::dynamicHighPass:    return engine.getDynamicHighPassState();
        case LatheDataItem::dynamicElliptical:  return engine.getDynamicEllipticalState();
        case LatheDataItem::dynamicLowPass:     return engine.getDynamicLowPassState();
        case LatheDataItem::velocityLimiter:    return engine.getVelocityLimiterMeters().first;

        case LatheDataItem::velocityLimiterPair:
        {
            const auto reduction = engine.getVelocityLimiterMeters().second;
            return pair (reduction.first, reduction.second);
        }

        case LatheDataItem::excursionLimiter:     return engine.getExcursionLimiterMeters().first;
        case LatheDataItem::excursionLimiterGain: return engine.getExcursionLimiterMeters().second;
        case LatheDataItem::widthLimiter:         return engine.getWidthLimiterMeters().first;
        case LatheDataItem::widthLimiterGain:     return engine.getWidthLimiterMeters().second;

        default:
            return {};
    }
}
