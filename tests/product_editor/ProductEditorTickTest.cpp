/*
 * Drives the product editor by hand, one refresh tick at a time, against a processor whose answers
 * are scripted per round, and checks what the editor then shows or asks for. A tick reads what the
 * previous tick requested and sends its own requests, so a value scripted for round n reaches the
 * page at tick n + 1; this is why many cases tick twice before checking. Parameters, markers and
 * project times go in through the fixture, while some editor fields are written directly. Where a
 * test loops over cases, one editor serves the whole loop, so state carries from case to case.
 */
#include "tests/product_editor/ProductEditorFixture.h"

#include "disc/MarkerSet.h"
#include "product/ProductParameters.h"
#include "product_editor/LatheRefreshRules.h"

#include <algorithm>
#include <cmath>

using P = ProductParameters;
namespace Item = LatheDataItem;

// The refresh tick on a scripted processor: what arrives when, what is asked for, and what the page shows.

TEST_F (ProductEditorTest, AValueScriptedForTickNShowsAtTickNPlusOneNeverAtN)
{
    auto& e = open();
    struct Row
    {
        const char* name;
        int item;
        juce::var first, second;
        std::function<float()> shown;
        float expectFirst, expectSecond;
    };
    // The expected values include the meters' conversions: metres to micrometres for pitch (100e-6
    // gives 100), a ratio to decibels for distortion (20 * log10 (0.01) = -40), and the magnitude
    // of the pair's second element for the right current (-0.7 gives 0.7). Correlation keeps its
    // sign.
    const Row rows[] = {
        { "temperature", Item::temperature, 41.5, 55.0, [&] { return e.latheMeterBoxTemp.getFirstValue(); }, 41.5f, 55.0f },
        { "pitch", Item::pitch, 100e-6, 50e-6, [&] { return e.latheMeterPitch.getFirstValue(); }, 100.0f, 50.0f },
        { "current R", Item::drive, pair (0.2, -0.7), pair (0.1, 0.3), [&] { return e.latheMeterBoxCurrentR.getFirstValue(); }, 0.7f, 0.3f },
        { "distortion", Item::distortion, 0.01, 0.1, [&] { return e.latheMeterBoxTHD.getFirstValue(); }, -40.0f, -20.0f },
        { "stereo", Item::correlation, 0.5, -0.25, [&] { return e.latheStereoMeter.getFirstValue(); }, 0.5f, -0.25f },
    };
    for (const auto& r : rows)
    {
        processor.script (0, r.item, r.first);
        processor.script (1, r.item, r.second);
    }
    // Taken after the editor has opened and before any tick, so the check after tick 0 can tell an
    // untouched meter from a refreshed one without assuming its resting value.
    std::map<juce::String, float> before;
    for (const auto& r : rows)
        before[r.name] = r.shown();

    tick(); // tick 0 asks (round 0)
    for (const auto& r : rows)
        EXPECT_EQ (r.shown(), before[r.name]) << r.name << ": nothing was asked before tick 0";
    tick(); // tick 1 reads round 0
    for (const auto& r : rows)
        EXPECT_NEAR (r.shown(), r.expectFirst, 1e-3) << r.name;
    tick();
    for (const auto& r : rows)
        EXPECT_NEAR (r.shown(), r.expectSecond, 1e-3) << r.name;
}

TEST_F (ProductEditorTest, RequestsFollowSyncAndTheActiveSections)
{
    open();
    // The parameters are applied on top of what the earlier cases left, so a case lists only what
    // changes, while its expected state must describe the accumulated result.
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, double>> parameters;
        latherefresh::RequestState expected;
    };
    latherefresh::RequestState base;
    base.sync = true;
    base.latheActive = true;
    auto syncOff = base;
    syncOff.sync = false;
    auto allOn = base;
    allOn.excursionHPActive = allOn.ellipticalHPActive = true;
    allOn.hpType = allOn.ellipticalHPType = 1;
    allOn.velocityLPDynamic = true;
    allOn.excursionActive = allOn.widthActive = allOn.velocityActive = true;
    // Derived from syncOff and not from base, because the lathe is switched off while sync is
    // still off from the case before.
    auto latheOff = syncOff;
    latheOff.latheActive = false;
    const std::vector<std::pair<int, double>> sectionsOff { { P::HostPlayHeadSync, 1 },    { P::LatheActive, 1 },
                                                            { P::ExcursionHPActive, 0 },   { P::EllipticalHPActive, 0 },
                                                            { P::EllipticalHPType, 0 },    { P::HPType, 0 },
                                                            { P::VelocityLPType, 0 },      { P::ExcursionActive, 0 },
                                                            { P::WidthActive, 0 },         { P::VelocityActive, 0 } };
    const Case cases[] = {
        { "sync on, sections off", sectionsOff, base },
        { "sync off", { { P::HostPlayHeadSync, 0 } }, syncOff },
        { "lathe off", { { P::LatheActive, 0 } }, latheOff },
        { "every section on and dynamic",
          { { P::HostPlayHeadSync, 1 }, { P::LatheActive, 1 }, { P::ExcursionHPActive, 1 }, { P::EllipticalHPActive, 1 }, { P::HPType, 1 },
            { P::EllipticalHPType, 1 }, { P::VelocityLPType, 1 }, { P::ExcursionActive, 1 }, { P::WidthActive, 1 }, { P::VelocityActive, 1 } },
          allOn },
    };
    for (const auto& c : cases)
    {
        for (const auto& [index, value] : c.parameters)
            setParameter (index, value);
        tick();
        tick(); // the round of the previous tick is complete once the next one starts
        // Sorted because only the choice of items matters here, not the order in which
        // requestedItems lists them.
        auto expected = latherefresh::requestedItems (c.expected);
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (processor.itemsQueriedIn (processor.currentRound()), expected) << c.name;
    }
}

TEST_F (ProductEditorTest, MeterTextsRefreshEveryTenthSecondAndHeldMaximaEveryFiveSecondsAcrossTheClockWrap)
{
    auto& e = open();
    // Starting 2000 ms below 2^32, the wrap comes after about 50 ticks of 40 ms, between the text
    // refresh checked at tick 9 and the restart checked at tick 125. The elapsed time must come
    // out right although the counter has jumped back to zero.
    clockMs = (juce::int64 (1) << 32) - 2000; // the 32-bit millisecond counter wraps 2 s in
    processor.scriptFrom (0, Item::rmsLevel, pair (0.1, 0.1));
    processor.scriptFrom (0, Item::peakLevel, pair (0.5, 0.5)); // -6 dB
    // The level falls while the held maximum still stands at about -6 dB, so the hold has to keep
    // the old value until its restart, which then shows as a drop of about 14 dB.
    processor.scriptFrom (3, Item::peakLevel, pair (0.1, 0.1));  // -20 dB from tick 4 on
    processor.scriptFrom (0, Item::temperature, 30.0);
    processor.scriptFrom (6, Item::temperature, 31.0); // shown at tick 7

    std::vector<int> textTicks, restartTicks;
    juce::String lastText = e.latheMeterBoxTemp.getValueLabel().getText();
    double lastHeld = e.heldPeak[0];
    for (int n = 0; n < 200; ++n) // 8 s in ticks of 40 ms
    {
        tick (40);
        if (n >= 7 && textTicks.empty() && e.latheMeterBoxTemp.getValueLabel().getText() != lastText)
            textTicks.push_back (n);
        // Within a hold the maximum can't fall, so a fall of more than 1 dB marks a restart. The
        // ticks before 4 are passed over, as the first tick restarts the maxima too.
        if (n >= 4 && e.heldPeak[0] < lastHeld - 1.0)
            restartTicks.push_back (n);
        lastHeld = e.heldPeak[0];
        lastText = e.latheMeterBoxTemp.getValueLabel().getText();
    }
    // The first tick refreshes the texts and restarts the maxima (the clock starts at 0); texts then every
    // third tick (120 ms >= 100 ms): ticks 0, 3, 6, 9 -> 31 first shows at tick 9.
    ASSERT_EQ (textTicks.size(), 1u);
    EXPECT_EQ (textTicks[0], 9);
    // The maxima restarted at tick 0; the next restart is 5000 ms later: tick 125 (5000 / 40), after the wrap.
    ASSERT_EQ (restartTicks.size(), 1u);
    EXPECT_EQ (restartTicks[0], 125);
    EXPECT_NEAR (e.heldPeak[0], -20.0, 1e-9);
}

TEST_F (ProductEditorTest, ASwitchOfUnitsRefreshesTheMeterTextsInTheSameTick)
{
    auto& e = open();
    setParameter (P::LatheMeterPitchType, 1); // Distance
    setParameter (P::ImperialDistances, 0);
    // The width is twice the magnitude of the reading: 2 * 50 um = 100 um, with the sign dropped.
    processor.scriptFrom (0, Item::grooveWidth, -50e-6); // 100 um
    tick (100);
    tick (100);
    EXPECT_EQ (e.latheMeterWidth.getValueLabel().getText(), e.latheMeterWidth.formatValue (100.0f, 1));
    setParameter (P::ImperialDistances, 1);
    tick (10); // well inside the 100 ms
    // 100 um / 25.4 is about 3.94 mil. Only 10 ms have passed since the last refresh, so this text
    // can come only from the unit switch itself; without that the metric number would stand beside
    // the new unit label.
    EXPECT_EQ (e.latheMeterWidth.getValueLabel().getText(), e.latheMeterWidth.formatValue ((float) (100.0 / 25.4), 1));
    EXPECT_EQ (e.latheMeterWidth.getUnitLabel().getText(), "mil");
    EXPECT_EQ (e.metricImperialButton.getButtonText(), "Imperial");
    EXPECT_TRUE (e.inspectionPage.isImperialUnits());
    EXPECT_EQ (e.inspectionPage.getRow (InspectionPage::velocityRow).getUnitLabel().getText(), "IPS");
}

TEST_F (ProductEditorTest, PitchTextInLinesAndDistance)
{
    auto& e = open();
    struct Case
    {
        int type;
        bool imperial;
        double pitch;
        float text;
        const char* shown;
    };
    // At a pitch of 100 um there are 1 / 0.1 = 10 lines per mm and 25.4 / 0.1 = 254 per inch,
    // which reads 2.54 because the imperial text counts in hundreds. A pitch of zero has no finite
    // line count, hence the dots; its number in text is not compared.
    for (auto c : { Case { 0, false, 0.0, 1000.0f, "..." }, Case { 0, false, 100e-6, 10.0f, nullptr }, Case { 0, true, 100e-6, 2.54f, nullptr },
                    Case { 1, false, 100e-6, 100.0f, nullptr } })
    {
        setParameter (P::LatheMeterPitchType, c.type);
        setParameter (P::ImperialDistances, c.imperial ? 1 : 0);
        // Scripts from the round that the next tick opens, so the answer is in place before the
        // first of the two ticks asks for it.
        processor.scriptFrom (processor.currentRound() + 1, Item::pitch, c.pitch);
        tick (150);
        tick (150);
        const auto text = e.latheMeterPitch.getValueLabel().getText();
        if (c.shown != nullptr)
        {
            EXPECT_EQ (text, c.shown);
        }
        else
            EXPECT_NEAR (text.getFloatValue(), c.text, 0.051f) << c.type << " " << c.imperial;
        // The meter's value stays in micrometres throughout; only its text follows the pitch type
        // and the unit system.
        EXPECT_NEAR (e.latheMeterPitch.getFirstValue(), (float) (c.pitch * 1e6), 1e-3);
    }
}

TEST_F (ProductEditorTest, ProjectLengthDecidesTheEndColourTheForcedSetupAndTheCoarseButton)
{
    auto& e = open();
    setParameter (P::HostPlayHeadSync, 1);
    processor.scriptFrom (0, Item::model, juce::var (computedModel (60.0).get()));
    processor.scriptFrom (0, Item::playhead, playhead (0.5));
    struct Case
    {
        const char* end;
        bool endWhite, setupForced, coarseEnabled;
    };
    // The lengths sit around the limits: 34:59.900 is accepted, 1 s is too short, and 35:00.000,
    // only 0.1 s longer than the accepted one, is already too long. The colour separates the two
    // refusals, as only the short end loses its white.
    for (auto c : { Case { "0:34:59.900", true, false, true }, Case { "0:00:01.000", false, true, false }, Case { "0:35:00.000", true, true, false } })
    {
        e.discTimeSetupActive = false; // only the disc-time buttons switch it off
        e.syncModeDirty = true;
        setProjectTimes ("0:00:00.000", c.end);
        tick();
        tick();
        EXPECT_EQ (e.discEndTimeLabel.findColour (juce::Label::textColourId) == juce::Colour (0xffffffff), c.endWhite) << c.end;
        EXPECT_EQ (e.discTimeSetupActive, c.setupForced) << c.end;
        EXPECT_EQ (e.coarseModelButton.isEnabled(), c.coarseEnabled) << c.end;
        EXPECT_EQ (e.modelProgressBar.isEnabled(), c.coarseEnabled) << c.end;
        // A forced setup shows the confirm button in place of the setup button, dimmed to 0.3
        // because the project length is still refused.
        if (c.setupForced)
        {
            EXPECT_TRUE (e.discTimeConfirm.isVisible()) << c.end;
            EXPECT_FALSE (e.discTimeSetup.isVisible()) << c.end;
            EXPECT_NEAR (e.discTimeConfirm.getAlpha(), 0.3f, 0.005f) << c.end;
        }
        else
            EXPECT_TRUE (e.discTimeSetup.isVisible()) << c.end;
    }
}

TEST_F (ProductEditorTest, MarkerCountdownWhileTheLatheMonitorPlays)
{
    auto& e = open();
    setParameter (P::HostPlayHeadSync, 1);
    setProjectTimes ("0:00:00.000", "0:01:00.000");
    storeMarkersProperty (MarkerSet { 10.0, 20.0 }, processor.getStateManager());
    struct Case
    {
        int pickup;
        double t;
        const char* text;
        float alpha;
    };
    // Markers stand at 10 and 20 s. At 4.2 the next one is 5.8 s away and the text drops the
    // fraction; at 10.5 the play head is inside the section; at 12.0 the next marker is 8 s off,
    // too far for a countdown. The last case repeats 10.5 with another pickup type and expects no
    // text.
    for (auto c : { Case { 0, 4.2, "Marker in 5 sec", 0.5f }, Case { 0, 10.5, "Marker Section", 1.0f }, Case { 0, 12.0, "", 1.0f },
                    Case { 2, 10.5, "", 1.0f } })
    {
        setParameter (P::PickupType, c.pickup);
        processor.scriptFrom (processor.currentRound() + 1, Item::playhead, playhead (c.t));
        tick();
        tick();
        EXPECT_EQ (e.markerNoticeLabel.getText(), c.text) << c.t;
        if (juce::String (c.text).isNotEmpty())
        {
            EXPECT_NEAR (e.markerNoticeLabel.getAlpha(), c.alpha, 0.005f) << c.t;
        }
    }
    EXPECT_EQ (e.editMarkerButton.getButtonText(), "Track Marks (2)");
    EXPECT_EQ (e.markerPanel.getMarkers(), (MarkerSet { 10.0, 20.0 }));
}

TEST_F (ProductEditorTest, AnOvershootLightsTheLedUntilTheEditorCloses)
{
    auto& e = open();
    // Round 0 peaks at +2 dB, since 10^(2 / 20) is about 1.26, and the tip asks for 1 dB more than
    // that, 3.0 dB. From round 2 on the louder channel is at -10 dB.
    processor.scriptFrom (0, Item::outputPeak, pair (std::pow (10.0, 2.0 / 20.0), 0.1));
    processor.scriptFrom (2, Item::outputPeak, pair (std::pow (10.0, -10.0 / 20.0), 0.0));
    const juce::String tip = "Reduce plugin input signal level by 3.0 dB to prevent plugin output overshoots";
    tick();
    tick();
    EXPECT_EQ (e.outputOverLED.getColourIndex(), 1);
    EXPECT_EQ (e.outputOverLED.getBrightness(), 1.0f);
    EXPECT_EQ (e.outputOverLED.getTooltip(), tip);
    // This tick still reads a +2 dB round; the next is the first to read the quiet one. The LED
    // then changes colour but stays fully lit with the same tip, so a past overshoot remains
    // visible.
    tick();
    tick();
    EXPECT_EQ (e.outputOverLED.getColourIndex(), 3);
    EXPECT_EQ (e.outputOverLED.getBrightness(), 1.0f);
    EXPECT_EQ (e.outputOverLED.getTooltip(), tip);
}

TEST_F (ProductEditorTest, EmptyAndUncomputedModelsAndDeadGainsLeaveEverythingFinite)
{
    auto& e = open();
    setParameter (P::HostPlayHeadSync, 1);
    // Switched on so that the limiter gains scripted below are requested, as the requests follow
    // the active sections.
    for (int index : { P::ExcursionActive, P::WidthActive, P::VelocityActive })
        setParameter (index, 1);
    setProjectTimes ("0:00:00.000", "0:10:00.000");
    storeMarkersProperty (MarkerSet { 1.0, 2.0 }, processor.getStateManager());
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();

    // Allocated bare because the juce::var built from it below takes a counted reference and
    // releases the model with the last one; it must not be deleted here.
    auto uncomputed = new CoarsePlacementModel();
    uncomputed->slotCount = 100; // an uncomputed model keeps zeroed slots and no end radius
    uncomputed->slots.resize (100);
    processor.script (0, Item::model, juce::var (new CoarsePlacementModel()));
    processor.script (1, Item::model, juce::var (uncomputed));
    for (int round = 0; round < 3; ++round)
    {
        // Zero belongs among the bad values because a gain of 0 is minus infinity in decibels.
        const double g = round == 0 ? 0.0 : round == 1 ? nan : inf;
        for (int item : { Item::excursionLimiterGain, Item::widthLimiterGain, Item::excursionLimiter, Item::widthLimiter,
                          Item::velocityLimiter, Item::temperature, Item::distortion, Item::noise, Item::pitch, Item::grooveWidth })
            processor.script (round, item, g);
        // The second element is NaN in all three rounds, so testing only the first element of a
        // pair would not be enough.
        for (int item : { Item::velocityLimiterPair, Item::peakLevel, Item::rmsLevel, Item::outputPeak, Item::drive, Item::rmsVelocity,
                          Item::peakVelocity, Item::stereoLevel })
            processor.script (round, item, pair (g, nan));
        processor.script (round, Item::playhead, playhead (round == 2 ? nan : 5.0));
    }
    for (int n = 0; n < 5; ++n)
        tick (150);
    for (auto* gr : { &e.excursion.grMeter, &e.elliptical.grMeter, &e.velocity.grMeter })
        for (int c = 0; c < gr->getNumChannels(); ++c)
            EXPECT_TRUE (std::isfinite (gr->getValue (c)));
    // A held maximum carries its value over from earlier ticks, so one non-finite reading let in
    // here would outlast its round.
    for (auto v : { e.heldPeak[0], e.heldPeak[1], e.heldRms[0], e.heldRms[1], e.overshoot.held })
        EXPECT_TRUE (std::isfinite (v));
    EXPECT_EQ (e.discConsumptionLabel.getText(), "...") << "no consumption without a computed model";
}

TEST_F (ProductEditorTest, WithTheInspectionPageShowingOnlyThePlayheadIsAskedForAndTheBaseTickStillRuns)
{
    auto& e = open();
    setParameter (P::HostPlayHeadSync, 1);
    setProjectTimes ("0:00:10.000", "0:10:00.000");
    tick();
    e.inspectionPage.setVisible (true);
    e.inspectionPage.setMode (false); // disc statistics
    e.inspectionPage.playheadReadCoarseButton.setToggleState (true, juce::dontSendNotification);
    // One revolution at 33 1/3 rpm lasts 60 / 33.33 = 1.8 s, so a play head at 12 s on a side that
    // begins at 10 s must end up at 2 + 1.8 = 3.8.
    e.inspectionPage.preRollCoarse = 1.0;
    juce::AudioBuffer<float> side (4, 195 * 600);
    side.clear();
    e.inspectionPage.setWaveformSource (side, 195.0, 10.0); // ten minutes of statistics to move in
    processor.scriptFrom (0, Item::playhead, playhead (12.0));
    const int ticksBefore = e.getTickCount();
    tick(); // its poll still serves what the lathe page asked for last
    // Queries up to this point may still stem from the lathe page's last requests; only those
    // recorded after it show what the inspection page asks for.
    const auto queriedBefore = processor.queries.size();
    tick();
    std::vector<int> asked;
    for (size_t i = queriedBefore; i < processor.queries.size(); ++i)
        asked.push_back (processor.queries[i].item);
    EXPECT_TRUE (std::find (asked.begin(), asked.end(), (int) Item::playhead) != asked.end());
    EXPECT_TRUE (std::find (asked.begin(), asked.end(), (int) Item::temperature) == asked.end()) << "lathe-page items are not asked for";
    EXPECT_EQ (e.getTickCount(), ticksBefore + 2) << "the base tick runs, and with it the sending of the requests";
    // 2 s past the side's begin plus one revolution of pre-roll at 33 1/3 rpm.
    EXPECT_NEAR (e.inspectionPage.getPlayheadPosition(), 3.8, 1e-9);
}

TEST_F (ProductEditorTest, TheBreakerWarningShowsOnceAndTheBubbleLeavesWithTheEditor)
{
    const int desktopBefore = juce::Desktop::getInstance().getNumComponents();
    auto& e = open();
    // Round 0 stays untripped, so the two ticks below must pass without a warning; the third is
    // the first to read the tripped round.
    processor.scriptFrom (1, Item::breakerTripped, true);
    tick();
    tick();
    EXPECT_FALSE (e.breakerWarningShown);
    EXPECT_EQ (e.getMessageBubble(), nullptr) << "no bubble window until a message shows";
    tick();
    EXPECT_TRUE (e.breakerWarningShown);
    ASSERT_NE (e.getMessageBubble(), nullptr);
    EXPECT_TRUE (e.getMessageBubble()->isOnDesktop());
    auto* bubble = e.getMessageBubble();
    // This tick reads the tripped state again and must neither open a second bubble nor send the
    // thermal reset by itself.
    tick();
    EXPECT_EQ (e.getMessageBubble(), bubble) << "one bubble";
    EXPECT_EQ (processor.commandValues (LatheCommand::resetThermal).size(), 0u);
    // Destroys the editor, and the bubble's desktop window must go with it; e and bubble must not
    // be used from here on.
    editor.reset();
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore);
}

TEST_F (ProductEditorTest, SectionControlsDimFromTheSwitchesBypassMonitorAndBreaker)
{
    auto& e = open();
    processor.scriptFrom (0, Item::grooveHistorySeconds, 12.0); // enables the inspect button
    struct Case
    {
        const char* name;
        std::vector<std::pair<int, double>> parameters;
        bool breaker;
        std::vector<std::pair<const char*, float>> alphas;
    };
    const std::vector<std::pair<int, double>> allOn { { P::Bypass, 0 },         { P::ProcessorActive, 1 },   { P::ExcursionHPActive, 1 },
                                                      { P::ExcursionActive, 1 }, { P::LatheActive, 1 },      { P::PickupType, 2 },
                                                      { P::PickupDefectActive, 1 } };
    // The cases build on each other: "preprocessors off" has to lift the bypass of the case
    // before, and "monitor A" switches the preprocessors back on. With the breaker out, the
    // current meters are dim while the lathe is on but return to full alpha once it is off.
    const Case cases[] = {
        { "everything on", allOn, false,
          { { "excursionHPFActiveButton", 1.0f }, { "excursionHPFreqSlider", 1.0f }, { "excursionLimitSlider", 1.0f },
            { "latheMeterPitch", 1.0f }, { "defectsEditButton", 1.0f }, { "latheMeterBoxTHD", 1.0f }, { "latheActiveButton", 1.0f } } },
        { "bypass", { { P::Bypass, 1 } }, false,
          { { "excursionHPFActiveButton", 0.3f }, { "excursionLimitSlider", 0.3f }, { "latheMeterPitch", 0.3f }, { "monitorAButton", 0.3f },
            { "microscopeButton", 1.0f }, { "latheGainSlider", 0.3f } } },
        { "preprocessors off", { { P::Bypass, 0 }, { P::ProcessorActive, 0 } }, false,
          { { "excursionHPFActiveButton", 0.3f }, { "excursionHPFreqSlider", 0.3f }, { "latheMeterPitch", 1.0f } } },
        { "monitor A", { { P::ProcessorActive, 1 }, { P::PickupType, 0 } }, false,
          { { "pickupDeltaButton", 0.3f }, { "defectsActiveButton", 0.3f }, { "defectsEditButton", 0.3f }, { "latheMeterBoxTHD", 0.3f } } },
        { "breaker, lathe on", allOn, true,
          { { "latheMeterBoxCurrentL", 0.3f }, { "latheMeterBoxCurrentR", 0.3f }, { "latheActiveButton", 0.3f } } },
        { "breaker, lathe off", { { P::LatheActive, 0 } }, true, { { "latheMeterBoxCurrentL", 1.0f }, { "latheMeterPitch", 0.3f } } },
    };
    for (const auto& c : cases)
    {
        for (const auto& [index, value] : c.parameters)
            setParameter (index, value);
        e.breakerWarningShown = c.breaker;
        tick();
        tick();
        for (const auto& [name, alpha] : c.alphas)
            EXPECT_NEAR (child (name).getAlpha(), alpha, 0.005f) << c.name << ": " << name;
    }
    // A control disabled elsewhere stays dim whatever its section says.
    for (const auto& [index, value] : allOn)
        setParameter (index, value);
    e.breakerWarningShown = false;
    // The tick must not raise this slider together with its section; the limit slider beside it
    // shows that the section itself is on.
    e.excursion.frequencySlider.setEnabled (false);
    tick();
    EXPECT_NEAR (e.excursion.frequencySlider.getAlpha(), 0.3f, 0.005f);
    EXPECT_NEAR (e.excursion.limitSlider.getAlpha(), 1.0f, 0.005f);
}

TEST_F (ProductEditorTest, TheDiscTimeAreaHasThreeDisplayModes)
{
    auto& e = open();
    struct Case
    {
        bool sync, setup;
        bool slider, editMarks, confirm, progress, positionDiameter, duration;
    };
    for (auto c : { Case { false, false, true, false, false, false, true, false }, Case { true, false, false, true, false, true, true, true },
                    Case { true, true, false, false, true, true, false, false } })
    {
        setParameter (P::HostPlayHeadSync, c.sync ? 1 : 0);
        // Both flags are written directly, bypassing the buttons, and the dirty flag makes the
        // next tick apply them. One tick is enough, as no answer from the processor is involved.
        e.discTimeSetupActive = c.setup;
        e.syncModeDirty = true;
        tick();
        EXPECT_EQ (e.fixedPositionSlider.isVisible(), c.slider) << c.sync << c.setup;
        EXPECT_EQ (e.editMarkerButton.isVisible(), c.editMarks) << c.sync << c.setup;
        EXPECT_EQ (e.discTimeConfirm.isVisible(), c.confirm) << c.sync << c.setup;
        EXPECT_EQ (e.discStart.isVisible(), c.confirm) << c.sync << c.setup;
        EXPECT_EQ (e.playheadProgressBar.isVisible(), c.progress) << c.sync << c.setup;
        EXPECT_EQ (e.discPositionDiameterLabel.isVisible(), c.positionDiameter) << c.sync << c.setup;
        EXPECT_EQ (e.discDurationLabel.isVisible(), c.duration) << c.sync << c.setup;
        EXPECT_EQ (e.dawSyncButton.getToggleState(), c.sync);
        EXPECT_EQ (e.manualSyncButton.getToggleState(), ! c.sync);
        // Setup moves the end of the time row right by R(150) - R(100).
        EXPECT_EQ (e.discDurationLabel.getX(), c.setup ? 432 : 382);
    }
}

TEST_F (ProductEditorTest, MeterCaptionsFollowTheUnitSystemAndPitchType)
{
    auto& e = open();
    setParameter (P::ImperialDistances, 0);
    setParameter (P::LatheMeterPitchType, 1);
    tick();
    EXPECT_EQ (e.latheMeterWidth.getCaptionLabel().getText(), "Groove Width");
    EXPECT_EQ (e.latheMeterWidth.getUnitLabel().getText(), juce::String (juce::CharPointer_UTF8 ("\xce\xbcm")));
    EXPECT_EQ (e.latheMeterPitch.getUnitLabel().getText(), juce::String (juce::CharPointer_UTF8 ("\xce\xbcm")));
    // The literal is split before the C because C is also a hex digit, and the escape would
    // otherwise swallow it. The m of the micrometre strings is no hex digit and needs no split.
    EXPECT_EQ (e.latheMeterBoxTemp.getUnitLabel().getText(), juce::String (juce::CharPointer_UTF8 ("\xc2\xb0" "C")));
    setParameter (P::LatheMeterPitchType, 0);
    tick();
    EXPECT_EQ (e.latheMeterPitch.getUnitLabel().getText(), "R/mm");
    setParameter (P::ImperialDistances, 1);
    tick();
    EXPECT_EQ (e.latheMeterPitch.getUnitLabel().getText(), "LPIx100");
    // The lathe page's velocity meter stays in cm/s under imperial units, unlike the velocity row
    // of the inspection page, which changes to IPS.
    EXPECT_EQ (e.latheMeterVelocity.getUnitLabel().getText(), "cm/s");
    setParameter (P::LatheLevelMeterType, 0);
    tick();
    EXPECT_EQ (e.ppmCutMeter.getCaptionLabel().getText() + "/" + e.vuCutMeter.getCaptionLabel().getText(), "TP Cut/RMS Cut");
    setParameter (P::LatheLevelMeterType, 1);
    tick();
    EXPECT_EQ (e.ppmCutMeter.getCaptionLabel().getText() + "/" + e.vuCutMeter.getCaptionLabel().getText(), "PPM Cut/VU Cut");
}

TEST_F (ProductEditorTest, AComputedModelFeedsTheTurntableTheUsageAndTheProgressStrip)
{
    auto& e = open();
    setParameter (P::HostPlayHeadSync, 1);
    // A play head at 31 s is 1 s past the second marker and so inside its 4 s mark; that gives
    // highlighted band 1, counted from zero.
    setParameter (P::MarkLengthSec, 4.0);
    setProjectTimes ("0:00:00.000", "0:02:00.000");
    storeMarkersProperty (MarkerSet { 10.0, 30.0, 50.0 }, processor.getStateManager());
    const auto model = computedModel (120.0);
    ASSERT_TRUE (latherefresh::isUsableModel (model.get()));
    processor.scriptFrom (0, Item::model, juce::var (model.get()));
    processor.scriptFrom (0, Item::playhead, playhead (31.0));
    tick();
    tick();
    const auto& disc = e.turntable.getDisc();
    // The model holds radii in metres and the disc takes diameters in millimetres, hence the
    // factor 2 * 1000.
    EXPECT_NEAR (disc.getCutOuterDiameter(), 2000.0 * model->outerRadius, 1e-3);
    EXPECT_NEAR (disc.getCutInnerDiameter(), 2000.0 * model->innerRadius, 1e-3);
    // Share of the cuttable radius already used: 0 when the final radius equals the outer one, 1
    // when it reaches the inner one. The usage label shows the same share in percent.
    const double f = (model->outerRadius - model->finalRadius) / (model->outerRadius - model->innerRadius);
    EXPECT_NEAR (disc.getCutProgress(), f, 1e-6);
    EXPECT_EQ (e.discConsumptionLabel.getText(), juce::String (100.0 * f, 1) + " %");
    EXPECT_EQ (disc.getHighlightedBand(), 1) << "the pin stands in the second mark's band";
    EXPECT_TRUE (disc.isPinDown());
    // Slots run at 195 per second, so 31 s is slot 31 * 195 = 6045.
    EXPECT_NEAR (disc.getPinDiameter(), 2000.0 * model->slot (31 * 195).radius, 1e-3);
    EXPECT_EQ (e.segmentStates, std::vector<int> (model->segmentState.begin(), model->segmentState.end()));
}

TEST_F (ProductEditorTest, TheMicroscopeFollowsTheHostInsideItsSnapshotAtTheSnapshotsOwnRate)
{
    auto& e = open();
    setParameter (P::HostPlayHeadSync, 1);
    setProjectTimes ("0:00:00.000", "0:10:00.000");
    GrooveBuffer::Buffer::Ptr snapshot (new GrooveBuffer::Buffer());
    snapshot->rate = 1000.0; // records per second: not the host's rate
    snapshot->records.resize (5000);
    snapshot->fill = 5000;
    e.inspectionPage.microscopeView.setSampleRate (snapshot->rate);
    e.inspectionPage.microscopeView.setGrooveData (snapshot, 20.0); // covers 20 .. 25 s
    tick(); // the lathe page's tick starts the processor's rounds
    e.inspectionPage.setVisible (true);
    e.inspectionPage.setMode (true);
    e.inspectionPage.playheadReadGrooveButton.setToggleState (true, juce::dontSendNotification);
    // The 5000 records last 5 s at 1000 per second. 22 s lies inside them and must move the play
    // head to 22 - 20 = 2 s; 26 s lies past their end and must not.
    for (const double t : { 22.0, 26.0 })
    {
        // Only the playhead is asked for now, so every answer belongs to round 0.
        processor.scriptFrom (0, Item::playhead, playhead (t));
        juce::AudioBuffer<float> groove (2, 5000);
        groove.clear();
        e.inspectionPage.setWaveformSource (groove, snapshot->rate, 20.0);
        // Moves the play head away from 2.0 first, so the case outside the snapshot is not judged
        // by the position that the case before it left behind.
        e.inspectionPage.setPlayheadPosition (0.5, 0);
        // The first tick's poll serves the request of the tick before; both follow the play head.
        tick();
        tick();
        const bool followed = std::abs (e.inspectionPage.getPlayheadPosition() - 2.0) < 1e-9;
        EXPECT_EQ (followed, t == 22.0) << t << ": " << e.inspectionPage.getPlayheadPosition();
    }
}
