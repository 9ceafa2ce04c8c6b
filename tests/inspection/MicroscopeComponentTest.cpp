/*
 * Checks the microscope view's logic without a window or OpenGL by calling its setters and then
 * asking for one frame's animation step. A setter changes what the view aims for; prepareFrame
 * moves the animated camera values towards it and returns them as a plan, whose target and current
 * the tests compare. The order therefore matters: what depends on the drawn radius changes after a
 * frame, not after the setter. Time and the Ctrl key are plain members of the test view, so each
 * step has a known length and a jump can be chosen.
 */
#include "inspection/MicroscopeComponent.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SyntheticMouse.h"
#include "ui/Palette.h"

#include <cmath>

// The view without a context (never on the desktop): its state, geometry, data queries and the frame's
// animation step, driven by an injected clock and Ctrl key.
namespace
{
using Camera = MicroscopeCamera;
constexpr double pi = juce::MathConstants<double>::pi;

// The injected functions capture this and read now and ctrl at each call, so a test can change
// either between frames. The instance has to stay where it was constructed.
struct TestMicroscope : MicroscopeComponent
{
    TestMicroscope()
    {
        clock = [this] { return now; };
        isCtrlDown = [this] { return ctrl; };
        // The expected scales below rest on this size: at zoom 200 the view is 4 m / 200 = 20 mm
        // wide, and 600 px over that gives 30 px per mm.
        setSize (600, 400);
    }

    /** One frame's animation step, `ms` after the previous one. */
    FramePlan frame (double ms = 1000.0 / 60.0)
    {
        // The clock moves before the step is taken, so prepareFrame sees ms as the time elapsed
        // since the previous call.
        now += ms;
        return prepareFrame();
    }

    // The reference points into plan. A temporary, as in value (frame(), v).target, lives just to
    // the end of that expression, so keep the plan in a variable to hold on to the value.
    const AnimatedValue& value (const FramePlan& plan, Camera::Value v) const { return plan.camera[(size_t) v]; }

    double now = 1000.0;
    bool ctrl = false;
};

// Makes n records 60 um wide, in metres, with the phase wrapped into one turn: at a step of 0.013,
// record 100 has phase 1.3 - 1 = 0.3. A negative radiusStep runs inwards, 0 keeps one radius.
GrooveBuffer::Buffer::Ptr makeGroove (int n, double firstRadius, double radiusStep, double phaseStep)
{
    GrooveBuffer::Buffer::Ptr buffer (new GrooveBuffer::Buffer());
    buffer->records.resize ((size_t) n + 3); // more than the valid records
    for (int i = 0; i < n; ++i)
    {
        const double centre = firstRadius + i * radiusStep;
        buffer->records[(size_t) i] = { centre - 3e-5, centre + 3e-5, std::fmod (i * phaseStep, 1.0), centre };
    }
    // fill, not the vector's size, says how many records are valid: for n = 101 the vector holds
    // 104, and the view must report 101.
    buffer->fill = (std::uint64_t) n;
    return buffer;
}

struct MicroscopeComponentTest : testsupport::GuiTest
{
    /** Zoomed in on a 12-inch disc so that the whole disc does not fit. */
    void zoomedInOnTwelveInch (TestMicroscope& view)
    {
        view.setDiscFormat (2);
        view.setDiscDiameter (300.0f);
        view.setZoom (200.0f); // 30 px per mm
        ASSERT_FALSE (view.showsWholeDisc());
    }
};

TEST_F (MicroscopeComponentTest, SetPositionPicksTheRecordAtTheTimeInBothModes)
{
    TestMicroscope view;
    zoomedInOnTwelveInch (view);
    const auto groove = makeGroove (101, 0.06, 1e-4, 0.013);
    view.setGrooveData (groove, 2.0);
    EXPECT_EQ (view.getGrooveRecordCount(), 101u);

    struct Case
    {
        double time;
        int record;
    };
    // The play head's start shows record 1, its end the last record.
    for (const auto c : { Case { 0.0, 1 }, Case { 1.0, 100 }, Case { 0.5, 52 }, Case { -5.0, 0 }, Case { 7.0, 100 } })
    {
        SCOPED_TRACE (c.time);
        view.setPosition (c.time, 1.0);
        const auto& record = groove->records[(size_t) c.record];
        EXPECT_FLOAT_EQ (view.getViewRadius(), (float) record.centre);
        // The record is clamped but the time is not: -5 and 7 come back as asked for.
        EXPECT_EQ (view.getPositionTime(), c.time);
        const auto plan = view.frame();
        // The target is the plain angle, not brought to the nearest turn. Record 52 has phase 52 x
        // 0.013 = 0.676, which gives -4.247 - 1.571 = -5.818.
        EXPECT_NEAR (view.value (plan, Camera::discRotation).target, -2.0 * pi * record.phase - pi / 2.0, 1e-5);
    }

    // Nothing moves for a length that is zero, negative or not finite.
    for (double length : { 0.0, -1.0, std::nan (""), (double) INFINITY })
    {
        // The last case left record 100 and time 7, while time 0 with a valid length would pick
        // record 1, so an accepted length would show in both checks.
        view.setPosition (0.0, length);
        EXPECT_FLOAT_EQ (view.getViewRadius(), (float) groove->records[100].centre);
        EXPECT_EQ (view.getPositionTime(), 7.0);
    }

    // Statistics mode: slot int (n t / length), the rotation by time.
    std::vector<DiscStatsRecord> slots (195);
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i].radius = 0.14 - (double) i * 1e-5;
    view.setMicroscopeMode (false);
    view.setRpm (45.0);
    view.setDiscStatistics (std::make_shared<const std::vector<DiscStatsRecord>> (slots));
    // Slot int (195 x 0.5) = 97. At 45 rpm a turn takes 1.333 s, so half a second is 0.375 of a
    // turn.
    view.setPosition (0.5, 1.0);
    EXPECT_FLOAT_EQ (view.getViewRadius(), (float) slots[97].radius);
    EXPECT_NEAR (view.value (view.frame(), Camera::discRotation).target, -2.0 * pi * 0.5 / (60.0 / 45.0) - pi / 2.0, 1e-5);
    // 195 x 1.0 is one past the last slot and is held to 194.
    view.setPosition (1.0, 1.0);
    EXPECT_FLOAT_EQ (view.getViewRadius(), (float) slots[194].radius);

    // Without data nothing happens.
    view.setDiscStatistics (nullptr);
    // Time 0 would select slot 0 if the old statistics were still in use; the radius staying at
    // slot 194 shows that they are not.
    view.setPosition (0.0, 1.0);
    EXPECT_FLOAT_EQ (view.getViewRadius(), (float) slots[194].radius);
}

TEST_F (MicroscopeComponentTest, TheWindowAroundTheDrawnRadiusGivesTheVisibleAnglesAndTimeSpan)
{
    // The window is 1.6 x the view's width and 3.9 x its height in metres, centred on the radius the last
    // frame drew; its centre line runs from atan2 (r, h / 2) to atan2 (r, -h / 2).
    struct Case
    {
        const char* name;
        int width, height;
        float zoom, radius;
        double rpm;
        float start, end;
        double span;
    };
    // The span is the angle between start and end as a share of a turn, times the turn's duration:
    // (1.8251644 - 1.3164283) / 2 pi x 1.8 s = 0.1457 s. Past the centre the angles cover 0 to pi,
    // half a turn, hence 0.9 s.
    const Case cases[] = {
        { "30 px/mm, h 52 mm, at 100 mm", 600, 400, 200.0f, 0.1f, 100.0 / 3.0, 1.3164283f, 1.8251644f, 0.14574216 },
        { "h 39 mm at 45 rpm", 600, 300, 200.0f, 0.1f, 45.0, 1.3782131f, 1.7633796f, 0.08173488 },
        { "at the inner limit, 53.2 mm", 600, 400, 200.0f, 0.0532f, 100.0 / 3.0, 1.1162119f, 2.0253807f, 0.26045769 },
        // 7.5 px/mm: the window is 128 mm wide and reaches past the centre from 60 mm.
        { "past the centre", 600, 400, 50.0f, 0.06f, 100.0 / 3.0, 0.0f, juce::MathConstants<float>::pi, 0.9 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TestMicroscope view;
        view.setSize (c.width, c.height);
        view.setDiscFormat (2);
        view.setDiscDiameter (300.0f);
        view.setRpm (c.rpm);
        view.setZoom (c.zoom);
        // While the whole disc fits, the radius target is forced to 0, and the case's radius would
        // never be drawn.
        ASSERT_FALSE (view.showsWholeDisc());
        // With Ctrl down the radius arrives within one frame. A glide would leave the drawn
        // radius, and so the window, somewhere on the way.
        view.ctrl = true;
        view.setViewRadius (c.radius);
        view.frame();
        view.updateViewGeometry (false, false);
        EXPECT_NEAR (view.getWindowAngleStart(), c.start, 2e-6f);
        EXPECT_NEAR (view.getWindowAngleEnd(), c.end, 2e-6f);
        EXPECT_NEAR (view.getVisibleTimeSpan(), c.span, 1e-6);
    }

    // The window follows the radius drawn, not the one asked for before the next frame.
    TestMicroscope view;
    // The rpm is left at its default; the expected spans are those of the first and third case, at
    // 33 1/3 rpm.
    view.setDiscFormat (2);
    view.setDiscDiameter (300.0f);
    view.setZoom (200.0f);
    view.ctrl = true;
    view.setViewRadius (0.1f);
    view.frame();
    // The new radius is set but no frame follows, so the geometry must still give the span for 0.1
    // m.
    view.ctrl = false;
    view.setViewRadius (0.0532f);
    view.updateViewGeometry (false, false);
    EXPECT_NEAR (view.getVisibleTimeSpan(), 0.14574216, 1e-6);
    view.ctrl = true;
    view.setViewRadius (0.0532f);
    view.frame();
    view.updateViewGeometry (false, false);
    EXPECT_NEAR (view.getVisibleTimeSpan(), 0.26045769, 1e-6);
}

TEST_F (MicroscopeComponentTest, ViewRadiusStaysInTheRecordedAreaOfTheFormat)
{
    TestMicroscope view;
    struct Case
    {
        int format;
        float asked, expected;
    };
    // Radii in metres: each format has its own limits, and a value between them, as for format 1,
    // passes unchanged. The format is set first so that its limits apply to the radius asked for.
    for (const auto c : { Case { 2, 1.0f, 0.1463f }, Case { 2, 0.01f, 0.0532f }, Case { 0, 1.0f, 0.08415f }, Case { 0, -1.0f, 0.0487f },
                          Case { 1, 0.1f, 0.1f } })
    {
        view.setDiscFormat (c.format);
        view.setViewRadius (c.asked);
        EXPECT_NEAR (view.getViewRadius(), c.expected, 1e-7f) << c.format << " " << c.asked;
    }
}

TEST_F (MicroscopeComponentTest, OverviewStateForcesTheRadiusAndLightsAndGivesThemBack)
{
    TestMicroscope view;
    view.setDiscFormat (2);
    // No disc yet: the whole (empty) disc fits.
    EXPECT_EQ (view.getDiscRadius(), 0.0f);
    EXPECT_TRUE (view.showsWholeDisc());
    view.setViewRadius (0.1f);
    view.setLightAngle (30.0f);
    auto plan = view.frame();
    EXPECT_EQ (view.value (plan, Camera::viewRadius).target, 0.0);
    EXPECT_EQ (view.value (plan, Camera::lightAngle).target, 95.0);
    EXPECT_EQ (view.value (plan, Camera::lightElevationOffset).target, 1.2);
    // The overview replaces just the animation's targets; the user's angle is kept, which is what
    // allows it to return later.
    EXPECT_EQ (view.getLightAngle(), 30.0f);

    // Zoomed in, the user's radius and lights come back.
    zoomedInOnTwelveInch (view);
    plan = view.frame();
    EXPECT_NEAR (view.value (plan, Camera::viewRadius).target, 0.1, 1e-7);
    EXPECT_EQ (view.value (plan, Camera::lightAngle).target, 30.0);
    EXPECT_NEAR (view.value (plan, Camera::lightElevationOffset).target, 0.46, 1e-12);

    // Statistics mode is an overview too, for the lights only.
    view.setMicroscopeMode (false);
    view.updateViewGeometry (false, false);
    plan = view.frame();
    EXPECT_NEAR (view.value (plan, Camera::viewRadius).target, 0.1, 1e-7);
    EXPECT_EQ (view.value (plan, Camera::lightAngle).target, 95.0);
    // A light angle set during the overview must not reach the target, which stays at 95.
    view.setLightAngle (50.0f);
    EXPECT_EQ (view.value (view.frame(), Camera::lightAngle).target, 95.0);
}

TEST_F (MicroscopeComponentTest, CtrlJumpsResetSkipsAFrameAndSnaps)
{
    TestMicroscope view;
    zoomedInOnTwelveInch (view);
    // A reset costs one frame: the next plan has skip set and asks for another, with distance and
    // lens zoom already at their targets. The plan after it draws.
    view.resetCamera();
    auto plan = view.frame();
    EXPECT_TRUE (plan.skip);
    EXPECT_TRUE (plan.anotherFrame);
    for (auto v : { Camera::distance, Camera::lensZoom })
        EXPECT_EQ (view.value (plan, v).current, view.value (plan, v).target) << v;
    EXPECT_EQ (view.value (plan, Camera::lensZoom).current, 200.0); // the zoom model's, at once
    EXPECT_FALSE (view.frame().skip);

    // Without Ctrl the radius glides; with Ctrl it jumps.
    view.setViewRadius (0.1f);
    // One step of 16.7 ms covers part of the way to 0.1 m, so current lies strictly between the
    // ends and another frame is wanted.
    plan = view.frame();
    const auto& radius = view.value (plan, Camera::viewRadius);
    EXPECT_GT (radius.current, 0.0);
    EXPECT_LT (radius.current, 0.09);
    EXPECT_TRUE (plan.anotherFrame);

    view.ctrl = true;
    view.setPosition (0.5, 1.0);
    // All 11 records lie at 0.12 m, so the radius does not depend on the record picked, but the
    // rotation does: round (5.5) + 1 = 7, phase 0.7.
    view.setGrooveData (makeGroove (11, 0.12, 0.0, 0.1), 0.0);
    view.setPosition (0.5, 1.0);
    plan = view.frame();
    EXPECT_NEAR (view.value (plan, Camera::viewRadius).current, 0.12, 1e-7);
    EXPECT_NEAR (view.value (plan, Camera::discRotation).current, -2.0 * pi * 0.7 - pi / 2.0, 1e-5);

    // A snap request lands every value at once.
    view.ctrl = false;
    // Ctrl is up again, so the snap request alone has to bring the elevation to its target in one
    // step.
    view.setElevation (-1.0f);
    view.snapAnimatedValues();
    EXPECT_NEAR (view.value (view.frame(), Camera::elevation).current, -1.0, 1e-7);
    // Nothing moves any more: no further frame is asked for.
    EXPECT_TRUE (view.frame().anotherFrame == false);
}

TEST_F (MicroscopeComponentTest, ZoomStaysInItsLimitsAndTheWheelZoomsBothWays)
{
    TestMicroscope view;
    view.setZoom (1.0f);
    EXPECT_EQ (view.getZoom(), 10.0f);
    view.setZoom (1e9f);
    EXPECT_EQ (view.getZoom(), 16384.0f);
    // NaN is ignored and the zoom stays at the 16384 set before.
    view.setZoom (NAN);
    EXPECT_EQ (view.getZoom(), 16384.0f);

    testsupport::SyntheticMouse mouse;
    const auto e = mouse.event (view, { 10.0f, 10.0f });
    view.mouseWheelMove (e, mouse.wheel (0.5f));
    EXPECT_EQ (view.getZoom(), 16384.0f);
    // A delta of 0 still takes a full step of 1.2 downwards, so the step is not proportional to
    // the delta.
    view.mouseWheelMove (e, mouse.wheel (0.0f)); // a sideways wheel zooms out
    EXPECT_FLOAT_EQ (view.getZoom(), 16384.0f / 1.2f);
    view.setZoom (100.0f);
    view.mouseWheelMove (e, mouse.wheel (0.5f));
    EXPECT_FLOAT_EQ (view.getZoom(), 120.0f);
    // At zoom 120 the view is 4 m / 120 = 33.3 mm wide, and 600 px over that is 18 px per mm.
    EXPECT_FLOAT_EQ (view.getPixelsPerMm(), 600.0f / (4.0f / 120.0f * 1000.0f));

    // The zoom queries keep the zoom while they cannot work one out.
    const float zoom = view.getZoom();
    // The disc's diameter is still 0 here, so there is nothing to fit and the current zoom comes
    // back.
    EXPECT_EQ (view.zoomToShowWholeDisc(), zoom);
    view.setDiscDiameter (300.0f);
    // 600 / 45.3 = 13.245, at which the view is 302 mm wide: the disc with 1 mm to spare on each
    // side.
    EXPECT_NEAR (view.zoomToShowWholeDisc(), 600.0f / (302.0f * 0.15f), 1e-3f);
    // Without a width neither query can work out a scale, even with a disc set.
    view.setSize (0, 400);
    EXPECT_EQ (view.zoomForMagnification (3.0f), zoom);
    EXPECT_EQ (view.zoomToShowWholeDisc(), zoom);
}

TEST_F (MicroscopeComponentTest, HeatScalesRoundToTenMicrometreSteps)
{
    TestMicroscope view;
    const auto expect = [] (const HeatScale& s, std::array<float, 5> t)
    {
        EXPECT_FLOAT_EQ (s.t0, t[0]);
        EXPECT_FLOAT_EQ (s.t1, t[1]);
        EXPECT_FLOAT_EQ (s.t2, t[2]);
        EXPECT_FLOAT_EQ (s.t3, t[3]);
        EXPECT_FLOAT_EQ (s.t4, t[4]);
    };

    expect (view.getHeatScale (1), { 2e-5f, 6.5e-5f, 6.5e-5f, 6.5e-5f, 1.5e-4f });
    expect (view.getHeatScale (3), { 5e-6f, 1e-5f, 1e-5f, 1e-5f, 1e-5f });

    // The low end rounds down and the high end up: 23.4 to 20 um, 150.1 to 160 um. The middle 65.5
    // um becomes the step around it, 60 to 70 um, with t2 halfway at 65 um.
    view.setWidthHeatScale (2.34e-5, 6.55e-5, 1.501e-4);
    expect (view.getHeatScale (1), { 2e-5f, 6e-5f, 6.5e-5f, 7e-5f, 1.6e-4f });
    EXPECT_EQ (view.getHeatScale (1).low, Palette::rangePeach);
    EXPECT_EQ (view.getHeatScale (1).high, Palette::rangeBlue);
    // 70 um is 7.000000000000001 tens of micrometres in doubles: still exactly one step.
    view.setWidthHeatScale (30e-6, 70e-6, 150e-6);
    expect (view.getHeatScale (1), { 3e-5f, 7e-5f, 7e-5f, 7e-5f, 1.5e-4f });

    // The upper thresholds are twice the limit but at least 10 um: 4 um gives 8, raised to 10,
    // while 8 um gives 16.
    view.setLandHeatScale (4e-6);
    expect (view.getHeatScale (3), { 4e-6f, 1e-5f, 1e-5f, 1e-5f, 1e-5f });
    view.setLandHeatScale (8e-6);
    expect (view.getHeatScale (3), { 8e-6f, 1.6e-5f, 1.6e-5f, 1.6e-5f, 1.6e-5f });

    view.setExcursionHeatScale (1e-4);
    expect (view.getHeatScale (0), { 0.0f, 5e-5f, 5e-5f, 5e-5f, 1e-4f });
    EXPECT_EQ (view.getHeatScale (0).high, juce::Colour (0xffb98ffe));
    EXPECT_EQ (view.getHeatScale (2).t4, Palette::microscopeLightPresetB.t4);
}

TEST_F (MicroscopeComponentTest, GrooveAndStatisticsValuesAtAnIndex)
{
    TestMicroscope view;
    GrooveRecord r {};
    EXPECT_EQ (view.getGrooveValuesAt (3).width, 0.0);
    // Both start at 1 so that a sum of 0 proves they were cleared although the call returned
    // false.
    double end = 1, start = 1;
    EXPECT_FALSE (view.getDataRadiusRange (end, start));
    EXPECT_EQ (end + start, 0.0);

    // Ten records per revolution.
    view.setRpm (60.0);
    // One turn per second at 10 records per second: the neighbouring groove one turn earlier is
    // the record 10 places back.
    view.setSampleRate (10.0);
    GrooveBuffer::Buffer::Ptr groove (new GrooveBuffer::Buffer());
    for (int i = 0; i < 25; ++i)
    {
        // The i % 2 and i % 3 terms move the two walls by different amounts, so the checks can
        // tell which wall a value came from.
        r.wallA = 0.1 - i * 1e-4 + (i % 2) * 1e-6;
        r.wallB = r.wallA + 6e-5 + (i % 3) * 2e-6;
        r.centre = 0.1 - i * 1e-4 + 3e-5;
        r.phase = i * 0.1;
        groove->records.push_back (r);
    }
    groove->fill = 25;
    view.setGrooveData (groove, 0.0);
    const auto& g = groove->records;

    // Index -4 is held to record 0, which has neither a predecessor for a velocity nor a turn
    // before it for a land.
    const auto first = view.getGrooveValuesAt (-4);
    EXPECT_EQ (first.velocity, 0.0);
    EXPECT_FALSE (first.hasLand);
    const auto v = view.getGrooveValuesAt (12);
    EXPECT_DOUBLE_EQ (v.width, g[12].wallB - g[12].wallA);
    EXPECT_DOUBLE_EQ (v.centreOffset, (g[12].wallA + g[12].wallB) / 2 - g[12].centre);
    // The faster wall counts. From record 11 to 12 wall A moves 101 um and wall B 105 um, so the
    // velocity is 105 um x 10 per second = 1.05 mm/s.
    EXPECT_DOUBLE_EQ (v.velocity, std::max (std::abs (g[12].wallA - g[11].wallA), std::abs (g[12].wallB - g[11].wallB)) * 10.0);
    EXPECT_TRUE (v.hasLand);
    // The groove runs inwards, so the turn before lies outside: its inner wall at 99.8 mm less
    // this outer wall at 98.86 mm leaves 0.94 mm.
    EXPECT_DOUBLE_EQ (v.land, g[2].wallA - g[12].wallB);
    EXPECT_EQ (view.getGrooveValuesAt (1000).centreRadius, g[24].centre);
    EXPECT_TRUE (view.getDataRadiusRange (end, start));
    EXPECT_EQ (end, g[24].centre);
    EXPECT_EQ (start, g[0].centre);

    // The excursion is the larger magnitude of the second and third fields, 30 um from 1e-5 and
    // -3e-5. The noLand marker must come out as hasLand false with a land of 0, not as a width.
    std::vector<DiscStatsRecord> slots { { 0.14, 1e-5, -3e-5, 7e-5, 0.2, 2e-5 }, { 0.13, 1e-5, 0.0, 6e-5, 0.1, DiscStatsRecord::noLand } };
    view.setMicroscopeMode (false);
    view.setDiscStatistics (std::make_shared<const std::vector<DiscStatsRecord>> (slots));
    const auto s0 = view.getStatisticsAt (-1);
    EXPECT_EQ (s0.excursion, 3e-5);
    EXPECT_TRUE (s0.hasLand);
    EXPECT_EQ (s0.land, 2e-5);
    // An index past the end is held to the last slot, as -1 was to the first.
    const auto s1 = view.getStatisticsAt (9);
    EXPECT_EQ (s1.radius, 0.13);
    EXPECT_FALSE (s1.hasLand);
    EXPECT_EQ (s1.land, 0.0);
    EXPECT_TRUE (view.getDataRadiusRange (end, start));
    EXPECT_EQ (end, 0.13);
}
}
