/*
 * Checks that the inverted and gain reduction sliders paint the common rotary body and differ in
 * where the value arc starts. Each paint is turned into a list of fills, and the list from
 * drawRotarySlider is compared with the one from a direct drawRotaryBody call that names the
 * expected origin. A third paint without an arc then gives the number of fills the arc adds.
 */
#include "tests/ui/LookTestKit.h"
#include "ui/LookAndFeelGRSlider.h"
#include "ui/LookAndFeelInvertedSlider.h"

using namespace looktest;

namespace
{
    struct KnobStylesTest : testsupport::GuiTest, ::testing::WithParamInterface<float>
    {
        // GoogleTest sets the parameter before it constructs the fixture, so a member initialiser
        // may already read it.
        const float s = GetParam();
    };

    /** The recorded fills of one paint call. */
    template <typename Paint>
    std::vector<RecordingGraphicsContext::Operation> fillsOf (Paint&& paint)
    {
        RecordingGraphicsContext recorder;
        {
            juce::Graphics g (recorder);
            paint (g);
        }
        // The recorder hands out pointers to its operations and ends with this function, so the
        // operations are copied before it returns.
        std::vector<RecordingGraphicsContext::Operation> result;
        for (auto* op : recorder.fills())
            result.push_back (*op);
        return result;
    }

    // Order counts, because later fills cover earlier ones. Paths and colours are compared;
    // strokes and text are not in these lists.
    bool sameFills (const std::vector<RecordingGraphicsContext::Operation>& a, const std::vector<RecordingGraphicsContext::Operation>& b)
    {
        if (a.size() != b.size())
            return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (! RecordingGraphicsContext::samePath (a[i].path, b[i].path) || a[i].fill.colour != b[i].fill.colour)
                return false;
        return true;
    }
}

TEST_P (KnobStylesTest, EachStyleDrawsTheBodyFromItsOriginIgnoringJucesAngles)
{
    LookAndFeelInvertedSlider inverted;
    LookAndFeelGRSlider gainReduction;
    inverted.scale = gainReduction.scale = s;

    juce::Slider slider ("Thresh");
    // With a range of 0 to 1 the value equals its proportion, so 0.5 is exactly the centre.
    slider.setRange (0.0, 1.0);

    struct Style
    {
        const char* name;
        LookAndFeelCustom* lookAndFeel;
        ArcOrigin origin;
        // The value that coincides with the origin, where the arc has no length: the maximum for
        // the inverted style and the middle for gain reduction.
        double valueWithoutArc;
    };
    for (const auto& style : { Style { "inverted", &inverted, fromMaximum, 1.0 }, Style { "gain reduction", &gainReduction, fromCentre, 0.5 } })
    {
        SCOPED_TRACE (style.name);
        for (double value : { 0.0, 0.5, 1.0 })
        {
            slider.setValue (value, juce::dontSendNotification);
            // The position 0.9 and the angles -1 and 7 do not fit the slider's value. As the
            // direct call below receives none of them, equal fills show that they have no effect.
            const auto drawn = fillsOf ([&] (juce::Graphics& g) { style.lookAndFeel->drawRotarySlider (g, 3, 4, 90, 80, 0.9f, -1.0f, 7.0f, slider); });
            const auto body = fillsOf ([&] (juce::Graphics& g) { style.lookAndFeel->drawRotaryBody (g, 3, 4, 90, 80, slider, style.origin); });
            EXPECT_TRUE (sameFills (drawn, body)) << "value " << value;

            // The value arc is two pie segments on top of the body drawn without one.
            const auto withoutArc = fillsOf ([&] (juce::Graphics& g) { style.lookAndFeel->drawRotaryBody (g, 3, 4, 90, 80, slider, -1); });
            EXPECT_EQ (drawn.size(), withoutArc.size() + (value == style.valueWithoutArc ? 0 : 2)) << "value " << value;
        }
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, KnobStylesTest, scales, scaleName);
