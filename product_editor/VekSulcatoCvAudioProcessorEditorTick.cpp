/*
 * Keeps the editor in step with the processor on a timer: one tick carries changed parameters,
 * project times and measured values into knobs, labels, meters, the turntable and the inspection
 * page. Parameter changes are seen through flag bits that are cleared by the very test that reads
 * them, while measured values come as remote items, requested near the end of a tick and used
 * later once fresh. The order of steps in the tick matters: project times come first because play
 * positions are taken relative to them, and a per-tick flags object is filled by early steps and
 * read by the meter and marker steps. The disc diameter found with the play position is handed on
 * to the groove speed and tracking angle steps.
 */
#include "product_editor/VekSulcatoCvAudioProcessorEditor.h"

#include "disc/DiscSide.h"
#include "disc/TimeText.h"
#include "dsp/LevelConversion.h"
#include "engine/playback/TonearmGeometry.h"
#include "framework/BaseDistanceParameter.h"
#include "framework/MeasureUnit.h"
#include "product_editor/LatheMeterCaptions.h"
#include "product_editor/LathePageRules.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

#include <cmath>

using P = ProductParameters;
namespace Item = LatheDataItem;

namespace
{
// Pink marks a value outside its accepted range, grey a play time whose host flag is zero, and
// white the normal case.
const juce::Colour pinkText (0xfffe8fb5), greyText (0xff848484), whiteText (0xffffffff);

// Compares first because this runs on every tick: Label::setText also closes an open text editor,
// so an unconditional call would disturb a user who is typing. No notification is sent, so label
// listeners do not take the refresh for an edit.
void setTextIfChanged (juce::Label& label, const juce::String& text)
{
    if (label.getText() != text)
        label.setText (text, juce::dontSendNotification);
}

// Setting a colour makes the component repaint, so an equal colour is skipped. findColour falls
// back to the look and feel, so a label that already shows the wanted colour by default gets no
// override of its own.
void setTextColour (juce::Label& label, juce::Colour colour)
{
    if (label.findColour (juce::Label::textColourId) != colour)
        label.setColour (juce::Label::textColourId, colour);
}

void setButtonTextIfChanged (juce::Button& b, const juce::String& text)
{
    if (b.getButtonText() != text)
        b.setButtonText (text);
}

/** The larger of two gains as dB, each floored at the level floor. */
double flooredDb (double gain, double floor) { return gainToDecibels (juce::jmax (gain, floor)); }
} // namespace

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::setKnob (BetterSlider& slider, int index)
{
    // The test clears the bit, so a parameter's editor bit can have just one reader per tick; a
    // second test of the same index would find nothing. The value goes in without notification, so
    // a change that came from the parameter is not reported back as a user's move.
    if (getStateManager().testAndClearParameterFlags (index, Parameter::editorBit))
        slider.setValueSnapped (getStateManager().getParameterNormalised (index), juce::dontSendNotification);
}

void VekSulcatoCvAudioProcessorEditor::setToggle (juce::Button& button, int index)
{
    // Same one-shot bit as in setKnob, with the parameter read as a boolean. A click handler
    // attached to the button is not triggered by this.
    if (getStateManager().testAndClearParameterFlags (index, Parameter::editorBit))
        button.setToggleState (getStateManager().getParameterBool (index), juce::dontSendNotification);
}

void VekSulcatoCvAudioProcessorEditor::setComboId (ComboSlider& combo, int index)
{
    // JUCE keeps combo id 0 for "nothing selected", so ids start at one: parameter value 0 selects
    // id 1, value 3 selects id 4.
    if (getStateManager().testAndClearParameterFlags (index, Parameter::editorBit))
        combo.setSelectedId (getStateManager().getParameterInt (index) + 1, juce::dontSendNotification);
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::timerTick()
{
    // Flushes denormal numbers to zero on this thread until the tick returns, then restores the
    // previous floating-point mode.
    const juce::ScopedNoDenormals noDenormals;

    // Must run before anything that handles the playhead, since projectBeginTime is subtracted
    // from the host time there and the side length is the difference of the two times.
    refreshProjectTimes();
    refreshSides();
    // Starts afresh on each tick, so a request such as "marker length changed" lasts for this tick
    // only.
    TickFlags flags;
    refreshParameterControls (flags);
    // Has to come before refreshUnitSystem: it assigns refreshText outright, while the unit step
    // only raises it. In the other order a unit change would lose its text refresh.
    refreshMeterTiming (flags);
    refreshUnitSystem (flags);

    // Replies are polled ahead of the steps below, which look at what has arrived.
    pollRemoteReplies();
    refreshPendingSpanAtPlayhead();
    // By this point the parameter controls are already up to date, so their bits are consumed
    // whether or not the lathe page is covered, and the page is current when it shows again.
    if (isLathePageCovered())
    {
        followPlayheadWhileHidden();
        // The inspection page covers the lathe page: only its play head follows, and the base tick (banners,
        // help regions, sending the requests) still runs.
        requestRemoteValue (Item::playhead);
        QuorvaneLabsEditor::timerTick();
        return;
    }

    // The limiter rings and the inspect button are skipped while the inspection page is visible,
    // even when the lathe page does not count as covered.
    if (! inspectionPage.isVisible())
        refreshLimiterReadings();
    refreshPreviewBuffer();
    refreshMarkers (flags);
    // Diameter in metres, or 0 when this tick brought no position. The two steps that take it
    // treat 0 as "unknown" and keep what they show.
    const double diameter = refreshPlayPosition();
    refreshGrooveSpeedMarker (diameter);
    refreshStereo();
    if (! inspectionPage.isVisible())
        refreshInspectButton();
    refreshDynamicRings();
    refreshLatheMeters (flags);
    refreshBreaker();
    refreshTrackingAngle (diameter);
    refreshHostRegions();
    // Copies the enabled state that refreshPlayPosition has just set on the button, so it has to
    // follow that call.
    modelProgressBar.setEnabled (coarseModelButton.isEnabled());
    // Queued before the base tick because that is where the requests are sent; placed after it,
    // they would wait for another tick.
    requestNextItems();

    QuorvaneLabsEditor::timerTick();
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::refreshProjectTimes()
{
    auto& state = getStateManager();
    // The times are stored as text. The labels show that text as it stands, and the parsed seconds
    // are kept only for arithmetic.
    const auto beginText = state.getProperty ("project_begin_time_sec");
    const auto endText = state.getProperty ("project_end_time_sec");
    projectBeginTime = parseTimeText (beginText);
    projectEndTime = parseTimeText (endText);
    setTextIfChanged (discStartTimeLabel, beginText);
    setTextIfChanged (discEndTimeLabel, endText);

    const double length = projectEndTime - projectBeginTime;
    auto& list = markerPanel.getList();
    // Rebuilding the list is costly compared with this test, so it happens only when the length
    // really moved. Exact comparison is enough, because unchanged text parses to the same number.
    if (length != list.getLength())
    {
        list.setLength (length);
        list.rebuild();
    }
    if (length != playheadProgressBar.getLength())
        playheadProgressBar.setLength (length);
    // The bar's sections are side-relative; its double-click seeks the host in project time.
    playheadProgressBar.setSideBegin (projectBeginTime);
}

void VekSulcatoCvAudioProcessorEditor::refreshSides()
{
    const int selected = productProcessor.getActiveSide();
    const int count = productProcessor.getSideCount();
    // The buttons, captions and layout below depend only on these two numbers, so they are left
    // alone until one of them changes.
    if (selected != selectedSide || count != sideCount)
    {
        selectedSide = selected;
        sideCount = count;
        for (int i = 0; i < 2; ++i)
        {
            // With one side only the first button shows, with two both do, and with none neither
            // does.
            discSideButtons[i].setVisible (i < sideCount);
            // Index 0 gives "A" and index 1 gives "B". The inspection page has its own pair of
            // buttons, which gets the same letter and state in the loop below.
            const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + i));
            for (auto* b : { &discSideButtons[i], &inspectionPage.discSideButtons[i] })
            {
                b->setToggleState (i == selectedSide, juce::dontSendNotification);
                setButtonTextIfChanged (*b, letter);
            }
        }
        // Up to sixteen sides may exist; the page has two buttons, so adding stops at two.
        addDiscSideButton.setEnabled (sideCount < 2);
        deleteDiscSideButton.setEnabled (sideCount > 0);
        setTextIfChanged (discStartCaptionLabel, sideCount > 0 ? "Side Start" : "Disc Start");
        setTextIfChanged (discEndCaptionLabel, sideCount > 0 ? "Side End" : "Disc End");
        layoutSideButtons();
        // The coarse view depends on the selected side, so it is asked for again when the side
        // changes under it. In microscope mode that view is not showing, and no refresh is
        // requested.
        if (inspectionPage.isVisible() && ! inspectionPage.isMicroscopeMode())
            coarseModelRefreshRequested();
    }
    // Stands outside the change test because microscope mode can be switched while the selection
    // and the count stay the same.
    for (int i = 0; i < 2; ++i)
        inspectionPage.discSideButtons[i].setVisible (i < sideCount && ! inspectionPage.isMicroscopeMode());
}

void VekSulcatoCvAudioProcessorEditor::refreshParameterControls (TickFlags& flags)
{
    auto& state = getStateManager();
    // Reading through this lambda consumes the bit, so a branch that uses it must do everything
    // that depends on the parameter, or pass the news on through flags.
    const auto changed = [&state] (int index) { return state.testAndClearParameterFlags (index, Parameter::editorBit); };

    // 0: the disc-time area follows the sync mode.
    if (changed (P::HostPlayHeadSync) || syncModeDirty)
    {
        // The bit test stands first in the condition, so the bit is cleared even when
        // syncModeDirty alone would be enough; otherwise the same change would run this branch
        // again on the next tick.
        const bool sync = state.getParameterBool (P::HostPlayHeadSync);
        syncModeDirty = false;
        updateSyncModeVisibility();
        meterClicked (&latheMeterVelocity);
        if (! sync)
            hideMessageBubble();
        resized();
    }
    if (changed (P::HostPlayheadDiscPos))
    {
        const float n = state.getParameterNormalised (P::HostPlayheadDiscPos);
        // The normalised value is shown as a percentage with one decimal: 0.5 gives "50.0 %".
        setTextIfChanged (fixedPositionLabel, juce::String (n * 100.0f, 1) + " %");
        fixedPositionSlider.setValueSnapped (n, juce::dontSendNotification);
    }
    if (changed (P::Quality))
        setButtonTextIfChanged (qualityButton, state.getParameterText (P::Quality));
    setToggle (preprocessorActiveButton, P::ProcessorActive);
    setKnob (inputTrimSlider, P::InputTrim);

    // Wires up the filter half of a strip. The type parameter is read as a boolean here, so the
    // dynamic button is lit for any type the parameter treats as true.
    const auto strip = [this] (LimiterStrip& s, int active, int freq, int slope, int type)
    {
        setToggle (s.filterButton, active);
        setKnob (s.frequencySlider, freq);
        setComboId (s.slopeCombo, slope);
        setToggle (s.dynamicButton, type);
    };
    strip (excursion, P::ExcursionHPActive, P::HPFreq, P::HPSlope, P::HPType);
    strip (elliptical, P::EllipticalHPActive, P::EllipticalHPFreq, P::EllipticalHPSlope, P::EllipticalHPType);
    strip (velocity, P::VelocityLPActive, P::VelocityLPFreq, P::VelocityLPSlope, P::VelocityLPType);

    // The processor moves the width limit's and the fixed pitch's ranges (range or limited range bit).
    const auto rangeMoved = [&state] (int index)
    {
        // These bits are separate from editorBit, so a moved range is noticed even if the value
        // itself stayed put, and testing them does not consume a value change.
        return state.testAndClearParameterFlags (index, Parameter::rangeChangedBit | Parameter::limitedRangeChangedBit);
    };
    // A knob's position and text both depend on the range, so after a range change the slider
    // re-reads its parameter and then updates its text and picture.
    const auto rebind = [] (BetterSlider& s)
    {
        s.refreshFromParameter();
        s.updateText();
        s.repaint();
    };
    const auto limiter = [this] (LimiterStrip& s, int active, int limit, int attack, int release)
    {
        setToggle (s.limiterButton, active);
        setKnob (s.limitSlider, limit);
        setKnob (s.attackSlider, attack);
        setKnob (s.releaseSlider, release);
    };
    limiter (excursion, P::ExcursionActive, P::ExcursionLimit, P::ExcursionAttack, P::ExcursionRelease);
    // The elliptical strip carries the width limiter, which is why the Width parameters and the
    // range check below go to its knobs.
    limiter (elliptical, P::WidthActive, P::WidthLimit, P::WidthAttack, P::WidthRelease);
    if (rangeMoved (P::WidthLimit))
        rebind (elliptical.limitSlider);
    limiter (velocity, P::VelocityActive, P::VelocityLimit, P::VelocityAttack, P::VelocityRelease);

    setToggle (bypassButton, P::Bypass);
    setToggle (latheActiveButton, P::LatheActive);
    setToggle (dustRow.toggle, P::PickupDustActive);
    setToggle (wearRow.toggle, P::PickupWearActive);
    setKnob (*dustClickRow.slider, P::PickupClicksAmount);
    setKnob (*dustCrackleRow.slider, P::PickupCrackleAmount);
    setToggle (noiseRow.toggle, P::PickupNoiseActive);
    setKnob (*noiseRow.slider, P::PickupNoiseLevel);
    // This combo is set by item index, so the parameter value goes in unchanged, without the +1
    // that setComboId needs for ids.
    if (changed (P::PickupRIAADecode))
        riaaDecoderCombo.setSelectedItemIndex (state.getParameterInt (P::PickupRIAADecode), juce::dontSendNotification);
    if (changed (P::MonitorELGain))
    {
        const bool on = state.getParameterBool (P::MonitorELGain);
        autoGainButton.setToggleState (on, juce::dontSendNotification);
        setButtonTextIfChanged (autoGainButton, on ? "Auto Gain: On" : "Auto Gain: Off");
    }
    setToggle (limiterDelta, P::LimiterDelta);
    if (changed (P::PickupType))
    {
        const int type = state.getParameterInt (P::PickupType);
        // The button order is not the value order: the fourth button stands for type 4 and the
        // fifth for type 3. At most one button lights, and a type outside 0 to 4 lights none.
        const std::pair<juce::Button*, int> monitors[] = { { &monitorAButton, 0 }, { &monitorBButton, 1 }, { &monitorCButton, 2 },
                                                           { &monitorDButton, 4 }, { &monitorEButton, 3 } };
        for (const auto& [button, value] : monitors)
            button->setToggleState (type == value, juce::dontSendNotification);
    }
    setToggle (pickupDeltaButton, P::PickupDelta);

    if (changed (P::DiscDiameterType))
    {
        const int type = state.getParameterInt (P::DiscDiameterType);
        discDiameterCombo.setSelectedItemIndex (type, juce::dontSendNotification);
        // The turntable takes the size relative to the largest disc, and the ratios match the
        // diameters a few lines down: 175 / 300 = 0.5833333 and 250 / 300 = 0.8333333. Change both
        // chains together. A type other than 0 or 1 counts as full size.
        turntable.setDiscSizeRatio (type == 0 ? 0.5833333f : type == 1 ? 0.8333333f : 1.0f);
        inspectionPage.microscopeView.setDiscFormat (type);
        inspectionPage.microscopeView.setDiscDiameter (type == 0 ? 175.0 : type == 1 ? 250.0 : 300.0);
    }
    if (changed (P::DiscSpeedRPM))
    {
        const int choice = state.getParameterInt (P::DiscSpeedRPM);
        discRPMCombo.setSelectedItemIndex (choice, juce::dontSendNotification);
        inspectionPage.microscopeView.setRpm (DiscSide::rpmForSpeedChoice (choice));
    }
    setKnob (latheGainSlider, P::LatheGain);
    setKnob (latheStereoSlider, P::LatheWidth);
    if (changed (P::LatheMeterPitchType))
        updateMeterCaptions (latheMeterPitch);
    setKnob (*dustRow.slider, P::PickupDustLevel);
    setKnob (*wearRow.slider, P::PickupWearAmount);

    // This width is an input to more than its own knob: the base pitch, the limits of the base
    // pitch and both fixed pitch markers are worked out from it.
    if (changed (P::InitialGrooveWidthUM))
    {
        initialGrooveWidthRow.slider->setValueSnapped (state.getParameterNormalised (P::InitialGrooveWidthUM), juce::dontSendNotification);
        refreshBasePitch (true);
        flags.fixedPitchMarkersDue = true;
    }
    if (changed (P::LandUM))
    {
        landRow.slider->setValueSnapped (state.getParameterNormalised (P::LandUM), juce::dontSendNotification);
        // The range is left alone here, because it is built from the minimum, maximum and default
        // of the land parameter and not from its current value.
        refreshBasePitch (false);
    }
    setKnob (*minimalGrooveWidthRow.slider, P::MinimalGrooveWidthUM);
    setKnob (*markPitchRow.slider, P::MarkPitchMM);
    if (changed (P::MarkLengthSec))
    {
        markLengthRow.slider->setValueSnapped (state.getParameterNormalised (P::MarkLengthSec), juce::dontSendNotification);
        // Read by refreshMarkers later in the tick, which would otherwise return early when the
        // set of markers is unchanged.
        flags.markLengthChanged = true;
    }
    setKnob (*previewLookaheadRow.slider, P::PreviewLookaheadR);
    setKnob (*calibrationdBFSRow.slider, P::dBFS_for_0_dB);
    setKnob (*calibrationCmSecRow.slider, P::cm_sec_for_0_dB);
    setKnob (*previewOffsetRow.slider, P::PreviewOffset);
    setKnob (*previewOffsetLatRow.slider, P::PreviewOffsetLat);
    setKnob (previewOffsetVertSlider, P::PreviewOffsetVert);
    setKnob (*dynamicLandControlRow.slider, P::DynamicLandControl);

    if (changed (P::FixedPitchMode))
    {
        // Switching the mode changes which formula places the markers, so they are due even though
        // no pitch or width has moved.
        fixedPitchRow.toggle.setToggleState (state.getParameterBool (P::FixedPitchMode), juce::dontSendNotification);
        flags.fixedPitchMarkersDue = true;
    }
    if (changed (P::FixedPitchR_mm))
    {
        fixedPitchRow.slider->setValueSnapped (state.getParameterNormalised (P::FixedPitchR_mm), juce::dontSendNotification);
        // The pitch enters the marker positions only in fixed pitch mode; with the mode off,
        // moving this knob does not affect them.
        if (state.getParameterBool (P::FixedPitchMode))
            flags.fixedPitchMarkersDue = true;
    }
    // Comes after the value has been set, so the slider is redrawn against the new range with the
    // latest value.
    if (rangeMoved (P::FixedPitchR_mm))
        rebind (*fixedPitchRow.slider);
    // One call after the width, mode and pitch tests, so several changes in the same tick cause a
    // single recalculation.
    if (flags.fixedPitchMarkersDue)
        refreshFixedPitchMarkers();

    setToggle (defectsActiveButton, P::PickupDefectActive);
    if (changed (P::PickupTrackingAngleAuto))
    {
        const bool automatic = state.getParameterBool (P::PickupTrackingAngleAuto);
        // The toggle means "manual", the reverse of the parameter. The slider and the dash label
        // take turns: the slider shows in manual mode, the label with the computed angle in
        // automatic mode.
        trackingAngleRow.toggle.setToggleState (! automatic, juce::dontSendNotification);
        trackingAngleRow.slider->setVisible (! automatic);
        trackingAngleDash.setVisible (automatic);
    }
    setKnob (*trackingAngleRow.slider, P::PickupTrackingAngleValue);
    setKnob (*discDiameterMinRow.slider, P::DiscDiameterMinMM);
    setKnob (*discDiameterMaxRow.slider, P::DiscDiameterMaxMM);
}

// Derives the base pitch, in grooves per millimetre, from land plus groove width in micrometres.
// With 10 of land and 40 of width the sum is 50, which is 0.05 mm, so the pitch is 1 / 0.05 = 20.
// A sum of zero or less leaves the old value in place.
void VekSulcatoCvAudioProcessorEditor::refreshBasePitch (bool rangeToo)
{
    auto& state = getStateManager();
    const double land = state.getParameterValue (P::LandUM), width = state.getParameterValue (P::InitialGrooveWidthUM);
    const double sum = land + width;
    if (sum > 0.0)
        basePitchParameter->setValue (1.0 / (sum * 1e-6 * 1000.0), false);
    if (rangeToo)
    {
        // Pitch falls as land grows, so the largest land gives the lower limit. For a width of 40,
        // a land range of 0 to 60 would give limits of 1 / 0.1 = 10 and 1 / 0.04 = 25.
        const double w = state.getParameterRoundedValue (P::InitialGrooveWidthUM);
        const double lowSum = state.getParameterMax (P::LandUM) + w, highSum = state.getParameterMin (P::LandUM) + w,
                     defaultSum = state.getParameterDefault (P::LandUM) + w;
        // All three sums must be positive before any is inverted; otherwise the previous range
        // stays.
        if (lowSum > 0.0 && highSum > 0.0 && defaultSum > 0.0)
        {
            basePitchParameter->setLimitedRange (1.0 / (lowSum * 0.001), 1.0 / (highSum * 0.001), 1.0 / (defaultSum * 0.001), 1);
            basePitchRow.slider->refreshFromParameter();
        }
    }
    // Done last, because the normalised value depends on the range that may just have been
    // replaced.
    basePitchRow.slider->setValueSnapped (basePitchParameter->getNormalisedValue(), juce::dontSendNotification);
}

void VekSulcatoCvAudioProcessorEditor::refreshFixedPitchMarkers()
{
    auto& state = getStateManager();
    auto& widthRuler = elliptical.limitSlider.getRuler();
    auto& excursionRuler = excursion.limitSlider.getRuler();
    if (state.getParameterBool (P::FixedPitchMode))
    {
        // In fixed pitch mode the spacing of the grooves is known, so the largest useful limits
        // follow from it. With a width of 40 and a pitch of 10, the width marker goes to 80 and
        // the excursion marker to (1000 / 10 - 40) * 0.5 = 30, half of the space left between
        // neighbours.
        const double w = state.getParameterRoundedValue (P::InitialGrooveWidthUM);
        const double pitch = state.getParameterRoundedValue (P::FixedPitchR_mm);
        widthRuler.setMarker ((float) state.valueToNormalised (P::WidthLimit, 2.0 * w));
        // A pitch of zero would divide by zero, so the excursion marker then keeps its place.
        if (pitch > 0.0)
            excursionRuler.setMarker ((float) state.valueToNormalised (P::ExcursionLimit, (1000.0 / pitch - w) * 0.5));
    }
    else
    {
        widthRuler.setMarker (state.getNormalisedValue (P::WidthLimit));
        excursionRuler.setMarker (state.getNormalisedValue (P::ExcursionLimit));
    }
}

void VekSulcatoCvAudioProcessorEditor::refreshMeterTiming (TickFlags& flags)
{
    const auto clock = meterClock.advance ((juce::uint32) now());
    flags.refreshText = clock.refreshText;
    flags.restartMaxima = clock.restartMaxima;
    if (getStateManager().testAndClearParameterFlags (P::LatheLevelMeterType, Parameter::editorBit))
    {
        // Raises the flag on top of the clock's own decision, so the maxima held under the
        // previous meter type are dropped.
        flags.restartMaxima = true;
        const bool analog = getStateManager().getParameterInt (P::LatheLevelMeterType) == 1;
        ppmCutMeter.setCaptionAndUnit (analog ? "PPM Cut" : "TP Cut", "dB");
        vuCutMeter.setCaptionAndUnit (analog ? "VU Cut" : "RMS Cut", "dB");
    }
}

void VekSulcatoCvAudioProcessorEditor::refreshUnitSystem (TickFlags& flags)
{
    auto& state = getStateManager();
    if (! state.testAndClearParameterFlags (P::ImperialDistances, Parameter::editorBit))
        return;
    const bool imperial = state.getParameterBool (P::ImperialDistances);
    setButtonTextIfChanged (metricImperialButton, imperial ? "Imperial" : "Metric");
    // The cast picks out the distance parameters by type, so a newly added one is covered without
    // being listed here.
    for (int i = 0; i < state.getNumParameters(); ++i)
        if (auto* distance = dynamic_cast<BaseDistanceParameter*> (&state.getParameter (i)))
            distance->setImperial (imperial);
    inspectionPage.setImperialUnits (imperial);
    inspectionPage.microscopeView.setImperialUnits (imperial);
    basePitchParameter->setImperial (imperial);
    // Runs after the parameters have switched units, because the sliders re-read from them. Empty
    // entries in the list are skipped.
    for (auto* slider : registeredSliders)
        if (slider != nullptr && dynamic_cast<BaseDistanceParameter*> (slider->getParameter()) != nullptr)
            slider->refreshFromParameter();
    for (auto* meter : std::initializer_list<GenericMeter*> { &latheMeterWidth, &latheMeterPitch, &latheMeterVelocity, &latheMeterBoxTemp })
        updateMeterCaptions (*meter);
    // Makes the meters rewrite their numbers in this tick; waiting for the clock would leave old
    // numbers beside the new unit captions.
    flags.refreshText = true;
}

void VekSulcatoCvAudioProcessorEditor::followPlayheadWhileHidden()
{
    auto& state = getStateManager();
    // Without host sync there is no host time to follow, and without a fresh value the inspection
    // page keeps its position.
    if (! state.getParameterBool (P::HostPlayHeadSync) || ! isRemoteValueFresh (Item::playhead))
        return;
    const double time = readRemoteArrayElement (Item::playhead, 0);
    const double t = time - projectBeginTime;
    // lastPlayheadOffset is also written by refreshPlayPosition, so a playhead that has not moved
    // since either of them ran costs nothing more.
    if (t == lastPlayheadOffset)
        return;
    lastPlayheadOffset = t;
    const double rpm = DiscSide::rpmForSpeedChoice (state.getParameterInt (P::DiscSpeedRPM));
    // Seconds per revolution, used to turn a pre-roll counted in revolutions into time. At 45 rpm
    // it is 1.333 s; a speed of zero gives no pre-roll instead of a division by zero.
    const double revolution = rpm > 0.0 ? 60.0 / rpm : 0.0;
    if (! inspectionPage.isMicroscopeMode())
    {
        // The coarse view counts time from the start of the side. At 1.8 s per revolution, an
        // offset of 10 s with a pre-roll of 2 lands at 13.6 s.
        if (inspectionPage.playheadReadCoarseButton.getToggleState())
            inspectionPage.setPlayheadPosition (t + revolution * inspectionPage.getPreRollCoarse(), 0);
    }
    else
    {
        // Groove records carry the processor's own (oversampled) rate, which the snapshot states.
        const auto& microscope = inspectionPage.microscopeView;
        // An empty record gives a rate of 0, which fails the test below and also keeps the
        // division there from being reached.
        const double rate = microscope.getGrooveRecordCount() > 0 ? microscope.getSampleRate() : 0.0;
        const double start = microscope.getGrooveStartTime();
        // The position moves only while the playhead lies within the recorded stretch: 96000
        // records at a rate of 48000 cover 2 s from the start. The microscope counts from the
        // start of the record, not from the start of the side.
        if (rate > 0.0 && time >= start && time <= start + (double) microscope.getGrooveRecordCount() / rate
            && inspectionPage.playheadReadGrooveButton.getToggleState())
            inspectionPage.setPlayheadPosition ((time - start) + revolution * inspectionPage.getPreRollGroove(), 0);
    }
}

void VekSulcatoCvAudioProcessorEditor::refreshLimiterReadings()
{
    // Each limiter is read only while it is switched on, and a reading is used only if the read
    // succeeds, so the shared variable v never carries one item's value into another's display.
    auto& state = getStateManager();
    double v = 0.0;
    if (state.getParameterBool (P::ExcursionActive))
    {
        if (readRemoteDouble (Item::excursionLimiter, v))
        {
            // The reading is in metres and the parameter in micrometres. Clamping to the
            // parameter's limits keeps the ring on the knob's scale.
            const double um = juce::jlimit (state.getParameterMin (P::ExcursionLimit), state.getParameterMax (P::ExcursionLimit), v * 1e6);
            excursion.limitSlider.setLevels (0.0f, (float) state.valueToNormalised (P::ExcursionLimit, um));
        }
        if (readRemoteDouble (Item::excursionLimiterGain, v))
        {
            excursion.grMeter.setGainReduction (0, (float) latherefresh::gainToDbFloored (v));
            excursion.grMeter.updateHold();
        }
    }
    if (state.getParameterBool (P::WidthActive))
    {
        if (readRemoteDouble (Item::widthLimiter, v))
        {
            // The width reading is counted from the initial groove width, so that width is added
            // back: a reading of 10 micrometres over an initial 40 is shown at 50.
            const double um = juce::jlimit (state.getParameterMin (P::WidthLimit), state.getParameterMax (P::WidthLimit),
                                            v * 1e6 + state.getParameterValue (P::InitialGrooveWidthUM));
            const double n = state.valueToNormalised (P::WidthLimit, um);
            float a = 0.0f, b = 1.0f;
            // The range of this knob can be narrowed by the processor, so the ring's end has to be
            // expressed within the narrowed part. With a range of 0.25 to 0.75, a normalised 0.5
            // becomes (0.5 - 0.25) / 0.5 = 0.5, and 0.75 becomes 1. Reversed bounds are swapped,
            // and an empty range gives 0.
            state.getNormalisedRange (P::WidthLimit, a, b);
            if (a > b)
                std::swap (a, b);
            const float end = b > a ? (float) ((juce::jlimit ((double) a, (double) b, n) - a) / (b - a)) : 0.0f;
            elliptical.limitSlider.setLevels (0.0f, end);
        }
        if (readRemoteDouble (Item::widthLimiterGain, v))
        {
            elliptical.grMeter.setGainReduction (0, (float) latherefresh::gainToDbFloored (v));
            elliptical.grMeter.updateHold();
        }
    }
    if (state.getParameterBool (P::VelocityActive))
    {
        // Metres per second become centimetres per second, the scale of the velocity limit: 0.2 is
        // shown at 20.
        if (readRemoteDouble (Item::velocityLimiter, v))
            velocity.limitSlider.setLevels (0.0f, (float) state.valueToNormalised (P::VelocityLimit, v * 100.0));
        if (isRemoteValueFresh (Item::velocityLimiterPair))
        {
            // This limiter reports a pair of gains, so its meter gets two channels where the other
            // two limiters fill only channel 0.
            velocity.grMeter.setGainReduction (0, (float) latherefresh::gainToDbFloored (readRemoteArrayElement (Item::velocityLimiterPair, 0)));
            velocity.grMeter.setGainReduction (1, (float) latherefresh::gainToDbFloored (readRemoteArrayElement (Item::velocityLimiterPair, 1)));
            velocity.grMeter.updateHold();
        }
    }
}

void VekSulcatoCvAudioProcessorEditor::refreshPreviewBuffer()
{
    // Starts as full, so a read that leaves it untouched hides the label. Exactly 1.0 counts as
    // full; any other value shows the text.
    double fill = 1.0;
    readRemoteDouble (Item::previewFill, fill);
    if (fill == 1.0)
    {
        previewBufferLabel.setVisible (false);
        return;
    }
    previewBufferLabel.setVisible (true);
    setTextIfChanged (previewBufferLabel, latherefresh::previewBufferText (fill));
}

void VekSulcatoCvAudioProcessorEditor::refreshMarkers (const TickFlags& flags)
{
    auto& state = getStateManager();
    auto parsed = parseMarkersProperty (state);
    // Takes the count from the freshly parsed set, since that set is moved away further down.
    setButtonTextIfChanged (editMarkerButton, juce::String::formatted ("Track Marks (%d)", (int) parsed.size()));
    editMarkerButton.setEnabled (! markerPanel.getMarkers().isEmpty() && state.getParameterBool (P::HostPlayHeadSync));
    // The property is parsed on every tick, but the two views are touched only for a different set
    // or a new marker length.
    if (! markerSetsDiffer (parsed, markers) && ! flags.markLengthChanged)
        return;
    markers = std::move (parsed);
    const double length = state.getParameterRoundedValue (P::MarkLengthSec);
    markerPanel.setMarkerLength (length);
    playheadProgressBar.setMarkerLength (length);
    markerPanel.setMarkers (markers);
    playheadProgressBar.setMarkers (markers);
}

// Writes one distance in both unit systems, the second in brackets. The flag only decides which
// comes first, so both are always present.
juce::String VekSulcatoCvAudioProcessorEditor::twoUnitText (double metres, bool imperialFirst) const
{
    return formatDistance (metres, MeasureUnit::centimetres, 1, imperialFirst, true) + " ("
           + formatDistance (metres, MeasureUnit::centimetres, 1, ! imperialFirst, true) + ")";
}

void VekSulcatoCvAudioProcessorEditor::refreshModel (const CoarsePlacementModel& model)
{
    // The result is optional. Without a value the turntable shows no progress and the label turns
    // pink, as it does for a share below 0 or above 1.
    const auto f = latherefresh::consumption (model.outerRadius, model.innerRadius, model.finalRadius);
    turntable.setCutProgress (f ? (float) *f : 0.0f);
    // Radii in metres become diameters in millimetres, hence the factor 2000: a radius of 0.146
    // gives 292.
    turntable.setCutRange ((float) (2000.0 * model.innerRadius), (float) (2000.0 * model.outerRadius));
    setTextIfChanged (discConsumptionLabel, latherefresh::consumptionText (f));
    setTextColour (discConsumptionLabel, f && *f >= 0.0 && *f <= 1.0 ? whiteText : pinkText);
    const auto bands = latherefresh::trackMarkBands (model, markers, getStateManager().getParameterRoundedValue (P::MarkLengthSec));
    turntable.setMarkerPositions (bands.outer, bands.inner);
    updateModelProgress();
}

double VekSulcatoCvAudioProcessorEditor::refreshPlayPosition()
{
    auto& state = getStateManager();
    const bool imperial = state.getParameterBool (P::ImperialDistances);
    // While this holds, the turntable's angle is not updated in free running, and in host sync
    // only while the playhead is within the side.
    const bool breakerHolds = breakerWarningShown && state.getParameterInt (P::CircuitBreaker) > 1;
    double d = 0.0;
    // Free running: there is no host time, so position, rotation and elapsed seconds come straight
    // from the processor, and the parts that need a timeline are cleared or disabled before
    // returning.
    if (! state.getParameterBool (P::HostPlayHeadSync))
    {
        coarseModelButton.setEnabled (false);
        double v = 0.0;
        if (readRemoteDouble (Item::discPositionRadius, v))
        {
            d = 2.0 * v;
            // Despite its name, the setter is given the diameter in millimetres, the same scale as
            // setCutRange: a radius of 0.1 m gives d = 0.2 and a value of 200.
            turntable.setPinRadius ((float) (1000.0 * d));
            setTextIfChanged (discPositionDiameterLabel, twoUnitText (d, false));
        }
        // The item is read before breakerHolds is looked at; only the drawing is held back.
        if (readRemoteDouble (Item::rotation, v) && ! breakerHolds)
            turntable.setRotationAngle ((float) -v);
        // Zero seconds shows dots. The ".000" is fixed text, giving the label the look of a time
        // with milliseconds.
        if (readRemoteDouble (Item::freeRunningSeconds, v))
            setTextIfChanged (discCapacityLabel, v == 0.0 ? juce::String ("...") : formatMinutesSeconds (v) + ".000");
        turntable.setMarkerPositions ({}, {});
        // A negative position lies before the side starts, so no point of the side is shown as
        // playing.
        markerPanel.setPlayPosition (-1.0);
        playheadProgressBar.setPlayPosition (-1.0);
        addMarkerButton.setEnabled (false);
        return d;
    }

    // a. A new model.
    if (isRemoteValueFresh (Item::model))
    {
        // The cast gives null if the item holds some other type, which is why the model is passed
        // through isUsableModel before use, here and below. It is kept as a member, so later ticks
        // work with it until a new one arrives.
        coarseModel = dynamic_cast<CoarsePlacementModel*> (getRemoteItem (Item::model).getObject());
        if (latherefresh::isUsableModel (coarseModel.get()))
            refreshModel (*coarseModel);
    }

    // b. The play position.
    const double length = projectEndTime - projectBeginTime;
    // With no fresh playhead d is still 0, so the groove speed and tracking angle steps also leave
    // their displays alone.
    if (! isRemoteValueFresh (Item::playhead))
        return d;
    const double time = readRemoteArrayElement (Item::playhead, 0);
    // The playhead item is an array: element 0 is the time in seconds, element 1 is non-zero while
    // playing, and element 2 is non-zero for a position from the host.
    const bool playing = readRemoteArrayElement (Item::playhead, 1) != 0.0;
    const bool hostPosition = readRemoteArrayElement (Item::playhead, 2) != 0.0;
    setTextIfChanged (positionLabel, formatTimeText (time));
    setTextColour (positionLabel, hostPosition ? whiteText : greyText);
    const double t = time - projectBeginTime;
    lastPlayheadOffset = t;
    setTextColour (discEndTimeLabel, latherefresh::endLengthAcceptable (length) ? whiteText : pinkText);

    if (latherefresh::isUsableModel (coarseModel.get()))
    {
        const auto& model = *coarseModel;
        // Both ends count as inside. Outside them the time turns pink and no marker can be added.
        const bool inside = t >= 0.0 && t <= length;
        setTextColour (discPositionTimeLabel, inside ? whiteText : pinkText);
        addMarkerButton.setEnabled (inside);
        if (latherefresh::setupForced (length))
        {
            // The flag has to be set before updateSyncModeVisibility, which picks the visible
            // controls of the time row from it.
            discTimeSetupActive = true;
            updateSyncModeVisibility();
            dimUnlessActive (discTimeConfirm, latherefresh::lengthWorkable (length));
            discTimeSetup.setVisible (! discTimeSetupActive);
            positionCaptionLabel.setVisible (false);
        }
        const auto slot = latherefresh::slotAtTime (t, model.slotCount, length);
        // The model stores its course in slots, so the time is first turned into a slot number;
        // the diameter is twice that slot's radius.
        d = 2.0 * model.slot (slot.slot).radius;
        turntable.setPinDown (slot.lifted ? 0.0f : 1.0f);
        turntable.setPinRadius ((float) (1000.0 * d));
        // A tripped breaker stops the platter only once the playhead has left the side.
        if (model.rpm > 0.0 && ! (breakerHolds && ! inside))
        {
            // Only the fraction of a turn matters. At 1.8 s per turn, 2.7 s is 1.5 turns, so the
            // angle is -180. Using floor also works before the start: -0.45 s is -0.25 turns,
            // which leaves 0.75 and an angle of -270.
            const double revolutions = t / (60.0 / model.rpm);
            turntable.setRotationAngle ((float) (-360.0 * (revolutions - std::floor (revolutions))));
        }
        setTextIfChanged (discPositionTimeLabel, formatTimeText (t));
        setTextIfChanged (discPositionDiameterLabel, twoUnitText (d, imperial));
        setTextIfChanged (discDurationLabel, length > 1.0 ? formatTimeText (length) : juce::String ("-"));
        setTextIfChanged (discDurationDiameterLabel, twoUnitText (2.0 * model.finalRadius, imperial));
        // There may be no result, in which case dots are shown; both that and a remaining time of
        // zero or less turn the label pink.
        const auto remaining = latherefresh::remainingTime (length, latherefresh::consumption (model.outerRadius, model.innerRadius,
                                                                                               model.finalRadius));
        setTextIfChanged (discCapacityLabel, remaining ? formatTimeText (*remaining) : juce::String ("..."));
        setTextColour (discCapacityLabel, remaining && *remaining > 0.0 ? whiteText : pinkText);
        // The radial distance left between where the cut ends and the innermost usable radius.
        setTextIfChanged (discSpanLabel, twoUnitText (model.finalRadius - model.innerRadius, imperial));
    }
    // Outside the model block on purpose: the marker views follow the playhead even before a
    // usable model exists.
    markerPanel.setPlayPosition (t);
    playheadProgressBar.setPlayPosition (t);

    const auto countdown = latherefresh::markerCountdown (state.getParameterInt (P::PickupType), playing, nearestMarkerOffset (t));
    setTextIfChanged (markerNoticeLabel, countdown.text);
    if (markerNoticeLabel.getAlpha() != countdown.alpha)
        markerNoticeLabel.setAlpha (countdown.alpha);
    // Depends on the length alone, so a first model can be requested when there is none yet.
    coarseModelButton.setEnabled (latherefresh::lengthWorkable (length));
    return d;
}

void VekSulcatoCvAudioProcessorEditor::refreshGrooveSpeedMarker (double d)
{
    // Zero means no position in this tick; a non-finite diameter would put the marker nowhere
    // sensible.
    if (d == 0.0 || ! std::isfinite (d))
        return;
    auto& state = getStateManager();
    const double rpm = DiscSide::rpmForSpeedChoice (state.getParameterInt (P::DiscSpeedRPM));
    if (rpm <= 0.0)
        return;
    // Circumference divided by the seconds per turn, in centimetres per second. For d = 0.3 at
    // 33.33 rpm that is 0.942 m in 1.8 s, about 52.4.
    const double v = d * juce::MathConstants<double>::pi / (60.0 / rpm) * 100.0;
    const float n = (float) state.valueToNormalised (P::VelocityLimit, v);
    auto& ruler = velocity.limitSlider.getRuler();
    // The diameter creeps during play, so the ruler is only touched once the marker would move by
    // more than 0.0001 of the scale.
    if (std::abs (ruler.getMarker() - n) > 1e-4f)
        ruler.setMarker (n);
}

void VekSulcatoCvAudioProcessorEditor::refreshStereo()
{
    double v = 0.0;
    if (readRemoteDouble (Item::correlation, v))
        latheStereoMeter.feedMono ((float) v, false);
    if (isRemoteValueFresh (Item::stereoLevel))
        latheStereoSlider.setLevels (0.0f, (float) latherefresh::stereoRingEnd (readRemoteArrayElement (Item::stereoLevel, 0),
                                                                                readRemoteArrayElement (Item::stereoLevel, 1)));
}

void VekSulcatoCvAudioProcessorEditor::refreshInspectButton()
{
    // Starts at zero, so a read that leaves it untouched disables the button, which needs more
    // than half a second of recorded groove.
    double seconds = 0.0;
    readRemoteDouble (Item::grooveHistorySeconds, seconds);
    setButtonTextIfChanged (microscopeButton, latherefresh::inspectButtonText (seconds));
    microscopeButton.setEnabled (seconds > 0.5);
}

void VekSulcatoCvAudioProcessorEditor::refreshDynamicRings()
{
    auto& state = getStateManager();
    double v = 0.0;
    // Type 1 is the dynamic mode. In any other mode the ring is cleared, while in dynamic mode a
    // tick without a reading leaves the last ring standing.
    if (state.getParameterInt (P::VelocityLPType) == 1)
    {
        // The low-pass ring runs the other way round from the reading: 0.25 fills three quarters
        // of it.
        if (readRemoteDouble (Item::dynamicLowPass, v))
            velocity.frequencySlider.setLevels (0.0f, (float) (1.0 - v));
    }
    else
        velocity.frequencySlider.setLevels (0.0f, 0.0f);
    const std::pair<LimiterStrip*, std::pair<int, int>> highPasses[] = { { &elliptical, { P::EllipticalHPType, Item::dynamicElliptical } },
                                                                         { &excursion, { P::HPType, Item::dynamicHighPass } } };
    for (const auto& [strip, indexes] : highPasses)
    {
        if (state.getParameterInt (indexes.first) == 1)
        {
            // Readings are limited to 0 to 3 and scaled to the ring: 1.5 fills half, and 3 or more
            // fills it completely.
            if (readRemoteDouble (indexes.second, v))
                strip->frequencySlider.setLevels (0.0f, (float) (juce::jlimit (0.0, 3.0, v) / 3.0));
        }
        else
            strip->frequencySlider.setLevels (0.0f, 0.0f);
    }
}

void VekSulcatoCvAudioProcessorEditor::refreshLatheMeters (const TickFlags& flags)
{
    auto& state = getStateManager();
    const bool imperial = state.getParameterBool (P::ImperialDistances);
    const bool text = flags.refreshText;
    outputLevelMeter.updateHold();

    double v = 0.0;
    if (readRemoteDouble (Item::grooveWidth, v))
    {
        // The reading has the opposite sign and covers half the width, so -25 micrometres becomes
        // a width of 50.
        const double w = -2.0 * v;
        latheMeterWidth.setMonoValue ((float) (w * 1e6));
        // The needle stays on micrometres in both unit systems; only the number is converted to
        // mils, and only on ticks that refresh text so that it stays readable.
        if (text)
            latheMeterWidth.setMonoText ((float) (imperial ? metresToMils (w) : w * 1e6));
    }
    if (readRemoteDouble (Item::pitch, v))
    {
        latheMeterPitch.setMonoValue ((float) (v * 1e6));
        if (text)
            latheMeterPitch.setMonoText ((float) latherefresh::pitchTextValue (v, state.getParameterInt (P::LatheMeterPitchType), imperial));
    }
    // Both levels must be fresh, so the RMS and peak halves of the output meter are updated
    // together.
    if (isRemoteValueFresh (Item::rmsLevel) && isRemoteValueFresh (Item::peakLevel))
    {
        // The held array is taken by reference so that the maxima survive between ticks. A restart
        // replaces them with the current level; otherwise they can only rise.
        const auto take = [&] (int item, double (&held)[2], int firstValue)
        {
            for (int c = 0; c < 2; ++c)
            {
                const double level = flooredDb (readRemoteArrayElement (item, c), levelFloor);
                held[c] = flags.restartMaxima ? level : juce::jmax (held[c], level);
                // Each level fills four meter values, two current and then two held: RMS takes 0
                // to 3 and peak 4 to 7.
                outputLevelMeter.setValue (firstValue + c, (float) level);
                outputLevelMeter.setValue (firstValue + 2 + c, (float) held[c]);
            }
        };
        take (Item::rmsLevel, heldRms, 0);
        take (Item::peakLevel, heldPeak, 4);
        outputLevelMeter.update();
        // The two cut meters show the held maximum of the louder channel, not the momentary level.
        ppmCutMeter.feedMono ((float) juce::jmax (heldPeak[0], heldPeak[1]), text);
        vuCutMeter.feedMono ((float) juce::jmax (heldRms[0], heldRms[1]), text);
    }
    if (isRemoteValueFresh (Item::outputPeak))
    {
        const auto led = overshoot.update (readRemoteArrayElement (Item::outputPeak, 0), readRemoteArrayElement (Item::outputPeak, 1));
        outputOverLED.setBrightness (led.brightness);
        outputOverLED.setColourIndex (led.colourIndex);
        if (outputOverLED.getTooltip() != led.tooltip)
            outputOverLED.setTooltip (led.tooltip);
    }
    if (isRemoteValueFresh (Item::peakVelocity))
        latheMeterVelocity.extendRanges ((float) (100.0 * readRemoteArrayElement (Item::peakVelocity, 0)),
                                         (float) (100.0 * readRemoteArrayElement (Item::peakVelocity, 1)));
    if (isRemoteValueFresh (Item::rmsVelocity))
        latheMeterVelocity.feedStereo ((float) (100.0 * readRemoteArrayElement (Item::rmsVelocity, 0)),
                                       (float) (100.0 * readRemoteArrayElement (Item::rmsVelocity, 1)), text);
    if (isRemoteValueFresh (Item::drive))
    {
        // The drive can be negative, and the meters show only its size.
        latheMeterBoxCurrentL.feedMono ((float) std::abs (readRemoteArrayElement (Item::drive, 0)), text);
        latheMeterBoxCurrentR.feedMono ((float) std::abs (readRemoteArrayElement (Item::drive, 1)), text);
    }
    // Values under the floor are replaced by the floor in decibels, which keeps zero away from the
    // logarithm.
    if (readRemoteDouble (Item::distortion, v))
        latheMeterBoxTHD.feedMono ((float) (v >= levelFloor ? gainToDecibels (v) : levelFloorDb), text);
    if (readRemoteDouble (Item::noise, v))
    {
        if (isPlaybackPickupType (state.getParameterInt (P::PickupType)))
            latheMeterBoxSNR.feedMono ((float) flooredDb (v, levelFloor), text);
        else
            latheMeterBoxSNR.feedMono ((float) levelFloorDb, true);
    }
    if (readRemoteDouble (Item::temperature, v))
        latheMeterBoxTemp.feedMono ((float) v, text);
}

void VekSulcatoCvAudioProcessorEditor::refreshBreaker()
{
    // The warning appears once: the flag set below ends this step early on later ticks, and it
    // also feeds the platter's stopping rule and the brightness rules.
    if (breakerWarningShown)
        return;
    bool tripped = false;
    if (! readRemoteBool (tripped) || ! tripped)
        return;
    breakerWarningShown = true;
    juce::AttributedString text;
    text.append ("Warning: The circuit breaker will now activate.\r\n\r\nReduce the input gain and check that the head temperature / "
                 "current stays within reasonable limits.",
                 EmbeddedFonts::getInstance()->getRegularFont (18.0f), juce::Colour (0xff000000));
    showMessageBubble (latheMeterBoxTemp, text);
}

void VekSulcatoCvAudioProcessorEditor::refreshTrackingAngle (double d)
{
    auto& state = getStateManager();
    const int type = state.getParameterInt (P::PickupType);
    if (isPlaybackPickupType (type) && state.getParameterBool (P::PickupTrackingAngleAuto))
    {
        // A diameter of zero is unknown, so the last angle stays. The calculation takes a radius,
        // hence the halving.
        if (d != 0.0)
            setTextIfChanged (trackingAngleDash, juce::String::formatted ("%.1f", pickupTrackingErrorAt ((PickupType) type, d / 2.0))
                                                     + juce::String (juce::CharPointer_UTF8 ("\xc2\xb0")) + " (auto)");
    }
    else
        setTextIfChanged (trackingAngleDash, "-");
}

void VekSulcatoCvAudioProcessorEditor::refreshHostRegions()
{
    if (! productProcessor.hasReaperRegionApi())
        return;
    std::vector<double> spans;
    // A failed read or an equal list leaves the stored spans as they are.
    if (readRemoteVector (spans) && doubleVectorsDiffer (spans, sideSpans))
        sideSpans = std::move (spans);
    // Every tick: an export that failed in the host is tried again until it went through.
    exportSideRegionsToHost();
    exportMarkersToHost();
}

void VekSulcatoCvAudioProcessorEditor::requestNextItems()
{
    auto& state = getStateManager();
    // A snapshot of the switches that decide which readings are of use, so that the choice of
    // items is made in one place from plain values.
    latherefresh::RequestState r;
    r.sync = state.getParameterBool (P::HostPlayHeadSync);
    r.excursionHPActive = state.getParameterBool (P::ExcursionHPActive);
    r.hpType = state.getParameterInt (P::HPType);
    r.ellipticalHPActive = state.getParameterBool (P::EllipticalHPActive);
    r.ellipticalHPType = state.getParameterInt (P::EllipticalHPType);
    r.velocityLPDynamic = state.getParameterInt (P::VelocityLPType) == 1;
    r.excursionActive = state.getParameterBool (P::ExcursionActive);
    r.widthActive = state.getParameterBool (P::WidthActive);
    r.velocityActive = state.getParameterBool (P::VelocityActive);
    r.latheActive = state.getParameterBool (P::LatheActive);
    r.reaperRegions = productProcessor.hasReaperRegionApi();
    for (const int item : latherefresh::requestedItems (r))
        requestRemoteValue (item);
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::updateModelProgress()
{
    if (coarseModel == nullptr)
        return;
    // The bar is repainted only when the copy reports true, so a tick with nothing to pass on
    // leaves it alone.
    if (latherefresh::copySegmentStates (*coarseModel, segmentStates))
    {
        modelProgressBar.setSegmentStates (&segmentStates);
        modelProgressBar.repaint();
    }
}

double VekSulcatoCvAudioProcessorEditor::nearestMarkerOffset (double t) const { return latherefresh::nearestMarkerOffset (markers, t); }

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::updateMeterCaptions (GenericMeter& meter)
{
    auto& state = getStateManager();
    const bool imperial = state.getParameterBool (P::ImperialDistances);
    const int pitchType = state.getParameterInt (P::LatheMeterPitchType);
    const std::pair<GenericMeter*, LatheMeterKind> kinds[] = {
        { &latheMeterWidth, LatheMeterKind::width },          { &latheMeterPitch, LatheMeterKind::pitch },
        { &latheMeterVelocity, LatheMeterKind::velocity },    { &latheMeterBoxTemp, LatheMeterKind::temperature },
        { &latheMeterBoxTHD, LatheMeterKind::thd },           { &latheMeterBoxSNR, LatheMeterKind::snr },
        { &latheMeterBoxCurrentL, LatheMeterKind::currentL }, { &latheMeterBoxCurrentR, LatheMeterKind::currentR },
    };
    // The meter is recognised by its address. One that is not in the table has no caption rule and
    // is just repainted.
    for (const auto& [m, kind] : kinds)
        if (m == &meter)
        {
            applyMeterCaption (meter, latheMeterCaption (kind, imperial, pitchType), &temperatureZones);
            return;
        }
    meter.repaint();
}

// The leading :: selects the free function of the same name; without it the method would call
// itself without end.
void VekSulcatoCvAudioProcessorEditor::dimUnlessActive (juce::Component& c, bool active) { ::dimUnlessActive (c, active); }

void VekSulcatoCvAudioProcessorEditor::onTimerTickExtra()
{
    auto& state = getStateManager();
    LathePageSwitches s;
    // The remote item may not hold a usable value yet, so only a boolean or an integer is accepted
    // and everything else counts as not bypassed.
    s.bypassItem = getRemoteItem (Item::bypass).isBool() || getRemoteItem (Item::bypass).isInt()
                       ? (bool) getRemoteItem (Item::bypass)
                       : false;
    // Most switches are read from the buttons and not from the parameters, so the dimming agrees
    // with what the user sees on the page.
    s.bypassButton = bypassButton.getToggleState();
    s.preprocessors = preprocessorActiveButton.getToggleState();
    s.excursionHPF = excursion.filterButton.getToggleState();
    s.ellipticalHPF = elliptical.filterButton.getToggleState();
    s.velocityLPF = velocity.filterButton.getToggleState();
    s.excursionLimiter = excursion.limiterButton.getToggleState();
    s.widthLimiter = elliptical.limiterButton.getToggleState();
    s.velocityLimiter = velocity.limiterButton.getToggleState();
    s.latheActive = latheActiveButton.getToggleState();
    s.monitorA = monitorAButton.getToggleState();
    s.monitorB = monitorBButton.getToggleState();
    s.monitorC = monitorCButton.getToggleState();
    s.monitorD = monitorDButton.getToggleState();
    s.monitorE = monitorEButton.getToggleState();
    s.defectsActive = defectsActiveButton.getToggleState();
    s.breakerWarningShown = breakerWarningShown;
    s.pickupType = state.getParameterInt (P::PickupType);
    s.fixedPitchToggle = fixedPitchRow.toggle.getToggleState();
    s.fixedPitchMode = state.getParameterBool (P::FixedPitchMode);
    s.manualTrackingAngle = trackingAngleRow.toggle.getToggleState();
    s.discWear = wearRow.toggle.getToggleState();
    s.defectsLevel = dustRow.toggle.getToggleState();
    s.systemNoise = noiseRow.toggle.getToggleState();
    // The rules name components by key, and a key with no matching child is skipped.
    for (const auto& [key, bright] : lathePageBrightness (s))
        if (auto* c = findChild (key))
            dimUnlessActive (*c, bright);
}

void VekSulcatoCvAudioProcessorEditor::updateSyncModeVisibility()
{
    const bool sync = getStateManager().getParameterBool (P::HostPlayHeadSync);
    // The two buttons mirror one parameter, so exactly one of them is lit.
    manualSyncButton.setToggleState (! sync, juce::dontSendNotification);
    dawSyncButton.setToggleState (sync, juce::dontSendNotification);
    for (const auto& [key, visible] : discTimeVisibility (sync, discTimeSetupActive))
        if (auto* c = findChild (key))
            c->setVisible (visible);
    // Comes last, so the row is laid out with the visibility just decided.
    layoutTimeRow();
}
