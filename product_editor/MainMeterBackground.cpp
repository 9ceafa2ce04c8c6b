/*
 * Keeps a cached recessed panel at the block's size and scale by forwarding both by hand from
 * resized and setScale.
 */
#include "product_editor/MainMeterBackground.h"

MainMeterBackground::Background::Background()
{
    setLookAndFeel (&look);
    setBufferedToImage (true);
}

MainMeterBackground::Background::~Background()
{
    // The look is a member and is destroyed before the component base class, so the pointer to it
    // must be cleared first.
    setLookAndFeel (nullptr);
}

void MainMeterBackground::Background::setScale (float s)
{
    look.scale = s;
    ScalableComp::setScale (s);
}

void MainMeterBackground::Background::paint (juce::Graphics& g)
{
    look.drawRecessedPanel (g, 0, 0, getWidth(), getHeight(), isEnabled());
}

MainMeterBackground::MainMeterBackground()
{
    setInterceptsMouseClicks (false, true);
}

MainMeterBackground::~MainMeterBackground() = default;

void MainMeterBackground::setScale (float s)
{
    background.setScale (s);
    ScalableComp::setScale (s);
}

void MainMeterBackground::resized()
{
    background.setBounds (getLocalBounds());
    ScalableComp::resized();
}
