#pragma once

#include "ui/LookAndFeelCustomSymbol.h"
#include "ui/ScalableComp.h"

/** One track marker of the marker panel: its number, its time in an editable field ("mm:ss.mmm") and a
    waste-bin button. Return and focus loss commit a retyped time (Escape restores the shown one; typing
    alone commits nothing); the bin asks for the row's own marker to be deleted and drops any typed text.
    The bin takes no keyboard focus, so pressing it never commits the field first.

    A row with a negative time (the list's spare last row) shows neither field nor bin.
    Message thread only. */
class MarkerPanelRow : public ScalableComp, private juce::Button::Listener, private juce::TextEditor::Listener
{
public:
    /** Implemented by the marker list; callbacks run last added first. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A committed time: the marker at oldTime moves to newTime. */
        virtual void markerTimeChanged (double /*oldTime*/, double /*newTime*/) {}
        /** The bin was pressed: delete the row's marker (`MarkerPanelRow::getTime`). */
        virtual void deleteButtonClicked (MarkerPanelRow& /*row*/) {}
    };

    MarkerPanelRow();
    ~MarkerPanelRow() override;

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Shows a time (seconds from the side's begin); a negative time hides the field and the bin. */
    void setTime (double seconds);
    double getTime() const noexcept { return time; }
    void setIndexText (const juce::String& text);
    /** The side length: a typed time is limited so the marker ends before the side does. */
    void setMaximumTime (double seconds) { maximumTime = seconds; }
    void setMarkerLength (double seconds) { markerLength = seconds; }

    /** The field's time: "s", "m:s" (minutes capped at 60) or "h:m:s" (hours capped at 60; only the last
        three fields count), dots dropped from every field but the last, each field's leading number read.
        Limited to 0 .. maximum time - marker length. An empty or untouched field reads as the stored time. */
    double parseTime() const;
    /** The reading of a field's text by `parseTime`'s rules, without the stored-time shortcut. */
    static double parseTimeText (const juce::String& text, double maximumTime, double markerLength);
    /** Takes the parsed time: when it differs from the stored one, shows it, stores it and tells the
        listeners. */
    void commitTime();
    /** Peach index while the position lies in the marker (its time to time + marker length, closed). */
    void setPlayPosition (double seconds);

    /** Sets the symbol look's scale too, then relays out when the scale changed. */
    void setScale (float s) override;
    void resized() override;

    juce::Label& getIndexLabel() noexcept { return indexLabel; }
    juce::TextEditor& getTimeField() noexcept { return timeField; }
    juce::TextButton& getDeleteButton() noexcept { return deleteButton; }

    static constexpr juce::uint32 indexColour = 0xff808080, fieldTextColour = 0xffffffff, fieldBackgroundColour = 0xff343434;
    static constexpr int maximumCharacters = 11;

private:
    void buttonClicked (juce::Button*) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;
    void showStoredTime();

    LookAndFeelCustomSymbol symbolLook; // declared first: it outlives the button that draws with it
    juce::Label indexLabel;
    juce::TextEditor timeField;
    juce::TextButton deleteButton;
    double time = 0.0;
    double maximumTime = 1200.0;
    double markerLength = 2.0;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MarkerPanelRow)
};
