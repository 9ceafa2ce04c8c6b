#include "editor/QuorvaneLabsEditor.h"

namespace
{
// Global settings (entries of GlobalParamList).
constexpr int sliderModeSetting = 0, mouseSensitivitySetting = 1, checkForUpdateSetting = 3, showUpdateNotificationsSetting = 4;

constexpr int curtainHalfTick = 3, curtainGoneTick = 4, updateCheckTick = 30, lastCountedTick = 50, updateBannerPeriod = 200,
              updateBannerDuePhase = 100;

// Ranges and defaults of knobs that follow other parameters (the groove width, for one) move with these.
constexpr int rebindBits = Parameter::rangeChangedBit | Parameter::limitedRangeChangedBit | Parameter::defaultChangedBit;

const juce::Colour latencyBannerColour = juce::Colours::greenyellow.withSaturation (0.5f);
const juce::Colour updateBannerColour = juce::Colours::yellowgreen;
} // namespace

void QuorvaneLabsEditor::timerTick()
{
    // 1. The curtain fades on the third tick and goes on the fourth.
    if (tickCounter < lastCountedTick)
    {
        ++tickCounter;
        if (tickCounter == curtainHalfTick)
            curtain.setAlpha (0.5f);
        else if (tickCounter == curtainGoneTick)
            removeChildComponent (&curtain);
    }

    // 2. The delayed update check, once per editor.
    //    At most once a day: a check that succeeded within 24 hours is not repeated by every new editor.
    if (tickCounter == updateCheckTick && processor.getGlobalSettings().getParameter (checkForUpdateSetting).getValueAsInt() == 1
        && updateCheck.isAutomaticCheckDue())
        startUpdateCheck();

    // 3. Follow scale changes made in any editor or in the settings.
    if (stateManager->confChanged())
    {
        juce::String text;
        float requested = 1.0f;
        if (stateManager->getSetting ("ui_scale", "scale", text))
            requested = juce::jlimit (1.0f, 2.0f, text.replaceCharacter (',', '.').getFloatValue());
        setUIScale (requested);
    }

    // 4. Deliver pending parameter changes before the next block (never by taking the processor's lock,
    //    which the host's audio callback would then wait for).
    for (int i = 0; i < stateManager->getNumParameters(); ++i)
    {
        if ((stateManager->getParameter (i).getChangeFlags() & Parameter::processorBit) == 0)
            continue;
        processor.requestParameterFlush();
        break;
    }

    // 5. Another instance may have changed global.conf.
    processor.getGlobalSettings().reloadIfChanged();

    // 6. Slider settings.
    auto& global = processor.getGlobalSettings();
    bool sliderSettingsChanged = global.getParameter (sliderModeSetting).testAndClearFlags (Parameter::editorBit);
    if (! sliderSettingsChanged)
        sliderSettingsChanged = global.getParameter (mouseSensitivitySetting).testAndClearFlags (Parameter::editorBit);
    if (sliderSettingsChanged || sliderSettingsPending)
    {
        juce::String mode;
        const int incrementMode = stateManager->getSetting ("sliderIncrement", "mode", mode) ? mode.getIntValue() : 0;
        applySliderSettings (global.getParameter (sliderModeSetting).getValueAsInt(),
                             global.getParameter (mouseSensitivitySetting).getValueAsInt(), incrementMode);
        sliderSettingsPending = false;
    }

    // 7, 8. Toolbar state and the undo / redo descriptions.
    refreshToolbarState();
    refreshHistoryTooltips();

    // 9. Names and availability of the presets.
    auto& manager = stateManager->getParamManager();
    if (manager.takePresetListChanged())
    {
        for (int j = 0; j < manager.getNumSlots(); ++j)
        {
            presetList.changeItemText (j + 1, stateManager->getPresetName (j));
            presetList.setItemEnabled (j + 1, j < manager.getFactoryCount() || manager.getSlot (j).inUse);
        }
        presetList.setText (stateManager->getCurrentPresetName(), juce::dontSendNotification);
    }

    // 10. The selected preset.
    bool presetChanged = false;
    int current = 0;
    {
        const juce::ScopedLock sl (stateManager->getLock());
        presetChanged = manager.takeCurrentPresetChanged();
        current = manager.getCurrentPreset();
    }
    if (presetChanged)
        presetList.setSelectedId (current + 1, juce::dontSendNotification);

    // 11. The product editor's own refresh; it may close the editor.
    juce::Component::SafePointer<QuorvaneLabsEditor> alive (this);
    onTimerTickExtra();
    if (alive == nullptr)
        return;

    // 12. The host prepared the processor again.
    if (processor.takeEditorOpenAtPrepare() && bannerClosesOnPrepare)
        closeBanner();

    // 13, 14. Banners.
    showLatencyBannerIfChanged();
    showUpdateBannerIfDue();

    // A settings file set aside or not rewritten is said once the editor shows (its curtain gone).
    if (tickCounter >= curtainGoneTick)
        showSettingsFileNotices();

    // 15. Help regions follow the layout (only while help mode is on).
    if (auto* help = dynamic_cast<DynamicHelpOverlay*> (overlay.get()))
        registerHelpRegions (*help);
    else if (helpButton.getToggleState())
        helpButton.setToggleState (false, juce::dontSendNotification);

    // 16. Knobs whose range or default moved are bound again.
    rebindChangedSliders();

    // 17. The data requests made during this tick go out once.
    processor.sendRequests();
}

void QuorvaneLabsEditor::refreshToolbarState()
{
    auto& manager = stateManager->getParamManager();
    const juce::ScopedLock sl (stateManager->getLock());
    auto& history = stateManager->getHistory();
    const bool historyOn = stateManager->isUndoEnabled();
    undoButton.setEnabled (historyOn && history.canUndo());
    redoButton.setEnabled (historyOn && history.canRedo());

    const bool linked = manager.isABLinked();
    const bool copyEnabled = linked || ! manager.matchesInactiveAB();
    copyAtoBButton.setEnabled (copyEnabled);
    copyBtoAButton.setEnabled (copyEnabled);
    stateAButton.setEnabled (! linked);
    stateBButton.setEnabled (! linked);
    const bool bActive = manager.isActiveB();
    stateAButton.setVisible (! bActive);
    copyAtoBButton.setVisible (! bActive);
    stateBButton.setVisible (bActive);
    copyBtoAButton.setVisible (bActive);

    const int current = manager.getCurrentPreset();
    const bool user = current >= manager.getFactoryCount();
    const bool userInUse = user && manager.getSlot (current).inUse;
    presetList.resetEnabled = stateManager->isPresetModified();
    presetList.userPresetSelected = userInUse;
    presetList.deleteEnabled = userInUse;
    presetList.presetItemsShown = manager.getNumSlots() > manager.getFactoryCount();
    presetList.revertEnabled = manager.isDefaultSaved();

    previousPresetButton.setEnabled (manager.previousPresetIndex() != -1);
    nextPresetButton.setEnabled (manager.nextPresetIndex() != -1);
}

void QuorvaneLabsEditor::refreshHistoryTooltips()
{
    if (! stateManager->takeHistoryChanged())
        return;
    const bool historyOn = stateManager->isUndoEnabled();
    undoButton.setTooltip (historyOn ? stateManager->getUndoDescription() : juce::String());
    redoButton.setTooltip (historyOn ? stateManager->getRedoDescription() : juce::String());
}

void QuorvaneLabsEditor::showLatencyBannerIfChanged()
{
    if (! processor.takeLatencyChanged())
        return;
    // A change back, or one made while the host did not process, announces nothing.
    const int pending = processor.getRequestedLatency();
    if (pending == processor.getLatencyBeforeChange())
    {
        closeBanner();
        return;
    }
    auto text = juce::String::formatted ("The plugin latency has been changed to %d samples.", pending);
    const auto format = processor.wrapperType;
    if (format == juce::AudioProcessor::wrapperType_VST || format == juce::AudioProcessor::wrapperType_VST3)
    {
        // These hosts take a new latency while they play: it is reported (here, if the processor's own report on
        // the message thread has not come yet).
        showBanner (latencyBannerColour, text, {}, 2000, false);
        processor.reportRequestedLatency();
        processor.tryFlushParameterChanges();
    }
    else
    {
        text << " Please restart playback to refresh DAW latency compensation.";
        showBanner (latencyBannerColour, text, {}, 6000, true);
    }
}

void QuorvaneLabsEditor::showUpdateBannerIfDue()
{
    updateBannerPhase = (updateBannerPhase + 1) % updateBannerPeriod;
    if (! updateAvailable || banner != nullptr || overlay != nullptr || updateBannerPhase != updateBannerDuePhase)
        return;
    if (processor.getGlobalSettings().getParameter (showUpdateNotificationsSetting).getValueAsInt() != 1)
        return;
    if (! updateCheck.isBannerDue())
        return;
    updateCheck.noteBannerShown();
    showBanner (updateBannerColour, "Version " + latestVersion + " now available! Click here to open the product page.",
                "updateNotificationBanner_download", 0, false);
    updateAvailable = false;
}

void QuorvaneLabsEditor::rebindChangedSliders()
{
    for (auto* slider : registeredSliders)
    {
        if (slider == nullptr || ! slider->isAttached() || slider->getParameter() == nullptr)
            continue;
        if (! slider->getParameter()->testAndClearFlags (rebindBits))
            continue;
        slider->setParameter (slider->getParameter(), slider->getParameterIndex());
        slider->refreshFromParameter();
        slider->repaint();
    }
}

void QuorvaneLabsEditor::applySliderSettings (int sliderMode, int sensitivity, int incrementMode)
{
    const float dragDistance = 150.0f + (float) (int) ((1.0f - (float) sensitivity / 200.0f) * 800.0f);
    const double velocitySensitivity = ((double) sensitivity / 200.0) * 1.5 + 0.6;
    for (auto* slider : registeredSliders)
    {
        if (slider == nullptr)
            continue;
        slider->setVelocityBasedMode (sliderMode == 0 && incrementMode != 1);
        slider->setMouseDragSensitivity ((int) dragDistance);
        slider->setVelocityModeParameters (velocitySensitivity, 1, 0.02, false, juce::ModifierKeys::ctrlAltCommandModifiers);
        slider->setSteppedMode (incrementMode == 1);
    }
}

void QuorvaneLabsEditor::refreshSliderTextBoxes()
{
    for (auto* slider : registeredSliders)
        if (slider != nullptr)
            slider->setTextBoxStyle (slider->getTextBoxPosition(), true, slider->getTextBoxWidth(),
                                     slider->getTextBoxHeight());
}
