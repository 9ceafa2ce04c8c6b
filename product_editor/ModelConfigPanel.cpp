/*
 * Builds the shell of a call-out panel: two labels and a close button that draw with looks owned
 * by the panel, over a frame painted by a static function that others can call too. A scale change
 * goes into the looks and then through the base class to the layout. Closing hides the panel and
 * brings its opener button back in step.
 */
#include "product_editor/ModelConfigPanel.h"

#include "product_editor/ScaledPixels.h"
#include "ui/Palette.h"

namespace
{
    constexpr float iconX = 15.0f, iconY = 12.0f, iconWidth = 30.0f, rowHeight = 20.0f, titleX = 38.0f, closeFromRight = 40.0f, closeY = 9.0f,
                    closeWidth = 32.0f, closeHeight = 34.0f;
    constexpr float frameInset = 4.0f, frameCorner = 3.0f, shadowRadius = 2.0f, fillRaise = 2.0f, outlineRaise = 2.5f;
    constexpr juce::juce_wchar crossGlyph = 0xf00d;
}

ModelConfigPanel::ModelConfigPanel()
{
    titleLabel.setLookAndFeel (&largeLabelLook);
    titleLabel.setColour (juce::Label::textColourId, Palette::grey);
    iconLabel.setLookAndFeel (&symbolLook);
    iconLabel.setColour (juce::Label::textColourId, Palette::grey);
    closeButton.setLookAndFeel (&symbolLook);
    closeButton.setButtonText (juce::String::charToString (crossGlyph));
    closeButton.addListener (this);
    // The casts give the list one element type; a Label pointer and a TextButton pointer have no
    // common type the compiler could deduce.
    for (auto* child : { static_cast<juce::Component*> (&titleLabel), static_cast<juce::Component*> (&iconLabel),
                         static_cast<juce::Component*> (&closeButton) })
        addAndMakeVisible (child);
    setVisible (false);
}

ModelConfigPanel::~ModelConfigPanel()
{
    closeButton.removeListener (this);
    // The looks are members of this panel, so the children let go of them before either is
    // destroyed.
    for (auto* child : { static_cast<juce::Component*> (&titleLabel), static_cast<juce::Component*> (&iconLabel),
                         static_cast<juce::Component*> (&closeButton) })
        child->setLookAndFeel (nullptr);
}

void ModelConfigPanel::setIcon (const juce::String& glyph)
{
    iconLabel.setText (glyph, juce::dontSendNotification);
}

void ModelConfigPanel::setTitle (const juce::String& title)
{
    titleLabel.setText (title, juce::dontSendNotification);
}

void ModelConfigPanel::setScale (float s)
{
    // The looks get the scale first, so that a layout started by the base call already finds it in
    // them.
    largeLabelLook.scale = s;
    symbolLook.scale = s;
    ScalableComp::setScale (s);
}

void ModelConfigPanel::buttonClicked (juce::Button* button)
{
    // The handler is public, so the panel could be registered with other buttons; their clicks are
    // ignored.
    if (button != &closeButton)
        return;
    setVisible (false);
    // Without this the toggle would stay on over a hidden panel, and the next click would only
    // switch it off.
    if (openerButton != nullptr)
        openerButton->setToggleState (false, juce::dontSendNotification);
}

void ModelConfigPanel::drawFrame (juce::Graphics& g, int width, int height, float scale)
{
    const float m = (float) scaledPx (frameInset, scale);
    juce::Path frame;
    // At scale 1 a 200 x 100 panel gets a frame at (4, 4) of 192 x 92. A panel smaller than both
    // margins gives a size of 0 instead of a negative one.
    frame.addRoundedRectangle (m, m, juce::jmax (0.0f, (float) width - 2.0f * m), juce::jmax (0.0f, (float) height - 2.0f * m), frameCorner * scale);

    juce::DropShadow (juce::Colour (0x55000000), scaledPx (shadowRadius, scale), {}).drawForPath (g, frame);

    g.setColour (juce::Colour (0xff343434));
    // Only the fill and the outline are moved up, by 2 and 2.5 pixels at scale 1; the shadow stays
    // at the path's own place and so shows more below the box.
    g.fillPath (frame, juce::AffineTransform::translation (0.0f, -fillRaise * scale));

    g.setColour (juce::Colour (0xff3d3d3d));
    g.strokePath (frame, juce::PathStrokeType (scale, juce::PathStrokeType::mitered), juce::AffineTransform::translation (0.5f, -outlineRaise * scale));
}

void ModelConfigPanel::paint (juce::Graphics& g)
{
    drawFrame (g, getWidth(), getHeight(), scale);
}

void ModelConfigPanel::resized()
{
    ScalableComp::resized();
    const auto s = scale;
    const int w = getWidth();
    iconLabel.setBounds (scaledPx (iconX, s), scaledPx (iconY, s), scaledPx (iconWidth, s), scaledPx (rowHeight, s));
    // Half the width is already in pixels and is not scaled again.
    titleLabel.setBounds (scaledPx (titleX, s), scaledPx (iconY, s), w / 2, scaledPx (rowHeight, s));
    // Anchored to the right edge: at scale 1 and a width of 300 it spans 260 to 292.
    closeButton.setBounds (w - scaledPx (closeFromRight, s), scaledPx (closeY, s), scaledPx (closeWidth, s), scaledPx (closeHeight, s));
}
