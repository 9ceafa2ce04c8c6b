#include "product_editor/MeterColourZones.h"
#include "tests/product_editor/MeterTestKit.h"
#include "ui/Palette.h"

#include <gtest/gtest.h>

namespace
{
    struct Case
    {
        const char* zones;
        float value;
        juce::uint32 expected; ///< ARGB; blends compared within one step per channel
    };

    // The editor's five zone records, as its owner builds them.
    const MeterColourZones& zonesNamed (const juce::String& name)
    {
        static const MeterColourZones temperature (40, 80, 80, 100, Palette::white, Palette::white, Palette::pink);
        static const MeterColourZones current (0.55f, 0.9f, 0.9f, 1.5f, Palette::white, Palette::white, Palette::pink);
        static const MeterColourZones snr (-26, -23, -23, -20, Palette::white, Palette::white, Palette::peach);
        static const MeterColourZones thd (-26, -23, -23, -20, Palette::white, Palette::white, Palette::peach);
        static const MeterColourZones stereo (-0.5f, -0.1f, 0.1f, 0.5f, Palette::pink, Palette::skyBlue, Palette::skyBlue);
        static const MeterColourZones allEqual (1, 1, 1, 1, juce::Colours::red, juce::Colours::lime, juce::Colours::blue);
        if (name == "temperature") return temperature;
        if (name == "current") return current;
        if (name == "snr") return snr;
        if (name == "thd") return thd;
        if (name == "stereo") return stereo;
        return allEqual;
    }
}

TEST (MeterColourZonesTest, MapsValuesThroughZonesAndBlendsIncludingEqualThresholds)
{
    const Case cases[] = {
        { "temperature", -10.0f, 0xffffffff },
        { "temperature", 80.0f, 0xffffffff },   // the empty low-to-mid blend ends in mid
        { "temperature", 90.0f, 0xfffec7da },   // half-way from white to pink
        { "temperature", 100.0f, 0xfffe8fb5 },  // the blend's end is the high colour
        { "temperature", 250.0f, 0xfffe8fb5 },
        { "current", 0.55f, 0xffffffff },
        { "current", 1.2f, 0xfffec7da },
        { "current", 1.6f, 0xfffe8fb5 },
        { "snr", -23.0f, 0xffffffff },
        { "snr", -21.5f, 0xfffee5c7 },          // half-way from white to peach
        { "snr", -19.0f, 0xfffecb8f },
        { "thd", -60.0f, 0xffffffff },
        { "stereo", -1.0f, 0xfffe8fb5 },
        { "stereo", -0.3f, 0xffc4a4ce },        // half-way from pink to sky blue
        { "stereo", 0.0f, 0xff8bb9e7 },
        { "stereo", 0.4f, 0xff8bb9e7 },
        { "stereo", 2.0f, 0xff8bb9e7 },
        { "allEqual", 1.0f, 0xffff0000 },       // at the one threshold: low, no blend divides by zero
        { "allEqual", 1.001f, 0xff0000ff },
        { "allEqual", 0.0f, 0xffff0000 },
    };
    for (const auto& c : cases)
    {
        const auto colour = zonesNamed (c.zones).colourAt (c.value);
        EXPECT_TRUE (metertest::nearColour (colour, juce::Colour (c.expected)))
            << c.zones << " at " << c.value << ": " << colour.toDisplayString (true) << " expected " << juce::Colour (c.expected).toDisplayString (true);
    }
}
