#include "inspection/ThumbnailComponent.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/RecordingGraphicsContext.h"
#include "tests/support/RepaintRecorder.h"

#include <cmath>
#include <limits>

namespace
{
using Recorder = testsupport::RecordingGraphicsContext;

/** Channel c of n holds the sample values fill (c, i). */
template <typename Fill>
juce::AudioBuffer<float> makeBuffer (int channels, int samples, Fill fill)
{
    juce::AudioBuffer<float> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, fill (c, i));
    return buffer;
}

/** A full-scale square wave: every column of the waveform spans its whole band. */
float fullScale (int, int i) { return (i % 2 == 0) ? 1.0f : -1.0f; }

struct Columns
{
    int count = 0;
    float top = std::numeric_limits<float>::max();
    float bottom = std::numeric_limits<float>::lowest();
};

/** The waveform's columns (one fillRect each) grouped by the row band they start in. */
std::vector<Columns> paintColumns (ThumbnailComponent& thumbnail, const std::vector<float>& bandStarts)
{
    Recorder recorder;
    {
        juce::Graphics g (recorder);
        thumbnail.paint (g);
    }
    std::vector<Columns> bands (bandStarts.size());
    for (const auto* op : recorder.fills())
    {
        size_t b = 0;
        while (b + 1 < bandStarts.size() && op->bounds.getY() >= bandStarts[b + 1])
            ++b;
        auto& band = bands[b];
        ++band.count;
        band.top = std::min (band.top, op->bounds.getY());
        band.bottom = std::max (band.bottom, op->bounds.getBottom());
    }
    return bands;
}

struct ThumbnailComponentTest : testsupport::GuiTest
{
    ThumbnailComponent thumbnail;

    void SetUp() override
    {
        thumbnail.setSize (200, 105);
        thumbnail.setWaveformColour (juce::Colours::orange);
        thumbnail.setFitWholeLength();
    }
};

TEST_F (ThumbnailComponentTest, TwoChannelsFillTwoBandsWithAGapOfTenRows)
{
    thumbnail.setWaveformData (makeBuffer (2, 200, fullScale), 100.0);

    const auto bands = paintColumns (thumbnail, { 0.0f, 52.0f });
    ASSERT_EQ (bands.size(), 2u);
    EXPECT_NEAR (bands[0].count, 200, 1);
    EXPECT_EQ (bands[0].top, 0.0f);
    EXPECT_EQ (bands[0].bottom, 47.0f); // rows 0..46
    EXPECT_NEAR (bands[1].count, 200, 1);
    EXPECT_EQ (bands[1].top, 57.0f);
    EXPECT_EQ (bands[1].bottom, 104.0f); // rows 57..103
}

TEST_F (ThumbnailComponentTest, OneSelectedChannelOfFourTakesTheFullHeightOrSitsOnTheBottomEdge)
{
    // Only channel 2 is positive: drawn with its baseline at the bottom, nothing may lie below the edge.
    thumbnail.setWaveformData (makeBuffer (4, 200, [] (int c, int i) { return c == 2 ? (float) (i % 2) : -(float) (i % 2); }), 100.0);
    thumbnail.channel = 2;

    auto bands = paintColumns (thumbnail, { 0.0f });
    EXPECT_NEAR (bands[0].count, 200, 1);
    EXPECT_NEAR (bands[0].top, 0.0f, 0.6f);
    EXPECT_NEAR (bands[0].bottom, 105.0f / 2.0f + 0.3f, 0.01f); // zero line in the middle of the full height

    thumbnail.baselineAtBottom = true;
    bands = paintColumns (thumbnail, { 0.0f });
    EXPECT_NEAR (bands[0].count, 200, 1);
    EXPECT_NEAR (bands[0].top, 0.0f, 0.6f);
    EXPECT_NEAR (bands[0].bottom, 105.0f + 0.3f, 0.01f); // JUCE pads each column by 0.3 px

    thumbnail.channel = 7; // no such channel: nothing, rather than another channel's data
    EXPECT_EQ (paintColumns (thumbnail, { 0.0f })[0].count, 0);
}

TEST_F (ThumbnailComponentTest, TheSpanIsTheLengthOverTheZoomOrAtLeastTenSeconds)
{
    ThumbnailComponent unfitted;
    unfitted.setSize (200, 40);
    unfitted.setWaveformColour (juce::Colours::orange);
    unfitted.setWaveformData (makeBuffer (1, 500, fullScale), 100.0); // 5 s
    EXPECT_NEAR (paintColumns (unfitted, { 0.0f })[0].count, 100, 1);  // 5 of 10 s

    thumbnail.setWaveformData (makeBuffer (1, 500, fullScale), 100.0);
    thumbnail.setVisibleRange (4.0, 4.0); // 1.25 s from 4 s: only the last second has data
    EXPECT_NEAR (paintColumns (thumbnail, { 0.0f })[0].count, 160, 1);
}

TEST_F (ThumbnailComponentTest, DegenerateInputDrawsNothingOrZero)
{
    auto columns = [this] { return paintColumns (thumbnail, { 0.0f })[0].count; };
    EXPECT_EQ (columns(), 0); // no data

    thumbnail.setWaveformData (makeBuffer (2, 0, fullScale), 100.0);
    EXPECT_EQ (columns(), 0);
    thumbnail.setWaveformData (makeBuffer (2, 100, fullScale), 0.0);
    EXPECT_EQ (columns(), 0);
    thumbnail.setWaveformData (makeBuffer (2, 100, fullScale), std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (columns(), 0);

    // Samples that are not numbers are drawn as silence, exactly as zeros would be.
    const auto nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    auto painted = [this] (float firstHalf)
    {
        thumbnail.setWaveformData (makeBuffer (1, 200, [=] (int, int i) { return i < 100 ? (i % 2 ? firstHalf : -firstHalf) : (i % 2 ? 0.5f : -0.5f); }), 100.0);
        Recorder recorder;
        {
            juce::Graphics g (recorder);
            thumbnail.paint (g);
        }
        std::vector<juce::Rectangle<float>> drawn;
        for (const auto* op : recorder.fills())
            drawn.push_back (op->bounds);
        return drawn;
    };
    const auto zeros = painted (0.0f);
    EXPECT_NEAR ((double) zeros.size(), 200.0, 1.0);
    EXPECT_EQ (painted (nan), zeros);
    EXPECT_EQ (painted (inf), zeros);

    thumbnail.setVisibleRange (0.0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ (thumbnail.getZoom(), 1.0);
    EXPECT_EQ (thumbnail.getViewStart(), 0.0);

    thumbnail.clearWaveform();
    EXPECT_EQ (columns(), 0);

    // No height: the fill still has two distinct points, so drawing it divides by no zero.
    ThumbnailComponent flat;
    flat.setWaveformColour (juce::Colours::orange);
    EXPECT_NE (flat.getWaveformFill().point1, flat.getWaveformFill().point2);
}

TEST_F (ThumbnailComponentTest, NewDataRepaintsWhenItsChangeMessageArrives)
{
    thumbnail.setVisible (true);
    auto& repaints = testsupport::RepaintRecorder::attach (thumbnail);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    repaints.clear();

    thumbnail.setWaveformData (makeBuffer (2, 200, fullScale), 100.0);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_FALSE (repaints.nothing());
    EXPECT_EQ (repaints.unionOfAreas(), thumbnail.getLocalBounds());

    repaints.clear();
    juce::ChangeBroadcaster other;
    thumbnail.changeListenerCallback (&other);
    EXPECT_TRUE (repaints.nothing());
    testsupport::RepaintRecorder::detach (thumbnail);
}

//==============================================================================
struct ColourStop
{
    double position;
    juce::Colour colour;
};

std::vector<ColourStop> stopsOf (const juce::ColourGradient& gradient)
{
    std::vector<ColourStop> stops;
    for (int i = 0; i < gradient.getNumColours(); ++i)
        stops.push_back ({ gradient.getColourPosition (i), gradient.getColour (i) });
    return stops;
}

HeatScale scaleOf (float t0, float t1, float t3, float t4, juce::Colour low, juce::Colour mid, juce::Colour high)
{
    HeatScale s;
    s.t0 = t0;
    s.t1 = t1;
    s.t2 = (t1 + t3) / 2.0f;
    s.t3 = t3;
    s.t4 = t4;
    s.low = low;
    s.mid = mid;
    s.high = high;
    return s;
}

const juce::Colour peach (0xfffecb8f), nearBlack (0xff101010), blue (0xff8bb9e7);

TEST (ThumbnailColourScale, LightenTakesTwoThirdsOfTheWayBackFromWhite)
{
    EXPECT_EQ (ThumbnailComponent::lighten (juce::Colour (0x80000000)), juce::Colour (0x80545454)); // 84 after truncation
    EXPECT_EQ (ThumbnailComponent::lighten (juce::Colour (0xffffffff)), juce::Colour (0xffffffff));
    EXPECT_EQ (ThumbnailComponent::lighten (nearBlack), juce::Colour (0xff5f5f5f));
}

TEST_F (ThumbnailComponentTest, AColourScaleMapsItsThresholdsOntoTheHeight)
{
    // The width channel: from the nominal 60 um at the bottom edge to 110 um at the top.
    const double nominal = (double) 60e-6f; // exactly t1, as the page's scale starts at the nominal width
    thumbnail.setColourScale (scaleOf (50e-6f, 60e-6f, 70e-6f, 100e-6f, peach, nearBlack, blue), 105, 0.00011, nominal);

    const auto& fill = thumbnail.getWaveformFill();
    EXPECT_EQ (fill.point1, juce::Point<float> (0.0f, 105.0f));
    EXPECT_EQ (fill.point2, juce::Point<float> (0.0f, 0.0f));

    // t0 and t1 lie at or below the bottom: both replace the first colour, the later one winning.
    const auto mid = ThumbnailComponent::lighten (nearBlack);
    const auto stops = stopsOf (fill);
    const std::vector<std::pair<double, juce::Colour>> expected = { { 0.0, mid }, { 0.1, mid }, { 0.2, mid }, { 0.8, blue }, { 1.0, blue } };
    ASSERT_EQ (stops.size(), expected.size());
    for (size_t i = 0; i < stops.size(); ++i)
    {
        EXPECT_NEAR (stops[i].position, expected[i].first, 1.0e-6) << i;
        EXPECT_EQ (stops[i].colour, expected[i].second) << i;
    }

    // With the bottom at 0 the span is the top; a low colour below the mid keeps its own colour.
    thumbnail.setColourScale (scaleOf (0.1f, 0.2f, 0.3f, 0.4f, peach, nearBlack, blue), 100, 0.5, 0.0);
    const auto velocity = stopsOf (thumbnail.getWaveformFill());
    ASSERT_EQ (velocity.size(), 7u);
    EXPECT_EQ (velocity[0].colour, mid);
    EXPECT_NEAR (velocity[1].position, 0.2, 1.0e-6);
    EXPECT_EQ (velocity[1].colour, peach);
    EXPECT_NEAR (velocity[5].position, 0.8, 1.0e-6);
    EXPECT_EQ (velocity[5].colour, blue);
}

TEST_F (ThumbnailComponentTest, EqualColoursAndAnEmptyRangeGiveOneColour)
{
    const auto c = juce::Colour (0xff8bb9e7);
    thumbnail.setColourScale (scaleOf (0.0f, 0.5f, 0.5f, 1.0f, c, c, c), 105, 1.0, 0.0);
    for (const auto& stop : stopsOf (thumbnail.getWaveformFill()))
        EXPECT_EQ (stop.colour, ThumbnailComponent::lighten (c)) << stop.position;

    // A nominal width at or above the 110 um full scale leaves no range: the mid colour everywhere,
    // never a division by zero or a negative span.
    for (double nominal : { 110e-6, 120e-6 })
    {
        thumbnail.setColourScale (scaleOf (50e-6f, 60e-6f, 70e-6f, 100e-6f, peach, nearBlack, blue), 105, 0.00011, nominal);
        for (const auto& stop : stopsOf (thumbnail.getWaveformFill()))
        {
            EXPECT_TRUE (std::isfinite (stop.position));
            EXPECT_EQ (stop.colour, ThumbnailComponent::lighten (nearBlack)) << nominal;
        }
    }

    // Thresholds that are not numbers sit at the bottom rather than at an undefined place.
    const auto nan = std::numeric_limits<float>::quiet_NaN();
    thumbnail.setColourScale (scaleOf (nan, nan, nan, nan, peach, nearBlack, blue), 105, 1.0, 0.0);
    for (const auto& stop : stopsOf (thumbnail.getWaveformFill()))
        EXPECT_TRUE (stop.position >= 0.0 && stop.position <= 1.0);
}
}
