/*
 * Keeps a colour index and an opacity and paints the lamp from the filmstrip that fits the
 * inherited scale. The setters store and repaint only on a change; paintButton picks the strip by
 * scale and lays the lit frame over the unlit one.
 */
#include "ui/LEDComponent.h"

#include "ui/EmbeddedArtwork.h"

LEDComponent::LEDComponent() = default;

LEDComponent::~LEDComponent() = default;

void LEDComponent::setColourIndex (int index)
{
    // A colour beyond the strip would read past its last frame.
    index = juce::jlimit (0, numLampColours - 1, index);
    if (index == colourIndex)
        return;
    colourIndex = index;
    repaint();
}

void LEDComponent::setBrightness (float newBrightness)
{
    if (newBrightness == brightness)
        return;
    brightness = newBrightness;
    repaint();
}

const char* LEDComponent::getResourceName (float s, int& frameSize)
{
    if (s == 1.0f)
    {
        frameSize = 26;
        return "led100_png";
    }
    if (s == 1.25f)
    {
        frameSize = 32;
        return "led125_png";
    }
    if (s == 1.5f)
    {
        frameSize = 39;
        return "led150_png";
    }
    frameSize = 0;
    return nullptr;
}

void LEDComponent::paintButton (juce::Graphics& g, bool, bool)
{
    if (! isVisible())
        return;
    int n = 0;
    const char* resource = getResourceName (scale, n);
    if (resource == nullptr)
        return;
    const auto strip = EmbeddedArtwork::getImage (resource);
    if (! strip.isValid())
        return;

    g.drawImage (strip, 0, 0, n, n, 0, 0, n, n);
    if (brightness > 0.01f)
    {
        g.setOpacity (brightness);
        // Steps past the unlit frame: index 3 at scale 1.25 starts (3 + 1) * 32 = 128 px down the
        // strip.
        g.drawImage (strip, 0, 0, n, n, 0, (colourIndex + 1) * n, n, n);
    }
}
