#pragma once

#include "ui/LookAndFeelBigLabel.h"
#include "ui/LookAndFeelOverlay.h"
#include "ui/LookAndFeelOverlayButton.h"
#include "ui/LookAndFeelOverlaySymbol.h"

/** The base of every overlay panel (dialogs, banners, the help overlay). It owns the looks its controls use
    and keeps the UI scale. It talks to its host only through its two broadcasters: a change message asks
    the host to close it, an action message ("<overlayName>_<action>") names what the user chose; the host
    then reads the values it needs back from the overlay.
    Buffered to an image from construction on. Message thread only. */
class AbstractOverlay : public juce::Component,
                        public juce::Button::Listener,
                        public juce::ChangeBroadcaster,
                        public juce::ActionBroadcaster
{
public:
    AbstractOverlay();
    ~AbstractOverlay() override;

    void mouseDown (const juce::MouseEvent&) override {}
    void paint (juce::Graphics&) override {}
    void resized() override {}
    void buttonClicked (juce::Button*) override {}

    /** Stores the scale, lays the overlay out and repaints it; nothing happens when the scale is unchanged. */
    virtual void setScale (float newScale);

    /** One line of text in a box over a white highlight one pixel lower; ellipsis when it does not fit.
        The text is in `colour` when useColour, else in 0x55000000. The caller scales fontHeight. */
    virtual void drawShadowedBoxText (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height, bool bold,
                                      juce::Justification justification, bool useColour, juce::Colour colour, float fontHeight);

    /** Wrapped text (Regular 14 x scale) over a white highlight one pixel lower; baselineY is the baseline
        of the first line. */
    virtual void drawShadowedText (juce::Graphics& g, const juce::String& text, int x, int baselineY, int maxWidth, juce::Colour colour);

    float getScale() const { return scale; }

    /** Scales a base size as every overlay does: (base + 0.5) x scale, truncated. */
    int scaled (double base) const { return (int) ((base + 0.5) * scale); }

protected:
    /** A push button of the overlay: the overlay look, the overlay as its listener, visible. */
    void addOverlayButton (juce::Button& button);
    /** A name field (preset, instance or shared preset name): at most 32 characters of the allowed set,
        the overlay look, wants the keyboard focus, visible. The caller adds itself as its listener. */
    void addNameField (juce::TextEditor& field);

    LookAndFeelOverlay overlayLookAndFeel;
    LookAndFeelOverlayButton buttonLookAndFeel;
    LookAndFeelBigLabel titleLookAndFeel;
    LookAndFeelOverlaySymbol symbolLookAndFeel;
    float scale = 1.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AbstractOverlay)
};
