#pragma once

#include "editor/WindowOverlay.h"

/** A small desktop window that shows one WindowOverlay (owned) under a title bar with the overlay's title
    and a close button. Pressing the close button only tells the listeners; the window neither hides nor
    deletes itself, its host does (usually from dialogClosed). It appears in front once, then behaves as an
    ordinary window. Drawn by the default look-and-feel (the editor's overlay look while an editor is open).
    Message thread only. */
class VEKDialog : public juce::DocumentWindow
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void dialogClosed (VEKDialog* dialog) = 0;
    };

    /** Takes ownership of overlay; shows the window centred on the screen. */
    VEKDialog (const juce::String& title, WindowOverlay* overlay, float scale);
    ~VEKDialog() override;

    /** Title bar height (int) (30.5 x scale): 30, 38 and 45 at 1.0, 1.25 and 1.5; nothing happens when the
        scale is unchanged. The overlay takes its scale through its own setScale. */
    void setScale (float newScale);
    float getScale() const { return dialogScale; }

    void addListener (Listener* listener) { listeners.addIfNotAlreadyThere (listener); }
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    WindowOverlay* getOverlay() const { return dynamic_cast<WindowOverlay*> (getContentComponent()); }

    void closeButtonPressed() override;
    int getDesktopWindowStyleFlags() const override;

private:
    juce::Array<Listener*> listeners;
    float dialogScale = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VEKDialog)
};
