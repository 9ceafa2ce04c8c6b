/*
 * Checks the calculations behind the lathe page's refresh cycle: when texts and maxima are due,
 * which items to request, and how times, radii, pitches and peaks become texts, slots and lamp
 * states. Most of the functions work from their arguments alone. MeterClock and Overshoot remember
 * earlier calls, so the steps in their tables have to run in the order given, and
 * copySegmentStates compares the model with the copy its caller keeps. Many cases feed NaN,
 * infinite or zero values, because an uncomputed model can produce them and the result must stay
 * defined.
 */
#include "product_editor/LatheRefreshRules.h"

#include <gmock/gmock.h>

#include <cmath>
#include <limits>

using namespace latherefresh;

namespace
{
// Ordered comparisons with NaN are false, so a range check can let it through unless it is written
// with NaN in mind.
const double notANumber = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();
} // namespace

TEST (LatheRefreshRulesTest, MeterClockRefreshesTextsAt100MsAndRestartsMaximaAt5000MsAcrossTheWrap)
{
    struct Step { juce::uint32 now; bool text; bool maxima; };
    // Takes the clock by value, so a run starts from the state passed in, and within the run each
    // step builds on the one before.
    const auto run = [] (MeterClock clock, std::initializer_list<Step> steps)
    {
        for (const auto& s : steps)
        {
            const auto f = clock.advance (s.now);
            EXPECT_EQ (f.refreshText, s.text) << s.now;
            EXPECT_EQ (f.restartMaxima, s.maxima) << s.now;
        }
    };
    // The two intervals run separately. The text refresh at 4999 makes the next one due at 5099,
    // so at 5000 only the maxima restart, and 5098 is still 99 ms after the last text.
    run ({}, { { 0, false, false }, { 99, false, false }, { 100, true, false }, { 199, false, false }, { 200, true, false },
               { 4999, true, false }, { 5000, false, true }, { 5098, false, false }, { 5099, true, false } });
    // 40 ms ticks from just before the 32-bit wrap: the differences stay small
    MeterClock nearWrap;
    // Unsigned subtraction wraps with the clock: from 0xffffffff - 50 to 29 is 80 ms, and to 49 is
    // 100 ms, so the text is due there. At 4949 the maxima are 5000 ms old.
    nearWrap.lastTextRefreshMs = nearWrap.lastMaxRestartMs = 0xffffffffu - 50;
    run (nearWrap, { { 0xffffffffu - 10, false, false }, { 29, false, false }, { 49, true, false }, { 69, false, false },
                     { 4949, true, true }, { 4950, false, false } });
}

TEST (LatheRefreshRulesTest, NearestMarkerAndCountdown)
{
    const MarkerSet markers { 10.0, 20.0 };
    EXPECT_EQ (nearestMarkerOffset ({}, 5.0), 1000000.0);
    // The offset is time minus marker, 4.2 - 10 = -5.8, so it is negative while the marker is
    // still ahead.
    EXPECT_DOUBLE_EQ (nearestMarkerOffset (markers, 4.2), -5.8);
    EXPECT_DOUBLE_EQ (nearestMarkerOffset (markers, 15.0), 5.0) << "a tie goes to the earlier marker";
    EXPECT_DOUBLE_EQ (nearestMarkerOffset (markers, 25.0), 5.0);

    struct Case { int pickup; bool playing; double t; const char* text; float alpha; };
    // An offset of -5.8 counts down as 5, cut and not rounded. At 9.9 and 10.5 the offsets -0.1
    // and 0.5 are inside the marker section, while -7 and 2 are too far away for a text. A stopped
    // transport or pickup type 2 shows nothing.
    const Case cases[] = {
        { 0, true, 4.2, "Marker in 5 sec", 0.5f }, { 0, true, 10.5, "Marker Section", 1.0f }, { 0, true, 12.0, "", 1.0f },
        { 0, true, 3.0, "", 1.0f },                { 0, true, 9.9, "Marker Section", 1.0f }, { 0, false, 10.5, "", 1.0f },
        { 2, true, 10.5, "", 1.0f },               { 0, true, notANumber, "", 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto cd = markerCountdown (c.pickup, c.playing, nearestMarkerOffset (markers, c.t));
        EXPECT_EQ (cd.text, juce::String (c.text)) << c.t << " pickup " << c.pickup;
        EXPECT_EQ (cd.alpha, c.alpha) << c.t;
    }
    EXPECT_TRUE (markerCountdown (0, true, nearestMarkerOffset ({}, 1.0)).text.isEmpty());
}

TEST (LatheRefreshRulesTest, RequestListFollowsSyncAndTheActiveSections)
{
    RequestState s;
    const std::vector<int> common { 8, 7, 9, 10, 11, 15, 16, 12, 13, 14, 17, 18, 19 };
    // Builds the whole list, because the comparison covers the order as well as the items: 0, the
    // sync part, the common block, the active sections, 20 and the tail.
    auto expected = [&] (std::vector<int> head, std::vector<int> sections, std::vector<int> tail)
    {
        std::vector<int> v { 0 };
        v.insert (v.end(), head.begin(), head.end());
        v.insert (v.end(), common.begin(), common.end());
        v.insert (v.end(), sections.begin(), sections.end());
        v.push_back (20);
        v.insert (v.end(), tail.begin(), tail.end());
        return v;
    };
    EXPECT_EQ (requestedItems (s), expected ({ 21, 22, 25, 24 }, {}, { 5 }));
    s.sync = true;
    EXPECT_EQ (requestedItems (s), expected ({ 1, 2 }, {}, { 5 }));

    struct Case { std::function<void (RequestState&)> set; std::vector<int> sections; std::vector<int> tail; };
    // The high-pass filters add their item when they are both active and of type 1; one condition
    // alone adds nothing. With all limiters on, the velocity items 29 and 30 come last although
    // their numbers are lowest.
    const std::vector<Case> cases = {
        { [] (auto& r) { r.excursionHPActive = true; r.hpType = 1; }, { 26 }, { 5 } },
        { [] (auto& r) { r.excursionHPActive = true; r.hpType = 0; }, {}, { 5 } },
        { [] (auto& r) { r.hpType = 1; }, {}, { 5 } },
        { [] (auto& r) { r.ellipticalHPActive = true; r.ellipticalHPType = 1; }, { 27 }, { 5 } },
        { [] (auto& r) { r.velocityLPDynamic = true; }, { 28 }, { 5 } },
        { [] (auto& r) { r.excursionActive = true; }, { 31, 32 }, { 5 } },
        { [] (auto& r) { r.widthActive = true; }, { 33, 34 }, { 5 } },
        { [] (auto& r) { r.velocityActive = true; }, { 29, 30 }, { 5 } },
        { [] (auto& r) { r.excursionActive = r.widthActive = r.velocityActive = true; }, { 31, 32, 33, 34, 29, 30 }, { 5 } },
        { [] (auto& r) { r.latheActive = true; }, {}, { 4, 5 } },
        { [] (auto& r) { r.reaperRegions = true; r.latheActive = true; }, {}, { 4, 5, 6 } },
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        RequestState r;
        r.sync = true;
        cases[i].set (r);
        EXPECT_EQ (requestedItems (r), expected ({ 1, 2 }, cases[i].sections, cases[i].tail)) << "case " << i;
    }
}

TEST (LatheRefreshRulesTest, ModelArithmeticStaysDefinedForEmptyUncomputedAndExtremeInputs)
{
    // slot under the play position
    struct SlotCase { double t; int count; double len; int slot; bool lifted; };
    // There are 195 slots to a second. 9.0 s would be slot 1755 of 100, so it is held at 99 and
    // lifted, while 10.0 s equals the length and gives the last slot without a lift. Converting
    // NaN or 1e300 to int is undefined in C++, so such times need handling before the conversion.
    const SlotCase slots[] = {
        { 1.0, 1000, 10.0, 195, false }, { -0.5, 1000, 10.0, 0, true },  { 10.0, 100, 10.0, 99, false },
        { 9.0, 100, 10.0, 99, true },    { notANumber, 100, 10.0, 0, true },   { inf, 100, 10.0, 99, true },
        { -inf, 100, 10.0, 0, true },    { 1e300, 100, 10.0, 99, true },
    };
    for (const auto& c : slots)
    {
        const auto p = slotAtTime (c.t, c.count, c.len);
        EXPECT_EQ (p.slot, c.slot) << c.t;
        EXPECT_EQ (p.lifted, c.lifted) << c.t;
    }

    // consumption and remaining time
    struct ModelCase { double ro, ri, re, len; const char* text; bool remaining; double remain; };
    // Consumption is linear in the radius: (0.15 - 0.105) / (0.15 - 0.06) = 0.5. The remaining
    // time is the length times (1 / 0.5 - 1), here 600 s; a consumption of 0 would divide by zero
    // and therefore gives no value.
    const ModelCase models[] = {
        { 0.15, 0.06, 0.105, 600.0, "50.0 %", true, 600.0 },
        { 0.15, 0.06, 0.15, 600.0, "0.0 %", false, 0.0 },   // nothing cut yet: no capacity
        { 0.15, 0.06, 0.0, 600.0, "166.7 %", true, -240.0 }, // uncomputed model: end radius 0, over-full
        { 0.15, 0.15, 0.15, 600.0, "...", false, 0.0 },     // equal radii
        { 0.0, 0.0, 0.0, 0.0, "...", false, 0.0 },
    };
    for (const auto& c : models)
    {
        const auto f = consumption (c.ro, c.ri, c.re);
        EXPECT_EQ (consumptionText (f), juce::String (c.text)) << c.re;
        const auto r = remainingTime (c.len, f);
        ASSERT_EQ (r.has_value(), c.remaining) << c.re;
        if (r)
        {
            EXPECT_NEAR (*r, c.remain, 1e-9);
        }
    }

    // gains through dB: 0, NaN and negatives floor at -120 dB
    for (double g : { 0.0, -1.0, notANumber, 1e-9 })
        EXPECT_EQ (gainToDbFloored (g), -120.0) << g;
    EXPECT_NEAR (gainToDbFloored (0.5), -6.0206, 1e-4);
}

TEST (LatheRefreshRulesTest, ProjectLengthsPitchTextsAndSmallTexts)
{
    struct LenCase { double len; bool endWhite, forced, workable; };
    // 2100 s is still accepted as an end, yet it forces the setup and is not workable. NaN fails
    // all three tests, so "not forced" does not imply "workable".
    const LenCase lens[] = { { 1.0, false, true, false }, { 2100.0, true, true, false }, { 2099.9, true, false, true },
                             { 0.0, false, true, false }, { -5.0, false, true, false }, { notANumber, false, false, false } };
    for (const auto& c : lens)
    {
        EXPECT_EQ (endLengthAcceptable (c.len), c.endWhite) << c.len;
        EXPECT_EQ (setupForced (c.len), c.forced) << c.len;
        EXPECT_EQ (lengthWorkable (c.len), c.workable) << c.len;
    }

    struct PitchCase { double p; int type; bool imperial; double value; };
    // Pitches are in metres: 100e-6 is 10 grooves per mm, or 254 per inch, shown as 2.54 hundreds.
    // A pitch of 0 gives 1000 and not a division by zero.
    const PitchCase pitches[] = { { 0.0, 0, false, 1000.0 }, { 0.0, 0, true, 1000.0 }, { 100e-6, 0, false, 10.0 },
                                  { 100e-6, 0, true, 2.54 },  { 100e-6, 1, false, 100.0 }, { 25.4e-6, 1, true, 1.0 } };
    for (const auto& c : pitches)
        EXPECT_NEAR (pitchTextValue (c.p, c.type, c.imperial), c.value, 1e-9) << c.p << " type " << c.type << " imperial " << c.imperial;

    EXPECT_EQ (inspectButtonText (0.0), "...");
    // The seconds are cut to one decimal, since rounding would give 12.4; the percentage below is
    // rounded, 56.7 to 57.
    EXPECT_EQ (inspectButtonText (12.37), "Inspect last 12.3 s");
    EXPECT_EQ (previewBufferText (0.567), "Preview Buffer\n57 %");
    EXPECT_DOUBLE_EQ (stereoRingEnd (1.0, 0.75), 0.5);
    EXPECT_DOUBLE_EQ (stereoRingEnd (0.0, 1.0), 1.0);
    EXPECT_TRUE (isPlaybackPickupType (2) && isPlaybackPickupType (4) && ! isPlaybackPickupType (1) && ! isPlaybackPickupType (5));
}

TEST (LatheRefreshRulesTest, OvershootLedLatchesUntilTheEditorCloses)
{
    Overshoot o;
    struct Step { double peak; float brightness; int colour; bool tip; };
    const double plus2 = std::pow (10.0, 2.0 / 20.0), minus10 = std::pow (10.0, -10.0 / 20.0);
    // The 2 dB peak lights the lamp in colour 1; later, quieter peaks keep it lit in colour 3. The
    // tooltip stays at 3.0 dB, 1 dB more than the highest overshoot, and NaN must not disturb that
    // held peak.
    const Step steps[] = { { minus10, 0.0f, 1, false }, { plus2, 1.0f, 1, true }, { minus10, 1.0f, 3, true },
                           { 0.0, 1.0f, 3, true },      { notANumber, 1.0f, 3, true } };
    for (const auto& s : steps)
    {
        const auto led = o.update (s.peak, s.peak * 0.5);
        EXPECT_EQ (led.brightness, s.brightness) << s.peak;
        EXPECT_EQ (led.colourIndex, s.colour) << s.peak;
        EXPECT_EQ (led.tooltip.isNotEmpty(), s.tip) << s.peak;
        if (s.tip)
        {
            EXPECT_EQ (led.tooltip, "Reduce plugin input signal level by 3.0 dB to prevent plugin output overshoots");
        }
    }
}

TEST (LatheRefreshRulesTest, ModelStepsNeedAComputedModelWithSlotsAndBandsInsideIt)
{
    CoarsePlacementModel empty;
    EXPECT_FALSE (isUsableModel (nullptr));
    EXPECT_FALSE (isUsableModel (&empty)) << "uncomputed, no slots";
    EXPECT_TRUE (trackMarkBands (empty, MarkerSet { 0.0, 1.0 }, 0.5).outer.empty()) << "no slot -1 read on a model without slots";

    // 2 s of slots, radii falling from 0.145 m by 0.0001 m per slot
    CoarsePlacementModel model;
    model.slotCount = 390;
    // Ten slots more than slotCount, with radii filled in as well, so a band that went by the
    // vector's size instead of the count would appear as an extra result.
    model.slots.resize (390 + 10);
    for (int i = 0; i < 400; ++i)
        model.slots[(size_t) i].radius = 0.145 - 0.0001 * i;
    // A band of 0.5 s from 1.9 s would end near slot 468, past the 390. The marker at 0 covers
    // slots 0 to 97, and a factor of 2000 turns its radii in metres into diameters in mm.
    const auto bands = trackMarkBands (model, MarkerSet { -0.5, 0.0, 1.0, 1.9, 5.0 }, 0.5);
    ASSERT_EQ (bands.outer.size(), 2u) << "a negative start, a band running past the end and one beyond are skipped";
    EXPECT_FLOAT_EQ (bands.outer[0], 290.0f);
    EXPECT_FLOAT_EQ (bands.inner[0], (float) (2000.0 * (0.145 - 0.0001 * 97)));
    EXPECT_FLOAT_EQ (bands.outer[1], (float) (2000.0 * (0.145 - 0.0001 * 195)));

    std::vector<int> states;
    EXPECT_TRUE (copySegmentStates (model, states)) << "a missing entry counts as 0 and is appended";
    EXPECT_EQ (states.size(), 120u);
    // The copy now matches the model, so the second call reports no change until a segment is
    // altered.
    EXPECT_FALSE (copySegmentStates (model, states));
    model.segmentState[119] = CoarsePlacementModel::segmentFresh;
    EXPECT_TRUE (copySegmentStates (model, states));
    EXPECT_EQ (states[119], 2);
}
