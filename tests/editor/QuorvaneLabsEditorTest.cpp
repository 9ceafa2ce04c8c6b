/*
 * Tests the plugin editor from the outside: a test builds a Processor and an editor on it, changes
 * state or presses a button, advances the editor by hand and then reads widgets, settings or
 * preset slots. The editor's timerTick carries state changes to the toolbar, preset list, sliders
 * and banners, so a check made before the tick sees the old picture. Button clicks also need the
 * message loop to run first. Menu ids open dialogs, and action strings then carry out what the
 * open dialog holds. Clock, opener and update server are passed in, so that days, opened links and
 * server answers are under the test's control.
 */
#include "editor/EditInstanceNameOverlay.h"
#include "editor/MakerAddresses.h"
#include "editor/PresetOverlays.h"
#include "editor/QuorvaneLabsEditor.h"
#include "editor/SharePresetOverlay.h"
#include "editor/SystemOpener.h"
#include "editor/WindowOverlay.h"
#include "framework/SettingsFiles.h"
#include "tests/editor/EditorTestProcessor.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TestSupport.h"
#include "ui/EmbeddedFonts.h"

using editortest::EditorTest;
using editortest::Processor;

namespace
{
/** Opens the registered sliders to the test. */
struct SliderEditor : QuorvaneLabsEditor
{
    using QuorvaneLabsEditor::QuorvaneLabsEditor;
    using QuorvaneLabsEditor::registeredSliders;
};

// Reads one stored setting as text. The string starts empty and getSetting fills it through the
// argument, so a test can compare exactly what was written, such as "1.0" against "1.00".
juce::String setting (Processor& p, const char* element, const char* attribute)
{
    juce::String value;
    p.getStateManager().getSetting (element, attribute, value);
    return value;
}

// Calls timerTick directly instead of waiting for real time, which lets the tests below name the
// exact tick on which something happens.
void tick (QuorvaneLabsEditor& e, int times = 1)
{
    for (int i = 0; i < times; ++i)
        e.timerTick();
}
} // namespace

//==============================================================================
TEST_F (EditorTest, ToolbarLayoutFollowsTheScale)
{
    Processor p;
    auto e = makeEditor (p);
    e->setUIScale (1.0f);
    // Width 1096 leaves room for the list's full 214 pixels. The left group is laid out from the
    // left edge and help and settings from the right: 1068 + 24 + 4 = 1096.
    e->setSize (1096, e->getHeight());

    struct Place { juce::Component* c; juce::Rectangle<int> expected; };
    // The A and B buttons are expected at the same place because one of them is visible at a time.
    // The two preset arrows share one button's height, 11 + 11 = 22.
    for (auto [c, expected] : { Place { &e->undoButton, { 3, 3, 24, 22 } }, Place { &e->redoButton, { 28, 3, 24, 22 } },
                                Place { &e->getPresetList(), { 66, 3, 214, 22 } }, Place { &e->nextPresetButton, { 281, 14, 24, 11 } },
                                Place { &e->previousPresetButton, { 281, 3, 24, 11 } }, Place { &e->stateAButton, { 319, 3, 36, 22 } },
                                Place { &e->stateBButton, { 319, 3, 36, 22 } }, Place { &e->copyAtoBButton, { 356, 3, 36, 22 } },
                                Place { &e->helpButton, { 1043, 3, 24, 22 } }, Place { &e->settingsButton, { 1068, 3, 24, 22 } } })
        EXPECT_EQ (c->getBounds(), expected) << c->getName();
    EXPECT_EQ (e->getCurtain().getBounds(), e->getLocalBounds());

    // Setting a scale also resizes the editor, dropping the 1096 pixels set above: the width
    // becomes 600 at 1.5, which matches 400 at scale 1.
    e->setUIScale (1.5f);
    EXPECT_EQ (e->getWidth(), 600);
    EXPECT_EQ (e->getHeight(), 492) << "floor (300 x 1.5 + 0.5) + the 42 pixel header";
    EXPECT_EQ (e->getHeaderHeight(), 42);
    e->setSize (1644, e->getHeight());
    // The pieces are rounded one by one and then added. The list starts at 5 + 36 + 2 + 36 + 21 =
    // 100, where scaling its old position would give 66 x 1.5 = 99.
    EXPECT_EQ (e->undoButton.getBounds(), juce::Rectangle<int> (5, 5, 36, 33));
    EXPECT_EQ (e->getPresetList().getBounds(), juce::Rectangle<int> (100, 5, 321, 33));
    EXPECT_EQ (e->getPresetList().getScale(), 1.5f);

    // A narrow window shrinks the list to what is left between the buttons.
    e->setUIScale (1.0f);
    // The editor is back at its 400 pixel width, and help ends 29 pixels before the right edge as
    // it did at 1096, hence 371. The sum comes to 154 instead of the full 214.
    EXPECT_EQ (e->getPresetList().getWidth(), 371 + 1 - 5 * 14 - 2 * 36 - 52 - 24) << "help.right + gap - 5 spacings - 2 A/B widths - redo.right - button width";
}

// Covers two different rules: a stored text is read with tolerance when an editor is built, while
// setUIScale accepts exact steps and falls back to 1.0 for anything else.
TEST_F (EditorTest, ScaleSettingIsReadLenientlyAndSnappedExactly)
{
    Processor p;
    struct Case { const char* stored; float scale; const char* after; };
    // A comma counts as a decimal point, 3 is limited to 1.5, and text that is no number gives
    // 1.0. Except for the empty one, the stored texts must survive unchanged, so opening an editor
    // does not rewrite what the user has.
    for (auto c : { Case { "1,25", 1.25f, "1,25" }, Case { "3", 1.5f, "3" }, Case { "", 1.0f, "1.0" }, Case { "abc", 1.0f, "abc" },
                    Case { "1.5", 1.5f, "1.5" } })
    {
        p.getStateManager().setSetting ("ui_scale", "scale", c.stored);
        auto e = makeEditor (p);
        EXPECT_EQ (e->getUIScale(), c.scale) << c.stored;
        EXPECT_EQ (setting (p, "ui_scale", "scale"), c.after) << "only a missing or empty setting is written";
    }

    auto e = makeEditor (p);
    struct Snap { float requested, scale; int header; const char* stored; };
    // 1.3 goes to 1.0 although 1.25 is nearer, and 1.49 does not reach 1.5. The header is 28
    // pixels times the scale, so 1.25 gives 35. The fallback is stored too, with two decimals.
    for (auto s : { Snap { 1.3f, 1.0f, 28, "1.00" }, Snap { 1.25f, 1.25f, 35, "1.25" }, Snap { 1.5f, 1.5f, 42, "1.50" },
                    Snap { 1.49f, 1.0f, 28, "1.00" }, Snap { 2.0f, 1.0f, 28, "1.00" } })
    {
        e->setUIScale (s.requested);
        EXPECT_EQ (e->getUIScale(), s.scale) << s.requested;
        EXPECT_EQ (e->getHeaderHeight(), s.header);
        EXPECT_EQ (setting (p, "ui_scale", "scale"), s.stored);
    }
}

// Checks the 5 to 100 frames per second range and the timer interval, which is 1000 divided by the
// rate with the fraction dropped: 1000 / 30 gives 33.
TEST_F (EditorTest, FrameRateIsClampedAndStoredWhenMissing)
{
    Processor p;
    auto e = makeEditor (p);
    // No rate has been stored at this point, so building the editor must have written the default
    // of 25, which gives 1000 / 25 = 40 ms.
    EXPECT_EQ (setting (p, "refreshRate", "fps"), "25");
    EXPECT_EQ (e->getFrameIntervalMs(), 40);
    struct Case { int fps, rate, interval; };
    for (auto c : { Case { 0, 5, 200 }, Case { 1000, 100, 10 }, Case { 30, 30, 33 }, Case { -7, 5, 200 } })
    {
        e->setFrameRate (c.fps);
        EXPECT_EQ (e->getFrameRate(), c.rate) << c.fps;
        EXPECT_EQ (e->getFrameIntervalMs(), c.interval) << c.fps;
    }

    // A stored rate takes effect when the next editor is built, so a new one is made here: 1000 /
    // 60 gives 16.
    p.getStateManager().setSetting ("refreshRate", "fps", "60");
    EXPECT_EQ (makeEditor (p)->getFrameIntervalMs(), 16);
}

//==============================================================================
TEST_F (EditorTest, CurtainHalvesOnTheThirdTickAndGoesOnTheFourth)
{
    Processor p;
    auto e = makeEditor (p);
    tick (*e, 2);
    EXPECT_EQ (e->getCurtain().getAlpha(), 1.0f);
    EXPECT_EQ (e->getCurtain().getParentComponent(), e.get());
    tick (*e);
    // A component keeps its alpha in 8 bits, so one half cannot be held exactly and the check
    // allows one step of 1/255.
    EXPECT_NEAR (e->getCurtain().getAlpha(), 0.5f, 1.0f / 255);
    tick (*e);
    EXPECT_EQ (e->getCurtain().getParentComponent(), nullptr);
    tick (*e, 60);
    // 64 ticks have run by now, 2 + 1 + 1 + 60, yet the count reads 50. It is therefore not a
    // running total, and code that waits for a later tick cannot rely on it.
    EXPECT_EQ (e->getTickCount(), 50);
    EXPECT_EQ (e->getCurtain().getParentComponent(), nullptr) << "never shown again";
}

// Walks one session through edit, copy, switch and undo. The order matters, since the steps build
// on the history and the A/B state left by the ones before.
TEST_F (EditorTest, ToolbarFollowsABAndHistory)
{
    Processor p;
    auto& state = p.getStateManager();
    auto e = makeEditor (p);
    tick (*e);
    EXPECT_FALSE (e->undoButton.isEnabled());
    EXPECT_FALSE (e->redoButton.isEnabled());
    EXPECT_TRUE (e->copyAtoBButton.isEnabled()) << "A and B start linked";
    EXPECT_FALSE (e->stateAButton.isEnabled());
    EXPECT_TRUE (e->stateAButton.isVisible());
    EXPECT_FALSE (e->stateBButton.isVisible());
    EXPECT_FALSE (e->previousPresetButton.isEnabled()) << "Default is the first preset";
    EXPECT_TRUE (e->nextPresetButton.isEnabled());

    // The begin and end calls wrap the change as a host or knob would for one drag, so that it
    // ends up in the undo history.
    state.beginParameterGesture (Processor::gain);
    state.setParameterNormalised (Processor::gain, 0.75f);
    state.endParameterGesture (Processor::gain);
    tick (*e);
    EXPECT_TRUE (e->undoButton.isEnabled());
    EXPECT_TRUE (e->undoButton.getTooltip().isNotEmpty());
    EXPECT_TRUE (e->getPresetList().resetEnabled) << "the preset is modified";

    e->copyAtoBButton.triggerClick();
    // triggerClick posts the click as a message and returns at once. Without running the loop the
    // handler would not have been called yet, and the tick after it would show the old state.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    tick (*e);
    EXPECT_FALSE (e->copyAtoBButton.isEnabled()) << "B equals A";
    EXPECT_TRUE (e->stateAButton.isEnabled());

    // The button shows the side that is active and clicking it goes to the other side. It could
    // not be used before the copy, while A and B were still linked.
    e->stateAButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    tick (*e);
    EXPECT_TRUE (state.getParamManager().isActiveB());
    EXPECT_FALSE (e->stateAButton.isVisible());
    EXPECT_TRUE (e->stateBButton.isVisible());
    EXPECT_TRUE (e->copyBtoAButton.isVisible());
    EXPECT_FALSE (e->copyAtoBButton.isVisible());

    // The latest history entry is the switch to B, so one undo returns to A and leaves the copied
    // values and the gain change alone.
    e->undoButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    tick (*e);
    EXPECT_FALSE (state.getParamManager().isActiveB()) << "undo switches back";
    EXPECT_TRUE (e->redoButton.isEnabled());
    EXPECT_TRUE (e->redoButton.getTooltip().isNotEmpty());

    // A redo step exists at this point, as checked just above, so both buttons going grey shows
    // that the switch for undo outweighs the history.
    state.setUndoEnabled (false);
    state.setParameterNormalised (Processor::gain, 0.25f);
    tick (*e);
    EXPECT_FALSE (e->undoButton.isEnabled());
    EXPECT_FALSE (e->redoButton.isEnabled());
}

// Checks how the three slider settings combine. Stepped increments win over velocity dragging, so
// mode 0 gives velocity only while the increment mode is 0.
TEST_F (EditorTest, SliderSettingsGiveDragDistanceAndModes)
{
    Processor p;
    SliderEditor e (p, Processor::stoppedServices());
    BetterSlider slider ("gain");
    slider.attachToParameter (p.getStateManager().getParamManager(), Processor::gain);
    // The list holds the plain address of a slider on the stack. The slider is declared after the
    // editor and is destroyed first, which is why the list is cleared at the end of the test.
    e.registeredSliders.add (&slider);

    struct Case { int mode, sensitivity, increment, distance; bool velocity, stepped; };
    // The drag distance falls by 4 pixels for each step of sensitivity, 950 - 4 x sensitivity: 100
    // gives 550, 200 gives 150 and 1 gives 946. A higher sensitivity thus needs a shorter drag.
    for (auto c : { Case { 1, 100, 0, 550, false, false }, Case { 1, 200, 0, 150, false, false }, Case { 1, 1, 0, 946, false, false },
                    Case { 0, 100, 0, 550, true, false }, Case { 0, 100, 1, 550, false, true } })
    {
        e.applySliderSettings (c.mode, c.sensitivity, c.increment);
        EXPECT_EQ (slider.getMouseDragSensitivity(), c.distance) << c.sensitivity;
        EXPECT_EQ (slider.getVelocityBasedMode(), c.velocity) << c.mode << "/" << c.increment;
        EXPECT_EQ (slider.isSteppedMode(), c.stepped);
    }

    // The first tick applies the stored settings; a stepped increment mode turns velocity off.
    p.getStateManager().setSetting ("sliderIncrement", "mode", "1");
    // Global parameter 0 holds the drag mode. With 0 here and increment mode 1 above, the stored
    // settings match the last row of the table.
    p.getGlobalSettings().getParameter (0).setValue (0, true);
    e.timerTick();
    EXPECT_FALSE (slider.getVelocityBasedMode());
    EXPECT_TRUE (slider.isSteppedMode());

    // The scale reaches registered sliders.
    e.setUIScale (1.25f);
    EXPECT_EQ (slider.getScale(), 1.25f);
    e.registeredSliders.clear();
}

// A range change reaches a knob through a flag on the parameter: the next tick sees the flag,
// clears it and binds the slider again. Each of the three flags has to do this by itself.
TEST_F (EditorTest, RangeChangesRebindTheirKnobs)
{
    Processor p;
    SliderEditor e (p, Processor::stoppedServices());
    BetterSlider slider ("gain");
    auto& gain = p.getStateManager().getParameter (Processor::gain);
    slider.attachToParameter (p.getStateManager().getParamManager(), Processor::gain);
    e.registeredSliders.add (&slider);
    e.timerTick();

    for (int bit : { (int) Parameter::limitedRangeChangedBit, (int) Parameter::rangeChangedBit, (int) Parameter::defaultChangedBit })
    {
        gain.setLimitedRange (-12.0, 12.0, 0.0, 1);
        // Setting the range may raise flags of its own. Clearing them all first makes sure that
        // the tick reacts to the one bit under test.
        gain.testAndClearFlags (~0);
        gain.setChangeFlags (bit);
        const double before = slider.getMaximum();
        e.timerTick();
        EXPECT_EQ (gain.getChangeFlags() & bit, 0) << bit;
        float low = 0, high = 0;
        gain.getLimitedRangeNormalised (low, high);
        // The slider works in normalised values, so its maximum is compared with the normalised
        // upper limit and not with 12.0. For this gain 12.0 corresponds to 0.75, as the state code
        // in the copy test shows.
        EXPECT_DOUBLE_EQ (slider.getMaximum(), high) << bit;
        // For the limited range flag the maximum must really have moved. For the other two it is
        // enough that it agrees with the parameter.
        EXPECT_TRUE (bit != (int) Parameter::limitedRangeChangedBit || before != slider.getMaximum());
        // Goes back to the wide range and binds again, so that the next round starts with a
        // maximum that differs from the narrow one.
        gain.setLimitedRange (-24.0, 24.0, 0.0, 1);
        gain.setChangeFlags (Parameter::limitedRangeChangedBit);
        e.timerTick();
    }
    e.registeredSliders.clear();
}

namespace
{
// Sets the plugin format that the next AudioProcessor takes on in its constructor, so it must be
// declared before the Processor. The destructor sets the type back to undefined, which keeps one
// block's format out of the processors made later.
struct WrapperScope
{
    explicit WrapperScope (juce::AudioProcessor::WrapperType t) { juce::AudioProcessor::setTypeOfNextNewPlugin (t); }
    ~WrapperScope() { juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined); }
};
} // namespace

// A latency change is handled in two ways. As VST3 the host is told at once and a short notice is
// enough; otherwise the new value waits for the next prepareToPlay, and the banner asks the user
// to restart playback.
TEST_F (EditorTest, LatencyBannerByPluginFormat)
{
    {
        WrapperScope vst3 (juce::AudioProcessor::wrapperType_VST3);
        Processor p;
        auto e = makeEditor (p);
        p.prepareToPlay (48000.0, 512);
        p.setLatencyDeferred (300);
        EXPECT_EQ (p.getLatencySamples(), 300) << "told while the host plays";
        e->timerTick();
        ASSERT_NE (e->getBanner(), nullptr);
        EXPECT_EQ (e->getBanner()->getText(), "The plugin latency has been changed to 300 samples.");
        EXPECT_EQ (e->getBanner()->getDurationMs(), 2000);
        EXPECT_EQ (e->getBanner()->getColour(), juce::Colour (0xffcdff80));
        EXPECT_FALSE (e->isBannerCloseOnPrepare());
    }
    {
        WrapperScope other (juce::AudioProcessor::wrapperType_Undefined);
        Processor p;
        // createEditorIfNeeded also registers the editor as the processor's active one. The
        // pointer owns it and is declared after the processor, so the editor goes first.
        std::unique_ptr<juce::AudioProcessorEditor> editor (p.createEditorIfNeeded());
        auto& e = dynamic_cast<QuorvaneLabsEditor&> (*editor);
        p.prepareToPlay (48000.0, 512);
        e.timerTick();
        p.setLatencyDeferred (300);
        e.timerTick();
        ASSERT_NE (e.getBanner(), nullptr);
        EXPECT_EQ (e.getBanner()->getText(),
                   "The plugin latency has been changed to 300 samples. Please restart playback to refresh DAW latency compensation.");
        EXPECT_EQ (e.getBanner()->getDurationMs(), 6000);
        EXPECT_TRUE (e.isBannerCloseOnPrepare());
        EXPECT_EQ (p.getLatencySamples(), 0) << "left to the host's next prepare";
        // The prepare itself does not touch the banner. It is the following tick that notices it
        // and closes the banner, which keeps the user interface work on the tick.
        p.prepareToPlay (48000.0, 512);
        e.timerTick();
        EXPECT_EQ (e.getBanner(), nullptr) << "closed by the next prepare";

        // A change back to the reported latency closes the banner instead of showing another.
        p.setLatencyDeferred (500);
        e.timerTick();
        ASSERT_NE (e.getBanner(), nullptr);
        // Asking for the latency the host already has cancels the pending change to 500, so there
        // is nothing left to announce.
        p.setLatencyDeferred (p.getLatencySamples());
        e.timerTick();
        EXPECT_EQ (e.getBanner(), nullptr);
    }
}

// List ids are the preset index plus one, since a combo box keeps id 0 for no selection. Item
// positions count from 0 like the presets, so slot 3 is item 3 with id 4.
TEST_F (EditorTest, PresetListFollowsNamesAndSelection)
{
    Processor p;
    auto& state = p.getStateManager();
    auto e = makeEditor (p);
    auto& list = e->getPresetList();
    // Three factory presets come first, then four user slots, which makes index 3 the first user
    // slot.
    EXPECT_EQ (list.getNumItems(), 3 + 4);
    EXPECT_EQ (list.getItemText (1), "Warm");
    EXPECT_FALSE (list.isItemEnabled (4)) << "free user slots are disabled";
    EXPECT_EQ (list.getSelectedId(), 1);

    // Saving also makes the slot current, which is why the list moves to id 4 on the next tick
    // without a selection by the test.
    ASSERT_TRUE (state.saveUserPreset (3, "Mine"));
    e->timerTick();
    EXPECT_EQ (list.getItemText (3), "Mine");
    EXPECT_TRUE (list.isItemEnabled (4));
    EXPECT_EQ (list.getSelectedId(), 4);
    EXPECT_TRUE (list.deleteEnabled);
    EXPECT_TRUE (list.userPresetSelected);
    EXPECT_TRUE (list.presetItemsShown);

    // The synchronous notification runs the list's handler before the call returns, so the preset
    // and its gain can be checked at once. The delete flag is refreshed by the tick and has to
    // wait for it.
    list.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (state.getParamManager().getCurrentPreset(), 1);
    EXPECT_EQ (state.getParameterValue (Processor::gain), 3.0);
    e->timerTick();
    EXPECT_FALSE (list.deleteEnabled);

    // Previous from the first preset selects nothing and leaves no history entry.
    list.setSelectedId (1, juce::sendNotificationSync);
    // Taken after the selection above, because the comparison below is about the click on the
    // previous button alone.
    const int undoCount = state.getUndoCount();
    e->previousPresetButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (state.getParamManager().getCurrentPreset(), 0);
    EXPECT_EQ (state.getUndoCount(), undoCount);
    e->nextPresetButton.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (state.getParamManager().getCurrentPreset(), 1);
}

//==============================================================================
TEST_F (EditorTest, ContextMenuTicksOnlyTheCurrentScale)
{
    Processor p;
    p.setInstanceName ("Bass", false);
    auto e = makeEditor (p);
    e->setUIScale (1.25f);
    juce::PopupMenu menu;
    e->appendContextMenuItems (menu);
    std::map<int, std::pair<juce::String, bool>> items;
    // Items with id 0, such as separators, carry no command and are skipped. The rest are gathered
    // by id, and comparing the whole map also catches an item that was added or lost.
    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        if (it.getItem().itemID != 0)
            items[it.getItem().itemID] = { it.getItem().text, it.getItem().isTicked };
    const std::map<int, std::pair<juce::String, bool>> expected { { 20, { "100%", false } },
                                                                  { 21, { "125%", true } },
                                                                  { 22, { "150%", false } },
                                                                  { 99, { "Instance: Bass", false } },
                                                                  { 5, { "Copy State (Ctrl+C)", false } },
                                                                  { 6, { "Paste State (Ctrl+V)", false } },
                                                                  { 7, { "Share State...", false } } };
    EXPECT_EQ (items, expected);
}

// The copied state has to fit on one line without an XML header so that it survives being pasted
// into a message. The gain of 0.75 appears in it as the real value 12.0.
TEST_F (EditorTest, CopyKeyPutsOneLineStateCodeOnTheClipboard)
{
    Processor p;
    auto e = makeEditor (p);
    p.getStateManager().setParameterNormalised (Processor::gain, 0.75f);
    // Known text goes in first, so a key press that failed to copy would leave "before" and be
    // noticed.
    juce::SystemClipboard::copyTextToClipboard ("before");
    EXPECT_TRUE (e->keyPressed (juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0), e.get()));
    const auto code = juce::SystemClipboard::getTextFromClipboard();
    EXPECT_TRUE (code.startsWith ("<VEKSulcatoZAN ")) << code;
    EXPECT_FALSE (code.containsAnyOf ("\r\n"));
    EXPECT_FALSE (code.contains ("<?xml"));
    EXPECT_TRUE (code.contains ("Gain=\"12.0\"")) << code;

    // Returning false leaves the key to other handlers. A plain c and Ctrl+X must both pass
    // through, which shows that the modifier and the letter are both checked.
    for (auto key : { juce::KeyPress ('c'), juce::KeyPress ('x', juce::ModifierKeys::commandModifier, 0) })
        EXPECT_FALSE (e->keyPressed (key, e.get())) << key.getTextDescription();

    // The base gives paste no meaning: Ctrl+V is taken and changes nothing.
    EXPECT_TRUE (e->keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0), e.get()));
}

// Sends menu ids straight to the handler, without showing a menu, and checks which dialog results.
// A new id replaces the dialog that is still open.
TEST_F (EditorTest, MenuIdsOpenTheirDialogs)
{
    Processor p;
    auto& state = p.getStateManager();
    auto e = makeEditor (p);

    struct Case { int id; const char* title; };
    for (auto c : { Case { 2, "CREATE USER PRESET" }, Case { 8, "OVERWRITE DEFAULT PRESET" }, Case { 9, "REVERT DEFAULT PRESET" } })
    {
        e->handleStateMenuResult (c.id, nullptr);
        ASSERT_NE (e->getDialogOverlay(), nullptr) << c.id;
        EXPECT_EQ (e->getDialogOverlay()->getTitle(), c.title);
        EXPECT_EQ (e->getDialog()->getName(), c.title);
    }
    // The comma makes the handler run first and then yields the overlay it opened, so the cast
    // looks at the new dialog.
    EXPECT_NE (dynamic_cast<AddUserPresetOverlay*> ((e->handleStateMenuResult (2, nullptr), e->getDialogOverlay())), nullptr);

    // Overwrite and delete only for a user preset that is in use.
    e->closeDialog();
    // The current preset is still Default here. It is not a user preset, so neither id may open a
    // dialog.
    for (int id : { 3, 4 })
    {
        e->handleStateMenuResult (id, nullptr);
        EXPECT_EQ (e->getDialog(), nullptr) << id;
    }
    ASSERT_TRUE (state.saveUserPreset (4, "Mine"));
    e->handleStateMenuResult (3, nullptr);
    auto* overwrite = dynamic_cast<OverwriteUserPresetOverlay*> (e->getDialogOverlay());
    ASSERT_NE (overwrite, nullptr);
    EXPECT_EQ (overwrite->getTitle(), "OVERWRITE USER PRESET");
    // The overlay keeps the index and name from the moment it was opened. The handlers compare
    // them later with the current preset to notice that it has changed.
    EXPECT_EQ (overwrite->presetIndex, 4);
    EXPECT_EQ (overwrite->originalName, "Mine");
    e->handleStateMenuResult (4, nullptr);
    auto* remove = dynamic_cast<DeleteUserPresetOverlay*> (e->getDialogOverlay());
    ASSERT_NE (remove, nullptr);
    EXPECT_EQ (remove->presetIndex, 4);
    EXPECT_EQ (remove->presetName, "Mine");

    // Every user slot in use: the create question gives way to the notice.
    for (int slot : { 3, 5, 6 })
        ASSERT_TRUE (state.saveUserPreset (slot, "Full " + juce::String (slot)));
    e->handleStateMenuResult (2, nullptr);
    EXPECT_NE (dynamic_cast<CannotCreatePresetOverlay*> (e->getDialogOverlay()), nullptr);
    EXPECT_EQ (e->getDialogOverlay()->getTitle(), "ALL USER PRESET SLOTS IN USE");

    // Scale ids, reset, unknown ids.
    for (auto [id, s] : { std::pair { 22, 1.5f }, std::pair { 21, 1.25f }, std::pair { 20, 1.0f } })
    {
        e->handleStateMenuResult (id, nullptr);
        EXPECT_EQ (e->getUIScale(), s);
    }
    state.setParameterNormalised (Processor::gain, 0.9f);
    e->handleStateMenuResult (1, nullptr);
    EXPECT_FALSE (state.isPresetModified());
    // Ids without a meaning must leave the open notice in place: the next step uses that dialog
    // without checking it for null.
    e->handleStateMenuResult (12345, nullptr);
    e->handleStateMenuResult (0, nullptr);

    // The dialog's close button and its overlay's change message both close it.
    e->getDialog()->closeButtonPressed();
    EXPECT_EQ (e->getDialog(), nullptr);
    e->handleStateMenuResult (9, nullptr);
    e->changeListenerCallback (e->getDialogOverlay());
    EXPECT_EQ (e->getDialog(), nullptr);
}

// A dialog can stay open while the preset changes behind it. These cases send the dialog's message
// after such a change and check that the wrong preset is not deleted or overwritten.
TEST_F (EditorTest, PresetMessagesActOnThePresetTheDialogWasOpenedFor)
{
    Processor p;
    auto& state = p.getStateManager();
    auto& manager = state.getParamManager();
    auto e = makeEditor (p);

    // Create: the new slot holds the current values under the typed name and becomes current.
    state.setParameterNormalised (Processor::gain, 0.75f);
    e->handleStateMenuResult (2, nullptr);
    // The handler takes the name from the open overlay, so setting its field stands in for typing.
    dynamic_cast<AddUserPresetOverlay&> (*e->getDialogOverlay()).presetName = "Mine";
    e->actionListenerCallback ("addUserPresetOverlay_add");
    EXPECT_EQ (manager.getCurrentPreset(), 3);
    EXPECT_EQ (manager.getSlot (3).name, "Mine");
    EXPECT_TRUE (manager.getSlot (3).inUse);
    EXPECT_EQ (state.getParameterNormalised (Processor::gain), 0.75f);
    // The edit to 0.75 was made on preset 0. Creating a preset moves it into slot 3, and slot 0
    // gets its own 0.0 back instead of keeping a change nobody saved there.
    EXPECT_FLOAT_EQ ((float) manager.getSlot (0).valueAt (Processor::gain), 0.0f) << "the factory preset is restored";

    // Overwrite with a new name renames and saves.
    state.setParameterNormalised (Processor::gain, 0.5f);
    e->handleStateMenuResult (3, nullptr);
    auto& overwrite = dynamic_cast<OverwriteUserPresetOverlay&> (*e->getDialogOverlay());
    overwrite.presetName = "Mine 2";
    e->actionListenerCallback ("overwriteUserPresetOverlay_add");
    EXPECT_EQ (manager.getSlot (3).name, "Mine 2");
    EXPECT_FALSE (state.isPresetModified());

    // A stale delete: the preset is no longer current, so nothing happens and a banner says why.
    e->handleStateMenuResult (4, nullptr);
    state.selectPreset (1);
    e->actionListenerCallback ("deleteUserPresetOverlay_delete");
    EXPECT_TRUE (manager.getSlot (3).inUse);
    ASSERT_NE (e->getBanner(), nullptr);
    EXPECT_TRUE (e->getBanner()->getText().contains ("Mine 2"));

    // A stale overwrite: the preset was renamed meanwhile.
    state.selectPreset (3);
    e->handleStateMenuResult (3, nullptr);
    dynamic_cast<OverwriteUserPresetOverlay&> (*e->getDialogOverlay()).presetName = "Other";
    // The index still matches but the name no longer does, which shows that the index alone is not
    // enough to accept the message.
    state.renameCurrentPreset ("Renamed");
    e->actionListenerCallback ("overwriteUserPresetOverlay_add");
    EXPECT_EQ (manager.getSlot (3).name, "Renamed");

    // A current delete removes it.
    e->handleStateMenuResult (4, nullptr);
    e->actionListenerCallback ("deleteUserPresetOverlay_delete");
    EXPECT_FALSE (manager.getSlot (3).inUse);
    EXPECT_NE (manager.getCurrentPreset(), 3);

    // Messages whose dialog holds another overlay do nothing.
    e->handleStateMenuResult (9, nullptr);
    e->actionListenerCallback ("addUserPresetOverlay_add");
    EXPECT_FALSE (manager.getSlot (3).inUse);

    // Default: overwrite saves slot 0, revert deletes it again.
    state.setParameterNormalised (Processor::gain, 0.25f);
    // No overwrite dialog was opened for this. Unlike the user preset messages, the two for the
    // default preset act without an overlay of their own, as their target is fixed at slot 0.
    e->actionListenerCallback ("overwriteDefaultPresetOverlay_overwrite");
    EXPECT_TRUE (manager.isDefaultSaved());
    e->timerTick();
    EXPECT_TRUE (e->getPresetList().revertEnabled);
    e->actionListenerCallback ("revertDefaultPresetOverlay_revert");
    EXPECT_FALSE (manager.isDefaultSaved());
    EXPECT_EQ (state.getParameterValue (Processor::gain), 0.0);
}

TEST_F (EditorTest, FailedSavesSayWhyAndLeaveTheSlotFree)
{
    Processor p;
    auto& manager = p.getStateManager().getParamManager();
    auto e = makeEditor (p);
    const auto folder = settingsFolder();
    folder.deleteRecursively();
    // A plain file now stands where the settings folder should be, so nothing can be created
    // inside it. This makes saving fail without depending on the user's access rights.
    folder.replaceWithText ("blocked");

    e->handleStateMenuResult (2, nullptr);
    dynamic_cast<AddUserPresetOverlay&> (*e->getDialogOverlay()).presetName = "Nowhere";
    e->actionListenerCallback ("addUserPresetOverlay_add");
    EXPECT_FALSE (manager.getSlot (3).inUse);
    ASSERT_NE (e->getBanner(), nullptr);
    EXPECT_EQ (e->getBanner()->getText(), "Can't get write access to config directory: " + folder.getFullPathName());

    // Closes the first banner, so that the one checked next must come from the second failed save.
    e->closeBanner();
    e->actionListenerCallback ("overwriteDefaultPresetOverlay_overwrite");
    ASSERT_NE (e->getBanner(), nullptr);
    EXPECT_FALSE (manager.isDefaultSaved());

    // Removes the blocking file, or the settings folder could not be created again.
    folder.deleteFile();
}

TEST_F (EditorTest, UpdateBannerOpensTheProductPageThroughTheOpener)
{
    Processor p;
    // The opener given to makeEditor records its targets here instead of starting anything. The
    // list is declared before the editor because it has to outlive it.
    std::vector<juce::String> opened;
    auto e = makeEditor (p, &opened);
    e->actionListenerCallback ("updateNotificationBanner_download");
    ASSERT_EQ (opened.size(), 1u);
    EXPECT_EQ (opened[0], makeraddresses::productPage);
}

// The command is a list of program and argument, not one line for a shell. Blanks, quotes and $( )
// in a target therefore stay part of a single argument.
TEST (SystemOpener, TargetIsOneArgumentWhateverItHolds)
{
    for (juce::String target : { "https://example.com/a b", "mailto:?body=\"x\" $(rm -rf ~) `id` ; echo", "/tmp/folder with blanks",
                                 "--help" })
    {
        const auto command = SystemOpener::commandFor (target);
        ASSERT_EQ (command.size(), 2) << target;
        EXPECT_EQ (command[0], "xdg-open");
        EXPECT_EQ (command[1], target);
    }
    SystemOpener opener;
    EXPECT_FALSE (opener.open ("  ")) << "nothing to open, nothing started";
}

TEST (SystemOpener, StartsTheDesktopsHandlerWithTheTargetAsItsOneArgument)
{
    // A stand-in for the desktop's handler, found on the PATH as the real one is: it writes its arguments.
    const auto folder = testsupport::makeTemporaryFolder ("opener");
    const auto written = folder.getChildFile ("arguments");
    const auto handler = folder.getChildFile ("xdg-open");
    // printf writes a bar after each argument, so a target split in two would show up as two bars.
    // The text goes to a .part file that is renamed when complete, which keeps the waiting loop
    // from reading half of it. The plain "\n" line ending matters, as a carriage return after
    // /bin/sh would spoil the script's first line.
    ASSERT_TRUE (handler.replaceWithText ("#!/bin/sh\nprintf '%s|' \"$@\" > \"" + written.getFullPathName() + ".part\"\n"
                                          "mv \"" + written.getFullPathName() + ".part\" \"" + written.getFullPathName() + "\"\n",
                                          false, false, "\n"));
    ASSERT_TRUE (handler.setExecutePermission (true));
    const auto path = juce::SystemStats::getEnvironmentVariable ("PATH", {});
    // The test folder is put in front, so its xdg-open is found before an installed one. The old
    // path is kept for restoring.
    setenv ("PATH", (folder.getFullPathName() + ":" + path).toRawUTF8(), 1);

    {
        SystemOpener opener;
        const juce::String target = "/tmp/a folder/$(id) `x`";
        ASSERT_TRUE (opener.open (target));
        // The handler runs as its own process, so its file appears some time later. The loop ends
        // as soon as it exists and gives up after 20 seconds, when the comparison fails on empty
        // text.
        const auto giveUp = juce::Time::getMillisecondCounter() + 20000;
        while (! written.existsAsFile() && juce::Time::getMillisecondCounter() < giveUp)
            juce::Thread::sleep (5);
        EXPECT_EQ (written.loadFileAsString(), target + "|");
    }
    setenv ("PATH", path.toRawUTF8(), 1);
}

//==============================================================================
TEST_F (EditorTest, LastProcessorTakesTheFontSetAndANewEditorBuildsItAgain)
{
    // The font set lives as long as some processor does. One left over from elsewhere would keep
    // it alive and spoil the check after the block.
    ASSERT_TRUE (QuorvaneLabsAudioProcessor::getLiveInstances().empty());
    {
        Processor p;
        auto e = makeEditor (p);
        EXPECT_TRUE (EmbeddedFonts::hasInstance());
    }
    EXPECT_FALSE (EmbeddedFonts::hasInstance());
    Processor p;
    auto e = makeEditor (p);
    EXPECT_TRUE (EmbeddedFonts::hasInstance());
}

// The newest editor's look becomes the JUCE default, which is a single global pointer. An editor
// that closes must hand it on, or the pointer would refer to a destroyed object.
TEST_F (EditorTest, ClosingAnEditorHandsTheDefaultLookToAnother)
{
    Processor p1, p2;
    auto first = makeEditor (p1);
    auto second = makeEditor (p2);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &second->getOverlayLookAndFeel());
    second.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first->getOverlayLookAndFeel());

    // Closing one that is not the default leaves the default alone.
    auto third = makeEditor (p2);
    first.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &third->getOverlayLookAndFeel());
    third.reset();
    // With the last editor gone the default is no longer an overlay look, so the cast gives null.
    EXPECT_EQ (dynamic_cast<LookAndFeelOverlay*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

TEST_F (EditorTest, ShareAndRenameOpenTheirDialogsAndTheMailReachesTheOpener)
{
    Processor p;
    p.getStateManager().setParameterNormalised (Processor::gain, 0.75f);
    std::vector<juce::String> opened;
    auto e = makeEditor (p, &opened);

    e->handleStateMenuResult (7, nullptr);
    auto* share = dynamic_cast<SharePresetOverlay*> (e->getDialogOverlay());
    ASSERT_NE (share, nullptr);
    EXPECT_EQ (share->getTitle(), "SHARE PRESET");
    EXPECT_TRUE (share->getCode().startsWith ("<VEKSulcatoZAN ")) << "the state code, no name yet";
    EXPECT_FALSE (share->getCode().contains ("_preset_name"));
    EXPECT_EQ (share->getCodeField().getText(), share->getCode());

    // The name becomes part of the state code as the _preset_name attribute, so the code read
    // after the click differs from the one checked above.
    share->getNameField().setText ("Side A", true);
    share->getShareButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_EQ (opened.size(), 1u);
    // The body is form encoded. The plus signs are turned into blanks before the percent codes are
    // decoded, so an encoded plus in the text would stay a plus.
    const auto mail = juce::URL::removeEscapeChars (opened[0].fromFirstOccurrenceOf ("body=", false, false).replace ("+", " "));
    EXPECT_TRUE (opened[0].startsWith ("mailto:"));
    EXPECT_TRUE (mail.contains ("-------- copy code below this line --------\n\n" + share->getCode()
                                + "\n\n-------- copy code above this line --------")) << mail;
    EXPECT_TRUE (share->getCode().startsWith ("<VEKSulcatoZAN _preset_name=\"Side A\" "));

    e->handleStateMenuResult (99, nullptr);
    auto* rename = dynamic_cast<EditInstanceNameOverlay*> (e->getDialogOverlay());
    ASSERT_NE (rename, nullptr);
    EXPECT_EQ (rename->getTitle(), "RENAME INSTANCE");
    EXPECT_NE (e->getDialog(), nullptr);
}

namespace
{
// Opens announceUpdate to the test, so that a new version can be reported without a server.
struct UpdateEditor : QuorvaneLabsEditor
{
    using QuorvaneLabsEditor::QuorvaneLabsEditor;
    using QuorvaneLabsEditor::announceUpdate;
};
} // namespace

// A known update waits until notifications are on, the tick phase reaches 100 and more than a day
// has passed since the last banner. The announcement is kept while one of these is not met.
TEST_F (EditorTest, UpdateBannerAtMostOnceADayAndOnlyWhenWanted)
{
    Processor p;
    juce::int64 now = 10 * 86400000LL;
    auto services = Processor::stoppedServices();
    // The clock reads the test's variable by reference, so adding to now moves the editor's time.
    // The variable is declared first because it must outlive the editor.
    services.clock = [&now] { return now; };
    UpdateEditor e (p, services);
    auto& notify = p.getGlobalSettings().getParameter (4);

    notify.setValue (0, true);
    e.announceUpdate ("1.0.6");
    tick (e, 200);
    EXPECT_EQ (e.getBanner(), nullptr) << "update notifications are off";

    notify.setValue (1, true);
    // The 200 ticks before bring the phase back to its start, so 99 more stop one short of the
    // point where a banner is considered.
    tick (e, 99);
    EXPECT_EQ (e.getBanner(), nullptr) << "considered at phase 100 only";
    tick (e);
    ASSERT_NE (e.getBanner(), nullptr);
    EXPECT_EQ (e.getBanner()->getText(), "Version 1.0.6 now available! Click here to open the product page.");
    EXPECT_EQ (e.getBanner()->getActionMessage(), "updateNotificationBanner_download");
    EXPECT_EQ (e.getBanner()->getColour(), juce::Colours::yellowgreen);
    EXPECT_EQ (e.getBanner()->getDurationMs(), 0);
    EXPECT_EQ (setting (p, "last_update_check", "last_popup_time"), juce::String (now));

    // Known again the same day: not shown; a day later: shown.
    e.closeBanner();
    e.announceUpdate ("1.0.6");
    // Exactly one day later is still too early, as the time passed has to be more than 86400000
    // ms. The single millisecond added further down makes the difference.
    now += 86400000LL;
    tick (e, 200);
    EXPECT_EQ (e.getBanner(), nullptr);
    now += 1;
    // No new announcement is made here: the one that was held back for the day is shown.
    tick (e, 200);
    EXPECT_NE (e.getBanner(), nullptr);
}

// Runs the whole path with a real request to a server on this machine: check on tick 30, answer
// through the message loop, stored version, banner on tick 100.
TEST_F (EditorTest, TheThirtiethTickAsksTheServerAndANewerAnswerRaisesTheBanner)
{
    using testsupport::LoopbackHttpServer;
    LoopbackHttpServer server ([] (const juce::String&) { return LoopbackHttpServer::reply (200, "1.0.6"); });
    Processor p;
    p.getGlobalSettings().getParameter (3).setValue (1, true); // checkForUpdate
    p.getGlobalSettings().getParameter (4).setValue (1, true); // showUpdateNotifications
    juce::int64 now = 100 * 86400000LL;
    auto services = Processor::stoppedServices();
    services.clock = [&now] { return now; };
    services.updateBaseUrl = server.base();
    services.allowLoopbackHttp = true;
    // Held by pointer so that the first editor can be destroyed before the second is built. The
    // loader reference below belongs to it and must not be used after the reset.
    auto e = std::make_unique<QuorvaneLabsEditor> (p, services);
    auto& loader = e->getUpdateCheck().getLoader();

    tick (*e, 29);
    EXPECT_FALSE (loader.isBusy());
    tick (*e);
    ASSERT_TRUE (loader.isBusy()) << "the check starts on the 30th tick";
    // The request finishes outside the ticks, so the loop runs messages for up to 800 x 10 ms,
    // about 8 seconds, and stops once the loader is idle.
    for (int i = 0; i < 800 && loader.isBusy(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    ASSERT_FALSE (loader.isBusy());
    EXPECT_EQ (server.getRequestCount(), 1);
    EXPECT_EQ (setting (p, "last_update_check", "version"), "1.0.6");

    // The answer reaches the banner, which is considered on the 100th tick.
    tick (*e, 69);
    EXPECT_EQ (e->getBanner(), nullptr);
    tick (*e);
    ASSERT_NE (e->getBanner(), nullptr);
    EXPECT_EQ (e->getBanner()->getText(), "Version 1.0.6 now available! Click here to open the product page.");

    // A new editor the same day does not ask again.
    e.reset();
    // The second editor shares the settings and the unchanged clock, so the stored check counts
    // for it as well. On its own 30th tick the loader stays idle and the server still has one
    // request.
    QuorvaneLabsEditor second (p, services);
    tick (second, 30);
    EXPECT_FALSE (second.getUpdateCheck().getLoader().isBusy());
    EXPECT_EQ (server.getRequestCount(), 1);
}
