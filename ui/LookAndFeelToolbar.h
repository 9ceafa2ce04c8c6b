#pragma once

#include "ui/ScalableLookAndFeel.h"

#include <array>

/** The dark, bevelled look of the editor's header toolbar: buttons, toggles and combo boxes share one
    bevelled body (drawToolbarButtonShape) built from a single base colour; labels are text over their
    background; popup menus are dark with light edges; tooltips are white with centred text and open below and
    to the right of the mouse.

    The constructor applies 98 colour settings in JUCE's standard colour order: the values of JUCE's
    LookAndFeel_V2 except 27 of the toolbar's own (getColourTable). Sizes follow `scale` where noted.
    Message thread only. */
class LookAndFeelToolbar : public juce::ScalableLookAndFeel
{
public:
    struct ColourSetting
    {
        int colourId;
        juce::uint32 argb;
    };

    LookAndFeelToolbar();

    /** The settings the constructor applies, in order; built once per process. */
    static const std::array<ColourSetting, 98>& getColourTable();

    /** The bevelled body: a dark rim, a highlight and the face, three rounded rectangles with corner 2 x scale
        and vertical gradients of base colour brightnesses (x 0.7 again while down; rim at half alpha and faces
        at half brightness when disabled). The gradients' points are absolute: y 1 .. height - 1 and so on. */
    void drawToolbarButtonShape (juce::Graphics&, float x, float y, float width, float height, bool isDown, bool isEnabled,
                                 juce::Colour baseColour);

    /** The tooltip text: centred, Regular at 13 x scale in colour, balanced lines at most int(360.5 x scale)
        wide. */
    juce::TextLayout layoutTooltipText (const juce::String& text, juce::Colour colour) const;

    //==============================================================================
    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    void drawTickBox (juce::Graphics&, juce::Component&, float, float, float, float, bool, bool, bool, bool) override {}

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive, bool isHighlighted,
                            bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;

    /** The bevelled body, never pressed; also copies the box's popup background into this look, so the menu
        the box opens shows it. */
    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    /** Below and right of the mouse by trunc(10.5 x scale), whatever the parent area. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    //==============================================================================
    /** The look's own font: Regular at 14 pixels, not scaled. */
    virtual juce::Font getFont();

protected:
    /** The body of the toggle looks, at half opacity when the button is disabled. */
    void drawToggleBody (juce::Graphics&, juce::ToggleButton&, bool pressed, float opacity);

    /** The shadowed, centred button text: shadow into (2, t + 1, w - 2, h - 2t), text in the on- or off-colour
        (alpha x 0.5 when disabled) into (1, t, w - 2, h - 2t), t = min(4, round(0.3 h)); both x opacity. */
    void drawShadowedButtonText (juce::Graphics&, juce::Button&, juce::Colour shadow, float opacity);

private:
    void drawShape (juce::Graphics&, juce::Rectangle<float> area, bool isDown, bool isEnabled, juce::Colour baseColour, float opacity);
};
