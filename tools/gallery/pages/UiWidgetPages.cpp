// Gallery pages of the UI foundation's scalable components, parameter-bound sliders, small widgets and the
// embedded artwork they draw.
#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "framework/Parameter.h"
#include "tools/gallery/Gallery.h"
#include "ui/Background.h"
#include "ui/BetterTextEditor.h"
#include "ui/ComboSlider.h"
#include "ui/EmbeddedArtwork.h"
#include "ui/LEDComponent.h"
#include "ui/LookAndFeelCustom.h"
#include "ui/MouseToggleButton.h"
#include "ui/Palette.h"
#include "ui/RotaryVUSlider2.h"

namespace
{
    /** The parameters the sliders on these pages are bound to; they outlive the sheets. */
    struct Parameters
    {
        // The range is symmetrical around 0 dB, so a normalised 0.5 is the middle of the knob and
        // also 0 dB.
        DecibelParameter gain { "Gain", "Gain", "dB", -12.0, 12.0, 0.0 };
        Parameter width { "Width", "Width", "%", 0.0, 200.0, 100.0, 0 };
        // The three names belong to the steps 0, 1 and 2, so names and range have to change
        // together. A normalised 0.5 is step 1 and 1.0 is step 2.
        DiscreteParameter quality { "Quality", "Quality", "", 0, 2, 1, "Eco|Precise|Insane" };
        // The empty braces only fill the argument before the flag, which turns the direction
        // round.
        Parameter inverted { "Release", "Release", "ms", 1.0, 100.0, 20.0, 0, {}, Parameter::inverted };
    };

    // Finishes any slider type and returns it as that type, so ringKnob() can still reach the
    // ring's own methods. Text box sizes are cut to whole pixels: 64 x 20 at scale 1, and 96 x 30
    // at scale 1.5, from 96.75 and 30.75.
    template <typename SliderType>
    std::unique_ptr<SliderType> bound (std::unique_ptr<SliderType> slider, Parameter& p, float value, float scale,
                                       juce::Slider::SliderStyle style, bool textBox)
    {
        // The value is set before the slider is attached, so the slider finds it when it binds.
        // The pages reuse one parameter for several sliders with different values, and so rely on
        // a slider keeping the value it was bound with.
        p.setNormalisedValue (value, true, 0);
        slider->setSliderStyle (style);
        // The editor sizes text boxes for the UI scale.
        slider->setTextBoxStyle (textBox ? juce::Slider::TextBoxBelow : juce::Slider::NoTextBox, false, (int) (64.5f * scale),
                                 (int) (20.5f * scale));
        // The slider gets a plain pointer and does not own the parameter.
        slider->setParameter (&p, -1);
        slider->setScale (scale);
        return slider;
    }

    std::unique_ptr<BetterSlider> knob (Parameter& p, float value, float scale, bool textBox = true)
    {
        return bound (std::make_unique<BetterSlider> ("Gain"), p, value, scale, juce::Slider::RotaryVerticalDrag, textBox);
    }

    // The text box is switched on because the look draws a bar as its text alone. The name is
    // empty.
    std::unique_ptr<BetterSlider> bar (Parameter& p, float value, float scale)
    {
        return bound (std::make_unique<BetterSlider> (juce::String()), p, value, scale, juce::Slider::LinearBarVertical, true);
    }

    // Adds the level ring to a bound knob. The knob's value and the ring's levels are independent:
    // value moves the knob, while low and high set where the ring begins and ends. The ring type
    // needs a default constructor and the three setters used here.
    template <typename RingType>
    std::unique_ptr<RingType> ringKnob (Parameter& p, float value, float scale, float low, float high, juce::Colour colour,
                                        float thickness = 1.0f)
    {
        auto slider = bound (std::make_unique<RingType>(), p, value, scale, juce::Slider::RotaryVerticalDrag, true);
        slider->setVuColour (colour);
        slider->setRingThickness (thickness);
        slider->setLevels (low, high);
        return slider;
    }

    // Shows the parameter-bound sliders from the plain knob to the ring knobs, then the ruler. The
    // sliders take their scale from bound(), separately from the look and the sheet, so a slider
    // made without that helper must be given the scale itself.
    const gallery::Registration sliders ("ui", "BetterSlider_knobs_and_bars", [] (float scale)
    {
        // Declared before the sheet: locals are destroyed in reverse order, so the sliders are
        // gone before the parameters they point to.
        Parameters parameters;
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);

        sheet.addRow ("Knobs bound to a parameter (text box below)");
        sheet.add ("gain, minimum", knob (parameters.gain, 0.0f, scale), 80, 90);
        sheet.add ("gain, 0 dB", knob (parameters.gain, 0.5f, scale), 80, 90);
        // The range spans 24 dB, so 0.875 gives -12 + 0.875 * 24 = +9 dB. By the same sum the gain
        // bar's 0.7 further down is +4.8 dB.
        sheet.add ("gain, +9 dB", knob (parameters.gain, 0.875f, scale), 80, 90);
        sheet.add ("gain, maximum", knob (parameters.gain, 1.0f, scale), 80, 90);
        sheet.add ("stepped (3 steps)", knob (parameters.quality, 0.5f, scale), 80, 90);
        sheet.add ("inverted parameter", knob (parameters.inverted, 0.3f, scale), 80, 90);
        // Kept in a variable because it is changed after binding. Once moved into the sheet, it
        // may no longer be used through this name.
        auto disabled = knob (parameters.width, 0.6f, scale);
        disabled->setEnabled (false);
        sheet.add ("disabled", std::move (disabled), 80, 90);
        sheet.add ("no text box", knob (parameters.width, 0.25f, scale, false), 70, 70);
        auto marked = knob (parameters.gain, 0.5f, scale);
        marked->setShowMarker (true);
        marked->setMarkerPosition (0.8f);
        sheet.add ("marker at 0.8 (unused)", std::move (marked), 80, 90);

        sheet.addRow ("Vertical bars (text only, as the look draws bars)");
        sheet.add ("gain", bar (parameters.gain, 0.7f, scale), 60, 24);
        sheet.add ("width", bar (parameters.width, 0.42f, scale), 60, 24);
        sheet.add ("quality", bar (parameters.quality, 1.0f, scale), 60, 24);

        sheet.addRow ("Level rings: RotaryVUSlider (264 degrees, over the knob)");
        sheet.add ("0 .. 0.6", ringKnob<RotaryVUSlider> (parameters.gain, 0.5f, scale, 0.0f, 0.6f, Palette::skyBlue), 80, 90);
        sheet.add ("0.2 .. 0.9, red", ringKnob<RotaryVUSlider> (parameters.gain, 0.5f, scale, 0.2f, 0.9f, juce::Colours::red), 80, 90);
        sheet.add ("0 .. 1, thickness 0.55", ringKnob<RotaryVUSlider> (parameters.gain, 0.3f, scale, 0.0f, 1.0f, Palette::skyBlue, 0.55f), 80, 90);
        // With low equal to high the ring has no length, whatever its colour and thickness.
        sheet.add ("equal levels: no ring", ringKnob<RotaryVUSlider> (parameters.gain, 0.3f, scale, 0.4f, 0.4f, Palette::skyBlue), 80, 90);

        sheet.addRow ("Level rings: RotaryVUSlider2 (the product's knob: 280 degrees, under the text box)");
        // The tuples must all have the same types to form one list, so each level and thickness
        // needs its f suffix, even 0.0f and 1.0f.
        for (auto [low, high, thickness, caption] : { std::tuple { 0.0f, 0.3f, 0.55f, "0 .. 0.3" }, std::tuple { 0.0f, 0.75f, 0.55f, "0 .. 0.75" },
                                                      std::tuple { 0.0f, 1.0f, 0.55f, "0 .. 1" }, std::tuple { 0.25f, 0.6f, 1.0f, "0.25 .. 0.6, thickness 1" } })
        {
            auto ring = ringKnob<RotaryVUSlider2> (parameters.gain, 0.65f, scale, low, high, Palette::skyBlue, thickness);
            ring->setColour (juce::Slider::rotarySliderFillColourId, Palette::white);
            // This ring runs beneath the text box, so a filled box would hide part of it. A colour
            // set on the component takes precedence over the look's.
            ring->setColour (juce::Slider::textBoxBackgroundColourId, Palette::transparent);
            sheet.add (caption, std::move (ring), 70, 90);
        }

        sheet.addRow ("Rotary ruler (not shown in the product), with a marker at 0.3");
        for (int mode : { 0, 1, 2 })
            sheet.addPainter ("colour mode " + juce::String (mode), 90, 90, [mode, scale] (juce::Graphics& g, juce::Rectangle<int> area)
            {
                // The ruler lives only while the cell is painted. It has no parent, so it gets its
                // bounds, scale and settings here before paint() is called directly.
                RotaryRuler ruler;
                // paint() works in the component's own coordinates, so the bounds start at 0, 0
                // and the origin is moved to the cell instead.
                ruler.setBounds (area.withZeroOrigin());
                ruler.setScale (scale);
                ruler.setColourMode (mode);
                ruler.setMarker (0.3f);
                g.setOrigin (area.getPosition());
                ruler.paint (g);
            });
        sheet.addPainter ("2 intervals", 90, 90, [scale] (juce::Graphics& g, juce::Rectangle<int> area)
        {
            RotaryRuler ruler;
            ruler.setBounds (area.withZeroOrigin());
            ruler.setScale (scale);
            ruler.setTickCount (2);
            g.setOrigin (area.getPosition());
            ruler.paint (g);
        });

        return sheet.render (lookAndFeel);
    });

    // Makes a lamp with a scale of its own. That lets a cell use another scale than the sheet, as
    // the one at 1.1 does.
    std::unique_ptr<LEDComponent> led (float scale, int colour, float brightness)
    {
        auto lamp = std::make_unique<LEDComponent>();
        lamp->scale = scale;
        lamp->setColourIndex (colour);
        lamp->setBrightness (brightness);
        return lamp;
    }

    /** Fills an embedded outline fitted into the area. */
    void paintOutline (juce::Graphics& g, juce::Rectangle<int> area, const char* resource, juce::Colour colour)
    {
        const auto path = EmbeddedArtwork::getPath (resource);
        g.setColour (colour);
        // The transform is worked out from the path's own bounds, so the units of the outline do
        // not matter. Proportions are kept, and any space left over is split evenly around the
        // shape.
        g.fillPath (path, path.getTransformToScaleToFit (area.toFloat(), true, juce::Justification::centred));
    }

    // Shows the small widgets first as components and then the artwork behind them, so a fault in
    // a lamp can be told apart from one in its filmstrip.
    const gallery::Registration widgets ("ui", "Widgets_LED_combo_text_mouse", [] (float scale)
    {
        LookAndFeelCustom lookAndFeel;
        lookAndFeel.scale = scale;
        gallery::Sheet sheet (scale);

        sheet.addRow ("LED: unlit, then each colour lit fully, then red at half brightness");
        sheet.add ("unlit", led (scale, 0, 0.0f), 26, 26);
        for (const auto* name : { "green", "red", "blue", "amber", "violet" })
        {
            // The position in this list is used as the colour index, green being 0 and violet 4.
            // The order therefore has to match the lamp's indexes, and a name absent from this
            // list would give -1.
            const int index = juce::StringArray { "green", "red", "blue", "amber", "violet" }.indexOf (name);
            sheet.add (name, led (scale, index, 1.0f), 40, 26);
        }
        sheet.add ("red, 0.5", led (scale, LEDComponent::red, 0.5f), 40, 26);
        // Uses 1.1 whatever the sheet's scale is, and the cell is expected to stay empty.
        sheet.add ("at 1.1: nothing", led (1.1f, LEDComponent::red, 1.0f), 60, 26);

        sheet.addRow ("Combo slider, text editor");
        auto combo = std::make_unique<ComboSlider>();
        combo->addItemList ({ "7\"", "10\"", "12\"" }, 1);
        // This counts from 0 while the IDs above count from 1, so index 2 is the 12" entry, whose
        // ID is 3.
        combo->setSelectedItemIndex (2, juce::dontSendNotification);
        combo->setJustificationType (juce::Justification::centred);
        sheet.add ("combo slider", std::move (combo), 90, 26);
        auto editor = std::make_unique<BetterTextEditor> ("name");
        editor->setText ("My preset", false);
        sheet.add ("text editor", std::move (editor), 150, 26);

        sheet.addRow ("Mouse toggle (on a light overlay)");
        for (bool on : { true, false })
            sheet.addPainter (on ? "on: Continuous | Stepped" : "off: Stepped | Continuous", 300, 60,
                              [on] (juce::Graphics& g, juce::Rectangle<int> area)
            {
                MouseToggleButton toggle;
                toggle.setBounds (area.withZeroOrigin());
                toggle.setToggleState (on, juce::dontSendNotification);
                g.setColour (juce::Colour (0xffd8d8d8));
                // Filled before the origin moves, because area is still in the sheet's
                // coordinates. After the move the cell's offset would be added twice.
                g.fillRect (area);
                g.setOrigin (area.getPosition());
                // The two flags are highlighted and down, so the toggle is drawn at rest.
                toggle.paintButton (g, false, false);
            });

        sheet.addRow ("Artwork: LED filmstrip for this scale, magnified 3x");
        // The width is six frames of 3 * 26 = 78 plus five gaps of 4: 468 + 20 = 488. This fits
        // exactly when a frame measures 26.
        sheet.addPainter ("frames 0 .. 5", 6 * 3 * 26 + 20, 3 * 26, [scale] (juce::Graphics& g, juce::Rectangle<int> area)
        {
            int n = 0;
            // The call also fills in n, the edge of one square frame in the strip that goes with
            // this scale.
            const char* resource = LEDComponent::getResourceName (scale, n);
            const auto strip = EmbeddedArtwork::getImage (resource);
            // Low quality keeps the enlarged pixels sharp instead of blending them.
            g.setImageResamplingQuality (juce::Graphics::lowResamplingQuality);
            // Frames lie below each other in the strip and are drawn side by side. With n = 26,
            // frame 2 is read from y = 52 and drawn 2 * 82 = 164 from the left.
            for (int frame = 0; frame < 6; ++frame)
                g.drawImage (strip, area.getX() + frame * (3 * n + 4), area.getY(), 3 * n, 3 * n, 0, frame * n, n, n);
        });

        sheet.addRow ("Artwork: outlines");
        sheet.addPainter ("logo mark", 86, 70, [] (juce::Graphics& g, juce::Rectangle<int> area) { paintOutline (g, area, "logomark_path", juce::Colour (0xfff0f0f0)); });
        sheet.addPainter ("title line", 302, 42, [] (juce::Graphics& g, juce::Rectangle<int> area) { paintOutline (g, area, "titleline_path", juce::Colour (0xfff0f0f0)); });
        sheet.addPainter ("subtitle line", 304, 20, [] (juce::Graphics& g, juce::Rectangle<int> area) { paintOutline (g, area, "subtitleline_path", juce::Colour (0xffa0a0a0)); });
        sheet.addPainter ("mouse", 60, 100, [] (juce::Graphics& g, juce::Rectangle<int> area) { paintOutline (g, area, "mouseoutline_path", juce::Colour (0xffd0d0d0)); });

        return sheet.render (lookAndFeel);
    });

    // Renders a background without a sheet or a look, as the component fills the whole picture.
    // The flag picks which of the two sets is drawn.
    juce::Image renderBackground (float scale, bool second)
    {
        Background background;
        // The size is the unscaled 1096 x 664 times the scale, rounded: 1.25 gives 1370 x 830.
        background.setSize (juce::roundToInt (1096.0f * scale), juce::roundToInt (664.0f * scale));
        background.setScale (scale);
        background.setShowSecondBackground (second);
        // The size already includes the scale, so the snapshot factor stays at 1. Passing the
        // scale here would apply it twice.
        return background.createComponentSnapshot (background.getLocalBounds(), true, 1.0f);
    }

    const gallery::Registration backgroundFirst ("ui", "Background_first_set", [] (float scale) { return renderBackground (scale, false); });
    const gallery::Registration backgroundSecond ("ui", "Background_second_set", [] (float scale) { return renderBackground (scale, true); });
}
