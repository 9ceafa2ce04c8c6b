#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A combo box that also steps like a slider: every 50 px of vertical drag moves one item (down for the
    following items, up for the preceding ones), the wheel moves one item per event, and an Alt-click selects
    the first item. The item list opens on the release of a plain click, never on a drag or an Alt-click.
    Selections notify asynchronously; nothing wraps round. Message thread only. */
class ComboSlider : public juce::ComboBox
{
public:
    ComboSlider();
    ~ComboSlider() override;

    /** Vertical travel in pixels per item step. */
    static constexpr int dragStep = 50;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}

private:
    void selectIndex (int index);

    juce::Point<int> stepOrigin;
    int defaultItemIndex = 0;
    bool wasDragged = false, altClicked = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ComboSlider)
};
