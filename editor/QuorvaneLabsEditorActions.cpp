/*
 * Turns what the user does in the editor into calls on the state manager and the processor: menu
 * choices, toolbar clicks, slider moves, shortcuts and dialog messages. Changes that need a name
 * or a confirmation take two steps: a menu id opens an overlay in the dialog, and its button later
 * sends a text message that comes back through actionListenerCallback. The message carries no
 * data, so the handler reads the choice from the overlay still held in dialogOverlay and ignores
 * the message if the type does not fit. Where a change alters parameter values, the host is told
 * afterwards. Steps that must see one consistent preset hold the state manager's lock.
 */
#include "editor/QuorvaneLabsEditor.h"

#include "editor/EditInstanceNameOverlay.h"
#include "editor/MakerAddresses.h"
#include "editor/PresetOverlays.h"
#include "editor/SharePresetOverlay.h"
#include "editor/WindowOverlay.h"
#include "framework/FrameworkInfo.h"

namespace
{
// Zero must stay unused, because JUCE reports a dismissed menu as 0. appendContextMenuItems adds
// only 5 to 7, 20 to 22 and 99; handleStateMenuResult also accepts the others, so a caller's own
// items can use them.
enum MenuId
{
    resetPreset = 1,
    savePresetAs = 2,
    overwritePreset = 3,
    deletePreset = 4,
    copyState = 5,
    pasteState = 6,
    shareState = 7,
    saveDefault = 8,
    revertDefault = 9,
    scale100 = 20,
    scale125 = 21,
    scale150 = 22,
    renameInstance = 99
};

// Gives the current preset as one line of XML without a header. Copying to the clipboard and
// sharing both use this text, so a change of format affects both. The root tag is the product name
// without blanks, since an XML tag name cannot contain any.
juce::String stateCodeOf (ParamStateManager& state)
{
    juce::XmlElement element (FrameworkInfo::productNameWithoutBlanks());
    state.writeCurrentPresetXml (element);
    juce::MemoryOutputStream out (256);
    element.writeTo (out, juce::XmlElement::TextFormat().singleLine().withoutHeader());
    return out.toString();
}
} // namespace

//==============================================================================
void QuorvaneLabsEditor::showContextMenu (const juce::MouseEvent& event, juce::PopupMenu menu)
{
    menu.setLookAndFeel (&contextMenuLookAndFeel);
    // The menu came in by value, so these items land after the caller's and the caller's own menu
    // stays as it was.
    appendContextMenuItems (menu);

    const auto where = event.getScreenPosition();
    juce::Component::SafePointer<QuorvaneLabsEditor> safe (this);
    // The menu answers after this function has returned, and the host may have closed the editor
    // by then. The safe pointer turns null in that case and the choice is dropped.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetScreenArea ({ where.x, where.y, 0, 0 }), [safe] (int id) {
        if (safe != nullptr && id != 0)
            safe->handleStateMenuResult (id, safe.getComponent());
    });
}

void QuorvaneLabsEditor::appendContextMenuItems (juce::PopupMenu& menu)
{
    menu.addSectionHeader ("User Interface Scale");
    // The exact float comparison works because setUIScale snaps to these three values, which
    // binary floats hold without rounding. A scale other than these would leave all three items
    // unticked.
    menu.addItem (scale100, "100%", true, scale == 1.0f);
    menu.addItem (scale125, "125%", true, scale == 1.25f);
    menu.addItem (scale150, "150%", true, scale == 1.5f);
    menu.addSeparator();
    menu.addItem (renameInstance, "Instance: " + processor.getInstanceName());
    menu.addSeparator();
    menu.addItem (copyState, "Copy State (Ctrl+C)");
    menu.addItem (pasteState, "Paste State (Ctrl+V)");
    menu.addItem (shareState, "Share State...");
}

void QuorvaneLabsEditor::handleStateMenuResult (int id, juce::Component*)
{
    auto& manager = stateManager->getParamManager();
    switch (id)
    {
        case resetPreset:
            stateManager->revertCurrentPreset();
            notifyHostAndFlush();
            break;
        case savePresetAs:
            // A negative number means that no user slot is free, so the name dialog is not offered
            // at all. The slot found here is not kept; it is looked up again when the dialog is
            // confirmed.
            if (stateManager->findFreeUserPresetNumber() < 0)
                showOverlayInDialog (new CannotCreatePresetOverlay ("ALL USER PRESET SLOTS IN USE"));
            else
                showOverlayInDialog (new AddUserPresetOverlay ("CREATE USER PRESET", *stateManager));
            break;
        case overwritePreset:
        {
            // Only a user preset in use can be overwritten or renamed; the factory ones stay as shipped.
            int index = -1;
            juce::String name;
            {
                // Index and name are read under one lock so that they describe the same preset.
                // The block ends before the overlay is built, so the lock is not held while the
                // dialog opens.
                const juce::ScopedLock sl (stateManager->getLock());
                index = manager.getCurrentPreset();
                name = stateManager->getCurrentPresetName();
                if (index < manager.getFactoryCount() || ! manager.getSlot (index).inUse)
                    break;
            }
            auto* o = new OverwriteUserPresetOverlay ("OVERWRITE USER PRESET", *stateManager);
            o->setPreset (index, name);
            showOverlayInDialog (o);
            break;
        }
        case deletePreset:
        {
            int index = -1;
            juce::String name;
            {
                // Same snapshot as for overwriting. The break below leaves the whole switch, not
                // just the block, so a factory preset or an empty slot opens no dialog.
                const juce::ScopedLock sl (stateManager->getLock());
                index = manager.getCurrentPreset();
                name = stateManager->getCurrentPresetName();
                if (index < manager.getFactoryCount() || ! manager.getSlot (index).inUse)
                    break;
            }
            auto* o = new DeleteUserPresetOverlay ("DELETE USER PRESET");
            o->setPreset (index, name);
            showOverlayInDialog (o);
            break;
        }
        case copyState:
            copyStateToClipboard();
            break;
        case pasteState:
            pasteStateFromClipboard();
            break;
        case shareState:
        {
            auto* o = new SharePresetOverlay ("SHARE PRESET");
            o->setOpener (opener);
            o->setCode (stateCodeOf (*stateManager));
            showOverlayInDialog (o);
            break;
        }
        case saveDefault:
            showOverlayInDialog (new OverwriteDefaultPresetOverlay ("OVERWRITE DEFAULT PRESET"));
            break;
        case revertDefault:
            showOverlayInDialog (new RevertDefaultPresetOverlay ("REVERT DEFAULT PRESET"));
            break;
        case scale100: setUIScale (1.0f); break;
        case scale125: setUIScale (1.25f); break;
        case scale150: setUIScale (1.5f); break;
        case renameInstance:
            showOverlayInDialog (new EditInstanceNameOverlay ("RENAME INSTANCE", &processor));
            break;
        default:
            break;
    }
}

//==============================================================================
void QuorvaneLabsEditor::copyStateToClipboard() { juce::SystemClipboard::copyTextToClipboard (stateCodeOf (*stateManager)); }

void QuorvaneLabsEditor::pasteStateText (const juce::String&) {}

void QuorvaneLabsEditor::pasteStateFromClipboard() { pasteStateText (juce::SystemClipboard::getTextFromClipboard()); }

bool QuorvaneLabsEditor::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    // The command modifier is Cmd on macOS and Ctrl elsewhere. Combinations with Alt are left
    // alone, which also covers AltGr on Windows, reported there as Ctrl+Alt. Returning false lets
    // the key travel on to other handlers.
    if (! key.getModifiers().isCommandDown() || key.getModifiers().isAltDown())
        return false;
    // Key codes for letters may arrive in either case, so 'c' and 'C' are made equal before
    // comparing. Shift is not tested: Ctrl+Shift+C copies as well.
    const auto code = juce::CharacterFunctions::toUpperCase ((juce::juce_wchar) key.getKeyCode());
    if (code == 'C')
    {
        copyStateToClipboard();
        return true;
    }
    if (code == 'V')
    {
        pasteStateFromClipboard();
        return true;
    }
    return false;
}

//==============================================================================
void QuorvaneLabsEditor::notifyHostAndFlush()
{
    // Used where a whole set of values may have changed, such as after undo or a preset change.
    // The A/B, copy and revert-default actions call only this first half.
    processor.notifyHostOfParameterChanges();
    processor.tryFlushParameterChanges();
}

void QuorvaneLabsEditor::comboBoxChanged (juce::ComboBox* box)
{
    // Id 0 is JUCE's value for "nothing selected", for instance after the list was cleared, and
    // must not reach the subtraction below, where it would become preset -1.
    if (box != &presetList || presetList.getSelectedId() == 0)
        return;
    // Item ids start at 1 because JUCE reserves 0, while presets count from 0: id 1 selects preset
    // 0, id 5 selects preset 4.
    stateManager->selectPreset (presetList.getSelectedId() - 1);
    notifyHostAndFlush();
}

void QuorvaneLabsEditor::buttonClicked (juce::Button* b)
{
    if (b == &undoButton || b == &redoButton)
    {
        // Undo and redo return false when they changed nothing, and then the host is not bothered.
        // The preset arrows below follow the same rule.
        if (b == &undoButton ? stateManager->undo() : stateManager->redo())
            notifyHostAndFlush();
    }
    else if (b == &previousPresetButton || b == &nextPresetButton)
    {
        if (b == &previousPresetButton ? stateManager->selectPreviousPreset() : stateManager->selectNextPreset())
            notifyHostAndFlush();
    }
    else if (b == &stateAButton || b == &stateBButton)
    {
        // The toggle shows the active state; a click switches to the other one.
        if (b == &stateAButton)
            stateManager->selectB();
        else
            stateManager->selectA();
        processor.notifyHostOfParameterChanges();
    }
    else if (b == &copyAtoBButton || b == &copyBtoAButton)
    {
        if (b == &copyAtoBButton)
            stateManager->copyAtoB();
        else
            stateManager->copyBtoA();
        processor.notifyHostOfParameterChanges();
    }
    else if (b == &helpButton)
        setHelpMode (helpButton.getToggleState());
    else if (b == &settingsButton)
        openSettings();
}

//==============================================================================
BetterSlider* QuorvaneLabsEditor::asBoundSlider (juce::Slider* s) const
{
    // Yields null for a null pointer, for a slider of another class and for a BetterSlider with a
    // negative parameter index. The three slider callbacks rely on this to skip sliders that
    // control no parameter.
    auto* slider = dynamic_cast<BetterSlider*> (s);
    return slider != nullptr && slider->getParameterIndex() >= 0 ? slider : nullptr;
}

namespace
{
// The host may see the parameters in another order than the plug-in does. If parameter 3 sits at
// host position 7, host gestures must name 7 while the state manager still gets 3. Without a host
// order both numbers are the same.
int hostPositionOf (ParamStateManager& state, int index) { return state.isHostOrderSet() ? state.getHostIndexOfParameter (index) : index; }
} // namespace

void QuorvaneLabsEditor::sliderDragStarted (juce::Slider* s)
{
    if (auto* slider = asBoundSlider (s))
    {
        const int index = slider->getParameterIndex();
        // The host's gesture opens first and closes last, so it encloses the state manager's
        // gesture; sliderDragEnded undoes the two in reverse order. Each begin needs its matching
        // end with the same index.
        processor.beginHostGesture (hostPositionOf (*stateManager, index));
        stateManager->beginParameterGesture (index);
    }
}

void QuorvaneLabsEditor::sliderDragEnded (juce::Slider* s)
{
    if (auto* slider = asBoundSlider (s))
    {
        const int index = slider->getParameterIndex();
        stateManager->endParameterGesture (index);
        processor.endHostGesture (hostPositionOf (*stateManager, index));
    }
}

void QuorvaneLabsEditor::sliderValueChanged (juce::Slider* s)
{
    // Takes the plug-in's own parameter index, not the host position used for the gestures.
    if (auto* slider = asBoundSlider (s))
        processor.setParameterFromEditor (slider->getParameterIndex(), (float) slider->getValue());
}

//==============================================================================
void QuorvaneLabsEditor::actionListenerCallback (const juce::String& message)
{
    if (message == "updateNotificationBanner_download")
    {
        openTarget (makeraddresses::productPage);
        return;
    }
    // The remaining messages, unknown ones included, go to dispatchPresetMessage, which does
    // nothing for a text it does not know.
    if (message.startsWith ("changeSettings_") || message == "infoOverlay_checkForUpdate")
        return dispatchSettingsMessage (message);

    dispatchPresetMessage (message);
}

void QuorvaneLabsEditor::dispatchPresetMessage (const juce::String& message)
{
    auto& manager = stateManager->getParamManager();
    // True only if the preset the dialog was opened for is still the selected user preset. The
    // host or another control may change the selection while the dialog is up. The name is
    // compared too, because a slot can be reused: a dialog opened for slot 12 "Warm" must not act
    // once slot 12 holds "Cold". Call it with the state manager's lock held.
    const auto stillCurrent = [&] (int index, const juce::String& name) {
        return index >= manager.getFactoryCount() && index == manager.getCurrentPreset() && manager.getSlot (index).inUse
            && manager.getSlot (index).name == name;
    };
    const auto staleBanner = [this] (const juce::String& name) {
        showBanner (juce::Colours::orange, "The preset \"" + name + "\" is no longer selected: nothing was changed.", {}, 6000, false);
    };

    if (message == "addUserPresetOverlay_add")
    {
        auto* o = dynamic_cast<AddUserPresetOverlay*> (dialogOverlay);
        // The second cast turns an overwrite overlay away even where the first one accepts it, so
        // this message cannot save a new preset from an overwrite dialog.
        if (o == nullptr || dynamic_cast<OverwriteUserPresetOverlay*> (dialogOverlay) != nullptr)
            return;
        // Searched afresh, since the slot that was free when the dialog opened may have been taken
        // since.
        const int slot = stateManager->findFreeUserPresetNumber();
        if (slot < 0)
            return;
        if (! stateManager->saveUserPreset (slot, o->presetName))
            showFailure();
        processor.tryFlushParameterChanges();
    }
    else if (message == "overwriteUserPresetOverlay_add")
    {
        auto* o = dynamic_cast<OverwriteUserPresetOverlay*> (dialogOverlay);
        if (o == nullptr)
            return;
        bool renamed = false, saved = false;
        {
            // Held from the check to the save. saveCurrentPreset takes no index and writes
            // whatever is current, so a preset change in between would overwrite the wrong one.
            // JUCE's critical section is re-entrant, so the state manager may lock it again on
            // this thread.
            const juce::ScopedLock sl (stateManager->getLock());
            if (! stillCurrent (o->presetIndex, o->originalName))
            {
                staleBanner (o->originalName);
                return;
            }
            // Renaming comes before saving so that the save already sees the new name. With an
            // unchanged name only the save runs.
            if (o->presetName != o->originalName)
            {
                stateManager->renamePreset (o->presetIndex, o->presetName);
                renamed = true;
            }
            saved = stateManager->saveCurrentPreset();
        }
        // The failure is shown after the lock is released, so that other threads do not wait on it
        // meanwhile.
        if (! saved)
            showFailure();
        if (renamed)
            processor.tryFlushParameterChanges();
    }
    else if (message == "deleteUserPresetOverlay_delete")
    {
        auto* o = dynamic_cast<DeleteUserPresetOverlay*> (dialogOverlay);
        if (o == nullptr)
            return;
        bool deleted = false;
        {
            const juce::ScopedLock sl (stateManager->getLock());
            if (! stillCurrent (o->presetIndex, o->presetName))
            {
                staleBanner (o->presetName);
                return;
            }
            // Deletes the current preset without taking an index, which is why the check above and
            // this call share one lock.
            deleted = stateManager->deleteCurrentUserPreset();
        }
        if (! deleted)
        {
            showFailure();
            return;
        }
        notifyHostAndFlush();
    }
    else if (message == "revertDefaultPresetOverlay_revert")
    {
        if (! stateManager->revertDefaultPreset())
            showFailure();
        processor.notifyHostOfParameterChanges();
    }
    else if (message == "overwriteDefaultPresetOverlay_overwrite")
    {
        // Stores the default preset without changing the current values, so the host is not
        // notified.
        if (! stateManager->saveDefaultPreset())
            showFailure();
    }
}

//==============================================================================
namespace
{
// Global settings (entries of GlobalParamList).
constexpr int sliderModeGlobal = 0, mouseSensitivityGlobal = 1, checkForUpdateGlobal = 3, showUpdateNotificationsGlobal = 4;
} // namespace

void QuorvaneLabsEditor::openSettings()
{
    auto& global = processor.getGlobalSettings();
    juce::String mode;
    // Increment mode is kept as the text "1" in the state's settings, not among the global ones. A
    // missing entry counts as off.
    const bool incrementMode = stateManager->getSetting ("sliderIncrement", "mode", mode) && mode.getIntValue() == 1;
    auto* settings = new SettingsOverlay ("SETTINGS", (int) processor.wrapperType, *stateManager, &updateCheck, settingsServices);
    showOverlayInDialog (settings);
    // Filled in after the dialog is shown, from the global settings, the plug-in state and the
    // processor, so the controls start from the values in force.
    settings->setValues (global.getParameter (sliderModeGlobal).getValueAsInt(), global.getParameter (mouseSensitivityGlobal).getValueAsInt(),
                         incrementMode, global.getParameter (checkForUpdateGlobal).getValueAsInt() == 1, scale,
                         processor.getRequestedLatency(), processor.getSampleRate(), processor.getAlwaysHighestQualityWhenRendering());
}

void QuorvaneLabsEditor::setHelpMode (bool on)
{
    // Keeps the button in step when help mode is switched from elsewhere. Without
    // dontSendNotification the change could come back through buttonClicked and call this method
    // again.
    helpButton.setToggleState (on, juce::dontSendNotification);
    if (! on)
    {
        // Only a help overlay is closed here; an overlay of another kind stays open.
        if (dynamic_cast<DynamicHelpOverlay*> (overlay.get()) != nullptr)
            closeOverlay();
        return;
    }
    auto* help = new DynamicHelpOverlay (helpEnvironment);
    showOverlay (help);
    // Virtual, so a product editor adds its own regions in the same call.
    registerHelpRegions (*help);
}

void QuorvaneLabsEditor::registerHelpRegions (DynamicHelpOverlay& help)
{
    // Starting from an empty list lets this run again without doubling regions. The areas are
    // copies of the current bounds, so they need registering again after the toolbar is laid out
    // anew.
    help.clearHelpRegions();
    help.addHelpRegion (undoButton.getBounds().getUnion (redoButton.getBounds()), "undoRedo", tipBelow);
    help.addHelpRegion (previousPresetButton.getBounds().getUnion (nextPresetButton.getBounds()).getUnion (presetList.getBounds()),
                        "presetManagement", tipBelow);
    // The union is the smallest rectangle around both buttons, so whatever lies between them
    // shares this help text.
    help.addHelpRegion (stateAButton.getBounds().getUnion (copyAtoBButton.getBounds()), "abStates", tipBelow);
    help.addHelpRegion (settingsButton.getBounds(), "settings", tipBelow);
    help.addHelpRegion (helpButton.getBounds(), "help", tipBelow);
}

void QuorvaneLabsEditor::updateCheckAnswered (const juce::String& error)
{
    // An empty error means the check succeeded, which does not yet mean that a newer version
    // exists; both must hold before one is announced.
    if (error.isEmpty() && updateCheck.isUpdateAvailable())
        announceUpdate (updateCheck.getLatestVersion());
    // The answer may arrive with no dialog or another one open; the cast then gives null and only
    // the announcement above takes effect.
    if (auto* settings = dynamic_cast<SettingsOverlay*> (dialogOverlay))
    {
        settings->refreshUpdateMarker();
        settings->updateStatusText (error);
    }
}

void QuorvaneLabsEditor::dispatchSettingsMessage (const juce::String& message)
{
    // Handled before the overlay test below, so a check can be started without the settings
    // dialog.
    if (message == "infoOverlay_checkForUpdate")
        return startUpdateCheck();

    // The settings messages act on the dialog's overlay, which must be the settings overlay.
    auto* settings = dynamic_cast<SettingsOverlay*> (dialogOverlay);
    if (settings == nullptr)
        return;
    auto& global = processor.getGlobalSettings();
    const auto setGlobal = [&global, this] (int index, int value)
    {
        // Each change is written to file at once. If writing fails, the user is told but the new
        // value stays in force for this session.
        global.getParameter (index).setValue (value, true);
        if (! global.saveToFile())
            showFailure();
    };

    if (message == "changeSettings_scale")
        setUIScale (settings->getScaleChoice());
    else if (message == "changeSettings_framerate")
        setFrameRate (settings->getFrameRate());
    else if (message == "changeSettings_sliderMode")
        setGlobal (sliderModeGlobal, settings->isLinearMode() ? 1 : 0);
    else if (message == "changeSettings_sliderIncrementMode")
    {
        // The mouse toggle is the opposite of increment mode: on stores "0", off stores "1",
        // matching what openSettings reads back.
        if (! stateManager->setSetting ("sliderIncrement", "mode", settings->getMouseToggleState() ? "0" : "1"))
            showFailure();
        sliderSettingsPending = true;
    }
    else if (message == "changeSettings_mouseSensitivity")
        setGlobal (mouseSensitivityGlobal, settings->getSensitivity());
    else if (message == "changeSettings_checkForUpdate")
    {
        const int on = settings->isCheckForUpdatesOn() ? 1 : 0;
        // Set without saving, because setGlobal on the next line saves the same settings object
        // and so writes both values in one go. The two settings follow the one switch together.
        global.getParameter (checkForUpdateGlobal).setValue (on, true);
        setGlobal (showUpdateNotificationsGlobal, on);
    }
    else if (message == "changeSettings_useHighestQualityRendering")
        processor.setHighestQualityRendering (settings->isHighestQualityOn());
}
