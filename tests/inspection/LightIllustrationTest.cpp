/*
 * Checks how a JUCE component draws two coloured lights on an arc, and how the presets for their
 * colours are picked from a menu. Paint tests set an angle, size or preset, render into a
 * recording context and compare the ellipses, arc strokes and glyph runs that paintLight()
 * collects. Selection tests depend on the message loop: a change notice or a dismissed menu's
 * result arrives only once deliver() has run it, so a count read earlier would still be zero. The
 * fixture gives each test a new component with a counting listener attached.
 */
#include "inspection/LightIllustration.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/RepaintRecorder.h"

#include <cmath>
#include <limits>

namespace
{
using Recorder = testsupport::RecordingGraphicsContext;

// A juce::ChangeBroadcaster posts its change messages, and several pending ones merge into one
// callback. To count the notices of separate steps, run this after each step.
void deliver()
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
}

struct ChangeCounter : juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

struct Light
{
    juce::Point<float> centre;
    float diameter;
    juce::Colour colour;
};

struct Painted
{
    std::vector<Light> lights; // in drawing order
    int arcStrokes = 0;
    std::vector<Recorder::GlyphRun> glyphs;
};

// Sorts the recorded fills by shape: an ellipse counts as a light whatever its colour, another
// fill counts as an arc stroke only in arcColour, and the rest is dropped. Both flags given to
// paintButton() are false, so the button is drawn neither hovered nor pressed.
Painted paintLight (LightIllustration& light)
{
    Recorder recorder;
    {
        juce::Graphics g (recorder);
        light.paintButton (g, false, false);
    }
    Painted p;
    for (const auto* op : recorder.fills())
    {
        if (op->ellipse)
            p.lights.push_back ({ op->ellipse->getCentre(), op->ellipse->getWidth(), op->fill.colour });
        else if (op->fill.colour == juce::Colour (LightIllustration::arcColour))
            ++p.arcStrokes;
    }
    p.glyphs = recorder.glyphRuns();
    return p;
}

struct LightIllustrationTest : testsupport::GuiTest
{
    LightIllustration light;
    ChangeCounter changes;

    void SetUp() override
    {
        light.setSize (92, 55); // as on the page
        light.addChangeListener (&changes);
    }
    // Unregisters while both members still exist; the counter is declared after the light and so
    // is destroyed before it.
    void TearDown() override { light.removeChangeListener (&changes); }
};

TEST_F (LightIllustrationTest, LightsSitOnTheArcAtTheLightAngleWithTheirGlow)
{
    for (float scale : { 1.0f, 1.5f })
    {
        light.scale = scale;
        // At scale 1.5 the height is 55 x 1.5 = 82.5, which must become whole pixels, so the
        // expected geometry starts from the real getWidth() and getHeight() and not from the
        // unrounded products.
        light.setSize (juce::roundToInt (92 * scale), juce::roundToInt (55 * scale));
        light.setLightAngle (30.0f);
        light.setColourIndex (0, false);

        // A margin of 8 units surrounds the arc. At scale 1 this gives r = (92 - 16) / 2 = 38 and
        // the centre (46, 47).
        const float r = ((float) light.getWidth() - 16.0f * scale) / 2.0f;
        const juce::Point<float> centre (8.0f * scale + r, 8.0f * scale + (float) light.getHeight() - 16.0f * scale);
        // The angle is measured from the vertical: sin 30 = 0.5 moves a light sideways, cos 30 =
        // sqrt (0.75) lifts it. At scale 1 the lights sit near (27, 14.1) and (65, 14.1).
        const juce::Point<float> left (centre.x - r * 0.5f, centre.y - r * std::sqrt (0.75f));
        const juce::Point<float> right (centre.x + r * 0.5f, centre.y - r * std::sqrt (0.75f));
        const juce::Colour a (0xfffbe8c2), b (0xff6db0f1);

        const auto p = paintLight (light);
        ASSERT_EQ (p.lights.size(), 4u);
        const auto glow = (juce::uint8) 76; // 0.3 x 255 = 76.5, to the nearest even integer
        // The order is part of the check: each glow comes before its own light and the right pair
        // before the left, so the left light covers the right one where they overlap.
        const Light expected[] = { { right, 14.0f * scale, b.withAlpha (glow) }, { right, 6.0f * scale, b },
                                   { left, 14.0f * scale, a.withAlpha (glow) }, { left, 6.0f * scale, a } };
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_NEAR (p.lights[i].centre.x, expected[i].centre.x, 1.0e-3f) << i << " at " << scale;
            EXPECT_NEAR (p.lights[i].centre.y, expected[i].centre.y, 1.0e-3f) << i << " at " << scale;
            EXPECT_FLOAT_EQ (p.lights[i].diameter, expected[i].diameter) << i;
            EXPECT_EQ (p.lights[i].colour, expected[i].colour) << i;
        }
        EXPECT_EQ (p.arcStrokes, 2); // the arc, then the arc with both rays

        ASSERT_EQ (p.glyphs.size(), 1u);
        EXPECT_EQ (p.glyphs[0].typefaceName, "FontAwesome");
        EXPECT_EQ (p.glyphs[0].glyphs, std::vector<int> { 0xf188 });
        EXPECT_FLOAT_EQ (p.glyphs[0].height, 16.0f * scale);
        EXPECT_EQ (p.glyphs[0].fill.colour, juce::Colour (LightIllustration::glyphColour));
    }
}

TEST_F (LightIllustrationTest, AtAngleZeroTheLeftLightLiesOnTopAtTheArcsTop)
{
    light.setLightAngle (0.0f);
    light.setColourIndex (0, false);
    const auto p = paintLight (light);
    ASSERT_EQ (p.lights.size(), 4u);
    // With no sideways offset all four ellipses share the point (46, 9), so only the drawing order
    // decides which colour is seen.
    for (const auto& l : p.lights)
        EXPECT_EQ (l.centre, juce::Point<float> (46.0f, 47.0f - 38.0f));
    EXPECT_EQ (p.lights.back().colour, juce::Colour (0xfffbe8c2));
}

TEST_F (LightIllustrationTest, ANarrowIllustrationDrawsNoArcButKeepsLightsAndIcon)
{
    // The radius would be (16 - 16) / 2 = 0, then -3, then -8. The height of 12 is also less than
    // both margins together, which would put the centre at y = 4; the expected (8, 8) means that
    // neither size may go below zero.
    for (int width : { 16, 10, 0 })
    {
        light.setSize (width, 12);
        const auto p = paintLight (light);
        EXPECT_EQ (p.arcStrokes, 1) << width; // only the stroke of the (empty) rays
        ASSERT_EQ (p.lights.size(), 4u);
        for (const auto& l : p.lights)
            EXPECT_EQ (l.centre, juce::Point<float> (8.0f, 8.0f)) << width;
        EXPECT_EQ (p.glyphs.size(), 1u);
    }
}

TEST_F (LightIllustrationTest, MenuResultsSelectAPresetAndNotify)
{
    struct Case
    {
        // The index is the result minus one, held within 0..2: 9 gives 8 and then 2, -4 gives -5
        // and then 0. The last case picks index 0 when it is already selected and still expects a
        // notice; it also fixes the colours checked after the loop.
        int result, index;
    };
    // A dismissed menu (0) selects the first preset; out-of-range results are clamped.
    for (const auto& c : { Case { 3, 2 }, Case { 2, 1 }, Case { 0, 0 }, Case { 9, 2 }, Case { -4, 0 }, Case { 1, 0 } })
    {
        changes.count = 0;
        light.handleMenuResult (c.result);
        EXPECT_EQ (light.getColourIndex(), c.index) << c.result;
        deliver();
        EXPECT_EQ (changes.count, 1) << c.result;
    }
    EXPECT_EQ (light.getColourA(), juce::Colour (0xfffbe8c2));
    EXPECT_EQ (light.getColourB(), juce::Colour (0xff6db0f1));

    // A stored index restores clamped and silently: 5 reads as "Blue".
    changes.count = 0;
    light.setColourIndex (5, false);
    deliver();
    EXPECT_EQ (light.getColourIndex(), 2);
    EXPECT_EQ (changes.count, 0);
    EXPECT_EQ (light.getColourA(), juce::Colour (0xff6db0f1));
}

TEST_F (LightIllustrationTest, TheMenuListsThePresetsWithTheCurrentOneTicked)
{
    light.setColourIndex (1, false);
    auto menu = light.createColourMenu();
    std::vector<juce::String> names;
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        names.push_back (item.text);
        // The name is added first, so the expected IDs run from 1. That leaves 0 for a dismissed
        // menu and matches the minus one in handleMenuResult(): index 1 is ticked as ID 2.
        EXPECT_EQ (item.itemID, (int) names.size());
        EXPECT_EQ (item.isTicked, item.itemID == 2) << item.text;
        EXPECT_TRUE (item.isEnabled);
        EXPECT_EQ (item.colour, juce::Colours::white);
    }
    EXPECT_EQ (names, (std::vector<juce::String> { "Complementary Colors", "Yellow", "Blue" }));
    EXPECT_EQ (light.getMenuLookAndFeel().findColour (juce::PopupMenu::backgroundColourId), juce::Colour (0xff444444));
    EXPECT_EQ (light.getMenuLookAndFeel().findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff666666));
}

TEST_F (LightIllustrationTest, DismissingTheShownMenuSelectsTheFirstPreset)
{
    // Starts at the last preset, silently, so that the fall back to index 0 shows and the single
    // notice can only come from the dismissal.
    light.setColourIndex (2, false);
    light.showColourMenu();
    deliver();
    juce::PopupMenu::dismissAllActiveMenus();
    deliver();
    EXPECT_EQ (light.getColourIndex(), 0);
    EXPECT_EQ (changes.count, 1);

    // A menu whose illustration is gone delivers to nobody.
    auto doomed = std::make_unique<LightIllustration>();
    doomed->showColourMenu();
    deliver();
    // The component goes while its menu is still open, so the result arrives after its
    // destruction. There is no expectation here: the test passes if the late callback does no
    // harm.
    doomed.reset();
    juce::PopupMenu::dismissAllActiveMenus();
    deliver();
}

TEST_F (LightIllustrationTest, TheAngleRepaintsOnlyWhenItChanges)
{
    // JUCE ignores repaint requests on an invisible component, so without this the recorder would
    // stay empty even for a real change.
    light.setVisible (true);
    auto& repaints = testsupport::RepaintRecorder::attach (light);
    repaints.clear();
    light.setLightAngle (LightIllustration::initialLightAngle);
    EXPECT_TRUE (repaints.nothing());
    light.setLightAngle (12.0f);
    EXPECT_FALSE (repaints.nothing());
    repaints.clear();
    // NaN compares unequal to every number, so a plain "has it changed" test would let it through;
    // the angle has to stay at 12 without a repaint.
    light.setLightAngle (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (repaints.nothing());
    EXPECT_EQ (light.getLightAngle(), 12.0f);
    testsupport::RepaintRecorder::detach (light);
}

TEST_F (LightIllustrationTest, AMenuItemShowsBothColoursThenTheName)
{
    auto& item = light.getMenuItem (0);
    item.setSize (200, 20);
    Recorder recorder;
    {
        juce::Graphics g (recorder);
        item.paint (g);
    }
    const auto fills = recorder.fills();
    ASSERT_EQ (fills.size(), 2u);
    // A 10 pixel dot is centred in the 20 pixel row, hence y = (20 - 10) / 2 = 5. Gaps of 5 put
    // the second dot at x = 15 and the text at x = 30.
    EXPECT_EQ (*fills[0]->ellipse, juce::Rectangle<float> (0.0f, 5.0f, 10.0f, 10.0f));
    EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xfffbe8c2));
    EXPECT_EQ (*fills[1]->ellipse, juce::Rectangle<float> (15.0f, 5.0f, 10.0f, 10.0f));
    EXPECT_EQ (fills[1]->fill.colour, juce::Colour (0xff6db0f1));

    const auto runs = recorder.glyphRuns();
    ASSERT_EQ (runs.size(), 1u);
    EXPECT_TRUE (runs[0].showsText ("Complementary Colors"));
    EXPECT_EQ (runs[0].typefaceStyle, "Semibold");
    EXPECT_FLOAT_EQ (runs[0].height, 10.0f);
    EXPECT_EQ (runs[0].positions[0], juce::Point<float> (30.0f, 15.0f));
    EXPECT_EQ (runs[0].fill.colour, juce::Colours::white);
}
}
