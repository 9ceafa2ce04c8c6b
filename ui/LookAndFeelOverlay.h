#pragma once

#include "ui/ScalableLookAndFeel.h"

/** The light look of the overlay panels (preset dialogs, renaming, sharing, settings, help, banners): light
    bevelled buttons and combo boxes (drawButtonShape), round tick boxes, light text fields, framed labels,
    white tooltips, alert boxes with a grey title band, and a document-window title bar with a drawn close
    cross. While an editor is open this look is the process-wide default, so every font without a typeface of
    its own is set in the embedded Regular face.

    The constructor applies its 98-entry colour table; sizes follow `scale`. Message thread only. */
class LookAndFeelOverlay : public juce::ScalableLookAndFeel
{
public:
    LookAndFeelOverlay();

    juce::Typeface::Ptr getTypefaceForFont (const juce::Font&) override;
    /** A black shadow of radius int(1.5 x scale), no offset. */
    std::unique_ptr<juce::DropShadower> createDropShadowerForComponent (juce::Component&) override;

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool isHighlighted, bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void changeToggleButtonWidthToFitText (juce::ToggleButton&) override;
    /** A round radio-style box; ticked shows a black dot. Drawn at half opacity when not enabled. */
    void drawTickBox (juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled, bool isHighlighted,
                      bool isDown) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int width, int height, juce::TextEditor&) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                          const juce::String& button2, const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override { return 0; }
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowMessageFont() override;
    juce::Font getAlertWindowFont() override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuUpDownArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                    int& idealHeight) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH,
                       juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Label* createComboBoxTextBox (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawLabel (juce::Graphics&, juce::Label&) override;
    juce::Font getLabelFont (juce::Label&) override;

    /** An inset box: the value is not drawn. */
    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;

    void drawDocumentWindowTitleBar (juce::DocumentWindow&, juce::Graphics&, int width, int height, int titleSpaceX, int titleSpaceW,
                                     const juce::Image* icon, bool drawTitleTextOnLeft) override;
    /** Only a close button ("close", a cross of two strokes); no other buttons. */
    juce::Button* createDocumentWindowButton (int buttonType) override;
    void positionDocumentWindowButtons (juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW, int titleBarH,
                                        juce::Button* minimiseButton, juce::Button* maximiseButton, juce::Button* closeButton,
                                        bool positionTitleBarButtonsOnLeft) override;

    /** The tip's layout size, placed trunc(10.5 x scale) below and right of the mouse and moved inside the
        parent area. */
    juce::Rectangle<int> getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea) override;
    void drawTooltip (juce::Graphics&, const juce::String& text, int width, int height) override;

    //==============================================================================
    /** The look's own font: Regular at 14 x scale. */
    virtual juce::Font getFont();

    /** The light bevelled shape of buttons, combo boxes and check boxes: two faint shadows (one while down,
        which also makes it a pixel taller), a white rim and a grey gradient face; half opacity when not
        enabled. */
    virtual void drawButtonShape (juce::Graphics&, float x, float y, float width, float height, bool isHighlighted, bool isDown,
                                  bool isEnabled);

    /** One popup menu item in JUCE's older form (size only, an image for the icon), drawn with this look's
        popup colours. Nothing in the product calls it; popup menus use drawPopupMenuItem. */
    virtual void drawMenuItem (juce::Graphics&, int width, int height, bool isSeparator, bool isActive, bool isHighlighted, bool isTicked,
                               bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText, juce::Image* image,
                               const juce::Colour* textColour);

protected:
    /** The second colour table of the text-field looks: light editors with darker text, light sliders, black
        alert text; editorText and labelText vary between them. */
    void applyTextFieldColours (juce::Colour editorText, juce::Colour labelText);

    /** The button caption in font: a white pass one pixel below the text in the on- or off-colour (alpha x 0.5
        when disabled), both one pixel lower while down. */
    void drawButtonCaption (juce::Graphics&, juce::TextButton&, const juce::Font&, bool isDown);

    /** The framed label text of the overlay and text-field looks: the text in font (alpha x 0.5 when disabled,
        or black when blackText), at most height / font height lines, then a 1-pixel frame: black, or the
        outline colour while the label is being edited. */
    void drawFramedLabel (juce::Graphics&, juce::Label&, const juce::Font&, float minimumHorizontalScale, bool fillBackground, bool blackText);

    /** The tooltip text: top-left, Regular 14 x scale, balanced lines at most int(300.5 x scale) wide. */
    juce::TextLayout layoutTooltip (const juce::String& text, juce::Colour colour) const;
};
