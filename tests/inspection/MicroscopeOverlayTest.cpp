#include "inspection/MicroscopeOverlay.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/TestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/Palette.h"

#include <cmath>
#include <map>

namespace
{
using Recorder = testsupport::RecordingGraphicsContext;

/** The rectangles a path was made of (one closed sub-path each). */
std::vector<juce::Rectangle<float>> rectanglesOf (const juce::Path& path)
{
    std::vector<juce::Rectangle<float>> result;
    juce::Path::Iterator it (path);
    while (it.next())
    {
        if (it.elementType == juce::Path::Iterator::startNewSubPath)
            result.push_back (juce::Rectangle<float>::leftTopRightBottom (it.x1, it.y1, it.x1, it.y1));
        else if (it.elementType == juce::Path::Iterator::lineTo && ! result.empty())
        {
            auto& r = result.back();
            r = juce::Rectangle<float>::leftTopRightBottom (std::min (r.getX(), it.x1), std::min (r.getY(), it.y1),
                                                           std::max (r.getRight(), it.x1), std::max (r.getBottom(), it.y1));
        }
    }
    return result;
}

struct Painted
{
    std::vector<juce::Rectangle<float>> marks; // the ruler, centre mark and lines (white, fading)
    std::vector<juce::Rectangle<float>> bar;   // the scale bar and its end ticks (white)
    int shadowFills = 0;
    std::vector<juce::String> texts;
};

Painted paintOverlay (const MicroscopeOverlay::Inputs& in)
{
    Recorder recorder;
    {
        juce::Graphics g (recorder);
        MicroscopeOverlay::paint (g, in);
    }
    Painted p;
    for (const auto* op : recorder.fills())
    {
        const auto& fill = op->fill;
        if (fill.isGradient && fill.gradient.getColour (0) == Palette::white)
            p.marks = rectanglesOf (op->path);
        else if (! fill.isGradient && fill.colour == Palette::white && ! op->roundedRect)
            p.bar = rectanglesOf (op->path);
        else if ((fill.isGradient ? fill.gradient.getColour (0) : fill.colour) == juce::Colour (MicroscopeOverlay::shadowColour))
            ++p.shadowFills;
    }
    for (const auto& run : recorder.glyphRuns())
        p.texts.push_back (run.text());
    return p;
}

struct OverlayCase
{
    const char* name;
    float pixelsPerMm;
    bool imperial;
    int reticle;
    juce::String label;
    float barLength;
    std::map<float, float> tickSpacings; // tick height at scale 1 -> spacing in pixels
};

void PrintTo (const OverlayCase& c, std::ostream* os)
{
    *os << c.name;
}

struct MicroscopeOverlayTest : testsupport::GuiTest, ::testing::WithParamInterface<OverlayCase>
{
};

TEST_P (MicroscopeOverlayTest, RulerScaleBarAndTextsAtEveryScale)
{
    const auto& c = GetParam();
    for (float s : { 1.0f, 1.25f, 1.5f })
    {
        SCOPED_TRACE (s);
        MicroscopeOverlay::Inputs in;
        in.width = 1000;
        in.height = 600;
        in.uiScale = s;
        in.pixelsPerMm = c.pixelsPerMm;
        in.imperialUnits = c.imperial;
        in.reticle = c.reticle;
        in.magnification = 12.345f;
        const auto p = paintOverlay (in);

        // The scale bar: a one-pixel line of the finest unit's length ending 85 px from the right, with a tick
        // at each end.
        const float x1 = 1000.0f - 85.0f * s;
        ASSERT_EQ (p.bar.size(), 3u);
        EXPECT_NEAR (p.bar[2].getX(), x1 - c.barLength, 1e-3f);
        EXPECT_NEAR (p.bar[2].getWidth(), c.barLength, 1e-3f);
        EXPECT_EQ (p.bar[2].getHeight(), 1.0f);
        EXPECT_EQ (p.bar[0].getHeight(), 15.0f * s);

        // Ticks by height: at the spacing of their level on either side of the centre, never on it.
        const float cx = 500.0f;
        std::map<float, std::vector<float>> ticks;
        bool centreMark = false;
        for (const auto& r : p.marks)
        {
            if (r.getWidth() != 1.0f)
                continue;
            if (r.getHeight() == 70.0f * s)
                centreMark = true;
            else
                ticks[r.getHeight() / s].push_back (r.getX());
        }
        EXPECT_EQ (centreMark, c.reticle != MicroscopeOverlay::none);
        EXPECT_EQ (ticks.size(), c.tickSpacings.size());
        for (const auto& [height, spacing] : c.tickSpacings)
        {
            SCOPED_TRACE (height);
            ASSERT_FALSE (ticks[height].empty());
            for (float x : ticks[height])
            {
                const float steps = (x - cx) / spacing;
                EXPECT_NEAR (steps, std::round (steps), 0.5f / spacing);
                EXPECT_NE (std::round (steps), 0.0f);
            }
        }

        // Every mark and the bar get four shadows; texts in the two boxes.
        EXPECT_EQ (p.shadowFills, (c.reticle == MicroscopeOverlay::none ? 4 : 8) + 2);
        // Blanks are not drawn; the two texts share a font and a colour, so they form one run.
        EXPECT_EQ (p.texts, std::vector<juce::String> { "12.3x" + c.label.removeCharacters (" ") });
    }
}

const juce::String micrometres = juce::String (juce::CharPointer_UTF8 ("10 \xce\xbcm"));

INSTANTIATE_TEST_SUITE_P (Table, MicroscopeOverlayTest,
                          ::testing::Values (OverlayCase { "metric 30 px per mm", 30.0f, false, 1, "1 mm", 30.0f, { { 40.0f, 300.0f }, { 30.0f, 30.0f } } },
                                             OverlayCase { "imperial 30 px per mm", 30.0f, true, 1, "10 mil", 7.62f, { { 30.0f, 76.2f }, { 20.0f, 7.62f } } },
                                             // The 1 cm and 1 mm ticks lie outside a view 1000 px wide.
                                             OverlayCase { "metric 600 px per mm", 600.0f, false, 1, micrometres, 6.0f, { { 20.0f, 60.0f }, { 10.0f, 6.0f } } },
                                             OverlayCase { "hair cross", 30.0f, false, 2, "1 mm", 30.0f, {} },
                                             OverlayCase { "no reticle", 30.0f, false, 3, "1 mm", 30.0f, {} },
                                             OverlayCase { "too small for any unit", 0.4f, false, 1, "", 0.0f, {} }),
                          testsupport::NameFromPrintTo());

TEST (MicroscopeOverlay, WholeDiscViewPutsTheReticleOverTheChosenRadius)
{
    MicroscopeOverlay::Inputs in;
    in.width = 801;
    in.height = 401;
    in.pixelsPerMm = 2.0f;
    in.viewRadiusUserValue = 0.1f;
    EXPECT_EQ (MicroscopeOverlay::reticleCentre (in), juce::Point<float> (400.0f, 200.0f));
    in.showsWholeDisc = true;
    EXPECT_EQ (MicroscopeOverlay::reticleCentre (in), juce::Point<float> (600.0f, 200.0f));
}
}
