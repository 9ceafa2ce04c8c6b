/*
 * Checks two knob sliders, which draw a level ring and a value marker, by painting them into a
 * recording graphics context and comparing the recorded fills with paths built here. Each test
 * starts with setUp, whose bounds, text box height and ring colour the expected numbers and
 * findRing depend on. Painting runs in an inner block, so the Graphics is gone before the recorder
 * is read. Repaint requests are watched separately, through a RepaintRecorder installed as the
 * slider's cached image.
 */
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "ui/DrawValueArc.h"
#include "ui/RotaryVUSlider2.h"

using testsupport::RecordingGraphicsContext;

namespace
{
    using RotaryVUSliderTest = testsupport::GuiTest;

    /** Stands in for the slider's image cache: JUCE hands every repaint area to it first. */
    struct RepaintRecorder : juce::CachedComponentImage
    {
        void paint (juce::Graphics&) override {}
        bool invalidateAll() override
        {
            // A repaint of the whole component is noted as an area far larger than the 90 x 100
            // slider, so it cannot pass for the rim a test expects.
            areas.push_back ({ 0, 0, 1 << 20, 1 << 20 });
            return false;
        }
        // Returning false ends the request here: JUCE then passes nothing on to a parent or
        // window.
        bool invalidate (const juce::Rectangle<int>& area) override
        {
            areas.push_back (area);
            return false;
        }
        void releaseResources() override {}
        std::vector<juce::Rectangle<int>> areas;
    };

    // Angles run clockwise from twelve o'clock, and inner is the hole's share of the outer size:
    // 0.88 on an 80-pixel square leaves a rim of 40 * 0.12 = 4.8 pixels.
    juce::Path pie (juce::Rectangle<float> area, float fromDegrees, float toDegrees, float inner)
    {
        juce::Path p;
        p.addPieSegment (area, juce::degreesToRadians (fromDegrees), juce::degreesToRadians (toDegrees), inner);
        return p;
    }

    template <typename Slider>
    void setUp (Slider& slider)
    {
        slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 60, 20);
        slider.setRange (0.0, 1.0);
        slider.setBounds (0, 0, 90, 100);
        // findRing recognises the ring by exactly this colour, so the two must change together.
        slider.setVuColour (juce::Colour (0xff8bb9e7));
    }

    // Gives the first plain fill in the ring colour, or null if there is none. The pointer leads
    // into the recorder's own operations, so it is good only while the recorder lives.
    const RecordingGraphicsContext::Operation* findRing (const RecordingGraphicsContext& recorder)
    {
        for (auto* op : recorder.fills())
            if (! op->fill.isGradient && op->fill.colour == juce::Colour (0xff8bb9e7))
                return op;
        return nullptr;
    }
}

TEST_F (RotaryVUSliderTest, LevelsAreOrderedAndClampedAndEqualLevelsDrawNoRing)
{
    RotaryVUSlider slider;
    setUp (slider);

    // Given high end first, the pair must come back sorted; the next pair lies outside 0 to 1 at
    // both ends and must be clamped.
    slider.setLevels (0.7f, 0.2f);
    EXPECT_EQ (slider.getLevelLow(), 0.2f);
    EXPECT_EQ (slider.getLevelHigh(), 0.7f);
    slider.setLevels (-0.5f, 3.0f);
    EXPECT_EQ (slider.getLevelLow(), 0.0f);
    EXPECT_EQ (slider.getLevelHigh(), 1.0f);

    // The last two cases have no span between their ends, so even a pair at full level must leave
    // the ring out.
    for (auto [low, high, ring] : { std::tuple { 0.0f, 0.6f, true }, std::tuple { 0.4f, 0.4f, false }, std::tuple { 1.0f, 1.0f, false } })
    {
        slider.setLevels (low, high);
        RecordingGraphicsContext recorder;
        {
            juce::Graphics g (recorder);
            slider.paintOverChildren (g);
        }
        EXPECT_EQ (findRing (recorder) != nullptr, ring) << low << " " << high;
    }
}

TEST_F (RotaryVUSliderTest, RingIsAPieSegmentOverTheSweepOnTheKnobSquare)
{
    RotaryVUSlider slider;
    setUp (slider);
    // Half thickness halves the rim: the hole expected below is 0.94 of the square, against 0.88
    // in the tests that leave the thickness alone.
    slider.setRingThickness (0.5f);
    slider.setLevels (0.0f, 0.5f);

    RecordingGraphicsContext recorder;
    {
        juce::Graphics g (recorder);
        slider.paintOverChildren (g);
    }
    const auto* ring = findRing (recorder);
    ASSERT_NE (ring, nullptr);
    // Knob area 90 x 80 (100 less the text box): the ring's 80-pixel square is centred horizontally.
    EXPECT_TRUE (RecordingGraphicsContext::samePath (ring->path, pie ({ 5.25f, 0.0f, 80.0f, 80.0f }, -132.0f, 0.0f, 0.94f)));
}

TEST_F (RotaryVUSliderTest, ALevelChangeRepaintsOnlyTheRimThatChanged)
{
    RotaryVUSlider slider;
    setUp (slider);
    slider.setLevels (0.0f, 0.5f);
    // JUCE drops repaints of an invisible component, so without this the recorder would stay
    // empty.
    slider.setVisible (true);
    auto* repaints = new RepaintRecorder();
    // The slider takes ownership of the recorder, and installing it triggers a repaint of its own,
    // hence the clear that follows.
    slider.setCachedComponentImage (repaints);
    repaints->areas.clear();

    slider.setLevels (0.0f, 0.6f);
    // The sweep is 264 degrees from -132, so going from 0.5 to 0.6 changes the rim between 0 and
    // 26.4 degrees. The area is that piece's bounding box, rounded outwards to whole pixels.
    const auto expected = pie ({ 5.25f, 0.0f, 80.0f, 80.0f }, 0.5f * 264.0f - 132.0f, 0.6f * 264.0f - 132.0f, 0.88f)
                              .getBounds()
                              .getSmallestIntegerContainer();
    ASSERT_EQ (repaints->areas.size(), 1u);
    EXPECT_EQ (repaints->areas[0], expected);

    // Both ends moving repaint both ends' rims; no change repaints nothing.
    repaints->areas.clear();
    slider.setLevels (0.1f, 0.65f);
    EXPECT_EQ (repaints->areas.size(), 2u);
    repaints->areas.clear();
    // The same two levels in the other order sort to the range already set, so this counts as no
    // change.
    slider.setLevels (0.65f, 0.1f);
    EXPECT_TRUE (repaints->areas.empty());
    // Deletes the recorder; repaints must not be used after this.
    slider.setCachedComponentImage (nullptr);
}

TEST_F (RotaryVUSliderTest, Slider2PaintsItsRingUnderItsChildrenOver280Degrees)
{
    RotaryVUSlider2 slider;
    setUp (slider);
    slider.setValue (0.5, juce::dontSendNotification);
    slider.setLevels (0.0f, 1.0f);
    EXPECT_EQ (slider.getRuler().getBounds(), slider.getLocalBounds());
    // The ruler covers the slider but is not in its child list, so JUCE does not paint it as a
    // child.
    EXPECT_EQ (slider.getRuler().getParentComponent(), nullptr);

    RecordingGraphicsContext recorder;
    {
        juce::Graphics g (recorder);
        // Paints the children too, which the value box needs in order to appear in the recording.
        slider.paintEntireComponent (g, false);
    }
    const auto* ring = findRing (recorder);
    ASSERT_NE (ring, nullptr);
    EXPECT_TRUE (RecordingGraphicsContext::samePath (ring->path, pie ({ 0.0f, 0.0f, 90.0f, 90.0f }, -140.0f, 140.0f, 0.88f)));

    // The value box's text comes after the ring.
    const auto runs = recorder.glyphRuns();
    ASSERT_FALSE (runs.empty());
    // The ring's distance from the start of the operations is its place in the drawing order,
    // comparable with the text run's first operation.
    EXPECT_GT (runs.back().firstOperation, (size_t) (ring - recorder.operations().data()));
    EXPECT_TRUE (runs.back().showsText (slider.getTextFromValue (0.5)));
}

TEST_F (RotaryVUSliderTest, TheMarkerIsDrawnOverBodyAndRingOnTheKnobArea)
{
    // The marker's white band, as drawValueArc draws it on a 90 x 80 knob area (text box below) and on the
    // full 90 x 100 of the product's knob, shadow offset by the slider's scale.
    const auto markerFills = [] (juce::Slider& slider, bool overChildren)
    {
        RecordingGraphicsContext recorder;
        {
            juce::Graphics g (recorder);
            if (overChildren)
                slider.paintOverChildren (g);
            else
                slider.paint (g);
        }
        // Copies, not pointers, because the recorder ends with this lambda while the marks are
        // compared later.
        std::vector<RecordingGraphicsContext::Operation> marks;
        for (auto* op : recorder.fills())
            if (! op->fill.isGradient && (op->fill.colour == juce::Colour (0xffffffff) || op->fill.colour == juce::Colour (0x25000000)))
                marks.push_back (*op);
        return std::pair { marks, recorder.fills().back()->fill.colour };
    };
    const auto expected = [] (int w, int h, float position, float s)
    {
        RecordingGraphicsContext recorder;
        {
            juce::Graphics g (recorder);
            drawValueArc (g, w, h, position, s);
        }
        // The last fill is the white mark; the shadow goes before it.
        return recorder.fills().back()->path;
    };

    RotaryVUSlider ring;
    setUp (ring);
    ring.setLevels (0.0f, 0.5f);
    EXPECT_TRUE (markerFills (ring, true).first.empty()) << "no marker until shown";
    ring.setShowMarker (true);
    ring.setMarkerPosition (0.25f);
    ring.setScale (1.5f);
    auto [marks, last] = markerFills (ring, true);
    ASSERT_EQ (marks.size(), 2u);
    EXPECT_EQ (last, juce::Colour (0xffffffff)) << "the mark is drawn last, over the ring";
    EXPECT_TRUE (RecordingGraphicsContext::samePath (marks[1].path, expected (90, 80, 0.25f, 1.5f)));
    // The shadow comes first and is the mark moved right and down by the scale, here 1.5 pixels.
    EXPECT_EQ (marks[0].bounds, marks[1].bounds.translated (1.5f, 1.5f));

    RotaryVUSlider2 knob;
    setUp (knob);
    knob.setShowMarker (true);
    knob.setMarkerPosition (0.75f);
    // This slider draws its marker in paint, where the other draws it in paintOverChildren.
    auto [knobMarks, knobLast] = markerFills (knob, false);
    ASSERT_EQ (knobMarks.size(), 2u);
    EXPECT_EQ (knobLast, juce::Colour (0xffffffff));
    EXPECT_TRUE (RecordingGraphicsContext::samePath (knobMarks[1].path, expected (90, 100, 0.75f, 1.0f)));
}
