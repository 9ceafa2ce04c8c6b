/*
 * Paints a notice strip and turns clicks and a timeout into messages. The cross, the timer and a
 * text click without an action message all meet in requestClose, which only announces the wish to
 * close. Painting and layout both work from the inherited scale.
 */
#include "editor/InfoBanner.h"

#include "ui/EmbeddedFonts.h"

namespace
{
const juce::String crossGlyph = juce::String::charToString ((juce::juce_wchar) 0xf00d);
}

// A negative duration is clamped to 0, which starts no timer.
InfoBanner::InfoBanner (juce::Colour c, const juce::String& t, const juce::String& action, int duration)
    : colour (c), actionMessage (action), text (t), durationMs (juce::jmax (0, duration))
{
    closeButton.setLookAndFeel (&closeLookAndFeel);
    closeButton.setButtonText (crossGlyph);
    closeButton.addListener (this);
    addAndMakeVisible (closeButton);
    setOpaque (true);
    if (durationMs > 0)
        startTimer (durationMs);
}

InfoBanner::~InfoBanner()
{
    stopTimer();
    closeButton.removeListener (this);
    closeButton.setLookAndFeel (nullptr);
}

juce::Colour InfoBanner::lightened (juce::Colour c)
{
    // Single precision on purpose: pure red must give 0xaa, not 0xa9.
    const auto towardsWhite = [] (juce::uint8 v) { return (juce::uint8) (int) (255.0f - (float) (255 - v) * 0.33333334f); };
    // Each channel keeps a third of its distance to 255: 0 gives 170 (0xaa), 255 stays 255.
    return juce::Colour (towardsWhite (c.getRed()), towardsWhite (c.getGreen()), towardsWhite (c.getBlue()), c.getAlpha());
}

void InfoBanner::paint (juce::Graphics& g)
{
    const float s = scale;
    g.fillAll (lightened (colour));
    drawShadowedBoxText (g, text, 6, 3, getWidth() - (int) (40.5f * s), getHeight() - (int) (6.5f * s), false,
                         juce::Justification::centredLeft, true, juce::Colour (0xff000000), 15.5f * s);
}

void InfoBanner::resized()
{
    if (closeButton.getParentComponent() != this)
        return;
    const float s = scale;
    closeLookAndFeel.scale = s;
    const int size = (int) (20.5f * s);
    // At scale 1 and 400 by 30 pixels, the button is 20 wide at x 377 and 24 high.
    closeButton.setBounds (getWidth() - (int) (3.5f * s) - size, (int) (3.5f * s), size, getHeight() - (int) (6.5f * s));
}

void InfoBanner::mouseUp (const juce::MouseEvent& e)
{
    if (juce::roundToInt (e.position.x) >= getWidth() - closeZoneWidth)
        return;
    // Sending the action leaves the banner up and its timer running.
    if (actionMessage.isNotEmpty())
        sendActionMessage (actionMessage);
    else
        requestClose();
}

void InfoBanner::buttonClicked (juce::Button* b)
{
    if (b == &closeButton)
        requestClose();
}

void InfoBanner::timerCallback() { requestClose(); }

void InfoBanner::requestClose()
{
    // A JUCE timer repeats, so without this the request would be sent again until the banner is
    // deleted.
    stopTimer();
    sendChangeMessage();
}
