/*
 * Checks how LookAndFeelCustom paints button bodies and their text, rotary knobs and recessed
 * panels, layer by layer. A fixture holds the look, set to the scale under test, and a
 * RecordingGraphicsContext that stands behind an ordinary juce::Graphics. Each test clears the
 * recorder, calls one painter, and then compares the recorded operations with tables of
 * rectangles, colours or pie paths. Operations are addressed by index, so inserting, dropping or
 * reordering a layer in a painter shifts the expectations here. Tables with one entry per scale
 * are indexed through scaleIndex.
 */
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/LookAndFeelCustom.h"

#include <array>
#include <optional>

using testsupport::RecordingGraphicsContext;
using Kind = RecordingGraphicsContext::Kind;
using Rect = juce::Rectangle<float>;

namespace
{
    // ButtonBodyTest, KnobTest and RecessedPanelTest are aliases of this one fixture. The aliases
    // give each group its own suite name, and with it its own INSTANTIATE_TEST_SUITE_P.
    struct PainterTest : testsupport::GuiTest, ::testing::WithParamInterface<float>
    {
        void SetUp() override { lookAndFeel.scale = s; }

        // GoogleTest sets the parameter before it constructs the fixture, so GetParam can be used
        // in this initialiser, and s is ready when SetUp copies it into the look.
        const float s = GetParam();
        LookAndFeelCustom lookAndFeel;
        // The recorder keeps collecting across draws within a test, so a loop must clear it before
        // each draw or the indices below would refer to earlier operations.
        RecordingGraphicsContext recorder;
    };

    std::string scaleName (const ::testing::TestParamInfo<float>& info)
    {
        // GoogleTest accepts only letters, digits and underscores in parameter names, so the scale
        // is turned into a whole percentage: 1.25 becomes scale125, with no decimal point.
        return "scale" + std::to_string ((int) std::lround (info.param * 100.0f));
    }

    int scaleIndex (float s)
    {
        // Exact comparison works because 1 and 1.25 have exact float values. Any scale other than
        // these two gets index 2, so a new one must be added here and in the tables.
        return s == 1.0f ? 0 : s == 1.25f ? 1 : 2;
    }

    /** A fill's (top, bottom) colours: a vertical gradient's two ends, or the solid colour twice. */
    std::pair<juce::Colour, juce::Colour> ends (const RecordingGraphicsContext::Operation& op)
    {
        // Only the first and last stops of a gradient are returned. A change to a stop in between
        // would not show up in comparisons made through this helper.
        if (! op.fill.isGradient)
            return { op.fill.colour, op.fill.colour };
        return { op.fill.gradient.getColour (0), op.fill.gradient.getColour (op.fill.gradient.getNumColours() - 1) };
    }

    // JUCE measures these angles clockwise from twelve o'clock, so -140 to 140 degrees leaves the
    // gap at the bottom. The last argument is the inner radius as a proportion of the outer one.
    juce::Path pie (Rect area, float fromDegrees, float toDegrees, float inner)
    {
        juce::Path p;
        p.addPieSegment (area, juce::degreesToRadians (fromDegrees), juce::degreesToRadians (toDegrees), inner);
        return p;
    }
}

//==============================================================================
using ButtonBodyTest = PainterTest;

TEST_P (ButtonBodyTest, LayersShadowsAndPressedFace)
{
    // R0..R4 of a 120 x 40 button, up, per scale.
    const std::array<std::array<Rect, 5>, 3> upLayers { {
        { { { 2, 2, 114, 33 }, { 2.5f, 1.5f, 113, 32 }, { 2, 2, 114, 31 }, { 3, 3, 112, 29 }, { 4, 4, 110, 27 } } },
        { { { 2, 2, 113, 32 }, { 2.5f, 1.5f, 112, 31 }, { 2, 2, 113, 29.25f }, { 3.25f, 3.25f, 110.5f, 26.75f }, { 4.5f, 4.5f, 108, 24.25f } } },
        { { { 3, 3, 111, 30 }, { 3.5f, 2.5f, 110, 29 }, { 3, 3, 111, 26.5f }, { 4.5f, 4.5f, 108, 23.5f }, { 6, 6, 105, 20.5f } } },
    } };
    // The corner sizes, unlike the rectangles, are the same at each scale.
    const float corners[] = { 6, 6, 4, 4, 3 };
    const auto& up = upLayers[(size_t) scaleIndex (s)];

    // Each state below differs from "up" in a single flag, so a failure points at the flag
    // responsible.
    struct State
    {
        const char* name;
        bool down, enabled, on;
    };
    for (const auto& state : { State { "up", false, true, false }, State { "down", true, true, false },
                               State { "disabled", false, false, false }, State { "on", false, true, true } })
    {
        SCOPED_TRACE (state.name);
        juce::TextButton button ("Cut");
        button.setBounds (0, 0, 120, 40);
        button.setEnabled (state.enabled);
        button.setToggleState (state.on, juce::dontSendNotification);

        recorder.clear();
        {
            juce::Graphics g (recorder);
            lookAndFeel.drawButtonBackground (g, button, {}, false, state.down);
        }

        // Order: layer 0, shadow, layer 1, shadow, layers 2..4.
        const auto& ops = recorder.operations();
        // Five layers plus two shadows make seven operations. The shadows are recorded as mask
        // fills, which is how they are told apart from the rounded rectangles.
        ASSERT_EQ (ops.size(), 7u);
        EXPECT_EQ (ops[1].kind, Kind::maskFill);
        EXPECT_EQ (ops[3].kind, Kind::maskFill);

        // Maps layer numbers to operation indices, skipping the shadows at 1 and 3.
        const size_t layerOp[] = { 0, 2, 4, 5, 6 };
        std::array<Rect, 5> layers;
        for (int i = 0; i < 5; ++i)
        {
            const auto& op = ops[layerOp[i]];
            ASSERT_TRUE (op.roundedRect) << "layer " << i;
            layers[(size_t) i] = op.roundedRect->area;
            EXPECT_FLOAT_EQ (op.roundedRect->cornerWidth, corners[i]) << "layer " << i;
            // A gradient must run exactly from the top to the bottom of its own layer. If it
            // stayed put while the layer moved, the pressed face would show shifted colours.
            if (op.fill.isGradient)
            {
                EXPECT_EQ (op.fill.gradient.point1, juce::Point<float> (0, layers[(size_t) i].getY())) << "layer " << i;
                EXPECT_EQ (op.fill.gradient.point2, juce::Point<float> (0, layers[(size_t) i].getBottom())) << "layer " << i;
            }
        }

        // The face (layers 1..4) moves down by s while the button is down; the rest stays.
        const float d = state.down ? s : 0.0f;
        EXPECT_EQ (layers[0], up[0]);
        // Layer 1 moves only its top edge and keeps its bottom. At scale 1.25, y goes from 1.5 to
        // 2.75 and the height from 31 to 29.75, so the bottom remains at 32.5. Layers 2 to 4 move
        // as a whole.
        EXPECT_EQ (layers[1], up[1].withY (up[1].getY() + d).withHeight (up[1].getHeight() - d));
        for (size_t i = 2; i < 5; ++i)
            EXPECT_EQ (layers[i], up[i].translated (0, d)) << "layer " << i;

        // Pressing shortens the shadow's vertical offset from 2, 3 or 3 pixels to 1; the
        // horizontal offset is 1 at each of the three scales.
        const juce::Point<int> offset ((int) s, state.down ? (int) s : (int) (2.5f * s));
        for (size_t i : { (size_t) 1, (size_t) 3 })
        {
            // Both shadows are cast by layer 1, even the one drawn before it. At scale 1 and up,
            // (2.5, 1.5, 113, 32) grows to whole pixels (2, 1, 114, 33), moves by (1, 2) and
            // expands by 3 to (0, 0, 120, 39).
            EXPECT_EQ (ops[i].bounds, (layers[1].getSmallestIntegerContainer() + offset).expanded (3).toFloat());
            EXPECT_EQ (ops[i].fill.colour, juce::Colour (state.enabled ? 0x26000000 : 0x03000000));
        }

        EXPECT_EQ (ends (ops[0]), std::make_pair (juce::Colour (0x48000000), juce::Colour (0x48000000)));
        // Up, down and disabled share one colour table: pressing changes only geometry, and
        // disabling only the shadow's alpha. For "on", just the lower ends of layers 1 and 2 are
        // compared.
        if (state.on)
        {
            // Sky blue darkened to 2.2ths and desaturated gives the base 0xff475869; on: stronger layers 1 and 2.
            EXPECT_EQ (ends (ops[2]).second, juce::Colour (0xff354657));
            EXPECT_EQ (ends (ops[4]).second, juce::Colour (0xff617283));
        }
        else
        {
            // Grey 0xff707070 darkens to the base 0xff323232.
            const std::pair<juce::uint32, juce::uint32> expected[] = { { 0xff2e2e2e, 0xff2d2d2d }, { 0xff505050, 0xff3c3c3c },
                                                                        { 0xff3e3e3e, 0xff272727 }, { 0xff363636, 0xff2e2e2e } };
            for (size_t i = 0; i < 4; ++i)
                EXPECT_EQ (ends (ops[layerOp[i + 1]]), std::make_pair (juce::Colour (expected[i].first), juce::Colour (expected[i].second)))
                    << "layer " << i + 1;
        }
    }
}

TEST_P (ButtonBodyTest, TextShadowAndPressOffset)
{
    juce::TextButton button ("Load");
    button.setBounds (0, 0, 120, 40);

    // The lambda returns the runs by value, so idle can still be compared with down after later
    // calls have cleared the recorder.
    const auto draw = [&] (bool highlighted, bool down)
    {
        recorder.clear();
        juce::Graphics g (recorder);
        lookAndFeel.drawButtonText (g, button, highlighted, down);
        return recorder.glyphRuns();
    };

    const auto idle = draw (false, false);
    ASSERT_EQ (idle.size(), 2u);
    EXPECT_EQ (idle[0].fill.colour, juce::Colour (0x26000000));
    EXPECT_EQ (idle[1].fill.colour, juce::Colour (0x59999999));
    EXPECT_EQ (idle[1].typefaceStyle, "Bold");
    EXPECT_FLOAT_EQ (idle[1].height, 15.0f * s);
    EXPECT_EQ (idle[1].text(), "Load");
    // The shadow is the same text moved by (1, 1), checked glyph by glyph, and it is drawn first
    // so that the text covers it.
    for (size_t i = 0; i < idle[1].positions.size(); ++i)
        EXPECT_EQ (idle[0].positions[i], idle[1].positions[i] + juce::Point<float> (1, 1));

    const auto hover = draw (true, false);
    ASSERT_EQ (hover.size(), 1u);
    EXPECT_EQ (hover[0].fill.colour, juce::Colour (0xe6999999));

    const auto down = draw (true, true);
    ASSERT_EQ (down.size(), 1u);
    EXPECT_EQ (down[0].fill.colour, juce::Colour (0xfff0f0f0));
    // The expected drop in the baseline is 2 - 1 = 1 pixel at scale 1 and 3 - 1 = 2 at 1.25 and
    // 1.5, since 2.5 s is truncated before the subtraction.
    EXPECT_FLOAT_EQ (down[0].positions[0].y - idle[1].positions[0].y, (float) ((int) (2.5f * s) - 1));

    // A disabled button keeps its shadow even when the mouse is over it.
    button.setEnabled (false);
    EXPECT_EQ (draw (true, false).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P (Scales, ButtonBodyTest, ::testing::Values (1.0f, 1.25f, 1.5f), scaleName);

//==============================================================================
using KnobTest = PainterTest;

TEST_P (KnobTest, ValueArcFromEachOriginAndPointer)
{
    const int g4 = (int) (4.5f * s);
    // The margin g4 is 4, 5 or 6 pixels, which makes the ring 72, 70 or 68 wide inside the 80 x 80
    // knob.
    const Rect outer ((float) g4, (float) g4, (float) (80 - 2 * g4), (float) (80 - 2 * g4));

    struct Case
    {
        int origin;
        double value;
        std::optional<std::pair<float, float>> arc; // degrees
    };
    // The arc runs from the origin's angle to the value's angle, value x 280 - 140. Its ends are
    // stored in that order, so from the maximum it goes backwards, 140 to 0 at value 0.5. No arc
    // is drawn when the value sits on the origin, nor for the origin 7, which is none of the three
    // named ones.
    const Case cases[] = {
        { fromMinimum, 0.0, {} },           { fromMinimum, 0.5, { { -140, 0 } } }, { fromMinimum, 1.0, { { -140, 140 } } },
        { fromMaximum, 0.0, { { 140, -140 } } }, { fromMaximum, 0.5, { { 140, 0 } } }, { fromMaximum, 1.0, {} },
        { fromCentre, 0.0, { { 0, -140 } } },  { fromCentre, 0.5, {} },           { fromCentre, 1.0, { { 0, 140 } } },
        { 7, 0.5, {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE ("origin " + std::to_string (c.origin) + ", value " + std::to_string (c.value));
        juce::Slider knob ("Gain");
        knob.setRange (0.0, 1.0);
        knob.setValue (c.value, juce::dontSendNotification);
        knob.setBounds (0, 0, 80, 80);

        recorder.clear();
        {
            juce::Graphics g (recorder);
            lookAndFeel.drawRotaryBody (g, 0, 0, 80, 80, knob, c.origin);
        }
        const auto fills = recorder.fills();
        // Shadow, face, face rim light, track, [arc, arc glow], pointer, pointer glow, rim light.
        ASSERT_EQ (fills.size(), c.arc ? 9u : 7u);
        EXPECT_TRUE (RecordingGraphicsContext::samePath (fills[3]->path, pie (outer, -140, 140, 0.87f)));
        EXPECT_EQ (fills[3]->fill.colour, lookAndFeel.findColour (juce::Slider::trackColourId));

        if (c.arc)
        {
            EXPECT_TRUE (RecordingGraphicsContext::samePath (fills[4]->path, pie (outer, c.arc->first, c.arc->second, 0.87f)));
            // The arc's colour must differ from the pointer's, which is the plain fill colour, so
            // that the two remain distinguishable where they meet.
            EXPECT_NE (fills[4]->fill.colour, lookAndFeel.findColour (juce::Slider::rotarySliderFillColourId));
            EXPECT_TRUE (fills[5]->fill.isGradient && fills[5]->fill.gradient.isRadial);
        }

        const auto v = (float) c.value * 280.0f;
        // Without the arc and its glow, the pointer moves up from index 6 to 4.
        const auto& pointer = *fills[c.arc ? 6 : 4];
        // The pointer is 8 degrees wide around the value's angle and is cut off at the ends of the
        // track: -140 to -136 at value 0, -4 to 4 at 0.5, and 136 to 140 at 1.
        EXPECT_TRUE (RecordingGraphicsContext::samePath (pointer.path, pie (outer, std::max (-140.0f, v - 144.0f), std::min (140.0f, v - 136.0f), 0.87f)));
        EXPECT_EQ (pointer.fill.colour, lookAndFeel.findColour (juce::Slider::rotarySliderFillColourId));
    }
}

TEST_P (KnobTest, NameSitsAboveTheCentreAndALineFeedRaisesItFurther)
{
    // Both truncations go towards zero. At scale 1.25, -9.375 becomes -9, then -8.5 x 1.25 =
    // -10.625 becomes -10, and 40 - 10 = 30. Rounding either step would move the name by a pixel.
    const int baseline[] = { 34, 30, 25 }; // y' + m/2 + int ((int (-7.5 s) + 0.5) s)

    for (const juce::String name : { "Gain", "Gain\nLeft" })
    {
        juce::Slider knob (name);
        knob.setRange (0.0, 1.0);
        recorder.clear();
        {
            juce::Graphics g (recorder);
            lookAndFeel.drawRotaryBody (g, 0, 0, 80, 80, knob, fromMinimum);
        }
        const auto runs = recorder.glyphRuns();
        ASSERT_EQ (runs.size(), 1u);
        EXPECT_EQ (runs[0].typefaceStyle, "Bold");
        EXPECT_FLOAT_EQ (runs[0].height, 17.0f * s);
        EXPECT_EQ (runs[0].fill.colour, lookAndFeel.findColour (juce::Slider::thumbColourId));

        // The raise is 24, 30 or 36 pixels. The name is still one glyph run, centred on the width
        // of the whole string, line feed included.
        const int raise = name.containsChar ('\n') ? (int) (24.5f * s) : 0;
        EXPECT_FLOAT_EQ (runs[0].positions[0].y, (float) (baseline[scaleIndex (s)] - raise));
        const auto width = runs[0].font.getStringWidthFloat (name);
        EXPECT_NEAR (runs[0].positions[0].x, 40.0f - width / 2.0f, 0.5f);
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, KnobTest, ::testing::Values (1.0f, 1.25f, 1.5f), scaleName);

//==============================================================================
using RecessedPanelTest = PainterTest;

TEST_P (RecessedPanelTest, EightLayersDimmedWhenDisabled)
{
    // Layers 0 to 4 ignore the scale; layers 5 and 6 follow it. Layer 5 is (3 s, 3 s, 200 - 8 s,
    // 100 - 7 s), and layer 6 is inset by 4 s on each side.
    const Rect layer5[] = { { 3, 3, 192, 93 }, { 3.75f, 3.75f, 190, 91.25f }, { 4.5f, 4.5f, 188, 89.5f } };
    const Rect layer6[] = { { 4, 4, 192, 92 }, { 5, 5, 190, 90 }, { 6, 6, 188, 88 } };
    const int shadowRadius[] = { 6, 8, 9 };
    const int i = scaleIndex (s);

    struct Layer
    {
        Rect area;
        float corner;
        juce::uint32 top, bottom;
    };
    // The areas start at the panel's own corner. The position (40, 50) passed to the painter must
    // not appear in the recorded rectangles.
    const Layer expected[] = {
        { { 0, 0, 200, 100 }, 9, 0x300c0c0c, 0x700c0c0c }, { { 2, 2, 197, 97 }, 8, 0xff333333, 0xff333333 },
        { { 1, 1, 197, 97 }, 8, 0xff282828, 0xff282828 },   { { 2, 2, 196, 96 }, 7, 0xff181818, 0xff181818 },
        { { 3, 3, 194, 94 }, 6, 0xff1f1f1f, 0xff1f1f1f },   { layer5[i], 5, 0xff404040, 0xff252525 },
        { layer6[i], 5, 0xff222222, 0xff222222 },
    };

    for (bool enabled : { true, false })
    {
        // Both passes expect the same eight operations with the same geometry; only the alpha may
        // change.
        SCOPED_TRACE (enabled ? "enabled" : "disabled");
        // Every alpha x 0.3 when disabled, truncated.
        const auto dim = [&] (juce::uint32 argb)
        {
            const juce::Colour c (argb);
            // Truncation matters for 0x70: 112 x 0.3 = 33.6 must give 33, where rounding would
            // give 34.
            return enabled ? c : c.withAlpha ((juce::uint8) (int) ((float) c.getAlpha() * 0.3f));
        };

        recorder.clear();
        {
            juce::Graphics g (recorder);
            lookAndFeel.drawRecessedPanel (g, 40, 50, 200, 100, enabled);
        }
        const auto& ops = recorder.operations();
        ASSERT_EQ (ops.size(), 8u);
        for (size_t l = 0; l < 7; ++l)
        {
            ASSERT_TRUE (ops[l].roundedRect) << "layer " << l;
            EXPECT_EQ (ops[l].roundedRect->area, expected[l].area) << "layer " << l;
            EXPECT_FLOAT_EQ (ops[l].roundedRect->cornerWidth, expected[l].corner) << "layer " << l;
            EXPECT_EQ (ends (ops[l]), std::make_pair (dim (expected[l].top), dim (expected[l].bottom))) << "layer " << l;
        }
        // Pins the dim helper itself to a literal value, 48 x 0.3 = 14.4 to 14, because the other
        // colour checks rely on it.
        EXPECT_EQ (dim (0x300c0c0c).getAlpha(), enabled ? 0x30 : 14);

        // Layer 7 is the inner shadow of the plain rectangle (6, 6, w - 12, h - 12).
        EXPECT_EQ (ops[7].kind, Kind::maskFill);
        // The rectangle does not scale, but the margin around it does. With radius 6, it expands
        // by 7 to (-1, -1, 202, 102).
        EXPECT_EQ (ops[7].bounds, Rect (6, 6, 188, 88).expanded ((float) shadowRadius[i] + 1.0f));
        EXPECT_EQ (ops[7].fill.colour, dim (0xff0b0b0b));
    }
}

INSTANTIATE_TEST_SUITE_P (Scales, RecessedPanelTest, ::testing::Values (1.0f, 1.25f, 1.5f), scaleName);
