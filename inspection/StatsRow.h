#pragma once

#include "ui/LookAndFeelList.h"
#include "ui/LookAndFeelNakedButtonSymbol.h"
#include "ui/ScalableComp.h"

#include <vector>

/** One line of the inspection page's statistics table: title, the value at the play head, minimum,
    maximum and unit. The minimum and maximum columns carry a jump button when they show a number and know
    where it occurs; a click asks the listeners to move the play head to the next of those places.

    Numbers arrive in SI units (metres, metres per second) with a unit kind and are shown in the kind's
    metric unit, or converted to imperial while `imperial` is set. Message thread only. */
class StatsRow : public ScalableComp, public juce::Button::Listener
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A jump button was clicked; positions are the clicked column's times (seconds). */
        virtual void jumpToNextExtreme (StatsRow*, const std::vector<double>& positions) { juce::ignoreUnused (positions); }
        virtual void rowClicked (StatsRow*) {}
    };

    StatsRow (const juce::String& title, bool isHeader);
    ~StatsRow() override;

    void setValue (double number, int unitKind);
    void setMin (double number, int unitKind);
    void setMax (double number, int unitKind);
    /** Shows text as it stands; valid says whether it is a formatted number. */
    void setValueText (const juce::String& text, bool valid);
    void setMinText (const juce::String& text, bool valid);
    void setMaxText (const juce::String& text, bool valid);
    void setMinPositions (std::vector<double> positions);
    /** Also shows the maximum's jump button exactly when the list is not empty. */
    void setMaxPositions (std::vector<double> positions);
    void setUnitText (const juce::String& text);
    /** Text colours of title, value, minimum and maximum (the unit is always grey). */
    void setColours (juce::Colour title, juce::Colour value, juce::Colour minimum, juce::Colour maximum);
    void addListener (Listener* listener);

    /** Set by the page, followed by refresh(). */
    bool imperial = false;
    /** Formats every valid column again (after a change of `imperial`). */
    void refresh();

    bool isHeaderRow() const noexcept { return isHeader; }
    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    const juce::Label& getValueLabel() const noexcept { return valueLabel; }
    const juce::Label& getMinLabel() const noexcept { return minLabel; }
    const juce::Label& getMaxLabel() const noexcept { return maxLabel; }
    const juce::Label& getUnitLabel() const noexcept { return unitLabel; }
    juce::TextButton& getMinJumpButton() noexcept { return minJumpButton; }
    juce::TextButton& getMaxJumpButton() noexcept { return maxJumpButton; }
    const std::vector<double>& getMinPositions() const noexcept { return minColumn.positions; }
    const std::vector<double>& getMaxPositions() const noexcept { return maxColumn.positions; }
    bool isValueValid() const noexcept { return valueColumn.valid; }
    bool isMinValid() const noexcept { return minColumn.valid; }
    bool isMaxValid() const noexcept { return maxColumn.valid; }

    void setScale (float s) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

    /** The text of a number of a unit kind: metres (per second) scaled into the kind's metric unit, then
        formatted without unit, converted when imperial. */
    static juce::String formatNumber (float number, int unitKind, int decimals, bool imperial);

private:
    struct Column
    {
        float number = -99999.0f;
        int unitKind = 0;
        int decimals = 1;
        bool valid = false;
        std::vector<double> positions;
    };

    void refreshColumn (Column&, juce::Label&, juce::TextButton* jumpButton);
    void setColumnText (Column&, juce::Label&, juce::TextButton* jumpButton, const juce::String& text, bool valid);
    static void updateJumpButton (const Column&, const juce::Label&, juce::TextButton&);

    LookAndFeelList listLook;
    LookAndFeelNakedButtonSymbol buttonLook;
    juce::Label titleLabel, valueLabel, minLabel;
    juce::TextButton minJumpButton;
    juce::Label maxLabel;
    juce::TextButton maxJumpButton;
    juce::Label unitLabel;
    Column valueColumn, minColumn, maxColumn;
    const bool isHeader;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatsRow)
};
