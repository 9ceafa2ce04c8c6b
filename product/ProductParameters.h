#pragma once

#include "framework/ParamManager.h"

#include <array>
#include <memory>

/** The product's 78 parameters, their snap defaults, the per-side list and the factory presets.

    The index of a parameter is its identity everywhere in the product (parameter handler, disc sides,
    editor bindings); the ID is the name its value is stored under in presets and in the plug-in state.
    Both are fixed: changing either breaks saved projects and automation.

    Everything here runs on the message thread while an instance is built. */
class ProductParameters
{
public:
    /** Parameter indexes, named after the parameter IDs. */
    enum Index : int
    {
        HostPlayHeadSync = 0,
        HostPlayheadDiscPos,
        DiscDiameterType,
        DiscSpeedRPM,
        InitialGrooveWidthUM,
        MinimalGrooveWidthUM,
        LandUM,
        MarkPitchMM,
        MarkLengthSec,
        PreviewLookaheadR,
        dBFS_for_0_dB,                  // 10
        cm_sec_for_0_dB,
        PreviewOffset,
        FixedPitchR_mm,
        FixedPitchMode,
        DynamicLandControl,
        ProcessorActive,
        EllipticalHPActive,
        EllipticalHPFreq,
        EllipticalHPSlope,
        EllipticalHPType,               // 20
        WidthActive,
        WidthLimit,
        WidthAttack,
        WidthRelease,
        ExcursionHPActive,
        HPFreq,
        HPSlope,
        HPType,
        ExcursionActive,
        ExcursionLimit,                 // 30
        ExcursionAttack,
        ExcursionRelease,
        VelocityLPActive,
        VelocityLPFreq,
        VelocityLPSlope,
        VelocityLPType,
        VelocityActive,
        VelocityLimit,
        VelocityAttack,
        VelocityRelease,                // 40
        InputTrim,
        LatheActive,
        LatheGain,
        LatheWidth,
        LatheMeterPitchType,
        LatheLevelMeterType,
        PreviewOffsetLat,
        PreviewOffsetVert,
        DiscDiameterMinMM,
        DiscDiameterMaxMM,              // 50
        PPMMeterCalibration,
        VUMeterCalibration,
        PickupType,
        PickupDelta,
        PickupWearActive,
        PickupWearAmount,
        PickupDustActive,
        PickupDustLevel,
        PickupCrackleAmount,
        PickupClicksAmount,             // 60
        PickupNoiseActive,
        PickupNoiseLevel,
        PickupRIAADecode,
        PickupTrackingAngleAuto,
        PickupTrackingAngleValue,
        PickupDefectActive,
        LimiterDelta,
        MonitorELGain,
        LacquerUnevenness,
        ImperialDistances,              // 70
        SafetyBandwidth,
        CircuitBreaker,
        Quality,
        Bypass,
        AutomatedPlayhead,
        AutomatedPlayheadPosition,
        MasterBypass,

        numParameters                   // 78
    };

    static constexpr int factoryPresetCount = 8;
    static constexpr int userPresetCount = 20;

    /** The parameters every disc side stores, in the order the sides keep them. */
    static constexpr std::array<int, 42> perSideParameterIndexes {
        DiscDiameterType, DiscSpeedRPM, InitialGrooveWidthUM, MinimalGrooveWidthUM, LandUM, MarkPitchMM,
        MarkLengthSec, PreviewLookaheadR, dBFS_for_0_dB, cm_sec_for_0_dB, PreviewOffset, FixedPitchR_mm,
        FixedPitchMode, DynamicLandControl, LatheGain, LatheWidth, DiscDiameterMinMM, DiscDiameterMaxMM,
        ExcursionHPActive, HPFreq, HPSlope, HPType, ExcursionActive, ExcursionLimit, ExcursionAttack,
        ExcursionRelease, EllipticalHPActive, EllipticalHPFreq, EllipticalHPSlope, EllipticalHPType,
        WidthActive, WidthLimit, WidthAttack, WidthRelease, VelocityLPActive, VelocityLPFreq,
        VelocityLPSlope, VelocityLPType, VelocityActive, VelocityLimit, VelocityAttack, VelocityRelease
    };

    /** A parameter and the snap specification it gets when the product settings hold none for its ID
        (the text goes to ParamStateManager::loadSnapSetting). */
    struct SnapDefault
    {
        int index;
        const char* specification;
    };

    static constexpr std::array<SnapDefault, 20> snapDefaults {{
        { HostPlayheadDiscPos, ":::5" },
        { LandUM, ":::5" },
        { MarkPitchMM, ":::0.1" },
        { dBFS_for_0_dB, ":::0.5" },
        { cm_sec_for_0_dB, "5,7,8,10" },
        { PreviewOffset, ":::0.5" },
        { EllipticalHPFreq, "40,60,80,120,160,240,320" },
        { WidthLimit, ":::5" },
        { HPFreq, "15,30,40,50,60,70,80,90" },
        { ExcursionLimit, ":::5" },
        { VelocityLPFreq, ":::1000L" },
        { VelocityLimit, ":::0.5" },
        { InputTrim, ":::0.5" },
        { LatheGain, ":::0.5" },
        { LatheWidth, ":::5" },
        { PickupWearAmount, ":::5" },
        { PickupDustLevel, ":::1" },
        { PickupCrackleAmount, ":::5" },
        { PickupClicksAmount, ":::5" },
        { PickupNoiseLevel, ":::1" },
    }};

    /** The timeline properties that travel with the values, and their initial texts (0 s, 1 s, none). */
    static constexpr const char* projectBeginProperty = "project_begin_time_sec";
    static constexpr const char* projectEndProperty = "project_end_time_sec";
    static constexpr const char* markersProperty = "markers";

    /** A new parameter manager: the 78 parameters, 8 factory and 20 user slots, the three timeline
        properties, its slots initialised and the factory presets loaded. Ownership passes to the caller
        (the processor base). */
    static std::unique_ptr<ParamManager> createParameters();

    /** The bare table: the parameters with their own defaults and the three properties, before the slots
        are initialised and before the factory "Default" preset replaces those defaults. */
    static std::unique_ptr<ParamManager> createParameterTable();

    /** Fills the factory slots from the embedded preset collection and selects the current preset. */
    static void loadFactoryPresets (ParamManager& manager);

    /** The same from a given text. A text that does not parse as a "presets" collection changes nothing
        and returns false: the slots keep what initialisePresetSlots gave them. */
    static bool loadFactoryPresets (ParamManager& manager, const juce::String& presetsXml);

    /** The embedded factory preset collection as text (empty when the resource is missing). */
    static juce::String getFactoryPresetsText();
};

/** Metres as inches and as mils, for imperial display of values kept in metres. Any thread. */
double metresToInches (double metres);
double metresToMils (double metres);
