// The editor's numbered commands (setItem) and data items (answerItem, getItem). Commands arrive on the
// message thread and take what they need themselves, never the callback lock: what changes the DSP is put in
// place between blocks (runWithDsp). Queries are answered in plain values on the audio thread between
// sub-blocks (no allocation there), or, while the host cannot process, on the message thread under the
// exchange lock; the two objects are answered on the message thread only: the side model under the exchange
// lock (the engine lock only tried), the groove snapshot under the engine lock. Codes outside the tables are ignored (commands) or answered with void
// (queries); arguments are read with the var's own conversions and checked before they reach a side or the
// engine.
#include "product/VekSulcatoCvAudioProcessor.h"

#include "product/LatheCommand.h"
#include "product/LatheDataItem.h"
#include "disc/TimeText.h"

#include <cmath>

namespace
{
using P = ProductParameters;

static_assert (LatheDataItem::numItems == DataInterface::numItems, "every data item has a code");

bool pair (DataInterface::ItemAnswer& answer, double a, double b) noexcept
{
    answer.beginArray();
    answer.addReal (a);
    answer.addReal (b);
    return true;
}

bool pair (DataInterface::ItemAnswer& answer, StereoFrame f) noexcept { return pair (answer, f.left, f.right); }

bool real (DataInterface::ItemAnswer& answer, double v) noexcept
{
    answer.setReal (v);
    return true;
}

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
    makeWholeInChild();
    keepRefreshThreadRunning();
    switch (index)
    {
        case LatheCommand::recordGrooveHistory:
        {
            // False freezes the history for the microscope's snapshot. A ring to be made (up to several
            // hundred megabytes, zeroed) is made on the refresh thread: never on the editor's thread, which
            // would stall for it.
            using Request = GrooveSimulator::GrooveHistoryRequest;
            const juce::ScopedLock el (engineLock);
            if (engine->requestGrooveHistory ((bool) value ? Request::recording : Request::frozen))
                wakeRefreshThread();
            break;
        }

        case LatheCommand::forgetSentModel:
            forgetSentModel();
            break;

        case LatheCommand::projectSpan:
            setProjectSpanCommand (value);
            break;

        case LatheCommand::markersChanged:
        {
            const auto markers = parseMarkersProperty (getStateManager());
            {
                const juce::ScopedLock ml (getModelLock());
                const juce::ScopedLock el (engineLock);
                if (auto* planner = engine->getGrooveSimulator().getSidePlanner (-1))
                    planner->setMarkers (markers, false);
            }
            requestParameterFlush();
            break;
        }

        case LatheCommand::projectName:
            setProjectName (value.toString());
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
            const juce::ScopedLock el (engineLock);
            if (auto* planner = engine->getGrooveSimulator().getSidePlanner (-1))
                planner->clearLevels();
            runWithDsp ([this] { engine->getSideLevelHistory (engine->getGrooveSimulator().activeSide).clear(); });
            break;
        }

        case LatheCommand::clearFedMarks:
        {
            // A new measuring pass: the measured slots stay, only the marks of what this pass fed go.
            const juce::ScopedLock ml (getModelLock());
            const juce::ScopedLock el (engineLock);
            engine->clearActiveSideFedMarks();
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
            const juce::ScopedLock el (engineLock);
            runWithDsp ([this] { engine->resetGroove(); });
            break;
        }

        case LatheCommand::clearGrooveHistory:
        {
            const juce::ScopedLock el (engineLock);
            engine->clearGrooveHistory();
            break;
        }

        case LatheCommand::resetThermal:
        {
            const juce::ScopedLock el (engineLock);
            runWithDsp ([this] { engine->resetThermalState(); });
            break;
        }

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
        const juce::ScopedLock sl (sidesLock);
        setProjectSpan (b, e);
        storeActiveSide();
        // The active side's planner and level history follow the span now, keeping what it holds.
        configureSidePlanner (nullptr, noSidesMode.load() ? 0 : activeSide, false);
    }
    requestParameterFlush();
}

//==============================================================================
juce::var VekSulcatoCvAudioProcessor::getItem (int index)
{
    makeWholeInChild();
    switch (index)
    {
        case LatheDataItem::model:
        {
            // Exchange lock held (message thread); the active side may move under the play head meanwhile.
            // Objects cannot cross a remote transport.
            if (isRemote())
                return {};
            // The engine and its planners change only under the engine lock; while a change holds it the
            // query waits for the next poll rather than here, under the exchange lock.
            const juce::GenericScopedTryLock<juce::CriticalSection> el (engineLock);
            if (! el.isLocked())
            {
                answerLater (index);
                return {};
            }
            auto* planner = engine->getGrooveSimulator().getSidePlanner (-1);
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
            // Without the callback lock: the copy allocates and moves up to hundreds of megabytes.
            if (isRemote())
                return {};
            const juce::ScopedLock el (engineLock);
            auto snapshot = engine->getGrooveSnapshot();
            if (snapshot == nullptr)
                return {};
            snapshot->seed = seed.load();
            snapshot->prepared = 0;
            return juce::var (snapshot.get());
        }

        default:
            return QuorvaneLabsAudioProcessor::getItem (index);
    }
}

bool VekSulcatoCvAudioProcessor::answerItem (int index, ItemAnswer& answer)
{
    auto& engine = *this->engine;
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
        case LatheDataItem::noise:
            engine.markMetersRead(); // keeps the display meters running
            break;
        default:
            break;
    }

    switch (index)
    {
        case LatheDataItem::bypass:
            answer.setBool (hostBypass);
            return true;

        case LatheDataItem::playhead:
            getPlayheadReport (answer);
            return true;

        case LatheDataItem::previewFill:          return real (answer, parameterBool (P::LatheActive) ? groove.getPreviewFill() : 1.0);
        case LatheDataItem::grooveHistorySeconds: return real (answer, engine.getGrooveHistorySeconds());

        case LatheDataItem::sideSpans:
        {
            answer.beginArray();
            if (! noSidesMode.load())
                for (int i = 0; i < engine.getSideCount(); ++i)
                {
                    const auto [begin, end] = engine.getSideTimeRange (i);
                    answer.addReal (begin);
                    answer.addReal (end);
                }
            return true;
        }

        case LatheDataItem::stereoLevel:        return pair (answer, groove.getMidSideLevel());
        case LatheDataItem::correlation:        return real (answer, groove.getCorrelation());
        case LatheDataItem::peakLevel:          return pair (answer, groove.getPeakLevel());
        case LatheDataItem::rmsLevel:           return pair (answer, groove.getRmsLevel());
        case LatheDataItem::outputPeak:         return pair (answer, engine.getOutputPeak().first, engine.getOutputPeak().second);
        case LatheDataItem::rmsVelocity:        return pair (answer, groove.getRmsVelocity());
        case LatheDataItem::peakVelocity:       return pair (answer, groove.takePeakVelocity());
        case LatheDataItem::drive:              return pair (answer, groove.getDriveCurrent());
        case LatheDataItem::grooveWidth:        return real (answer, groove.getGrooveWidth());
        case LatheDataItem::pitch:              return real (answer, groove.getPitch());
        case LatheDataItem::distortion:         return real (answer, engine.getDistortion());
        case LatheDataItem::noise:              return real (answer, engine.getNoise());
        case LatheDataItem::temperature:        return real (answer, groove.getTemperature());

        case LatheDataItem::breakerTripped:
            answer.setBool (groove.isBreakerTripped());
            return true;

        case LatheDataItem::discPositionRadius:
        {
            const auto* planner = groove.getSidePlanner (-1);
            if (planner == nullptr)
                return real (answer, 0.0);
            const auto& settings = planner->getSettings();
            return real (answer, settings.outerRadius - (settings.outerRadius - settings.innerRadius) * parameterDsp (P::HostPlayheadDiscPos) / 100.0);
        }

        case LatheDataItem::rotation:           return real (answer, engine.getRotationDegrees());
        case LatheDataItem::freeRunningFill:    return real (answer, groove.getPredictedFill());
        case LatheDataItem::freeRunningSeconds: return real (answer, groove.getPredictedSideSeconds());

        case LatheDataItem::freeRunningPosition:
        {
            const double elapsed = groove.getElapsedEstimate();
            if (! std::isfinite (elapsed) || std::abs (elapsed) > 9.0e18)
                answer.setInt64 (0);
            else
                answer.setInt64 ((juce::int64) ((std::int64_t) elapsed / std::max (1, engine.getOversamplingFactor())));
            return true;
        }

        case LatheDataItem::dynamicHighPass:    return real (answer, engine.getDynamicHighPassState());
        case LatheDataItem::dynamicElliptical:  return real (answer, engine.getDynamicEllipticalState());
        case LatheDataItem::dynamicLowPass:     return real (answer, engine.getDynamicLowPassState());
        case LatheDataItem::velocityLimiter:    return real (answer, engine.getVelocityLimiterMeters().first);

        case LatheDataItem::velocityLimiterPair:
        {
            const auto reduction = engine.getVelocityLimiterMeters().second;
            return pair (answer, reduction.first, reduction.second);
        }

        case LatheDataItem::excursionLimiter:     return real (answer, engine.getExcursionLimiterMeters().first);
        case LatheDataItem::excursionLimiterGain: return real (answer, engine.getExcursionLimiterMeters().second);
        case LatheDataItem::widthLimiter:         return real (answer, engine.getWidthLimiterMeters().first);
        case LatheDataItem::widthLimiterGain:     return real (answer, engine.getWidthLimiterMeters().second);

        default:
            return false;
    }
}
