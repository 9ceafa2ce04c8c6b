/*
 * Draws a light look with grey gradients for JUCE's buttons, tick boxes, text fields, alerts,
 * menus, title bars and tooltips. The constructor loads a colour table into the look; the drawing
 * methods read some of those colours back through findColour or lookdraw::colourOf and use fixed
 * greys elsewhere. Buttons and combo boxes share drawButtonShape, labels go through
 * drawFramedLabel, and tooltips are measured and painted from the same layoutTooltip. Many lengths
 * are multiplied by the scale and cut to whole pixels, so (int) (10.5f * scale) is 10 at scale 1
 * and 21 at scale 2.
 */
#include "ui/LookAndFeelOverlay.h"

#include "ui/EmbeddedFonts.h"
#include "ui/LookDrawing.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>

namespace
{
    // One row of the table below. The colour is ARGB with alpha in the top byte, so 0x4c000000 is
    // black at about 30 percent.
    struct ColourSetting
    {
        int colourId;
        juce::uint32 argb;
    };

    // JUCE's standard colour list, in its order except for Label::textWhenEditingColourId.
    const ColourSetting colourTable[] = {
        { juce::TextButton::buttonColourId, 0xff111111 },
        { juce::TextButton::buttonOnColourId, 0xff111111 },
        { juce::TextButton::textColourOnId, 0xff111111 },
        { juce::TextButton::textColourOffId, 0xff111111 },
        { juce::ToggleButton::textColourId, 0xff000000 },
        { juce::TextEditor::backgroundColourId, 0xfff2f2f2 },
        { juce::TextEditor::textColourId, 0xff222222 },
        { juce::TextEditor::highlightColourId, 0x20000000 },
        { juce::TextEditor::highlightedTextColourId, 0xff000000 },
        { juce::TextEditor::outlineColourId, 0x00000000 },
        { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
        { juce::TextEditor::shadowColourId, 0x30000000 },
        { juce::CaretComponent::caretColourId, 0xff000000 },
        { juce::Label::backgroundColourId, 0x00000000 },
        { juce::Label::textColourId, 0xff000000 },
        { juce::Label::outlineColourId, 0x00000000 },
        { juce::ScrollBar::backgroundColourId, 0x00000000 },
        { juce::ScrollBar::thumbColourId, 0xaa222222 },
        { juce::TreeView::linesColourId, 0x4c000000 },
        { juce::TreeView::backgroundColourId, 0x00000000 },
        { juce::TreeView::dragAndDropIndicatorColourId, 0x80ff0000 },
        { juce::PopupMenu::backgroundColourId, 0xff383838 },
        { juce::PopupMenu::textColourId, 0xffffffff },
        { juce::PopupMenu::headerTextColourId, 0x66ffffff },
        { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
        { juce::PopupMenu::highlightedBackgroundColourId, 0x99222222 },
        { juce::ComboBox::buttonColourId, 0xffbbbbff },
        { juce::ComboBox::outlineColourId, 0x00000000 },
        { juce::ComboBox::textColourId, 0xffffffff },
        { juce::ComboBox::backgroundColourId, 0xff000000 },
        { juce::ComboBox::arrowColourId, 0x99000000 },
        { juce::TextPropertyComponent::backgroundColourId, 0xffffffff },
        { juce::TextPropertyComponent::textColourId, 0xff000000 },
        { juce::TextPropertyComponent::outlineColourId, 0x00000000 },
        { juce::ListBox::backgroundColourId, 0xffffffff },
        { juce::ListBox::outlineColourId, 0x00000000 },
        { juce::ListBox::textColourId, 0xff000000 },
        { juce::Slider::backgroundColourId, 0x00000000 },
        { juce::Slider::thumbColourId, 0x00000000 },
        { juce::Slider::trackColourId, 0x00ffffff },
        { juce::Slider::rotarySliderFillColourId, 0x7f0000ff },
        { juce::Slider::rotarySliderOutlineColourId, 0x00000000 },
        { juce::Slider::textBoxTextColourId, 0xff000000 },
        { juce::Slider::textBoxBackgroundColourId, 0xffffffff },
        { juce::Slider::textBoxHighlightColourId, 0x00000000 },
        { juce::Slider::textBoxOutlineColourId, 0x00000000 },
        { juce::ResizableWindow::backgroundColourId, 0xff777777 },
        { juce::AlertWindow::backgroundColourId, 0xffededed },
        { juce::AlertWindow::textColourId, 0xff111111 },
        { juce::AlertWindow::outlineColourId, 0xffffffff },
        { juce::ProgressBar::backgroundColourId, 0xffeeeeee },
        { juce::ProgressBar::foregroundColourId, 0xffaaaaee },
        { juce::TooltipWindow::backgroundColourId, 0xffffffff },
        { juce::TooltipWindow::textColourId, 0xff000000 },
        { juce::TooltipWindow::outlineColourId, 0x4c000000 },
        { juce::TabbedComponent::backgroundColourId, 0x00000000 },
        { juce::TabbedComponent::outlineColourId, 0xff777777 },
        { juce::TabbedButtonBar::tabOutlineColourId, 0x80000000 },
        { juce::TabbedButtonBar::frontOutlineColourId, 0x90000000 },
        { juce::Toolbar::backgroundColourId, 0xfff6f8f9 },
        { juce::Toolbar::separatorColourId, 0x4c000000 },
        { juce::Toolbar::buttonMouseOverBackgroundColourId, 0x4c0000ff },
        { juce::Toolbar::buttonMouseDownBackgroundColourId, 0x800000ff },
        { juce::Toolbar::labelTextColourId, 0xff000000 },
        { juce::Toolbar::editingModeOutlineColourId, 0xffff0000 },
        { juce::DrawableButton::textColourId, 0xff000000 },
        { juce::DrawableButton::textColourOnId, 0xff000000 },
        { juce::DrawableButton::backgroundColourId, 0x00000000 },
        { juce::DrawableButton::backgroundOnColourId, 0xaabbbbff },
        { juce::HyperlinkButton::textColourId, 0xcc1111ee },
        { juce::GroupComponent::outlineColourId, 0x66000000 },
        { juce::GroupComponent::textColourId, 0xff000000 },
        { juce::BubbleComponent::backgroundColourId, 0xeeeeeebb },
        { juce::BubbleComponent::outlineColourId, 0x77000000 },
        { juce::DirectoryContentsDisplayComponent::highlightColourId, 0x20000000 },
        { juce::DirectoryContentsDisplayComponent::textColourId, 0xff000000 },
        { juce::Label::textWhenEditingColourId, 0xff000000 },
        { juce::LassoComponent<int>::lassoFillColourId, 0x66dddddd },
        { juce::LassoComponent<int>::lassoOutlineColourId, 0x99111111 },
        { juce::MidiKeyboardComponent::whiteNoteColourId, 0xffffffff },
        { juce::MidiKeyboardComponent::blackNoteColourId, 0xff000000 },
        { juce::MidiKeyboardComponent::keySeparatorLineColourId, 0x66000000 },
        { juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, 0x80ffff00 },
        { juce::MidiKeyboardComponent::keyDownOverlayColourId, 0xffb6b600 },
        { juce::MidiKeyboardComponent::textLabelColourId, 0xff000000 },
        { juce::MidiKeyboardComponent::upDownButtonBackgroundColourId, 0xffd3d3d3 },
        { juce::MidiKeyboardComponent::upDownButtonArrowColourId, 0xff000000 },
        { juce::CodeEditorComponent::backgroundColourId, 0xffffffff },
        { juce::CodeEditorComponent::highlightColourId, 0x20000000 },
        { juce::CodeEditorComponent::defaultTextColourId, 0xff000000 },
        { juce::CodeEditorComponent::lineNumberBackgroundId, 0x44999999 },
        { juce::CodeEditorComponent::lineNumberTextId, 0x44000000 },
        { juce::ColourSelector::backgroundColourId, 0xffe5e5e5 },
        { juce::ColourSelector::labelTextColourId, 0xffffffff },
        { juce::KeyMappingEditorComponent::backgroundColourId, 0x00000000 },
        { juce::KeyMappingEditorComponent::textColourId, 0xff000000 },
        { juce::FileSearchPathListComponent::backgroundColourId, 0xffffffff },
        { juce::FileChooserDialogBox::titleTextColourId, 0xff000000 },
    };
}

LookAndFeelOverlay::LookAndFeelOverlay()
{
    // setColour replaces the value an id already has, so these entries win over those set by the
    // base class constructor.
    for (const auto& setting : colourTable)
        setColour (setting.colourId, juce::Colour (setting.argb));
}

// Replaces some of the constructor's colours with a variant for text fields; an id not named here
// keeps its table value. Setting a colour on a look repaints nothing by itself, so components
// already on screen show the change at their next repaint.
void LookAndFeelOverlay::applyTextFieldColours (juce::Colour editorText, juce::Colour labelText)
{
    setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
    setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffffff));
    setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xffe3e3e3));
    setColour (juce::TextEditor::textColourId, editorText);
    setColour (juce::TextEditor::highlightedTextColourId, juce::Colour (0xff111111));
    // Raises the shadow's alpha from 0x30 to 0x50, which darkens the bevels of both
    // drawTextEditorOutline and drawLinearSlider.
    setColour (juce::TextEditor::shadowColourId, juce::Colour (0x50000000));
    setColour (juce::CaretComponent::caretColourId, juce::Colour (0xff111111));
    setColour (juce::Label::textColourId, labelText);
    setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    // The table has this white fully transparent; here it becomes about half opaque.
    setColour (juce::Slider::trackColourId, juce::Colour (0x7fffffff));
    setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0x66000000));
    setColour (juce::Slider::textBoxHighlightColourId, juce::Colour (0x20000000));
    setColour (juce::AlertWindow::textColourId, juce::Colour (0xff000000));
    setColour (juce::AlertWindow::outlineColourId, juce::Colour (0xff666666));
}

juce::Typeface::Ptr LookAndFeelOverlay::getTypefaceForFont (const juce::Font& font)
{
    // While the embedded fonts exist, a font resolved through this look gets the regular typeface
    // whatever name or style it asks for, bold included. Without them the choice falls back to
    // JUCE's.
    if (auto* fonts = EmbeddedFonts::getInstance())
        return fonts->regular;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

std::unique_ptr<juce::DropShadower> LookAndFeelOverlay::createDropShadowerForComponent (juce::Component&)
{
    // The empty offset spreads the shadow evenly on all sides. Its radius is truncated: 1 at scale
    // 1, 3 at scale 2.
    return std::make_unique<juce::DropShadower> (juce::DropShadow (juce::Colours::black, (int) (1.5f * scale), {}));
}

juce::Font LookAndFeelOverlay::getFont()
{
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

//==============================================================================
void LookAndFeelOverlay::drawButtonShape (juce::Graphics& g, float x, float y, float w, float h, bool isHighlighted, bool isDown, bool isEnabled)
{
    // The shape is built from the outside in: a translucent dark rim, a white edge one pixel
    // inside it and the gradient face two pixels inside. Each fill covers the middle of the one
    // before, so the order of the calls makes the borders.
    const float s = scale;
    const float opacity = isEnabled ? 1.0f : 0.5f;
    // Pressed, the shape is a pixel taller and loses its second shadow.
    const float h2 = isDown ? h : h - 1.0f;

    g.setColour (juce::Colour (0x33000000).withMultipliedAlpha (opacity));
    g.fillRoundedRectangle (lookdraw::clampedRect (x, y, w, h2), 3.0f * s);
    // This second rim reaches half a pixel past the first on the right and at the bottom, which
    // makes the button look raised. For a height of 24 the first ends at 23 and this one at 23.5.
    if (! isDown)
        g.fillRoundedRectangle (lookdraw::clampedRect (x + 0.5f, y + 0.5f, w, h2), 4.0f * s);

    g.setColour (juce::Colours::white.withMultipliedAlpha (opacity));
    g.fillRoundedRectangle (lookdraw::clampedRect (x + 1.0f, y + 1.0f, w - 2.0f, h2 - 2.0f), 3.0f * s);

    // Being pressed wins over being highlighted, so a button held down under the mouse shows the
    // darkest pair of greys.
    const auto top = juce::Colour (isDown ? 0xffe7e7e7 : isHighlighted ? 0xfff9f9f9 : 0xffeaeaea);
    const auto bottom = juce::Colour (isDown ? 0xffd9d9d9 : isHighlighted ? 0xffebebeb : 0xffdddddd);
    // The end point uses h and not h2, so the gradient stays where it is when the button goes down
    // and the face grows by a pixel.
    lookdraw::setVerticalGradient (g, top, 2.0f, bottom, h - 4.0f, opacity);
    g.fillRoundedRectangle (lookdraw::clampedRect (x + 2.0f, y + 2.0f, w - 4.0f, h2 - 4.0f), 3.0f * s);
}

void LookAndFeelOverlay::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isHighlighted, bool isDown)
{
    // The background colour that JUCE passes in is ignored; the face comes from the fixed greys of
    // drawButtonShape.
    drawButtonShape (g, 0.0f, 0.0f, (float) button.getWidth(), (float) button.getHeight(), isHighlighted, isDown, button.isEnabled());
}

// Draws the caption twice, a white copy first and the coloured text one pixel above it, so that a
// light edge shows below the letters and they look engraved. Pressed, both copies move down by one
// pixel. With an inset of 4, the white copy's area starts at y = 3 and the text's at y = 2, or at
// 4 and 3 while pressed.
void LookAndFeelOverlay::drawButtonCaption (juce::Graphics& g, juce::TextButton& button, const juce::Font& font, bool isDown)
{
    const int w = button.getWidth(), h = button.getHeight();
    const int t = lookdraw::textInset (h);
    const int d = isDown ? 1 : 0;
    const auto text = button.getButtonText();

    g.setFont (font);
    g.setColour (juce::Colours::white);
    g.drawFittedText (text, 1, t + d - 1, w - 2, h - 2 * t, juce::Justification::centred, 2, 0.0f);

    // The toggle state chooses the colour here, not hover or press. The table gives both ids the
    // same value, so a difference shows only once one of them is overridden.
    const auto colour = lookdraw::colourOf (*this, button, button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    // Only the coloured text is dimmed when disabled; the white copy keeps its full strength.
    g.setColour (button.isEnabled() ? colour : colour.withMultipliedAlpha (0.5f));
    g.drawFittedText (text, 1, t + d - 2, w - 2, h - 2 * t, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelOverlay::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    // The font size follows the scale and not the button's height; a caption too wide for the
    // button is left to drawFittedText to squeeze or wrap.
    drawButtonCaption (g, button, EmbeddedFonts::getRegularFont (14.0f * scale), isDown);
}

void LookAndFeelOverlay::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isDown)
{
    const float s = scale;
    const bool enabled = button.isEnabled();

    // The box always shows its highlighted colours; it dims itself when disabled.
    drawTickBox (g, button, 0.0f, 2.0f, 15.0f * s, 15.0f * s, button.getToggleState(), enabled, true, isDown);

    // Here the white edge lies above the text.
    const float opacity = enabled ? 1.0f : 0.5f;
    // k is the box plus the gap after it, and x adds a further indent for the text. At scale 1, k
    // = 15 + 3 = 18 and x = 18 + 4 = 22. The parts are truncated separately, so merging them into
    // one product could shift the text by a pixel.
    const int k = (int) (15.0f * s) + (int) (3.5f * s);
    const int x = k + (int) (4.5f * s);
    const auto text = button.getButtonText();
    g.setFont (EmbeddedFonts::getRegularFont (14.0f * s));
    g.setColour (juce::Colours::white.withMultipliedAlpha (opacity));
    g.drawFittedText (text, x, 0, button.getWidth() - k, button.getHeight(), juce::Justification::centredLeft, 10, 0.0f);
    // Drawn last and one pixel lower, so it covers the white copy except along the upper edges of
    // the letters.
    g.setColour (lookdraw::colourOf (*this, button, juce::ToggleButton::textColourId).withMultipliedAlpha (opacity));
    g.drawFittedText (text, x, 1, button.getWidth() - k, button.getHeight(), juce::Justification::centredLeft, 10, 0.0f);
}

// Sets the width from the measured caption plus room for the box and keeps the height. With a
// height of 30 at scale 1, the font is min (13, 18) = 13 and the room is 24 + 8 = 32, so a caption
// 50 wide gives a button 82 wide.
void LookAndFeelOverlay::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    const float s = scale;
    const int h = button.getHeight();
    const juce::Font font (juce::jmin (13.0f, 0.6f * (float) h));
    const int text = juce::roundToInt (font.getStringWidthFloat (button.getButtonText()));
    // The box's share follows the button's height only up to 24, so a taller button does not get a
    // wider margin.
    button.setSize (text + (int) (((float) juce::jmin (h, 24) + 0.5f) * s) + (int) (8.5f * s), h);
}

// Draws a round box in layers: shadow, white rim, gradient face and, when ticked, a dot. The
// component and the pressed state have no influence. For the 15 x 15 box at (0, 2) that
// drawToggleButton asks for at scale 1, W and H are 17 and y0 is 3, so the face is a 10 pixel
// circle at (3.5, 6.5) and the dot a 5 pixel circle at (6, 9).
void LookAndFeelOverlay::drawTickBox (juce::Graphics& g, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                                      bool isHighlighted, bool)
{
    const float s = scale;
    const float opacity = isEnabled ? 1.0f : 0.5f;
    // The drawn circle is based on a box two units larger than the one asked for and one unit
    // lower, and the insets below are taken from this larger size.
    const float W = w + 2.0f * s, H = h + 2.0f * s, y0 = y + s;

    g.setColour (juce::Colour (0x22000000).withMultipliedAlpha (opacity));
    g.fillEllipse (lookdraw::clampedRect (x + 1.5f, y0 + 2.0f, W - 2.0f, H - 2.0f));
    // This ellipse lies one pixel inside the first on each side. Where the two overlap the shadow
    // is darker, so it fades outwards.
    g.fillEllipse (lookdraw::clampedRect (x + 2.5f, y0 + 3.0f, W - 4.0f, H - 4.0f));
    g.setColour (juce::Colours::white.withMultipliedAlpha (opacity));
    g.fillEllipse (lookdraw::clampedRect (x + 2.0f, y0 + 2.0f, W - 4.0f, H - 4.0f));

    // drawToggleButton passes true for the highlight, so the darker pair is seen only when
    // drawTickBox is called from elsewhere with false.
    lookdraw::setVerticalGradient (g, juce::Colour (isHighlighted ? 0xfff9f9f9 : 0xffe7e7e7), 2.0f, juce::Colour (isHighlighted ? 0xffebebeb : 0xffd9d9d9),
                                   h - 4.0f, opacity);
    g.fillEllipse (lookdraw::clampedRect (x + 3.5f, y0 + 3.5f, W - 7.0f, H - 7.0f));

    if (ticked)
    {
        const auto dot = lookdraw::clampedRect (x + 6.0f * s, y0 + 6.0f * s, W - 12.0f * s, H - 12.0f * s);
        g.setColour (juce::Colour (0x22000000).withMultipliedAlpha (opacity));
        // The dot's own shadow, one pixel right and down. It has to come before the dot, which
        // then covers all but its lower right rim.
        g.fillEllipse (dot.translated (1.0f, 1.0f));
        g.setColour (juce::Colours::black.withMultipliedAlpha (opacity));
        g.fillEllipse (dot);
    }
}

//==============================================================================
void LookAndFeelOverlay::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    // A fixed grey, not TextEditor::backgroundColourId: changing that id, as applyTextFieldColours
    // does, leaves this fill as it is.
    g.setColour (juce::Colour (0xffe0e0e0));
    g.fillRect (0, 0, width, height);
}

void LookAndFeelOverlay::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // A disabled editor gets neither the frame nor the bevel.
    if (! editor.isEnabled())
        return;

    // Passing true also counts focus held by a child of the editor. A read-only editor is framed
    // as unfocused even while it has the focus.
    const bool focused = editor.hasKeyboardFocus (true) && ! editor.isReadOnly();
    // The unfocused outline is drawn at three quarters of its alpha. Both ids are fully
    // transparent in the table, so a frame appears only where an editor or a later setColour gives
    // them a visible colour.
    g.setColour (focused ? lookdraw::colourOf (*this, editor, juce::TextEditor::focusedOutlineColourId)
                         : lookdraw::colourOf (*this, editor, juce::TextEditor::outlineColourId).withMultipliedAlpha (0.75f));
    g.drawRect (0, 0, width, height, 1);

    const auto shadow = lookdraw::colourOf (*this, editor, juce::TextEditor::shadowColourId);
    // The extra pixel of height moves the bevel's outermost bottom line to y = height, just
    // outside the editor. Only the fainter inner line stays visible there, so the lower edge looks
    // lighter than the other three.
    juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 1, 2, shadow, shadow);
}

//==============================================================================
juce::AlertWindow* LookAndFeelOverlay::createAlertWindow (const juce::String& title, const juce::String& message, const juce::String& button1,
                                                          const juce::String& button2, const juce::String& button3,
                                                          juce::MessageBoxIconType iconType, int numButtons, juce::Component* associatedComponent)
{
    // JUCE's classic set-up gives the results and keys (Return, Escape, first letters) at the plain size; V4's
    // own version would widen the box and move the buttons down for its larger frame.
    auto* window = juce::LookAndFeel_V2::createAlertWindow (title, message, button1, button2, button3, iconType, numButtons,
                                                            associatedComponent);
    window->setOpaque (false); // drawAlertBox rounds the corners

    // Of three buttons the last, the one that cancels, takes Return as well as Escape: none of the others does.
    if (numButtons == 3)
        for (auto* child : window->getChildren())
            if (auto* button = dynamic_cast<juce::Button*> (child); button != nullptr && button->getCommandID() == 0)
                button->addShortcut (juce::KeyPress (juce::KeyPress::returnKey));
    // The window was created with new and ownership goes to the caller, as with JUCE's own
    // version.
    return window;
}

// Paints the box from back to front: shadow, white edge, body, title band, lines under the band
// and finally the message. The layout is changed on the way, as its runs are recoloured in place
// before they are drawn; doing so again on the next repaint gives the same result.
void LookAndFeelOverlay::drawAlertBox (juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea, juce::TextLayout& layout)
{
    const float s = scale;
    const auto w = (float) window.getWidth(), h = (float) window.getHeight();

    g.setColour (juce::Colour (0x22000000));
    // The shadow rectangle starts level with the white one above but reaches two pixels lower and
    // one pixel further at the sides, so it shows at the bottom and sides and not at the top.
    g.fillRoundedRectangle (lookdraw::clampedRect (1.0f, 2.0f, w - 2.0f, h - 2.0f), 6.0f * s);
    g.setColour (juce::Colours::white);
    g.fillRoundedRectangle (lookdraw::clampedRect (2.0f, 2.0f, w - 4.0f, h - 4.0f), 5.0f * s);
    g.setColour (juce::Colour (0xffeeeeee));
    // The corner radius drops by one unit with each layer, 6, 5, 4, which keeps the curves roughly
    // parallel.
    g.fillRoundedRectangle (lookdraw::clampedRect (3.0f, 3.0f, w - 6.0f, h - 6.0f), 4.0f * s);

    // The title band, its lower corners covered by the body colour.
    lookdraw::setVerticalGradient (g, juce::Colour (0xffeeeeee), (float) ((int) (6.5f * s) + 2), juce::Colour (0xffd1d1d1),
                                   (float) ((int) (32.5f * s) + 2));
    // The rounded band is made taller than what will be seen of it: at scale 1 it runs from y = 3
    // to 43.
    g.fillRoundedRectangle (lookdraw::clampedRect (3.0f, 3.0f, w - 6.0f, (float) (int) (40.5f * s)), 4.0f * s);
    g.setColour (juce::Colour (0xffeeeeee));
    // At scale 1 this starts at y = 35 and is 40 high, so it hides the band's last 8 pixels,
    // rounded corners included, and leaves a straight lower edge.
    g.fillRect (lookdraw::clampedRect (3.5f, 33.0f * s + 2.0f, w - 6.0f, 40.0f * s));

    // Shadow lines under the band: four at scale 1, five at the larger scales.
    const float lineY = 32.0f * s + 2.5f;
    // The alpha falls from line to line, and the loop puts each line a pixel below the last, so
    // the shadow fades downwards.
    const juce::uint32 fourLines[] = { 0x99000000, 0x55000000, 0x22000000, 0x11000000 };
    const juce::uint32 fiveLines[] = { 0x99000000, 0x55000000, 0x22000000, 0x15000000, 0x10000000 };
    // This picks the array and also the number of passes below. The two have to agree, since
    // fourLines has no fifth element.
    const bool unscaled = s == 1.0f;
    for (int i = 0; i < (unscaled ? 4 : 5); ++i)
    {
        g.setColour (juce::Colour (unscaled ? fourLines[i] : fiveLines[i]));
        g.drawLine (3.0f, lineY + (float) i, w - 3.5f, lineY + (float) i);
    }
    g.setColour (juce::Colours::white);
    // Lies at the same height as the first shadow line and is drawn over it, so the visible shadow
    // begins one pixel lower with the second line.
    g.drawLine (2.5f, lineY, w - 2.5f, lineY);

    // The message in black, whatever colour the window laid it out in.
    for (int i = 0; i < layout.getNumLines(); ++i)
        for (auto* run : layout.getLine (i).runs)
            run->colour = juce::Colours::black;
    // The shift is truncated: none at scale 1, one pixel at scale 2.
    layout.draw (g, textArea.translated (0, (int) (0.5f * s)).toFloat());
}

int LookAndFeelOverlay::getAlertWindowButtonHeight()
{
    // Truncated to whole pixels: 22 at scale 1, 33 at scale 1.5.
    return (int) (22.5f * scale);
}

juce::Font LookAndFeelOverlay::getAlertWindowMessageFont()
{
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

juce::Font LookAndFeelOverlay::getAlertWindowFont()
{
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

//==============================================================================
void LookAndFeelOverlay::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // The colour comes from the look itself, because this callback is given no component whose own
    // colours could be asked for.
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

juce::Font LookAndFeelOverlay::getPopupMenuFont()
{
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

void LookAndFeelOverlay::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    lookdraw::drawPopupScrollArrow (g, width, height, isScrollUpArrow, findColour (juce::PopupMenu::backgroundColourId),
                                    findColour (juce::PopupMenu::textColourId));
}

// Works out the size of one menu row. A standard height of 1 or more is used as it is; below that,
// the height is derived from the font, so a font 14 high gives 1.3 * 14 = 18.2, rounded to 18.
// Both output references are set on each path.
void LookAndFeelOverlay::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                                    int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = (int) (50.5f * scale);
        // A separator takes half the standard height, rounded down, so 25 gives 12; with no
        // standard height it is 10.
        idealHeight = standardMenuItemHeight >= 1 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    auto font = getPopupMenuFont();
    if (standardMenuItemHeight < 1)
    {
        idealHeight = lookdraw::roundEven (1.3f * font.getHeight());
    }
    else
    {
        idealHeight = standardMenuItemHeight;
        // Keeps the same 1.3 ratio when the height is given: a row of 13 limits the font to 10.
        // Only the local copy of the font shrinks, so this affects the width measured below and
        // not the font that getPopupMenuFont returns.
        if (font.getHeight() > (float) standardMenuItemHeight / 1.3f)
            font.setHeight ((float) standardMenuItemHeight / 1.3f);
    }
    // Adds one row height of space for each side of the text: a text 80 wide in a row of 18 gives
    // 116.
    idealWidth = juce::roundToInt (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

void LookAndFeelOverlay::drawMenuItem (juce::Graphics& g, int width, int height, bool isSeparator, bool isActive, bool isHighlighted,
                                       bool isTicked, bool hasSubMenu, const juce::String& text, const juce::String& shortcutKeyText,
                                       juce::Image* image, const juce::Colour* textColour)
{
    // Wraps the image as a drawable, which is what JUCE's painter expects. The pointer owns the
    // wrapper until the method returns, so it outlives the call below that borrows it. With a null
    // or invalid image it stays empty and a null icon is passed on.
    std::unique_ptr<juce::DrawableImage> icon;
    if (image != nullptr && image->isValid())
    {
        icon = std::make_unique<juce::DrawableImage>();
        icon->setImage (*image);
    }
    // The qualified name bypasses virtual dispatch, so V4's own painter runs even where
    // drawPopupMenuItem is overridden, and an override that calls this method cannot end up in a
    // loop.
    juce::LookAndFeel_V4::drawPopupMenuItem (g, { 0, 0, width, height }, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu, text,
                                             shortcutKeyText, icon.get(), textColour);
}

//==============================================================================
void LookAndFeelOverlay::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int, int,
                                       juce::ComboBox& box)
{
    // The callback has no hover flag, so the shape is drawn as not highlighted; pressed and
    // disabled states still show.
    drawButtonShape (g, (float) buttonX, (float) buttonY, (float) width, (float) height, false, isButtonDown, box.isEnabled());
}

juce::Font LookAndFeelOverlay::getComboBoxFont (juce::ComboBox& box)
{
    // The size is 0.85 of the box height with a ceiling of 15: a box 16 high gets 13.6, and from
    // 18 upwards it stays at 15. The scale has no part in it.
    return EmbeddedFonts::getRegularFont (juce::jmin (15.0f, 0.85f * (float) box.getHeight()));
}

juce::Label* LookAndFeelOverlay::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the label. It needs no set-up here, because
    // positionComboBoxText gives it its bounds and font.
    return new juce::Label();
}

void LookAndFeelOverlay::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // At scale 1, c is 2, so a box of 120 x 24 gives the label (1, 1, 118, 22), one pixel in from
    // each side.
    const int c = (int) (2.5f * scale);
    label.setBounds (1, 1, box.getWidth() - c, box.getHeight() - c);
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void LookAndFeelOverlay::drawFramedLabel (juce::Graphics& g, juce::Label& label, const juce::Font& font, float minimumHorizontalScale,
                                          bool fillBackground, bool blackText)
{
    // JUCE 7 lays an invisible copy of an alert's message over it for screen readers (all its colours
    // transparent); drawAlertBox draws the message, and a frame here would box it in black.
    if (dynamic_cast<juce::AlertWindow*> (label.getParentComponent()) != nullptr
        && label.findColour (juce::Label::textColourId).isTransparent())
        return;

    // Below, the frame at the end is drawn in whatever colour was set last, so the setColour calls
    // on the way also decide how the frame looks.
    const auto background = lookdraw::colourOf (*this, label, juce::Label::backgroundColourId);
    // Set even when the background is not filled: a disabled label that is being edited reaches
    // the frame with this colour still in force.
    g.setColour (background);
    if (fillBackground)
        g.fillRect (label.getLocalBounds());

    // During editing the label's text editor shows the text, so drawing it here as well would put
    // a second copy behind it.
    if (! label.isBeingEdited())
    {
        // Forced black text is not dimmed when the label is disabled; only the colour taken from
        // the label is halved.
        const auto colour = blackText ? juce::Colours::black
                                      : lookdraw::colourOf (*this, label, juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f);
        g.setColour (colour);
        g.setFont (font);
        // Allows as many lines as fit the height, and at least one: a label 40 high with a font of
        // 14 gets 2, a label 10 high still gets 1.
        g.drawFittedText (label.getText(), label.getLocalBounds(), label.getJustificationType(),
                          juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight())), minimumHorizontalScale);
        // Outside editing the frame is black, whatever outline colour the label has.
        g.setColour (juce::Colours::black);
    }
    else if (label.isEnabled())
    {
        // The outline id counts only while an enabled label is being edited. The table has it
        // transparent, so by default the frame disappears for that time.
        g.setColour (lookdraw::colourOf (*this, label, juce::Label::outlineColourId));
    }

    g.drawRect (label.getLocalBounds(), 1);
}

void LookAndFeelOverlay::drawLabel (juce::Graphics& g, juce::Label& label)
{
    // Never squeezed.
    drawFramedLabel (g, label, getLabelFont (label), 1.0f, true, false);
}

juce::Font LookAndFeelOverlay::getLabelFont (juce::Label&)
{
    // The label's own font is not asked for, so calling setFont on a label does not change how
    // drawLabel paints it.
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

//==============================================================================
void LookAndFeelOverlay::drawLinearSlider (juce::Graphics& g, int, int, int width, int height, float, float, float, juce::Slider::SliderStyle,
                                           juce::Slider& slider)
{
    // The slider's position, limits and style are ignored: only a frame and a bevel are drawn,
    // from the origin and not from the given x and y. The colours are text editor ids looked up
    // for the slider, so a slider can override them for itself.
    g.setColour (lookdraw::colourOf (*this, slider, juce::TextEditor::focusedOutlineColourId));
    g.drawRect (0, 0, width, height, 2);
    const auto shadow = lookdraw::colourOf (*this, slider, juce::TextEditor::shadowColourId).withMultipliedAlpha (0.75f);
    // Two extra pixels of height push the outer two of the four bottom lines below the given area,
    // which leaves a fainter bevel at the bottom than on the other sides.
    juce::LookAndFeel_V2::drawBevel (g, 0, 0, width, height + 2, 4, shadow, shadow);
}

// Builds the value box for a slider, which takes ownership of it. The colours are resolved once
// and stored in the label, so a later change to the slider's or the look's colours shows only
// after the box has been created anew.
juce::Label* LookAndFeelOverlay::createSliderTextBox (juce::Slider& slider)
{
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const auto boxBackground = lookdraw::colourOf (*this, slider, juce::Slider::textBoxBackgroundColourId);

    auto* label = new juce::Label();
    label->setFont (EmbeddedFonts::getRegularFont (14.0f));
    label->setJustificationType (juce::Justification::centred);
    label->setColour (juce::Label::textColourId, lookdraw::colourOf (*this, slider, juce::Label::textColourId));
    // The box of a LinearBar slider lies over the bar itself, and an opaque background would hide
    // it.
    label->setColour (juce::Label::backgroundColourId, bar ? juce::Colours::transparentBlack : boxBackground);
    label->setColour (juce::Label::outlineColourId, juce::Colours::transparentBlack);
    // The TextEditor ids are handed on to the editor that the label opens, so they apply while a
    // value is being typed.
    label->setColour (juce::TextEditor::textColourId, lookdraw::colourOf (*this, slider, juce::Slider::textBoxTextColourId));
    // Over a bar the editor lets 30 percent of what is behind it show through; in the other styles
    // it is opaque.
    label->setColour (juce::TextEditor::backgroundColourId, boxBackground.withAlpha (bar ? 0.7f : 1.0f));
    label->setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    return label;
}

//==============================================================================
void LookAndFeelOverlay::drawDocumentWindowTitleBar (juce::DocumentWindow& window, juce::Graphics& g, int width, int height, int titleSpaceX,
                                                     int, const juce::Image*, bool)
{
    const float s = scale;
    const auto w = (float) width, h = (float) height;

    // The gradient's ends depend on the scale and not on the bar's height: 6 and 32 at scale 1.
    lookdraw::setVerticalGradient (g, juce::Colours::white, (float) (int) (6.5f * s), juce::Colour (0xffd1d1d1), (float) (int) (32.5f * s));
    g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, w, 2.0f * h));
    g.setColour (juce::Colour (0xffeeeeee));
    // Flat grey from y = 33.5 at scale 1 downwards; a lower bar shows nothing but the gradient.
    g.fillRect (lookdraw::clampedRect (0.5f, 33.0f * s + 0.5f, w - 2.0f, 2.0f * h));

    g.setFont (EmbeddedFonts::getBoldFont (16.0f * s));
    const int x = titleSpaceX + (int) (10.5f * s);
    g.setColour (juce::Colours::white);
    // The white copy comes first and one pixel lower, so a light edge remains under the dark title
    // drawn next.
    g.drawText (window.getName(), x, 1, width, height, juce::Justification::centredLeft, true);
    g.setColour (juce::Colour (0xff111111));
    g.drawText (window.getName(), x, 0, width, height, juce::Justification::centredLeft, true);
}

juce::Button* LookAndFeelOverlay::createDocumentWindowButton (int buttonType)
{
    // Minimise and maximise buttons are not offered; for those types the window is simply left
    // without a button.
    if (buttonType != juce::DocumentWindow::closeButton)
        return nullptr;

    const juce::Colour ink (0xff050505);
    // The same colour for normal, hover and pressed, so the cross does not react to the mouse.
    auto* button = new juce::ShapeButton ("close", ink, ink, ink);

    juce::Path cross;
    // The cross is drawn in a unit square; only its proportions count, because the button
    // stretches the shape to its own size.
    cross.startNewSubPath (0.25f, 0.25f);
    cross.lineTo (0.75f, 0.75f);
    cross.startNewSubPath (0.75f, 0.25f);
    cross.lineTo (0.25f, 0.75f);
    juce::Path shape;
    // ShapeButton fills its path, and two bare lines have no area to fill, so the strokes are
    // turned into an outline first.
    juce::PathStrokeType (0.1f).createStrokedPath (shape, cross);
    // The first flag resizes the button to this tiny shape; positionDocumentWindowButtons sets the
    // real bounds later. The second lets the cross stretch without keeping its proportions, and
    // the third leaves out a shadow.
    button->setShape (shape, true, false, false);
    return button;
}

void LookAndFeelOverlay::positionDocumentWindowButtons (juce::DocumentWindow&, int x, int y, int w, int h, juce::Button*, juce::Button*,
                                                        juce::Button* closeButton, bool)
{
    // The window may have no close button, and the other two are not placed since
    // createDocumentWindowButton makes none.
    if (closeButton == nullptr)
        return;
    // For a bar 32 high at scale 1, e = 32 - 4 = 28 and the height is (int) (32 / 2.6) = 12. The
    // button is then 28 x 12, with its left edge 3 + 28 + 7 = 38 pixels before the right end of
    // the area and its top 11 pixels down.
    const int e = h - h / 8;
    const int buttonHeight = (int) ((float) h / 2.6f);
    closeButton->setBounds (x + w - (int) (3.5f * scale) - e - e / 4, y + buttonHeight - 1, e, buttonHeight);
}

//==============================================================================
juce::TextLayout LookAndFeelOverlay::layoutTooltip (const juce::String& text, juce::Colour colour) const
{
    // Measuring and painting both use this layout. Font and width limit have to stay common to
    // them, or the painted lines would no longer fit the measured tip.
    juce::AttributedString s;
    s.setJustification (juce::Justification::topLeft);
    s.append (text, EmbeddedFonts::getRegularFont (14.0f * scale), colour);

    juce::TextLayout layout;
    // The limit is 300 at scale 1. Text that needs several lines is broken into lines of similar
    // length instead of leaving a short last one.
    layout.createLayoutWithBalancedLineLengths (s, (float) (int) (300.5f * scale));
    return layout;
}

juce::Rectangle<int> LookAndFeelOverlay::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int> parentArea)
{
    // JUCE's tooltip window takes this rectangle as the tip's place, so it is placed here, next to the mouse.
    const auto layout = layoutTooltip (tipText, juce::Colours::black);
    // Only the layout's size is used here, so the black passed in above has no visible effect.
    return lookdraw::tooltipNextToMouse ((int) layout.getWidth(), (int) layout.getHeight(), screenPos, (int) (10.5f * scale), parentArea);
}

void LookAndFeelOverlay::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
    // Laid out afresh with the real text colour; the same text, font and limit break into the same
    // lines that getTooltipBounds measured.
    layoutTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}
