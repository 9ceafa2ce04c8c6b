/*
 * Paints the spindle from back to front, taking its sizes as fixed shares of the component's width
 * and its vertical position from the height. A hidden or zero-width component draws nothing.
 */
#include "product_editor/TurntablePin.h"

#include "product_editor/TurntableGeometry.h"

using turntablegeometry::area;

namespace
{
    constexpr juce::uint32 shadow = 0x55000000;
    constexpr juce::uint32 bodyLeft = 0xff818181, bodyHighlight = 0xfff2f2f2, bodyMiddle = 0xffa4a4a4, bodyRight = 0xff444444;
    constexpr juce::uint32 topLight = 0xfff2f2f2, topDark = 0xff303030;
}

TurntablePin::TurntablePin()
{
    setInterceptsMouseClicks (false, false);
    setBufferedToImage (true);
}

void TurntablePin::paint (juce::Graphics& g)
{
    const float W = (float) getWidth(), H = (float) getHeight();
    if (! isVisible() || W <= 0.0f)
        return;

    // At a width of 500, e is 11, t is 4.4 and b is 19.8.
    const float e = 0.022f * W; // spindle width
    const float t = 0.4f * e;   // height of its end ellipses
    const float b = 1.8f * e;   // body height
    const float cx = W * 0.5f, y0 = 0.45f * H - 5.5f;

    g.setColour (juce::Colour (shadow));
    g.fillEllipse (area (cx - 0.6f * e, y0 - t * 0.5f + 1.0f - 0.1f * e, 1.2f * e, t + 0.2f * e));

    juce::ColourGradient chrome (juce::Colour (bodyLeft), cx - e * 0.5f, 0.0f, juce::Colour (bodyRight), cx + e * 0.5f, 0.0f, false);
    chrome.addColour (0.14, juce::Colour (bodyHighlight));
    chrome.addColour (0.4, juce::Colour (bodyMiddle));
    g.setGradientFill (chrome);
    g.fillEllipse (area (cx - e * 0.5f, y0 - t * 0.5f, e, t));
    g.fillRect (area (cx - e * 0.5f, y0 - b, e, b));

    // The top ellipse goes last because it covers the square upper edge of the body rectangle. Its
    // gradient is radial and starts a little left of centre, which places the highlight.
    g.setGradientFill ({ juce::Colour (topLight), cx - 0.2f * e, y0 - b + t * 0.5f, juce::Colour (topDark), cx + e * 0.5f, y0 - b + 0.25f * t,
                         true });
    g.fillEllipse (area (cx - e * 0.5f, y0 - b - t * 0.5f, e, t));
}
