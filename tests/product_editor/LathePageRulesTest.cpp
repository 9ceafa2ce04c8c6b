/*
 * Checks the rules that decide which controls of the lathe page are bright, dim or hidden. The
 * page's switches go into lathePageBrightness, which returns a table from control name to bright
 * or dim; each case starts from one baseline and changes a few switches, so a difference can be
 * traced to them. dimUnlessActive is then tried on real components, where a control's own enabled
 * state also counts. The disc time area has a table of its own, which gives the visible controls
 * for each combination of sync and setup.
 */
#include "product_editor/LathePageRules.h"

#include <gmock/gmock.h>

#include <functional>
#include <set>

namespace
{
// Baseline for the cases: the sections are on and monitor C is chosen. Bypass, monitor A, the
// breaker warning and fixed pitch are not touched here, and the cases that need them switch them
// on.
LathePageSwitches allOn()
{
    LathePageSwitches s;
    s.preprocessors = s.excursionHPF = s.ellipticalHPF = s.velocityLPF = true;
    s.excursionLimiter = s.widthLimiter = s.velocityLimiter = true;
    s.latheActive = true;
    s.monitorC = true;
    s.defectsActive = true;
    // Type 2 counts as a playback pickup, so the THD and SNR boxes are bright; the case with type
    // 1 dims them.
    s.pickupType = 2;
    s.manualTrackingAngle = s.discWear = s.defectsLevel = s.systemNoise = true;
    return s;
}

const char* const sectionControls[] = { "excursionHPFActiveButton", "widthActiveButton", "ellipticalHPFreqSlider", "widthLimitSlider",
                                        "grMeterWidthScale", "excursionAttackLabel", "velocityReleaseSlider", "limiterDelta",
                                        "latheMeterPitch", "ppmCutMeter", "monitorAButton", "monitorCaptionLabel", "autoGainButton",
                                        "latheMeterBoxTemp", "latheMeterBoxTHD", "latheMeterBoxSNR", "pickupDeltaButton",
                                        "defectsActiveButton", "defectsEditButton", "latheGainSlider", "latheActiveButton",
                                        "preprocessorActiveButton", "fixedPitchSlider.slider" };
} // namespace

TEST (LathePageRulesTest, DimmingTable)
{
    struct Case
    {
        const char* what;
        // Takes the switches by reference, because it edits the copy that the loop then passes on.
        std::function<void (LathePageSwitches&)> change;
        std::vector<const char*> dim;
        std::vector<const char*> bright;
    };
    // The lists name samples, so a control in neither list is not checked by that case. A
    // section's own switch stays bright when the section is off, so that it can be turned on
    // again: with the width limiter off, widthActiveButton is bright and widthLimitSlider dim.
    // limiterDelta belongs to all three limiters and stays bright while one of them is on. The
    // current boxes are bright when exactly one of lathe and breaker warning is on, so a tripped
    // breaker with the lathe off shows them while the other meters are dim.
    const std::vector<Case> cases = {
        { "all on, monitor C", [] (auto&) {}, { "fixedPitchSlider.slider" },
          { "excursionHPFActiveButton", "widthLimitSlider", "grMeterVelocityMeter", "latheMeterBoxCurrentL", "limitersCaptionLabel", "latheMeterPitch",
            "latheMeterBoxSNR", "pickupDeltaButton", "defectsEditButton", "latheActiveButton", "basePitchSlider.slider" } },
        { "bypass button", [] (auto& s) { s.bypassButton = true; },
          { "excursionHPFActiveButton", "widthLimitSlider", "limiterDelta", "latheMeterPitch", "monitorAButton", "autoGainButton",
            "pickupDeltaButton", "defectsActiveButton", "latheGainSlider", "latheActiveButton", "preprocessorActiveButton" },
          { "microscopeButton", "coarseModelButton", "editMarkerButton", "trackingAngle.slider" } },
        { "bypass flag of the last block", [] (auto& s) { s.bypassItem = true; }, { "latheMeterWidth", "previewBufferLabel" }, {} },
        { "preprocessors off", [] (auto& s) { s.preprocessors = false; },
          { "excursionHPFActiveButton", "ellipticalHPFActiveButton", "velocityActiveButton", "preprocessorsCaptionLabel",
            "ellipticalSlopeCombo", "excursionLimitSlider", "velocityAttackLabel", "limitersCaptionLabel" },
          { "preprocessorActiveButton", "latheMeterPitch" } },
        { "width limiter off", [] (auto& s) { s.widthLimiter = false; },
          { "widthLimitSlider", "widthAttackSlider", "widthReleaseLabel", "grMeterWidth", "grMeterWidthMeter" },
          { "widthActiveButton", "excursionLimitSlider", "limiterDelta" } },
        { "every limiter off", [] (auto& s) { s.excursionLimiter = s.widthLimiter = s.velocityLimiter = false; },
          { "limiterDelta", "limitersCaptionLabel" }, {} },
        { "monitor A", [] (auto& s) { s.monitorC = false; s.monitorA = true; },
          { "pickupDeltaButton", "defectsActiveButton", "defectsEditButton" }, { "monitorAButton" } },
        { "monitor C, defects off", [] (auto& s) { s.defectsActive = false; }, { "defectsEditButton" },
          { "pickupDeltaButton", "defectsActiveButton" } },
        { "breaker with the lathe on", [] (auto& s) { s.breakerWarningShown = true; },
          { "latheMeterBoxCurrentL", "latheMeterBoxCurrentR", "latheActiveButton" }, { "latheMeterBoxTemp" } },
        { "breaker with the lathe off", [] (auto& s) { s.breakerWarningShown = true; s.latheActive = false; },
          { "latheActiveButton", "latheMeterBoxTemp", "ppmCutMeter", "vuCutMeter", "latheMeterBoxSNR" },
          { "latheMeterBoxCurrentL", "latheMeterBoxCurrentR" } },
        { "lathe off", [] (auto& s) { s.latheActive = false; },
          { "latheMeterBoxCurrentL", "outputLevelScale", "autoGainButton", "pickupDeltaButton", "defectsEditButton" },
          { "latheActiveButton", "latheStereoMeter" } },
        { "no playback pickup", [] (auto& s) { s.pickupType = 1; }, { "latheMeterBoxTHD", "latheMeterBoxSNR" }, { "latheMeterBoxTemp" } },
        { "fixed pitch", [] (auto& s) { s.fixedPitchToggle = s.fixedPitchMode = true; },
          { "basePitchSlider.slider", "minimalGrooveWidthSlider.slider", "landSlider.slider", "previewLookaheadRSlider.slider" },
          { "fixedPitchSlider.slider" } },
        { "defect switches off", [] (auto& s) { s.manualTrackingAngle = s.discWear = s.defectsLevel = s.systemNoise = false; },
          { "trackingAngle.slider", "wear.slider", "dust.slider", "dustClick.caption", "dustCrackle.slider", "noise.slider" }, {} },
    };
    for (const auto& c : cases)
    {
        // A fresh baseline for each case; otherwise the changes of earlier cases would add up.
        auto s = allOn();
        c.change (s);
        const auto table = lathePageBrightness (s);
        for (auto* n : c.dim)
        {
            // Checked first because at() throws for a name the table lacks, which would end the
            // test without saying which control it was.
            ASSERT_EQ (table.count (n), 1u) << n;
            EXPECT_FALSE (table.at (n)) << c.what << ": " << n;
        }
        for (auto* n : c.bright)
        {
            ASSERT_EQ (table.count (n), 1u) << n;
            EXPECT_TRUE (table.at (n)) << c.what << ": " << n;
        }
    }
    // bypass leaves only the always-bright buttons and the defect knobs (they follow their own switches)
    auto bypassed = allOn();
    bypassed.bypassButton = true;
    // Walks the whole table, so a control added later without a bypass rule is caught as well. The
    // list below permits brightness and does not demand it: the names on it may also be dim.
    for (const auto& [name, bright] : lathePageBrightness (bypassed))
    {
        if (bright)
        {
            EXPECT_THAT (name.toStdString(), testing::AnyOf ("microscopeButton", "coarseModelButton", "editMarkerButton",
                                                             "trackingAngle.slider", "wear.slider", "dust.slider", "dustClick.caption",
                                                             "dustClick.slider", "dustCrackle.caption", "dustCrackle.slider",
                                                             "noise.slider", "basePitchSlider.slider", "minimalGrooveWidthSlider.slider",
                                                             "landSlider.slider", "previewLookaheadRSlider.slider", "latheMeterBoxCurrentL",
                                                             "latheMeterBoxCurrentR"))
                << name;
        }
    }
    // Bypass must dim these controls and not drop them from the table, so the names are looked up
    // again in the bypassed result.
    for (auto* n : sectionControls)
        EXPECT_EQ (lathePageBrightness (bypassed).count (n), 1u) << n;
}

TEST (LathePageRulesTest, AControlDisabledElsewhereStaysDimWhateverItsSection)
{
    // In JUCE a component counts as enabled only while its parents are enabled too, so disabling
    // the parent must dim the child although the child's own flag is still set.
    juce::Component parent, child;
    parent.addChildComponent (child);
    struct Case { bool active; bool childEnabled; bool parentEnabled; float alpha; };
    const Case cases[] = { { true, true, true, 1.0f }, { false, true, true, 0.3f }, { true, false, true, 0.3f },
                           { true, true, false, 0.3f }, { false, false, false, 0.3f } };
    for (const auto& c : cases)
    {
        child.setEnabled (c.childEnabled);
        parent.setEnabled (c.parentEnabled);
        // Starts from a value that is neither result, so a call that leaves the alpha alone fails
        // in each case.
        child.setAlpha (0.5f);
        dimUnlessActive (child, c.active);
        // JUCE keeps the alpha in eight bits, so 0.3 comes back up to about 1/255 = 0.004 off; the
        // tolerance of 0.005 allows for that.
        EXPECT_NEAR (child.getAlpha(), c.alpha, 0.005f) << c.active << c.childEnabled << c.parentEnabled;
    }
}

TEST (LathePageRulesTest, DiscTimeDisplayModes)
{
    // (sync, setup) -> visible controls; every other control of the area hidden
    struct Case { bool sync, setup; std::set<juce::String> visible; };
    const std::set<juce::String> following { "markerNoticeLabel", "editMarkerButton", "addMarkerButton", "discPositionTimeLabel",
                                             "discTimeSetup", "playheadProgressBar", "discDurationLabel", "usageCaptionLabel",
                                             "discConsumptionLabel", "remainTimeCaptionLabel", "discCapacityLabel", "discSpanLabel",
                                             "discPositionDiameterLabel", "discDurationDiameterLabel" };
    const std::set<juce::String> manual { "fixedPositionSlider", "fixedPositionLabel", "discPositionDiameterLabel" };
    const std::set<juce::String> setup { "positionLabel", "positionCaptionLabel", "discTimeConfirm", "discStartCaptionLabel",
                                         "discStartTimeLabel", "discEndCaptionLabel", "discEndTimeLabel", "discStart", "discEnd",
                                         "playheadProgressBar" };
    // Without sync the setup flag makes no difference, so both of those rows expect the manual
    // set.
    const Case cases[] = { { false, false, manual }, { false, true, manual }, { true, false, following }, { true, true, setup } };
    for (const auto& c : cases)
    {
        const auto table = discTimeVisibility (c.sync, c.setup);
        // Each table has to name the controls of all three modes, including those it hides. A name
        // left out would give the page no answer for that control when the mode changes.
        for (const auto* set : { &following, &manual, &setup })
            for (const auto& name : *set)
                EXPECT_EQ (table.count (name), 1u) << name;
        // The other direction: a name in the table is visible exactly when the mode's set holds
        // it. Some controls belong to two modes, such as playheadProgressBar in following and
        // setup, so the sets cannot simply exclude each other.
        for (const auto& [name, visible] : table)
            EXPECT_EQ (visible, c.visible.count (name) == 1) << name << " sync " << c.sync << " setup " << c.setup;
    }
}
