#pragma once

#include "ui/ScalableComp.h"

#include <memory>

/** The play-head line over the inspection page's overview: a three-pixel peach line with a faint dark
    border at the play-head time, which the user can click and drag. Mouse-wheel moves go to a wheel
    target (the page's overview zoom slider).

    Every move that notifies is posted to the message thread and delivered later with the position the
    overlay has when the message runs, never inside the call that moved it. Message thread only. */
class PlayHeadOverlay : public ScalableComp
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** code: 1 mouse press, 2 mouse drag, other values chosen by the caller of setPosition. */
        virtual void playHeadMoved (double position, int code) = 0;
    };

    PlayHeadOverlay();
    ~PlayHeadOverlay() override;

    /** Clamps to 0 .. length, moves the line and, when notify is set, posts a notification with code. */
    void setPosition (double time, bool notify, int code);
    void setLength (double length);
    /** The overview's zoom (total length / shown span) and the time at its left edge (seconds). */
    void setView (double zoom, double viewStart);
    void setWheelTarget (juce::Component* target) { wheelTarget = target; }
    void addListener (Listener* listener);
    void removeListener (Listener* listener) { listeners.removeFirstMatchingValue (listener); }

    /** Posts a notification with the current position at the time it runs (also used by the page). */
    void postNotification (int code);
    /** Notifications posted and not yet delivered. */
    int getPendingNotifications() const noexcept { return pendingNotifications; }

    double getPosition() const noexcept { return position; }
    double getLength() const noexcept { return length; }
    double getZoom() const noexcept { return zoom; }
    double getViewStart() const noexcept { return viewStart; }
    juce::Rectangle<float> getLineRectangle() const noexcept { return line; }

    /** Computes the line and repaints the old and the new one. */
    void updateLine();

    void setScale (float s) override;
    void resized() override;
    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;

private:
    juce::Rectangle<float> computeLine() const;
    void moveToMouse (const juce::MouseEvent&, int code);
    /** Whether there is anything to draw: a length and a width. */
    bool isDrawable() const noexcept;

    juce::Component::SafePointer<juce::Component> wheelTarget;
    juce::Rectangle<float> previousLine, line;
    double zoom = 1.0, viewStart = 0.0, length = 0.0, position = -1.0;
    int pendingNotifications = 0;
    juce::Array<Listener*> listeners;
    // Posted notifications hold a weak reference: they do nothing once the overlay is gone.
    std::shared_ptr<PlayHeadOverlay*> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PlayHeadOverlay)
};
