/*
 * Measures and paints popup menus, text-only buttons, combo box text and tooltips. The constructor
 * loads a colour table into the look, and the drawing methods read the colours back by id.
 * getIdealPopupMenuItemSize and drawPopupMenuItem start from the same menu font and limit it by
 * the same factor, so a change to one needs the matching change in the other. The tooltip's bounds
 * and its painting likewise share one layout helper. Menu fonts follow the scale; button, label,
 * combo box and tooltip fonts do not.
 */
#include "ui/LookAndFeelContextMenu.h"

#include "ui/EmbeddedFonts.h"
#include "ui/LookDrawing.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>

namespace
{
    // One row of the colour table. The value is packed as alpha, red, green, blue, so 0x4c000000
    // is black at 76 / 255, about 30 % opacity, and 0x00000000 draws nothing.
    struct ColourSetting
    {
        int colourId;
        juce::uint32 argb;
    };

    // JUCE's standard colour list, in its order except for Label::textWhenEditingColourId.
    const ColourSetting colourTable[] = {
            { juce::TextButton::buttonColourId, 0xffffffff },
            { juce::TextButton::buttonOnColourId, 0xffffffff },
            { juce::TextButton::textColourOnId, 0xffffffff },
            { juce::TextButton::textColourOffId, 0xffffffff },
            { juce::ToggleButton::textColourId, 0xffffffff },
            { juce::TextEditor::backgroundColourId, 0xffe0e0e0 },
            { juce::TextEditor::textColourId, 0xff000000 },
            { juce::TextEditor::highlightColourId, 0xffaaaaaa },
            { juce::TextEditor::highlightedTextColourId, 0xff000000 },
            { juce::TextEditor::outlineColourId, 0x00000000 },
            { juce::TextEditor::focusedOutlineColourId, 0x00000000 },
            { juce::TextEditor::shadowColourId, 0x38000000 },
            { juce::CaretComponent::caretColourId, 0xff000000 },
            { juce::Label::backgroundColourId, 0x00000000 },
            { juce::Label::textColourId, 0xffffffff },
            { juce::Label::outlineColourId, 0x00000000 },
            { juce::ScrollBar::backgroundColourId, 0x00000000 },
            { juce::ScrollBar::thumbColourId, 0xffffffff },
            { juce::TreeView::linesColourId, 0x4c000000 },
            { juce::TreeView::backgroundColourId, 0x00000000 },
            { juce::TreeView::dragAndDropIndicatorColourId, 0x80ff0000 },
            { juce::PopupMenu::backgroundColourId, 0xffffffff },
            { juce::PopupMenu::textColourId, 0xff000000 },
            { juce::PopupMenu::headerTextColourId, 0xff000000 },
            { juce::PopupMenu::highlightedTextColourId, 0xff000000 },
            { juce::PopupMenu::highlightedBackgroundColourId, 0xffe0e0e0 },
            { juce::ComboBox::buttonColourId, 0xffbbbbff },
            { juce::ComboBox::outlineColourId, 0xb2808080 },
            { juce::ComboBox::textColourId, 0xffffffff },
            { juce::ComboBox::backgroundColourId, 0xff000000 },
            { juce::ComboBox::arrowColourId, 0x99000000 },
            { juce::TextPropertyComponent::backgroundColourId, 0xffffffff },
            { juce::TextPropertyComponent::textColourId, 0xff000000 },
            { juce::TextPropertyComponent::outlineColourId, 0xb2808080 },
            { juce::ListBox::backgroundColourId, 0xffffffff },
            { juce::ListBox::outlineColourId, 0xb2808080 },
            { juce::ListBox::textColourId, 0xff000000 },
            { juce::Slider::backgroundColourId, 0x00000000 },
            { juce::Slider::thumbColourId, 0xffffffff },
            { juce::Slider::trackColourId, 0x7fffffff },
            { juce::Slider::rotarySliderFillColourId, 0x7f0000ff },
            { juce::Slider::rotarySliderOutlineColourId, 0x66000000 },
            { juce::Slider::textBoxTextColourId, 0xff000000 },
            { juce::Slider::textBoxBackgroundColourId, 0xffffffff },
            { juce::Slider::textBoxHighlightColourId, 0xffaaaaaa },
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
            { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xffaaaaaa },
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
            { juce::CodeEditorComponent::highlightColourId, 0xffaaaaaa },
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

// Runs after the base class's constructor, so a value from the table replaces whatever the base
// set for the same id.
LookAndFeelContextMenu::LookAndFeelContextMenu()
{
    for (const auto& setting : colourTable)
        setColour (setting.colourId, juce::Colour (setting.argb));
}

// Ignores the font's name and style: a font that finds its typeface through this look comes out in
// the regular face. Fonts made by EmbeddedFonts carry their own typeface, which is how the section
// header stays bold. The base class answers only when there is no set, that is, when the call
// comes from inside the set's own construction.
juce::Typeface::Ptr LookAndFeelContextMenu::getTypefaceForFont (const juce::Font& font)
{
    if (auto* fonts = EmbeddedFonts::getInstance())
        return fonts->regular;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font LookAndFeelContextMenu::getFont()
{
    return EmbeddedFonts::getRegularFont (14.0f);
}

//==============================================================================
void LookAndFeelContextMenu::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // Fixed sizes; highlight and press change nothing and no body is drawn.
    const auto font = EmbeddedFonts::getRegularFont (14.0f);
    g.setFont (font);

    const int w = button.getWidth(), h = button.getHeight();
    const int yIndent = lookdraw::textInset (h);
    const int corner = juce::jmin (w, h) / 2;
    const int fontIndent = lookdraw::roundEven (font.getHeight() * 0.6f);
    // A side joined to a neighbour gets the smaller indent. A 100 x 24 button has corner = 12, so
    // a free side asks for 2 + 12 / 2 = 8 px and a joined side for 2 + 12 / 4 = 5 px. On taller
    // buttons fontIndent, rounded from 14 * 0.6 = 8.4, caps both.
    const int leftIndent = juce::jmin (fontIndent, 2 + corner / (button.isConnectedOnLeft() ? 4 : 2));
    const int rightIndent = juce::jmin (fontIndent, 2 + corner / (button.isConnectedOnRight() ? 4 : 2));
    const int textW = w - leftIndent - rightIndent;
    const auto text = button.getButtonText();

    // A shadow at one third opacity (0x55 of 0xff), one pixel right and down. It has to come
    // before the text, which then covers it, and it keeps its strength when the button is
    // disabled.
    g.setColour (juce::Colour (0x55000000));
    g.drawFittedText (text, leftIndent + 1, yIndent + 1, textW, h - 2 * yIndent, juce::Justification::centred, 2, 0.0f);

    auto colour = lookdraw::colourOf (*this, button,
                                      button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    // Disabling halves the alpha the colour already has, so a translucent text colour stays in
    // proportion. The minimum horizontal scale of 0 in the call below leaves the squeeze limit to
    // JUCE's default; up to two lines are used before text is cut.
    g.setColour (button.isEnabled() ? colour : colour.withMultipliedAlpha (0.5f));
    g.drawFittedText (text, leftIndent, yIndent, textW, h - 2 * yIndent, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelContextMenu::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool)
{
    // Text only, at half opacity when disabled; the toggle state does not show.
    const float opacity = button.isEnabled() ? 1.0f : 0.5f;
    const int w = button.getWidth(), h = button.getHeight();
    const auto text = button.getButtonText();

    // Changes only the height; the typeface is the one the graphics context already holds.
    g.setFont (13.0f);
    g.setColour (juce::Colour (0x55000000).withMultipliedAlpha (opacity));
    g.drawFittedText (text, 27, 1, w - 28, h, juce::Justification::centredLeft, 10, 0.0f);
    g.setColour (lookdraw::colourOf (*this, button, juce::ToggleButton::textColourId).withMultipliedAlpha (opacity));
    // The text starts 26 px in and ends 2 px before the right edge: in a 100 px button it spans 26
    // to 98 and its shadow 27 to 99. Keep the two widths equal, or text and shadow could wrap or
    // squeeze differently.
    g.drawFittedText (text, 26, 0, w - 28, h, juce::Justification::centredLeft, 10, 0.0f);
}

// Changes the width only and keeps the height. The measured font shrinks with low buttons: 12 px
// at height 20, and the full 13 px from height 22 on.
void LookAndFeelContextMenu::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    const int h = button.getHeight();
    const juce::Font font (juce::jmin (13.0f, (float) h * 0.6f));
    const int textWidth = (int) std::ceil (font.getStringWidthFloat (button.getButtonText()));
    // Room beside the text grows with the height up to a limit: height 20 adds 28 px, height 23
    // adds 31 px, and from 24 on it stays at 32 px. The width was rounded up before, so a fraction
    // of a pixel does not cut the last glyph.
    button.setSize (textWidth + (h < 24 ? h + 8 : 32), h);
}

//==============================================================================
void LookAndFeelContextMenu::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
}

// Works inwards on one rectangle: the icon column is cut from the left, the submenu arrow and a
// small gap from the right, and the text and shortcut share what remains. Each cut changes the
// rectangle for the steps after it, so their order sets the layout.
void LookAndFeelContextMenu::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                                bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                                const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    // Handled first and returned from, so a separator ignores its text, icon, tick and highlight.
    if (isSeparator)
    {
        // A dark line over a faint light one, just above the middle.
        auto r = area.reduced (4, 0);
        // In a 10 px row this skips 10 / 2 - 1 = 4 px, which puts the dark line at 4 and the light
        // one at 5. In a 1 px row the sum is -1 and the clamp makes it 0.
        r.removeFromTop (juce::jlimit (0, r.getHeight(), area.getHeight() / 2 - 1));
        g.setColour (juce::Colour (0x20000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x10ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    // An item's own colour goes before the menu's text colour, but the highlight below replaces
    // either one.
    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    // The one-pixel margin keeps the highlight bar off the row's edges, so the bars of
    // neighbouring rows would not touch.
    auto r = area.reduced (1);

    // Also an inactive item shows the bar under the mouse.
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    // Applied after the highlight has chosen the colour, so an inactive item under the mouse gets
    // the highlighted text colour at 30 % over a bar at full strength.
    const float opacity = isActive ? 1.0f : 0.3f;
    // This colour serves the tick, the arrow, the text and the shortcut alike; none of them sets
    // its own.
    g.setColour (colour.withMultipliedAlpha (opacity));

    auto font = getPopupMenuFont();
    // Limits the font to the row: a 13 px row allows 10 px. At scale 1.0 the 14 px font is reduced
    // only in rows lower than 14 * 1.3 = 18.2 px.
    const float maxFontHeight = (float) area.getHeight() / 1.3f;
    if (font.getHeight() > maxFontHeight)
        font.setHeight (maxFontHeight);
    g.setFont (font);

    // The column is taken whether or not there is an icon or a tick, so the texts of all rows of
    // one height line up. A 21 px row leaves 19 px inside the margin, which gives 19 * 5 / 4 = 23
    // px in whole numbers.
    const int iconWidth = juce::jmin (r.getWidth(), r.getHeight() * 5 / 4);
    const auto column = r.removeFromLeft (iconWidth);
    const int m = (int) (4.5f * scale);
    // At scale 1.0 the margin is 4.5 cut to 4, so a 23 x 19 column leaves 15 x 11 for the icon.
    // Clamping at 0 keeps very small rows from giving a negative size.
    const juce::Rectangle<float> iconArea ((float) (column.getX() + m), (float) (r.getY() + m), (float) juce::jmax (iconWidth - 2 * m, 0),
                                           (float) juce::jmax (r.getHeight() - 2 * m, 0));

    if (icon != nullptr)
    {
        // An icon takes the place of the tick, so a ticked item with an icon shows no tick.
        // Drawables bring their own colours, hence the opacity is passed along here; a small icon
        // is centred and not enlarged.
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, opacity);
    }
    else if (isTicked)
    {
        const auto tick = juce::LookAndFeel_V4::getTickShape (1.0f);
        // Scaled with its proportions kept, then filled in the text colour set above, so it dims
        // with an inactive item.
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true, juce::Justification::centred));
    }

    if (hasSubMenu)
    {
        // The arrow's size comes from the font's ascent: with an ascent of 10 px, a is 6, the
        // strip cut off is 6 px wide and the triangle in it is 6 px tall and 3.6 px wide. The rest
        // of the strip separates it from the right edge.
        const float a = 0.6f * getPopupMenuFont().getAscent();
        const auto x = (float) r.removeFromRight (juce::jmin (r.getWidth(), (int) a)).getX();
        const auto cy = (float) (r.getY() + r.getHeight() / 2);
        juce::Path arrow;
        arrow.addTriangle (x, cy - a * 0.5f, x, cy + a * 0.5f, x + 0.6f * a, cy);
        g.fillPath (arrow);
    }

    // Keeps the text and the shortcut 3 px away from the arrow or the row's edge.
    r.removeFromRight (juce::jmin (3, r.getWidth()));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1, 0.0f);

    if (shortcutKeyText.isNotEmpty())
    {
        // A copy, made from the font after its limit was applied, so the shortcut shrinks with the
        // row: 14 px text gives 10.5 px, 10 px text 7.5 px.
        auto shortcutFont = font;
        shortcutFont.setHeight (font.getHeight() * 0.75f);
        shortcutFont.setHorizontalScale (0.95f);
        g.setFont (shortcutFont);
        g.drawText (shortcutKeyText, r.toFloat(), juce::Justification::centredRight, true);
    }
}

void LookAndFeelContextMenu::drawPopupMenuSectionHeader (juce::Graphics& g, const juce::Rectangle<int>& area, const juce::String& sectionName)
{
    g.setFont (EmbeddedFonts::getBoldFont (14.0f * scale));
    g.setColour (findColour (juce::PopupMenu::headerTextColourId));
    // The text sits on the bottom of the upper 80 % of the row: in a 20 px row it ends at 16,
    // leaving 4 px above the first item. The casts cut 4.5 and 8.5 to 4 and 8 at scale 1.0, so
    // both side margins are 4 px.
    g.drawFittedText (sectionName, area.getX() + (int) (4.5f * scale), area.getY(), area.getWidth() - (int) (8.5f * scale),
                      (int) ((float) area.getHeight() * 0.8f), juce::Justification::bottomLeft, 1, 0.0f);
}

// The common starting point for measuring and drawing items. It is made at each call, so a new
// scale reaches both without anything to refresh.
juce::Font LookAndFeelContextMenu::getPopupMenuFont()
{
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

void LookAndFeelContextMenu::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    lookdraw::drawPopupScrollArrow (g, width, height, isScrollUpArrow, findColour (juce::PopupMenu::backgroundColourId),
                                    findColour (juce::PopupMenu::textColourId));
}

void LookAndFeelContextMenu::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                        int& idealWidth, int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // Half the standard height, so 22 gives 11; a standard height of 0 or less means none was
        // given and yields 10 px.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    // The standard height only limits the font; it never sets the item height itself.
    auto font = getPopupMenuFont();
    // The factor 1.3 is the one drawPopupMenuItem uses. A standard height of 13 limits the font to
    // 10 px, which makes the item 15 px high.
    if (standardMenuItemHeight > 0 && font.getHeight() > (float) standardMenuItemHeight / 1.3f)
        font.setHeight ((float) standardMenuItemHeight / 1.3f);
    // With no limit at scale 1.0 this is 14 * 1.5 = 21 px. Drawing allows a font of 21 / 1.3 =
    // 16.2 px in such a row, so the 14 px font is not reduced there.
    idealHeight = lookdraw::roundEven (font.getHeight() * 1.5f);
    // Two item heights are added for what surrounds the text. For a 21 px item that is 42 px, of
    // which drawing uses 23 for the icon column, 3 for the gap and 2 for the margins, leaving 14
    // for a submenu arrow.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

//==============================================================================
juce::Font LookAndFeelContextMenu::getComboBoxFont (juce::ComboBox& box)
{
    // Follows the box height up to 15 px: a 12 px box gets 10.2 px, and boxes of 18 px or more get
    // the full 15.
    return EmbeddedFonts::getRegularFont (juce::jmin (0.85f * (float) box.getHeight(), 15.0f));
}

juce::Label* LookAndFeelContextMenu::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the label, so each call has to hand out a new one.
    return new juce::Label();
}

void LookAndFeelContextMenu::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // Leaves one pixel free on each side: a 100 x 20 box gets a 98 x 18 label at (1, 1). The font
    // is set again here because it depends on the box height, which may have changed.
    label.setBounds (1, 1, box.getWidth() - 2, box.getHeight() - 2);
    label.setFont (getComboBoxFont (box));
}

juce::Font LookAndFeelContextMenu::getLabelFont (juce::Label&)
{
    // The font set on the label itself is not consulted.
    return EmbeddedFonts::getRegularFont (14.0f);
}

//==============================================================================
juce::TextLayout layoutContextMenuTooltip (const juce::String& text, juce::Colour colour)
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    // The colour does not affect the measured size, so a caller that only needs the bounds can
    // pass any.
    s.append (text, EmbeddedFonts::getRegularFont (14.0f), colour);

    juce::TextLayout layout;
    // Wraps at 200 px whatever the scale, and evens out the lines: a text 220 px long becomes two
    // lines of roughly 110 px instead of a full one and a stub.
    layout.createLayoutWithBalancedLineLengths (s, 200.0f);
    return layout;
}

juce::Rectangle<int> LookAndFeelContextMenu::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos,
                                                               juce::Rectangle<int> parentArea)
{
    // JUCE's tooltip window takes this rectangle as the tip's place, so it is placed here, next to the mouse.
    const auto layout = layoutContextMenuTooltip (tipText, juce::Colours::black);
    // The 6 px make a margin of about 3 px on each side of the text, since drawTooltip centres the
    // same layout in the window.
    return lookdraw::tooltipNextToMouse ((int) (layout.getWidth() + 6.0f), (int) (layout.getHeight() + 6.0f), screenPos, (int) (10.5f * scale),
                                         parentArea);
}

void LookAndFeelContextMenu::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
    // The layout is not kept from getTooltipBounds but built again from the same text, font and
    // wrapping width, so the lines break as they were measured. A change to the font or width
    // belongs in the shared helper, or the text would no longer fit its window.
    layoutContextMenuTooltip (text, findColour (juce::TooltipWindow::textColourId)).draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}
