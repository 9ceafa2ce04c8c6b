#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>

/** The lathe page's two stateless display rules, kept apart from the editor so that they read as tables.

    Dimming: the page never disables a control because its section is off, it dims it: every control is
    bright (alpha 1.0) only when its condition holds and it is enabled (it and every parent), else 0.3.
    `lathePageBrightness` gives each control's condition from the switches, the bypass state, the monitor
    choice and the circuit-breaker warning; `dimUnlessActive` applies one.

    Disc-time display modes: manual (host sync off: the position slider and the diameter there), following the
    host (sync on, setup off: play position, duration, consumption, capacity, markers) and project-time setup
    (sync on, setup on: host position, side begin and end with their set buttons, confirm).

    Controls are named as in `ProductEditorLayout` (call-out row parts as "<row>.<part>"). */
struct LathePageSwitches
{
    bool bypassItem = false;    // bypass flag of the last processed block (fresh or not)
    bool bypassButton = false;
    bool preprocessors = false;
    bool excursionHPF = false, ellipticalHPF = false, velocityLPF = false;
    bool excursionLimiter = false, widthLimiter = false, velocityLimiter = false;
    bool latheActive = false;
    bool monitorA = false, monitorB = false, monitorC = false, monitorD = false, monitorE = false;
    bool defectsActive = false;
    bool breakerWarningShown = false;
    int pickupType = 0;          // 2, 3 and 4 are playback pickups
    bool fixedPitchToggle = false;  // the FixedPitchMode switch of the cut configuration's first row
    bool fixedPitchMode = false;    // the FixedPitchMode parameter
    bool manualTrackingAngle = false, discWear = false, defectsLevel = false, systemNoise = false;
};

/** Each dimmed control with whether its condition holds (before its enabled state is taken into account). */
std::map<juce::String, bool> lathePageBrightness (const LathePageSwitches&);

/** 1.0 when active and the component and all its parents are enabled, else 0.3. */
void dimUnlessActive (juce::Component&, bool active);

/** Visibility of each control of the disc-time area for HostPlayHeadSync and the setup mode. */
std::map<juce::String, bool> discTimeVisibility (bool sync, bool setup);
