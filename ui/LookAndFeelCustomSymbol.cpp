/*
 * Paints the text of buttons, toggles and labels as icon-font glyphs sized from the component's
 * height. For a text button only the glyph is drawn here and the body comes from the inherited
 * drawButtonBackground, while a toggle is painted whole, body first and glyph on top. No state is
 * kept between calls: flags, text and colours are read from the component at each paint.
 */
#include "ui/LookAndFeelCustomSymbol.h"

#include "ui/EmbeddedFonts.h"
#include "ui/LookDrawing.h"
#include "ui/Palette.h"

void LookAndFeelCustomSymbol::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown)
{
    const float s = scale;
    const int w = button.getWidth(), h = button.getHeight();
    const bool on = button.getToggleState();
    const auto text = button.getButtonText();

    // The cap takes over above a height of 40.8 x scale: at scale 1, height 24 gives 10, while 60
    // would give 25 and is held at 17.
    g.setFont (lookdraw::iconFont (juce::jmin ((float) h / 2.4f, 17.0f * s)));

    const int dy = isDown ? (int) (1.5f * s) : 0;
    const int o = (int) (1.5f * s);
    const int textW = w - (int) (4.5f * s);
    const int textH = h - (int) (8.5f * s);

    // The shadow goes down first so that the glyph covers it; it is left out when the button is
    // on, pressed, or hovered while enabled.
    if (! on && ! isDown && (! isHighlighted || ! button.isEnabled()))
    {
        g.setColour (lookdraw::alphaForced (Palette::black, 38));
        g.drawFittedText (text, o + 1, dy + o + 1, textW, textH, juce::Justification::centred, 2, 0.0f);
    }

    if (on || isDown)
        g.setColour (lookdraw::alphaForced (lookdraw::colourOf (*this, button, juce::TextButton::textColourOnId), 255));
    else
        g.setColour (lookdraw::alphaForced (lookdraw::colourOf (*this, button, juce::TextButton::textColourOffId), isHighlighted ? 230 : 89));

    g.drawFittedText (text, o, dy + o, textW, textH, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelCustomSymbol::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    const int w = button.getWidth(), h = button.getHeight();
    const bool toggled = button.getToggleState();
    const bool enabled = button.isEnabled();

    auto on = lookdraw::colourOf (*this, button, juce::TextButton::buttonOnColourId);
    auto off = lookdraw::colourOf (*this, button, juce::TextButton::buttonColourId);
    if (isDown)
    {
        on = on.darker (0.2f);
        off = off.darker (0.2f);
    }
    else if (isHighlighted)
    {
        on = on.brighter (0.2f);
        off = off.brighter (0.2f);
    }
    if (! enabled)
    {
        on = on.withMultipliedAlpha (0.2f);
        off = off.withMultipliedAlpha (0.2f);
    }

    const auto corner = (float) (h / 2);
    // A transparent on-colour (a glyph-only toggle) drops the outline and takes a larger glyph.
    const bool outlined = on.getAlpha() != 0;
    // Tested after the dimming: an opaque on-colour has alpha 51 when disabled and still counts.
    // The on-colour decides this in the off state too, so toggling does not change the glyph size.
    if (outlined)
    {
        // The uint8 cast selects the overload that takes alpha as 0 to 255; 0.3 becomes 76.
        g.setColour (Palette::black.withAlpha ((juce::uint8) (int) (0.3f * 255.996f)));
        g.fillRoundedRectangle (0.0f, 0.0f, (float) w, (float) h, corner);
    }

    g.setColour ((toggled ? on : off).brighter (0.1f));
    g.fillRoundedRectangle (lookdraw::clampedRect (1.0f, 1.0f, (float) w - 2.0f, (float) h - 2.0f), corner);
    g.setColour (toggled ? on : off);
    g.fillRoundedRectangle (lookdraw::clampedRect (2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f), corner);

    g.setFont (lookdraw::iconFont (outlined ? (float) h * 0.5f : (float) h / 1.6f));

    const auto text = lookdraw::colourOf (*this, button, toggled ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    // An amount of 1.0 yields plain black for light text, used at 0.2, or plain white for dark
    // text, used at 0.5.
    auto emboss = text.contrasting (1.0f);
    emboss = emboss.withMultipliedAlpha (emboss.getBrightness() > 0.5f ? 0.5f : 0.2f);
    if (! enabled)
        emboss = emboss.withMultipliedAlpha (0.2f);

    const auto caption = button.getButtonText();
    g.setColour (emboss);
    g.drawFittedText (caption, 1, 1, w - 2, h, juce::Justification::centred, 2, 0.0f);
    g.setColour (enabled ? text : text.withMultipliedAlpha (0.3f));
    g.drawFittedText (caption, 1, 0, w - 2, h, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelCustomSymbol::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const float s = scale;
    const float k = label.isEnabled() ? 1.0f : 0.5f;
    // The left border is taken off both sides; the label's other borders are not read.
    const int left = label.getBorderSize().getLeft();

    g.setFont (lookdraw::iconFont ((float) label.getHeight() - 4.0f * s));
    g.setColour (lookdraw::colourOf (*this, label, juce::Label::textColourId).withMultipliedAlpha (k));
    // Also while editing: no background, no outline.
    g.drawText (label.getText(), left, 0, label.getWidth() - 2 * left, label.getHeight() - (int) (2.5f * s), label.getJustificationType(),
                true);
}

juce::Font LookAndFeelCustomSymbol::getLabelFont (juce::Label&)
{
    // Not scaled, and not used by drawLabel, which derives its size from the label's height.
    return juce::Font (getIconTypeface());
}
