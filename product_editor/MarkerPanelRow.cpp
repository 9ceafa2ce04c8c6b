#include "product_editor/MarkerPanelRow.h"

#include "disc/TimeText.h"
#include "product_editor/ScaledPixels.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

namespace
{
    constexpr float fontHeight = 16.0f;
    // Layout at scale 1.0 (the row's height is the list's row height).
    constexpr float indexWidth = 50.0f;
    constexpr float fieldX = 55.0f, fieldY = 3.0f, fieldWidth = 64.0f;
    constexpr float binX = 128.0f, binY = 3.0f, binWidth = 26.0f, binHeight = 30.0f;
    constexpr juce::juce_wchar binGlyph = 0xf1f8;
    constexpr int maximumListedHours = 60; // also the cap of the minutes in "m:s"

    /** The leading decimal number of a field; nothing readable gives 0. */
    double leadingNumber (const juce::String& field)
    {
        return field.initialSectionContainingOnly ("0123456789.").getDoubleValue();
    }
}

MarkerPanelRow::MarkerPanelRow()
{
    indexLabel.setJustificationType (juce::Justification::centred);
    indexLabel.setColour (juce::Label::textColourId, juce::Colour (indexColour));
    addAndMakeVisible (indexLabel);

    timeField.setColour (juce::TextEditor::textColourId, juce::Colour (fieldTextColour));
    timeField.setColour (juce::TextEditor::backgroundColourId, juce::Colour (fieldBackgroundColour));
    timeField.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    timeField.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    timeField.setIndents (0, 0);
    timeField.setInputRestrictions (maximumCharacters, "0123456789:.");
    timeField.setFont (EmbeddedFonts::getBoldFont (fontHeight * scale));
    timeField.addListener (this);
    addAndMakeVisible (timeField);

    deleteButton.setButtonText (juce::String::charToString (binGlyph));
    deleteButton.setLookAndFeel (&symbolLook);
    deleteButton.setWantsKeyboardFocus (false);
    deleteButton.setMouseClickGrabsKeyboardFocus (false);
    deleteButton.addListener (this);
    addAndMakeVisible (deleteButton);
}

MarkerPanelRow::~MarkerPanelRow()
{
    // A field that loses the focus while the row dies must not commit into it.
    listeners.clear();
    timeField.removeListener (this);
    deleteButton.removeListener (this);
    deleteButton.setLookAndFeel (nullptr);
}

void MarkerPanelRow::addListener (Listener* listener)
{
    listeners.addIfNotAlreadyThere (listener);
}

void MarkerPanelRow::removeListener (Listener* listener)
{
    listeners.removeFirstMatchingValue (listener);
}

void MarkerPanelRow::setTime (double seconds)
{
    time = seconds;
    showStoredTime();
    timeField.setVisible (time >= 0.0);
    deleteButton.setVisible (time >= 0.0);
}

void MarkerPanelRow::showStoredTime()
{
    timeField.setText (time >= 0.0 ? formatMinutesSecondsMillis (time) : juce::String(), false);
}

void MarkerPanelRow::setIndexText (const juce::String& text)
{
    indexLabel.setText (text, juce::dontSendNotification);
}

double MarkerPanelRow::parseTimeText (const juce::String& text, double maximumTime, double markerLength)
{
    juce::StringArray fields;
    fields.addTokens (text, ":", "");
    if (fields.isEmpty())
        fields.add ({});
    for (int i = 0; i < fields.size() - 1; ++i)
        fields.set (i, fields[i].removeCharacters ("."));

    const int count = fields.size();
    const auto field = [&] (int fromEnd) { return leadingNumber (fields[count - 1 - fromEnd]); };
    double t = 0.0;
    if (count == 1)
        t = field (0);
    else if (count == 2)
        t = juce::jmin (field (1), (double) maximumListedHours) * 60.0 + field (0);
    else
        t = juce::jmin (field (2), (double) maximumListedHours) * 3600.0 + field (1) * 60.0 + field (0);

    // The marker must end before the side does. A side still of no length (or shorter than a marker) would
    // leave a negative upper limit, and a negative marker time indexes the side's model below its start.
    return juce::jmax (0.0, juce::jmin (t, maximumTime - markerLength));
}

double MarkerPanelRow::parseTime() const
{
    const auto text = timeField.getText();
    // Nothing typed: the stored time exactly, not its millisecond text read back.
    if (text.isEmpty() || text == formatMinutesSecondsMillis (time))
        return time;
    return parseTimeText (text, maximumTime, markerLength);
}

void MarkerPanelRow::commitTime()
{
    const double t = parseTime();
    if (t == time)
        return;
    const double old = time;
    timeField.setText (formatMinutesSecondsMillis (t), false);
    // Stored before the listeners hear of it: one of them may rebuild the list and delete this row.
    time = t;
    juce::Component::BailOutChecker checker (this);
    for (int i = listeners.size(); --i >= 0 && ! checker.shouldBailOut();)
        if (auto* l = listeners[i])
            l->markerTimeChanged (old, t);
}

void MarkerPanelRow::setPlayPosition (double seconds)
{
    const bool inMarker = time <= seconds && seconds <= time + markerLength;
    indexLabel.setColour (juce::Label::textColourId, inMarker ? Palette::peach : juce::Colour (indexColour));
}

void MarkerPanelRow::setScale (float s)
{
    symbolLook.scale = s;
    applyScale (s, false);
}

void MarkerPanelRow::resized()
{
    ScalableComp::resized();
    const float s = scale;
    const auto n = [s] (float v) { return scaledPx (v, s); };
    const int H = getHeight();
    timeField.setFont (EmbeddedFonts::getBoldFont (fontHeight * s));
    timeField.applyFontToAllText (timeField.getFont());
    indexLabel.setBounds (0, 0, n (indexWidth), H);
    timeField.setBounds (n (fieldX), n (fieldY), n (fieldWidth), H);
    deleteButton.setBounds (n (binX), n (binY), n (binWidth), n (binHeight));
}

void MarkerPanelRow::buttonClicked (juce::Button*)
{
    // The bin deletes this row's marker; text typed into the field is dropped, never committed.
    showStoredTime();
    juce::Component::BailOutChecker checker (this);
    for (int i = listeners.size(); --i >= 0 && ! checker.shouldBailOut();)
        if (auto* l = listeners[i])
            l->deleteButtonClicked (*this);
}

void MarkerPanelRow::textEditorReturnKeyPressed (juce::TextEditor&)
{
    commitTime();
}

void MarkerPanelRow::textEditorEscapeKeyPressed (juce::TextEditor&)
{
    showStoredTime();
}

void MarkerPanelRow::textEditorFocusLost (juce::TextEditor&)
{
    timeField.setHighlightedRegion ({});
    commitTime();
}
