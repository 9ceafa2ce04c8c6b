/*
 * Works out, from switches and mode flags, which lathe page controls are bright and which
 * disc-time controls are visible. Each of the two table functions fills a map from control name to
 * bool, row by row, and keeps nothing between calls. In the brightness table a name may appear in
 * several rows and the last one counts, so the order of rows matters there. dimUnlessActive turns
 * one such bool into a component's alpha.
 */
#include "product_editor/LathePageRules.h"

std::map<juce::String, bool> lathePageBrightness (const LathePageSwitches& s)
{
    std::map<juce::String, bool> out;
    // later rows override earlier ones: some controls take a first and a final pass
    const auto set = [&out] (std::initializer_list<const char*> names, bool bright)
    {
        for (auto* n : names)
            out[n] = bright;
    };
    // Either bypass flag is enough. The two conditions below already include it, so rows built on
    // them need no bypass test of their own.
    const bool bypassed = s.bypassItem || s.bypassButton;
    const bool pre = s.preprocessors && ! bypassed;
    const bool lathe = s.latheActive && ! bypassed;
    const bool playbackPickup = s.pickupType >= 2 && s.pickupType <= 4;

    set ({ "excursionHPFActiveButton", "ellipticalHPFActiveButton", "velocityLPFActiveButton", "excursionActiveButton",
           "widthActiveButton", "velocityActiveButton", "preprocessorsCaptionLabel" },
         pre);
    // A section's own switch counts only together with the preprocessors, so turning those off
    // dims its controls even while the switch stays on.
    set ({ "ellipticalHPFreqSlider", "ellipticalSlopeCombo", "ellipticalDynamicButton" }, pre && s.ellipticalHPF);
    set ({ "widthLimitSlider", "widthAttackSlider", "widthReleaseSlider", "widthAttackLabel", "widthReleaseLabel", "grMeterWidth",
           "grMeterWidthMeter", "grMeterWidthScale" },
         pre && s.widthLimiter);
    set ({ "excursionHPFreqSlider", "excursionSlopeCombo", "excursionDynamicButton" }, pre && s.excursionHPF);
    set ({ "excursionLimitSlider", "excursionAttackSlider", "excursionReleaseSlider", "excursionAttackLabel", "excursionReleaseLabel",
           "grMeterExcursion", "grMeterExcursionMeter", "grMeterExcursionScale" },
         pre && s.excursionLimiter);
    set ({ "velocityLPFreqSlider", "velocitySlopeCombo", "velocityDynamicButton" }, pre && s.velocityLPF);
    set ({ "velocityLimitSlider", "velocityAttackSlider", "velocityReleaseSlider", "velocityAttackLabel", "velocityReleaseLabel",
           "grMeterVelocity", "grMeterVelocityMeter", "grMeterVelocityScale" },
         pre && s.velocityLimiter);
    set ({ "outputLevelMeter", "outputLevelScale", "latheMeterPitch", "latheMeterWidth", "latheMeterVelocity", "ppmCutMeter",
           "vuCutMeter", "monitorCaptionLabel", "monitorAButton", "monitorBButton", "monitorCButton", "monitorDButton", "monitorEButton" },
         lathe);
    set ({ "pickupDeltaButton", "defectsActiveButton" }, lathe && (s.monitorC || s.monitorD || s.monitorE));
    set ({ "limitersCaptionLabel", "limiterDelta" }, pre && (s.excursionLimiter || s.widthLimiter || s.velocityLimiter));
    set ({ "autoGainButton" }, lathe);
    set ({ "latheMeterBoxTemp" }, lathe);
    // The warning reverses the rule: with the lathe on, the current boxes are bright while no
    // warning is shown; with it off or bypassed, they are bright only while one is shown.
    set ({ "latheMeterBoxCurrentL", "latheMeterBoxCurrentR" }, lathe ? ! s.breakerWarningShown : s.breakerWarningShown);
    set ({ "latheMeterBoxTHD" }, lathe && playbackPickup);
    // Without a playback pickup there is no SNR reading, so the box dims rather than keep a stale alpha.
    set ({ "latheMeterBoxSNR" }, lathe && playbackPickup);
    if (! lathe)
        set ({ "ppmCutMeter", "vuCutMeter" }, false);
    const bool latheMonitored = ! s.monitorA && ! s.monitorB && s.latheActive && ! bypassed;
    // This row decides for both controls, replacing their earlier value. It tests A and B rather
    // than C, D and E, so the two are also bright when no monitor flag is set.
    set ({ "defectsActiveButton", "pickupDeltaButton" }, latheMonitored);
    set ({ "defectsEditButton" }, latheMonitored && s.defectsActive);
    // Follows the switch, while the sliders that give way to a fixed pitch follow the parameter
    // further down. The caller has to fill in both fields.
    set ({ "fixedPitchSlider.slider" }, s.fixedPitchToggle && ! bypassed);
    // This row and the next three depend on their own switch alone, so bypass and an inactive
    // lathe leave them bright.
    set ({ "trackingAngle.slider" }, s.manualTrackingAngle);
    set ({ "wear.slider" }, s.discWear);
    set ({ "dust.slider", "dustClick.caption", "dustClick.slider", "dustCrackle.caption", "dustCrackle.slider" }, s.defectsLevel);
    set ({ "noise.slider" }, s.systemNoise);
    set ({ "preprocessorActiveButton", "discCutCaptionLabel", "latheGainSlider", "latheStereoSlider", "latheStereoMeter",
           "previewBufferLabel" },
         ! bypassed);
    // The button that turns the lathe on dims while the breaker warning is shown.
    set ({ "latheActiveButton" }, ! bypassed && ! s.breakerWarningShown);
    // Bypass is not part of this condition: these sliders dim only for a fixed pitch.
    set ({ "basePitchSlider.slider", "minimalGrooveWidthSlider.slider", "landSlider.slider", "previewLookaheadRSlider.slider" },
         ! s.fixedPitchMode);
    // These are listed so that they have an entry in the map; their look then depends on the
    // enabled state alone.
    set ({ "microscopeButton", "coarseModelButton", "editMarkerButton" }, true);
    return out;
}

void dimUnlessActive (juce::Component& c, bool active)
{
    // Only the alpha changes, so a dimmed control that is still enabled keeps taking clicks.
    c.setAlpha (active && c.isEnabled() ? 1.0f : 0.3f);
}

// Exactly one of three modes holds: sync off, following or setting up. Each name stands in a
// single row, so unlike in the brightness table the order of rows does not matter.
std::map<juce::String, bool> discTimeVisibility (bool sync, bool setup)
{
    std::map<juce::String, bool> out;
    const auto set = [&out] (std::initializer_list<const char*> names, bool visible)
    {
        for (auto* n : names)
            out[n] = visible;
    };
    // Setup counts only with sync on, so a setup flag left set while sync is off has no effect.
    const bool following = sync && ! setup;
    const bool settingUp = sync && setup;
    set ({ "fixedPositionSlider", "fixedPositionLabel" }, ! sync);
    set ({ "markerNoticeLabel", "editMarkerButton", "addMarkerButton", "discPositionTimeLabel" }, following);
    set ({ "positionLabel", "positionCaptionLabel", "discTimeConfirm" }, settingUp);
    // Shown while following, whereas discTimeConfirm is shown while setting up, so the two buttons
    // are never visible together.
    set ({ "discTimeSetup" }, following);
    set ({ "discStartCaptionLabel", "discStartTimeLabel", "discEndCaptionLabel", "discEndTimeLabel", "discStart", "discEnd" }, settingUp);
    set ({ "playheadProgressBar" }, sync);
    set ({ "discDurationLabel", "usageCaptionLabel", "discConsumptionLabel", "remainTimeCaptionLabel", "discCapacityLabel",
           "discSpanLabel" },
         following);
    // Stays visible in manual mode as well as while following, unlike the duration's diameter
    // label in the next row.
    set ({ "discPositionDiameterLabel" }, ! settingUp);
    set ({ "discDurationDiameterLabel" }, following);
    return out;
}
