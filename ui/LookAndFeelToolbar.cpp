/*
 * Paints buttons, toggles, combo boxes, popup menus, labels and tooltips from one colour table.
 * The bodies of buttons, toggles and combo boxes all go through drawShape, which derives its
 * shades from a single base colour, and button captions go through drawShadowedButtonText, which
 * relies on the font its caller has set. Measuring methods and drawing methods use the same font
 * heights, so a change to one needs the same change in the other. Combo box painting also writes a
 * colour back into this look, which popup menu painting reads later.
 */
#include "ui/LookAndFeelToolbar.h"

#include "ui/EmbeddedFonts.h"
#include "ui/LookDrawing.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>

LookAndFeelToolbar::LookAndFeelToolbar()
{
    // Colours are set on the look itself, so they act as defaults for components that have no
    // colour of their own for an id.
    for (const auto& setting : getColourTable())
        setColour (setting.colourId, juce::Colour (setting.argb));
}

// Returns a reference to a function-local static, so the table is built once, on the first call,
// and stays valid for later callers. Other looks can loop over it and then replace single entries,
// without creating a LookAndFeelToolbar.
const std::array<LookAndFeelToolbar::ColourSetting, 98>& LookAndFeelToolbar::getColourTable()
{
    static const std::array<ColourSetting, 98> table = []
    {
        // JUCE's standard colour list, in its order except for Label::textWhenEditingColourId.
        const int ids[] = {
        juce::TextButton::buttonColourId, juce::TextButton::buttonOnColourId, juce::TextButton::textColourOnId,
        juce::TextButton::textColourOffId, juce::ToggleButton::textColourId, juce::TextEditor::backgroundColourId,
        juce::TextEditor::textColourId, juce::TextEditor::highlightColourId, juce::TextEditor::highlightedTextColourId,
        juce::TextEditor::outlineColourId, juce::TextEditor::focusedOutlineColourId, juce::TextEditor::shadowColourId,
        juce::CaretComponent::caretColourId, juce::Label::backgroundColourId, juce::Label::textColourId, juce::Label::outlineColourId,
        juce::ScrollBar::backgroundColourId, juce::ScrollBar::thumbColourId, juce::TreeView::linesColourId,
        juce::TreeView::backgroundColourId, juce::TreeView::dragAndDropIndicatorColourId, juce::PopupMenu::backgroundColourId,
        juce::PopupMenu::textColourId, juce::PopupMenu::headerTextColourId, juce::PopupMenu::highlightedTextColourId,
        juce::PopupMenu::highlightedBackgroundColourId, juce::ComboBox::buttonColourId, juce::ComboBox::outlineColourId,
        juce::ComboBox::textColourId, juce::ComboBox::backgroundColourId, juce::ComboBox::arrowColourId,
        juce::TextPropertyComponent::backgroundColourId, juce::TextPropertyComponent::textColourId,
        juce::TextPropertyComponent::outlineColourId, juce::ListBox::backgroundColourId, juce::ListBox::outlineColourId,
        juce::ListBox::textColourId, juce::Slider::backgroundColourId, juce::Slider::thumbColourId, juce::Slider::trackColourId,
        juce::Slider::rotarySliderFillColourId, juce::Slider::rotarySliderOutlineColourId, juce::Slider::textBoxTextColourId,
        juce::Slider::textBoxBackgroundColourId, juce::Slider::textBoxHighlightColourId, juce::Slider::textBoxOutlineColourId,
        juce::ResizableWindow::backgroundColourId, juce::AlertWindow::backgroundColourId, juce::AlertWindow::textColourId,
        juce::AlertWindow::outlineColourId, juce::ProgressBar::backgroundColourId, juce::ProgressBar::foregroundColourId,
        juce::TooltipWindow::backgroundColourId, juce::TooltipWindow::textColourId, juce::TooltipWindow::outlineColourId,
        juce::TabbedComponent::backgroundColourId, juce::TabbedComponent::outlineColourId, juce::TabbedButtonBar::tabOutlineColourId,
        juce::TabbedButtonBar::frontOutlineColourId, juce::Toolbar::backgroundColourId, juce::Toolbar::separatorColourId,
        juce::Toolbar::buttonMouseOverBackgroundColourId, juce::Toolbar::buttonMouseDownBackgroundColourId,
        juce::Toolbar::labelTextColourId, juce::Toolbar::editingModeOutlineColourId, juce::DrawableButton::textColourId,
        juce::DrawableButton::textColourOnId, juce::DrawableButton::backgroundColourId, juce::DrawableButton::backgroundOnColourId,
        juce::HyperlinkButton::textColourId, juce::GroupComponent::outlineColourId, juce::GroupComponent::textColourId,
        juce::BubbleComponent::backgroundColourId, juce::BubbleComponent::outlineColourId,
        juce::DirectoryContentsDisplayComponent::highlightColourId, juce::DirectoryContentsDisplayComponent::textColourId,
        juce::Label::textWhenEditingColourId, juce::LassoComponent<int>::lassoFillColourId,
        juce::LassoComponent<int>::lassoOutlineColourId, juce::MidiKeyboardComponent::whiteNoteColourId,
        juce::MidiKeyboardComponent::blackNoteColourId, juce::MidiKeyboardComponent::keySeparatorLineColourId,
        juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, juce::MidiKeyboardComponent::keyDownOverlayColourId,
        juce::MidiKeyboardComponent::textLabelColourId, juce::MidiKeyboardComponent::upDownButtonBackgroundColourId,
        juce::MidiKeyboardComponent::upDownButtonArrowColourId, juce::CodeEditorComponent::backgroundColourId,
        juce::CodeEditorComponent::highlightColourId, juce::CodeEditorComponent::defaultTextColourId,
        juce::CodeEditorComponent::lineNumberBackgroundId, juce::CodeEditorComponent::lineNumberTextId,
        juce::ColourSelector::backgroundColourId, juce::ColourSelector::labelTextColourId,
        juce::KeyMappingEditorComponent::backgroundColourId, juce::KeyMappingEditorComponent::textColourId,
        juce::FileSearchPathListComponent::backgroundColourId, juce::FileChooserDialogBox::titleTextColourId,        };
        // The result array below has a fixed size of 98 and is filled by index from ids, so adding
        // or removing an id must change both sizes. This check stops the build when the list and
        // the number disagree.
        static_assert (std::size (ids) == 98);

        // These values replace the V2 defaults. An entry takes effect only if its id is also in
        // the list above, because the merge below walks ids and merely looks entries up here; an
        // id missing there would be dropped without a message.
        const ColourSetting own[] = {
            { juce::TextButton::buttonColourId, 0xff666666 },
            { juce::TextButton::buttonOnColourId, 0xffffffff },
            { juce::TextButton::textColourOnId, 0xffffffff },
            { juce::TextButton::textColourOffId, 0xffffffff },
            { juce::ToggleButton::textColourId, 0xffffffff },
            { juce::TextEditor::highlightColourId, 0xff000000 },
            { juce::TextEditor::highlightedTextColourId, 0xffffffff },
            { juce::TextEditor::focusedOutlineColourId, 0xff666666 },
            { juce::Label::textColourId, 0xffffffff },
            { juce::PopupMenu::backgroundColourId, 0xff323232 },
            { juce::PopupMenu::textColourId, 0xffffffff },
            { juce::PopupMenu::headerTextColourId, 0x66ffffff },
            { juce::PopupMenu::highlightedBackgroundColourId, 0x99222222 },
            { juce::ComboBox::outlineColourId, 0x99808080 },
            { juce::ComboBox::textColourId, 0xffffffff },
            { juce::ComboBox::backgroundColourId, 0xff000000 },
            { juce::TextPropertyComponent::outlineColourId, 0x99808080 },
            { juce::ListBox::outlineColourId, 0x99808080 },
            { juce::Slider::thumbColourId, 0xff666666 },
            { juce::Slider::textBoxHighlightColourId, 0xff000000 },
            { juce::Slider::textBoxOutlineColourId, 0x99808080 },
            { juce::TooltipWindow::backgroundColourId, 0xffffffff },
            { juce::Toolbar::separatorColourId, 0x20000000 },
            { juce::DirectoryContentsDisplayComponent::highlightColourId, 0xff000000 },
            { juce::Label::textWhenEditingColourId, 0xff000000 },
            { juce::CodeEditorComponent::highlightColourId, 0xff000000 },
            { juce::ColourSelector::labelTextColourId, 0xffffffff },
        };

        // Every other id takes JUCE's V2 default, read from a V2 object rather than retyped.
        const juce::LookAndFeel_V2 v2;
        std::array<ColourSetting, 98> result {};
        // Each id starts with its V2 colour and is then overwritten if own has an entry for it.
        // TextButton::buttonColourId ends as 0xff666666, for example, while
        // ComboBox::arrowColourId has no entry and keeps the V2 value. If own held an id twice,
        // the later entry would win.
        for (size_t i = 0; i < result.size(); ++i)
        {
            result[i] = { ids[i], v2.findColour (ids[i]).getARGB() };
            for (const auto& setting : own)
                if (setting.colourId == ids[i])
                    result[i].argb = setting.argb;
        }
        return result;
    }();
    return table;
}

//==============================================================================
void LookAndFeelToolbar::drawToolbarButtonShape (juce::Graphics& g, float x, float y, float width, float height, bool isDown, bool isEnabled,
                                                 juce::Colour baseColour)
{
    // Gives callers the plain body at full opacity; only the toggle path passes another opacity to
    // drawShape.
    drawShape (g, { x, y, width, height }, isDown, isEnabled, baseColour, 1.0f);
}

// Builds the body from three rounded rectangles painted back to front, each with its own vertical
// gradient. They overlap almost fully, so the order decides what is seen: a later one leaves just
// a thin strip of the earlier one uncovered.
void LookAndFeelToolbar::drawShape (juce::Graphics& g, juce::Rectangle<float> area, bool isDown, bool isEnabled, juce::Colour baseColour,
                                    float opacity)
{
    // Brightness factors in the order highlight top, rim top, rim bottom, highlight bottom, face
    // top, face bottom. A base colour of brightness 0.4 gives a face running from 0.256 at the top
    // to 0.128 at the bottom.
    const float factors[] = { 1.0f, 0.52f, 0.24f, 0.7f, 0.64f, 0.32f };
    juce::Colour c[6];
    for (size_t i = 0; i < 6; ++i)
    {
        c[i] = baseColour.withMultipliedBrightness (factors[i]);
        // The pressed and disabled changes add up: a face top of 0.64 becomes 0.448 while down,
        // and 0.224 when it is also disabled.
        if (isDown)
            c[i] = c[i].withMultipliedBrightness (0.7f);
        // Index 1, the top of the rim, fades to half alpha when disabled; the other five shades
        // keep their alpha and turn darker instead.
        if (! isEnabled)
            c[i] = i == 1 ? c[i].withMultipliedAlpha (0.5f) : c[i].withMultipliedBrightness (0.5f);
    }

    const float x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const float corner = 2.0f * scale;

    // The dark rim (showing at the right and bottom), the highlight, then the face.
    lookdraw::setVerticalGradient (g, c[1], 1.0f, c[2], h - 1.0f, opacity);
    // For a 100 x 24 area at the origin the rim covers x 1 to 99 and y 1 to 24, the highlight x 1
    // to 97 and y 1 to 23, and the face x 2 to 98 and y 2 to 23. That leaves one pixel of
    // highlight at the left and top and one pixel of rim at the right and bottom.
    g.fillRoundedRectangle (lookdraw::clampedRect (x + 1.0f, y + 1.0f, w - 2.0f, h - 1.0f), corner);
    lookdraw::setVerticalGradient (g, c[0], 1.0f, c[3], h - 3.0f, opacity);
    g.fillRoundedRectangle (lookdraw::clampedRect (x + 1.0f, y + 1.0f, w - 4.0f, h - 2.0f), corner);
    lookdraw::setVerticalGradient (g, c[4], 2.0f, c[5], h - 3.0f, opacity);
    g.fillRoundedRectangle (lookdraw::clampedRect (x + 2.0f, y + 2.0f, w - 4.0f, h - 3.0f), corner);
}

// The requested font is ignored while the embedded fonts exist, so a font asking for a bold style
// or another family also gets the Regular face. The JUCE lookup is used only when there is no
// EmbeddedFonts instance.
juce::Typeface::Ptr LookAndFeelToolbar::getTypefaceForFont (const juce::Font& font)
{
    if (auto* fonts = EmbeddedFonts::getInstance())
        return fonts->regular;
    return juce::LookAndFeel_V4::getTypefaceForFont (font);
}

juce::Font LookAndFeelToolbar::getFont()
{
    return EmbeddedFonts::getRegularFont (14.0f);
}

//==============================================================================
void LookAndFeelToolbar::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool, bool isDown)
{
    // Neither the highlight nor the toggle state shows in the body.
    drawShape (g, button.getLocalBounds().toFloat(), isDown, button.isEnabled(),
               lookdraw::colourOf (*this, button, juce::TextButton::buttonColourId), 1.0f);
}

// Draws the shadow one pixel right of and below the caption, then the caption over it. The font
// must already be set in g, because this method does not choose one. The shadow ignores the
// enabled state and follows only the opacity passed in.
void LookAndFeelToolbar::drawShadowedButtonText (juce::Graphics& g, juce::Button& button, juce::Colour shadow, float opacity)
{
    const int w = button.getWidth(), h = button.getHeight();
    const int t = lookdraw::textInset (h);
    const auto text = button.getButtonText();

    g.setColour (shadow.withMultipliedAlpha (opacity));
    g.drawFittedText (text, 2, t + 1, w - 2, h - 2 * t, juce::Justification::centred, 2, 0.0f);

    auto colour = lookdraw::colourOf (*this, button, button.getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId);
    // This halving multiplies with opacity: a disabled push button's text ends at 0.5 of its
    // alpha, a disabled toggle's at 0.25, since drawToggleButton also passes 0.5.
    if (! button.isEnabled())
        colour = colour.withMultipliedAlpha (0.5f);
    g.setColour (colour.withMultipliedAlpha (opacity));
    g.drawFittedText (text, 1, t, w - 2, h - 2 * t, juce::Justification::centred, 2, 0.0f);
}

void LookAndFeelToolbar::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool, bool)
{
    // The font must be set before the call below, which draws with whatever font g holds.
    g.setFont (EmbeddedFonts::getRegularFont (14.0f * scale));
    drawShadowedButtonText (g, button, juce::Colour (0x55000000), 1.0f);
}

// The caller decides what counts as pressed, and opacity applies to the three gradients in
// addition to drawShape's own disabled shades.
void LookAndFeelToolbar::drawToggleBody (juce::Graphics& g, juce::ToggleButton& button, bool pressed, float opacity)
{
    drawShape (g, button.getLocalBounds().toFloat(), pressed, button.isEnabled(),
               lookdraw::colourOf (*this, button, juce::TextButton::buttonColourId), opacity);
}

void LookAndFeelToolbar::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool, bool isDown)
{
    // Half opacity when disabled, on top of the text's own halved alpha. A toggled-on button looks pressed.
    const float opacity = button.isEnabled() ? 1.0f : 0.5f;
    drawToggleBody (g, button, isDown || button.getToggleState(), opacity);
    // This overload changes only the height and keeps the rest of the context's current font,
    // unlike drawButtonText, which sets the embedded font outright.
    g.setFont (14.0f * scale);
    drawShadowedButtonText (g, button, juce::Colour (0x55000000), opacity);
}

void LookAndFeelToolbar::changeToggleButtonWidthToFitText (juce::ToggleButton& button)
{
    // A button 20 high uses a 12-high font and adds 20 + 8 to the text width, so text 40.3 wide
    // gives 41 + 28 = 69. From a height of 24 upwards the addition stays at 32, and the font stops
    // growing at 13. The height itself is left unchanged.
    const int h = button.getHeight();
    const juce::Font font (juce::jmin (13.0f, 0.6f * (float) h));
    button.setSize ((int) std::ceil (font.getStringWidthFloat (button.getButtonText())) + juce::jmin (h, 24) + 8, h);
}

//==============================================================================
void LookAndFeelToolbar::fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    g.setColour (lookdraw::colourOf (*this, editor, juce::TextEditor::backgroundColourId));
    // The corner radius is a fixed 2 pixels and does not follow scale.
    g.fillRoundedRectangle (0.0f, 0.0f, (float) width, (float) height, 2.0f);
}

void LookAndFeelToolbar::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    // Names the V2 version explicitly, because the V4 base class has its own outline drawing that
    // would otherwise be used.
    juce::LookAndFeel_V2::drawTextEditorOutline (g, width, height, editor);
}

//==============================================================================
void LookAndFeelToolbar::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    // Asks the look rather than a component, so this picks up the colour that drawComboBox last
    // stored. The fill comes first because the edges below are translucent and blend with it.
    g.setColour (findColour (juce::PopupMenu::backgroundColourId));
    g.fillRect (0, 0, width, height);
    g.setColour (juce::Colour (0x33000000));
    g.drawRect (0, 0, width, height, 1);

    // A light top and left edge.
    g.setColour (juce::Colour (0x33ffffff));
    // JUCE centres a line on its coordinates, so half of this one-pixel line falls outside the
    // menu and the visible half is fainter. It blends over the dark frame, which stays unlightened
    // at the right and bottom.
    g.drawLine (0.0f, 0.0f, (float) width, 0.0f, 1.0f);
    // Starts at y 1 so that the corner is not lightened a second time by this line.
    g.drawLine (0.0f, 1.0f, 0.0f, (float) height - 1.0f, 1.0f);
}

// Works by cutting strips off one rectangle: the icon column from the left, then the submenu arrow
// and a margin from the right, with the text filling what remains. The cuts must keep this order,
// since each later step uses the rectangle as the earlier ones left it.
void LookAndFeelToolbar::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                            const juce::String& shortcutKeyText, const juce::Drawable* icon, const juce::Colour* textColour)
{
    const float s = scale;

    if (isSeparator)
    {
        auto r = area.reduced ((int) (15.5f * s), 0);
        // Leaves a dark row with a light row under it near the middle. In a separator 10 high, 4
        // rows are skipped and rows 4 and 5 are painted. The limit keeps the skip from going
        // negative for heights of 0 or 1, where half the height minus 1 is -1.
        r.removeFromTop (juce::jlimit (0, r.getHeight(), r.getHeight() / 2 - 1));
        g.setColour (juce::Colour (0x33000000));
        g.fillRect (r.removeFromTop (1));
        g.setColour (juce::Colour (0x22ffffff));
        g.fillRect (r.removeFromTop (1));
        return;
    }

    auto colour = textColour != nullptr ? *textColour : findColour (juce::PopupMenu::textColourId);
    auto r = area.reduced (1);
    if (isHighlighted)
    {
        g.setColour (findColour (juce::PopupMenu::highlightedBackgroundColourId));
        g.fillRect (r);
        // The highlight colour replaces a colour supplied for the item as well, so custom item
        // colours show only while the item is not highlighted.
        colour = findColour (juce::PopupMenu::highlightedTextColourId);
    }

    // Inactive items dim their text, tick, arrow and icon, but not the highlight bar, which is
    // already painted.
    const float opacity = isActive ? 1.0f : 0.3f;
    g.setColour (colour.withMultipliedAlpha (opacity));
    const auto font = EmbeddedFonts::getRegularFont (14.0f * s);
    g.setFont (font);

    // The column is removed even without an icon or tick, so item texts line up. At scale 1 a row
    // 24 high leaves 22 after the border, giving a column 27 wide (22 * 5 / 4) and an icon area of
    // 19 x 14 after the reduction by 4.
    const auto iconArea = r.removeFromLeft (juce::jmin (r.getWidth(), r.getHeight() * 5 / 4)).reduced ((int) (4.5f * s)).toFloat();
    if (icon != nullptr)
    {
        // Icons larger than the area shrink and smaller ones keep their size. The opacity is
        // passed in because a drawable paints with its own colours, not the one set in g.
        icon->drawWithin (g, iconArea, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, opacity);
    }
    else if (isTicked)
    {
        // Reached only when there is no icon, so an item with an icon shows no tick. The tick is
        // filled with the item's text colour.
        const auto tick = juce::LookAndFeel_V4::getTickShape (1.0f);
        g.fillPath (tick, tick.getTransformToScaleToFit (iconArea, true, juce::Justification::centred));
    }

    if (hasSubMenu)
    {
        // The arrow is sized from the font. With an ascent of 10, a is 6, so a strip 6 wide is cut
        // off and the triangle in it is 6 high and 3.6 wide.
        const float a = 0.6f * font.getAscent();
        const auto x = (float) r.removeFromRight ((int) a).getX();
        const auto cy = (float) r.getCentreY();
        juce::Path arrow;
        arrow.addTriangle (x, cy - a * 0.5f, x, cy + a * 0.5f, x + 0.6f * a, cy);
        g.fillPath (arrow);
    }

    r.removeFromRight ((int) (3.5f * s));
    g.drawFittedText (text, r, juce::Justification::centredLeft, 1);

    if (shortcutKeyText.isNotEmpty())
    {
        g.setFont (EmbeddedFonts::getRegularFont (11.0f * s));
        // Shares the text's rectangle but is aligned to its right end, in the smaller font, and is
        // shortened with an ellipsis when too wide. It keeps the item's colour and opacity.
        g.drawText (shortcutKeyText, r, juce::Justification::centredRight, true);
    }
}

juce::Font LookAndFeelToolbar::getPopupMenuFont()
{
    // Must stay equal to the item font in drawPopupMenuItem and getIdealPopupMenuItemSize, or
    // measured widths would not match the drawn text.
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

void LookAndFeelToolbar::drawPopupMenuUpDownArrow (juce::Graphics& g, int width, int height, bool isScrollUpArrow)
{
    lookdraw::drawPopupScrollArrow (g, width, height, isScrollUpArrow, findColour (juce::PopupMenu::backgroundColourId),
                                    findColour (juce::PopupMenu::textColourId));
}

void LookAndFeelToolbar::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight, int& idealWidth,
                                                    int& idealHeight)
{
    if (isSeparator)
    {
        idealWidth = 50;
        // Half the standard height when one is given, so 24 gives 12; with zero or a negative
        // value the separator is 10 high.
        idealHeight = standardMenuItemHeight > 0 ? standardMenuItemHeight / 2 : 10;
        return;
    }

    // The standard item height does not apply to items.
    const auto font = EmbeddedFonts::getRegularFont (14.0f * scale);
    idealHeight = lookdraw::roundEven (font.getHeight() * 1.5f);
    // The extra two heights make room for the icon column, margins and submenu arrow. With a
    // height of 21, text 80.2 wide gives 81 + 42 = 123; the border, the icon column of 23 and the
    // right margin of 3 then leave 95 for the text and arrow.
    idealWidth = (int) std::ceil (font.getStringWidthFloat (text)) + 2 * idealHeight;
}

//==============================================================================
void LookAndFeelToolbar::drawComboBox (juce::Graphics& g, int width, int height, bool, int, int, int, int, juce::ComboBox& box)
{
    // The pressed flag is fixed to false, so the body looks the same while the button is down;
    // only the disabled state changes it. No arrow is drawn.
    drawShape (g, { 0.0f, 0.0f, (float) width, (float) height }, false, box.isEnabled(),
               lookdraw::colourOf (*this, box, juce::TextButton::buttonColourId), 1.0f);

    // The popup that the box opens asks this look, not the box, for its background.
    setColour (juce::PopupMenu::backgroundColourId, lookdraw::colourOf (*this, box, juce::PopupMenu::backgroundColourId));
}

juce::Font LookAndFeelToolbar::getComboBoxFont (juce::ComboBox&)
{
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

juce::Label* LookAndFeelToolbar::createComboBoxTextBox (juce::ComboBox&)
{
    // The combo box takes ownership of the returned label. A plain label is enough, as its
    // position and font are set in positionComboBoxText.
    return new juce::Label();
}

void LookAndFeelToolbar::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // At scale 1 a 120 x 24 box gives the label x 6, y 1, width 108 and height 22, which leaves 6
    // pixels free at the right. The offsets are truncated separately, so at scale 2 they are 13
    // and 25.
    label.setBounds ((int) (6.5f * scale), 1, box.getWidth() - (int) (12.5f * scale), box.getHeight() - 2);
    label.setFont (EmbeddedFonts::getRegularFont (14.0f * scale));
}

//==============================================================================
void LookAndFeelToolbar::drawLabel (juce::Graphics& g, juce::Label& label)
{
    g.setColour (lookdraw::colourOf (*this, label, juce::Label::backgroundColourId));
    g.fillRect (label.getLocalBounds());
    // The background is already painted at this point; the text is skipped because the open editor
    // shows it, and drawing both would double it.
    if (label.isBeingEdited())
        return;

    const float k = label.isEnabled() ? 1.0f : 0.5f;
    const auto font = EmbeddedFonts::getRegularFont (14.0f * scale);
    // As many whole lines as fit: a label 40 high with a font height of 14 gets 2. The lower limit
    // keeps one line for labels shorter than the font.
    const int lines = juce::jmax (1, (int) ((float) label.getHeight() / font.getHeight()));
    const auto text = label.getText();
    const auto area = label.getLocalBounds();
    g.setFont (font);

    // A black pass exactly under the text darkens its anti-aliased edges.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) lookdraw::roundEven (85.0f * k)));
    g.drawFittedText (text, area, label.getJustificationType(), lines, label.getMinimumHorizontalScale());
    // Uses the same area, line count and squeeze limit as the black pass, which both passes need
    // in order to break and scale the text alike and cover each other exactly.
    g.setColour (lookdraw::colourOf (*this, label, juce::Label::textColourId).withMultipliedAlpha (k));
    g.drawFittedText (text, area, label.getJustificationType(), lines, label.getMinimumHorizontalScale());
}

juce::Font LookAndFeelToolbar::getLabelFont (juce::Label&)
{
    // Ignores the label's own font and matches the one drawLabel uses, so the text keeps its size
    // when editing starts.
    return EmbeddedFonts::getRegularFont (14.0f * scale);
}

//==============================================================================
juce::TextLayout LookAndFeelToolbar::layoutTooltipText (const juce::String& text, juce::Colour colour) const
{
    juce::AttributedString s;
    s.setJustification (juce::Justification::centred);
    // The font and the width limit here decide the line breaks. Both getTooltipBounds and
    // drawTooltip build their layout through this method, so the drawn lines match the measured
    // ones.
    s.append (text, EmbeddedFonts::getRegularFont (13.0f * scale), colour);

    juce::TextLayout layout;
    // The limit is cut to whole pixels: 360 at scale 1 and 540 at scale 1.5.
    layout.createLayoutWithBalancedLineLengths (s, (float) (int) (360.5f * scale));
    return layout;
}

juce::Rectangle<int> LookAndFeelToolbar::getTooltipBounds (const juce::String& tipText, juce::Point<int> screenPos, juce::Rectangle<int>)
{
    // The colour has no effect on the size, so a fixed one is used for measuring.
    const auto layout = layoutTooltipText (tipText, juce::Colours::black);
    const int o = (int) (10.5f * scale);
    // The extra width and height are the tip's padding. At scale 1, a layout of 100.4 x 15.2 with
    // the mouse at (200, 100) gives position (210, 110) and size 116 x 23.
    return { screenPos.x + o, screenPos.y + o, (int) layout.getWidth() + (int) (16.5f * scale), (int) layout.getHeight() + (int) (8.5f * scale) };
}

void LookAndFeelToolbar::drawTooltip (juce::Graphics& g, const juce::String& text, int width, int height)
{
    g.fillAll (findColour (juce::TooltipWindow::backgroundColourId));
    g.setColour (findColour (juce::TooltipWindow::outlineColourId));
    g.drawRect (0, 0, width, height, 1);
    // The layout is centred in the whole tip, so the padding added in getTooltipBounds is split
    // evenly, about 8 pixels at each side and 4 above and below at scale 1.
    layoutTooltipText (text, findColour (juce::TooltipWindow::textColourId)).draw (g, { 0.0f, 0.0f, (float) width, (float) height });
}
