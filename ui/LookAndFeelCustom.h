#pragma once

#include "ui/ScalableLookAndFeel.h"

#include <array>

/** Where the value arc of a rotary knob starts; passed to LookAndFeelCustom::drawRotaryBody as an int.
    Any other value draws no arc. */
enum ArcOrigin
{
    fromMinimum = 0, ///< from -140 degrees to the value
    fromMaximum = 1, ///< from +140 degrees to the value
    fromCentre = 2   ///< from 0 degrees (straight up) to the value
};

/** The product's main, dark look-and-feel: moulded text buttons, knobs, toggles, combo boxes, editable labels,
    slider text boxes and popup menus, every text in the embedded Open Sans faces and every size scaled by
    `scale` (truncated toward zero where a whole pixel is needed).

    The constructor applies the 98-entry colour table (getColourTable, JUCE's standard colour list order with
    the product's values); ids the table omits keep JUCE's V4 values. The drawings use the component's own
    colour for an id first, then this look-and-feel's. Message thread only. */
class LookAndFeelCustom : public juce::ScalableLookAndFeel
{
public:
    struct ColourSetting
    {
        int colourId;
        juce::uint32 argb;
    };

    LookAndFeelCustom();

    /** The colour settings in the order the constructor applies them; built once per process. */
    static const std::array<ColourSetting, 98>& getColourTable();

    //==============================================================================
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                               bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool) override {}

    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardItemHeight, int& idealWidth,
                                    int& idealHeight) override;
    void drawMenuBarBackground (juce::Graphics&, int width, int height, bool isMouseOverBar, juce::MenuBarComponent&) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    int getSliderThumbRadius (juce::Slider&) override;
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional, float rotaryStartAngle,
                           float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    void drawTabButtonText (juce::TabBarButton&, juce::Graphics&, bool isMouseOver, bool isMouseDown) override;

    //==============================================================================
    /** The knob: shadow, face sheen, track ring, value arc from arcOrigin (an ArcOrigin), pointer, rim sheen and
        the slider's name above the centre. x, y, width, height: the knob's area in the slider's coordinates.
        The slider's value is read as a proportion 0..1 (the product's knobs run on normalised values). */
    void drawRotaryBody (juce::Graphics&, int x, int y, int width, int height, juce::Slider&, int arcOrigin);

    /** The dark recessed background of panels and meters, drawn from the origin (x and y are ignored), dimmed
        to 30 % alpha when not enabled. */
    void drawRecessedPanel (juce::Graphics&, int x, int y, int width, int height, bool enabled);

    /** The face highlight (fillFace) and the 1-pixel rim light of a knob within area. */
    static void drawKnobSheen (juce::Graphics&, juce::Rectangle<float> area, bool fillFace);

    /** Per-channel a + b, saturating at 255; alpha min(255, int((alpha(a) + alpha(b)) / 255 x 255.996)). */
    static juce::Colour colourSum (juce::Colour a, juce::Colour b);
    /** Per-channel a - b, floored at 0; alpha int(max(0, alpha(a) - alpha(b)) / 255 x 255.996). */
    static juce::Colour colourDifference (juce::Colour a, juce::Colour b);

private:
    /** The component's own colour for the id when it holds one, else this look-and-feel's. */
    juce::Colour colourOf (const juce::Component& component, int colourId) const
    {
        return component.isColourSpecified (colourId) ? component.findColour (colourId) : findColour (colourId);
    }

    /** v x scale truncated toward zero. */
    int scaledInt (float v) const { return (int) (v * scale); }
};
