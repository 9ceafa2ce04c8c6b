/*
 * Paints compact list controls: check and radio toggles, combo boxes reduced to an arrow, bold
 * labels and slider text boxes. A combo box is split over three methods: drawComboBox paints the
 * arrow, positionComboBoxText places the child label, and drawLabel paints that label's text. The
 * label built by createSliderTextBox is likewise painted by drawLabel while it uses this look.
 */
#include "ui/LookAndFeelList.h"

#include "ui/EmbeddedFonts.h"
#include "ui/LookDrawing.h"
#include "ui/Palette.h"

void LookAndFeelList::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    const float s = scale;
    const int w = button.getWidth(), h = button.getHeight();
    const bool radio = button.getRadioGroupId() > 0;

    const float box = 20.0f * s;
    // Centres the box vertically: at scale 1 and height 30 the top is 5, and the caption height
    // below becomes 20, so both share one centre line.
    const int boxTop = (h - (int) (20.5f * s)) / 2;
    const int captionX = (int) (30.5f * s);
    const int rightInset = (int) (1.5f * s);

    auto tick = lookdraw::colourOf (*this, button, juce::ToggleButton::textColourId);
    if (! button.isEnabled())
        tick = tick.withMultipliedAlpha (0.3f);

    // The box keeps its alpha when disabled; only the glyph and the caption dim.
    g.setColour (lookdraw::alphaForced (lookdraw::colourOf (*this, button, juce::TextButton::buttonColourId), 76));
    // A radio button's radius may exceed half the box; JUCE limits it to half, which gives a
    // circle.
    g.fillRoundedRectangle (0.0f, (float) boxTop, box, box, radio ? (float) (h / 2) : 5.0f * s);

    if (button.getToggleState())
    {
        g.setColour (tick.brighter (1.0f));
        // The glyph follows the button's height, not the box: at height 30 it is 8.4 for a radio
        // button and 12.6 otherwise.
        g.setFont (lookdraw::iconFont ((float) h * (radio ? 0.28f : 0.42f)));
        g.drawFittedText (lookdraw::glyphText (radio ? 0xf111 : 0xf00c), 0, boxTop, (int) box, (int) box, juce::Justification::centred, 1, 0.0f);
    }

    const auto caption = button.getButtonText();
    // Without a caption the button is just its box and glyph, both already painted.
    if (caption.isEmpty())
        return;

    const int captionW = w - rightInset - captionX;
    const int captionH = h - 2 * boxTop;
    const int d = (int) (1.5f * s);
    g.setFont (EmbeddedFonts::getBoldFont (15.0f * s));
    g.setColour (Palette::black.withMultipliedAlpha (0.2f));
    g.drawFittedText (caption, captionX + d, boxTop + d, captionW, captionH, juce::Justification::centredLeft, 1, 0.0f);
    g.setColour (tick);
    g.drawFittedText (caption, captionX, boxTop, captionW, captionH, juce::Justification::centredLeft, 1, 0.0f);
}

void LookAndFeelList::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float s = scale;
    // Multiplies the arrow's own 0.5, so a disabled arrow is at 0.15 of the text colour's alpha.
    const float opacity = box.isEnabled() ? 1.0f : 0.3f;

    // No body: only the arrow.
    g.setColour (lookdraw::colourOf (*this, box, juce::ComboBox::textColourId).withMultipliedAlpha (0.5f).withMultipliedAlpha (opacity));
    // At scale 1 in a 100 x 24 box the arrow's top edge runs from x 88 to 94 at y 10, with its tip
    // at (91, 15).
    const float cy = ((float) height - 4.0f * s) * 0.5f;
    juce::Path arrow;
    arrow.addTriangle ((float) width - 12.0f * s, cy, (float) width - 6.0f * s, cy, (float) width - 9.0f * s, cy + 5.0f * s);
    g.fillPath (arrow);
}

void LookAndFeelList::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (0, 0, box.getWidth(), box.getHeight());
    // The qualified call bypasses virtual dispatch, so a subclass that overrides getComboBoxFont
    // does not change this font.
    label.setFont (LookAndFeelCustom::getComboBoxFont (box));
    if (label.getJustificationType() != juce::Justification::left)
        label.setJustificationType (juce::Justification::left);
}

void LookAndFeelList::drawLabel (juce::Graphics& g, juce::Label& label)
{
    lookdraw::drawBoldLabel (g, *this, label, 15.5f * scale, scale, true, true, 1.0f);
}

juce::Label* LookAndFeelList::createSliderTextBox (juce::Slider& slider)
{
    // Only the horizontal bar style gets the see-through background.
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const auto boxBackground = lookdraw::colourOf (*this, slider, juce::Slider::textBoxBackgroundColourId);
    const auto boxOutline = lookdraw::colourOf (*this, slider, juce::Slider::textBoxOutlineColourId);

    // The slider that asked for the box takes ownership of it.
    auto* label = new juce::Label();
    label->setFont (EmbeddedFonts::getBoldFont (15.0f * scale));
    label->setJustificationType (juce::Justification::left);

    // Colours are copied onto the label here, so a later change to the slider's colours shows once
    // the box is created again.
    label->setColour (juce::Label::textColourId, lookdraw::colourOf (*this, slider, juce::Label::textColourId));
    label->setColour (juce::Label::backgroundColourId, bar ? Palette::transparent : boxBackground);
    label->setColour (juce::Label::outlineColourId, boxOutline);
    label->setColour (juce::TextEditor::textColourId, lookdraw::colourOf (*this, slider, juce::Slider::textBoxTextColourId));
    // While a bar's value is being edited, alpha 179 lets the bar show faintly through the editor;
    // other styles get an opaque editor.
    label->setColour (juce::TextEditor::backgroundColourId, boxBackground.withAlpha ((juce::uint8) (bar ? 179 : 255)));
    label->setColour (juce::TextEditor::outlineColourId, boxOutline);
    // Each side is truncated after scaling: 50 x 20 at scale 1, 101 x 41 at scale 2.
    label->setSize ((int) (50.5f * scale), (int) (20.5f * scale));
    return label;
}
