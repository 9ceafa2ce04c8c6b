/*
 * Keeps a number, its formatting data and its jump positions per column, and writes the resulting
 * text into the labels. The setters store into a Column and then pass through refreshColumn or
 * setColumnText, which write the label first, because updateJumpButton reads the label's text to
 * decide whether a jump is offered. Clicks leave the row through the listener list: a press on the
 * row itself as rowClicked, a jump button as jumpToNextExtreme with that column's positions.
 */
#include "inspection/StatsRow.h"

#include "framework/MeasureUnit.h"
#include "ui/Palette.h"

namespace
{
    // A code point from Unicode's private use area, so what is drawn depends on the font the
    // button's look and feel uses.
    constexpr juce::juce_wchar jumpGlyph = 0xf041;

    // Column geometry as fractions of the row's width and height.
    constexpr double titleWidth = 0.27, minColumnX = 0.5, maxColumnX = 0.705, unitX = 0.85, columnWidth = 0.2;
    // These four multiply the row's height, even the button's width and its gap to the column, so
    // the button keeps its proportions when the row gets wider.
    constexpr double buttonSize = 0.5, buttonGap = 0.18, buttonHeight = 0.8, buttonY = 0.1;

    // Works by exclusion: any text other than an empty one and the two placeholders counts as a
    // number, whatever the column's valid flag says.
    bool showsNumber (const juce::String& text)
    {
        return text.isNotEmpty() && text != "-" && text != "...";
    }
}

StatsRow::StatsRow (const juce::String& title, bool header)
    : isHeader (header)
{
    setInterceptsMouseClicks (true, true);
    for (auto* label : { &titleLabel, &valueLabel, &minLabel, &maxLabel, &unitLabel })
    {
        label->setLookAndFeel (&listLook);
        // Presses on the text fall through to the row and reach mouseDown; the jump buttons still
        // take their own.
        label->setInterceptsMouseClicks (false, false);
        label->setColour (juce::Label::textColourId, Palette::white);
    }
    titleLabel.setColour (juce::Label::textColourId, Palette::grey);
    unitLabel.setColour (juce::Label::textColourId, Palette::grey);
    if (isHeader)
        for (auto* label : { &valueLabel, &minLabel, &maxLabel })
            label->setColour (juce::Label::textColourId, Palette::grey);

    for (auto* button : { &minJumpButton, &maxJumpButton })
    {
        button->setLookAndFeel (&buttonLook);
        button->setButtonText (juce::String::charToString (jumpGlyph));
        button->setColour (juce::TextButton::textColourOnId, Palette::peach);
        button->setColour (juce::TextButton::textColourOffId, Palette::grey);
        button->setWantsKeyboardFocus (false);
        button->addListener (this);
    }

    for (auto* child : { static_cast<juce::Component*> (&titleLabel), static_cast<juce::Component*> (&valueLabel),
                         static_cast<juce::Component*> (&minLabel), static_cast<juce::Component*> (&minJumpButton),
                         static_cast<juce::Component*> (&maxLabel), static_cast<juce::Component*> (&maxJumpButton),
                         static_cast<juce::Component*> (&unitLabel) })
        addAndMakeVisible (child);
    // Must follow the loop above, since addAndMakeVisible has just shown both buttons. They stay
    // hidden until updateJumpButton finds a number and positions.
    minJumpButton.setVisible (false);
    maxJumpButton.setVisible (false);
    titleLabel.setText (title, juce::dontSendNotification);
}

// Unhooks the row from its buttons and the children from the look and feel objects, which are
// members of this row, before any member is destroyed.
StatsRow::~StatsRow()
{
    listeners.clear();
    minJumpButton.removeListener (this);
    maxJumpButton.removeListener (this);
    for (auto* label : { &titleLabel, &valueLabel, &minLabel, &maxLabel, &unitLabel })
        label->setLookAndFeel (nullptr);
    minJumpButton.setLookAndFeel (nullptr);
    maxJumpButton.setLookAndFeel (nullptr);
}

juce::String StatsRow::formatNumber (float number, int unitKind, int decimals, bool imperialUnits)
{
    double x = number;
    // Scales from metres to the unit shown: 0.0123 in millimetres becomes 12.3. Kinds not listed
    // pass through unscaled. The imperial conversion is left to formatUnitValue, which therefore
    // receives the metric value.
    switch (unitKind)
    {
        case centimetres:
        case centimetresPerSecond: x *= 100.0; break;
        case millimetres: x *= 1000.0; break;
        case micrometres: x *= 1000000.0; break;
        default: break;
    }
    return formatUnitValue (x, unitKind, decimals, imperialUnits, false);
}

void StatsRow::updateJumpButton (const Column& column, const juce::Label& label, juce::TextButton& button)
{
    button.setVisible (showsNumber (label.getText()) && ! column.positions.empty());
}

void StatsRow::refreshColumn (Column& column, juce::Label& label, juce::TextButton* jumpButton)
{
    // An invalid column has no number to format, so its placeholder text and its button stay as
    // they are when the units change.
    if (! column.valid)
        return;
    label.setText (formatNumber (column.number, column.unitKind, column.decimals, imperial), juce::dontSendNotification);
    if (jumpButton != nullptr)
        updateJumpButton (column, label, *jumpButton);
}

// Leaves the stored number and positions alone; with valid false, a later refresh() does not
// overwrite the text.
void StatsRow::setColumnText (Column& column, juce::Label& label, juce::TextButton* jumpButton, const juce::String& text, bool valid)
{
    label.setText (text, juce::dontSendNotification);
    column.valid = valid;
    if (jumpButton != nullptr)
        updateJumpButton (column, label, *jumpButton);
}

void StatsRow::setValue (double number, int unitKind)
{
    // Replaces the whole column, positions included, which is harmless here because the value
    // column has no jump button.
    valueColumn = { (float) number, unitKind, 1, true, {} };
    refreshColumn (valueColumn, valueLabel, nullptr);
}

void StatsRow::setMin (double number, int unitKind)
{
    // Assigned field by field so that positions given earlier survive a new number; replacing the
    // whole column as setValue does would empty them.
    minColumn.number = (float) number;
    minColumn.unitKind = unitKind;
    minColumn.decimals = 1;
    minColumn.valid = true;
    refreshColumn (minColumn, minLabel, &minJumpButton);
}

void StatsRow::setMax (double number, int unitKind)
{
    maxColumn.number = (float) number;
    maxColumn.unitKind = unitKind;
    maxColumn.decimals = 1;
    maxColumn.valid = true;
    refreshColumn (maxColumn, maxLabel, &maxJumpButton);
}

void StatsRow::setValueText (const juce::String& text, bool valid) { setColumnText (valueColumn, valueLabel, nullptr, text, valid); }
void StatsRow::setMinText (const juce::String& text, bool valid) { setColumnText (minColumn, minLabel, &minJumpButton, text, valid); }
void StatsRow::setMaxText (const juce::String& text, bool valid) { setColumnText (maxColumn, maxLabel, &maxJumpButton, text, valid); }

void StatsRow::setMinPositions (std::vector<double> positions)
{
    minColumn.positions = std::move (positions);
}

void StatsRow::setMaxPositions (std::vector<double> positions)
{
    maxColumn.positions = std::move (positions);
    // The text rule still holds: a "-" or "..." column never offers a jump.
    updateJumpButton (maxColumn, maxLabel, maxJumpButton);
}

void StatsRow::setUnitText (const juce::String& text)
{
    unitLabel.setText (text, juce::dontSendNotification);
}

// Overrides the colours chosen in the constructor, for a header row too.
void StatsRow::setColours (juce::Colour title, juce::Colour value, juce::Colour minimum, juce::Colour maximum)
{
    titleLabel.setColour (juce::Label::textColourId, title);
    valueLabel.setColour (juce::Label::textColourId, value);
    minLabel.setColour (juce::Label::textColourId, minimum);
    maxLabel.setColour (juce::Label::textColourId, maximum);
    unitLabel.setColour (juce::Label::textColourId, Palette::grey);
}

// Ignores null and duplicates, so one click reaches a listener once. The pointers are not owned,
// and a listener must stay alive as long as the row can call it.
void StatsRow::addListener (Listener* listener)
{
    if (listener != nullptr)
        listeners.addIfNotAlreadyThere (listener);
}

void StatsRow::refresh()
{
    refreshColumn (valueColumn, valueLabel, nullptr);
    refreshColumn (minColumn, minLabel, &minJumpButton);
    refreshColumn (maxColumn, maxLabel, &maxJumpButton);
}

void StatsRow::setScale (float s)
{
    // Both look and feel objects take the new scale before the base class is told, so whatever it
    // does with the scale already finds them up to date.
    listLook.scale = s;
    buttonLook.scale = s;
    ScalableComp::setScale (s);
}

void StatsRow::resized()
{
    ScalableComp::resized();
    const double w = getWidth(), h = getHeight();
    // Casting to int drops the fraction, so each position lies at or left of its exact place.
    const int d = (int) (w * titleWidth), m = (int) (w * minColumnX), l = (int) (w * maxColumnX), o = (int) (w * unitX);
    const int e = (int) (h * buttonSize), f = (int) (h * buttonGap), g = (int) (h * buttonHeight), hy = (int) (h * buttonY);
    const int cw = (int) (w * columnWidth), H = getHeight();

    titleLabel.setBounds (0, 0, d, H);
    valueLabel.setBounds (d, 0, cw, H);
    // The button sits left of its column's start. In a row 1000 wide and 20 high, m is 500, f is 3
    // and e is 10, so the button spans 487 to 497 and the number starts at 500; a header label
    // starts at 490, one button width further left.
    minJumpButton.setBounds (m - f - e, hy, e, g);
    minLabel.setBounds (isHeader ? m - e : m, 0, cw, H);
    maxJumpButton.setBounds (l - f - e, hy, e, g);
    maxLabel.setBounds (isHeader ? l - e : l, 0, cw, H);
    unitLabel.setBounds (o, 0, cw, H);
}

void StatsRow::mouseDown (const juce::MouseEvent&)
{
    // A listener may delete the row from within the callback; the safe pointer then turns null and
    // the loop ends without touching members again.
    juce::Component::SafePointer<StatsRow> safe (this);
    for (int i = listeners.size(); --i >= 0;)
    {
        listeners.getUnchecked (i)->rowClicked (this);
        if (safe == nullptr)
            return;
        // Keeps the index valid if the list got shorter during the call: with i at 2 and one
        // listener left, i becomes 1 and the loop goes on with index 0. A listener added meanwhile
        // goes to the end and is not called in this round.
        i = juce::jmin (i, listeners.size());
    }
}

// A button other than the minimum's is taken as the maximum's; the constructor registers the row
// with just these two.
void StatsRow::buttonClicked (juce::Button* button)
{
    // A copy: a listener may give the row new positions while the loop runs.
    const auto positions = button == &minJumpButton ? minColumn.positions : maxColumn.positions;
    juce::Component::SafePointer<StatsRow> safe (this);
    for (int i = listeners.size(); --i >= 0;)
    {
        listeners.getUnchecked (i)->jumpToNextExtreme (this, positions);
        if (safe == nullptr)
            return;
        i = juce::jmin (i, listeners.size());
    }
}
