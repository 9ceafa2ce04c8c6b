/*
 * Paints the widgets of a dark interface: layered buttons, toggles, popup menus, combo boxes,
 * labels, sliders, tabs and recessed panels. The constructor copies a fixed colour table into the
 * look, and the drawing methods read those entries back by id and adjust the alpha with the small
 * helpers at the top. Depth comes from painting shapes from the outside in, so the order of the
 * fills matters. For rotary sliders, getSliderLayout decides the area, drawRotarySlider passes it
 * to drawRotaryBody, and that calls drawKnobSheen twice, below and above the coloured rings. The
 * shared state is the colours, `scale` and the embedded fonts.
 */
#include "ui/LookAndFeelCustom.h"

#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>

namespace
{
    /** Colour with its alpha byte multiplied by k, truncated and clamped to 255. Every "x alpha" of this
        look-and-feel goes through it: JUCE 7's withMultipliedAlpha rounds instead, which would turn the
        disabled button shadow's 0x26 x 0.1 into 0x04 instead of 0x03. */
    juce::Colour timesAlpha (juce::Colour c, float k)
    {
        // Only the upper end is clamped, so k must not be negative; the callers here pass 0.1 to
        // 1. Because each call truncates, two calls in a row can lose a little more than one call
        // with the product.
        return c.withAlpha ((juce::uint8) juce::jmin (255, (int) ((float) c.getAlpha() * k)));
    }

    // Replaces the alpha where timesAlpha multiplies it, so transparency set on the colour itself
    // is lost. The value must lie in 0 to 255, since the cast to a byte would wrap anything
    // larger.
    juce::Colour alphaForcedTo (juce::Colour c, int alpha)
    {
        return c.withAlpha ((juce::uint8) alpha);
    }

    // JUCE measures pie angles in radians, clockwise from twelve o'clock. A knob sweep of -140 to
    // 140 degrees is therefore symmetrical about the top and leaves an 80 degree gap at the
    // bottom.
    float degrees (float d)
    {
        return juce::degreesToRadians (d);
    }

    // Insets are subtracted from component sizes before this is called, so a very small component
    // would produce negative sizes. They become zero here, which draws nothing, while the position
    // is passed through unchanged.
    juce::Rectangle<float> clampedRect (float x, float y, float w, float h)
    {
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }

    /** Fills a rounded rectangle solid when both colours are equal, else with a vertical gradient over its
        height. */
    void fillLayer (juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour top, juce::Colour bottom)
    {
        // The gradient is defined in the coordinates of g and both its points have x = 0, so the
        // colour changes with y alone and the horizontal position of the rectangle doesn't matter.
        if (top == bottom)
            g.setColour (top);
        else
            g.setGradientFill (juce::ColourGradient (top, 0.0f, r.getY(), bottom, 0.0f, r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);
    }

    // innerProportion is the size of the hole relative to the outer edge. With 0.87 on a 100 pixel
    // wide circle, the radius is 50 and the ring is 6.5 pixels thick.
    void fillPie (juce::Graphics& g, juce::Rectangle<float> r, float from, float to, float innerProportion)
    {
        juce::Path p;
        p.addPieSegment (r, from, to, innerProportion);
        g.fillPath (p);
    }

    /** Transparent at the centre and at 0.55, colour at alpha 0x99 at the corner: a glow rising to the rim. */
    juce::ColourGradient rimGlow (juce::Colour c, juce::Point<float> centre, juce::Point<float> corner)
    {
        // The gradient's radius reaches from the centre to the corner of the bounding box, not to
        // the rim of the circle. In a square the rim lies at about 0.71 of that distance, so the
        // alpha there is roughly (0.71 - 0.55) / 0.45 x 0x99, about 0x35. The full 0x99 falls
        // outside the ring.
        juce::ColourGradient glow (c.withAlpha ((juce::uint8) 0), centre, c.withAlpha ((juce::uint8) 0x99), corner, true);
        glow.addColour (0.55, c.withAlpha ((juce::uint8) 0));
        return glow;
    }

    // Both bar styles are special cases: drawLinearSlider paints nothing for them, and
    // getSliderLayout gives their text box the whole slider without reserving room for a thumb.
    bool isBarStyle (juce::Slider::SliderStyle style)
    {
        return style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
    }
}

//==============================================================================
LookAndFeelCustom::LookAndFeelCustom()
{
    // Ids missing from the table keep the value set by the base class constructors, which have
    // already run at this point.
    for (const auto& setting : getColourTable())
        setColour (setting.colourId, juce::Colour (setting.argb));
}

// The table is built once, on the first call, so later changes to a palette colour would not reach
// it. The array size must equal the number of rows: too many rows don't compile, while too few
// leave zero-filled entries that the constructor would register as a transparent colour under id
// 0.
const std::array<LookAndFeelCustom::ColourSetting, 98>& LookAndFeelCustom::getColourTable()
{
    // JUCE's standard colour list order; the palette entries are read at the first construction.
    static const std::array<ColourSetting, 98> table { {
            { juce::TextButton::buttonColourId, 0xff707070 },
            { juce::TextButton::buttonOnColourId, Palette::skyBlue.getARGB() },
            { juce::TextButton::textColourOnId, 0xfff0f0f0 },
            { juce::TextButton::textColourOffId, 0xff999999 },
            { juce::ToggleButton::textColourId, 0xffffffff },
            { juce::TextEditor::backgroundColourId, Palette::charcoal.getARGB() },
            { juce::TextEditor::textColourId, 0xffffffff },
            { juce::TextEditor::highlightColourId, 0xff606060 },
            { juce::TextEditor::highlightedTextColourId, 0xffffffff },
            { juce::TextEditor::outlineColourId, 0x00000000 },
            { juce::TextEditor::focusedOutlineColourId, 0xffffcc99 },
            { juce::TextEditor::shadowColourId, 0x38000000 },
            { juce::CaretComponent::caretColourId, 0xffaaaaaa },
            { juce::Label::backgroundColourId, Palette::charcoal.getARGB() },
            { juce::Label::textColourId, 0xffffffff },
            { juce::Label::outlineColourId, 0x00000000 },
            { juce::Label::textWhenEditingColourId, 0xffffffff },
            { juce::ScrollBar::backgroundColourId, 0x00000000 },
            { juce::ScrollBar::thumbColourId, 0xff606060 },
            { juce::TreeView::linesColourId, 0x4c000000 },
            { juce::TreeView::backgroundColourId, 0x00000000 },
            { juce::TreeView::dragAndDropIndicatorColourId, 0x80ff0000 },
            { juce::PopupMenu::backgroundColourId, 0xffffffff },
            { juce::PopupMenu::textColourId, 0xff000000 },
            { juce::PopupMenu::headerTextColourId, 0xff000000 },
            { juce::PopupMenu::highlightedTextColourId, 0xff000000 },
            { juce::PopupMenu::highlightedBackgroundColourId, 0xffa0a0a0 },
            { juce::ComboBox::buttonColourId, 0xffffffff },
            { juce::ComboBox::outlineColourId, 0xb2808080 },
            { juce::ComboBox::textColourId, 0xffffffff },
            { juce::ComboBox::backgroundColourId, Palette::charcoal.getARGB() },
            { juce::ComboBox::arrowColourId, 0x99ffffff },
            { juce::TextPropertyComponent::backgroundColourId, 0xffffffff },
            { juce::TextPropertyComponent::textColourId, 0xff000000 },
            { juce::TextPropertyComponent::outlineColourId, 0xb2808080 },
            { juce::ListBox::backgroundColourId, 0xffffffff },
            { juce::ListBox::outlineColourId, 0xb2808080 },
            { juce::ListBox::textColourId, 0xff000000 },
            { juce::Slider::backgroundColourId, 0x00000000 },
            { juce::Slider::thumbColourId, 0xffffffff },
            { juce::Slider::trackColourId, 0xff404040 },
            { juce::Slider::rotarySliderFillColourId, 0xff4b8699 },
            { juce::Slider::rotarySliderOutlineColourId, 0x66000000 },
            { juce::Slider::textBoxTextColourId, 0xffffffff },
            { juce::Slider::textBoxBackgroundColourId, Palette::charcoal.getARGB() },
            { juce::Slider::textBoxHighlightColourId, 0xff606060 },
            { juce::Slider::textBoxOutlineColourId, 0xb2808080 },
            { juce::ResizableWindow::backgroundColourId, 0xff777777 },
            { juce::AlertWindow::backgroundColourId, 0xffededed },
            { juce::AlertWindow::textColourId, 0xff000000 },
            { juce::AlertWindow::outlineColourId, 0xff666666 },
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
            { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xff606060 },
            { juce::DirectoryContentsDisplayComponent::textColourId, 0xff000000 },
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
            { juce::CodeEditorComponent::highlightColourId, 0xff606060 },
            { juce::CodeEditorComponent::defaultTextColourId, 0xff000000 },
            { juce::CodeEditorComponent::lineNumberBackgroundId, 0x44999999 },
            { juce::CodeEditorComponent::lineNumberTextId, 0x44000000 },
            { juce::ColourSelector::backgroundColourId, 0xffe5e5e5 },
            { juce::ColourSelector::labelTextColourId, 0xffffffff },
            { juce::KeyMappingEditorComponent::backgroundColourId, 0x00000000 },
            { juce::KeyMappingEditorComponent::textColourId, 0xff000000 },
            { juce::FileSearchPathListComponent::backgroundColourId, 0xffffffff },
            { juce::FileChooserDialogBox::titleTextColourId, 0xff000000 }
    } };
    return table;
}

// Adds channel by channel and saturates at 255 instead of wrapping. The alphas are added as well,
// so an operand with zero alpha, such as the plain RGB offsets used for the buttons, changes the
// colour and leaves the opacity alone.
juce::Colour LookAndFeelCustom::colourSum (juce::Colour a, juce::Colour b)
{
    const auto channel = [] (int x, int y) { return (juce::uint8) juce::jmin (255, x + y); };
    // Multiplying by 255.996 instead of 255 lets truncation give back the original byte: an alpha
    // of 128 becomes 128 / 255 x 255.996 = 128.5 and ends as 128. Two opaque colours add up to
    // 511, hence the clamp.
    const auto alpha = juce::jmin (255, (int) ((a.getFloatAlpha() + b.getFloatAlpha()) * 255.996f));
    return juce::Colour (channel (a.getRed(), b.getRed()), channel (a.getGreen(), b.getGreen()), channel (a.getBlue(), b.getBlue()),
                         (juce::uint8) alpha);
}

// Counterpart of colourSum that stops at zero. The alpha is subtracted too, so taking one opaque
// colour from another gives a fully transparent result; the second operand needs zero alpha if the
// first is to keep its opacity.
juce::Colour LookAndFeelCustom::colourDifference (juce::Colour a, juce::Colour b)
{
    const auto channel = [] (int x, int y) { return (juce::uint8) juce::jmax (0, x - y); };
    const auto alpha = (int) (juce::jmax (0.0f, a.getFloatAlpha() - b.getFloatAlpha()) * 255.996f);
    return juce::Colour (channel (a.getRed(), b.getRed()), channel (a.getGreen(), b.getGreen()), channel (a.getBlue(), b.getBlue()),
                         (juce::uint8) alpha);
}

//==============================================================================
juce::Typeface::Ptr LookAndFeelCustom::getTypefaceForFont (const juce::Font& font)
{
    // The requested name and style are ignored while the embedded fonts exist: each request
    // resolved here gets the regular typeface. Bold text and icons therefore have to ask for their
    // typeface explicitly, as the drawing methods below do. Without the font instance JUCE's V4
    // choice applies.
    if (auto* fonts = EmbeddedFonts::getInstance())
        return fonts->regular;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

// An empty pointer tells JUCE that there is no shadower to attach, so the component gets no
// separate shadow around it.
std::unique_ptr<juce::DropShadower> LookAndFeelCustom::createDropShadowerForComponent (juce::Component&)
{
    return {};
}

//==============================================================================
void LookAndFeelCustom::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    // The background colour handed in by JUCE and the highlight flag are both ignored. The face is
    // derived from the button's own colour ids, and of the mouse states only pressing changes it.
    const float s = scale;
    const bool enabled = button.isEnabled();
    const bool on = button.getToggleState();

    // A disabled button takes the off colour even when it is toggled on. The `on` flag still
    // selects the darker bottom colours further down, so the two toggle states remain
    // distinguishable.
    const auto id = ! enabled ? juce::TextButton::buttonColourId : (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId);
    const auto base0 = colourOf (button, id);

    // One 2.2th of each channel, truncated, then 81 % of the saturation.
    const auto darken = [] (juce::uint8 c) { return (juce::uint8) (int) ((float) c * 0.45454544f); };
    // For the table's grey 0x70 this gives 112 x 0.4545 = 50.9, truncated to 50 or 0x32. The alpha
    // is carried over unchanged.
    const juce::Colour dark (darken (base0.getRed()), darken (base0.getGreen()), darken (base0.getBlue()), base0.getAlpha());
    float hue, saturation, brightness;
    dark.getHSB (hue, saturation, brightness);
    const juce::Colour base (hue, juce::jmin (1.0f, saturation * 0.81f), brightness, dark.getAlpha());

    // The offsets are written without an alpha byte, so they have zero alpha and the base colour
    // keeps its own opacity in the sum and the difference.
    const auto plus = [&] (juce::uint32 rgb) { return colourSum (base, juce::Colour (rgb)); };
    const auto minus = [&] (juce::uint32 rgb) { return colourDifference (base, juce::Colour (rgb)); };

    // The entries run from the outermost layer to the innermost and are matched by index with
    // `layers` and `corners`. With a grey base of 0x32 and the button off, the third layer runs
    // from 0x50 at the top to 0x3c at the bottom, and the innermost one from 0x36 to 0x2e.
    const juce::Colour tops[] = { juce::Colour (0x48000000), minus (0x040404), plus (0x1e1e1e), plus (0x0c0c0c), plus (0x040404) };
    const juce::Colour bottoms[] = { juce::Colour (0x48000000), minus (on ? 0x121212 : 0x050505), plus (on ? 0x1a1a1a : 0x0a0a0a),
                                     minus (0x0b0b0b), minus (0x040404) };

    // The face starts 2 scaled pixels from the top left and ends 4 short of the bottom right,
    // which leaves room for the shadow. Fractions are rounded outwards: a 100 pixel wide button at
    // scale 1.25 spans 2.5 to 95 and becomes 2 to 95.
    const auto outer = juce::Rectangle<float> (2.0f * s, 2.0f * s, (float) button.getWidth() - 6.0f * s, (float) button.getHeight() - 6.0f * s)
                           .getSmallestIntegerContainer();
    const auto X = (float) outer.getX(), Y = (float) outer.getY();
    const auto W = (float) juce::jmax (0, outer.getWidth()), H = (float) juce::jmax (0, outer.getHeight());
    // Pressing moves the three inner layers down by one scaled pixel. The outermost layer stays
    // put, and the second gives up in height what it gains in offset, so its lower edge doesn't
    // move either.
    const float D = isDown ? s : 0.0f;

    const juce::Rectangle<float> layers[] = { clampedRect (X, Y, W, H - 1.0f),
                                              clampedRect (X + 0.5f, Y + D - 0.5f, W - 1.0f, H - D - 2.0f),
                                              clampedRect (X, Y + D, W, H - 3.0f * s),
                                              clampedRect (X + s, Y + D + s, W - 2.0f * s, H - 5.0f * s),
                                              clampedRect (X + 2.0f * s, Y + D + 2.0f * s, W - 4.0f * s, H - 7.0f * s) };
    const float corners[] = { 6.0f, 6.0f, 4.0f, 4.0f, 3.0f };

    juce::Path shadowShape;
    shadowShape.addRoundedRectangle (layers[1], 6.0f);
    // The blur radius stays at 2 pixels while the offset follows the scale and is truncated: (1,
    // 2) at scale 1, (2, 5) at scale 2. A pressed button uses a smaller vertical offset, which
    // makes it look closer to the surface.
    const juce::DropShadow shadow (enabled ? juce::Colour (0x26000000) : timesAlpha (juce::Colour (0x26000000), 0.1f), 2,
                                   { (int) s, isDown ? (int) s : (int) (2.5f * s) });

    // The shadow is painted after the first and again after the second layer, so it builds up to
    // twice its strength. It also tints the inside of its shape, which is why the three face
    // layers must follow it and cover that part.
    for (int i = 0; i < 5; ++i)
    {
        fillLayer (g, layers[i], corners[i], tops[i], bottoms[i]);
        if (i < 2)
            shadow.drawForPath (g, shadowShape);
    }
}

void LookAndFeelCustom::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown)
{
    const float s = scale;
    const bool on = button.getToggleState();
    g.setFont (EmbeddedFonts::getBoldFont (15.0f * s));

    // Pressing lowers the text by a scaled amount, in step with the face that drawButtonBackground
    // moves down.
    const int yOff = isDown ? scaledInt (2.5f) : 1;
    const int w = button.getWidth() - scaledInt (6.5f);
    const int h = button.getHeight() - scaledInt (8.5f);
    const auto text = button.getButtonText();

    // The dark copy, one pixel right and down, belongs to the resting state. It is left out when
    // the button is on, pressed, or hovered while enabled; a disabled button keeps it under the
    // mouse.
    if (! on && ! isDown && ! (isHighlighted && button.isEnabled()))
    {
        g.setColour (alphaForcedTo (Palette::black, 0x26));
        g.drawFittedText (text, 1 + scaledInt (2.5f), yOff + 1, w, h, juce::Justification::centred, 2, 0.0f);
    }

    // The alpha is set to fixed values here, so any transparency in the two text colours has no
    // effect. Off text stands at 0x59 and rises to 0xe6 under the mouse, while on or pressed text
    // is opaque.
    if (on || isDown)
        g.setColour (alphaForcedTo (colourOf (button, juce::TextButton::textColourOnId), 0xff));
    else
        g.setColour (alphaForcedTo (colourOf (button, juce::TextButton::textColourOffId), isHighlighted ? 0xe6 : 0x59));

    // A minimum horizontal scale of 0 makes JUCE use its default limit for squeezing text; it does
    // not allow unlimited squeezing. Up to two lines are used before the text is cut.
    g.drawFittedText (text, scaledInt (2.5f), yOff, w, h, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelCustom::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    // Fixed pixel sizes: the toggle looks the same at every scale.
    const auto tickColour = colourOf (button, juce::ToggleButton::textColourId);
    const int height = button.getHeight();
    // Centres the 20 pixel box vertically. A button lower than 20 pixels gives zero or a negative
    // top, so the box then overlaps both edges equally, within the rounding of the division.
    const int boxTop = (height - 20) / 2;
    const bool inRadioGroup = button.getRadioGroupId() >= 1;

    const juce::Colour box (isDown ? 0xff282828 : (isHighlighted ? 0xff5f5f5f : 0xff303030));
    g.setColour (alphaForcedTo (box, 0x4c));
    // JUCE limits a corner to half the side, so a radio button turns into a full circle once the
    // component is at least 20 pixels high: at height 30 the requested 15 is cut to 10.
    g.fillRoundedRectangle (0.0f, (float) boxTop, 20.0f, 20.0f, inRadioGroup ? (float) (height / 2) : 5.0f);

    // This colour serves both the mark and the text below, so a disabled toggle dims them
    // together. The box behind has its own fixed alpha.
    g.setColour (button.isEnabled() ? tickColour : timesAlpha (tickColour, 0.3f));

    if (button.getToggleState())
    {
        // The mark follows the component's height although the box doesn't: at 24 pixels a radio
        // mark is 6.7 and a tick 10.1 pixels high. The code points are in the private use area and
        // mean something only in the icon typeface, so the text further down has to set its own
        // font again.
        g.setFont (juce::Font (getIconTypeface()).withHeight ((inRadioGroup ? 0.28f : 0.42f) * (float) height));
        g.drawFittedText (juce::String::charToString ((juce::juce_wchar) (inRadioGroup ? 0xf111 : 0xf00c)), 0, boxTop, 20, 20,
                          juce::Justification::centred, 1, 0.0f);
    }

    if (button.getButtonText().isNotEmpty())
    {
        g.setFont (EmbeddedFonts::getRegularFont (18.0f));
        // The text begins 10 pixels after the box. Its height works out at 20 or 21 pixels
        // whatever the component's height, for example 24 - 2 x 2 = 20, so it stays centred on the
        // box.
        g.drawFittedText (button.getButtonText(), 30, boxTop, button.getWidth() - 31, height - 2 * boxTop, juce::Justification::centredLeft,
                          1, 0.0f);
    }
}

//==============================================================================
void LookAndFeelCustom::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // No component is passed in, so the menu colours come from this look itself and can't be
    // overridden per menu here.
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);

    g.setColour (alphaForcedTo (Palette::black, 0x33));
    g.drawRect (0, 0, width, height, 1);

    // A faint highlight along the top and left edges.
    g.setColour (alphaForcedTo (juce::Colours::white, 0x19));
    // The line is centred on y = 0, so half of its thickness falls outside the menu and the
    // visible part is fainter than the alpha suggests. The left line starts one pixel lower, which
    // avoids brightening the corner twice.
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
    g.drawLine (0.0f, 1.0f, 0.0f, (float) height - 1.0f, 1.0f);
}

// Consumes the item's rectangle from the outside in: first the icon column on the left, then the
// arrow on the right, and what remains holds the text and the shortcut. The order of these cuts
// decides where each part ends up.
void LookAndFeelCustom::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                           const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    if (isSeparator)
    {
        g.setColour (alphaForcedTo (findColour (juce::PopupMenu::textColourId), 0x4c));
        // Finds the middle row with halves rounded to even: a height of 10 gives 4.5 and thus row
        // 4. For an empty area the offset and the line height both become 0 and nothing is drawn.
        const int offset = juce::jmin (area.getHeight(), (int) std::lrint ((float) area.getHeight() * 0.5f - 0.5f));
        const int lineHeight = juce::jmin (1, area.getHeight() - offset);
        const int width = area.getWidth() < 11 ? 0 : area.getWidth() - 10;
        g.fillRect (area.getX() + 5, area.getY() + offset, width, lineHeight);
        return;
    }

    // A null pointer means that the item has no colour of its own, so the look's menu text colour
    // is used.
    const auto itemColour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);

    // A disabled item gets no bar under the mouse; it falls into the other branch and is drawn at
    // half opacity.
    if (isHighlighted && isActive)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        // Unlike JUCE's V4 drawing, a highlighted item keeps its own text colour.
        g.setColour (itemColour);
    }
    else
    {
        g.setColour (timesAlpha (itemColour, isActive ? 1.0f : 0.5f));
    }

    // The side inset is a twentieth of the item's width, up to 5 pixels, so narrow menus lose
    // less: 60 pixels wide gives 3 on each side.
    r.reduce (juce::jmin (5, area.getWidth() / 20), 0);

    auto font = getPopupMenuFont();
    // Caps the font so that the row is at least 1.3 times as high as the text. A 17 pixel item
    // leaves 15 after the inset, hence at most 11.5 pixels of text.
    const auto maxFontHeight = (float) r.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The column is cut off even when there is neither icon nor tick, which keeps the texts of
    // plain and ticked items aligned. It is sized by the font cap, not by the font in use. An icon
    // takes a further half column as a gap and wins over a tick.
    const auto iconArea = r.removeFromLeft ((int) std::lrint (maxFontHeight)).toFloat();
    if (icon != nullptr)
    {
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        r.removeFromLeft ((int) std::lrint (maxFontHeight * 0.5f));
    }
    else if (isTicked)
    {
        // The tick is scaled to fit with its proportions kept, inside the column narrowed by a
        // fifth on both sides.
        const auto tick = getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea.reduced (iconArea.getWidth() / 5.0f, 0.0f), true));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the full menu font, not from the one that may have been reduced
        // above. Cutting its strip off `r` keeps the text and the shortcut out from under it.
        const auto arrowH = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight ((int) arrowH).getX();
        const auto cy = (float) r.getCentreY();

        juce::Path arrow;
        arrow.startNewSubPath (x, cy - arrowH * 0.5f);
        arrow.lineTo (x + arrowH * 0.6f, cy);
        arrow.lineTo (x, cy + arrowH * 0.5f);
        g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    }

    r.removeFromRight (3);
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        // Built on the font that was already fitted to the row, so the shortcut shrinks together
        // with the item text and stays at three quarters of its height.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeelCustom::getPopupMenuFont()
{
    // Used for drawing the items and for the arrow size. The width and height of an item are
    // measured with a different font in getIdealPopupMenuItemSize, so a larger size here needs a
    // matching change there.
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

void LookAndFeelCustom::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardItemHeight, int& idealWidth,
                                                   int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = scaledInt (50.5f);
        // A separator is half as high as a standard item, 11 pixels for 22. When the menu sets no
        // standard height, passed as 0 or less, a scaled default takes over.
        idealHeight = standardItemHeight >= 1 ? standardItemHeight / 2 : scaledInt (10.5f);
        return;
    }

    // Larger and bolder than the drawing font, which leaves room around the text.
    const auto font = EmbeddedFonts::getBoldFont (17.0f * scale);
    // The standard height is ignored for text items. At scale 1 the 17 pixel font gives 25.5,
    // rounded to 26, and the width is that of the text plus 52. Drawing then has 24 pixels left,
    // which allows 18.5 pixels of text, so the 14 pixel menu font isn't reduced.
    idealHeight = (int) std::lrint (1.5f * font.getHeight());
    idealWidth = font.getStringWidth (text) + 2 * idealHeight;
}

void LookAndFeelCustom::drawMenuBarBackground (juce::Graphics& g, int width, int height, bool, juce::MenuBarComponent& menuBar)
{
    // Uses the popup menu's background id, so the bar and the menus opened from it change colour
    // together.
    g.setColour (colourOf (menuBar, juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

//==============================================================================
void LookAndFeelCustom::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    const float s = scale;
    // Disabled: body and arrow at 30 % opacity (the text label is a child and dims itself).
    const float opacity = box.isEnabled() ? 1.0f : 0.3f;

    g.setColour (timesAlpha (colourOf (box, juce::ComboBox::backgroundColourId), opacity));
    // The body is inset by 1.5 pixels at the top and bottom in fixed pixels, while the corner
    // radius follows the scale.
    g.fillRoundedRectangle (clampedRect (0.0f, 1.5f, (float) box.getWidth(), (float) box.getHeight() - 3.0f), 3.0f * s);

    // Two truncating steps: an opaque text colour gives 255 x 0.5 = 127, and a disabled box takes
    // that to 127 x 0.3 = 38.
    g.setColour (timesAlpha (timesAlpha (colourOf (box, juce::ComboBox::textColourId), 0.5f), opacity));
    // Despite being derived from the middle, this is the upper edge of the arrow. In a box 24
    // pixels high at scale 1 the triangle runs from y = 10 to its tip at y = 15.
    const float cy = ((float) height - 4.0f * s) / 2.0f;
    juce::Path arrow;
    arrow.addTriangle ((float) width - 12.0f * s, cy, (float) width - 6.0f * s, cy, (float) width - 9.0f * s, cy + 5.0f * s);
    g.fillPath (arrow);
}

juce::Font LookAndFeelCustom::getComboBoxFont (juce::ComboBox&)
{
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

void LookAndFeelCustom::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    label.setBounds (scaledInt (4.5f), 0, box.getWidth(), box.getHeight());
    // Keeps the label's own font, which getLabelFont returns, equal to the 14 pixel scaled font
    // that drawLabel uses for painting.
    label.setFont (getComboBoxFont (box));
    if (label.getJustificationType() != juce::Justification::left)
        label.setJustificationType (juce::Justification::left);
}

//==============================================================================
void LookAndFeelCustom::drawLabel (juce::Graphics& g, juce::Label& label)
{
    const float s = scale;
    const float alpha = label.isEnabled() ? 1.0f : 0.5f;

    // Only editable labels get a body; read-only text is painted straight onto whatever lies
    // behind it. No outline is drawn in either case, whatever the label's outline colour is.
    if (label.isEditableOnSingleClick() || label.isEditableOnDoubleClick())
    {
        g.setColour (colourOf (label, juce::Label::backgroundColourId));
        g.fillRoundedRectangle (clampedRect (0.0f, 1.5f * s, (float) label.getWidth(), (float) label.getHeight() - 3.0f * s), 3.0f * s);
    }

    // Drawn also while the label's editor is open.
    g.setColour (timesAlpha (colourOf (label, juce::Label::textColourId), alpha));
    // The label's own font is not consulted, so calling setFont on a label doesn't change how its
    // text is painted here. That font is visible through getLabelFont only.
    g.setFont (EmbeddedFonts::getRegularFont (14.0f * s));
    // A minimum horizontal scale of 1 forbids squeezing, so text that is too long for the single
    // line is shortened and keeps its letter widths.
    g.drawFittedText (label.getText(), scaledInt (4.5f), 0, label.getWidth() - scaledInt (8.5f), label.getHeight(),
                      label.getJustificationType(), 1, 1.0f);
}

juce::Font LookAndFeelCustom::getLabelFont (juce::Label& label)
{
    return label.getFont();
}

//==============================================================================
void LookAndFeelCustom::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                                          float maxSliderPos, juce::Slider::SliderStyle style, juce::Slider& slider)
{
    if (isBarStyle (style))
        return;

    // The table's slider background is fully transparent, so this paints nothing unless a slider
    // or the look is given another colour.
    g.fillAll (colourOf (slider, juce::Slider::backgroundColourId));
    // The qualified calls bypass V4's own slider drawing and combine the V3 groove with the V2
    // thumb. Both still ask getSliderThumbRadius through the virtual call, so the radius defined
    // below applies to them.
    juce::LookAndFeel_V3::drawLinearSliderBackground (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
    juce::LookAndFeel_V2::drawLinearSliderThumb (g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style, slider);
}

int LookAndFeelCustom::getSliderThumbRadius (juce::Slider&)
{
    // Must stay equal to the inset `t` in getSliderLayout. That inset is what keeps the thumb
    // inside the component at both ends of its travel.
    return scaledInt (8.5f);
}

void LookAndFeelCustom::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float, juce::Slider& slider)
{
    // The position and the angles computed by JUCE are dropped. drawRotaryBody reads the value
    // from the slider and uses its own fixed sweep, so setting other rotary angles on a slider
    // doesn't change the drawing.
    drawRotaryBody (g, x, y, width, height, slider, fromMinimum);
}

juce::Label* LookAndFeelCustom::createSliderTextBox (juce::Slider& slider)
{
    const bool bar = slider.getSliderStyle() == juce::Slider::LinearBar;
    const auto boxBackground = colourOf (slider, juce::Slider::textBoxBackgroundColourId);
    const auto boxOutline = colourOf (slider, juce::Slider::textBoxOutlineColourId);
    // The text colour comes from the label id, so the slider's own text box text colour has no
    // influence on the box created here.
    const auto text = colourOf (slider, juce::Label::textColourId);

    // The slider that asked for the box takes ownership of the raw pointer and deletes it.
    auto* label = new juce::Label();
    label->setFont (EmbeddedFonts::getRegularFont (15.0f * scale));
    if (label->getJustificationType() != juce::Justification::centred)
        label->setJustificationType (juce::Justification::centred);

    // The label ids colour the box at rest, and the text editor ids are meant for the editor that
    // opens inside it while typing. Being set on the label itself, they take precedence over the
    // look's table.
    label->setColour (juce::Label::textColourId, text);
    label->setColour (juce::Label::textWhenEditingColourId, text);
    label->setColour (juce::Label::backgroundWhenEditingColourId, Palette::charcoal);
    label->setColour (juce::Label::backgroundColourId, bar ? Palette::transparent : boxBackground);
    label->setColour (juce::Label::outlineColourId, boxOutline);
    label->setColour (juce::TextEditor::textColourId, Palette::white);
    label->setColour (juce::TextEditor::highlightedTextColourId, Palette::white);
    // For a bar the editor background gets alpha 179, the truncated product of 0.7 and 255.996, so
    // the slider remains faintly visible behind the editor.
    label->setColour (juce::TextEditor::backgroundColourId, boxBackground.withAlpha ((juce::uint8) (bar ? (int) (0.7f * 255.996f) : 255)));
    label->setColour (juce::TextEditor::outlineColourId, boxOutline);
    label->setSize (scaledInt (64.5f), scaledInt (20.5f));
    return label;
}

juce::Slider::SliderLayout LookAndFeelCustom::getSliderLayout (juce::Slider& slider)
{
    using S = juce::Slider;
    const int w = slider.getWidth();
    const int h = slider.getHeight();
    const auto pos = slider.getTextBoxPosition();
    const auto style = slider.getSliderStyle();
    const bool beside = pos == S::TextBoxLeft || pos == S::TextBoxRight;

    // Limits the box so that the slider keeps some room: 15 pixels of height when the box is above
    // or below, 30 pixels of width when it is beside. The outer maximum turns the negative results
    // of tiny sliders into zero. The width is additionally capped at the scaled default size of
    // the text box.
    const int tbh = juce::jmax (0, juce::jmin (slider.getTextBoxHeight(), h - (beside ? 0 : 15)));
    const int tbw = juce::jmin (juce::jmax (0, juce::jmin (slider.getTextBoxWidth(), w - (beside ? 30 : 0))), scaledInt (64.5f));

    S::SliderLayout layout;
    const auto local = slider.getLocalBounds();

    if (pos != S::NoTextBox)
    {
        if (isBarStyle (style))
        {
            // The box covers the whole bar, since the value is shown on top of it.
            layout.textBoxBounds = local;
        }
        else
        {
            // Example for a box of 60 x 20 below a slider of 80 x 100: x is (80 - 60) / 2 = 10 and
            // y is 0.59 x 80 = 47.2, truncated to 47. Boxes at the left and right use the same
            // height rule, so they sit slightly below the middle.
            const int tx = pos == S::TextBoxLeft ? 0 : pos == S::TextBoxRight ? w - tbw : (w - tbw) / 2;
            // Below the slider too, the box sits at 59 % of the free height, over the slider area.
            const int ty = pos == S::TextBoxAbove ? 0 : (int) (0.59f * (float) (h - tbh));
            layout.textBoxBounds = { tx, ty, tbw, tbh };
        }
    }

    auto bounds = local;
    if (isBarStyle (style))
    {
        bounds = bounds.reduced (1);
    }
    else
    {
        // There is no branch for a box below: the slider keeps its full height in that case and a
        // rotary knob isn't made smaller by its text box.
        if (pos == S::TextBoxLeft)
            bounds.removeFromLeft (juce::jmin (bounds.getWidth(), tbw));
        else if (pos == S::TextBoxRight)
            bounds.removeFromRight (juce::jmin (bounds.getWidth(), tbw));
        else if (pos == S::TextBoxAbove)
            bounds.removeFromTop (tbh);

        // Shortens the travel by one thumb radius at both ends. With t = 8, a horizontal slider
        // 100 pixels wide keeps 84 pixels.
        const int t = scaledInt (8.5f);
        if (style == S::LinearHorizontal || style == S::TwoValueHorizontal || style == S::ThreeValueHorizontal)
            bounds = { bounds.getX() + t, bounds.getY(), bounds.getWidth() - 2 * t, bounds.getHeight() };
        else if (style == S::LinearVertical || style == S::TwoValueVertical || style == S::ThreeValueVertical)
            bounds = { bounds.getX(), bounds.getY() + t, bounds.getWidth(), bounds.getHeight() - 2 * t };
        else
        {
            // The remaining styles, such as the rotary ones, have no thumb to make room for. They
            // return before the final clamp, which they don't need because the cuts above can't
            // make the area negative.
            layout.sliderBounds = bounds;
            return layout;
        }
    }

    // Subtracting twice the thumb radius can go below zero: with t = 8, a width of 10 would become
    // -6. The size is raised to zero and the position is kept.
    layout.sliderBounds = bounds.withSize (juce::jmax (0, bounds.getWidth()), juce::jmax (0, bounds.getHeight()));
    return layout;
}

void LookAndFeelCustom::drawTabButtonText (juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver, bool isMouseDown)
{
    // JUCE's V2 tab text, but with a default-typeface font of 0.6 x the depth, not scaled.
    const auto area = button.getTextArea().toFloat();
    auto length = area.getWidth();
    auto depth = area.getHeight();
    // From here on `length` runs along the tab bar and `depth` across it, whatever the
    // orientation, so the text can be laid out as if the tab were horizontal.
    if (button.getTabbedButtonBar().isVertical())
        std::swap (length, depth);

    juce::Font font (depth * 0.6f);
    font.setUnderline (button.hasKeyboardFocus (false));

    juce::AffineTransform t;
    // The text is laid out at the origin, turned around it and then moved to a corner of the tab.
    // On the left it starts at the bottom and reads upwards; on the right it starts at the top and
    // reads downwards.
    switch (button.getTabbedButtonBar().getOrientation())
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            t = t.rotated (juce::MathConstants<float>::pi * -0.5f).translated (area.getX(), area.getBottom());
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            t = t.rotated (juce::MathConstants<float>::pi * 0.5f).translated (area.getRight(), area.getY());
            break;
        case juce::TabbedButtonBar::TabsAtTop:
        case juce::TabbedButtonBar::TabsAtBottom:
            t = t.translated (area.getX(), area.getY());
            break;
    }

    // Falls through three choices: the front tab colour for the front tab, then the general tab
    // text colour, and finally a colour that contrasts with the tab's background. A front tab
    // without its own colour can still use the general one.
    juce::Colour colour;
    if (button.isFrontTab()
        && (button.isColourSpecified (juce::TabbedButtonBar::frontTextColourId) || isColourSpecified (juce::TabbedButtonBar::frontTextColourId)))
        colour = findColour (juce::TabbedButtonBar::frontTextColourId);
    else if (button.isColourSpecified (juce::TabbedButtonBar::tabTextColourId) || isColourSpecified (juce::TabbedButtonBar::tabTextColourId))
        colour = findColour (juce::TabbedButtonBar::tabTextColourId);
    else
        colour = button.getTabBackgroundColour().contrasting();

    const float alpha = button.isEnabled() ? ((isMouseOver || isMouseDown) ? 1.0f : 0.8f) : 0.3f;
    g.setColour (timesAlpha (colour, alpha));
    g.setFont (font);
    // The transform stays in force on g, so the text has to be the last thing drawn here.
    g.addTransform (t);
    // Allows one line for every 12 pixels of depth and at least one: a depth of 30 gives two
    // lines, a depth of 11 still gives one.
    g.drawFittedText (button.getButtonText().trim(), 0, 0, (int) length, (int) depth, juce::Justification::centred,
                      juce::jmax (1, ((int) depth) / 12));
}

//==============================================================================
void LookAndFeelCustom::drawRotaryBody (juce::Graphics& g, int x, int y, int width, int height, juce::Slider& slider, int arcOrigin)
{
    const float s = scale;
    const int g4 = scaledInt (4.5f);
    const float xp = (float) (x + g4);
    const float yp = (float) (y + g4);
    const float v = (float) juce::jmax (0, width - 2 * g4);
    const float m = (float) juce::jmax (0, height - 2 * g4);

    // The value is used directly as a proportion, so the slider must have a range of 0 to 1: 0
    // points to -140 degrees, 0.5 straight up and 1 to 140.
    const auto val = (float) slider.getValue();
    const float valueDegrees = val * 280.0f - 140.0f;
    // An origin other than the three named ones starts the arc at the value itself. Start and end
    // are then equal, so the arc is skipped below and only the pointer is drawn.
    const float startDegrees = arcOrigin == fromMinimum   ? -140.0f
                               : arcOrigin == fromMaximum ? 140.0f
                               : arcOrigin == fromCentre  ? 0.0f
                                                          : valueDegrees;

    // Drop shadow under the knob.
    g.setGradientFill (juce::ColourGradient (juce::Colour (0x40000000), xp, yp + 0.7f * m, juce::Colour (0x00050505), xp, yp + 0.9f * m, false));
    g.fillEllipse (xp + 0.08f * v, yp + 0.08f * v, 0.84f * v, m - 0.16f * v);

    // First pass, with the face filled. It has to come before the rings so that they aren't
    // covered by the highlight.
    drawKnobSheen (g, { xp + 0.1f * v, yp + 0.1f * v, 0.8f * v, m - 0.2f * v }, true);

    const juce::Rectangle<float> outer (xp, yp, v, m);
    g.setColour (colourOf (slider, juce::Slider::trackColourId));
    fillPie (g, outer, degrees (-140.0f), degrees (140.0f), 0.87f);

    const auto fill = colourOf (slider, juce::Slider::rotarySliderFillColourId);
    // A duller version of the pointer colour with the same hue. The table's 0xff4b8699 has a
    // brightness of 0.6 and a saturation of 0.51; the arc gets 0.38 and about 0.24.
    const auto arc = juce::Colour (fill.getHue(), fill.getSaturation(), 0.38f, fill.getAlpha()).withMultipliedSaturation (0.48f);

    // The inset is cut to whole pixels. On a knob 100 pixels wide the outer ring covers radii 43.5
    // to 50 and the glow ring 32.8 to 40, which leaves a narrow gap between them.
    const float k = (float) (int) (0.1f * v);
    const juce::Rectangle<float> inner (xp + k, yp + k, juce::jmax (0.0f, v - 2.0f * k), juce::jmax (0.0f, m - 2.0f * k));
    const auto centre = inner.getCentre();
    const auto corner = inner.getBottomRight();

    // Skips an arc of zero length, as with the value 0 and the origin at the minimum. The start
    // may lie beyond the end: with the origin at the maximum the arc runs back from 140 degrees to
    // the value.
    if (startDegrees != valueDegrees)
    {
        g.setColour (arc);
        fillPie (g, outer, degrees (startDegrees), degrees (valueDegrees), 0.87f);
        g.setGradientFill (rimGlow (arc, centre, corner));
        fillPie (g, inner, degrees (startDegrees), degrees (valueDegrees), 0.82f);
    }

    // The pointer: 8 degrees centred on the value, kept inside the sweep.
    const float a = juce::jmax (-140.0f, val * 280.0f - 144.0f);
    const float b = juce::jmin (140.0f, val * 280.0f - 136.0f);
    g.setColour (fill);
    fillPie (g, outer, degrees (a), degrees (b), 0.87f);
    g.setGradientFill (rimGlow (fill, centre, corner));
    fillPie (g, inner, degrees (a), degrees (b), 0.82f);

    // Second pass, over the finished rings and without the face, which adds just the bright line
    // along the outer rim.
    drawKnobSheen (g, outer, false);

    // The name above the centre; a two-part name (with a line feed) is drawn on one line, raised further.
    const auto name = slider.getName();
    g.setColour (colourOf (slider, juce::Slider::thumbColourId));
    g.setFont (EmbeddedFonts::getBoldFont (17.0f * s));
    const int o = scaledInt (-7.5f);
    const int raise = name.containsChar ('\n') ? scaledInt (24.5f) : 0;
    const int vi = (int) v, mi = (int) m;
    // The y coordinate is the baseline of the text, not its middle, and the x coordinate is its
    // centre because of the justification.
    g.drawSingleLineText (name, (int) xp + vi / 2, (int) yp + mi / 2 + (int) (((float) o + 0.5f) * s) - raise,
                          juce::Justification::horizontallyCentred);
}

// Paints an optional soft highlight on the face and then a thin bright rim. Everything is sized
// from the width, so the area is expected to be roughly square.
void LookAndFeelCustom::drawKnobSheen (juce::Graphics& g, juce::Rectangle<float> area, bool fillFace)
{
    const float w = area.getWidth();
    // The rim thickness below divides by the width, so an empty area has to leave first.
    if (w <= 0.0f)
        return;

    if (fillFace)
    {
        // The gradient points are in the drawing's own coordinates, not offset by the area: on a knob near the
        // origin the highlight falls on the upper-left part of the face.
        g.setGradientFill (juce::ColourGradient (juce::Colour (0x30ffffff), 0.23f * w, 0.23f * w, juce::Colour (0x00ffffff), 0.55f * w, 0.55f * w, true));
        g.fillEllipse (area);
    }

    g.setGradientFill (juce::ColourGradient (juce::Colour (0x99ffffff), 0.0f, 0.0f, juce::Colour (0x00ffffff), 0.5f * w, 0.5f * w, false));
    // The hole proportion is chosen to leave a rim one pixel thick at any size: for a width of 80
    // it is 0.975, and 2.5 % of the radius 40 is 1 pixel. The gradient fades the rim out towards
    // the lower right.
    fillPie (g, area, 0.0f, juce::MathConstants<float>::twoPi, 1.0f - 2.0f / w);
}

// The position arguments are unused: the panel is drawn from (0, 0), so the origin of g must
// already be at the panel's top left corner.
void LookAndFeelCustom::drawRecessedPanel (juce::Graphics& g, int, int, int width, int height, bool enabled)
{
    const float s = scale;
    const float k = enabled ? 1.0f : 0.3f;
    const auto w = (float) width, h = (float) height;

    struct Layer
    {
        juce::Rectangle<float> area;
        float corner;
        juce::uint32 top, bottom;
    };
    // Listed from back to front, so reordering the rows changes the look. An enabled panel has
    // opaque layers except for the first, and thus shows just the narrow edge that the next layer
    // leaves uncovered. The first five insets are fixed one to three pixel lines, while the last
    // two follow the scale.
    const Layer layers[] = {
        { clampedRect (0.0f, 0.0f, w, h), 9.0f, 0x300c0c0c, 0x700c0c0c },
        { clampedRect (2.0f, 2.0f, w - 3.0f, h - 3.0f), 8.0f, 0xff333333, 0xff333333 },
        { clampedRect (1.0f, 1.0f, w - 3.0f, h - 3.0f), 8.0f, 0xff282828, 0xff282828 },
        { clampedRect (2.0f, 2.0f, w - 4.0f, h - 4.0f), 7.0f, 0xff181818, 0xff181818 },
        { clampedRect (3.0f, 3.0f, w - 6.0f, h - 6.0f), 6.0f, 0xff1f1f1f, 0xff1f1f1f },
        { clampedRect (3.0f * s, 3.0f * s, w - 8.0f * s, h - 7.0f * s), 5.0f, 0xff404040, 0xff252525 },
        { clampedRect (4.0f * s, 4.0f * s, w - 8.0f * s, h - 8.0f * s), 5.0f, 0xff222222, 0xff222222 },
    };
    // Disabling multiplies the alpha of every layer, so opaque ones drop to 76. They then shine
    // through one another and the parent's background shows as well.
    for (const auto& layer : layers)
        fillLayer (g, layer.area, layer.corner, timesAlpha (juce::Colour (layer.top), k), timesAlpha (juce::Colour (layer.bottom), k));

    // The innermost layer is only a shadow, which darkens the inner edge of the panel.
    juce::Path inner;
    inner.addRectangle (clampedRect (6.0f, 6.0f, w - 12.0f, h - 12.0f));
    juce::DropShadow (timesAlpha (juce::Colour (0xff0b0b0b), k), scaledInt (6.5f), {}).drawForPath (g, inner);

    // Leaves g with full opacity for whatever the caller draws next, regardless of the dimming
    // used for a disabled panel.
    g.setOpacity (1.0f);
}
