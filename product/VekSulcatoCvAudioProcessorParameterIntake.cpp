// Parameter intake: one parameter index in, engine and processor settings out. Runs on the audio thread
// between sub-blocks, at prepare, or on a thread standing in for the audio thread while the host does not
// process. A case that serves a group of parameters clears the processor bit of every member, so one preset
// change costs one design per group. Nothing here allocates or waits: what needs a new engine or a new
// planner (Quality, disc speed, look-ahead, the active side's timeline) is asked of the refresh thread.
#include "product/VekSulcatoCvAudioProcessor.h"

#include "framework/BaseDistanceParameter.h"
#include "framework/DecibelParameter.h"
#include "framework/MillisecondCounter.h"
#include "product/GrooveFollowingRanges.h"
#include "product/GrooveWidthClamp.h"

#include <cmath>
#include <initializer_list>

namespace
{
using P = ProductParameters;

// The answer of the test is dropped, since callers want the bits down whether or not they were up.
// Callers clear before they read the values: a change landing between the two raises its bit again
// and is delivered later, while clearing after the read could wipe out a change that was never
// applied.
void clearProcessorBits (ParamStateManager& state, std::initializer_list<int> indexes)
{
    for (int index : indexes)
        state.testAndClearParameterFlags (index, Parameter::processorBit);
}

// The list has to match the calibration labels in parameterChanged. A member left out here is
// applied a second time on its own delivery, and an index added here without a label there can
// lose its change, because its bit goes down before its own case runs.
void clearCalibrationBits (ParamStateManager& state)
{
    clearProcessorBits (state, { P::cm_sec_for_0_dB, P::dBFS_for_0_dB, P::PreviewOffset, P::LatheGain, P::LatheWidth,
                                 P::PreviewOffsetLat, P::PreviewOffsetVert });
}

// Used by three cases, not only the geometry one: calibration and disc diameters also end in
// applyGrooveGeometry, which takes in all of these values at once through livePlannerSettings. The
// same rule of matching the case labels holds here.
void clearGeometryBits (ParamStateManager& state)
{
    clearProcessorBits (state, { P::InitialGrooveWidthUM, P::MinimalGrooveWidthUM, P::LandUM, P::MarkPitchMM,
                                 P::MarkLengthSec, P::FixedPitchR_mm, P::FixedPitchMode, P::DynamicLandControl });
}
}

// In a grouped case the index only selects the case; the values are read from the parameters, so
// whichever member arrives first brings the current state of the whole group. Work that belongs to
// another case is handed on with markParameterChanged instead of being called directly, which lets
// several causes within one pass share a single follow-up.
void VekSulcatoCvAudioProcessor::parameterChanged (int index)
{
    // An instance a forked child has yet to build: the build delivers every value again.
    if (engine == nullptr)
        return;
    auto& state = getStateManager();

    switch (index)
    {
        // LandUM stands for the whole geometry group here: its case reads every geometry value, so
        // marking one member is enough. Switching the sync off marks nothing.
        case P::HostPlayHeadSync:
            applyEngineSetting (*engine, index);
            // Following the host again: the groove geometry is applied afresh.
            if (parameterBool (P::HostPlayHeadSync))
                state.markParameterChanged (P::LandUM);
            break;

        // HostPlayheadDiscPos has no case of its own in this switch; it reaches applyEngineSetting
        // through the default and has the free-running radius worked out again there.
        case P::DiscDiameterType:
            state.markParameterChanged (P::HostPlayheadDiscPos);
            applyTimelineChain();
            break;

        case P::DiscSpeedRPM:
        case P::PreviewLookaheadR:
            applyTimelineChain();
            break;

        case P::dBFS_for_0_dB:
        case P::cm_sec_for_0_dB:
        case P::PreviewOffset:
        case P::LatheGain:
        case P::LatheWidth:
        case P::PreviewOffsetLat:
        case P::PreviewOffsetVert:
            // The planner settings also depend on these parameters: lathe gain, lathe width, trims
            // and the excursion scale are all part of livePlannerSettings. That is why a
            // calibration change carries on into the groove geometry instead of stopping at the
            // engine's own calibration.
            clearCalibrationBits (state);
            applyCalibration (*engine);
            state.markParameterChanged (P::HostPlayheadDiscPos);
            clearGeometryBits (state);
            applyGrooveGeometry (*engine, true);
            break;

        case P::DiscDiameterMinMM:
        case P::DiscDiameterMaxMM:
            // The two diameters have no setter in applyEngineSetting. They take effect as the
            // outer and inner radius in the planner settings, and as the ends of the range on
            // which the free-running radius is placed, so both have to be renewed.
            clearProcessorBits (state, { P::DiscDiameterMinMM, P::DiscDiameterMaxMM });
            state.markParameterChanged (P::HostPlayheadDiscPos);
            clearGeometryBits (state);
            applyGrooveGeometry (*engine, true);
            break;

        case P::InitialGrooveWidthUM:
        case P::MinimalGrooveWidthUM:
        case P::LandUM:
        case P::MarkPitchMM:
        case P::MarkLengthSec:
        case P::FixedPitchR_mm:
        case P::FixedPitchMode:
        case P::DynamicLandControl:
            clearGeometryBits (state);
            applyGrooveGeometry (*engine, true);
            break;

        case P::ProcessorActive:
        case P::EllipticalHPType:
        case P::HPType:
        case P::VelocityLPType:
            // The setting goes in before the marks are cleared, so the marks are never dropped
            // while the old setting is still in force. The on/off switch and the filters clear
            // them; the limits and the attack and release times do not.
            applyEngineSetting (*engine, index);
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::EllipticalHPActive:
        case P::EllipticalHPFreq:
        case P::EllipticalHPSlope:
            clearProcessorBits (state, { P::EllipticalHPActive, P::EllipticalHPFreq, P::EllipticalHPSlope });
            applyEngineSetting (*engine, index);
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::WidthActive:
        case P::WidthLimit:
            // This case also runs as a follow-up of applyGrooveGeometry, which marks WidthLimit.
            // It calls applyWidthLimit because the clamp is worked out from several parameters;
            // applyEngineSetting has no case for either index and would ignore them.
            clearProcessorBits (state, { P::WidthActive, P::WidthLimit });
            applyWidthLimit (*engine, true);
            break;

        case P::WidthAttack:
        case P::WidthRelease:
            clearProcessorBits (state, { P::WidthAttack, P::WidthRelease });
            applyEngineSetting (*engine, index);
            break;

        case P::ExcursionHPActive:
        case P::HPFreq:
        case P::HPSlope:
            clearProcessorBits (state, { P::ExcursionHPActive, P::HPFreq, P::HPSlope });
            applyEngineSetting (*engine, index);
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::ExcursionActive:
        case P::ExcursionLimit:
            // Engine and planner each hold a copy of this limit and must get the same one, in
            // metres: a value of 50 becomes 5e-5 in both. The factor here therefore has to stay
            // equal to the one in applyEngineSetting. Without a planner only the engine is set.
            clearProcessorBits (state, { P::ExcursionActive, P::ExcursionLimit });
            applyEngineSetting (*engine, index);
            if (auto* planner = engine->getGrooveSimulator().getSidePlanner (-1))
                planner->setLateralClamp (parameterDsp (P::ExcursionLimit) * 1e-6, parameterBool (P::ExcursionActive));
            break;

        case P::ExcursionAttack:
        case P::ExcursionRelease:
            clearProcessorBits (state, { P::ExcursionAttack, P::ExcursionRelease });
            applyEngineSetting (*engine, index);
            break;

        case P::VelocityLPActive:
        case P::VelocityLPFreq:
        case P::VelocityLPSlope:
            clearProcessorBits (state, { P::VelocityLPActive, P::VelocityLPFreq, P::VelocityLPSlope });
            applyEngineSetting (*engine, index);
            clearFedMarksAfterPreprocessorChange();
            break;

        case P::VelocityActive:
        case P::VelocityLimit:
            // As with the excursion limit, the planner needs the same figure as the engine, here
            // in metres per second: 8 cm/s becomes 0.08. A change of the unit factor has to be
            // made in both places.
            clearProcessorBits (state, { P::VelocityActive, P::VelocityLimit });
            applyEngineSetting (*engine, index);
            if (auto* planner = engine->getGrooveSimulator().getSidePlanner (-1))
                planner->setVelocityClamp (parameterDsp (P::VelocityLimit) * 0.01, parameterBool (P::VelocityActive));
            break;

        case P::VelocityAttack:
        case P::VelocityRelease:
            clearProcessorBits (state, { P::VelocityAttack, P::VelocityRelease });
            applyEngineSetting (*engine, index);
            break;

        case P::InputTrim:
            // The trim lives in the block path and not in the engine, so configureEngine has
            // nothing to pass on for it.
            blockPath.setInputTrim (parameterDsp (P::InputTrim));
            break;

        case P::PPMMeterCalibration:
        case P::VUMeterCalibration:
            clearProcessorBits (state, { P::PPMMeterCalibration, P::VUMeterCalibration });
            applyEngineSetting (*engine, index);
            break;

        case P::PickupWearActive:
        case P::PickupWearAmount:
            clearProcessorBits (state, { P::PickupWearActive, P::PickupWearAmount });
            applyEngineSetting (*engine, index);
            break;

        case P::PickupDustActive:
        case P::PickupDustLevel:
        case P::PickupCrackleAmount:
        case P::PickupClicksAmount:
            clearProcessorBits (state, { P::PickupDustActive, P::PickupDustLevel, P::PickupCrackleAmount, P::PickupClicksAmount });
            applyEngineSetting (*engine, index);
            break;

        case P::PickupNoiseActive:
        case P::PickupNoiseLevel:
            clearProcessorBits (state, { P::PickupNoiseActive, P::PickupNoiseLevel });
            applyEngineSetting (*engine, index);
            break;

        case P::PickupTrackingAngleAuto:
        case P::PickupTrackingAngleValue:
            clearProcessorBits (state, { P::PickupTrackingAngleAuto, P::PickupTrackingAngleValue });
            applyEngineSetting (*engine, index);
            break;

        // Each index marked below is enough for its group: PickupDustActive, for instance, brings
        // dust level, crackle and clicks along in one call. The switch itself has no setter in the
        // engine; applyEngineSetting reads it whenever one of the dependent settings is applied.
        case P::PickupDefectActive:
            // Every delivery, a repeated one too: a new engine that takes it again must get the settings that
            // follow it, whatever the engine before had.
            for (int dependent : { P::PickupDustActive, P::PickupNoiseActive, P::PickupWearActive,
                                   P::PickupTrackingAngleAuto, P::PickupRIAADecode })
                state.markParameterChanged (dependent);
            break;

        case P::ImperialDistances:
            applyDistanceSystem();
            applyTimelineChain();
            break;

        case P::Quality:
            // A new engine: built by the refresh thread, put in place between blocks.
            requestEngineWork();
            break;

        case P::AutomatedPlayhead:
            automatedPlayheadOn = parameterBool (P::AutomatedPlayhead);
            break;

        // The position is passed in normalised form, not as the converted value, together with the
        // time at which it was taken in.
        case P::AutomatedPlayheadPosition:
            automatedPlayhead.setNormalisedPosition (state.getParameterNormalised (P::AutomatedPlayheadPosition), getPreparedSampleRate(),
                                                     millisecondCounter());
            break;

        default:
            // The engine's plain settings; editor-only parameters, the host's bypass and indexes beyond the
            // table set nothing there.
            applyEngineSetting (*engine, index);
            break;
    }
}

// Works on the engine it is given, not on the member, so that configureEngine can prepare one that
// is not yet in place. It only reads parameters and calls setters: change bits, fed marks and the
// planner's clamps are left to parameterChanged.
void VekSulcatoCvAudioProcessor::applyEngineSetting (LatheEngine& target, int index)
{
    // Filter frequencies are handed over as a fraction of this rate, so 150 Hz at 48000 Hz becomes
    // 0.003125. The filters therefore have to be set again for an engine that is to run at another
    // rate.
    const double rate = getPreparedSampleRate();
    // While the defects are off the pickup plays clean: no wear, dust or noise, automatic tracking, the plain
    // RIAA decoder. Read from the parameter, so that a new engine needs nothing delivered first.
    const bool defects = parameterBool (P::PickupDefectActive);

    switch (index)
    {
        case P::HostPlayHeadSync:
            target.setHostPlayheadSync (parameterBool (P::HostPlayHeadSync));
            break;

        case P::HostPlayheadDiscPos:
        {
            // Half the diameter and millimetres to metres in one factor: 300 mm gives 0.15 m. With
            // an inner diameter of 120 mm (0.06 m) a position of 25 percent gives 0.15 - 0.25 *
            // 0.09 = 0.1275 m, so 0 is the outer edge and 100 the inner one.
            const double outer = parameterDsp (P::DiscDiameterMaxMM) * 0.0005;
            const double inner = parameterDsp (P::DiscDiameterMinMM) * 0.0005;
            target.setFreeRunningRadius (outer - parameterDsp (P::HostPlayheadDiscPos) / 100.0 * (outer - inner));
            break;
        }

        case P::ProcessorActive:
            target.setProcessorActive (parameterBool (P::ProcessorActive));
            break;

        case P::EllipticalHPActive:
        case P::EllipticalHPFreq:
        case P::EllipticalHPSlope:
            target.setEllipticalFilter (parameterBool (P::EllipticalHPActive), parameterDsp (P::EllipticalHPFreq) / rate,
                                        parameterInt (P::EllipticalHPSlope));
            break;

        case P::EllipticalHPType:
            // Only the value 1 selects the dynamic filter; any other choice gives the static one.
            // The high-pass and the velocity low-pass types follow the same rule.
            target.setEllipticalFilterDynamic (parameterInt (P::EllipticalHPType) == 1);
            break;

        case P::WidthAttack:
        case P::WidthRelease:
            target.setWidthTimes (parameterDsp (P::WidthAttack), parameterDsp (P::WidthRelease));
            break;

        case P::ExcursionHPActive:
        case P::HPFreq:
        case P::HPSlope:
            target.setHighPass (parameterBool (P::ExcursionHPActive), parameterDsp (P::HPFreq) / rate, parameterInt (P::HPSlope));
            break;

        case P::HPType:
            target.setHighPassDynamic (parameterInt (P::HPType) == 1);
            break;

        case P::ExcursionActive:
        case P::ExcursionLimit:
            target.setExcursionLimit (parameterBool (P::ExcursionActive), parameterDsp (P::ExcursionLimit) * 1e-6);
            break;

        case P::ExcursionAttack:
        case P::ExcursionRelease:
            target.setExcursionTimes (parameterDsp (P::ExcursionAttack), parameterDsp (P::ExcursionRelease));
            break;

        case P::VelocityLPActive:
        case P::VelocityLPFreq:
        case P::VelocityLPSlope:
            target.setVelocityLowPass (parameterBool (P::VelocityLPActive), parameterDsp (P::VelocityLPFreq) / rate,
                                       parameterInt (P::VelocityLPSlope));
            break;

        case P::VelocityLPType:
            target.setVelocityLowPassDynamic (parameterInt (P::VelocityLPType) == 1);
            break;

        case P::VelocityActive:
        case P::VelocityLimit:
            target.setVelocityLimit (parameterBool (P::VelocityActive), parameterDsp (P::VelocityLimit) * 0.01);
            break;

        case P::VelocityAttack:
        case P::VelocityRelease:
            target.setVelocityTimes (parameterDsp (P::VelocityAttack), parameterDsp (P::VelocityRelease));
            break;

        case P::LatheActive:
            target.setLatheActive (parameterBool (P::LatheActive));
            break;

        case P::LatheLevelMeterType:
            target.setLevelMeterType (parameterInt (P::LatheLevelMeterType));
            break;

        case P::PPMMeterCalibration:
        case P::VUMeterCalibration:
            target.setMeterCalibration (parameterDsp (P::PPMMeterCalibration), parameterDsp (P::VUMeterCalibration));
            break;

        case P::PickupType:
            target.setPickupType (parameterInt (P::PickupType), seed.load(), rate);
            break;

        case P::PickupDelta:
            target.setPickupDelta (parameterBool (P::PickupDelta));
            break;

        case P::PickupWearActive:
        case P::PickupWearAmount:
            // With the defects off, wear is left switched on with an amount of zero, whereas dust
            // and noise are switched off by their flag. The stored amount is a percentage, so 35
            // is passed as 0.35.
            if (defects)
                target.setWearSettings (parameterBool (P::PickupWearActive), parameterDsp (P::PickupWearAmount) / 100.0);
            else
                target.setWearSettings (true, 0.0);
            break;

        case P::PickupDustActive:
        case P::PickupDustLevel:
        case P::PickupCrackleAmount:
        case P::PickupClicksAmount:
            // The setter takes crackle, clicks and level in that order, which is not the order of
            // the case labels. Crackle and clicks are scaled from percent to a fraction; the level
            // goes through as it is.
            target.setDustSettings (parameterBool (P::PickupDustActive) && defects, parameterDsp (P::PickupCrackleAmount) / 100.0,
                                    parameterDsp (P::PickupClicksAmount) / 100.0, parameterDsp (P::PickupDustLevel));
            break;

        case P::PickupNoiseActive:
        case P::PickupNoiseLevel:
            target.setNoiseSettings (parameterBool (P::PickupNoiseActive) && defects, parameterDsp (P::PickupNoiseLevel));
            break;

        case P::PickupRIAADecode:
            target.setRiaaDecoderMode (defects ? parameterInt (P::PickupRIAADecode) : 0);
            break;

        case P::PickupTrackingAngleAuto:
        case P::PickupTrackingAngleValue:
            // The manual angle is passed even when tracking is automatic, held to 6 on either side
            // of zero: -8 arrives as -6.
            target.setTrackingAngle (parameterBool (P::PickupTrackingAngleAuto) || ! defects,
                                     juce::jlimit (-6.0, 6.0, parameterDsp (P::PickupTrackingAngleValue)));
            break;

        case P::LimiterDelta:
            target.setLimiterDelta (parameterBool (P::LimiterDelta));
            break;

        case P::MonitorELGain:
            target.setMonitorGainCompensation (parameterBool (P::MonitorELGain));
            break;

        case P::SafetyBandwidth:
            target.setSafetyFilterActive (parameterBool (P::SafetyBandwidth));
            break;

        case P::CircuitBreaker:
            target.setCircuitBreaker (parameterInt (P::CircuitBreaker));
            break;

        case P::Bypass:
            target.setBypass (parameterBool (P::Bypass));
            break;

        // This has to stay silent: configureEngine runs through every index, including those that
        // have no plain setter.
        default:
            break;
    }
}

// The loop covers the plain settings; calibration, geometry and width limit follow by hand because
// applyEngineSetting has no case for them. A grouped setter runs once per member, three times for
// the high-pass, with the same values each time. Passing false keeps this from touching planners,
// parameter ranges or change bits, so preparing an engine leaves the live parameters as they are.
void VekSulcatoCvAudioProcessor::configureEngine (LatheEngine& target)
{
    for (int i = 0; i < P::numParameters; ++i)
        applyEngineSetting (target, i);
    applyCalibration (target);
    applyGrooveGeometry (target, false);
    applyWidthLimit (target, false);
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
                // The unit is switched before the flags go up, so that whoever answers the flags
                // already finds the new system.
                distance->setImperial (imperial);
                state.getParameter (i).setChangeFlags (Parameter::valueChangedBits);
            }
}

void VekSulcatoCvAudioProcessor::applyTimelineChain()
{
    // A new speed or look-ahead needs a new engine (the groove simulator's look-ahead and the delays that
    // follow it), and the active side's planner a new timeline: the refresh thread makes both, puts them in
    // place between blocks, and then has the calibration and the groove geometry applied to them again.
    clearProcessorBits (getStateManager(), { P::DiscSpeedRPM, P::PreviewLookaheadR });
    requestEngineWork();
}

void VekSulcatoCvAudioProcessor::applyCalibration (LatheEngine& target)
{
    const auto trims = getPitchSystemTrims();
    const double g = parameterDsp (P::LatheGain);
    // The floor keeps the width above zero: 100 percent gives 1.0 and 0 percent gives 0.0001.
    const double w = std::max (1e-4, parameterDsp (P::LatheWidth) / 100.0);
    const double r = parameterDsp (P::dBFS_for_0_dB);
    const double v = parameterDsp (P::cm_sec_for_0_dB) * 0.01;
    target.setCalibration (g, w, r, v, trims);
}

// Gathers a complete set from the current parameter values and changes nothing. Lengths leave here
// in metres and percentages as fractions, whatever unit the parameter uses, so a new field needs
// its factor at this point.
LatheEngine::PlannerSettings VekSulcatoCvAudioProcessor::livePlannerSettings() const
{
    const double r = parameterDsp (P::dBFS_for_0_dB);
    LatheEngine::PlannerSettings p;
    p.outerRadius = parameterDsp (P::DiscDiameterMaxMM) * 0.0005;
    p.innerRadius = parameterDsp (P::DiscDiameterMinMM) * 0.0005;
    p.rpm = getSpeedRpm();
    p.initialGrooveWidth = parameterDsp (P::InitialGrooveWidthUM) * 1e-6;
    p.minimalGrooveWidth = parameterDsp (P::MinimalGrooveWidthUM) * 1e-6;
    p.land = parameterDsp (P::LandUM) * 1e-6;
    p.markerPitch = parameterDsp (P::MarkPitchMM) * 0.001;
    p.markerLength = parameterDsp (P::MarkLengthSec);
    // Lines per millimetre become the spacing of the lines in metres: 10 lines per mm give 0.0001
    // m. Zero is what goes out when the fixed pitch mode is off, and the division is not made
    // then.
    p.fixedPitch = parameterBool (P::FixedPitchMode) ? 0.001 / parameterDsp (P::FixedPitchR_mm) : 0.0;
    p.dynamicLand = parameterDsp (P::DynamicLandControl) / 100.0;
    p.lookaheadRevolutions = getLookaheadRevolutions();
    p.latheGain = parameterDsp (P::LatheGain);
    p.latheWidth = parameterDsp (P::LatheWidth) / 100.0;
    // For a sine the peak displacement is velocity / (2 * pi * f), taken here at 1000 Hz. With 8
    // cm/s that is 0.08 / 6283.2, about 12.7 um; dividing by the reference level r relates it to a
    // signal value of 1, so r = 0.5 gives about 25.5 um. The reference must not be zero.
    p.excursionScale = parameterDsp (P::cm_sec_for_0_dB) * 0.01 / (juce::MathConstants<double>::twoPi * 1000.0) / r;
    p.trims = getPitchSystemTrims();
    return p;
}

// With the planner, the values go to it as one set, and dependent ranges and the width clamp
// follow. Callers clear the geometry bits first, since everything in that group is taken in here.
void VekSulcatoCvAudioProcessor::applyGrooveGeometry (LatheEngine& target, bool withPlanner)
{
    auto& state = getStateManager();
    const auto settings = livePlannerSettings();
    if (! withPlanner)
    {
        // An engine being configured takes only the pitch, zero included, so that a mode switched
        // off is passed on as well.
        target.setFixedPitch (settings.fixedPitch);
        return;
    }

    // The width limit allows at least 1 um of growth, and a fixed pitch (lines per mm) cannot be finer than
    // the groove is wide: both ranges follow whatever width is taken in here (automation, preset, undo,
    // editor), never an editor's change bit, which an open editor clears on its own tick.
    const double initialWidthUm = parameterDsp (P::InitialGrooveWidthUM);
    // For the pitch this is plain division: grooves 50 um wide fit at most 20 to the millimetre.
    for (int i : { (int) P::WidthLimit, (int) P::FixedPitchR_mm })
        GrooveFollowingRanges::applyLiveRange (state.getParameter (i), i, initialWidthUm);

    // The width limiter's clamp depends on the initial and minimal widths and the pitch mode.
    state.markParameterChanged (P::WidthLimit);
    target.setPlannerSettings (settings, -1);
}

// The clamp is worked out once and given to both engine and planner, so the two cannot differ.
// Note that the setters take their arguments in opposite order: the engine wants the switch first,
// the planner the limit.
void VekSulcatoCvAudioProcessor::applyWidthLimit (LatheEngine& target, bool withPlanner)
{
    const double limit = grooveWidthClampMetres (parameterDsp (P::InitialGrooveWidthUM), parameterDsp (P::WidthLimit),
                                                 parameterDsp (P::MinimalGrooveWidthUM), parameterBool (P::FixedPitchMode));
    target.setWidthLimit (parameterBool (P::WidthActive), limit);
    if (withPlanner)
        if (auto* planner = target.getGrooveSimulator().getSidePlanner (-1))
            planner->setVerticalClamp (limit, parameterBool (P::WidthActive));
}

// Uses the engine without a test for null; parameterChanged has already returned by then if there
// is none.
void VekSulcatoCvAudioProcessor::clearFedMarksAfterPreprocessorChange()
{
    // The measured slots keep their data but count as measured before the change until played again.
    const auto flags = getStateManager().getFlags();
    // The flags are read once, so both halves of the test judge the same state. The first half
    // wants exactly 0x10 with no other bit set, the second is content with the lowest bit beside
    // any others: 0x11 passes, 0x12 does not.
    if (flags == 0x10 || (flags & 0x1) != 0)
        engine->clearActiveSideFedMarks();
}
