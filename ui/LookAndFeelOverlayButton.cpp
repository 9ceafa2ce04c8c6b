/*
 * Draws text-only buttons, toggles and labels in two passes, first a white copy and then the
 * coloured text one pixel above it. The order matters, since the second pass must cover the white
 * and leave just its lower edge showing. Font heights are worked out from scale on each paint, so
 * a new scale shows at the next repaint.
 */
#include "ui/LookAndFeelOverlayButton.h"

#include "ui/EmbeddedFonts.h"
#include "ui/LookAndFeelToolbar.h"
#include "ui/LookDrawing.h"

LookAndFeelOverlayButton::LookAndFeelOverlayButton()
{
    // The shared table goes in first because setColour replaces an earlier value for the same id.
    // Run after the seven calls below, this loop would undo them.
    for (const auto& setting : LookAndFeelToolbar::getColourTable())
        setColour (setting.colourId, juce::Colour (setting.argb));

    setColour (juce::TextButton::buttonColourId, juce::Colour (0xffffffff));
    setColour (juce::ToggleButton::textColourId, juce::Colour (0xff000000));
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xffffffff));
    setColour (juce::Label::textColourId, juce::Colour (0xff000000));
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0xff383838));
    setColour (juce::Slider::thumbColourId, juce::Colour (0xffffffff));
    setColour (juce::Toolbar::separatorColourId, juce::Colour (0x4c000000));
}

juce::Font LookAndFeelOverlayButton::getFont()
{
    return EmbeddedFonts::getBoldFont (14.0f * scale);
}

void LookAndFeelOverlayButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Fixed colours: no state of the button shows.
    const int w = button.getWidth(), h = button.getHeight();
    const int t = lookdraw::textInset (h);
    const auto text = button.getButtonText();

    g.setFont (EmbeddedFonts::getBoldFont (14.0f * scale));
    g.setColour (juce::Colours::white);
    // The white copy sits at t + 1 and the dark one at t. A minimum scale of 0 makes JUCE use its
    // default squeeze limit, so long captions narrow before they are cut.
    g.drawFittedText (text, 1, t + 1, w - 2, h - 2 * t, juce::Justification::centred, 2, 0.0f);
    g.setColour (juce::Colour (0xff111111));
    g.drawFittedText (text, 1, t, w - 2, h - 2 * t, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelOverlayButton::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool)
{
    // No box and no tick: black text when on or under the mouse, grey otherwise.
    const int w = button.getWidth(), h = button.getHeight();
    const auto text = button.getButtonText();

    g.setFont (EmbeddedFonts::getBoldFont (16.0f * scale));
    g.setColour (juce::Colours::white);
    g.drawFittedText (text, 0, 1, w, h, juce::Justification::centredLeft, 10, 0.0f);
    // The condition is the whole "toggled or highlighted" test, so a toggled-on button stays black
    // when the mouse leaves.
    g.setColour (juce::Colour (button.getToggleState() || isHighlighted ? 0xff000000 : 0xff999999));
    g.drawFittedText (text, 0, 0, w, h, juce::Justification::centredLeft, 10, 0.0f);
}

void LookAndFeelOverlayButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (lookdraw::colourOf (*this, label, juce::Label::backgroundColourId));
    g.fillRect (label.getLocalBounds());
    // The background is filled before this return, so the open editor still has it behind; the
    // text is left to the editor.
    if (label.isBeingEdited())
        return;

    // The border moves the text; the rectangle keeps the label's full size. The white line stays opaque.
    const auto border = label.getBorderSize();
    const juce::Rectangle<int> area (border.getLeft(), border.getTop(), label.getWidth(), label.getHeight());
    const auto text = label.getText();

    g.setFont (EmbeddedFonts::getBoldFont (16.0f * scale));
    g.setColour (juce::Colours::white);
    // One line at a minimum scale of 1, so the text is never squeezed.
    g.drawFittedText (text, area.translated (0, 1), label.getJustificationType(), 1, 1.0f);
    g.setColour (lookdraw::colourOf (*this, label, juce::Label::textColourId).withMultipliedAlpha (label.isEnabled() ? 1.0f : 0.5f));
    g.drawFittedText (text, area, label.getJustificationType(), 1, 1.0f);
}
