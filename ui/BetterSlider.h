#pragma once

#include "ui/ParamManagerComponent.h"
#include "ui/RotaryRuler.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The product's knob and fader: a juce::Slider bound to one Parameter and running on its normalised value
    (0..1, within the parameter's limited range).

    - Binding takes the parameter's limited range (inverted parameters the right way round), its steps
      (interval 1 / (steps - 1); continuous parameters get interval 0 and an editable text box), its value,
      its wheel step, and its default as the double-click and Alt-click value.
    - Dragging snaps to the parameter's snap points in continuous mode while Ctrl or the right button is
      held; in stepped mode (`setSteppedMode`, the user's increment setting) a plain drag snaps and Ctrl or
      the right button frees it.
    - The wheel (vertical delta only) moves by the wheel step (a tenth with Shift alone), by one interval on
      a stepped slider, or, in stepwise mode (stepped mode XOR Ctrl) on a parameter with snap points, to the
      next snap point in the wheel's direction, taking the snap points in the order the parameter lists them.
      Up means towards the slider's maximum, or the next snap point; over an inverted parameter in stepped
      mode the direction reverses, and a wheel the system reverses turns it once more. Each wheel step is
      exactly one value change inside one drag-started / drag-ended pair (one host gesture, one undo entry);
      the pointer's position plays no part.
      Vertical-drag knobs and vertical bars take the wheel only through their value box, so a wheel over the
      knob itself does nothing.
    - Texts are the parameter's value with its unit; a text the parameter cannot read keeps the value.
      Without a parameter: two decimals, no snapping, continuous wheel.

    The body is painted over the slider's children (its text box), from a cached image. The owner sets the
    drag settings of juce::Slider, `setSteppedMode` and `setScale`. Message thread only. */
class BetterSlider : public juce::Slider, public ParamManagerComponent
{
public:
    explicit BetterSlider (const juce::String& name);
    ~BetterSlider() override;

    /** Binds p (see the class comment). A null p only stores the binding. */
    void setParameter (Parameter* p, int index) override;

    /** Re-reads range, value and default from the bound parameter, updates the text and repaints (after the
        parameter's range or default changed). */
    void refreshFromParameter();

    /** setValue (snapValue (value), notification): the editor pushes host-side changes this way. */
    void setValueSnapped (double value, juce::NotificationType notification);

    RotaryRuler& getRuler() noexcept { return ruler; }

    /** The normalised change per wheel unit of a continuous slider (binding sets the parameter's normalised
        interval). setVuScale is the same setter under the name the product editor uses for its knobs. */
    void setWheelStep (double step) noexcept { wheelStep = step; }
    void setVuScale (double step) noexcept { setWheelStep (step); }
    double getWheelStep() const noexcept { return wheelStep; }

    /** The user's "stepped" increment mode (see the class comment). */
    void setSteppedMode (bool stepped) noexcept { steppedMode = stepped; }
    bool isSteppedMode() const noexcept { return steppedMode; }

    /** Stores the UI scale (also in the ruler) and lays out again when it changed. */
    void setScale (float s);
    float getScale() const noexcept { return scale; }

    /** The rim marker at a proportion of the sweep, drawn over the body. No product control shows it. */
    void setShowMarker (bool shouldShow);
    void setMarkerPosition (float proportion);

    double snapValue (double attemptedValue, juce::Slider::DragMode) override;
    double getValueFromText (const juce::String&) override;
    juce::String getTextFromValue (double) override;

    void paint (juce::Graphics&) override {}
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    // A modifier pressed during a drag does not switch between velocity and linear dragging.
    void modifierKeysChanged (const juce::ModifierKeys&) override {}
    void visibilityChanged() override {}

protected:
    /** Height less the text box: the area the knob and its ruler take. */
    int getKnobHeight() const;
    /** The rim marker over the knob area (w x h), when shown. */
    void paintMarker (juce::Graphics&, int w, int h);

    RotaryRuler ruler;
    float scale = 1.0f;
    double wheelStep = 0.05;
    bool steppedMode = false;
    bool mouseIsDown = false;
    int lastModifiers = 0;
    bool showMarker = false;
    float markerPosition = 0.5f;

private:
    /** The target of one wheel event, or the current value when it moves nothing. */
    double wheelTarget (const juce::MouseEvent&, const juce::MouseWheelDetails&);

    juce::Time lastWheelTime;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterSlider)
};
