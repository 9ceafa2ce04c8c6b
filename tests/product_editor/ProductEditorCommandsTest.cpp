// What each control of the product editor sends: parameters and commands, logged by the scripted processor;
// the menus, the half-state paste, help regions, the inspection modes and the disc statistics.
#include "tests/product_editor/ProductEditorFixture.h"

#include "disc/TimeText.h"
#include "framework/OutsideXml.h"
#include "product/ProductParameters.h"
#include "product_editor/PartialStateText.h"
#include "product_editor/ProductHelpRegions.h"
#include "tests/support/ReaperFakes.h"
#include "tests/support/SyntheticMouse.h"
#include "tests/support/TestSupport.h"

using P = ProductParameters;
namespace Command = LatheCommand;

namespace
{
    // Turns logged commands into one line of text to compare with: the command number, then the
    // value in brackets for an array or in parentheses for a single one, nothing for a void value,
    // and blanks between commands. Command 0 with the times 30 and 31 reads 0[30.0,31.0].
    std::string logText (const std::vector<ScriptedProcessor::Command>& commands)
    {
        std::string out;
        for (const auto& c : commands)
        {
            if (c.item == Command::recordGrooveHistory)
                continue; // the editor's life, not a control's
            out += (out.empty() ? "" : " ") + std::to_string (c.item);
            if (c.value.isArray())
            {
                out += "[";
                for (int i = 0; i < c.value.size(); ++i)
                    out += (i > 0 ? "," : "") + juce::String ((double) c.value[i], 1).toStdString();
                out += "]";
            }
            else if (! c.value.isVoid())
                out += "(" + c.value.toString().toStdString() + ")";
        }
        return out;
    }

    // Opens an editor on the scripted processor and compares the commands it sends. Parameters do
    // change, but with the commands swallowed the processor's sides and times stay as they were,
    // so tests set the editor's own fields, such as sideCount, by hand.
    class ProductEditorCommands : public ProductEditorTest
    {
    protected:
        void SetUp() override
        {
            ProductEditorTest::SetUp();
            processor.swallowCommands = true; // the log is the subject; the processor's own state stays put
            open();
            // Whatever opening the editor sent must not show up in the first log a test takes.
            processor.commands.clear();
        }

        void TearDown() override
        {
            // The modifiers are global to JUCE: a test that stops with Alt held would otherwise
            // pass it on to the next. The editor goes before the base class tears down what it was
            // opened on.
            juce::ModifierKeys::currentModifiers = {};
            editor.reset();
            ProductEditorTest::TearDown();
        }

        /** A click as JUCE makes it: a toggling button flips first, then the listeners hear of it. */
        void click (juce::Button& b)
        {
            if (b.getClickingTogglesState())
                b.setToggleState (! b.getToggleState(), juce::dontSendNotification);
            editor->buttonClicked (&b);
        }

        // Returns the log and empties it, so a check covers what was sent since the previous call.
        // An expected empty string thus means that nothing but the skipped recording command was
        // sent in between.
        std::string takeLog()
        {
            const auto text = logText (processor.commands);
            processor.commands.clear();
            return text;
        }

        float normalised (int index) { return processor.getStateManager().getParameterNormalised (index); }
        double plain (int index) { return processor.getStateManager().getParameterValue (index); }

        /** A code on the clipboard (InputTrim -3 dB, LandUM 60, the trim -12 dB until then) that the editor
            refuses through every way of pasting: the banner says so, and nothing changes. */
        void expectPasteRefused (const juce::String& text)
        {
            auto& e = *editor;
            auto& state = processor.getStateManager();
            // Taken before the pastes: an equal count afterwards shows that a refused paste leaves
            // no empty undo step behind.
            const int steps = state.getUndoCount();
            juce::SystemClipboard::copyTextToClipboard (text);

            // Ctrl+V: refused, and the banner says so.
            EXPECT_TRUE (e.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0), &e));
            // A fatal failure here returns from this helper alone; the caller goes on with its
            // next text.
            ASSERT_NE (e.getBanner(), nullptr);
            EXPECT_EQ (e.getBanner()->getText(), "The clipboard holds no VEK Sulcato ZAN state.");
            e.closeBanner();
            // Paste Special of either half: nothing to paste.
            e.handleStateMenuResult (8000, &e);
            // 8000 pastes the processors' half and 8001 the lathe half; both take the same
            // clipboard text.
            e.handleStateMenuResult (8001, &e);

            EXPECT_NEAR (plain (P::InputTrim), -12.0, 1e-3);
            EXPECT_NE (state.getParameterText (P::LandUM), "60");
            EXPECT_EQ (state.getUndoCount(), steps);
        }

        testsupport::SyntheticMouse mouse;
    };
}

TEST_F (ProductEditorCommands, EachToggleSetsItsParameterAndTheInverseOnesTheOpposite)
{
    auto& e = *editor;
    // A row with inverse set belongs to a control whose on state writes 0. The two sync buttons
    // share one parameter this way: switching manualSyncButton on turns HostPlayHeadSync off.
    const struct
    {
        const char* name;
        juce::Button& button;
        int index;
        bool inverse;
    } rows[] = {
        { "dawSyncButton", e.dawSyncButton, P::HostPlayHeadSync, false },
        { "manualSyncButton", e.manualSyncButton, P::HostPlayHeadSync, true },
        { "preprocessorActiveButton", e.preprocessorActiveButton, P::ProcessorActive, false },
        { "ellipticalHPFActiveButton", e.elliptical.filterButton, P::EllipticalHPActive, false },
        { "ellipticalDynamicButton", e.elliptical.dynamicButton, P::EllipticalHPType, false },
        { "widthActiveButton", e.elliptical.limiterButton, P::WidthActive, false },
        { "excursionHPFActiveButton", e.excursion.filterButton, P::ExcursionHPActive, false },
        { "excursionDynamicButton", e.excursion.dynamicButton, P::HPType, false },
        { "excursionActiveButton", e.excursion.limiterButton, P::ExcursionActive, false },
        { "velocityLPFActiveButton", e.velocity.filterButton, P::VelocityLPActive, false },
        { "velocityDynamicButton", e.velocity.dynamicButton, P::VelocityLPType, false },
        { "velocityActiveButton", e.velocity.limiterButton, P::VelocityActive, false },
        { "latheActiveButton", e.latheActiveButton, P::LatheActive, false },
        { "pickupDeltaButton", e.pickupDeltaButton, P::PickupDelta, false },
        { "wear", e.wearRow.toggle, P::PickupWearActive, false },
        { "dust", e.dustRow.toggle, P::PickupDustActive, false },
        { "noise", e.noiseRow.toggle, P::PickupNoiseActive, false },
        { "trackingAngle", e.trackingAngleRow.toggle, P::PickupTrackingAngleAuto, true },
        { "defectsActiveButton", e.defectsActiveButton, P::PickupDefectActive, false },
        { "limiterDelta", e.limiterDelta, P::LimiterDelta, false },
        { "autoGainButton", e.autoGainButton, P::MonitorELGain, false },
        { "bypassButton", e.bypassButton, P::Bypass, false },
        { "fixedPitchSlider", e.fixedPitchRow.toggle, P::FixedPitchMode, false },
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        for (const bool on : { true, false })
        {
            // The click helper flips the button before the editor hears of it, so the button is
            // put to the opposite of the wanted state first. Making it a toggling one here keeps
            // that flip in place for a button that would not toggle by itself.
            r.button.setClickingTogglesState (true);
            r.button.setToggleState (! on, juce::dontSendNotification);
            click (r.button);
            EXPECT_EQ (normalised (r.index), on != r.inverse ? 1.0f : 0.0f);
        }
    }
    EXPECT_EQ (takeLog(), "") << "toggles send no commands (the lathe toggle without a tripped breaker)";
}

TEST_F (ProductEditorCommands, MonitorsChooseTheirPickupAndStayOnWhenClickedAgain)
{
    auto& e = *editor;
    juce::Button* monitors[] = { &e.monitorAButton, &e.monitorBButton, &e.monitorCButton, &e.monitorDButton, &e.monitorEButton };
    // The values do not follow the order of the buttons: D stands for pickup type 4 and E for 3.
    const double expected[] = { 0, 1, 2, 4, 3 };
    for (int k = 0; k < 5; ++k)
    {
        click (*monitors[k]);
        EXPECT_EQ (plain (P::PickupType), expected[k]) << k;
        for (int j = 0; j < 5; ++j)
            EXPECT_EQ (monitors[j]->getToggleState(), j == k) << k << " " << j;
    }
    click (e.monitorCButton);
    click (e.monitorCButton);
    EXPECT_TRUE (e.monitorCButton.getToggleState()) << "a second click leaves the selected monitor on";
    EXPECT_EQ (plain (P::PickupType), 2.0);

    // The unit button does not toggle: each click flips the parameter.
    for (const double next : { 1.0, 0.0, 1.0 })
    {
        click (e.metricImperialButton);
        EXPECT_EQ (plain (P::ImperialDistances), next);
    }
}

TEST_F (ProductEditorCommands, SideResetLatheAndMicroscopeButtonsSendTheirCommands)
{
    auto& e = *editor;
    // A new side is added at the project begin plus the playhead's offset, 10 + 5 = 15.0, as the
    // second row expects.
    e.projectBeginTime = 10.0;
    e.lastPlayheadOffset = 5.0;
    setParameter (P::HostPlayHeadSync, 1.0);

    // The rows run in order and build on one another: side counts, the sync switched off by the
    // second reset row and the breaker warning carry over. The last lathe toggle sends nothing
    // because the one before it cleared the warning.
    struct Row
    {
        const char* name;
        std::function<void()> act;
        const char* log;
    };
    const std::vector<Row> rows {
        { "add side with two sides is refused", [&] { e.sideCount = 2; click (e.addDiscSideButton); }, "" },
        { "add side at the playhead", [&] { e.sideCount = 1; click (e.addDiscSideButton); }, "5(15.0)" },
        { "delete side without sides is refused", [&] { e.sideCount = 0; click (e.deleteDiscSideButton); }, "" },
        { "delete the selected side", [&] { e.sideCount = 2; e.selectedSide = 1; click (e.deleteDiscSideButton); }, "4(1)" },
        { "side button B", [&] { click (e.discSideButtons[1]); }, "3(1)" },
        { "the inspection page's side button A", [&] { click (e.inspectionPage.discSideButtons[0]); }, "3(0)" },
        { "reset with host sync", [&] { click (e.resetButton); }, "7 12" },
        { "reset without host sync", [&] { setParameter (P::HostPlayHeadSync, 0.0); click (e.resetButton); }, "11 12" },
        { "lathe toggle after the breaker tripped", [&] { e.breakerWarningShown = true; click (e.latheActiveButton); }, "14 10" },
        { "lathe toggle again: the warning was cleared", [&] { click (e.latheActiveButton); }, "" },
        { "Alt-click on the microscope button", [&] {
              juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
              click (e.microscopeButton);
              juce::ModifierKeys::currentModifiers = {};
          }, "12" },
    };
    for (const auto& r : rows)
    {
        r.act();
        EXPECT_EQ (takeLog(), r.log) << r.name;
    }
    EXPECT_FALSE (e.breakerWarningShown);

    // A second click on the selected side's button leaves it on: the toggles follow the processor's side.
    processor.swallowCommands = false;
    // With swallowing off the side is really added and selected, so the toggles can follow the
    // processor's active side.
    processor.setItem (Command::addSide, 0.0);
    ASSERT_EQ (processor.getActiveSide(), 0);
    click (e.discSideButtons[0]);
    click (e.discSideButtons[0]);
    EXPECT_TRUE (e.discSideButtons[0].getToggleState());
    EXPECT_TRUE (e.inspectionPage.discSideButtons[0].getToggleState());
    EXPECT_FALSE (e.discSideButtons[1].getToggleState());
    // Swallowed again, and the log cleared of the side commands, so the double-clicks below are
    // logged without effect on the processor.
    processor.swallowCommands = true;
    processor.commands.clear();
    EXPECT_FALSE (e.inspectionPage.isVisible()) << "the Alt-click did not open the page";
    EXPECT_EQ (processor.getPageType(), 0);

    // Double-clicks: the seed area (a banner says so) and the disc-model strip grown by 4 px.
    e.setUIScale (1.25f);
    // The click lies 2 px inside the corner at 25, 190, which the scale of 1.25 moves to 31.25,
    // 237.5.
    e.mouseDoubleClick (mouse.event (e, { 25.0f * 1.25f + 2.0f, 190.0f * 1.25f + 2.0f }, {}, nullptr, 2));
    EXPECT_EQ (takeLog(), "10");
    ASSERT_NE (e.getBanner(), nullptr);
    const auto strip = e.getLocalArea (&e.lathePage, e.modelProgressBar.getBounds());
    // 4 px outside the strip's corner still counts as a hit, while the 6 px of the next
    // double-click do not.
    e.mouseDoubleClick (mouse.event (e, strip.getTopLeft().toFloat() - juce::Point<float> (4.0f, 4.0f), {}, nullptr, 2));
    EXPECT_EQ (takeLog(), "8");
    e.mouseDoubleClick (mouse.event (e, strip.getTopLeft().toFloat() - juce::Point<float> (6.0f, 6.0f), {}, nullptr, 2));
    EXPECT_EQ (takeLog(), "");
}

TEST_F (ProductEditorCommands, SideStartAndEndMoveTheSpanAndTheMarksFollow)
{
    auto& e = *editor;
    auto& state = processor.getStateManager();
    // Scripts the processor's answer to a playhead request; its first entry is the time.
    const auto playheadAt = [&] (double t) { processor.scriptFrom (-1, LatheDataItem::playhead, juce::Array<juce::var> { t, 0.0, 1.0 }); };

    // Unknown times: one second from the playhead.
    playheadAt (30.0);
    click (e.discStart);
    EXPECT_EQ (takeLog(), "0[30.0,31.0]");

    e.projectBeginTime = 10.0;
    e.projectEndTime = 100.0;
    // Marks are kept relative to the side's begin. With the begin going from 10 to 20 s, the marks
    // at 5 and 15 become -5 and 5: the first is dropped, the second stays at the same project time
    // of 25 s. Command 1 follows because the marks changed.
    storeMarkersProperty ({ 5.0, 15.0 }, state);
    playheadAt (20.0);
    click (e.discStart);
    EXPECT_EQ (takeLog(), "0[20.0,100.0] 1") << "the mark at 5 s fell before the new start";
    EXPECT_EQ (parseMarkersProperty (state), (MarkerSet { 5.0 }));

    storeMarkersProperty ({ 5.0 }, state);
    // The swallowed command left the editor's times at 10 and 100 s, so this click starts from
    // those again and moves the end alone.
    playheadAt (120.0);
    click (e.discEnd);
    EXPECT_EQ (takeLog(), "0[10.0,120.0]") << "the begin stays: no mark moved, no command 1";

    // A start beyond the old end of 100 s keeps the side's length instead of the end: 3000 + 90 =
    // 3090.
    playheadAt (3000.0);
    click (e.discStart);
    EXPECT_EQ (takeLog(), "0[3000.0,3090.0] 1");

    // No answer within the block period the click waits: nothing yet, and the answer a later refresh brings
    // moves the side then (the refreshes read the times from the timeline properties).
    state.setProperty (P::projectBeginProperty, formatTimeText (10.0));
    state.setProperty (P::projectEndProperty, formatTimeText (100.0));
    // A void value stands for no answer, so the click stays pending until a tick finds a time.
    processor.scriptFrom (-1, LatheDataItem::playhead, juce::var());
    click (e.discEnd);
    EXPECT_EQ (takeLog(), "");
    tick();
    EXPECT_EQ (takeLog(), "");
    playheadAt (150.0);
    tick();
    EXPECT_EQ (takeLog(), "0[10.0,150.0]");
    tick();
    EXPECT_EQ (takeLog(), "") << "moved once";

    // None for a second: the side stays, and a bubble by the button says so (a window: it needs a display).
    if (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}).isEmpty())
        return;
    // From here on the test needs a DISPLAY variable; without one it has already returned. The
    // bubble is a desktop window of its own, so it is looked for among the desktop's components
    // rather than among the editor's children.
    const auto bubbleShown = [] {
        auto& desktop = juce::Desktop::getInstance();
        for (int i = 0; i < desktop.getNumComponents(); ++i)
            if (auto* bubble = dynamic_cast<juce::BubbleMessageComponent*> (desktop.getComponent (i)))
                if (bubble->isVisible())
                    return true;
        return false;
    };
    processor.scriptFrom (-1, LatheDataItem::playhead, juce::var());
    click (e.discStart);
    for (int t = 0; t <= e.getFrameRate() && ! bubbleShown(); ++t)
        tick();
    EXPECT_TRUE (bubbleShown());
    EXPECT_EQ (e.spanAtPlayheadPending, 0);
    playheadAt (160.0);
    tick();
    EXPECT_EQ (takeLog(), "") << "a late answer moves nothing";

    // The next click waits its own second: an answer a few ticks late moves the side again.
    processor.scriptFrom (-1, LatheDataItem::playhead, juce::var());
    click (e.discEnd);
    for (int t = 0; t < 3; ++t)
        tick();
    // Pending is 0 when no click waits and 2 while the end button's does. Three ticks without an
    // answer must not use up the wait, which would happen if the earlier click's count were
    // carried on.
    EXPECT_EQ (e.spanAtPlayheadPending, 2) << "given up at once after the earlier click gave up";
    playheadAt (170.0);
    tick();
    EXPECT_EQ (takeLog(), "0[10.0,170.0]");
}

TEST_F (ProductEditorCommands, MenusSetTheirParametersAndIgnoreForeignComponents)
{
    auto& e = *editor;
    // A menu result, the parameter it should set, the value expected then and the commands sent
    // along. Result 10 is a toggle, so it appears twice and gives 1, then 0. Results 21 and 22
    // also send command 14 when they change the breaker's setting.
    struct Row
    {
        int result;
        int index;
        double value;
        const char* log;
    };
    for (const auto& r : { Row { 1, P::Quality, 0, "" }, Row { 3, P::Quality, 2, "" }, Row { 10, P::SafetyBandwidth, 1, "" },
                           Row { 10, P::SafetyBandwidth, 0, "" }, Row { 21, P::CircuitBreaker, 1, "14" }, Row { 22, P::CircuitBreaker, 2, "14" } })
    {
        VekSulcatoCvAudioProcessorEditor::qualityMenuCallback (r.result, &e);
        EXPECT_NEAR (plain (r.index), r.value, 1e-4) << r.result;
        EXPECT_EQ (takeLog(), r.log) << r.result;
    }
    // Quality stands at 2 from result 3 above. Result 1 would set it to 0, so an unchanged 2 shows
    // that the component was checked first.
    VekSulcatoCvAudioProcessorEditor::qualityMenuCallback (1, &e.lathePage);
    VekSulcatoCvAudioProcessorEditor::qualityMenuCallback (1, nullptr);
    EXPECT_NEAR (plain (P::Quality), 2.0, 1e-4) << "a menu whose component is not a product editor does nothing";

    for (const auto& r : { Row { 100002, P::LatheMeterPitchType, 1, "" }, Row { 100001, P::LatheMeterPitchType, 0, "" },
                           Row { 200002, P::LatheLevelMeterType, 1, "" }, Row { 200076, P::PPMMeterCalibration, -12, "" },
                           Row { 200210, P::VUMeterCalibration, 5, "" } })
    {
        e.handleStateMenuResult (r.result, &e);
        EXPECT_NEAR (plain (r.index), r.value, 1e-4) << r.result;
    }
    e.handleStateMenuResult (200100, &e.getPresetList());
    EXPECT_NEAR (plain (P::PPMMeterCalibration), -12.0, 1e-4) << "the preset list's menu is not the editor's";

    // Disc type: the table's limits and defaults for 7 inch, and the combo's speed.
    e.discDiameterCombo.setSelectedItemIndex (0, juce::dontSendNotification);
    // The combos are set without notification and the handler is called by hand, so one change is
    // handled once and at once.
    e.comboBoxChanged (&e.discDiameterCombo);
    EXPECT_EQ (processor.getStateManager().getParameterInt (P::DiscDiameterType), 0);
    EXPECT_NEAR (plain (P::DiscDiameterMaxMM), 168.3, 1e-6);
    EXPECT_EQ (processor.getStateManager().getParameterDefault (P::DiscDiameterMinMM), 97.4);
    e.discRPMCombo.setSelectedItemIndex (1, juce::dontSendNotification);
    e.comboBoxChanged (&e.discRPMCombo);
    // The speed parameter holds the index of the choice, not a speed. The combo's ids count from
    // 1, so id 4 of the slope below gives 3.
    EXPECT_NEAR (plain (P::DiscSpeedRPM), 1.0, 1e-4);
    e.velocity.slopeCombo.setSelectedId (4, juce::dontSendNotification);
    e.comboBoxChanged (&e.velocity.slopeCombo);
    EXPECT_NEAR (plain (P::VelocityLPSlope), 3.0, 1e-4);

    // Base pitch: the land that gives it, floored at the land's minimum.
    auto& pitch = *e.basePitchRow.slider;
    const double width = plain (P::InitialGrooveWidthUM);
    // The slider works on normalised values, so the pitch is converted first. A pitch of 12.5
    // gives 1000 / 12.5 = 80 um for groove and land together, and the land is what the initial
    // groove width leaves of it.
    pitch.setValue (e.basePitchParameter->valueToNormalised (12.5), juce::dontSendNotification);
    e.sliderValueChanged (&pitch);
    EXPECT_NEAR (plain (P::LandUM), 1000.0 / 12.5 - width, 0.5);
    // At 25 there are 40 um for both, and what the groove leaves is not above the land's minimum,
    // so the land stops there.
    pitch.setValue (e.basePitchParameter->valueToNormalised (25.0), juce::dontSendNotification);
    e.sliderValueChanged (&pitch);
    EXPECT_EQ (plain (P::LandUM), processor.getStateManager().getParameterMin (P::LandUM));
}

TEST_F (ProductEditorCommands, AHalfPasteIsOneUndoStepAndTheOtherHalfKeepsNothing)
{
    auto& e = *editor;
    auto& state = processor.getStateManager();
    setParameter (P::InputTrim, -3.0);
    setParameter (P::LandUM, 40.0);
    e.handleStateMenuResult (9000, &e);
    const auto copied = juce::SystemClipboard::getTextFromClipboard();
    ASSERT_TRUE (copied.startsWith ("<VEKSulcatoZAN _Partial_=\"1\""));

    // Both values move away from the copied ones, so a paste shows which half it wrote: the trim
    // must return to -3 and the land must stay at 60.
    setParameter (P::InputTrim, -12.0);
    setParameter (P::LandUM, 60.0);
    const int steps = state.getUndoCount();
    e.handleStateMenuResult (8001, &e); // the lathe half of a processors copy: nothing of it
    EXPECT_NEAR (plain (P::InputTrim), -12.0, 1e-3);
    EXPECT_EQ (state.getUndoCount(), steps) << "nothing applied, nothing recorded";
    e.handleStateMenuResult (8000, &e);
    EXPECT_NEAR (plain (P::InputTrim), -3.0, 1e-3);
    EXPECT_NEAR (plain (P::LandUM), 60.0, 1e-3);
    ASSERT_TRUE (state.undo());
    EXPECT_NEAR (plain (P::InputTrim), -12.0, 1e-3) << "one undo takes the paste back";

    // A hostile clipboard: no change, a banner.
    juce::SystemClipboard::copyTextToClipboard ("<VEKSulcatoZAN InputTrim=\"-3.0\"><?x?></VEKSulcatoZAN>");
    // The code names a trim of -3, so a value still at -12 shows that neither Paste Special nor
    // the plain paste applied a part of it.
    e.handleStateMenuResult (8000, &e);
    e.pasteStateText (juce::SystemClipboard::getTextFromClipboard());
    EXPECT_NEAR (plain (P::InputTrim), -12.0, 1e-3);
    EXPECT_NE (e.getBanner(), nullptr);
}

TEST_F (ProductEditorCommands, DeepOrSelfExpandingClipboardsAreRefusedWithTheBannerAndChangeNothing)
{
    auto& e = *editor;
    setParameter (P::InputTrim, -12.0);
    // The head opens the root, which is level 1, so depth - 1 nested elements give a code of
    // exactly the depth asked for.
    const auto nestedCode = [] (const char* head, int depth) {
        return juce::String (head) + juce::String::repeatedString ("<a>", depth - 1) + juce::String::repeatedString ("</a>", depth - 1)
               + "</VEKSulcatoZAN>";
    };
    const auto code = "<VEKSulcatoZAN InputTrim=\"-3.0\" LandUM=\"60\">";
    // More distinct names than the parser is given.
    const auto manyNames = juce::String (code) + testsupport::elementsWithDistinctAttributeNames (OutsideXml::maxDistinctNames)
                           + "</VEKSulcatoZAN>";
    const auto shared = "<VEKSulcatoZAN _preset_name=\"Deep\" InputTrim=\"-3.0\" LandUM=\"60\">";

    // Each crashed the editor (and the host with it) in JUCE's recursive parser, or would hold it in the parser's name pool.
    for (const auto& [name, text] : { std::pair<const char*, juce::String> { "30,000 levels", nestedCode (code, 30000) },
                                      { "40,000 levels", nestedCode (code, 40000) },
                                      { "one level over the limit", nestedCode (code, OutsideXml::maxDepth + 1) },
                                      { "a share code, 30,000 levels", nestedCode (shared, 30000) },
                                      { "more distinct names than the limit", manyNames },
                                      { "an entity that expands itself",
                                        "<!DOCTYPE VEKSulcatoZAN [<!ENTITY &xy \"ab&xy;\">]><VEKSulcatoZAN InputTrim=\"-3.0\">&&xy;</VEKSulcatoZAN>" },
                                      { "an entity standing for elements",
                                        juce::String (code) + "&" + nestedCode ("<VEKSulcatoZAN>", 30000) + ";</VEKSulcatoZAN>" } })
    {
        SCOPED_TRACE (name);
        expectPasteRefused (text);
    }

    // Just under the limit a code applies as any other.
    juce::SystemClipboard::copyTextToClipboard (nestedCode (code, OutsideXml::maxDepth));
    // A depth of maxDepth is allowed and maxDepth + 1 was refused above, which pins the limit from
    // both sides.
    EXPECT_TRUE (e.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0), &e));
    EXPECT_NEAR (plain (P::InputTrim), -3.0, 1e-3);
    EXPECT_EQ (e.getBanner(), nullptr);
}

TEST_F (ProductEditorCommands, CodesPastTheParsersWorkLimitsAreRefusedWithTheBannerAndThoseAtThemApply)
{
    auto& e = *editor;
    setParameter (P::InputTrim, -12.0);
    // A code that would apply (an element, two attributes) with `count` more of what is counted.
    using testsupport::XmlWork;
    // The surrounding code has one element and two attributes already. Hence limits.elements - 1
    // and limits.attributes - 2 more reach the limits exactly, while references and value copies
    // start from zero.
    const auto codeAdding = [] (XmlWork what, size_t count) {
        return "<VEKSulcatoZAN InputTrim=\"-3.0\" LandUM=\"60\">" + testsupport::xmlAdding (what, count) + "</VEKSulcatoZAN>";
    };
    const auto& limits = OutsideXml::stateCode;
    const std::pair<const char*, juce::String> atTheLimits[] {
        { "elements", codeAdding (XmlWork::elements, (size_t) limits.elements - 1) },
        { "attributes", codeAdding (XmlWork::attributes, (size_t) limits.attributes - 2) },
        { "references", codeAdding (XmlWork::references, (size_t) limits.references) },
        { "value copies", codeAdding (XmlWork::valueCopies, limits.valueCopies) },
    };
    const std::pair<const char*, juce::String> pastThem[] {
        { "one element more", codeAdding (XmlWork::elements, (size_t) limits.elements) },
        { "one attribute more", codeAdding (XmlWork::attributes, (size_t) limits.attributes - 1) },
        { "one reference more", codeAdding (XmlWork::references, (size_t) limits.references + 1) },
        { "one byte of value copies more", codeAdding (XmlWork::valueCopies, limits.valueCopies + 1) },
        // JUCE's parser copies a value again at each reference: this held the editor for minutes.
        { "a name of 400,000 \"&amp;\"",
          "<VEKSulcatoZAN _preset_name=\"" + juce::String::repeatedString ("&amp;", 400000) + "\" InputTrim=\"-3.0\" LandUM=\"60\"/>" },
    };
    // The refused codes come first, while the trim is still -12 dB and the land is not 60. An
    // accepted code changes both, which is why the second loop sets the trim back before each
    // paste.
    for (const auto& [name, text] : pastThem)
    {
        SCOPED_TRACE (name);
        expectPasteRefused (text);
    }

    // At the limits a code applies as any other.
    for (const auto& [name, text] : atTheLimits)
    {
        SCOPED_TRACE (name);
        setParameter (P::InputTrim, -12.0);
        juce::SystemClipboard::copyTextToClipboard (text);
        EXPECT_TRUE (e.keyPressed (juce::KeyPress ('v', juce::ModifierKeys::commandModifier, 0), &e));
        EXPECT_NEAR (plain (P::InputTrim), -3.0, 1e-3);
        EXPECT_EQ (e.getBanner(), nullptr);
    }
}

TEST_F (ProductEditorCommands, CallOutsOpenOneAtATimeAndTheirRegionsWin)
{
    auto& e = *editor;
    click (e.defectsEditButton);
    EXPECT_TRUE (e.defectsPanel.isVisible());
    click (e.modelConfigButton);
    EXPECT_TRUE (e.modelConfigPanel.isVisible());
    EXPECT_FALSE (e.defectsPanel.isVisible());
    EXPECT_FALSE (e.defectsEditButton.getToggleState());
    click (e.modelConfigButton);
    EXPECT_FALSE (e.modelConfigPanel.isVisible());
    // The panel stays open so that its knobs lie over the page when the help regions are
    // registered.
    click (e.modelConfigButton);

    e.sideCount = 2;
    e.layoutSideButtons();
    e.setHelpMode (true);
    auto* help = dynamic_cast<DynamicHelpOverlay*> (e.getOverlay());
    ASSERT_NE (help, nullptr);
    e.registerHelpRegions (*help);
    const auto& regions = help->getRegions();
    std::set<juce::String> seen;
    for (const auto& r : regions)
    {
        seen.insert (r.helpId);
        EXPECT_FALSE (r.area.isEmpty()) << r.helpId << ": every region covers something";
    }
    EXPECT_EQ (seen.count ("landSlider"), 1u);
    EXPECT_EQ (seen.count ("latheCalibrationPanel"), 0u);
    // Regions are looked up in the editor's coordinates, so the knob's bounds are converted from
    // those of its parent.
    const auto land = e.getLocalArea (e.landRow.slider->getParentComponent(), e.landRow.slider->getBounds());
    const int at = help->findRegionAt (land.getCentre());
    ASSERT_GE (at, 0);
    EXPECT_EQ (regions[at].helpId, "landSlider") << "the call-out's knob wins over the page beneath";

    // The inspection page's regions for each mode.
    processor.scriptFrom (-1, LatheDataItem::grooveSnapshot, juce::var());
    e.setInspectionMode (2);
    seen.clear();
    for (const auto& r : help->getRegions())
        seen.insert (r.helpId);
    // The change of mode has registered the new page's regions itself: bypassButton is gone
    // without another registerHelpRegions call from here.
    EXPECT_EQ (seen.count ("discStatsView"), 1u);
    EXPECT_EQ (seen.count ("bypassButton"), 0u);
    for (const int mode : { 2, 1 })
    {
        e.setInspectionMode (mode);
        for (const auto& r : help->getRegions())
            EXPECT_FALSE (r.area.isEmpty()) << r.helpId << " in mode " << mode;
    }
    e.setHelpMode (false);
}

TEST_F (ProductEditorCommands, InspectionModesSwitchRecordingAndFeedThePage)
{
    auto& e = *editor;
    auto& page = e.inspectionPage;
    setParameter (P::HostPlayHeadSync, 1.0);

    // Statistics without a model: an empty view.
    click (e.coarseModelButton);
    EXPECT_TRUE (page.isVisible());
    EXPECT_FALSE (e.lathePage.isVisible());
    // The page type is 2 for the statistics and 1 for the microscope. Groove recording goes on
    // behind the statistics and stops for the microscope, which looks at a held snapshot.
    EXPECT_EQ (processor.getPageType(), 2);
    // The recording command is skipped by logText, so it is read from the commands directly, the
    // last one being the state in force.
    EXPECT_EQ (processor.commandValues (Command::recordGrooveHistory).back(), juce::var (true));
    EXPECT_EQ (page.microscopeView.getStatisticsRecordCount(), 0u);
    EXPECT_EQ (page.getRow (InspectionPage::widthRow).getMaxLabel().getText(), "-") << "rows cleared";

    // A toy model of 400 slots arrives on refresh.
    CoarsePlacementModel::Ptr model (new CoarsePlacementModel());
    // Twice as many slots as slotCount says are in use: the statistics must go by the count, and
    // 400 records come out.
    model->slots.assign (800, {});
    model->slotCount = 400;
    model->rpm = 33.333333333333336;
    for (int i = 0; i < 400; ++i)
    {
        model->slots[(size_t) i].radius = 0.14 - i * 1e-7;
        model->slots[(size_t) i].minusHalfWidth = -3.5e-5;
    }
    processor.scriptFrom (-1, LatheDataItem::model, juce::var (model.get()));
    e.coarseModelRefreshRequested();
    EXPECT_EQ (page.microscopeView.getStatisticsRecordCount(), 400u);
    EXPECT_FLOAT_EQ (page.microscopeView.getHeatScale (MicroscopeComponent::excursionChannel).t4, 1.0e-6f) << "a silent side: top of 1 um";
    EXPECT_TRUE (page.legend.getUpperText().startsWith ("> 1 ")) << "the legend follows: " << page.legend.getUpperText();
    // 351 slots per revolution at 33 1/3 rpm are 195 slots per second, so 400 slots last about
    // 2.05 s.
    EXPECT_NEAR (page.getOverviewLength(), 400.0 / 195.0, 1e-9) << "the heat buffer is the overview";
    ASSERT_EQ (e.discStatistics.records->size(), 400u);
    // 351 slots per revolution at 33 1/3: the first 49 slots have a next revolution, the last 49 a previous one.
    EXPECT_NE ((*e.discStatistics.records)[0].land, -1.0);
    // Slot 100 has neither neighbour, as 100 + 351 is past 399 and 100 - 351 is below 0, and its
    // land is the -1 that stands for none. Slot 360 has slot 9 as its previous revolution.
    EXPECT_EQ ((*e.discStatistics.records)[100].land, -1.0);
    EXPECT_NE ((*e.discStatistics.records)[360].land, -1.0);

    // Host sync off: emptied again.
    setParameter (P::HostPlayHeadSync, 0.0);
    e.showDiscStatistics (false);
    EXPECT_TRUE (e.discStatistics.records->empty());

    // The microscope: recording stops; a snapshot is prepared once and held.
    GrooveBuffer::Buffer::Ptr snapshot (new GrooveBuffer::Buffer());
    snapshot->records.resize (4800);
    snapshot->lateral.resize (4800);
    snapshot->vertical.resize (4800);
    snapshot->fill = 4800;
    snapshot->rate = 48000.0;
    // The last sample is number 95999 and the buffer holds 4800, so the first is 91200. At 48 kHz
    // that is a start at 1.9 s and a length of 0.1 s, which the start time and the button's text
    // below repeat.
    snapshot->lastPosition = 96000 - 1;
    processor.scriptFrom (-1, LatheDataItem::grooveSnapshot, juce::var (snapshot.get()));
    click (e.microscopeButton);
    EXPECT_EQ (processor.getPageType(), 1);
    EXPECT_EQ (processor.commandValues (Command::recordGrooveHistory).back(), juce::var (false));
    EXPECT_TRUE (snapshot->prepared);
    EXPECT_EQ (e.microscopeButton.getButtonText(), "Inspect last 0.1 sec");
    EXPECT_EQ (page.microscopeView.getGrooveRecordCount(), 4800u);
    EXPECT_DOUBLE_EQ (page.microscopeView.getGrooveStartTime(), 1.9);
    EXPECT_TRUE (page.isMicroscopeMode());
    // The editor holds the scripted buffer itself, not a copy; that is also why prepared could be
    // checked on it above.
    EXPECT_EQ (e.grooveSnapshot.get(), snapshot.get());

    // Back to the lathe page: recording again, and the model is delivered anew next time.
    processor.commands.clear();
    e.pageClosed();
    EXPECT_TRUE (e.lathePage.isVisible());
    // The log was cleared just before, and back() on an empty list would be undefined, hence the
    // fatal check.
    ASSERT_FALSE (processor.commandValues (Command::recordGrooveHistory).empty());
    EXPECT_EQ (processor.commandValues (Command::recordGrooveHistory).back(), juce::var (true));
    EXPECT_EQ (takeLog(), "15");

    // The project name goes out trimmed.
    page.projectNameInput.setText ("  Side Project ", juce::dontSendNotification);
    e.projectNameChanged (page.projectNameInput);
    EXPECT_EQ (takeLog(), "2(Side Project)");
}

TEST_F (ProductEditorCommands, TheTickMirrorsSidesAndMarksIntoReaperAndRetriesAFailure)
{
    fakereaper::reset();
    // The fixture's processor lives on after the test body, so a local host would be gone before
    // the bridge that uses it; being static, it is still there.
    static fakereaper::Vst3HostContext reaper (fakereaper::Vst3HostContext::Mode::reaper); // outlives every bridge
    processor.setIHostApplication (&reaper);
    ASSERT_TRUE (processor.hasReaperRegionApi());

    auto& state = processor.getStateManager();
    state.setProperty (P::projectBeginProperty, formatTimeText (100.0));
    // The mark is 5 s into a side that begins at 100 s, so it is expected at 105 s in the project.
    storeMarkersProperty ({ 5.0 }, state);
    processor.scriptFrom (-1, LatheDataItem::sideSpans, juce::Array<juce::var> { 10.0, 100.0 });
    // One add fails. Four ticks then leave room for the failed attempt, its repeat and the region
    // that follows when the side spans have been read.
    fakereaper::state.failingAdds = 1;
    for (int i = 0; i < 4; ++i)
        tick();

    // The first add (the mark's, the side spans not yet read) failed and was made again at the next tick.
    const auto mark = ("M 1" + HostProjectSync::markerSuffix (editor->sideCount, editor->selectedSide)).toStdString();
    std::vector<std::string> added;
    // The fake lists failed attempts too, which is why the mark is counted twice and the region
    // once.
    for (auto& a : fakereaper::state.adds)
    {
        added.push_back (a.name);
        if (a.name == mark)
        {
            EXPECT_DOUBLE_EQ (a.position, 105.0);
        }
    }
    EXPECT_EQ (std::count (added.begin(), added.end(), "Sulcato Region (A)"), 1);
    EXPECT_EQ (std::count (added.begin(), added.end(), mark), 2);
    // With sides and marks unchanged, a further tick must add nothing, or the project would fill
    // up with copies.
    const auto before = fakereaper::state.adds.size();
    tick();
    EXPECT_EQ (fakereaper::state.adds.size(), before);
}
