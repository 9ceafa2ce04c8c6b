/*
 * Drives BetterSlider as a user and an editor would, with synthetic mouse events on sliders bound
 * to a small parameter list. Sliders work in normalised values from 0 to 1, while the parameters
 * hold plain ones such as percent or milliseconds, so many checks convert between the two. The
 * fixture owns the list and the mouse; a test makes a slider on one entry, sets a start value,
 * sends a drag or wheel event and reads the value back. The main themes are binding, snapping,
 * text and the wheel, where stepped mode, modifier keys and inverted parameters change the result.
 */
#include "framework/DiscreteParameter.h"
#include "framework/ParamList.h"
#include "tests/support/GuiTestSupport.h"
#include "tests/support/SyntheticMouse.h"
#include "ui/BetterSlider.h"

using testsupport::SyntheticMouse;
using Mods = juce::ModifierKeys;

namespace
{
    // Positions in the fixture's parameter list. They differ in what they have: snap points, fixed
    // steps, inversion or none of these. The last name gives the list's size and so doubles as the
    // first index outside it.
    enum Index
    {
        mix,       // 0..100 %, continuous, snap points every 25
        mode,      // 0..4, five steps
        release,   // 1..100 ms, inverted, snap points every 33, limited to 10..90
        drive,     // 0..10, continuous, no snap points
        count
    };

    /** A small parameter list standing in for the processor's. */
    struct SliderFixture : testsupport::GuiTest
    {
        // Snap lists are given in plain units, so 0,25,50,75,100 on the mix entry means slider
        // values 0, 0.25, 0.5, 0.75 and 1. The narrower range of the release entry is not set here
        // but by the test that needs it; elsewhere it runs over its full 1..100.
        SliderFixture()
        {
            list.setParameter (mix, std::make_unique<Parameter> ("Mix", "Mix", "%", 0.0, 100.0, 50.0, 0));
            list.setParameter (mode, std::make_unique<DiscreteParameter> ("Mode", "Mode", "", 0, 4, 1));
            list.setParameter (release, std::make_unique<Parameter> ("Release", "Release", "ms", 1.0, 100.0, 20.0, 0, juce::String(),
                                                                     Parameter::inverted));
            list.setParameter (drive, std::make_unique<Parameter> ("Drive", "Drive", "", 0.0, 10.0, 2.0, 1));
            list.getParameter (mix).parseSnapList ("0,25,50,75,100");
            list.getParameter (release).parseSnapList ("1,34,67,100");
        }

        /** A slider of style on list entry index, laid out at 200 x 40 (text box left for the bar styles'
            value box to exist). */
        std::unique_ptr<BetterSlider> makeSlider (int index, juce::Slider::SliderStyle style = juce::Slider::LinearHorizontal,
                                                  juce::Slider::TextEntryBoxPosition box = juce::Slider::NoTextBox)
        {
            auto slider = std::make_unique<BetterSlider> ("slider");
            slider->setSliderStyle (style);
            slider->setTextBoxStyle (box, false, 60, 20);
            slider->attachToParameter (list, index);
            // As the editor sets its sliders: no key swaps between linear and velocity dragging.
            slider->setVelocityModeParameters (1.0, 1, 0.0, false);
            slider->setBounds (0, 0, 200, 40);
            return slider;
        }

        // Finds the value box as the slider's first Label child. A slider made with NoTextBox has
        // none and gives null, so tests that send events through the box ask makeSlider for a text
        // box position.
        static juce::Label* valueBox (juce::Slider& slider)
        {
            for (auto* child : slider.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label;
            return nullptr;
        }

        // Outlives the sliders, which are locals of the tests and refer to its parameters.
        ParamList list { count };
        SyntheticMouse mouse;
    };

    /** Counts what a host and the undo history would see. */
    struct Recorder : juce::Slider::Listener
    {
        void sliderValueChanged (juce::Slider* s) override { values.push_back (s->getValue()); }
        void sliderDragStarted (juce::Slider*) override { ++starts; }
        void sliderDragEnded (juce::Slider*) override { ++ends; }
        std::vector<double> values;
        int starts = 0, ends = 0;
    };

    using BetterSliderTest = SliderFixture;
}

//==============================================================================
TEST_F (BetterSliderTest, BindingTakesStepsRangeValueAndTextBoxRule)
{
    // ownerEditable is what the owner asked for before binding, editable what holds afterwards. A
    // continuous parameter makes the box editable even against the owner's setting, while a
    // stepped one leaves the owner's choice alone. Five steps from 0 to 4 give an interval of 1/4
    // = 0.25.
    struct Case
    {
        int index;
        double interval;
        bool ownerEditable, editable;
    };
    for (const auto& c : { Case { mix, 0.0, false, true }, Case { drive, 0.0, false, true }, Case { mode, 0.25, false, false },
                           Case { mode, 0.25, true, true } })
    {
        SCOPED_TRACE (c.index);
        BetterSlider slider ("s");
        slider.setTextBoxStyle (juce::Slider::TextBoxBelow, ! c.ownerEditable, 60, 20);
        auto& p = list.getParameter (c.index);
        // Set before binding, so that the slider has to take the value over from the parameter.
        // 0.75 is also a valid step of the five-step entry (3 of 4).
        p.setNormalisedValue (0.75f, true, 0);
        slider.attachToParameter (list, c.index);

        EXPECT_TRUE (slider.isAttached());
        EXPECT_EQ (slider.getParameter(), &p);
        EXPECT_EQ (slider.getParameterIndex(), c.index);
        EXPECT_DOUBLE_EQ (slider.getInterval(), c.interval);
        EXPECT_EQ (slider.isTextBoxEditable(), c.editable);
        EXPECT_DOUBLE_EQ (slider.getValue(), 0.75);
        EXPECT_EQ (slider.getMinimum(), 0.0);
        EXPECT_EQ (slider.getMaximum(), 1.0);
        EXPECT_FLOAT_EQ ((float) slider.getWheelStep(), p.getNormalisedInterval (true));
    }
}

TEST_F (BetterSliderTest, InvertedParameterGivesAnAscendingLimitedRange)
{
    auto& p = list.getParameter (release);
    // Limited before the slider is made, so that binding already sees the narrower range.
    p.setLimitedRange (10.0, 90.0, 0.0, 0);
    auto slider = makeSlider (release);

    // Inverted: the plain maximum is the normalised minimum.
    EXPECT_FLOAT_EQ ((float) slider->getMinimum(), p.valueToNormalised (90.0));
    // 10 ms is the lower plain limit but the upper slider limit. The slider needs its minimum
    // below its maximum, so the two ends have to change places on the way in.
    EXPECT_FLOAT_EQ ((float) slider->getMaximum(), p.valueToNormalised (10.0));
    EXPECT_LT (slider->getMinimum(), slider->getMaximum());
    EXPECT_EQ (slider->getRuler().getRangeMin(), (float) slider->getMinimum());
    EXPECT_EQ (slider->getRuler().getRangeMax(), (float) slider->getMaximum());
}

TEST_F (BetterSliderTest, AnIndexOutsideTheListBindsTheFallbackWithIndexMinusOne)
{
    // Just below, far below, just past the end and far past it. All of them report index -1, so
    // the index asked for is not kept, and the slider still counts as attached, to the shared
    // invalid parameter.
    for (int index : { -1, -7, (int) count, 1000 })
    {
        BetterSlider slider ("s");
        slider.attachToParameter (list, index);
        EXPECT_EQ (slider.getParameter(), &Parameter::getInvalid()) << index;
        EXPECT_EQ (slider.getParameterIndex(), -1) << index;
        EXPECT_TRUE (slider.isAttached());
    }
}

TEST_F (BetterSliderTest, DoubleClickAndAltClickReturnTheDefault)
{
    auto slider = makeSlider (drive);
    const double byDefault = list.getParameter (drive).valueToNormalised (2.0);

    slider->setValue (0.9);
    // The pointer is at three quarters of the width, well away from the default of 2 in 0..10, so
    // a click that merely moved the slider to the pointer would fail the check.
    slider->mouseDoubleClick (mouse.event (*slider, { 150, 20 }, Mods::leftButtonModifier, nullptr, 2));
    EXPECT_DOUBLE_EQ (slider->getValue(), byDefault);

    // Moved away again, as otherwise the Alt-click would start at the default and prove nothing.
    slider->setValue (0.9);
    slider->mouseDown (mouse.event (*slider, { 150, 20 }, Mods (Mods::leftButtonModifier | Mods::altModifier)));
    slider->mouseUp (mouse.event (*slider, { 150, 20 }, Mods::altModifier));
    EXPECT_DOUBLE_EQ (slider->getValue(), byDefault);
}

TEST_F (BetterSliderTest, DraggingSnapsByModeAndModifiers)
{
    struct Case
    {
        const char* name;
        bool stepped;
        int mods;
        bool snaps;
    };
    const int ctrl = Mods::ctrlModifier, right = Mods::rightButtonModifier;
    // Ctrl and the right button each turn the current mode round: a continuous slider snaps while
    // they are held, and a stepped one moves freely.
    for (const auto& c : { Case { "continuous, plain", false, 0, false }, Case { "continuous, Ctrl", false, ctrl, true },
                           Case { "continuous, right button", false, right, true }, Case { "stepped, plain", true, 0, true },
                           Case { "stepped, Ctrl", true, ctrl, false }, Case { "stepped, right button", true, right, false } })
    {
        SCOPED_TRACE (c.name);
        auto slider = makeSlider (mix);
        slider->setSteppedMode (c.stepped);
        slider->setValue (0.0);
        // Ends at x = 62 of 200, roughly a third of the way along and so between the snap points
        // 0.25 and 0.5. A free drag then stays visibly off both.
        mouse.drag (*slider, { { 20, 20 }, { 50, 20 }, { 62, 20 } }, Mods (c.mods));

        const double value = slider->getValue();
        // The nearest quarter, matching the snap points of the mix entry: 0.3 * 4 = 1.2 rounds to
        // 1, which gives 0.25.
        const double nearestSnap = std::round (value * 4.0) / 4.0;
        // The bounds show that the drag moved the slider at all, and not as far as 0.5. Without
        // them a slider stuck at 0 would pass as snapped.
        EXPECT_GT (value, 0.1);
        EXPECT_LT (value, 0.45);
        if (c.snaps)
            EXPECT_DOUBLE_EQ (value, nearestSnap);
        else
            EXPECT_GT (std::abs (value - nearestSnap), 0.01);
    }
}

TEST_F (BetterSliderTest, ASliderWithoutParameterNeverSnapsAndShowsTwoDecimals)
{
    BetterSlider slider ("s");
    slider.setRange (0.0, 1.0);
    // Stepped mode is on, yet snap points come from the parameter, so with none bound the drag
    // stays free.
    slider.setSteppedMode (true);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    slider.setBounds (0, 0, 200, 40);
    mouse.drag (slider, { { 20, 20 }, { 62, 20 } });
    EXPECT_GT (slider.getValue(), 0.1);
    EXPECT_GT (std::abs (slider.getValue() - std::round (slider.getValue() * 4.0) / 4.0), 0.01);

    EXPECT_EQ (slider.getTextFromValue (0.3333), "0.33");
    slider.setValue (0.5);
    // Without a parameter the text is not parsed: even a proper number gives back the current
    // value.
    EXPECT_EQ (slider.getValueFromText ("0.25"), 0.5);
}

TEST_F (BetterSliderTest, TextReadsThroughTheParameterAndBadTextKeepsTheValue)
{
    auto slider = makeSlider (mix);
    // 0.4 differs from every value typed below, so keeping the current value can be told from
    // reading the text.
    slider->setValue (0.4);
    EXPECT_FLOAT_EQ ((float) slider->getValueFromText (slider->getTextFromValue (0.25)), 0.25f);
    // Text is in plain units: 80 of 0..100 % is 0.8 on the slider.
    EXPECT_FLOAT_EQ ((float) slider->getValueFromText ("80"), 0.8f);
    EXPECT_DOUBLE_EQ (slider->getValueFromText ("loud"), 0.4);
    EXPECT_DOUBLE_EQ (slider->getValueFromText (""), 0.4);
}

//==============================================================================
namespace
{
    /** The value after one wheel event passed up from the slider's value box (as a knob's box sends it). */
    double wheelOnce (SliderFixture& f, BetterSlider& slider, float deltaY, Mods mods = {}, bool smooth = false, bool reversed = false)
    {
        slider.mouseWheelMove (f.mouse.event (slider, { 30, 10 }, mods, SliderFixture::valueBox (slider)),
                               SyntheticMouse::wheel (deltaY, smooth, reversed));
        return slider.getValue();
    }
}

TEST_F (BetterSliderTest, ContinuousWheelMovesByTheWheelStepShiftATenth)
{
    auto slider = makeSlider (drive, juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    // Set after binding, which gives the slider a wheel step of its own from the parameter.
    slider->setWheelStep (0.05);
    // The move expected for a wheel delta of 0.5: 0.5 * 2 * 256 / 120 is about 2.133 wheel steps,
    // times 0.05 is about 0.1067. From 0.5 the slider goes to about 0.6067, or with Shift to about
    // 0.5107.
    const double full = 0.5 * 2.0 * 256.0 / 120.0 * 0.05;

    struct Case
    {
        const char* name;
        int mods;
        double moves;
    };
    // Ctrl cancels the fine movement of Shift. The drive entry has no snap points, so Ctrl does
    // not make the wheel step here either.
    for (const auto& c : { Case { "plain", 0, full }, Case { "Shift", Mods::shiftModifier, full * 0.1 },
                           Case { "Ctrl+Shift", Mods::shiftModifier | Mods::ctrlModifier, full } })
    {
        SCOPED_TRACE (c.name);
        slider->setValue (0.5);
        EXPECT_NEAR (wheelOnce (*this, *slider, 0.5f, Mods (c.mods)), 0.5 + c.moves, 1e-9);
        // Starts where the line before left the slider, so up and down by the same amount must
        // cancel out.
        EXPECT_NEAR (wheelOnce (*this, *slider, -0.5f, Mods (c.mods)), 0.5, 1e-9);
    }

    // setVuScale is the same setting.
    slider->setVuScale (0.1);
    EXPECT_EQ (slider->getWheelStep(), 0.1);
    // At the top of the range a further notch up is held at the maximum.
    slider->setValue (1.0);
    EXPECT_EQ (wheelOnce (*this, *slider, 0.5f), 1.0);
}

TEST_F (BetterSliderTest, SteppedSliderWheelsOneIntervalAndIgnoresSmoothEvents)
{
    auto slider = makeSlider (mode, juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    slider->setValue (0.5);
    // The size of the delta does not count for a stepped parameter, just its sign: 0.1 goes up one
    // interval of 0.25, and -3.0 comes down by one as well.
    EXPECT_DOUBLE_EQ (wheelOnce (*this, *slider, 0.1f), 0.75);
    EXPECT_DOUBLE_EQ (wheelOnce (*this, *slider, -3.0f), 0.5);
    // A smooth event would otherwise move a whole interval for each of its many small deltas.
    EXPECT_DOUBLE_EQ (wheelOnce (*this, *slider, 0.1f, {}, true), 0.5);
}

TEST_F (BetterSliderTest, VerticalDragKnobTakesTheWheelOnlyThroughItsValueBox)
{
    for (auto style : { juce::Slider::RotaryVerticalDrag, juce::Slider::LinearBarVertical })
    {
        SCOPED_TRACE ((int) style);
        auto slider = makeSlider (drive, style, juce::Slider::TextBoxBelow);
        auto* box = valueBox (*slider);
        // Stops the test here, since without a box the second event below would not come from one.
        ASSERT_NE (box, nullptr);
        slider->setValue (0.5);

        // Same position and delta as the second event; they differ just in the component the event
        // comes from, first the slider itself and then its box.
        slider->mouseWheelMove (mouse.event (*slider, { 30, 10 }), SyntheticMouse::wheel (0.5f));
        EXPECT_EQ (slider->getValue(), 0.5);
        slider->mouseWheelMove (mouse.event (*slider, { 30, 10 }, {}, box), SyntheticMouse::wheel (0.5f));
        EXPECT_GT (slider->getValue(), 0.5);
    }
}

TEST_F (BetterSliderTest, WheelStepsBySnapPointsInStepwiseMode)
{
    struct Case
    {
        const char* name;
        double from;
        float deltaY;
        double to;
    };
    // The wheel looks for the next snap point in its direction from the current value and does not
    // round first. From 0.45 a notch up gives 0.5; rounding to 0.5 before stepping would have
    // skipped on to 0.75.
    for (const auto& c : { Case { "between, up: the nearer one above", 0.3, 0.2f, 0.5 },
                           Case { "between, down: the one below", 0.3, -0.2f, 0.25 },
                           Case { "close below a point, up: that point", 0.45, 0.2f, 0.5 },
                           Case { "close above a point, down: that point", 0.55, -0.2f, 0.5 },
                           Case { "on a point, up: the next", 0.5, 0.2f, 0.75 },
                           Case { "on the last, up: stays", 1.0, 0.2f, 1.0 },
                           Case { "on the first, down: stays", 0.0, -0.2f, 0.0 } })
    {
        SCOPED_TRACE (c.name);
        auto slider = makeSlider (mix, juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
        slider->setValue (c.from);
        // Ctrl turns on stepping here, because makeSlider leaves the slider in continuous mode.
        EXPECT_DOUBLE_EQ (wheelOnce (*this, *slider, c.deltaY, Mods::ctrlModifier), c.to);
    }

    // Stepped mode steps without Ctrl, and Ctrl frees the wheel there.
    auto slider = makeSlider (mix, juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    slider->setSteppedMode (true);
    slider->setValue (0.3);
    EXPECT_DOUBLE_EQ (wheelOnce (*this, *slider, 0.2f), 0.5);
    // Goes on from 0.5, where a step would land on 0.75; a free move ends elsewhere.
    EXPECT_GT (std::abs (wheelOnce (*this, *slider, 0.2f, Mods::ctrlModifier) - 0.75), 0.01);
}

TEST_F (BetterSliderTest, WheelUpTurnsTheKnobUpButOverAnInvertedParameterInSteppedModeTheWheelReverses)
{
    struct Case
    {
        int index;
        double from; // on a snap point where the parameter has them
        bool stepped;
        int mods;
        int direction; // of the knob for one notch up
    };
    const int ctrl = Mods::ctrlModifier;
    // The inverted parameter's snap points 1, 34, 67, 100 ms sit at 1, 2/3, 1/3 and 0 on the knob: they are
    // stepped in that order, and stepped mode reverses the wheel.
    const double at67ms = list.getParameter (release).valueToNormalised (67.0);
    // Only the inverted entry changes direction with mode and Ctrl. For the others a notch up is
    // always a move up. The five-step entry is tried without Ctrl alone.
    const Case cases[] = {
        { release, at67ms, false, 0, +1 },    // continuous
        { release, at67ms, false, ctrl, -1 }, // snap point after 67 ms: 100 ms
        { release, at67ms, true, 0, +1 },     // reversed: the snap point before, 34 ms
        { release, at67ms, true, ctrl, -1 },  // continuous, reversed
        { mix, 0.5, false, 0, +1 },   { mix, 0.5, false, ctrl, +1 },   { mix, 0.5, true, 0, +1 },   { mix, 0.5, true, ctrl, +1 },
        { drive, 0.5, false, 0, +1 }, { drive, 0.5, false, ctrl, +1 }, { drive, 0.5, true, 0, +1 }, { drive, 0.5, true, ctrl, +1 },
        { mode, 0.5, false, 0, +1 },  { mode, 0.5, true, 0, +1 },
    };
    // Each case runs again with the event marked as reversed, which must turn the expected
    // direction round whatever the mode.
    for (const auto& c : cases)
        for (bool reversed : { false, true })
        {
            SCOPED_TRACE (juce::String (c.index) + (c.stepped ? " stepped" : " continuous") + (c.mods != 0 ? " Ctrl" : "")
                          + (reversed ? " reversed" : ""));
            auto slider = makeSlider (c.index, juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
            slider->setSteppedMode (c.stepped);
            slider->setValue (c.from);
            // Read back rather than taken from the table, so that the comparison starts from the
            // value the slider really holds.
            const double from = slider->getValue();
            const double after = wheelOnce (*this, *slider, 0.2f, Mods (c.mods), false, reversed);
            // Reduces the move to its sign. No case expects 0, so a slider that stays put fails.
            EXPECT_EQ (after > from ? +1 : after < from ? -1 : 0, reversed ? -c.direction : c.direction);
        }

    // Stepping lands on the neighbouring snap points exactly.
    auto slider = makeSlider (release, juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    slider->setSteppedMode (true);
    slider->setValue (at67ms);
    // The three events follow on from one another: 67 ms up to 34 ms (2/3 on the knob), back down
    // to 67 ms (1/3), then down to 100 ms (0).
    EXPECT_FLOAT_EQ ((float) wheelOnce (*this, *slider, 0.2f), list.getParameter (release).valueToNormalised (34.0));
    EXPECT_FLOAT_EQ ((float) wheelOnce (*this, *slider, -0.2f), (float) at67ms);
    EXPECT_FLOAT_EQ ((float) wheelOnce (*this, *slider, -0.2f), 0.0f);
}

TEST_F (BetterSliderTest, AWheelStepOnABarIsOneChangeInOneGestureAndIgnoresThePointer)
{
    auto slider = makeSlider (drive, juce::Slider::LinearBarVertical, juce::Slider::TextBoxBelow);
    slider->setWheelStep (0.05);
    auto* box = valueBox (*slider);
    ASSERT_NE (box, nullptr);
    slider->setValue (0.5);
    Recorder recorder;
    slider->addListener (&recorder);

    // A real wheel over the bar's box reaches the slider twice, with one time: passed up, and as the box's
    // mouse listener. The pointer is near the bottom of the bar, far from the value.
    auto passedUp = mouse.event (*slider, { 100, 38 }, {}, box);
    // A copy of the first event with the box as its component instead of the slider. The event
    // time is kept, as that is what shows the two to be one turn of the wheel.
    const auto asListener = juce::MouseEvent (passedUp.source, passedUp.position, passedUp.mods, passedUp.pressure, passedUp.orientation,
                                              passedUp.rotation, passedUp.tiltX, passedUp.tiltY, box, box, passedUp.eventTime,
                                              passedUp.mouseDownPosition, passedUp.mouseDownTime, 1, false);
    slider->mouseWheelMove (passedUp, SyntheticMouse::wheel (0.5f));
    slider->mouseWheelMove (asListener, SyntheticMouse::wheel (0.5f));

    // Two changes here would mean the same notch was counted twice. The one expected is about
    // 0.6067, reckoned from the old value; the pointer at y = 38 of 40 plays no part.
    ASSERT_EQ (recorder.values.size(), 1u);
    EXPECT_NEAR (recorder.values[0], 0.5 + 0.5 * 2.0 * 256.0 / 120.0 * 0.05, 1e-9);
    EXPECT_EQ (recorder.starts, 1);
    EXPECT_EQ (recorder.ends, 1);

    // A step that moves nothing is no gesture at all.
    slider->setValue (1.0, juce::dontSendNotification);
    slider->mouseWheelMove (mouse.event (*slider, { 100, 38 }, {}, box), SyntheticMouse::wheel (0.5f));
    EXPECT_EQ (recorder.starts, 1);
    // The recorder is declared after the slider and so is destroyed before it; left registered, it
    // would be a dangling listener.
    slider->removeListener (&recorder);
}

TEST_F (BetterSliderTest, ScaleReachesTheRulerAndRefreshRereadsTheParameter)
{
    auto slider = makeSlider (mix, juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    // The text box below is 20 high, which leaves 60 x 60 of the 60 x 80 for the ruler.
    slider->setSize (60, 80);
    EXPECT_EQ (slider->getRuler().getBounds(), juce::Rectangle<int> (0, 0, 60, 60));
    slider->setScale (1.5f);
    EXPECT_EQ (slider->getScale(), 1.5f);
    EXPECT_EQ (slider->getRuler().getScale(), 1.5f);

    auto& p = list.getParameter (mix);
    // Changed behind the slider's back, then fetched by refreshFromParameter: 20, 80 and 60 of
    // 0..100 become 0.2, 0.8 and 0.6.
    p.setLimitedRange (20.0, 80.0, 0.0, 0);
    p.setValue (60.0, true);
    slider->refreshFromParameter();
    EXPECT_FLOAT_EQ ((float) slider->getMinimum(), 0.2f);
    EXPECT_FLOAT_EQ ((float) slider->getMaximum(), 0.8f);
    EXPECT_FLOAT_EQ ((float) slider->getValue(), 0.6f);
}
