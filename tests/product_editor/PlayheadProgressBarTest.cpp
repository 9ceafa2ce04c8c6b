/*
 * Checks a timeline bar that splits a record side into marker and content sections, and the
 * tooltip overlay that describes the section under the mouse. The tests feed the bar a length, a
 * marker length and the markers, then query its sections and hits or paint bar and overlay into
 * one shared recorder. Hits set on the bar decide what the overlay draws. The last test
 * double-clicks the bar and follows the resulting cursor moves into a fake REAPER host.
 */
#include "framework/BooleanParameter.h"
#include "framework/QuorvaneLabsAudioProcessor.h"
#include "disc/TimeText.h"
#include "product_editor/PlayheadProgressBar.h"
#include "product_editor/PlayheadProgressBarTooltipOverlay.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/ReaperFakes.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/RepaintRecorder.h"
#include "tests/support/SyntheticMouse.h"
#include "ui/Palette.h"

using testsupport::RecordingGraphicsContext;
using Section = juce::Rectangle<float>;
using Sections = std::vector<Section>;

namespace
{
    /** The side timeline of the lathe page at scale 1.0 (510 x 14) with its overlay placed as the editor
        places it: 10 px left of the bar, 76 px above its top, 530 x 78. */
    struct PlayheadProgressBarTest : testsupport::GuiTest
    {
        PlayheadProgressBarTest()
        {
            page.setSize (700, 200);
            page.addAndMakeVisible (bar);
            page.addChildComponent (overlay);
            bar.setBounds (60, 100, 510, 14);
            overlay.setBounds (50, 24, 530, 78);
            bar.setTooltipOverlay (&overlay);
            overlay.setProgressBar (&bar);
        }

        // The markers go last because setting them is what rebuilds the sections that hits are
        // tested against; a marker length set afterwards would leave the hits on the old ones.
        void feed (double length, double markerLength, MarkerSet markers)
        {
            bar.setLength (length);
            bar.setMarkerLength (markerLength);
            bar.setMarkers (markers);
        }

        // Calls the component's paint directly, so a hidden overlay can be drawn too. The recorder
        // is shared and emptied first: what was taken from it by reference or pointer belongs to
        // the latest paint alone.
        const RecordingGraphicsContext& paint (juce::Component& c)
        {
            recorder.clear();
            juce::Graphics g (recorder);
            c.paint (g);
            return recorder;
        }

        /** The bar's x of a time. */
        float xAt (double seconds) const { return (float) (seconds / bar.getLength() * bar.getWidth()); }

        juce::Component page;
        PlayheadProgressBar bar;
        PlayheadProgressBarTooltipOverlay overlay;
        RecordingGraphicsContext recorder;
        testsupport::SyntheticMouse mouse;
    };

    // Sections are rectangles in seconds, not pixels: x is the start, the width is the duration
    // and the height is 1.
    struct SectionCase
    {
        const char* name;
        double length, markerLength;
        std::vector<double> markers;
        Sections content, marker;
    };

    // In the second case the markers cover 10 to 12 and 11 to 13 s, so no content lies between
    // them and the next content runs from 13 for 47 s. In the third the markers touch both ends of
    // the side, and no empty content section is left there.
    const SectionCase sectionCases[] = {
        { "two markers", 60, 2, { 10, 20 }, { { 0, 0, 10, 1 }, { 12, 0, 8, 1 }, { 22, 0, 38, 1 } }, { { 10, 0, 2, 1 }, { 20, 0, 2, 1 } } },
        { "markers closer than their length overlap", 60, 2, { 10, 11 }, { { 0, 0, 10, 1 }, { 13, 0, 47, 1 } }, { { 10, 0, 2, 1 }, { 11, 0, 2, 1 } } },
        { "a marker at the begin and one at the end", 30, 2, { 0, 28 }, { { 2, 0, 26, 1 } }, { { 0, 0, 2, 1 }, { 28, 0, 2, 1 } } },
        { "no markers", 60, 2, {}, { { 0, 0, 60, 1 } }, {} },
    };
}

TEST_F (PlayheadProgressBarTest, MarkersSplitTheSideIntoMarkerAndContentSections)
{
    for (const auto& c : sectionCases)
    {
        SCOPED_TRACE (c.name);
        MarkerSet markers;
        for (double t : c.markers)
            markers.insert (t);
        feed (c.length, c.markerLength, markers);
        EXPECT_EQ (bar.getContentSections(), c.content);
        EXPECT_EQ (bar.getMarkerSections(), c.marker);
    }
}

TEST_F (PlayheadProgressBarTest, HitTestFindsTheFirstSectionHoldingATime)
{
    struct Case
    {
        float t;
        int marker, content;
    };
    // Marker sections are 10 to 12 and 11 to 13 s, content 0 to 10 and 13 to 60. At 11.5 both
    // markers hold the time and the lower index wins; at 60, the excluded end of the side, nothing
    // is hit.
    feed (60, 2, { 10, 11 });
    for (auto c : { Case { 5.0f, -1, 0 }, Case { 10.0f, 0, -1 }, Case { 11.5f, 0, -1 }, Case { 12.5f, 1, -1 }, Case { 13.0f, -1, 1 },
                    Case { 60.0f, -1, -1 }, Case { -1.0f, -1, -1 } })
    {
        SCOPED_TRACE (c.t);
        bar.hitTest (c.t);
        EXPECT_EQ (bar.getMarkerSectionHit(), c.marker);
        EXPECT_EQ (bar.getContentSectionHit(), c.content);
    }

    // A side of 1 s or less hits nothing and shows only its background.
    feed (1, 0.2, { 0.5 });
    bar.hitTest (0.1f);
    EXPECT_EQ (bar.getContentSectionHit(), -1);
    paint (bar);
    ASSERT_EQ (recorder.fills().size(), 1u);
    EXPECT_EQ (recorder.fills().front()->fill.colour, juce::Colour (0xff303030));
}

TEST_F (PlayheadProgressBarTest, ANewMarkerLengthRedrawsAtOnceButHitsTheOldSectionsUntilTheMarkersComeAgain)
{
    feed (60, 2, { 10 });
    auto& repaints = testsupport::RepaintRecorder::attach (bar);
    repaints.clear();
    bar.setMarkerLength (4);
    EXPECT_EQ (repaints.areas, (std::vector<juce::Rectangle<int>> { bar.getLocalBounds() }));
    repaints.clear();
    bar.setMarkerLength (4);
    bar.setLength (60);
    bar.setPlayPosition (0);
    EXPECT_TRUE (repaints.nothing()) << "unchanged values repaint nothing";

    paint (bar);
    EXPECT_FLOAT_EQ (recorder.fills()[1]->bounds.getWidth(), xAt (4));
    // 13 s lies inside the new section of 10 to 14 s but outside the old one of 10 to 12, so it
    // tells which of the two the hit test uses.
    bar.hitTest (13.0f);
    EXPECT_EQ (bar.getMarkerSectionHit(), -1);
    bar.setMarkers ({ 10 });
    bar.hitTest (13.0f);
    EXPECT_EQ (bar.getMarkerSectionHit(), 0);
    testsupport::RepaintRecorder::detach (bar);
}

TEST_F (PlayheadProgressBarTest, DrawsMarkersThePlayHeadsSectionInPeachAndThePlayHead)
{
    feed (60, 2, { 10, 20 });
    bar.setPlayPosition (21);
    paint (bar);
    const auto fills = recorder.fills();
    // Fill 0 is the background, 1 and 2 are the marker sections and 3 is the play head. The play
    // head at 21 s falls in the second marker, 20 to 22 s, so fill 2 takes the peach tint.
    ASSERT_EQ (fills.size(), 4u);
    EXPECT_EQ (fills[1]->fill.colour, juce::Colour (0xff444444));
    EXPECT_EQ (fills[1]->bounds, Section (xAt (10), 0, xAt (2), 14));
    EXPECT_EQ (fills[2]->fill.colour, Palette::peach.withAlpha ((juce::uint8) 0x4c));
    EXPECT_EQ (fills[3]->fill.colour, Palette::peach);
    EXPECT_EQ (fills[3]->bounds, Section (xAt (21) - 0.75f, 0, 1.5f, 14));

    bar.setPlayPosition (22);
    paint (bar);
    EXPECT_EQ (recorder.fills()[2]->fill.colour, juce::Colour (0xff444444)) << "the section is half open";

    bar.setPlayPosition (-1);
    paint (bar);
    EXPECT_LT (recorder.fills().back()->bounds.getRight(), 0.0f) << "no side model: the line is out of sight";
}

TEST_F (PlayheadProgressBarTest, APressShowsTheTooltipWhichNumbersSectionsPerKind)
{
    feed (60, 2, { 10, 20 });
    EXPECT_FALSE (overlay.isVisible());

    // Content section 2 (12 to 20 s).
    bar.mouseDown (mouse.event (bar, { xAt (15), 7 }));
    EXPECT_TRUE (overlay.isVisible());
    paint (overlay);
    auto runs = recorder.glyphRuns();
    juce::String labels, values;
    for (auto& run : runs)
        (run.fill.colour == Palette::grey ? labels : values) += run.text();
    EXPECT_EQ (labels, "ContentSectionStart:End:Duration:") << "blanks are not drawn";
    // The number is the position among the sections of its own kind: content sections are 0 to 10,
    // 12 to 20 and 22 to 60 s, so 15 s is in content section 2, and 21 s is later in marker
    // section 2.
    EXPECT_EQ (values, "2" + formatTimeText (12) + formatTimeText (20) + formatTimeText (8));
    ASSERT_FALSE (runs.empty());
    EXPECT_EQ (runs.front().typefaceStyle, "Bold");
    EXPECT_FLOAT_EQ (runs.front().height, 16.0f);

    // Marker section 2: the duration is the marker length.
    bar.mouseDrag (mouse.event (bar, { xAt (21), 7 }, {}, nullptr, 1, true));
    paint (overlay);
    values.clear();
    for (auto& run : recorder.glyphRuns())
        if (run.fill.colour == juce::Colour (0xff000000))
            values += run.text();
    EXPECT_EQ (values, "2" + formatTimeText (20) + formatTimeText (22) + formatTimeText (2));

    bar.mouseUp (mouse.event (bar, { xAt (21), 7 }));
    EXPECT_TRUE (overlay.isVisible()) << "a release leaves it open";
    bar.mouseExit (mouse.event (bar, { xAt (21), 20 }));
    EXPECT_FALSE (overlay.isVisible());
}

TEST_F (PlayheadProgressBarTest, TheTooltipBoxStaysInsideTheOverlayWhileItsPointerMeetsTheSection)
{
    struct Case
    {
        double start;
        // The expected left edge where the box is held at an end of the overlay, or -1 where it is
        // centred over the section.
        float boxX;
    };
    // Marker sections of 2 s on a 60 s side; the box is 168 wide, the overlay 530.
    for (auto c : { Case { 30, -1 }, Case { 0, 0 }, Case { 58, 530 - 168 } })
    {
        SCOPED_TRACE (c.start);
        feed (60, 2, { c.start });
        bar.hitTest ((float) c.start + 1.0f);
        paint (overlay);
        const auto fills = recorder.fills();
        ASSERT_EQ (fills.size(), 2u);
        ASSERT_TRUE (fills[0]->roundedRect.has_value());
        // m is the section's centre on the bar, and adding 10 turns it into the overlay's x. For a
        // start of 30 it is 263.5, which puts the box at 263.5 - 84 + 10 = 189.5. For 0 the same
        // sum gives -65.5, held at 0, and for 58 it gives 427.5, held at 530 - 168 = 362.
        const float m = xAt (c.start + 1);
        const auto box = fills[0]->roundedRect->area;
        EXPECT_FLOAT_EQ (box.getX(), c.boxX >= 0 ? c.boxX : m - 84 + 10);
        EXPECT_EQ (box.getWidth(), 168.0f);
        EXPECT_EQ (box.getHeight(), 72.0f);
        EXPECT_EQ (fills[0]->fill.colour, juce::Colour (0xffffffff));
        const auto tip = fills[1]->bounds;
        EXPECT_FLOAT_EQ (tip.getBottom(), 78.0f);
        EXPECT_GE (tip.getX(), box.getX() + 5.0f);
        EXPECT_LE (tip.getRight(), box.getRight() - 5.0f);
        EXPECT_TRUE (fills[1]->path.contains (m + 10.0f, 77.5f)) << "the tip at the section's centre";
    }

    bar.hitTest (-5.0f);
    paint (overlay);
    EXPECT_TRUE (recorder.operations().empty()) << "nothing hit, nothing drawn";
}

namespace
{
    /** A processor with the product's parameter 0, HostPlayHeadSync. */
    struct SyncProcessor : QuorvaneLabsAudioProcessor
    {
        // Static because the constructor calls it while the base class is still being built.
        static std::unique_ptr<ParamManager> params()
        {
            auto pm = std::make_unique<ParamManager> (1, 2, 2);
            pm->setParameter (0, std::make_unique<BooleanParameter> ("HostPlayHeadSync", "Sync", "", false, "off|on"));
            pm->initialisePresetSlots();
            return pm;
        }

        SyncProcessor()
            : QuorvaneLabsAudioProcessor (params(), {}, BusesProperties().withOutput ("Out", juce::AudioChannelSet::stereo()), {})
        {
        }

        void setSync (bool on) { getStateManager().getParameter (0).setNormalisedValue (on ? 1.0f : 0.0f, false, Parameter::valueChangedBits); }
        void parameterChanged (int) override {}
        void processBlockDouble (juce::AudioBuffer<double>&, juce::MidiBuffer&, bool) override {}
    };
}

TEST_F (PlayheadProgressBarTest, ADoubleClickMovesTheHostsCursorToTheSectionInProjectTime)
{
    fakereaper::reset();
    fakereaper::Vst3HostContext reaper (fakereaper::Vst3HostContext::Mode::reaper); // outlives the bridge
    SyncProcessor bound, unbound;
    // The other processor gets no host, so it can have sync switched on and still lack a bridge.
    bound.setIHostApplication (&reaper);
    ASSERT_NE (bound.getReaperBridge(), nullptr);

    // On a 128 px bar of a 128 s side a pixel is a second, so a click lands on an exact float time. These
    // markers make the content section's float end reach past the second marker's float start: a click
    // there hits both.
    bar.setSize (128, 14);
    feed (128, 0.576, { 90.143, 91.991 });
    // Bar times are relative to the side; the cursor positions expected below are 300 s later.
    bar.setSideBegin (300);
    const float both = 91.991f;
    bar.hitTest (both);
    ASSERT_EQ (bar.getMarkerSectionHit(), 1);
    ASSERT_EQ (bar.getContentSectionHit(), 1);

    struct Case
    {
        const char* name;
        SyncProcessor* processor;
        bool sync;
        float t;
        // The expected cursor moves in order. A click that hits both sections moves the cursor
        // twice, first to the content start and then to the marker, so the marker's position is
        // the one that stays.
        std::vector<double> cursor;
    };
    // Rounded to float and widened again because the bar's sections are floats; comparing with the
    // plain double sum would fail.
    const double contentStart = (double) (float) (90.143 + 0.576);
    for (const auto& c : { Case { "sync off", &bound, false, 50.0f, {} },
                           Case { "no bridge", &unbound, true, 50.0f, {} },
                           Case { "no processor", nullptr, true, 50.0f, {} },
                           Case { "content", &bound, true, 50.0f, { 300.0 } },
                           Case { "marker", &bound, true, 90.5f, { 300.0 + (double) 90.143f } },
                           Case { "both: the marker wins", &bound, true, both, { 300.0 + contentStart, 300.0 + (double) both } } })
    {
        SCOPED_TRACE (c.name);
        fakereaper::state.cursorPositions.clear();
        bound.setSync (c.sync);
        unbound.setSync (c.sync);
        bar.setProcessor (c.processor);
        bar.mouseDoubleClick (mouse.event (bar, { c.t, 7 }, {}, nullptr, 2));
        EXPECT_EQ (fakereaper::state.cursorPositions, c.cursor);
    }
}
