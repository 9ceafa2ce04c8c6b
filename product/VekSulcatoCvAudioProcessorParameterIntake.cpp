// Parameter intake: one parameter index in, engine and processor settings out. Runs on the audio thread
// between sub-blocks, at prepare under the model lock, or from the message thread with the callback lock
// held. A case that serves a group of parameters clears the processor bit of every member, so one preset
// change costs one design per group.
#include "product/VekSulcatoCvAudioProcessor.h"

#include "framework/BaseDistanceParameter.h"
#include "framework/DecibelParameter.h"
#include "product/GrooveFollowingRanges.h"
#include "product/GrooveWidthClamp.h"

#include <cmath>
#include <initializer_list>

namespace
{
using P = ProductParameters;

void clearProcessorBits (ParamStateManager& state, std::initializer_list<int> indexes)
{
    for (int index : indexes)
        state.testAndClearParameterFlags (index, Parameter::processorBit);
}
}

void VekSulcatoCvAudioProcessor::parameterChanged (int index)
{
    auto& state = getStateManager();
    const double rate = getPreparedSampleRate();

    switch (index)
    {
        case P::HostPlayHeadSync:
            engine.setHostPlayheadSync (parameterBool (P::HostPlayHeadSync));
            // Following the host again: the groove geometry is applied afresh.
            if (parameterBool (P::HostPlayHeadSync))
                state.markParameterChanged (P::LandUM);
            break;

        case P::HostPlayheadDiscPos:
        {
            const double outer = parameterDsp (P::DiscDiameterMaxMM) * 0.0005;
            const double inner = parameterDsp (P::DiscDiameterMinMM) * 0.0005;
            engine.setFreeRunningRadius (outer - parameterDsp (P::HostPlayheadDiscPos) / 100.0 * (outer - inner));
            break;
        }

        case P::DiscDiameterType:
            state.markParameterChanged (P::HostPlayheadDiscPos);
            applyTimelineChain (true);
            break;

        case P::DiscSpeedRPM:
        case P::PreviewLookaheadR:
            applyTimelineChain (false);
            break;

        case P::dBFS_for_0_dB:
        case P::cm_sec_for_0_dB:
        case P::PreviewOffset:
        case P::LatheGain:
        case P::LatheWidth:
        case P::PreviewOffsetLat:
        case P::PreviewOffsetVert:
            applyCalibration();
            state.markParameterChanged (P::HostPlayheadDiscPos);
            applyGrooveGeometry();
            break;

        case P::DiscDiameterMinMM:
        case P::DiscDiameterMaxMM:
            clearProcessorBits (state, { P::DiscDiameterMinMM, P::DiscDiameterMaxMM });
            state.markParameterChanged (P::HostPlayheadDiscPos);
            applyGrooveGeometry();
            break;

        case P::InitialGrooveWidthUM:
        case P::MinimalGrooveWidthUM:
        case P::LandUM:
        case P::MarkPitchMM:
        case P::MarkLengthSec:
        case P::FixedPitchR_mm:
        case P::FixedPitchMode:
        case P::DynamicLandControl:
            applyGrooveGeometry();
            break;

        case P::ProcessorActive:
            engine.setProcessorActive (parameterBool (P::ProcessorActive));
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::EllipticalHPActive:
        case P::EllipticalHPFreq:
        case P::EllipticalHPSlope:
            clearProcessorBits (state, { P::EllipticalHPActive, P::EllipticalHPFreq, P::EllipticalHPSlope });
            engine.setEllipticalFilter (parameterBool (P::EllipticalHPActive), parameterDsp (P::EllipticalHPFreq) / rate,
                                        parameterInt (P::EllipticalHPSlope));
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::EllipticalHPType:
            engine.setEllipticalFilterDynamic (parameterInt (P::EllipticalHPType) == 1);
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::WidthActive:
        case P::WidthLimit:
            applyWidthLimit();
            break;

        case P::WidthAttack:
        case P::WidthRelease:
            clearProcessorBits (state, { P::WidthAttack, P::WidthRelease });
            engine.setWidthTimes (parameterDsp (P::WidthAttack), parameterDsp (P::WidthRelease));
            break;

        case P::ExcursionHPActive:
        case P::HPFreq:
        case P::HPSlope:
            clearProcessorBits (state, { P::ExcursionHPActive, P::HPFreq, P::HPSlope });
            engine.setHighPass (parameterBool (P::ExcursionHPActive), parameterDsp (P::HPFreq) / rate, parameterInt (P::HPSlope));
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::HPType:
            engine.setHighPassDynamic (parameterInt (P::HPType) == 1);
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::ExcursionActive:
        case P::ExcursionLimit:
            clearProcessorBits (state, { P::ExcursionActive, P::ExcursionLimit });
        {
            const bool active = parameterBool (P::ExcursionActive);
            const double limit = parameterDsp (P::ExcursionLimit) * 1e-6;
            engine.setExcursionLimit (active, limit);
            if (auto* planner = engine.getGrooveSimulator().getSidePlanner (-1))
                planner->setLateralClamp (limit, active);
            break;
        }

        case P::ExcursionAttack:
        case P::ExcursionRelease:
            clearProcessorBits (state, { P::ExcursionAttack, P::ExcursionRelease });
            engine.setExcursionTimes (parameterDsp (P::ExcursionAttack), parameterDsp (P::ExcursionRelease));
            break;

        case P::VelocityLPActive:
        case P::VelocityLPFreq:
        case P::VelocityLPSlope:
            clearProcessorBits (state, { P::VelocityLPActive, P::VelocityLPFreq, P::VelocityLPSlope });
            engine.setVelocityLowPass (parameterBool (P::VelocityLPActive), parameterDsp (P::VelocityLPFreq) / rate,
                                       parameterInt (P::VelocityLPSlope));
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::VelocityLPType:
            engine.setVelocityLowPassDynamic (parameterInt (P::VelocityLPType) == 1);
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::VelocityActive:
        case P::VelocityLimit:
            clearProcessorBits (state, { P::VelocityActive, P::VelocityLimit });
        {
            const bool active = parameterBool (P::VelocityActive);
            const double limit = parameterDsp (P::VelocityLimit) * 0.01;
            engine.setVelocityLimit (active, limit);
            if (auto* planner = engine.getGrooveSimulator().getSidePlanner (-1))
                planner->setVelocityClamp (limit, active);
            break;
        }

        case P::VelocityAttack:
        case P::VelocityRelease:
            clearProcessorBits (state, { P::VelocityAttack, P::VelocityRelease });
            engine.setVelocityTimes (parameterDsp (P::VelocityAttack), parameterDsp (P::VelocityRelease));
            break;

        case P::InputTrim:
            blockPath.setInputTrim (parameterDsp (P::InputTrim));
            break;

        case P::LatheActive:
            engine.setLatheActive (parameterBool (P::LatheActive));
            break;

        case P::LatheLevelMeterType:
            engine.setLevelMeterType (parameterInt (P::LatheLevelMeterType));
            break;

        case P::PPMMeterCalibration:
        case P::VUMeterCalibration:
            clearProcessorBits (state, { P::PPMMeterCalibration, P::VUMeterCalibration });
            engine.setMeterCalibration (parameterDsp (P::PPMMeterCalibration), parameterDsp (P::VUMeterCalibration));
            break;

        case P::PickupType:
            engine.setPickupType (parameterInt (P::PickupType), seed.load(), rate);
            break;

        case P::PickupDelta:
            engine.setPickupDelta (parameterBool (P::PickupDelta));
            break;

        // While the defects are off the pickup plays clean: no wear, dust or noise, automatic tracking,
        // the plain RIAA decoder.
        case P::PickupWearActive:
        case P::PickupWearAmount:
            clearProcessorBits (state, { P::PickupWearActive, P::PickupWearAmount });
            if (defectsActive)
                engine.setWearSettings (parameterBool (P::PickupWearActive), parameterDsp (P::PickupWearAmount) / 100.0);
            else
                engine.setWearSettings (true, 0.0);
            break;

        case P::PickupDustActive:
        case P::PickupDustLevel:
        case P::PickupCrackleAmount:
        case P::PickupClicksAmount:
            clearProcessorBits (state, { P::PickupDustActive, P::PickupDustLevel, P::PickupCrackleAmount, P::PickupClicksAmount });
            engine.setDustSettings (parameterBool (P::PickupDustActive) && defectsActive, parameterDsp (P::PickupCrackleAmount) / 100.0,
                                    parameterDsp (P::PickupClicksAmount) / 100.0, parameterDsp (P::PickupDustLevel));
            break;

        case P::PickupNoiseActive:
        case P::PickupNoiseLevel:
            clearProcessorBits (state, { P::PickupNoiseActive, P::PickupNoiseLevel });
            engine.setNoiseSettings (parameterBool (P::PickupNoiseActive) && defectsActive, parameterDsp (P::PickupNoiseLevel));
            break;

        case P::PickupRIAADecode:
            engine.setRiaaDecoderMode (defectsActive ? parameterInt (P::PickupRIAADecode) : 0);
            break;

        case P::PickupTrackingAngleAuto:
        case P::PickupTrackingAngleValue:
            clearProcessorBits (state, { P::PickupTrackingAngleAuto, P::PickupTrackingAngleValue });
            engine.setTrackingAngle (parameterBool (P::PickupTrackingAngleAuto) || ! defectsActive,
                                     juce::jlimit (-6.0, 6.0, parameterDsp (P::PickupTrackingAngleValue)));
            break;

        case P::PickupDefectActive:
        {
            const bool active = parameterBool (P::PickupDefectActive);
            if (active != defectsActive)
            {
                defectsActive = active;
                for (int dependent : { P::PickupDustActive, P::PickupNoiseActive, P::PickupWearActive,
                                       P::PickupTrackingAngleAuto, P::PickupRIAADecode })
                    state.markParameterChanged (dependent);
            }
            break;
        }

        case P::LimiterDelta:
            engine.setLimiterDelta (parameterBool (P::LimiterDelta));
            break;

        case P::MonitorELGain:
            engine.setMonitorGainCompensation (parameterBool (P::MonitorELGain));
            break;

        case P::ImperialDistances:
            applyDistanceSystem();
            applyTimelineChain (false);
            break;

        case P::SafetyBandwidth:
            engine.setSafetyFilterActive (parameterBool (P::SafetyBandwidth));
            break;

        case P::CircuitBreaker:
            engine.setCircuitBreaker (parameterInt (P::CircuitBreaker));
            break;

        case P::Quality:
            if (isOnAudioThread())
            {
                // Re-preparing the engine allocates: the refresh thread does it under both locks.
                pendingQuality = parameterInt (P::Quality);
                deferredWork |= deferredQuality;
            }
            else
            {
                applyQuality (parameterInt (P::Quality));
            }
            break;

        case P::Bypass:
            engine.setBypass (parameterBool (P::Bypass));
            break;

        case P::AutomatedPlayhead:
            automatedPlayheadOn = parameterBool (P::AutomatedPlayhead);
            break;

        case P::AutomatedPlayheadPosition:
            automatedPlayhead.setNormalisedPosition (state.getParameterNormalised (P::AutomatedPlayheadPosition), rate,
                                                     juce::Time::getMillisecondCounter());
            break;

        default:
            // Editor-only parameters, the host's bypass, and indexes beyond the table.
            break;
    }
}

//==============================================================================
void VekSulcatoCvAudioProcessor::applyDistanceSystem()
{
    auto& state = getStateManager();
    const bool imperial = parameterInt (P::ImperialDistances) != 0;
    for (int i = 0; i < state.getNumParameters(); ++i)
        if (auto* distance = dynamic_cast<BaseDistanceParameter*> (&state.getParameter (i)))
            if (distance->isImperial() != imperial)
            {
                distance->setImperial (imperial);
                state.getParameter (i).setChangeFlags (Parameter::valueChangedBits);
            }
}

void VekSulcatoCvAudioProcessor::applyTimelineChain (bool /*fromDiscDiameter*/)
{
    auto& state = getStateManager();
    clearProcessorBits (state, { P::DiscSpeedRPM, P::PreviewLookaheadR });

    if (isOnAudioThread())
    {
        // A new speed or look-ahead re-prepares the groove simulator and resizes the preview delay, which
        // allocates: the refresh thread applies the whole chain within one pass.
        deferredWork |= deferredTimeline;
        return;
    }

    applyTimeline();
    applyCalibration();
    state.markParameterChanged (P::HostPlayheadDiscPos);
    applyGrooveGeometry();
}

void VekSulcatoCvAudioProcessor::applyTimeline()
{
    const double rate = getPreparedSampleRate();
    const auto begin = (std::int64_t) (projectBeginSeconds.load() * rate);
    const auto end = (std::int64_t) (projectEndSeconds.load() * rate);
    {
        const juce::ScopedLock ml (getModelLock());
        engine.setTimeline (begin, end, getSpeedRpm(), getLookaheadRevolutions(), rate);
    }
    updatePreviewDelay();
}

void VekSulcatoCvAudioProcessor::applyCalibration()
{
    auto& state = getStateManager();
    clearProcessorBits (state, { P::cm_sec_for_0_dB, P::dBFS_for_0_dB, P::PreviewOffset, P::LatheGain, P::LatheWidth,
                                 P::PreviewOffsetLat, P::PreviewOffsetVert });

    const auto trims = getPitchSystemTrims();
    const double g = parameterDsp (P::LatheGain);
    const double w = std::max (1e-4, parameterDsp (P::LatheWidth) / 100.0);
    const double r = parameterDsp (P::dBFS_for_0_dB);
    const double v = parameterDsp (P::cm_sec_for_0_dB) * 0.01;
    engine.setCalibration (g, w, r, v, trims);
}

void VekSulcatoCvAudioProcessor::applyGrooveGeometry()
{
    auto& state = getStateManager();
    clearProcessorBits (state, { P::InitialGrooveWidthUM, P::MinimalGrooveWidthUM, P::LandUM, P::MarkPitchMM,
                                 P::MarkLengthSec, P::FixedPitchR_mm, P::FixedPitchMode, P::DynamicLandControl });

    // The width limit allows at least 1 um of growth, and a fixed pitch (lines per mm) cannot be finer than
    // the groove is wide: both ranges follow whatever width is taken in here (automation, preset, undo,
    // editor), never an editor's change bit, which an open editor clears on its own tick.
    const double initialWidthUm = parameterDsp (P::InitialGrooveWidthUM);
    for (int index : { (int) P::WidthLimit, (int) P::FixedPitchR_mm })
        GrooveFollowingRanges::applyLiveRange (state.getParameter (index), index, initialWidthUm);

    // The width limiter's clamp depends on the initial and minimal widths and the pitch mode.
    state.markParameterChanged (P::WidthLimit);

    const double r = parameterDsp (P::dBFS_for_0_dB);
    const double excursionScale = parameterDsp (P::cm_sec_for_0_dB) * 0.01 / (juce::MathConstants<double>::twoPi * 1000.0) / r;
    const double fixedPitch = parameterBool (P::FixedPitchMode) ? 0.001 / parameterDsp (P::FixedPitchR_mm) : 0.0;
    engine.setGrooveSettings (parameterDsp (P::DiscDiameterMaxMM) * 0.0005, parameterDsp (P::DiscDiameterMinMM) * 0.0005,
                              getSpeedRpm(), initialWidthUm * 1e-6, parameterDsp (P::MinimalGrooveWidthUM) * 1e-6,
                              parameterDsp (P::LandUM) * 1e-6, parameterDsp (P::MarkPitchMM) * 0.001,
                              parameterDsp (P::MarkLengthSec), fixedPitch, parameterDsp (P::DynamicLandControl) / 100.0,
                              getLookaheadRevolutions(), parameterDsp (P::LatheGain), parameterDsp (P::LatheWidth) / 100.0,
                              excursionScale, getPitchSystemTrims(), -1);
}

void VekSulcatoCvAudioProcessor::applyWidthLimit()
{
    auto& state = getStateManager();
    clearProcessorBits (state, { P::WidthActive, P::WidthLimit });

    const double limit = grooveWidthClampMetres (parameterDsp (P::InitialGrooveWidthUM), parameterDsp (P::WidthLimit),
                                                 parameterDsp (P::MinimalGrooveWidthUM), parameterBool (P::FixedPitchMode));
    engine.setWidthLimit (parameterBool (P::WidthActive), limit);
    if (auto* planner = engine.getGrooveSimulator().getSidePlanner (-1))
        planner->setVerticalClamp (limit, parameterBool (P::WidthActive));
}

void VekSulcatoCvAudioProcessor::clearFedMarksAfterPreprocessorChange()
{
    // The measured slots keep their data but count as measured before the change until played again.
    const auto flags = getStateManager().getFlags();
    if (flags == 0x10 || (flags & 0x1) != 0)
        engine.clearActiveSideFedMarks();
}
