/*
 * Builds the parameter manager that an instance starts with: it registers the parameters with
 * their IDs, ranges, defaults and flags, sets the timeline properties, and fills the preset slots
 * from an XML collection embedded in the binary. createParameterTable does the first two steps
 * alone; createParameters then initialises the slots and loads the presets. Loading goes from
 * resource bytes to text to parsed XML, and leaves the manager untouched when the text is not a
 * preset collection. Two unit conversions for imperial display stand apart at the end.
 */
#include "product/ProductParameters.h"

#include "BinaryData.h"
#include "framework/BooleanParameter.h"
#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/DistanceParameter.h"
#include "framework/FrequencyParameter.h"
#include "framework/LogDistanceParameter.h"
#include "framework/LogParameter.h"
#include "framework/MeasureUnit.h"
#include "framework/TimeParameter.h"
#include "product/GrooveFollowingRanges.h"

namespace
{
    using P = ProductParameters;

    constexpr juce::uint32 rateDependent = Parameter::sampleRateDependent;

    // These strings are built during static initialisation, so the table must not be created from
    // another file's static initialiser, where they may not exist yet. Choice texts run from the
    // minimum up: Off is 0, On is 1.
    const juce::String offOn ("Off|On");
    const juce::String staticDynamic ("Static|Dynamic");
    const juce::String brickwall ("Brickwall|"); // names the minimum (0 ms) only

    // Takes ownership of p at once, so p must come straight from new and must not be deleted by
    // the caller.
    void add (ParamManager& m, int index, Parameter* p) { m.setParameter (index, std::unique_ptr<Parameter> (p)); }

    void addSwitch (ParamManager& m, int index, const char* id, const char* name, bool on, juce::uint32 flags = 0)
    {
        add (m, index, new BooleanParameter (id, name, {}, on, offOn, flags));
    }

    // The minimum is fixed at 0, so maximum has to be the number of texts minus one: five slopes
    // need 4. A list that starts elsewhere or shows a unit, such as PreviewLookaheadR, is built
    // directly instead.
    void addChoice (ParamManager& m, int index, const char* id, const char* name, int maximum, int defaultValue,
                    const juce::String& choices, juce::uint32 flags = 0)
    {
        add (m, index, new DiscreteParameter (id, name, {}, 0, maximum, defaultValue, choices, flags));
    }

    // Each entry passes its own index, so the order of the lines does not decide a parameter's
    // identity, but every index below numParameters needs one entry here. The ID strings repeat
    // the enum names.
    void addParameters (ParamManager& m)
    {
        addSwitch (m, P::HostPlayHeadSync, "HostPlayHeadSync", "Host Playhead Sync", true);
        add (m, P::HostPlayheadDiscPos, new Parameter ("HostPlayheadDiscPos", "Host Playhead Disc Pos", "%", 0, 100, 0, 2));
        add (m, P::DiscDiameterType, new DiscreteParameter ("DiscDiameterType", "Disc Diameter", "\"", 0, 2, 2, "7|10|12"));
        add (m, P::DiscSpeedRPM, new DiscreteParameter ("DiscSpeedRPM", "DiscSpeed", "RPM", 0, 4, 0, "33 1/3|45|16 2/3|22.5|78", rateDependent));
        // These limits also bound the ranges derived in GrooveFollowingRanges. From 45 to 100 um
        // the width limit's minimum runs from 46 to 101 um, and the fixed pitch's maximum from
        // 22.2 down to 10 lines per mm. An initial width of 149 um or more would leave the width
        // limit no room below its 150 um maximum.
        add (m, P::InitialGrooveWidthUM, new DistanceParameter ("InitialGrooveWidthUM", "Initial Groove Width", micrometres, 45, 100, 75, 0));
        // With the defaults here (initial 75, minimal 55, limit 100) grooveWidthClampMetres first
        // gets 50 - 37.5 = 12.5 um. That is more than 37.5 - 27.5 = 10, so in variable pitch it
        // returns (50 - 27.5) / 2 = 11.25 um.
        add (m, P::MinimalGrooveWidthUM, new DistanceParameter ("MinimalGrooveWidthUM", "Minimal Groove Width", micrometres, 0, 100, 55, 0));
        add (m, P::LandUM, new DistanceParameter ("LandUM", "Land", micrometres, 0, 300, 25, 0));
        add (m, P::MarkPitchMM, new DistanceParameter ("MarkPitchMM", "Marker Pitch", millimetres, 0.1, 10, 0.5, 1));
        add (m, P::MarkLengthSec, new Parameter ("MarkLengthSec", "Marker Length", "sec", 0.5, 10, 2, 1));
        // Counts from 1, so the default 8 is the eighth text, 1/2, the same text that the lathe
        // defaults write.
        add (m, P::PreviewLookaheadR, new DiscreteParameter ("PreviewLookaheadR", "Preview/Lookahead", "rev.", 1, 16, 8,
                                                             "1/16|1/8|3/16|1/4|5/16|3/8|7/16|1/2|9/16|6/10|11/16|3/4|13/16|7/8|15/16|1"));
        add (m, P::dBFS_for_0_dB, new DecibelParameter ("dBFS_for_0_dB", "Reference Level (peak)", "dBFS", -20, 0, -6));
        add (m, P::cm_sec_for_0_dB, new Parameter ("cm_sec_for_0_dB", "Velocity 0 dB (1 kHz peak lateral)", "cm/s", 5, 10, 7, 1));
        add (m, P::PreviewOffset, new DecibelParameter ("PreviewOffset", "Preview Offset", "dB", -3, 12, 0));
        // The range to start with, before any groove width is applied. applyLiveRange lowers the
        // maximum to 13.3 for a 75 um groove; even at 100 um it is 10, so the default of 7 still
        // fits.
        add (m, P::FixedPitchR_mm, new DistanceParameter ("FixedPitchR_mm", "Fixed Pitch", linesPerMillimetre, GrooveFollowingRanges::fixedPitchMinimum,
                                                            GrooveFollowingRanges::fixedPitchMaximumWithoutWidth, 7, 1));
        addSwitch (m, P::FixedPitchMode, "FixedPitchMode", "Fixed Pitch Mode", false);
        add (m, P::DynamicLandControl, new Parameter ("DynamicLandControl", "Dynamic Land Control", "%", -100, 100, 0, 0));

        addSwitch (m, P::ProcessorActive, "ProcessorActive", "Preprocessors Active", true);
        addSwitch (m, P::EllipticalHPActive, "EllipticalHPActive", "EE Active", false);
        add (m, P::EllipticalHPFreq, new FrequencyParameter ("EllipticalHPFreq", "EE Freq", 40, 500, 100));
        // The slope lists differ between the filters, so an index cannot be carried from one to
        // another: 2 means 12 dB/Oct here, 24 for HPSlope and 18 for VelocityLPSlope.
        addChoice (m, P::EllipticalHPSlope, "EllipticalHPSlope", "EE Slope", 4, 2, "3 dB/Oct|6 dB/Oct|12 dB/Oct|18 dB/Oct|24 dB/Oct");
        addChoice (m, P::EllipticalHPType, "EllipticalHPType", "EE Type", 1, 1, staticDynamic);

        addSwitch (m, P::WidthActive, "WidthActive", "Width Active", false);
        // The minimum of 45 holds until applyLiveRange sets it to the initial width plus 1 um. For
        // a 75 um side, toNormalised puts 100 um at log (100 / 76) / log (150 / 76), about 0.40;
        // for a 100 um side the minimum is 101, so 100 is clamped and stored as 0.
        add (m, P::WidthLimit, new LogDistanceParameter ("WidthLimit", "Width Limit", micrometres, 45, GrooveFollowingRanges::widthLimitMaximumUm, 100, 0));
        // The range includes 0, which a logarithmic mapping cannot represent; that end is the one
        // shown as Brickwall.
        add (m, P::WidthAttack, new Parameter ("WidthAttack", "Width Attack", "ms", 0, 10, 0, 1, brickwall, rateDependent));
        add (m, P::WidthRelease, new TimeParameter ("WidthRelease", "Width Release", 1, 2000, 50));

        addSwitch (m, P::ExcursionHPActive, "ExcursionHPActive", "HP Active", false);
        add (m, P::HPFreq, new Parameter ("HPFreq", "HP Freq", "Hz", 15, 90, 30, 0, {}, rateDependent));
        addChoice (m, P::HPSlope, "HPSlope", "HP Slope", 4, 1, "12 dB/Oct|18 dB/Oct|24 dB/Oct|48 dB/Oct|72 dB/Oct");
        addChoice (m, P::HPType, "HPType", "HP Type", 1, 0, staticDynamic);

        addSwitch (m, P::ExcursionActive, "ExcursionActive", "Excursion Active", false);
        // Unlike the width limit's, this range does not follow the groove width. Its lower end has
        // to stay above 0 for the logarithm.
        add (m, P::ExcursionLimit, new LogDistanceParameter ("ExcursionLimit", "Excursion Limit", micrometres, 5, 150, 50, 0));
        add (m, P::ExcursionAttack, new Parameter ("ExcursionAttack", "Excursion Attack", "ms", 0, 10, 0, 1, brickwall, rateDependent));
        add (m, P::ExcursionRelease, new TimeParameter ("ExcursionRelease", "Excursion Release", 1, 2000, 50));

        addSwitch (m, P::VelocityLPActive, "VelocityLPActive", "LP Active", false);
        add (m, P::VelocityLPFreq, new FrequencyParameter ("VelocityLPFreq", "LP Freq", 10000, 35000, 17000));
        addChoice (m, P::VelocityLPSlope, "VelocityLPSlope", "LP Slope", 5, 2, "6 dB/Oct|12 dB/Oct|18 dB/Oct|24 dB/Oct|48 dB/Oct|72 dB/Oct");
        addChoice (m, P::VelocityLPType, "VelocityLPType", "LP Type", 1, 0, staticDynamic);

        addSwitch (m, P::VelocityActive, "VelocityActive", "Velocity Active", false);
        add (m, P::VelocityLimit, new LogParameter ("VelocityLimit", "Velocity Limit", "cm/s", 2.5, 105, 40, 1));
        add (m, P::VelocityAttack, new Parameter ("VelocityAttack", "Velocity Attack", "ms", 0, 10, 0, 1, brickwall, rateDependent));
        add (m, P::VelocityRelease, new TimeParameter ("VelocityRelease", "Velocity Release", 1, 2000, 10));

        // In this group only LatheGain, LatheWidth and the two disc diameters are listed in
        // perSideParameterIndexes; the others are shared by all sides.
        add (m, P::InputTrim, new DecibelParameter ("InputTrim", "Input Trim", "dB", -24, 0, 0));
        addSwitch (m, P::LatheActive, "LatheActive", "Lathe Active", true);
        add (m, P::LatheGain, new DecibelParameter ("LatheGain", "Lathe Gain", "dB", -24, 24, 0));
        add (m, P::LatheWidth, new Parameter ("LatheWidth", "Lathe Width", "%", 0, 200, 100, 1));
        addChoice (m, P::LatheMeterPitchType, "LatheMeterPitchType", "Meter Pitch", 1, 0, "Lines|Distance");
        addChoice (m, P::LatheLevelMeterType, "LatheLevelMeterType", "Meter Type", 1, 1, "Digital|Analog");
        add (m, P::PreviewOffsetLat, new DecibelParameter ("PreviewOffsetLat", "Pitch System Trim L", "dB", -6, 6, 0));
        add (m, P::PreviewOffsetVert, new DecibelParameter ("PreviewOffsetVert", "Pitch System Trim V", "dB", -6, 6, 0));
        // The two diameter ranges do not meet (at most 120 mm here, at least 150 mm below), so the
        // minimum stays under the maximum at every setting without a cross-check.
        add (m, P::DiscDiameterMinMM, new DistanceParameter ("DiscDiameterMinMM", "Disc Diameter Min", millimetres, 80, 120, 106.4, 1));
        add (m, P::DiscDiameterMaxMM, new DistanceParameter ("DiscDiameterMaxMM", "Disc Diameter Max", millimetres, 150, 300, 292.6, 1));
        add (m, P::PPMMeterCalibration, new DecibelParameter ("PPMMeterCalibration", "PPM Meter Calibration", "dB", -12, 12, 0));
        add (m, P::VUMeterCalibration, new DecibelParameter ("VUMeterCalibration", "VU Meter Calibration", "dB", -12, 12, 0));

        // None of the pickup parameters is in perSideParameterIndexes, so switching sides has no
        // stored side value for them.
        addChoice (m, P::PickupType, "PickupType", "Pickup Type", 4, 0,
                   "Lathe: Input|Lathe: Feedbk|Pickup: Hifi|Pickup: Club|Pickup: Midfi", rateDependent);
        addSwitch (m, P::PickupDelta, "PickupDelta", "Pickup Delta", false);
        addSwitch (m, P::PickupWearActive, "PickupWearActive", "Wear Active", true);
        add (m, P::PickupWearAmount, new Parameter ("PickupWearAmount", "Wear Amount", "%", 0, 100, 10, 0));
        addSwitch (m, P::PickupDustActive, "PickupDustActive", "Dust Active", true);
        add (m, P::PickupDustLevel, new DecibelParameter ("PickupDustLevel", "Dust Level", "dB", -20, 20, 0));
        add (m, P::PickupCrackleAmount, new Parameter ("PickupCrackleAmount", "Crackle Amount", "%", 0, 100, 10, 0));
        add (m, P::PickupClicksAmount, new Parameter ("PickupClicksAmount", "Clicks Amount", "%", 0, 100, 10, 0));
        addSwitch (m, P::PickupNoiseActive, "PickupNoiseActive", "Noise Active", true);
        add (m, P::PickupNoiseLevel, new DecibelParameter ("PickupNoiseLevel", "Noise Level", "dB", -20, 20, 0));
        addChoice (m, P::PickupRIAADecode, "PickupRIAADecode", "RIAA Decoder", 2, 0, "Normal|Placement|Velocity");
        addSwitch (m, P::PickupTrackingAngleAuto, "PickupTrackingAngleAuto", "Auto Tracking Angle", true);
        add (m, P::PickupTrackingAngleValue, new Parameter ("PickupTrackingAngleValue", "Manual Tracking Angle", "deg.", -6, 6, 0, 1));
        addSwitch (m, P::PickupDefectActive, "PickupDefectActive", "Defects Active", true);

        addSwitch (m, P::LimiterDelta, "LimiterDelta", "Limiter Delta", false);
        addSwitch (m, P::MonitorELGain, "MonitorELGain", "EL Gain", true);
        add (m, P::LacquerUnevenness, new Parameter ("LacquerUnevenness", "Lacquer Unevenness", "%", 0, 100, 0, 1));
        addChoice (m, P::ImperialDistances, "ImperialDistances", "Imperial Distances", 1, 0, "Metric|Imperial", Parameter::metaParameter);
        addSwitch (m, P::SafetyBandwidth, "SafetyBandwidth", "Safety 19 kHz filter", false);
        addChoice (m, P::CircuitBreaker, "CircuitBreaker", "Virtual Circuit Breaker", 2, 0, "Off|Indication|Action");
        addChoice (m, P::Quality, "Quality", "Quality", 2, 1, "Eco|Precise|Insane", Parameter::notInPresets);
        // Carries noUndo alone, while MasterBypass below also has notStored and bypassParameter.
        // They are separate parameters, so their flags should not be merged.
        addSwitch (m, P::Bypass, "Bypass", "Bypass", false, Parameter::noUndo);
        addSwitch (m, P::AutomatedPlayhead, "AutomatedPlayhead", "Automated Playhead", false);
        add (m, P::AutomatedPlayheadPosition, new Parameter ("AutomatedPlayheadPosition", "Automated Position", "30 min.", 0, 1, 0, 6, {},
                                                             Parameter::notStored));
        addSwitch (m, P::MasterBypass, "MasterBypass", "MasterBypass", false,
                   Parameter::noUndo | Parameter::notStored | Parameter::bypassParameter);
    }
}

std::unique_ptr<ParamManager> ProductParameters::createParameterTable()
{
    auto manager = std::make_unique<ParamManager> (numParameters, factoryPresetCount, userPresetCount);
    addParameters (*manager);

    // The stored time texts ("%d:%02d:%02d.%03d") of a project that runs from 0 s to 1 s, no markers.
    manager->setProperty (projectBeginProperty, "0:00:00.000");
    manager->setProperty (projectEndProperty, "0:00:01.000");
    manager->setProperty (markersProperty, {});
    return manager;
}

std::unique_ptr<ParamManager> ProductParameters::createParameters()
{
    auto manager = createParameterTable();
    // Has to come before loading: the slots need their initial content in case the collection is
    // rejected, and initialising afterwards would replace the presets just loaded.
    manager->initialisePresetSlots();
    loadFactoryPresets (*manager);
    return manager;
}

juce::String ProductParameters::getFactoryPresetsText()
{
    int size = 0;
    const char* data = BinaryData::getNamedResource ("presets_xml", size);
    // The generated lookup returns null for an unknown name. The empty text returned then fails to
    // parse, so a missing resource ends as a rejected collection, not as a crash.
    if (data == nullptr || size <= 0)
        return {};
    return juce::String::fromUTF8 (data, size);
}

void ProductParameters::loadFactoryPresets (ParamManager& manager)
{
    // The result is dropped on purpose of the signature: on failure the slots simply keep their
    // initial content.
    loadFactoryPresets (manager, getFactoryPresetsText());
}

bool ProductParameters::loadFactoryPresets (ParamManager& manager, const juce::String& presetsXml)
{
    const auto collection = juce::parseXML (presetsXml);
    // parseXML gives null for malformed text. Both tests run before the manager is touched, and
    // the tag's case is ignored, so "Presets" passes too. True therefore means that the root
    // element was accepted; the entries inside are not checked here.
    if (collection == nullptr || ! collection->getTagName().equalsIgnoreCase ("presets"))
        return false;
    manager.loadPresetsXml (*collection);
    return true;
}

// An inch is 2.54 cm, so 0.3 m gives 30 / 2.54, about 11.81.
double metresToInches (double metres) { return metres * 100.0 / 2.54; }
// A mil is a thousandth of an inch, 25.4 um, so 7.62e-5 m gives 76.2 / 25.4 = 3.
double metresToMils (double metres) { return metres * 1.0e6 / 25.4; }
