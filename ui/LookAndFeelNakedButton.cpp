/*
 * Paints text buttons as a bare caption, combo boxes as a bare arrow and labels as bold text over
 * a soft shadow, and builds the text box of a slider. The constructor writes a colour table into
 * the look, and the drawing methods later read colours back through lookdraw::colourOf, passing
 * both the look and the component being drawn. The table is derived from LookAndFeelCustom's, so
 * the two have to change together. Arrow, label and slider box sizes follow the scale, while the
 * button caption has a fixed font size.
 */
#include "ui/LookAndFeelNakedButton.h"

#include "ui/EmbeddedFonts.h"
#include "ui/LookDrawing.h"
#include "ui/Palette.h"

#include <juce_gui_extra/juce_gui_extra.h>

LookAndFeelNakedButton::LookAndFeelNakedButton()
{
    // The base class constructor has finished by now, so a colour set here replaces the one it
    // gave the same id.
    for (const auto& setting : getColourTable())
        setColour (setting.colourId, juce::Colour (setting.argb));
}

const std::array<LookAndFeelCustom::ColourSetting, 97>& LookAndFeelNakedButton::getColourTable()
{
    static const std::array<ColourSetting, 97> table = []
    {
        // White captions, dark popup menus, light text editors and slider text boxes.
        const ColourSetting changes[] = {
            { juce::TextButton::buttonColourId, 0xffffffff },
            { juce::TextButton::buttonOnColourId, 0xffffffff },
            { juce::TextButton::textColourOnId, 0xffffffff },
            { juce::TextButton::textColourOffId, 0xffffffff },
            { juce::TextEditor::backgroundColourId, 0xffe0e0e0 },
            { juce::TextEditor::textColourId, 0xff000000 },
            { juce::TextEditor::highlightColourId, 0xffaaaaaa },
            { juce::TextEditor::highlightedTextColourId, 0xff000000 },
            { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
            { juce::CaretComponent::caretColourId, 0xff000000 },
            { juce::Label::backgroundColourId, 0x00000000 },
            { juce::ScrollBar::thumbColourId, 0xffffffff },
            { juce::PopupMenu::backgroundColourId, 0xff151515 },
            { juce::PopupMenu::textColourId, 0xffffffff },
            { juce::PopupMenu::headerTextColourId, 0x66ffffff },
            { juce::PopupMenu::highlightedTextColourId, 0xffffffff },
            { juce::PopupMenu::highlightedBackgroundColourId, 0xff323232 },
            { juce::ComboBox::buttonColourId, 0xffbbbbff },
            { juce::ComboBox::backgroundColourId, 0xff000000 },
            { juce::ComboBox::arrowColourId, 0x99000000 },
            { juce::Slider::trackColourId, 0x7fffffff },
            { juce::Slider::rotarySliderFillColourId, 0x7f0000ff },
            { juce::Slider::textBoxTextColourId, 0xff000000 },
            { juce::Slider::textBoxBackgroundColourId, 0xffffffff },
            { juce::Slider::textBoxHighlightColourId, 0xffaaaaaa },
            { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xffaaaaaa },
            { juce::CodeEditorComponent::highlightColourId, 0xffaaaaaa },
        };

        // The length has to equal the base table's length less the one skipped id; change it here
        // and in the header whenever that table grows or shrinks.
        std::array<ColourSetting, 97> result {};
        size_t n = 0;
        for (auto setting : LookAndFeelCustom::getColourTable())
        {
            // An id left out here is never touched by the constructor's loop, so it keeps the
            // value the base class gave it.
            if (setting.colourId == juce::Label::textWhenEditingColourId)
                continue;
            // The loop variable is a copy, so the base table stays unchanged. A change whose id is
            // not in the base table has no effect.
            for (const auto& change : changes)
                if (change.colourId == setting.colourId)
                    setting.argb = change.argb;
            result[n++] = setting;
        }
        // A slot left unfilled would hold colour id 0 with a transparent colour.
        jassert (n == result.size());
        return result;
    }();
    return table;
}

juce::Rectangle<int> LookAndFeelNakedButton::captionArea (const juce::Button& button)
{
    // A button of 100 x 30 has an inset of 4, which gives the area (1, 4, 98, 22).
    const int margin = lookdraw::textInset (button.getHeight());
    return { 1, margin, button.getWidth() - 2, button.getHeight() - 2 * margin };
}

void LookAndFeelNakedButton::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Fixed size and colour: toggle, highlight, press and enabled state change nothing.
    g.setFont (EmbeddedFonts::getRegularFont (14.0f));
    // The on-colour is read even for an untoggled button, so changing textColourOffId alone does
    // not alter this caption.
    g.setColour (lookdraw::colourOf (*this, button, juce::TextButton::textColourOnId));
    g.drawFittedText (button.getButtonText(), captionArea (button), juce::Justification::right, 2, 0.0f);
}

void LookAndFeelNakedButton::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float s = scale;
    const float opacity = box.isEnabled() ? 1.0f : 0.3f;

    // The two factors multiply: the arrow has 0.5 of the text colour's alpha when enabled and 0.15
    // when disabled.
    g.setColour (lookdraw::colourOf (*this, box, juce::ComboBox::textColourId).withMultipliedAlpha (0.5f).withMultipliedAlpha (opacity));
    const float cy = ((float) height - 4.0f * s) / 2.0f;
    juce::Path arrow;
    // The tip points down. In a box of 100 x 24 at scale 1, cy is 10 and the corners are (88, 10),
    // (94, 10) and (91, 15).
    arrow.addTriangle ((float) width - 12.0f * s, cy, (float) width - 6.0f * s, cy, (float) width - 9.0f * s, cy + 5.0f * s);
    g.fillPath (arrow);
}

void LookAndFeelNakedButton::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const float s = scale;
    const float a = label.isEnabled() ? 1.0f : 0.5f;
    const auto text = label.getText();
    const auto justification = label.getJustificationType();

    g.setFont (EmbeddedFonts::getBoldFont (15.5f * s));

    // Truncated to whole pixels: 1 at scale 1, 3 at scale 2.
    const int d = (int) (1.5f * s);
    g.setColour (lookdraw::alphaForced (Palette::black, juce::jmin (255, lookdraw::roundEven (a * 0.5f * 255.0f))));
    g.drawFittedText (text, d, d, label.getWidth(), label.getHeight(), justification, 1, 1.0f);

    // Drawn after the shadow so that the text lies on top of it.
    g.setColour (lookdraw::colourOf (*this, label, juce::Label::textColourId).withMultipliedAlpha (a));
    g.drawFittedText (text, 0, 0, label.getWidth(), label.getHeight(), justification, 1, 1.0f);
}

juce::Label* LookAndFeelNakedButton::createSliderTextBox (juce::Slider& slider)
{
    // A LinearBar slider shows its value box on top of the bar, so that style gets a see-through
    // box below.
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const auto boxBackground = lookdraw::colourOf (*this, slider, juce::Slider::textBoxBackgroundColourId);
    const auto boxOutline = lookdraw::colourOf (*this, slider, juce::Slider::textBoxOutlineColourId);

    auto* label = new juce::Label();
    label->setFont (EmbeddedFonts::getRegularFont (14.0f * scale));
    if (label->getJustificationType() != juce::Justification::left)
        label->setJustificationType (juce::Justification::left);

    label->setColour (juce::Label::textColourId, lookdraw::colourOf (*this, slider, juce::Label::textColourId));
    label->setColour (juce::Label::backgroundColourId, bar ? Palette::transparent : boxBackground);
    label->setColour (juce::Label::outlineColourId, boxOutline);
    // The Label ids above colour the box at rest; these TextEditor ids pass to the editor that the
    // label opens for typing.
    label->setColour (juce::TextEditor::textColourId, lookdraw::colourOf (*this, slider, juce::Slider::textBoxTextColourId));
    // Over a bar the editor's alpha is (int) (0.7 * 255.996) = 179, so the bar still shows through
    // while typing.
    label->setColour (juce::TextEditor::backgroundColourId, boxBackground.withAlpha ((juce::uint8) (bar ? (int) (0.7f * 255.996f) : 255)));
    label->setColour (juce::TextEditor::outlineColourId, boxOutline);
    label->setSize ((int) (50.5f * scale), (int) (20.5f * scale));
    return label;
}
