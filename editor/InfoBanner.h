#pragma once

#include "editor/AbstractOverlay.h"

/** A coloured one-line strip laid over the editor's toolbar: the latency and update notices and the
    product editor's own banners. A click on the text sends the action message (or, without one, closes the
    banner); the cross at the right end and the optional timer close it. Closing is a change message: the
    editor removes and deletes the banner. Message thread only. */
class InfoBanner : public AbstractOverlay,
                   private juce::Timer
{
public:
    /** durationMs 0 keeps the banner up until it is closed. */
    InfoBanner (juce::Colour colour, const juce::String& text, const juce::String& actionMessage, int durationMs);
    ~InfoBanner() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void buttonClicked (juce::Button*) override;

    /** The fill: each of red, green and blue moved two thirds of the way to white, alpha unchanged. */
    static juce::Colour lightened (juce::Colour colour);

    /** Releases this far from the right edge or closer (unscaled pixels) belong to the close cross. */
    static constexpr int closeZoneWidth = 34;

    juce::Colour getColour() const { return colour; }
    const juce::String& getText() const { return text; }
    const juce::String& getActionMessage() const { return actionMessage; }
    juce::Button& getCloseButton() { return closeButton; }
    /** The time limit the banner was shown with (0: none). */
    int getDurationMs() const { return durationMs; }

private:
    void timerCallback() override;
    void requestClose();

    LookAndFeelOverlaySymbol closeLookAndFeel;
    juce::ToggleButton closeButton;
    juce::Colour colour;
    juce::String actionMessage;
    juce::String text;
    int durationMs = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InfoBanner)
};
