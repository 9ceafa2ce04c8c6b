#pragma once

#include "product_editor/GenericMeter.h"

#include <optional>

/** What the product editor tells each lathe meter for the current unit system and pitch meter type: caption,
    unit, full scale, warning level, channel count and scale marks. Built as a record first so that the tables
    can be read without a meter; `applyMeterCaption` hands a record to a meter in the meters' expected order.

    Mark positions are on the meter's value axis (µm for width and pitch, cm/s for velocity); in the Lines
    pitch type the meter is still fed µm and only its marks and unit speak grooves. Labels are integers as
    integers, other values as decimals without trailing zeros. */
enum class LatheMeterKind { width, pitch, velocity, temperature, thd, snr, currentL, currentR, other };

struct LatheMeterCaption
{
    juce::String caption, unit;
    /** Unset optionals are left as the meter has them. */
    std::optional<bool> stereo;
    std::optional<float> maximum, warning, maximumAndWarning;
    bool hasScale = false;
    juce::Array<float> minorMarks, majorMarks, labelPositions;
    juce::StringArray labelTexts;
    float scaleMin = 0.0f, scaleMax = 0.0f;
    /** The pitch meter shows "..." for the value 1000 (a zero pitch). */
    bool ellipsisForThousand = false;
    /** The temperature box takes the editor's temperature colour zones. */
    bool temperatureZones = false;
};

/** The record for a meter; `other` (stereo meter, output boxes) has nothing set. pitchType: 0 Lines,
    1 Distance (any other value reads as Distance). */
LatheMeterCaption latheMeterCaption (LatheMeterKind, bool imperial, int pitchType);

/** Applies the record, in the order caption and unit, channels, maximum, warning, maximum-and-warning,
    scale marks, value text, colour zones; then repaints. temperatureZones is the editor's record (not
    copied). */
void applyMeterCaption (GenericMeter&, const LatheMeterCaption&, const MeterColourZones* temperatureZones);

/** The stereo meter's scale: marks n / 10 for n = -10..10, multiples of 10 major with labels "-1", "0",
    "1", other even n minor; for setScaleMarksAutoRange. */
struct StereoMeterMarks
{
    juce::Array<float> minorMarks, majorMarks, labelPositions;
    juce::StringArray labelTexts;
};
StereoMeterMarks stereoMeterMarks();
