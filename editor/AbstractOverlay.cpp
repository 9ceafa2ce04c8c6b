/*
 * Gives overlay panels their shared scale handling, text drawing and control set-up. Controls
 * added through the helpers borrow a look that this object owns, so the destructor detaches it
 * from the remaining children first.
 */
#include "editor/AbstractOverlay.h"

#include "editor/OverlayNames.h"
#include "ui/EmbeddedFonts.h"

AbstractOverlay::AbstractOverlay()
{
    setBufferedToImage (true);
}

AbstractOverlay::~AbstractOverlay()
{
    // Children that still point at the looks go before the looks do.
    for (auto* child : getChildren())
        child->setLookAndFeel (nullptr);
}

void AbstractOverlay::setScale (float newScale)
{
    // The scale starts at 1, so a first call with 1 returns here and triggers no layout.
    if (newScale == scale)
        return;

    scale = newScale;
    // Called directly because a new scale leaves the bounds unchanged, and JUCE lays out by itself
    // only when the size changes.
    resized();
    repaint();
}

void AbstractOverlay::drawShadowedBoxText (juce::Graphics& g, const juce::String& text, int x, int y, int width, int height, bool bold,
                                           juce::Justification justification, bool useColour, juce::Colour colour, float fontHeight)
{
    g.setFont (bold ? EmbeddedFonts::getBoldFont (fontHeight) : EmbeddedFonts::getRegularFont (fontHeight));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x7f));
    // The highlight is drawn first so that the text covers it except for the lower edge.
    g.drawText (text, x, y + 1, width, height, justification, true);
    g.setColour (useColour ? colour : juce::Colour (0x55000000));
    g.drawText (text, x, y, width, height, justification, true);
}

void AbstractOverlay::drawShadowedText (juce::Graphics& g, const juce::String& text, int x, int baselineY, int maxWidth, juce::Colour colour)
{
    // The font is scaled here, but x, baselineY and maxWidth are used as given, so the caller
    // scales those.
    g.setFont (EmbeddedFonts::getRegularFont (14.0f * scale));
    g.setColour (juce::Colours::white.withAlpha ((juce::uint8) 0x99));
    g.drawMultiLineText (text, x, baselineY + 1, maxWidth, juce::Justification::left, 0.0f);
    g.setColour (colour);
    g.drawMultiLineText (text, x, baselineY, maxWidth, juce::Justification::left, 0.0f);
}

void AbstractOverlay::addOverlayButton (juce::Button& button)
{
    button.setLookAndFeel (&overlayLookAndFeel);
    // Clicks arrive in buttonClicked, which is empty in this base, so a panel overrides it to
    // react.
    button.addListener (this);
    addAndMakeVisible (button);
}

void AbstractOverlay::addNameField (juce::TextEditor& field)
{
    field.setInputRestrictions (overlaynames::maxLength, overlaynames::allowedCharacters);
    field.setWantsKeyboardFocus (true);
    field.setLookAndFeel (&overlayLookAndFeel);
    addAndMakeVisible (field);
}
