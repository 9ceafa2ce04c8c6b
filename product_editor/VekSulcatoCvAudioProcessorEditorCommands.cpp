// What the product editor's controls, menus, page switches and host exports do.
#include "product_editor/VekSulcatoCvAudioProcessorEditor.h"

#include "disc/DiscSide.h"
#include "disc/TimeText.h"
#include "product_editor/GrooveSnapshotPreparation.h"
#include "product_editor/LatheControlRules.h"
#include "product_editor/PartialStateText.h"
#include "product_editor/ProductHelpRegions.h"
#include "ui/EmbeddedFonts.h"

using P = ProductParameters;
namespace Item = LatheDataItem;

namespace
{
    // One picked id is offered in turn to the base class, to these four values and to the meter
    // rules in handleStateMenuResult, so a new id must not coincide with one that another of the
    // three already uses.
    enum StateMenuIds : int
    {
        copyProcessors = 9000,
        copyLathe = 9001,
        pasteProcessors = 8000,
        pasteLathe = 8001
    };

    // Items are always added enabled, and both id and tick come from LatheControlRules. The same
    // rules later turn the picked id back into a parameter change, so ids must not be altered on
    // the way into the menu.
    void addItems (juce::PopupMenu& menu, const std::vector<LatheControlRules::MenuItem>& items)
    {
        for (const auto& i : items)
            menu.addItem (i.id, i.text, true, i.ticked);
    }
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::setPlainFromEditor (int index, double value)
{
    // Takes the value in the parameter's own units, or the index for a choice parameter, while the
    // processor wants it normalised. Callers such as comboBoxChanged can therefore pass a plain
    // index like 2 without knowing the parameter's range.
    productProcessor.setParameterFromEditor (index, getStateManager().valueToNormalised (index, value));
}

void VekSulcatoCvAudioProcessorEditor::setToggleParameter (juce::Button& b, int index, bool inverse)
{
    // Comparing with inverse lets two opposite buttons write one parameter. With inverse false, a
    // lit button gives 1; with inverse true, a lit button gives 0, because true != true is false,
    // and an unlit one gives 1.
    productProcessor.setParameterFromEditor (index, b.getToggleState() != inverse ? 1.0f : 0.0f);
}

void VekSulcatoCvAudioProcessorEditor::reassertMonitorToggles()
{
    // A click on the selected monitor turns its toggle off while the choice stays: show the choice.
    const int type = getStateManager().getParameterInt (P::PickupType);
    juce::Button* monitors[] = { &monitorAButton, &monitorBButton, &monitorCButton, &monitorDButton, &monitorEButton };
    // Each button's position is translated by monitorChoice, so button order and parameter values
    // need not agree. The silent update keeps this from coming back as another click.
    for (int k = 0; k < 5; ++k)
        monitors[k]->setToggleState (LatheControlRules::monitorChoice (k) == type, juce::dontSendNotification);
}

void VekSulcatoCvAudioProcessorEditor::reassertSideToggles()
{
    // The side is read from the processor and not from the button that was clicked, and the lathe
    // page and inspection page buttons are set together, so the two pages cannot show different
    // sides.
    const int active = productProcessor.getActiveSide();
    for (int i = 0; i < 2; ++i)
    {
        discSideButtons[i].setToggleState (i == active, juce::dontSendNotification);
        inspectionPage.discSideButtons[i].setToggleState (i == active, juce::dontSendNotification);
    }
}

void VekSulcatoCvAudioProcessorEditor::buttonClicked (juce::Button* b)
{
    // The base class sees the click first, even a null one. After that the click is matched
    // against the plain toggles, the monitors, the side buttons and finally the single-action
    // buttons; the first match ends the search.
    QuorvaneLabsEditor::buttonClicked (b);
    if (b == nullptr)
        return;
    auto& state = getStateManager();

    // Buttons whose click does nothing but write their own toggle state to one parameter. A button
    // that needs a further step, such as latheActiveButton, must stay out of this table, because a
    // match here returns before the later branches are reached.
    const struct
    {
        juce::Button* button;
        int index;
        // Set where a lit button means the parameter is off. Lighting manualSyncButton writes 0 to
        // HostPlayHeadSync, while lighting dawSyncButton writes 1 to the same parameter.
        bool inverse;
    } toggles[] = {
        { &dawSyncButton, P::HostPlayHeadSync, false },
        { &manualSyncButton, P::HostPlayHeadSync, true },
        { &preprocessorActiveButton, P::ProcessorActive, false },
        { &elliptical.filterButton, P::EllipticalHPActive, false },
        { &elliptical.dynamicButton, P::EllipticalHPType, false },
        { &elliptical.limiterButton, P::WidthActive, false },
        { &excursion.filterButton, P::ExcursionHPActive, false },
        { &excursion.dynamicButton, P::HPType, false },
        { &excursion.limiterButton, P::ExcursionActive, false },
        { &velocity.filterButton, P::VelocityLPActive, false },
        { &velocity.dynamicButton, P::VelocityLPType, false },
        { &velocity.limiterButton, P::VelocityActive, false },
        { &pickupDeltaButton, P::PickupDelta, false },
        { &wearRow.toggle, P::PickupWearActive, false },
        { &dustRow.toggle, P::PickupDustActive, false },
        { &noiseRow.toggle, P::PickupNoiseActive, false },
        { &trackingAngleRow.toggle, P::PickupTrackingAngleAuto, true },
        { &defectsActiveButton, P::PickupDefectActive, false },
        { &limiterDelta, P::LimiterDelta, false },
        { &autoGainButton, P::MonitorELGain, false },
        { &bypassButton, P::Bypass, false },
        { &fixedPitchRow.toggle, P::FixedPitchMode, false },
    };
    for (const auto& t : toggles)
        if (t.button == b)
            return setToggleParameter (*b, t.index, t.inverse);

    juce::Button* monitors[] = { &monitorAButton, &monitorBButton, &monitorCButton, &monitorDButton, &monitorEButton };
    for (int k = 0; k < 5; ++k)
        if (monitors[k] == b)
        {
            // The parameter has to be written before the toggles are reasserted, since
            // reassertMonitorToggles reads the choice back from it.
            setPlainFromEditor (P::PickupType, LatheControlRules::monitorChoice (k));
            return reassertMonitorToggles();
        }

    for (int k = 0; k < 2; ++k)
        if (b == &discSideButtons[k] || b == &inspectionPage.discSideButtons[k])
        {
            // The choice travels as a command, and the toggles are then set from what the
            // processor reports. If it still reports the old side at this moment, the old side's
            // button stays lit.
            sendRemoteValue (LatheCommand::selectSide, k);
            return reassertSideToggles();
        }

    if (b == &metricImperialButton)
    {
        // The button does not toggle: it flips the parameter.
        setPlainFromEditor (P::ImperialDistances, state.getParameterBool (P::ImperialDistances) ? 0.0 : 1.0);
    }
    else if (b == &addDiscSideButton)
    {
        // There are at most two sides. The command carries an absolute project time, so the offset
        // is added to the project's begin: begin 100 and offset 12.5 send 112.5.
        if (sideCount < 2)
            sendRemoteValue (LatheCommand::addSide, projectBeginTime + lastPlayheadOffset);
    }
    else if (b == &deleteDiscSideButton)
    {
        // With no side present selectedSide refers to nothing, so no command is sent.
        if (sideCount > 0)
            sendRemoteValue (LatheCommand::deleteSide, selectedSide);
    }
    else if (b == &discStart || b == &discEnd)
        setSideSpanAtPlayhead (b == &discStart);
    else if (b == &resetButton)
        resetSide();
    else if (b == &microscopeButton)
    {
        // Alt changes the button's meaning: the groove history is cleared and the page does not
        // change. Without Alt the microscope page opens. The message bubble is hidden in both
        // cases.
        if (juce::ModifierKeys::currentModifiers.isAltDown())
            sendRemoteTrigger (LatheCommand::clearGrooveHistory);
        else
            setInspectionMode (1);
        hideMessageBubble();
    }
    else if (b == &coarseModelButton)
    {
        setInspectionMode (2);
        hideMessageBubble();
    }
    else if (b == &modelConfigButton || b == &latheCalibrationButton || b == &defectsEditButton)
        callOutOpenerClicked (*b);
    else if (b == &editMarkerButton)
    {
        // The panel opens only when it holds at least one marker. markersChanged keeps the same
        // rule from the other side by hiding the panel when its last marker goes.
        if (markerPanel.isVisible())
            markerPanel.setVisible (false);
        else if (! markerPanel.getMarkers().isEmpty())
            markerPanel.setVisible (true);
    }
    else if (b == &addMarkerButton)
        addMarkerAtPosition();
    else if (b == &discTimeSetup || b == &discTimeConfirm)
    {
        // Both buttons share this branch: the setup button makes the flag true and the confirm
        // button makes it false. registerHelpRegions also passes the flag on, so the help depends
        // on it.
        discTimeSetupActive = b == &discTimeSetup;
        syncModeDirty = true;
    }
    else if (b == &outputOverLED)
        overshoot.held = levelFloorDb;
    else if (b == &qualityButton)
        showQualityMenu();
    else if (b == &latheActiveButton)
        latheToggleClicked();
}

void VekSulcatoCvAudioProcessorEditor::setSideSpanAtPlayhead (bool start)
{
    // Moves the start or the end of the side to the play head. If a position is at hand the move
    // happens at once; otherwise the click is remembered and refreshPendingSpanAtPlayhead finishes
    // it or gives up.
    hideMessageBubble();
    // A new click replaces one that is still waiting, so an older start request cannot move the
    // side after the user has asked for the end.
    spanAtPlayheadPending = 0;
    if (! data.fetchItem (Item::playhead))
    {
        // The audio thread answers at its next block, which did not come within a block period (a host
        // between two long blocks): the answer that comes with a later tick moves the side.
        spanAtPlayheadPending = start ? 1 : 2;
        // The count restarts with each click that has to wait, so every request gets the full
        // waiting time.
        spanAtPlayheadTicks = 0;
        requestRemoteValue (Item::playhead); // and an earlier answer no longer counts as fresh
        return;
    }
    moveSideSpanTo (start, data.getItemValue (Item::playhead));
}

void VekSulcatoCvAudioProcessorEditor::refreshPendingSpanAtPlayhead()
{
    // Zero means that no click is waiting; 1 stands for the start and 2 for the end, as set in
    // setSideSpanAtPlayhead.
    if (spanAtPlayheadPending == 0)
        return;

    const bool start = spanAtPlayheadPending == 1;
    if (data.isItemFresh (Item::playhead))
    {
        // The request is cleared before the side is moved, so one click moves the side once.
        spanAtPlayheadPending = 0;
        moveSideSpanTo (start, data.getItemValue (Item::playhead));
        return;
    }

    // Waits as many calls as the frame rate says, which is about a second at one call per frame.
    // At 30, calls 1 to 30 ask again and call 31 gives up. The lower bound of 1 still allows one
    // retry if the rate is reported as zero.
    if (++spanAtPlayheadTicks > std::max (1, getFrameRate()))
    {
        spanAtPlayheadPending = 0;
        juce::AttributedString text;
        text.append ("The play head did not answer: the side was left as it was. Please try again.",
                     EmbeddedFonts::getInstance()->getRegularFont (18.0f), juce::Colour (0xff000000));
        // The message is attached to the button that was clicked, so the user sees which of the
        // two requests had no effect.
        showMessageBubble (start ? discStart : discEnd, text);
        return;
    }
    requestRemoteValue (Item::playhead);
}

void VekSulcatoCvAudioProcessorEditor::moveSideSpanTo (bool start, const juce::var& playhead)
{
    // The answer may be an array, whose first entry is the time, or a bare number.
    const double t = playhead.isArray() && playhead.size() > 0 ? (double) playhead[0] : (double) playhead;
    // Infinity or NaN would spread through the span and the marker shift below, so such a position
    // changes nothing.
    if (! std::isfinite (t))
        return;

    // The old begin is kept in a local because it serves both the new span and the distance by
    // which the begin moved.
    const double b = projectBeginTime;
    const auto span = start ? LatheControlRules::sideStartAt (t, b, projectEndTime) : LatheControlRules::sideEndAt (t, b, projectEndTime);
    // Begin and end go out as one pair, although only one of them was asked for, so the receiver
    // does not see a new begin beside an old end.
    sendRemoteDoublePair (data, span.begin, span.end);

    auto& state = getStateManager();
    const auto old = parseMarkersProperty (state);
    // Markers are stored as offsets from the project's begin, so moving the begin would change
    // their absolute times. Moving it from 10 to 14 with the end at 70 passes a shift of 4 and a
    // new length of 56.
    const auto moved = LatheControlRules::marksFollowingBegin (old, span.begin - b, span.end - span.begin);
    // Moving the end often leaves the markers as they were; then neither the property is written
    // nor a change announced.
    if (markerSetsDiffer (moved, old))
    {
        // The trigger carries no markers itself, so the new set has to be in the property before
        // the change is announced.
        storeMarkersProperty (moved, state);
        sendRemoteTrigger (LatheCommand::markersChanged);
    }
}

void VekSulcatoCvAudioProcessorEditor::resetSide()
{
    // With host sync on only the levels are cleared; without it the groove is restarted. The
    // history and the meters are reset in both cases.
    sendRemoteTrigger (getStateManager().getParameterBool (P::HostPlayHeadSync) ? LatheCommand::clearLevels : LatheCommand::restartGroove);
    sendRemoteTrigger (LatheCommand::clearGrooveHistory);
    // The null argument is fine here because meterClicked ignores which meter it is given.
    meterClicked (nullptr);
}

void VekSulcatoCvAudioProcessorEditor::latheToggleClicked()
{
    // The parameter is written first, whichever way the button went. The breaker steps below run
    // only when a warning is showing, and the meters are reset on every click.
    setToggleParameter (latheActiveButton, P::LatheActive, false);
    if (breakerWarningShown)
    {
        sendRemoteTrigger (LatheCommand::resetThermal);
        // Clearing the flag keeps the next click from sending the thermal reset and the reseed
        // again, unless a new warning has been shown in between.
        breakerWarningShown = false;
        sendRemoteTrigger (LatheCommand::reseed);
    }
    // A narrower reset than in meterClicked: the output meter's hold and ppmCutMeter keep their
    // readings.
    for (auto* m : std::initializer_list<GenericMeter*> { &latheMeterPitch, &latheMeterWidth, &latheMeterVelocity, &latheMeterBoxTemp,
                                                          &latheMeterBoxCurrentL, &latheMeterBoxCurrentR, &latheMeterBoxTHD })
        m->resetRange (true);
}

void VekSulcatoCvAudioProcessorEditor::callOutOpenerClicked (juce::Button& opener)
{
    // Pairs each opener with its panel so that at most one of the three stays open. A further
    // panel of this kind needs a row here and its button in the matching branch of buttonClicked.
    const std::pair<juce::Button*, ModelConfigPanel*> callOuts[] = { { &modelConfigButton, &modelConfigPanel },
                                                                      { &latheCalibrationButton, &latheCalibrationPanel },
                                                                      { &defectsEditButton, &defectsPanel } };
    for (const auto& [button, panel] : callOuts)
    {
        // The clicked opener's panel follows the button's toggle state, so a second click closes
        // it again.
        if (button == &opener)
            panel->setVisible (opener.getToggleState());
        else
        {
            panel->setVisible (false);
            // The other openers are switched off silently; a notification could bring their
            // buttonClicked handling into the middle of this loop.
            button->setToggleState (false, juce::dontSendNotification);
        }
    }
}

void VekSulcatoCvAudioProcessorEditor::addMarkerAtPosition()
{
    auto& state = getStateManager();
    // The position is an offset within the side, while begin and end are project times. With begin
    // 60 and end 360, offsets from 0 to 300 are accepted, both ends included; others are ignored
    // without a message.
    const double t = parseTimeText (discPositionTimeLabel.getText());
    const double b = parseTimeText (state.getProperty (P::projectBeginProperty));
    const double e = parseTimeText (state.getProperty (P::projectEndProperty));
    if (t >= 0.0 && t <= e - b)
        markerPanel.addMarker (t);
}

void VekSulcatoCvAudioProcessorEditor::showQualityMenu()
{
    auto& state = getStateManager();
    // The button opens a menu and has no lasting on state, so a toggle left by the click is taken
    // back before the menu appears.
    qualityButton.setToggleState (false, juce::dontSendNotification);
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getToolbarLookAndFeel());
    menu.addSectionHeader ("Quality");
    addItems (menu, LatheControlRules::qualityItems (state));
    menu.addSeparator();
    juce::PopupMenu breaker;
    addItems (breaker, LatheControlRules::circuitBreakerItems (state));
    menu.addSubMenu (state.getParameterName (P::CircuitBreaker), breaker);
    menu.addSeparator();
    const auto safety = LatheControlRules::safetyFilterItem (state);
    menu.addItem (safety.id, safety.text, true, safety.ticked);

    // The menu is asynchronous, so the editor may be closed while it is still open. The safe
    // pointer then yields null, and the callback finds no editor and returns.
    juce::Component::SafePointer<juce::Component> safe (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&qualityButton),
                        [safe] (int result) { qualityMenuCallback (result, safe.getComponent()); });
}

void VekSulcatoCvAudioProcessorEditor::qualityMenuCallback (int result, juce::Component* component)
{
    auto* editor = dynamic_cast<VekSulcatoCvAudioProcessorEditor*> (component);
    if (editor == nullptr)
        return;
    // A dismissed menu arrives as id 0. The parameter is written only when the rules return an
    // action for the id.
    if (const auto action = LatheControlRules::qualityMenuResult (result, editor->getStateManager()))
    {
        editor->setPlainFromEditor (action->parameter, action->value);
        // The thermal reset goes out after the new setting has been written, and only for choices
        // that the rules mark as needing it.
        if (action->resetBreaker)
            editor->sendRemoteTrigger (LatheCommand::resetThermal);
    }
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    QuorvaneLabsEditor::comboBoxChanged (box);
    // The preset list is left entirely to the base class, which has already been called.
    if (box == nullptr || box == &getPresetList())
        return;
    if (box == &discDiameterCombo)
        return discTypeChosen();
    if (box == &discRPMCombo)
    {
        // An index of -1 means that nothing is selected and must not reach the parameter.
        // Otherwise the item's position in the list is the parameter value.
        if (discRPMCombo.getSelectedItemIndex() >= 0)
            setPlainFromEditor (P::DiscSpeedRPM, discRPMCombo.getSelectedItemIndex());
        return;
    }
    // These boxes use item ids that start at 1, because 0 means no selection, while the parameter
    // values start at 0. Id 3 therefore writes 2.
    const std::pair<juce::ComboBox*, int> choices[] = { { &riaaDecoderCombo, P::PickupRIAADecode },
                                                         { &elliptical.slopeCombo, P::EllipticalHPSlope },
                                                         { &excursion.slopeCombo, P::HPSlope },
                                                         { &velocity.slopeCombo, P::VelocityLPSlope } };
    for (const auto& [combo, index] : choices)
        if (combo == box && box->getSelectedId() > 0)
            setPlainFromEditor (index, box->getSelectedId() - 1);
}

void VekSulcatoCvAudioProcessorEditor::discTypeChosen()
{
    const int type = discDiameterCombo.getSelectedItemIndex();
    if (type < 0)
        return;
    // The order matters: the rules change the state first, then the host is notified, and only
    // then do the diameter sliders reread their parameters. Refreshing them earlier would show the
    // previous disc type's values.
    LatheControlRules::applyDiscType (getStateManager(), type);
    productProcessor.notifyHostOfParameterChanges();
    for (auto* row : { &discDiameterMinRow, &discDiameterMaxRow })
        if (row->slider != nullptr)
            row->slider->refreshFromParameter();
}

double VekSulcatoCvAudioProcessorEditor::readStoredDiscDiameterMin (int type)
{
    return LatheControlRules::readStoredDiscDiameterMin (getStateManager(), type);
}

double VekSulcatoCvAudioProcessorEditor::readStoredDiscDiameterMax (int type)
{
    return LatheControlRules::readStoredDiscDiameterMax (getStateManager(), type);
}

void VekSulcatoCvAudioProcessorEditor::sliderValueChanged (juce::Slider* s)
{
    auto& state = getStateManager();
    // This slider works on a parameter of its own that the editor holds, so it is handled here and
    // returns before the base class sees it. What reaches the processor is the land width derived
    // from it.
    if (basePitchRow.slider != nullptr && s == basePitchRow.slider.get())
    {
        // The slider's value is already normalised. It has to be stored before the next statement,
        // which reads the parameter back through getValue as the input for the land width.
        basePitchParameter->setNormalisedValue ((float) s->getValue(), false, Parameter::valueChangedBits);
        setPlainFromEditor (P::LandUM, LatheControlRules::landForBasePitch (basePitchParameter->getValue(),
                                                                            state.getParameterValue (P::InitialGrooveWidthUM),
                                                                            state.getParameterMin (P::LandUM)));
        return;
    }
    QuorvaneLabsEditor::sliderValueChanged (s);
    // storeDiscDiameters is given the state and not the slider, so it comes after the base class
    // has handled the change. The null checks matter because a row may have no slider.
    if ((discDiameterMinRow.slider != nullptr && s == discDiameterMinRow.slider.get())
        || (discDiameterMaxRow.slider != nullptr && s == discDiameterMaxRow.slider.get()))
        LatheControlRules::storeDiscDiameters (state);
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::mouseDown (const juce::MouseEvent& e)
{
    if (isEnabled() && e.mods.isRightButtonDown())
        showContextMenu (e, {});
}

void VekSulcatoCvAudioProcessorEditor::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The event may come from a child component, so its position is converted to the editor's
    // coordinates before it is compared with the areas below.
    const auto p = e.getEventRelativeTo (this).getPosition();
    // Written in unscaled layout units: x from 25 to 228 and y from 190 to 271. scalePx adapts it
    // to the current size, so the area must be edited by hand if the layout moves.
    const juce::Rectangle<int> seedArea (scalePx (25.0f), scalePx (190.0f), scalePx (203.0f), scalePx (81.0f));
    if (seedArea.contains (p))
    {
        sendRemoteTrigger (LatheCommand::reseed);
        showBanner (juce::Colour (0xffff69b4), "random seed updated", {}, 3000, false);
        return;
    }
    // The bar's bounds are relative to the lathe page and need converting. The margin of 4 makes
    // the strip easier to hit, and helpAreaOf uses the same margin for the bar's help region.
    const auto strip = getLocalArea (&lathePage, modelProgressBar.getBounds()).expanded (scalePx (4.0f));
    if (strip.contains (p))
        sendRemoteTrigger (LatheCommand::clearFedMarks);
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::meterClicked (GenericMeter*)
{
    // Whichever meter was clicked, the output hold and the ranges of all the meters listed are
    // reset together. resetSide relies on this.
    outputLevelMeter.resetHold();
    for (auto* m : std::initializer_list<GenericMeter*> { &latheMeterPitch, &latheMeterWidth, &latheMeterVelocity, &latheMeterBoxTemp,
                                                          &latheMeterBoxCurrentL, &latheMeterBoxCurrentR, &latheMeterBoxTHD, &ppmCutMeter })
        m->resetRange (true);
}

void VekSulcatoCvAudioProcessorEditor::meterMenuRequested (const juce::MouseEvent& e, GenericMeter* meter)
{
    juce::PopupMenu menu;
    // Only the pitch meter adds entries of its own. For the others the menu is still empty here
    // and receives just what showContextMenu adds.
    if (meter == &latheMeterPitch)
    {
        menu.setLookAndFeel (&lookCustom);
        menu.addSectionHeader ("Pitch Meter");
        addItems (menu, LatheControlRules::pitchMeterItems (getStateManager()));
        menu.addSeparator();
    }
    showContextMenu (e, menu);
}

void VekSulcatoCvAudioProcessorEditor::levelMeterClicked (LevelMeterComponent*, const juce::MouseEvent& e)
{
    auto& state = getStateManager();
    juce::PopupMenu menu;
    menu.setLookAndFeel (&lookCustom);
    menu.addSectionHeader ("Level Meter");
    addItems (menu, LatheControlRules::levelMeterTypeItems (state));
    menu.addSeparator();
    juce::PopupMenu ppm, vu;
    // The two calibration lists are built by the same function from different id bases. That keeps
    // their ids apart, so the picked id alone tells which parameter is meant.
    addItems (ppm, LatheControlRules::calibrationItems (state, P::PPMMeterCalibration, LatheControlRules::ppmCalibrationBase));
    addItems (vu, LatheControlRules::calibrationItems (state, P::VUMeterCalibration, LatheControlRules::vuCalibrationBase));
    menu.addSubMenu (state.getParameterName (P::PPMMeterCalibration), ppm);
    menu.addSubMenu (state.getParameterName (P::VUMeterCalibration), vu);
    menu.addSeparator();
    showContextMenu (e, menu);
}

void VekSulcatoCvAudioProcessorEditor::markersChanged()
{
    const auto set = markerPanel.getMarkers();
    // Removing the last marker hides the panel, and adding the first one shows it.
    markerPanel.setVisible (! set.isEmpty());
    storeMarkersProperty (set, getStateManager());
    sendRemoteTrigger (LatheCommand::markersChanged);
}

void VekSulcatoCvAudioProcessorEditor::markerSelected (int markerNumber)
{
    // The transport can be moved only through the product's own play head class. A different play
    // head, or none, makes the cast null and the selection has no effect.
    auto* playHead = dynamic_cast<QuorvaneLabsAudioProcessor::QuorvaneLabsAudioPlayHead*> (productProcessor.getPlayHead());
    if (playHead == nullptr || ! playHead->canControlTransport())
        return;
    // Marker numbers count from 1, so marker 1 is entry 0. The check uses the editor's own list,
    // so a number beyond its end is ignored.
    if (markerNumber < 1 || markerNumber > (int) markers.size())
        return;
    const double t = markers[(size_t) markerNumber - 1];
    // The entry is an offset from the project's begin, while the transport takes an absolute time.
    if (t >= 0.0)
        playHead->setPosition (projectBeginTime + t);
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::showContextMenu (const juce::MouseEvent& e, juce::PopupMenu menu)
{
    // The menu is received by value, so the caller's own entries stay on top and the two submenus
    // are added below them before the base class takes over.
    juce::PopupMenu copy, paste;
    copy.addItem (copyProcessors, "Copy Processors State");
    copy.addItem (copyLathe, "Copy Lathe State");
    paste.addItem (pasteProcessors, "Paste Processors State");
    paste.addItem (pasteLathe, "Paste Lathe State");
    menu.addSubMenu ("Copy Special", copy);
    menu.addSubMenu ("Paste Special", paste);
    menu.addSeparator();
    QuorvaneLabsEditor::showContextMenu (e, menu);
}

void VekSulcatoCvAudioProcessorEditor::handleStateMenuResult (int id, juce::Component* component)
{
    // The base class gets every id first, including those handled below. After it the copy ids,
    // the paste ids and finally the meter ids are tried.
    QuorvaneLabsEditor::handleStateMenuResult (id, component);
    if (id == copyProcessors || id == copyLathe)
        return copyHalfToClipboard (id == copyProcessors);
    if (id == pasteProcessors || id == pasteLathe)
        return pasteHalfFromClipboard (id == pasteProcessors);
    if (dynamic_cast<VekSulcatoCvAudioProcessorEditor*> (component) != nullptr)
        applyMeterMenuResult (id);
}

void VekSulcatoCvAudioProcessorEditor::applyMeterMenuResult (int id)
{
    // An id that the meter rules do not know returns no action and leaves the parameters alone.
    if (const auto action = LatheControlRules::meterMenuResult (id, getStateManager()))
        setPlainFromEditor (action->parameter, action->value);
}

void VekSulcatoCvAudioProcessorEditor::copyHalfToClipboard (bool processors)
{
    juce::SystemClipboard::copyTextToClipboard (
        PartialStateText::copyHalf (getStateManager(), processors ? PartialStateText::Half::processors : PartialStateText::Half::lathe));
}

void VekSulcatoCvAudioProcessorEditor::pasteHalfFromClipboard (bool processors)
{
    // filterHalf reports through this how much of the clipboard belonged to the wanted half. The
    // filtered text alone does not tell, since it can be non-empty with nothing of that half in
    // it.
    int kept = 0;
    const auto filtered = PartialStateText::filterHalf (juce::SystemClipboard::getTextFromClipboard(),
                                                        processors ? PartialStateText::Half::processors : PartialStateText::Half::lathe,
                                                        getStateManager(), &kept);
    // A text with nothing of this half (the other half's copy) would only add an empty undo step.
    if (filtered.isNotEmpty() && kept > 0)
        pasteStateText (filtered);
}

//==============================================================================
juce::Rectangle<int> VekSulcatoCvAudioProcessorEditor::helpAreaOf (const juce::String& id) const
{
    // A component's bounds are relative to its parent, so the parent is the source of the
    // conversion. This needs a component that has one: JUCE reads a null source as screen
    // coordinates.
    const auto inEditor = [this] (const juce::Component& c) { return getLocalArea (c.getParentComponent(), c.getBounds()); };
    // An empty area is replaced and not united, since the union would count its corner at the
    // origin. Adding a rectangle at (100, 50) to an empty area gives that rectangle, not one that
    // reaches back to (0, 0).
    const auto unite = [] (juce::Rectangle<int>& area, juce::Rectangle<int> r) { area = area.isEmpty() ? r : area.getUnion (r); };

    // Every component carrying the id, or a row part of it ("landSlider.caption"), inside a page.
    const auto unionOf = [&] (const juce::Component& root, const juce::String& helpId, bool visibleOnly)
    {
        juce::Rectangle<int> area;
        // A std::function is used because the lambda has to call itself for each child.
        std::function<void (const juce::Component&)> visit = [&] (const juce::Component& c)
        {
            for (auto* child : c.getChildren())
            {
                const auto& cid = child->getComponentID();
                // The visibility test decides only whether this child counts. The search still
                // goes on into the children of hidden components.
                if ((cid == helpId || cid == helpId + ".caption" || cid == helpId + ".toggle") && (! visibleOnly || child->isVisible()))
                    unite (area, inEditor (*child));
                visit (*child);
            }
        };
        visit (root);
        return area;
    };

    // While the inspection page shows, every id is resolved on it and this branch returns, so the
    // lathe page cases below are not reached.
    if (inspectionPage.isVisible())
    {
        // One component serves both modes under two names.
        const juce::String shared = id == "discStatsView" ? "microscopeView"
                                    : id == "waveformCoarse" ? "waveformGroove"
                                    : id == "discStatsInfoArea" ? "microscopeInfoArea"
                                                                : id;
        if (id == "qualityButton" || id == "metricImperialButton")
            return inEditor (id == "qualityButton" ? (const juce::Component&) qualityButton : metricImperialButton);
        // The id is first looked up under its own name. Only if that finds nothing is the shared
        // name tried, so "discStatsView" falls back to "microscopeView". For the side buttons
        // hidden ones are left out.
        auto area = unionOf (inspectionPage, id, id == "discSideButton");
        return area.isEmpty() ? unionOf (inspectionPage, shared, false) : area;
    }

    const auto with = [&] (juce::Rectangle<int> area, std::initializer_list<const juce::Component*> others)
    {
        for (auto* c : others)
            unite (area, inEditor (*c));
        return area;
    };

    if (id == "qualityButton")
        return inEditor (qualityButton);
    if (id == "metricImperialButton")
        return inEditor (metricImperialButton);
    if (id == "autoGainButton")
        return inEditor (autoGainButton);
    if (id == "resetButton")
        return inEditor (resetButton);
    if (id == "modelProgressBar")
        return inEditor (modelProgressBar).expanded (scalePx (4.0f));
    if (id == "defectsPanel")
    {
        const auto r = inEditor (defectsPanel);
        // At scale 1 a panel from x 300 with width 200 gives an area from 240 with width 240: it
        // begins 60 to the left of the panel and ends 20 before its right edge. Top and height
        // stay the same.
        return r.withX (r.getX() - scalePx (20.0f) - scalePx (40.0f)).withWidth (r.getWidth() + 2 * scalePx (20.0f));
    }
    if (id == "discSideButton")
        return with ({}, { &discSideButtons[0], &discSideButtons[1] });
    if (id == "discConsumptionLabel")
        return with ({}, { &discConsumptionLabel, &usageCaptionLabel });
    if (id == "discCapacityLabel")
        return with ({}, { &discCapacityLabel, &remainTimeCaptionLabel });
    if (id == "discCapacityValueLabel")
        return inEditor (discSpanLabel);
    if (id == "discStart")
        return with ({}, { &discStart, &discStartTimeLabel, &discStartCaptionLabel });
    if (id == "discEnd")
        return with ({}, { &discEnd, &discEndTimeLabel, &discEndCaptionLabel });
    // positionLabel belongs to two help ids: here together with its caption, and under
    // "discPositionLabel" together with the time label.
    if (id == "positionLabel")
        return with ({}, { &positionLabel, &positionCaptionLabel });
    if (id == "discPositionLabel")
        return with ({}, { &positionLabel, &discPositionTimeLabel });
    if (id == "fixedPositionSlider")
        return with ({}, { &fixedPositionSlider, &fixedPositionLabel });
    if (id == "outputOverLED")
        return with ({}, { &outputOverLED, &outputOverLabel });
    if (id == "grMeterExcursion" || id == "grMeterWidth" || id == "grMeterVelocity")
    {
        // The background is the strip's layout anchor, never added to a parent: its bounds are the page's.
        const auto& strip = id == "grMeterExcursion" ? excursion : id == "grMeterWidth" ? elliptical : velocity;
        return getLocalArea (&lathePage, strip.grBackground.getBounds());
    }
    // Ids without a special case are searched for by component id, hidden components included. An
    // unknown id gives an empty rectangle.
    return unionOf (lathePage, id, false);
}

void VekSulcatoCvAudioProcessorEditor::registerHelpRegions (DynamicHelpOverlay& overlay)
{
    QuorvaneLabsEditor::registerHelpRegions (overlay);
    auto& state = getStateManager();
    // Collects what is showing now, so the regions are only as current as this call.
    // setInspectionMode calls it again when the page changes while the help overlay is open.
    ProductHelpRegions::State s;
    s.inspectionShowing = inspectionPage.isVisible();
    s.microscopeMode = inspectionPage.isMicroscopeMode();
    s.modelConfigShowing = modelConfigPanel.isVisible();
    s.latheCalibrationShowing = latheCalibrationPanel.isVisible();
    s.defectsShowing = defectsPanel.isVisible();
    s.consumptionCaptionVisible = usageCaptionLabel.isVisible();
    s.capacityCaptionVisible = remainTimeCaptionLabel.isVisible();
    s.hostSync = state.getParameterBool (P::HostPlayHeadSync);
    s.discTimeSetupActive = discTimeSetupActive;
    // The list of regions is decided from the state, and their areas are asked for through the
    // callback, which keeps the layout knowledge in helpAreaOf.
    for (const auto& r : ProductHelpRegions::build (s, [this] (const juce::String& id) { return helpAreaOf (id); }))
        overlay.addHelpRegion (r.area, r.id, r.tipSide);
}

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::setInspectionMode (int mode)
{
    // Done before the early return, so the name is refreshed even when the mode stays the same.
    // The silent update keeps projectNameChanged from sending the name straight back.
    inspectionPage.projectNameInput.setText (productProcessor.getProjectName(), juce::dontSendNotification);
    if (mode == productProcessor.getPageType())
        return;
    productProcessor.setPageType (mode);
    // Mode 0 is the lathe page, 1 the microscope and 2 the disc statistics. Recording is switched
    // off only for the microscope; modes 0 and 2 send true.
    sendRemoteValue (LatheCommand::recordGrooveHistory, mode != 1);

    lathePage.setVisible (mode == 0);
    inspectionPage.setVisible (mode == 1 || mode == 2);
    // One page component serves modes 1 and 2, so it has to be told which of them it shows.
    if (mode == 1 || mode == 2)
        inspectionPage.setMode (mode == 1);
    repaint();

    if (mode == 1)
    {
        inspectionPage.clearStatsRows();
        showGrooveSnapshot();
    }
    else if (mode == 2)
        showDiscStatistics (false);

    // The help regions depend on the visible page, so an open overlay needs them again after the
    // switch.
    if (auto* help = dynamic_cast<DynamicHelpOverlay*> (getOverlay()))
        registerHelpRegions (*help);
}

void VekSulcatoCvAudioProcessorEditor::showGrooveSnapshot()
{
    // If no snapshot arrives, or the item holds another type, the function returns and the page
    // keeps what it showed before.
    if (! data.fetchItem (Item::grooveSnapshot))
        return;
    GrooveBuffer::Buffer::Ptr snapshot (dynamic_cast<GrooveBuffer::Buffer*> (data.getItemValue (Item::grooveSnapshot).getObject()));
    if (snapshot == nullptr)
        return;

    auto& state = getStateManager();
    GrooveSnapshotPreparation::prepare (*snapshot, state.getParameterValue (P::LacquerUnevenness));
    microscopeButton.setButtonText (GrooveSnapshotPreparation::buttonText (*snapshot));

    // The page's play-head keeps its absolute time when the new snapshot holds it.
    const double position = GrooveSnapshotPreparation::carriedPlayhead (inspectionPage.microscopeView.getGrooveStartTime(),
                                                                        inspectionPage.getPlayheadPosition(), *snapshot);
    const double t0 = GrooveSnapshotPreparation::startTime (*snapshot);
    const auto n = (int) GrooveSnapshotPreparation::validRecords (*snapshot);

    auto& microscope = inspectionPage.microscopeView;
    microscope.setSampleRate (snapshot->rate);
    // This replaces the groove whose start time carriedPlayhead needed above, so the carried
    // position has to be worked out before this call.
    microscope.setGrooveData (snapshot, t0);
    microscope.markDiscMeshesDirty();

    // The two-channel view refers to the snapshot's audio; the old snapshot is released only now, after the
    // microscope took the new one.
    float* channels[] = { snapshot->lateral.data(), snapshot->vertical.data() };
    // Nothing is copied here: the waveform buffer points into the snapshot's arrays, and its
    // length covers just the valid records. The snapshot must stay alive as long as the buffer is
    // used, which the member assigned next ensures.
    grooveWaveform.setDataToReferTo (channels, 2, n);
    grooveSnapshot = snapshot;
    inspectionPage.setWaveformSource (grooveWaveform, snapshot->rate, t0);
    inspectionPage.setPlayheadPosition (position, 0);
    const auto& tr = snapshot->trackers;
    // The five trackers go in by position, in the order that showDiscStatistics uses: land,
    // excursion, narrow width, wide width, velocity.
    inspectionPage.setExtremes (tr[0], tr[1], tr[2], tr[3], tr[4], snapshot->rate);
}

void VekSulcatoCvAudioProcessorEditor::showDiscStatistics (bool keepPosition)
{
    auto& state = getStateManager();
    auto& microscope = inspectionPage.microscopeView;
    // Read before anything is reset, so that a refresh can put the play head back where the user
    // left it.
    const double p = inspectionPage.getPlayheadPosition();
    inspectionPage.clearStatsRows();

    // Without host sync or without a model there are no statistics to show. The records are
    // cleared and still handed to the view, so an earlier disc does not stay on screen, and the
    // play head goes to 0.
    if (! state.getParameterBool (P::HostPlayHeadSync) || coarseModel == nullptr)
    {
        microscope.setSampleRate (DiscStatisticsFeed::slotRate);
        DiscStatisticsFeed::clear (discStatistics);
        microscope.markDiscMeshesDirty();
        microscope.setDiscStatistics (discStatistics.records);
        inspectionPage.setPlayheadPosition (0.0, 0);
        return;
    }

    // Has to run before the calls below, because the width range, the heat scales and the records
    // all come from its result.
    DiscStatisticsFeed::build (*coarseModel, state.getParameterValue (P::InitialGrooveWidthUM), state.getParameterValue (P::LandUM),
                               DiscSide::rpmForSpeedChoice (state.getParameterInt (P::DiscSpeedRPM)), discStatistics);
    inspectionPage.setWidthRange (discStatistics.minWidth, discStatistics.nominalWidth, discStatistics.maxWidth);
    microscope.setLandHeatScale (discStatistics.nominalLand);
    microscope.setExcursionHeatScale (discStatistics.maxExcursion);
    inspectionPage.updateLegend();

    microscope.setSampleRate (DiscStatisticsFeed::slotRate);
    microscope.setDiscStatistics (discStatistics.records);
    microscope.markDiscMeshesDirty();
    inspectionPage.setWaveformSource (discStatistics.heat, DiscStatisticsFeed::slotRate, projectBeginTime);
    // A refresh keeps the user's position, while opening the page starts at the last known
    // play-head offset.
    inspectionPage.setPlayheadPosition (keepPosition ? p : lastPlayheadOffset, 0);
    const auto& m = *coarseModel;
    inspectionPage.setExtremes (m.landTracker, m.excursionTracker, m.narrowWidthTracker, m.wideWidthTracker, m.velocityTracker,
                                DiscStatisticsFeed::slotRate);
    productProcessor.tryFlushParameterChanges();
    microscope.updateViewGeometry (false, true);
}

void VekSulcatoCvAudioProcessorEditor::pageClosed()
{
    setInspectionMode (0);
    sendRemoteTrigger (LatheCommand::forgetSentModel);
}

void VekSulcatoCvAudioProcessorEditor::coarseModelRefreshRequested()
{
    // The held model is replaced only when a new one of the right type has arrived. Otherwise the
    // earlier one stays and is drawn again with the current parameter values.
    if (data.fetchItem (Item::model))
        if (auto* model = dynamic_cast<CoarsePlacementModel*> (data.getItemValue (Item::model).getObject()))
            coarseModel = model;
    if (coarseModel != nullptr)
        showDiscStatistics (true);
}

void VekSulcatoCvAudioProcessorEditor::projectNameChanged (juce::TextEditor& editor)
{
    // Surrounding spaces are removed from the name that is sent, but the text in the field is left
    // as typed.
    sendRemoteValue (LatheCommand::projectName, editor.getText().trim());
}

void VekSulcatoCvAudioProcessorEditor::contextMenuRequested (const juce::MouseEvent& e) { showContextMenu (e, {}); }

//==============================================================================
void VekSulcatoCvAudioProcessorEditor::exportSideRegionsToHost() { hostSync.syncSideRegions (sideSpans); }

void VekSulcatoCvAudioProcessorEditor::exportMarkersToHost()
{
    // The markers are offsets, so the project's begin is passed along with them. The suffix
    // depends on the number of sides and on the selected one.
    hostSync.syncMarkers (markers, projectBeginTime, HostProjectSync::markerSuffix (sideCount, selectedSide));
}
