/*
 * Drives the editor through its public calls, its ticks and its keys, then reads back its
 * components, the processor's stored state and the commands the processor recorded. Most tests get
 * the editor from the fixture's open(), while the first asks the processor for it as a host would.
 * Tests that change the processor's sides tick before they look at the controls; scale changes and
 * pastes are checked straight after the call. Expected positions are pixels, so they hold for the
 * scale set just before them.
 */
#include "tests/product_editor/ProductEditorFixture.h"

#include "product/LatheCommand.h"
#include "product/ProductParameters.h"

using P = ProductParameters;

// Structure, layout and scale of the product editor; what createEditor returns; command 13 over the editor's life.

TEST_F (ProductEditorTest, CreateEditorGivesTheProductEditorWithTheLathePageShowing)
{
    // The caller owns the editor that JUCE hands out, hence the unique_ptr; the cast pointer below
    // merely borrows it and must not be used after the reset.
    std::unique_ptr<juce::AudioProcessorEditor> made (processor.createEditorIfNeeded());
    auto* e = dynamic_cast<VekSulcatoCvAudioProcessorEditor*> (made.get());
    ASSERT_NE (e, nullptr);
    EXPECT_TRUE (e->lathePage.isVisible());
    EXPECT_FALSE (e->inspectionPage.isVisible());
    EXPECT_EQ (processor.getPageType(), 0);
    made.reset();
    processor.editorBeingDeleted (nullptr);
}

TEST_F (ProductEditorTest, ThePageTakesClicksOnItsChildrenAndPassesTheRestThrough)
{
    auto& e = open();
    // getComponentAt finds nothing inside an invisible component, so the editor must be visible
    // before the points are tried.
    e.setVisible (true);
    for (int i = 0; i < 4; ++i)
        tick(); // the curtain lifts
    e.inspectionPage.setVisible (true);
    e.inspectionPage.setMode (true);
    e.lathePage.setVisible (false);
    // A child's bounds are relative to its own parent, while getComponentAt expects a point in the
    // editor's coordinates, so the centre is converted first.
    const auto at = [&] (juce::Component& c) { return e.getLocalArea (c.getParentComponent(), c.getBounds()).getCentre(); };
    // The sync label ignores the mouse, so its right press (the pre-roll menu) reaches the page.
    EXPECT_EQ (e.getComponentAt (at (e.inspectionPage.syncLabel)), &e.inspectionPage);
    EXPECT_EQ (e.getComponentAt (at (e.inspectionPage.jumpToEndButton)), &e.inspectionPage.jumpToEndButton);
    // A point three pixels from the page's right edge, where no control of the page is expected.
    const auto gap = e.getLocalPoint (&e.inspectionPage, juce::Point<int> (e.inspectionPage.getWidth() - 3, 300));
    EXPECT_NE (e.getComponentAt (gap), &e.inspectionPage) << "where the page shows nothing, clicks pass through";
}

TEST_F (ProductEditorTest, WindowAndToolbarFollowTheSnappedScaleAndTheSettingStoresIt)
{
    auto& e = open();
    struct Case
    {
        float requested;
        int width, height, toolbar;
        const char* stored;
    };
    // Each size is the 1096 x 692 window with its 28 pixel toolbar, times the snapped scale: 1.25
    // gives 1370 x 865 and 35. The request for 1.1 snaps to 1.0, and as it follows 1.25, a request
    // that was merely ignored would leave the width at 1370 and fail.
    for (auto c : { Case { 1.25f, 1370, 865, 35, "1.25" }, Case { 1.1f, 1096, 692, 28, "1.00" }, Case { 1.5f, 1644, 1038, 42, "1.50" },
                    Case { 1.0f, 1096, 692, 28, "1.00" } })
    {
        e.setUIScale (c.requested);
        EXPECT_EQ (e.getWidth(), c.width) << c.requested;
        EXPECT_EQ (e.getHeight(), c.height) << c.requested;
        EXPECT_EQ (e.getHeaderHeight(), c.toolbar) << c.requested;
        juce::String stored;
        // The setting holds the snapped scale as text with two decimals, so the request for 1.1 is
        // stored as "1.00".
        ASSERT_TRUE (processor.getStateManager().getSetting ("ui_scale", "scale", stored));
        EXPECT_EQ (stored, c.stored) << c.requested;
        // The page fills the window below the toolbar, so its height shrinks by the scaled toolbar
        // height.
        EXPECT_EQ (e.lathePage.getBounds(), juce::Rectangle<int> (0, c.toolbar, c.width, c.height - c.toolbar));
    }
}

TEST_F (ProductEditorTest, EveryLaidOutChildSitsWhereTheLayoutPutsItAtEachScale)
{
    auto& e = open();
    for (const float s : { 1.0f, 1.25f, 1.5f })
    {
        e.setUIScale (s);
        ProductEditorLayout layout;
        // The layout is computed a second time here for the same scale, and its placements are
        // matched to the editor's children by name. A placement added without a child of that name
        // fails the test.
        layout.compute (ProductEditorLayout::inputsFor (s, 0, false));
        for (const auto& [name, placement] : layout.placements)
        {
            if (name == "markerPanelAnchor")
                continue;
            auto* c = e.findChild (name);
            // An assertion rather than an expectation, because the next line dereferences the
            // pointer.
            ASSERT_NE (c, nullptr) << name;
            EXPECT_EQ (c->getBounds(), placement.bounds) << name << " at " << s;
        }
        // Looks and scalable children carry the scale.
        EXPECT_EQ (e.lookCustom.scale, s);
        EXPECT_EQ (e.turntable.getScale(), s);
        EXPECT_EQ (e.elliptical.grMeter.getScale(), s);
        EXPECT_EQ (e.modelProgressBar.getScale(), 1.0f) << "the strip's drawing does not use the scale";
    }
    // The product's toolbar buttons end before the base's help button.
    e.setUIScale (1.25f);
    // The loop ends at 1.5, so the scale is set again first; 1257 is the button's right edge at
    // 1.25.
    EXPECT_EQ (e.metricImperialButton.getRight(), 1257);
    EXPECT_LT (e.metricImperialButton.getRight(), e.helpButton.getX());
}

TEST_F (ProductEditorTest, OpensWithTheControlsOfThePageAndTheirTexts)
{
    auto& e = open();
    for (const char* hidden : { "positionCaptionLabel", "positionLabel", "discTimeConfirm", "discTimeSetup", "fixedPositionLabel",
                                "fixedPositionSlider", "playheadTooltip", "markerPanel", "modelConfigPanel", "latheCalibrationPanel",
                                "defectsPanel" })
        EXPECT_FALSE (child (hidden).isVisible()) << hidden;
    for (const char* shown : { "qualityButton", "metricImperialButton", "autoGainButton", "resetButton", "turntable", "latheMeterPitch",
                               "bypassButton", "monitorEButton" })
        EXPECT_TRUE (child (shown).isVisible()) << shown;
    // Joining the five captions checks their texts and their order in one comparison: Input,
    // Feedbk, Hifi, Midfi, Club.
    EXPECT_EQ (e.monitorAButton.getButtonText() + e.monitorBButton.getButtonText() + e.monitorCButton.getButtonText()
                   + e.monitorDButton.getButtonText() + e.monitorEButton.getButtonText(),
               "InputFeedbkHifiMidfiClub");
    ASSERT_EQ (e.discDiameterCombo.getNumItems(), 3);
    EXPECT_EQ (e.discDiameterCombo.getItemText (0) + e.discDiameterCombo.getItemText (2), "7\"12\"");
    // Item ids are the index plus one, since a JUCE combo box keeps id 0 for "nothing selected".
    EXPECT_EQ (e.discDiameterCombo.getItemId (2), 3);
    juce::StringArray rpm;
    for (int i = 0; i < e.discRPMCombo.getNumItems(); ++i)
        rpm.add (e.discRPMCombo.getItemText (i));
    EXPECT_EQ (rpm.joinIntoString ("|"), "33 1/3|45|16 2/3|22.5|78");
    // This caption is built from the processor's own parameter name, so a renamed parameter does
    // not break the check, while the base pitch caption below is fixed text.
    EXPECT_EQ (e.previewOffsetLatRow.caption.getText(), processor.getStateManager().getParameterName (P::PreviewOffsetLat) + "/V");
    EXPECT_EQ (e.basePitchRow.caption.getText(), "Base Pitch");
    EXPECT_EQ (e.basePitchParameter->getMinimum(), 5.0);
    EXPECT_EQ (e.basePitchParameter->getMaximum(), 25.0);
    EXPECT_EQ (e.basePitchParameter->getDefault(), 13.0);
    EXPECT_EQ (e.basePitchRow.slider->getParameterIndex(), -1) << "not one of the processor's parameters";
    // Children carry their help ids.
    EXPECT_EQ (e.velocity.limitSlider.getComponentID(), "velocityLimitSlider");
    // The dotted name reaches the slider inside the row, yet its help id is the row's name without
    // the suffix.
    EXPECT_EQ (child ("landSlider.slider").getComponentID(), "landSlider");
    EXPECT_EQ (e.latheMeterBoxTemp.getComponentID(), "latheMeterBoxTemp");
}

TEST_F (ProductEditorTest, GrooveHistoryIsOnForTheEditorsLifeAndOffExactlyOnceAfterIt)
{
    // Counted before the editor opens, so that a window it puts on the desktop and leaves there
    // would show up at the end.
    const int desktopBefore = juce::Desktop::getInstance().getNumComponents();
    open();
    EXPECT_EQ (processor.commandValues (LatheCommand::recordGrooveHistory), (std::vector<juce::var> { true }));
    // A refresh between opening and closing must not send the command again, or the list below
    // would hold more than one true.
    tick();
    editor.reset();
    EXPECT_EQ (processor.commandValues (LatheCommand::recordGrooveHistory), (std::vector<juce::var> { true, false }));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), desktopBefore);
}

TEST_F (ProductEditorTest, SideButtonsFollowTheProcessorsSidesUpToTheTwoButtons)
{
    auto& e = open();
    e.setUIScale (1.0f);
    processor.deleteSide (0); // a new processor starts with one side
    ASSERT_EQ (processor.getSideCount(), 0);
    struct Case
    {
        int sides;
        bool aVisible, bVisible, addEnabled, deleteEnabled;
        int addX;
        const char* startCaption;
    };
    // The add button moves right by 27 pixels for each visible side button: 270, 297, 324. Two
    // buttons are the limit, so five sides look the same as two, and adding is disabled from two
    // sides on.
    for (auto c : { Case { 0, false, false, true, false, 270, "Disc Start" }, Case { 1, true, false, true, true, 297, "Side Start" },
                    Case { 2, true, true, false, true, 324, "Side Start" }, Case { 5, true, true, false, true, 324, "Side Start" } })
    {
        // Sides are added and not removed here, so the rows must stay in ascending order of sides.
        while (processor.getSideCount() < c.sides)
            processor.addSide (processor.getSideCount() * 1300.0);
        tick();
        EXPECT_EQ (e.discSideButtons[0].isVisible(), c.aVisible) << c.sides;
        EXPECT_EQ (e.discSideButtons[1].isVisible(), c.bVisible) << c.sides;
        EXPECT_EQ (e.addDiscSideButton.isEnabled(), c.addEnabled) << c.sides;
        EXPECT_EQ (e.deleteDiscSideButton.isEnabled(), c.deleteEnabled) << c.sides;
        EXPECT_EQ (e.addDiscSideButton.getX(), c.addX) << c.sides;
        // The delete button shares the add button's x, so both move together.
        EXPECT_EQ (e.deleteDiscSideButton.getBounds(), juce::Rectangle<int> (c.addX, 35, 28, 26)) << c.sides;
        EXPECT_EQ (e.discStartCaptionLabel.getText(), c.startCaption) << c.sides;
        if (c.sides > 0)
        {
            EXPECT_EQ (e.discSideButtons[0].getButtonText(), "A");
            EXPECT_EQ (e.discSideButtons[0].getToggleState(), processor.getActiveSide() == 0);
            // The button is 28 wide but the step is 27: A ends at 298 while the add button starts
            // at 297, one pixel of overlap.
            EXPECT_EQ (e.discSideButtons[0].getBounds(), juce::Rectangle<int> (270, 14, 28, 48));
        }
    }
}

TEST_F (ProductEditorTest, PasteAppliesWholeCodesOnlyAndCopyPastesBack)
{
    auto& e = open();
    auto& state = processor.getStateManager();
    const auto trim = [&state] { return state.getParameterValue (P::InputTrim); };

    struct Case
    {
        const char* text;
        double trim;
    };
    // The tag is matched without regard to case, and a "preset" tag is accepted too. Each row
    // carries a different trim, so a paste that did nothing would leave the previous row's value
    // and fail.
    for (auto c : { Case { "<VEKSulcatoZAN InputTrim=\"-6.0\"/>", -6.0 }, Case { "<VEKSulcatoZAN _preset_name=\"Side A\" InputTrim=\"-3.0\"/>", -3.0 },
                    Case { "<vekSulcatoZan InputTrim=\"-2.0\"/>", -2.0 }, Case { "<preset _Name_=\"Old\" InputTrim=\"-1.0\"/>", -1.0 } })
    {
        e.pasteStateText (c.text);
        EXPECT_DOUBLE_EQ (trim(), c.trim) << c.text;
        EXPECT_EQ (e.getBanner(), nullptr);
    }

    // Not a code: nothing changes and the banner says so.
    for (const char* text : { "", "hello", "<other InputTrim=\"-9.0\"/>", "<VEKSulcatoZAN InputTrim=\"-9.0\" <<" })
    {
        e.pasteStateText (text);
        EXPECT_DOUBLE_EQ (trim(), -1.0) << text;
        ASSERT_NE (e.getBanner(), nullptr);
        // Closing the banner makes the next text raise its own instead of passing on this one.
        e.closeBanner();
    }

    // A pasted code is one undo step.
    EXPECT_TRUE (state.undo());
    EXPECT_DOUBLE_EQ (trim(), -2.0);

    // What Ctrl+C copies, Ctrl+V applies again.
    state.setParameterNormalised (P::InputTrim, 0.25f);
    const double copied = trim();
    ASSERT_TRUE (e.keyPressed (juce::KeyPress ('c', juce::ModifierKeys::commandModifier, 0), &e));
    EXPECT_TRUE (juce::SystemClipboard::getTextFromClipboard().startsWith ("<VEKSulcatoZAN "));
    // Moves the trim away from the copied value, so the paste has to bring it back.
    state.setParameterNormalised (P::InputTrim, 0.75f);
    ASSERT_TRUE (e.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0), &e));
    EXPECT_DOUBLE_EQ (trim(), copied);
}
