#pragma once

#include "ui/ScalableComp.h"

/** A panel that keeps a selected index over a list of mode names: a left click in the upper half steps it
    back, in the lower half forward (both notify, also when the index stays), the wheel steps it (only an
    actual step notifies), a right click opens a popup of the names with the current one ticked. Alt + left
    click is reported apart. Draws nothing itself; GRMeterBackground draws it as a recessed panel.

    Listeners (not owned, last added first) stop being called when the panel is deleted by one of them; a
    popup answer that arrives after the panel was deleted is ignored. Message thread only. */
class MeterBackground : public ScalableComp, public juce::ChangeBroadcaster
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void meterModeChanged (MeterBackground*) = 0;
        virtual void meterAltClicked (MeterBackground*) = 0;
    };

    MeterBackground();
    ~MeterBackground() override;

    void addListener (Listener*);
    void removeListener (Listener*);

    void setModeNames (const juce::StringArray& names) { modeNames = names; }
    const juce::StringArray& getModeNames() const noexcept { return modeNames; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    bool isHovered() const noexcept { return hovered; }
    bool isPressed() const noexcept { return pressed; }
    /** Full brightness when active (the start), dimmed otherwise. */
    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    /** The look of the mode popup (not owned; null: the panel's own). */
    void setPopupLookAndFeel (juce::LookAndFeel* look) { popupLookAndFeel = look; }

    /** Opens the mode popup at a point on the screen; the answer arrives later. */
    void showModeMenu (juce::Point<int> screenPosition);
    /** The popup's items: one per name, id = position + 1, the selected one ticked. */
    juce::PopupMenu createModeMenu() const;
    /** What the popup calls with its answer: r > 0 selects r - 1 and notifies, unless the panel is gone. */
    std::function<void (int)> createModeMenuCallback();

    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override {}
    void resized() override {}

protected:
    int countModes() const noexcept { return modeNames.size(); }
    /** Selects index limited to 0..count and tells the listeners. */
    void selectAndNotify (int index);
    void notifyModeChanged();
    void notifyAltClicked();

    int selectedIndex = 0;
    bool hovered = false, pressed = false;
    bool active = true;
    juce::StringArray modeNames;
    juce::LookAndFeel* popupLookAndFeel = nullptr;

private:
    juce::ListenerList<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MeterBackground)
};
