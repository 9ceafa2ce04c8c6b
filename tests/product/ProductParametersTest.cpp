// The product's parameter table, its texts (metric and imperial), the factory presets and the snap
// defaults, checked against tables written out here independently of the code that builds them.
#include "product/ProductParameters.h"

#include "BinaryData.h"
#include "disc/DiscFormat.h"
#include "framework/BaseDistanceParameter.h"
#include "framework/BooleanParameter.h"
#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/FrequencyParameter.h"
#include "framework/LogParameter.h"
#include "framework/ParamStateManager.h"
#include "framework/SettingsFiles.h"
#include "framework/TimeParameter.h"
#include "tests/support/TestSupport.h"

#include <array>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace
{
    using PP = ProductParameters;

    // Groups the parameters by the class that implements them, not by what they control. The two
    // log kinds and the two distance kinds overlap in the class hierarchy, and hasKind() has to
    // tell them apart.
    enum Kind { plain, boolean, discrete, decibel, frequency, time, logarithmic, distance, logDistance };

    // One expected parameter. A row's position in the table is the parameter's index, so inserting
    // or moving a parameter means doing the same here, and the literal indexes in the per-side
    // test shift with it.
    struct Row
    {
        const char* id;
        const char* name;
        Kind kind;
        const char* unit; // metric unit label for the distance kinds
        // For discrete parameters these are positions or step numbers, not the quantity shown:
        // DiscSpeedRPM runs from 0 to 4 and its default 0 reads "33 1/3". The default is the one
        // the bare table starts with, before the "Default" preset replaces many of them.
        double minimum, maximum, defaultValue;
        // The parameter's decimals setting, which not every kind follows literally in its texts:
        // EllipticalHPFreq has 1 here but shows 100 as "100", while AutomatedPlayheadPosition has
        // 6 and shows "0.250000".
        int decimals;
        // Compared as a whole, so an additional bit on a parameter fails the test just as a
        // missing one does. MasterBypass shows how several bits are combined.
        juce::uint32 flags;
    };

    // Index order. Distance units are the metric labels of their measure kinds.
    const Row table[] = {
        { "HostPlayHeadSync", "Host Playhead Sync", boolean, "", 0, 1, 1, 0, 0 },
        { "HostPlayheadDiscPos", "Host Playhead Disc Pos", plain, "%", 0, 100, 0, 2, 0 },
        { "DiscDiameterType", "Disc Diameter", discrete, "\"", 0, 2, 2, 0, 0 },
        { "DiscSpeedRPM", "DiscSpeed", discrete, "RPM", 0, 4, 0, 0, 0x8 },
        { "InitialGrooveWidthUM", "Initial Groove Width", distance, "\xce\xbcm", 45, 100, 75, 0, 0 },
        { "MinimalGrooveWidthUM", "Minimal Groove Width", distance, "\xce\xbcm", 0, 100, 55, 0, 0 },
        { "LandUM", "Land", distance, "\xce\xbcm", 0, 300, 25, 0, 0 },
        { "MarkPitchMM", "Marker Pitch", distance, "mm", 0.1, 10, 0.5, 1, 0 },
        { "MarkLengthSec", "Marker Length", plain, "sec", 0.5, 10, 2, 1, 0 },
        { "PreviewLookaheadR", "Preview/Lookahead", discrete, "rev.", 1, 16, 8, 0, 0 },
        { "dBFS_for_0_dB", "Reference Level (peak)", decibel, "dBFS", -20, 0, -6, 1, 0 },
        { "cm_sec_for_0_dB", "Velocity 0 dB (1 kHz peak lateral)", plain, "cm/s", 5, 10, 7, 1, 0 },
        { "PreviewOffset", "Preview Offset", decibel, "dB", -3, 12, 0, 1, 0 },
        { "FixedPitchR_mm", "Fixed Pitch", distance, "R/mm", 1, 20, 7, 1, 0 },
        { "FixedPitchMode", "Fixed Pitch Mode", boolean, "", 0, 1, 0, 0, 0 },
        { "DynamicLandControl", "Dynamic Land Control", plain, "%", -100, 100, 0, 0, 0 },
        { "ProcessorActive", "Preprocessors Active", boolean, "", 0, 1, 1, 0, 0 },
        { "EllipticalHPActive", "EE Active", boolean, "", 0, 1, 0, 0, 0 },
        { "EllipticalHPFreq", "EE Freq", frequency, "Hz", 40, 500, 100, 1, 0x8 },
        { "EllipticalHPSlope", "EE Slope", discrete, "", 0, 4, 2, 0, 0 },
        { "EllipticalHPType", "EE Type", discrete, "", 0, 1, 1, 0, 0 },
        { "WidthActive", "Width Active", boolean, "", 0, 1, 0, 0, 0 },
        { "WidthLimit", "Width Limit", logDistance, "\xce\xbcm", 45, 150, 100, 0, 0 },
        { "WidthAttack", "Width Attack", plain, "ms", 0, 10, 0, 1, 0x8 },
        { "WidthRelease", "Width Release", time, "ms", 1, 2000, 50, 2, 0x8 },
        { "ExcursionHPActive", "HP Active", boolean, "", 0, 1, 0, 0, 0 },
        { "HPFreq", "HP Freq", plain, "Hz", 15, 90, 30, 0, 0x8 },
        { "HPSlope", "HP Slope", discrete, "", 0, 4, 1, 0, 0 },
        { "HPType", "HP Type", discrete, "", 0, 1, 0, 0, 0 },
        { "ExcursionActive", "Excursion Active", boolean, "", 0, 1, 0, 0, 0 },
        { "ExcursionLimit", "Excursion Limit", logDistance, "\xce\xbcm", 5, 150, 50, 0, 0 },
        { "ExcursionAttack", "Excursion Attack", plain, "ms", 0, 10, 0, 1, 0x8 },
        { "ExcursionRelease", "Excursion Release", time, "ms", 1, 2000, 50, 2, 0x8 },
        { "VelocityLPActive", "LP Active", boolean, "", 0, 1, 0, 0, 0 },
        { "VelocityLPFreq", "LP Freq", frequency, "Hz", 10000, 35000, 17000, 1, 0x8 },
        { "VelocityLPSlope", "LP Slope", discrete, "", 0, 5, 2, 0, 0 },
        { "VelocityLPType", "LP Type", discrete, "", 0, 1, 0, 0, 0 },
        { "VelocityActive", "Velocity Active", boolean, "", 0, 1, 0, 0, 0 },
        { "VelocityLimit", "Velocity Limit", logarithmic, "cm/s", 2.5, 105, 40, 1, 0 },
        { "VelocityAttack", "Velocity Attack", plain, "ms", 0, 10, 0, 1, 0x8 },
        { "VelocityRelease", "Velocity Release", time, "ms", 1, 2000, 10, 2, 0x8 },
        { "InputTrim", "Input Trim", decibel, "dB", -24, 0, 0, 1, 0 },
        { "LatheActive", "Lathe Active", boolean, "", 0, 1, 1, 0, 0 },
        { "LatheGain", "Lathe Gain", decibel, "dB", -24, 24, 0, 1, 0 },
        { "LatheWidth", "Lathe Width", plain, "%", 0, 200, 100, 1, 0 },
        { "LatheMeterPitchType", "Meter Pitch", discrete, "", 0, 1, 0, 0, 0 },
        { "LatheLevelMeterType", "Meter Type", discrete, "", 0, 1, 1, 0, 0 },
        { "PreviewOffsetLat", "Pitch System Trim L", decibel, "dB", -6, 6, 0, 1, 0 },
        { "PreviewOffsetVert", "Pitch System Trim V", decibel, "dB", -6, 6, 0, 1, 0 },
        { "DiscDiameterMinMM", "Disc Diameter Min", distance, "mm", 80, 120, 106.4, 1, 0 },
        { "DiscDiameterMaxMM", "Disc Diameter Max", distance, "mm", 150, 300, 292.6, 1, 0 },
        { "PPMMeterCalibration", "PPM Meter Calibration", decibel, "dB", -12, 12, 0, 1, 0 },
        { "VUMeterCalibration", "VU Meter Calibration", decibel, "dB", -12, 12, 0, 1, 0 },
        { "PickupType", "Pickup Type", discrete, "", 0, 4, 0, 0, 0x8 },
        { "PickupDelta", "Pickup Delta", boolean, "", 0, 1, 0, 0, 0 },
        { "PickupWearActive", "Wear Active", boolean, "", 0, 1, 1, 0, 0 },
        { "PickupWearAmount", "Wear Amount", plain, "%", 0, 100, 10, 0, 0 },
        { "PickupDustActive", "Dust Active", boolean, "", 0, 1, 1, 0, 0 },
        { "PickupDustLevel", "Dust Level", decibel, "dB", -20, 20, 0, 1, 0 },
        { "PickupCrackleAmount", "Crackle Amount", plain, "%", 0, 100, 10, 0, 0 },
        { "PickupClicksAmount", "Clicks Amount", plain, "%", 0, 100, 10, 0, 0 },
        { "PickupNoiseActive", "Noise Active", boolean, "", 0, 1, 1, 0, 0 },
        { "PickupNoiseLevel", "Noise Level", decibel, "dB", -20, 20, 0, 1, 0 },
        { "PickupRIAADecode", "RIAA Decoder", discrete, "", 0, 2, 0, 0, 0 },
        { "PickupTrackingAngleAuto", "Auto Tracking Angle", boolean, "", 0, 1, 1, 0, 0 },
        { "PickupTrackingAngleValue", "Manual Tracking Angle", plain, "deg.", -6, 6, 0, 1, 0 },
        { "PickupDefectActive", "Defects Active", boolean, "", 0, 1, 1, 0, 0 },
        { "LimiterDelta", "Limiter Delta", boolean, "", 0, 1, 0, 0, 0 },
        { "MonitorELGain", "EL Gain", boolean, "", 0, 1, 1, 0, 0 },
        { "LacquerUnevenness", "Lacquer Unevenness", plain, "%", 0, 100, 0, 1, 0 },
        { "ImperialDistances", "Imperial Distances", discrete, "", 0, 1, 0, 0, 0x200 },
        { "SafetyBandwidth", "Safety 19 kHz filter", boolean, "", 0, 1, 0, 0, 0 },
        { "CircuitBreaker", "Virtual Circuit Breaker", discrete, "", 0, 2, 0, 0, 0 },
        { "Quality", "Quality", discrete, "", 0, 2, 1, 0, 0x100 },
        { "Bypass", "Bypass", boolean, "", 0, 1, 0, 0, 0x10 },
        { "AutomatedPlayhead", "Automated Playhead", boolean, "", 0, 1, 0, 0, 0 },
        { "AutomatedPlayheadPosition", "Automated Position", plain, "30 min.", 0, 1, 0, 6, 0x400 },
        { "MasterBypass", "MasterBypass", boolean, "", 0, 1, 0, 0, 0x10 | 0x400 | 0x1000 },
    };
    // Stops the build when a parameter is added without a row, so the loops below can index this
    // table up to numParameters.
    static_assert (std::size (table) == PP::numParameters);

    // Tells whether a parameter is of exactly the expected kind. A distance parameter may also be
    // a log parameter, so one successful cast is not enough for those: a WidthLimit passes both
    // casts and must match logDistance, but neither distance nor logarithmic.
    bool hasKind (const Parameter& p, Kind kind)
    {
        const bool isDistance = dynamic_cast<const BaseDistanceParameter*> (&p) != nullptr;
        const bool isLog = dynamic_cast<const LogParameter*> (&p) != nullptr;
        switch (kind)
        {
            case boolean:     return dynamic_cast<const BooleanParameter*> (&p) != nullptr;
            case discrete:    return dynamic_cast<const DiscreteParameter*> (&p) != nullptr;
            case decibel:     return dynamic_cast<const DecibelParameter*> (&p) != nullptr;
            case frequency:   return dynamic_cast<const FrequencyParameter*> (&p) != nullptr;
            case time:        return dynamic_cast<const TimeParameter*> (&p) != nullptr;
            case logarithmic: return isLog && ! isDistance;
            case distance:    return isDistance && ! isLog;
            case logDistance: return isDistance && isLog;
            // The other classes presumably can't be ruled out by a cast to the base, which would
            // succeed for each of them, so a plain parameter is recognised by the type name it
            // reports.
            case plain:       return p.getTypeName() == "Parameter" && ! isDistance && ! isLog;
        }
        // Not reached for the enumerators above, since each of them returns from its case. It
        // gives the function a result for a value outside the enumeration.
        return false;
    }

    // The value texts of the factory "Default" preset; parameters it does not name are absent.
    const std::map<juce::String, juce::String> defaultPresetTexts {
        { "HostPlayHeadSync", "On" }, { "HostPlayheadDiscPos", "0.00" }, { "DiscDiameterType", "12" },
        { "DiscSpeedRPM", "33 1/3" }, { "InitialGrooveWidthUM", "65" }, { "MinimalGrooveWidthUM", "55" },
        { "LandUM", "12" }, { "PreviewOffset", "0.0" }, { "FixedPitchR_mm", "7.0" }, { "FixedPitchMode", "Off" },
        { "DynamicLandControl", "0" }, { "ProcessorActive", "Off" }, { "EllipticalHPActive", "Off" },
        { "EllipticalHPFreq", "100" }, { "EllipticalHPSlope", "18 dB/Oct" }, { "EllipticalHPType", "Static" },
        { "WidthActive", "Off" }, { "WidthLimit", "100" }, { "WidthAttack", "Brickwall" }, { "WidthRelease", "50" },
        { "ExcursionHPActive", "Off" }, { "HPFreq", "30" }, { "HPSlope", "18 dB/Oct" }, { "HPType", "Static" },
        { "ExcursionActive", "Off" }, { "ExcursionLimit", "50" }, { "ExcursionAttack", "Brickwall" },
        { "ExcursionRelease", "50" }, { "VelocityLPActive", "Off" }, { "VelocityLPFreq", "17000" },
        { "VelocityLPSlope", "18 dB/Oct" }, { "VelocityLPType", "Static" }, { "VelocityActive", "Off" },
        { "VelocityLimit", "40.0" }, { "VelocityAttack", "Brickwall" }, { "VelocityRelease", "10" },
        { "InputTrim", "-6.0" }, { "LatheActive", "On" }, { "LatheGain", "0.0" }, { "LatheWidth", "100.0" },
        { "LatheMeterPitchType", "Lines" }, { "LatheLevelMeterType", "Analog" }, { "DiscDiameterMinMM", "106.4" },
        { "DiscDiameterMaxMM", "292.6" }, { "PickupType", "Lathe: Input" }, { "PickupDelta", "Off" },
        { "PickupWearActive", "On" }, { "PickupWearAmount", "10" }, { "PickupDustActive", "Off" },
        { "PickupDustLevel", "0.0" }, { "PickupCrackleAmount", "10" }, { "PickupClicksAmount", "10" },
        { "PickupNoiseActive", "Off" }, { "PickupNoiseLevel", "0.0" }, { "PickupRIAADecode", "Normal" },
        { "PickupTrackingAngleAuto", "On" }, { "PickupTrackingAngleValue", "0.0" }, { "PickupDefectActive", "On" },
        { "LimiterDelta", "Off" }, { "MonitorELGain", "On" }, { "LacquerUnevenness", "0.0" },
        { "ImperialDistances", "Metric" }, { "SafetyBandwidth", "Off" }, { "CircuitBreaker", "Action" },
        { "Quality", "Precise" }, { "Bypass", "Off" }, { "AutomatedPlayhead", "Off" },
    };

    // Where the partial presets 01..07 differ from "Default" (one column per preset).
    const std::map<juce::String, std::array<const char*, 7>> partialPresetTexts {
        { "DiscDiameterType", { "12", "12", "7", "7", "12", "12", "12" } },
        { "DiscSpeedRPM", { "45", "33 1/3", "45", "33 1/3", "33 1/3", "45", "33 1/3" } },
        { "InitialGrooveWidthUM", { "75", "75", "75", "65", "65", "60", "65" } },
        { "LandUM", { "25", "25", "25", "12", "12", "10", "12" } },
        { "FixedPitchR_mm", { "6.0", "6.0", "6.0", "7.0", "7.0", "7.0", "7.0" } },
        { "ProcessorActive", { "On", "On", "On", "On", "On", "On", "On" } },
        { "EllipticalHPActive", { "On", "On", "On", "On", "On", "On", "On" } },
        { "EllipticalHPFreq", { "500", "80", "150", "200", "50", "50", "45" } },
        { "EllipticalHPType", { "Dynamic", "Dynamic", "Dynamic", "Dynamic", "Dynamic", "Dynamic", "Dynamic" } },
        { "WidthActive", { "On", "On", "On", "On", "On", "On", "On" } },
        { "WidthLimit", { "100", "100", "85", "80", "100", "100", "100" } },
        { "ExcursionHPActive", { "On", "On", "On", "On", "On", "On", "On" } },
        { "HPFreq", { "30", "30", "40", "50", "30", "25", "20" } },
        { "HPType", { "Static", "Dynamic", "Static", "Dynamic", "Dynamic", "Dynamic", "Dynamic" } },
        { "ExcursionActive", { "On", "On", "On", "On", "On", "On", "On" } },
        { "ExcursionLimit", { "100", "100", "50", "40", "50", "50", "50" } },
        { "VelocityLPActive", { "On", "On", "On", "On", "On", "On", "On" } },
        { "VelocityLPFreq", { "10000", "10000", "10000", "10000", "13000", "18000", "19000" } },
        { "VelocityLPType", { "Dynamic", "Dynamic", "Dynamic", "Dynamic", "Dynamic", "Dynamic", "Dynamic" } },
        { "VelocityActive", { "On", "On", "On", "On", "On", "On", "On" } },
        { "VelocityLimit", { "80.0", "60.0", "40.0", "30.0", "40.0", "60.0", "40.0" } },
        { "LatheGain", { "12.0", "10.0", "6.0", "7.0", "4.0", "4.5", "3.0" } },
        { "DiscDiameterMinMM", { "106.4", "106.4", "97.4", "97.4", "106.4", "106.4", "106.4" } },
        { "DiscDiameterMaxMM", { "292.6", "292.6", "168.3", "168.3", "292.6", "292.6", "292.6" } },
        { "PickupType", { "Lathe: Input", "Lathe: Input", "Lathe: Input", "Lathe: Input", "Pickup: Midfi", "Lathe: Input", "Lathe: Input" } },
    };

    // Named by "Default" but by none of the partial presets, so selecting one of 01 to 07 must
    // leave these three as the user set them. "Default" names 67 parameters, which leaves 64 for
    // each partial preset.
    const std::set<juce::String> notInPartialPresets { "HostPlayHeadSync", "HostPlayheadDiscPos", "CircuitBreaker" };

    // The text preset slot `slot` gives a parameter, or nothing when the preset does not name it.
    std::optional<juce::String> presetText (int slot, const juce::String& id)
    {
        // The "Default" map decides whether a parameter is named at all. An id missing there, such
        // as MarkPitchMM, yields nothing for any slot, so a row in the differences map has no
        // effect without an entry in the "Default" map.
        const auto d = defaultPresetTexts.find (id);
        if (d == defaultPresetTexts.end() || (slot > 0 && notInPartialPresets.count (id) != 0))
            return std::nullopt;
        // Slot 0 has no column, hence the minus one: slot 3 reads column 2, which gives "7" for
        // DiscDiameterType. A parameter without a row, such as InputTrim, falls through to the
        // "Default" text, "-6.0".
        if (slot > 0)
            if (auto p = partialPresetTexts.find (id); p != partialPresetTexts.end())
                return juce::String (p->second[(size_t) slot - 1]);
        return d->second;
    }

    // Switches the distance parameters one by one and skips the others. It works on the parameter
    // objects directly and does not set the ImperialDistances parameter, so a text test needs no
    // state manager to see imperial texts.
    void setImperial (ParamManager& m, bool imperial)
    {
        for (int i = 0; i < m.getCount(); ++i)
            if (auto* d = dynamic_cast<BaseDistanceParameter*> (&m.getParameter (i)))
                d->setImperial (imperial);
    }
}

TEST (ProductParameters, TableHasEveryIdClassUnitRangeDefaultDecimalsAndFlag)
{
    // The bare table, without presets. That matters for the defaults: InitialGrooveWidthUM is 75
    // here, but 65 once createParameters() has loaded the "Default" preset.
    const auto m = PP::createParameterTable();
    // Has to stop the test on a mismatch, because the loop goes on to fetch parameters by index.
    // The literal also makes a change in the number of parameters a deliberate one.
    ASSERT_EQ (m->getCount(), 78);
    for (int i = 0; i < PP::numParameters; ++i)
    {
        const auto& row = table[i];
        const auto& p = m->getParameter (i);
        SCOPED_TRACE (row.id);
        EXPECT_EQ (p.getID(), row.id);
        EXPECT_FALSE (p.hasShortName());
        EXPECT_EQ (p.getName(), row.name);
        EXPECT_TRUE (hasKind (p, row.kind)) << p.getTypeName();
        // The micro sign is written as two UTF-8 bytes in the rows, so the unit must be decoded as
        // UTF-8 before the comparison.
        EXPECT_EQ (p.getUnit(), juce::String::fromUTF8 (row.unit));
        EXPECT_EQ (p.getMinimum(), row.minimum);
        EXPECT_EQ (p.getMaximum(), row.maximum);
        EXPECT_EQ (p.getDefault(), row.defaultValue);
        // A new parameter starts at its default, so value and default are checked against the same
        // column.
        EXPECT_EQ (p.getValue(), row.defaultValue);
        EXPECT_EQ (p.getDecimals(), row.decimals);
        EXPECT_EQ (p.getTypeFlags(), row.flags);
    }
}

TEST (ProductParameters, ManagerHasTheSlotsAndTimelineProperties)
{
    // Unlike createParameterTable(), this also sets up the preset slots and the timeline
    // properties and loads the factory presets. The 8 factory slots come first, followed by the 20
    // user slots, 28 in all.
    const auto m = PP::createParameters();
    EXPECT_EQ (m->getFactoryCount(), 8);
    EXPECT_EQ (m->getUserCount(), 20);
    EXPECT_EQ (m->getNumSlots(), 28);
    EXPECT_EQ (m->getProperties().size(), 3u);
    EXPECT_EQ (m->getProperty ("project_begin_time_sec"), "0:00:00.000");
    EXPECT_EQ (m->getProperty ("project_end_time_sec"), "0:00:01.000");
    EXPECT_EQ (m->getProperty ("markers"), "");
    EXPECT_EQ (m->getSlot (0).properties, m->getProperties()) << "presets carry the timeline properties";
}

TEST (ProductParameters, PerSideListHoldsTheFortyTwoSideParametersOnce)
{
    // The set ignores the order of the list, which allows the comparison with plain index ranges
    // below. The order is checked separately at the end.
    const std::set<int> sides (PP::perSideParameterIndexes.begin(), PP::perSideParameterIndexes.end());
    EXPECT_EQ (sides.size(), 42u);
    // Everything else is global: the switches, trims, meters, pickup, defects and settings.
    std::set<int> expected;
    // Ranges in table positions: 2 to 15 gives 14, 17 to 40 gives 24, and the four single ones
    // make 42. Position 16 is left out because ProcessorActive is global. 43 and 44 are the lathe
    // gain and width, 49 and 50 the two disc diameters.
    for (int i = 2; i <= 15; ++i) expected.insert (i);
    for (int i = 17; i <= 40; ++i) expected.insert (i);
    for (int i : { 43, 44, 49, 50 }) expected.insert (i);
    EXPECT_EQ (sides, expected);
    EXPECT_EQ (PP::perSideParameterIndexes.front(), PP::DiscDiameterType);
    // The list does not follow the table order: LatheGain has index 43 but stands at position 14,
    // and ExcursionHPActive at 18 comes before EllipticalHPActive at 26, although its index is
    // higher. These spot checks catch a reordering that the set comparison can't see.
    EXPECT_EQ (PP::perSideParameterIndexes[14], PP::LatheGain);
    EXPECT_EQ (PP::perSideParameterIndexes[18], PP::ExcursionHPActive);
    EXPECT_EQ (PP::perSideParameterIndexes[26], PP::EllipticalHPActive);
    EXPECT_EQ (PP::perSideParameterIndexes.back(), PP::VelocityRelease);
}

// One value with its two texts. The plain text can be read back and marks imperial values with an
// i; the text with unit is for display and names the unit instead, as in "0.98i" and "0.98 mil".
struct TextCase
{
    int index;
    double value;
    bool imperial;
    const char* text;
    const char* textWithUnit;
};

void PrintTo (const TextCase& c, std::ostream* os)
{
    // Built once, on first use, and only asked for ids, so it never needs the imperial setting.
    // The id, the value and the imperial mark together keep the cases apart, for example LandUM at
    // 25 in both unit systems.
    static const auto table = PP::createParameterTable();
    *os << table->getParameter (c.index).getID() << " at " << c.value << (c.imperial ? " imperial" : "");
}

class ParameterTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P (ParameterTexts, ShowsTheValueAndReadsItBack)
{
    const auto& c = GetParam();
    const auto m = PP::createParameterTable();
    // Must come before the texts are made, since the unit system decides how a distance parameter
    // writes its value.
    setImperial (*m, c.imperial);
    auto& p = m->getParameter (c.index);
    SCOPED_TRACE (p.getID());
    EXPECT_EQ (p.valueToText (c.value), juce::String::fromUTF8 (c.text));
    // Goes through the normalised value, so it also checks that the value survives the conversion
    // there and back closely enough to show the same digits. The unit text may scale:
    // VelocityLPFreq is "17000" in plain text and "17.0 kHz" here.
    EXPECT_EQ (p.normalisedToTextWithUnit (p.valueToNormalised (c.value)), juce::String::fromUTF8 (c.textWithUnit));

    double back = -1.0;
    ASSERT_TRUE (p.textToValue (juce::String::fromUTF8 (c.text), back));
    // Imperial texts are rounded, so the original metric value can't be expected back. LandUM at
    // 25 um is 0.984 mil and shows "0.98i", which reads as about 24.89 um. Writing that value
    // again must give "0.98i" once more. Metric cases use values their text can hold exactly.
    if (c.imperial)
        EXPECT_EQ (p.valueToText (back), juce::String::fromUTF8 (c.text)) << "imperial texts read back onto their own grid point";
    else
        EXPECT_NEAR (back, c.value, 1e-9);
}

INSTANTIATE_TEST_SUITE_P (ProductParameters, ParameterTexts, ::testing::Values (
    TextCase { PP::PreviewLookaheadR, 8, false, "1/2", "1/2 rev." },
    TextCase { PP::PreviewLookaheadR, 10, false, "6/10", "6/10 rev." },
    TextCase { PP::PreviewLookaheadR, 1, false, "1/16", "1/16 rev." },
    TextCase { PP::PreviewLookaheadR, 16, false, "1", "1 rev." },
    TextCase { PP::DiscDiameterType, 2, false, "12", "12 \"" },
    TextCase { PP::DiscDiameterType, 0, false, "7", "7 \"" },
    TextCase { PP::DiscSpeedRPM, 2, false, "16 2/3", "16 2/3 RPM" },
    TextCase { PP::DiscSpeedRPM, 0, false, "33 1/3", "33 1/3 RPM" },
    TextCase { PP::ExcursionAttack, 0, false, "Brickwall", "Brickwall" },
    TextCase { PP::ExcursionAttack, 10, false, "10.0", "10.0 ms" },
    TextCase { PP::WidthAttack, 2.5, false, "2.5", "2.5 ms" },
    TextCase { PP::EllipticalHPSlope, 3, false, "18 dB/Oct", "18 dB/Oct" },
    TextCase { PP::HPSlope, 1, false, "18 dB/Oct", "18 dB/Oct" },
    TextCase { PP::VelocityLPSlope, 5, false, "72 dB/Oct", "72 dB/Oct" },
    TextCase { PP::PickupType, 4, false, "Pickup: Midfi", "Pickup: Midfi" },
    TextCase { PP::CircuitBreaker, 1, false, "Indication", "Indication" },
    TextCase { PP::Quality, 2, false, "Insane", "Insane" },
    TextCase { PP::ImperialDistances, 1, false, "Imperial", "Imperial" },
    TextCase { PP::MasterBypass, 1, false, "On", "On" },
    TextCase { PP::HostPlayHeadSync, 0, false, "Off", "Off" },
    TextCase { PP::HostPlayheadDiscPos, 12.5, false, "12.50", "12.50 %" },
    TextCase { PP::InputTrim, -6, false, "-6.0", "-6.0 dB" },
    TextCase { PP::dBFS_for_0_dB, -6, false, "-6.0", "-6.0 dBFS" },
    TextCase { PP::WidthRelease, 50, false, "50", "50 ms" },
    TextCase { PP::VelocityLPFreq, 17000, false, "17000", "17.0 kHz" },
    TextCase { PP::EllipticalHPFreq, 100, false, "100", "100 Hz" },
    TextCase { PP::AutomatedPlayheadPosition, 0.25, false, "0.250000", "0.250000 30 min." },
    TextCase { PP::LandUM, 25, false, "25", "25 \xce\xbcm" },
    TextCase { PP::LandUM, 25, true, "0.98i", "0.98 mil" },
    TextCase { PP::FixedPitchR_mm, 7, false, "7.0", "7.0 R/mm" },
    TextCase { PP::FixedPitchR_mm, 7, true, "1.78i", "1.78 LPIx100" },
    TextCase { PP::DiscDiameterMaxMM, 292.6, false, "292.6", "292.6 mm" },
    TextCase { PP::DiscDiameterMaxMM, 292.6, true, "11.52i", "11.52 inch" },
    TextCase { PP::MarkPitchMM, 0.5, true, "0.02i", "0.02 inch" },
    TextCase { PP::WidthLimit, 100, true, "3.94i", "3.94 mil" }),
    testsupport::NameFromPrintTo());

TEST (ProductParameters, FactoryPresetsAreTheEmbeddedCollection)
{
    int size = 0;
    // The lookup returns null for an unknown resource name, so the pointer is checked before it is
    // read. The size is needed to build the string, and it comes back through the second argument.
    const char* data = BinaryData::getNamedResource ("presets_xml", size);
    ASSERT_NE (data, nullptr);
    // Pins the embedded file to the byte, so any edit to the presets, even to white space, has to
    // update this number.
    EXPECT_EQ (size, 12863);
    EXPECT_TRUE (juce::String::fromUTF8 (data, size).startsWith ("<presets>"));

    const auto m = PP::createParameters();
    // The names contain double quotes and less-than signs, which XML has to escape inside a quoted
    // attribute, so comparing them also checks that they arrive unescaped.
    const char* names[] = { "Default", "01 Hot 12\" 45rpm Maxi <9min", "02 Hot 12\" 33rpm Maxi <14min",
                            "03 Nice 7\" 45rpm <4:30 min", "04 Punk 7\" 33rpm <6min", "05 Pop 12\" LP 33rpm <20min",
                            "06 Super HiFi 12\" 45rpm <14min", "07 Classic 12\" 33rpm <18min" };
    for (int slot = 0; slot < 8; ++slot)
    {
        EXPECT_EQ (m->getPresetName (slot), names[slot]);
        // Only "Default" is a full preset. The partial flag marks the presets that leave some
        // parameters untouched.
        EXPECT_EQ (m->getSlot (slot).partial, slot != 0) << slot;
    }
    // Slot 8 is the first one after the factory slots. Its initial name shows that loading the
    // collection did not run over into the user slots.
    EXPECT_EQ (m->getPresetName (8), "USER001") << "user slots are free";
}

TEST (ProductParameters, StartsWithTheDefaultPresetAsEveryDefault)
{
    const auto m = PP::createParameters();
    EXPECT_EQ (m->getCurrentPreset(), 0);
    for (int i = 0; i < PP::numParameters; ++i)
    {
        const auto& p = m->getParameter (i);
        SCOPED_TRACE (p.getID());
        // The two branches cover 67 named parameters and 11 that "Default" leaves out. Where it
        // names one, its text wins over the table: InputTrim starts at -6.0 although the table
        // says 0.
        if (auto text = presetText (0, p.getID()))
            EXPECT_EQ (p.getText(), *text);
        else
            EXPECT_EQ (p.getValue(), table[i].defaultValue) << "not named: keeps the table's default";
        // Loading "Default" moves the defaults along with the values, so resetting a parameter
        // leads to the preset's value and not to the one in the table.
        EXPECT_EQ (p.getDefault(), p.getValue());
    }
}

class FactoryPreset : public ::testing::TestWithParam<int> {};

TEST_P (FactoryPreset, SetsExactlyItsValuesAndLeavesTheRestAlone)
{
    const int slot = GetParam();
    const auto m = PP::createParameters();

    // A user state that differs from every preset value: the minimum, or the maximum where the minimum
    // is what presets set (switches "Off", "Static", "Brickwall").
    std::vector<double> before;
    // Gives each parameter a starting value that makes a preset's effect, or its absence, visible.
    // WidthActive starts at "On", because "Default" sets "Off", its minimum. InputTrim stays at
    // its minimum of -24, which no preset uses.
    for (int i = 0; i < PP::numParameters; ++i)
    {
        auto& p = m->getParameter (i);
        p.setValue (p.getMinimum(), true);
        // Looks through all eight slots, not just the tested one, so each slot starts from the
        // same state.
        for (int s = 0; s < 8; ++s)
        {
            double x = 0.0;
            // The order of the conditions matters: the text may only be used once it is known to
            // exist, and x only holds a preset value after the text has been read successfully.
            if (auto text = presetText (s, p.getID()); text && p.textToValue (*text, x) && x == p.getMinimum())
                p.setValue (p.getMaximum(), true);
        }
        // Records what the parameter really holds after setValue(), which is what the untouched
        // ones are compared with later.
        before.push_back (p.getValue());
    }

    m->selectPreset (slot, true);

    // Counting guards against a hollow pass: if presetText() stopped finding names, each parameter
    // would take the other branch and could only be seen to be unchanged.
    int named = 0;
    for (int i = 0; i < PP::numParameters; ++i)
    {
        const auto& p = m->getParameter (i);
        SCOPED_TRACE (p.getID());
        const auto text = presetText (slot, p.getID());
        // The presets do contain a Quality text, but selecting one must not change the user's
        // setting, so it is checked together with the parameters that are not named.
        if (text && i != PP::Quality)
        {
            ++named;
            EXPECT_EQ (p.getText(), *text);
            EXPECT_EQ (p.getDefault(), p.getValue()) << "a preset's values become the defaults";
        }
        else
        {
            EXPECT_EQ (p.getValue(), before[(size_t) i]) << "not named by the preset";
        }
    }
    // 67 named by "Default", less the three in notInPartialPresets, less Quality.
    EXPECT_EQ (named, 63) << "partial presets name 64 parameters, and Quality is never taken from one";
}

// The end of the range is excluded, so this runs slots 1 to 7. Slot 0 is not a partial preset and
// has its own test above.
INSTANTIATE_TEST_SUITE_P (ProductParameters, FactoryPreset, ::testing::Range (1, 8),
                          [] (const ::testing::TestParamInfo<int>& tested) { return "Program" + std::to_string (tested.param); });

TEST (ProductParameters, SevenInchPresetKeepsCalibrationAndPlayHeadSettings)
{
    const auto m = PP::createParameters();
    // These values differ from the ones the manager starts with, and they are kept for different
    // reasons. The partial presets do not name the first two, no factory preset names the next
    // two, and Quality is named but never taken over.
    m->getParameter (PP::HostPlayHeadSync).setValue (0, true);
    m->getParameter (PP::CircuitBreaker).setValue (1, true);
    m->getParameter (PP::dBFS_for_0_dB).setValue (-12, true);
    m->getParameter (PP::PPMMeterCalibration).setValue (3, true);
    m->getParameter (PP::Quality).setValue (2, true);

    m->selectPreset (3, true);
    // First shows that the preset was really applied. Without that, the unchanged values below
    // would prove nothing.
    EXPECT_EQ (m->getParameter (PP::DiscDiameterType).getText(), "7");
    EXPECT_DOUBLE_EQ (m->getParameter (PP::DiscDiameterMinMM).getValue(), 97.4);
    EXPECT_DOUBLE_EQ (m->getParameter (PP::DiscDiameterMaxMM).getValue(), 168.3);
    EXPECT_EQ (m->getParameter (PP::HostPlayHeadSync).getValue(), 0);
    EXPECT_EQ (m->getParameter (PP::CircuitBreaker).getValue(), 1);
    EXPECT_EQ (m->getParameter (PP::dBFS_for_0_dB).getValue(), -12);
    EXPECT_EQ (m->getParameter (PP::PPMMeterCalibration).getValue(), 3);
    EXPECT_EQ (m->getParameter (PP::Quality).getValue(), 2);
}

TEST (ProductParameters, OnlyPresetFiveSelectsAPlaybackPickup)
{
    const auto m = PP::createParameters();
    for (int slot = 0; slot < 8; ++slot)
    {
        m->selectPreset (slot, true);
        // Compares two conditions, so it fails both when preset 5 does not select a pickup and
        // when another one does. "Pickup: Midfi" of preset 5 is value 4, while the others use
        // "Lathe: Input".
        EXPECT_EQ (m->getParameter (PP::PickupType).getValueAsInt() >= 2, slot == 5) << slot;
    }
}

TEST (ProductParameters, UnreadablePresetTextLeavesTheSlotsAsInitialised)
{
    // An empty text, an element that is never closed, plain words, and well-formed XML under the
    // wrong root element. The last one holds a preset, which must still not be loaded.
    for (const char* text : { "", "<presets><preset _Name_=\"X\">", "not xml at all", "<notpresets><preset _Name_=\"X\"/></notpresets>" })
    {
        SCOPED_TRACE (text);
        // Starts from the bare table, because createParameters() would already have filled the
        // slots with the real presets. The slots have to be initialised by hand before loading is
        // tried.
        auto m = PP::createParameterTable();
        m->initialisePresetSlots();
        EXPECT_FALSE (PP::loadFactoryPresets (*m, text));
        EXPECT_EQ (m->getPresetName (0), "Default");
        // The names and the flag are those given by initialisePresetSlots(). A successful load
        // would have put "01 Hot ..." here and marked the slot as partial.
        EXPECT_EQ (m->getPresetName (1), "PRST001");
        EXPECT_FALSE (m->getSlot (1).partial);
        // With the real presets this would be 65, so 75 shows that neither value nor default was
        // touched by the failed load.
        EXPECT_EQ (m->getParameter (PP::InitialGrooveWidthUM).getValue(), 75) << "the table's own default";
        EXPECT_EQ (m->getParameter (PP::InitialGrooveWidthUM).getDefault(), 75);
    }
}

// Keeps stored settings from leaking between tests. It cleans before each test, because an earlier
// run may have left files behind, and again afterwards. State managers are local to the test
// bodies, so they are gone before TearDown runs.
struct SnapDefaults : ::testing::Test
{
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    static void clean()
    {
        // The shared configuration is let go before its files are removed, so a later state
        // manager does not carry on with settings from the deleted folder. The whole settings
        // folder is deleted, with everything in it.
        ParamStateManager::releaseSharedConfiguration();
        settingsFolder().deleteRecursively();
    }
};

TEST_F (SnapDefaults, EveryDefaultSpecificationIsAcceptedAndLoads)
{
    ParamStateManager state (PP::createParameters(), "VEK Sulcato ZAN.conf");
    for (const auto& [index, specification] : PP::snapDefaults)
    {
        auto& p = state.getParameter (index);
        SCOPED_TRACE (p.getID());
        // Parsing is checked by itself because its result says whether the specification is valid.
        // Loading then goes through the settings, where the specification is the fallback; the
        // folder was just cleaned, so the fallback is what gets used.
        EXPECT_TRUE (p.parseSnapList (specification)) << specification;
        state.loadSnapSetting (index, specification);
        // Two is the least a list can have once both ends of the range are in it.
        ASSERT_GE (p.getSnapValues().size(), 2u);
        for (double v : p.getSnapValues())
        {
            EXPECT_GE (v, p.getMinimum());
            EXPECT_LE (v, p.getMaximum());
        }
    }

    // Comma lists gain the range ends.
    using V = std::vector<double>;
    EXPECT_EQ (state.getParameter (PP::cm_sec_for_0_dB).getSnapValues(), (V { 5, 7, 8, 10 }));
    EXPECT_EQ (state.getParameter (PP::HPFreq).getSnapValues(), (V { 15, 30, 40, 50, 60, 70, 80, 90 }));
    EXPECT_EQ (state.getParameter (PP::EllipticalHPFreq).getSnapValues(), (V { 40, 60, 80, 120, 160, 240, 320, 500 }));
    // 300 / 5 = 60 steps, plus one for the starting point at 0.
    EXPECT_EQ (state.getParameter (PP::LandUM).getSnapValues().size(), 61u) << "0 to 300 um in steps of 5";
    EXPECT_EQ (state.getParameter (PP::LandUM).getSnapValues()[1], 5.0);
}

TEST_F (SnapDefaults, AStoredSnapListTakesThePlaceOfTheDefault)
{
    ParamStateManager state (PP::createParameters(), "VEK Sulcato ZAN.conf");
    // Has to be stored before the load, which looks for a saved list first. The load is then given
    // a different list as its default, so the result shows which of the two was used.
    ASSERT_TRUE (state.setSetting ("snap", "HPFreq", "20,40,80"));
    state.loadSnapSetting (PP::HPFreq, "15,30,40,50,60,70,80,90");
    // The stored 20, 40 and 80 gain the range ends 15 and 90. Values found only in the default
    // list, such as 30 and 50, must not appear.
    EXPECT_EQ (state.getParameter (PP::HPFreq).getSnapValues(), (std::vector<double> { 15, 20, 40, 80, 90 }));
}

TEST (ProductParameters, MetresConvertToInchesAndMils)
{
    EXPECT_DOUBLE_EQ (metresToInches (0.0254), 1.0);
    EXPECT_DOUBLE_EQ (metresToMils (25.4e-6), 1.0);
    // A mil is a thousandth of an inch, or 25.4 um, so 76.2 um makes 3. The same 3 mil is the
    // imperial groove width for deep lathe defaults.
    EXPECT_DOUBLE_EQ (metresToMils (7.62e-5), 3.0);
}

// The presets live in the product, the disc formats in the disc model: the two must agree.
TEST (DiscFormat, FactoryPresetsCutTheRecordedAreaOfTheirDiscType)
{
    const auto manager = PP::createParameters();
    // One manager serves all slots in turn. That works because each preset sets the disc type and
    // both diameters itself, so nothing is left over from the slot before.
    for (int slot = 0; slot < manager->getFactoryCount(); ++slot)
    {
        manager->selectPreset (slot, true);
        const int type = manager->getParameter (PP::DiscDiameterType).getValueAsInt();
        SCOPED_TRACE (manager->getPresetName (slot));
        // The type is used as an index into the format table, so it is checked first, and a bad
        // one ends the test instead of reading outside the table.
        ASSERT_TRUE (type >= 0 && type < 3);
        // Type 0 is the 7 inch disc with 97.4 to 168.3 mm, and type 2 the 12 inch disc with 106.4
        // to 292.6 mm. No factory preset uses type 1, so that entry is not compared here. Changing
        // a diameter in the presets or in the format table means changing the other as well.
        EXPECT_DOUBLE_EQ (manager->getParameter (PP::DiscDiameterMinMM).getValue(), discFormatDiameters[(size_t) type].inner);
        EXPECT_DOUBLE_EQ (manager->getParameter (PP::DiscDiameterMaxMM).getValue(), discFormatDiameters[(size_t) type].outer);
    }
}
