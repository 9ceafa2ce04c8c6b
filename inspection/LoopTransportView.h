#pragma once

#include "inspection/BetterAudioTransportSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** An overlay for a waveform strip: a blinking play-head that follows a BetterAudioTransportSource and, in
    loop mode, a loop region with a drag handle at the top of its start and at the bottom of its end. A press
    elsewhere seeks; a loop is never shorter than minimumLoopSeconds. Pixel sizes are unscaled.

    Message thread only. */
class LoopTransportView : public juce::Component, private juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        /** A loop handle was let go; the loop now starts at this sample of the material. */
        virtual void loopStartChanged (juce::int64 loopStartSample) = 0;
    };

    /** The source is shown and moved, not owned; it must outlive the view (nullptr: nothing to show). */
    explicit LoopTransportView (BetterAudioTransportSource* transportSource = nullptr);
    ~LoopTransportView() override;

    void addListener (Listener* listener) { listeners.add (listener); }
    void removeListener (Listener* listener) { listeners.remove (listener); }

    /** The material's length in seconds and in samples (for the loop positions in samples). */
    void setTotalLength (double seconds, juce::int64 samples);
    double getTotalLength() const noexcept { return totalLength; }

    void setLoopMode (bool shouldLoop);
    bool isLoopMode() const noexcept { return loopMode; }
    /** Seconds; each repaints when its pixel column changes. */
    void setLoopStart (double seconds);
    void setLoopEnd (double seconds);
    double getLoopStart() const noexcept { return loopStart; }
    double getLoopEnd() const noexcept { return loopEnd; }
    int getLoopStartX() const noexcept { return loopStartX; }
    int getLoopEndX() const noexcept { return loopEndX; }
    juce::int64 getLoopStartSample() const noexcept;
    /** -1 while the loop end is 0 (no loop set). */
    juce::int64 getLoopEndSample() const noexcept;

    /** The time window outside loop mode: x = (position - viewStart) / length x zoom x width. */
    void setViewRange (double viewStartSeconds, double zoomFactor);

    /** exact: the colour as given; otherwise brighter (x 1.2) and partly transparent. */
    void setPlayHeadColour (juce::Colour colour, bool exact);
    void setBlink (bool enabled, double periodSeconds);

    /** The loop from the start of the material to the play position. */
    void resetLoopToPlayPosition();
    /** The same for a press in the top 20 pixels, or in loop mode also the bottom 20. */
    void resetLoopToPlayPosition (const juce::MouseEvent& e);

    /** Loops are at least this long. */
    static constexpr double minimumLoopSeconds = 0.1;
    static constexpr juce::uint32 loopColour = 0xfffcc137, handleTextColour = 0xfffdd882;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;

    /** One play-head step (the timer's work): blink, follow the position, repaint the strips that changed. */
    void updatePlayHead();

private:
    enum class Handle
    {
        none,
        start,
        end
    };

    void timerCallback() override { updatePlayHead(); }
    Handle handleAt (juce::Point<int> p) const;
    juce::Rectangle<int> handleArea (Handle h) const;
    void updateColumns();
    /** Seconds at x, clamped to the material. */
    double timeAt (float x) const;
    /** The play-head's x, or a negative value while it is not shown. */
    float playHeadX() const;
    void setHover (Handle h);

    BetterAudioTransportSource* const transportSource;
    juce::ListenerList<Listener> listeners;

    bool loopMode = false;
    double loopStart = 0.0, loopEnd = 0.0;
    int loopStartX = 0, loopEndX = 0;
    double totalLength = 0.0;
    juce::int64 totalSamples = 0;
    double viewStart = 0.0, zoom = 1.0;

    juce::Colour playHeadColour { juce::Colours::white };
    bool exactPlayHeadColour = false;
    bool blinkEnabled = false;
    double blinkPeriod = 0.5;
    bool playHeadVisible = true;
    double lastToggleMs = 0.0;
    float lastPlayHeadX = -1.0f;

    Handle dragged = Handle::none, hovered = Handle::none;
    float grabOffset = 0.0f;
    bool seekDragging = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LoopTransportView)
};
