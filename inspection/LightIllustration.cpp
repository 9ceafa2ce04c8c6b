/*
 * Draws two lights on a half-circle and lets the user pick their colours from a menu of presets.
 * The selected index is the shared state: the light colours and the ticked menu entry come from
 * it. A choice runs from showColourMenu through handleMenuResult to setColourIndex, which clamps
 * the index, repaints and sends a change message if asked. The light angle is kept apart and only
 * moves the dots and their spokes.
 */
#include "inspection/LightIllustration.h"
#include "ui/EmbeddedFonts.h"
#include "ui/Palette.h"

#include <cmath>

namespace
{
// The position in this table is the index that owners store and the menu id minus one, so a new
// order would change the meaning of saved settings.
const LightIllustration::Preset presets[LightIllustration::numPresets] = {
    { "Complementary Colors", 0xfffbe8c2, 0xff6db0f1 },
    { "Yellow", 0xfffbe8c2, 0xfffbe8c2 },
    { "Blue", 0xff6db0f1, 0xff6db0f1 },
};

/** A light's glow: its colour at 30 % of its own alpha (JUCE rounds 76.5 to 76). */
juce::Colour glowOf (juce::Colour c)
{
    return c.withMultipliedAlpha (0.3f);
}
}

int LightIllustration::clampIndex (int index) noexcept
{
    return juce::jlimit (0, numPresets - 1, index);
}

const LightIllustration::Preset& LightIllustration::getPreset (int index) noexcept
{
    return presets[clampIndex (index)];
}

LightIllustration::LightIllustration()
{
    for (int i = 0; i < numPresets; ++i)
        menuItems[(size_t) i].setPreset (presets[i].name, juce::Colour (presets[i].colourA), juce::Colour (presets[i].colourB));

    menuLook.setColour (juce::PopupMenu::backgroundColourId, juce::Colour (menuBackgroundColour));
    menuLook.setColour (juce::PopupMenu::highlightedBackgroundColourId, juce::Colour (menuHighlightColour));
}

// An open menu closes itself when its target goes, and holds its look only weakly.
LightIllustration::~LightIllustration() = default;

juce::Colour LightIllustration::getColourA() const noexcept
{
    return juce::Colour (getPreset (colourIndex).colourA);
}

juce::Colour LightIllustration::getColourB() const noexcept
{
    return juce::Colour (getPreset (colourIndex).colourB);
}

void LightIllustration::setColourIndex (int index, bool notify)
{
    colourIndex = clampIndex (index);
    repaint();
    if (notify)
        sendChangeMessage();
}

void LightIllustration::setLightAngle (float degrees)
{
    if (! std::isfinite (degrees) || degrees == lightAngle)
        return;
    lightAngle = degrees;
    repaint();
}

juce::PopupMenu LightIllustration::createColourMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&menuLook);
    for (int i = 0; i < numPresets; ++i)
    {
        juce::PopupMenu::Item item (presets[i].name);
        // Ids start at 1 because a menu reports 0 when it is dismissed.
        item.itemID = i + 1;
        item.colour = Palette::white;
        item.isEnabled = true;
        item.isTicked = (i == colourIndex);
        menu.addItem (std::move (item));
    }
    return menu;
}

void LightIllustration::showColourMenu()
{
    menuLook.scale = scale;
    // The callback can run after this component is deleted; the safe pointer is then null and the
    // result is dropped.
    juce::Component::SafePointer<LightIllustration> safeThis (this);
    createColourMenu().showMenuAsync (juce::PopupMenu::Options().withTargetComponent (this),
                                      [safeThis] (int result)
                                      {
                                          if (safeThis != nullptr)
                                              safeThis->handleMenuResult (result);
                                      });
}

void LightIllustration::handleMenuResult (int result)
{
    setColourIndex (result - 1, true);
}

void LightIllustration::paintButton (juce::Graphics& g, bool, bool)
{
    const float s = scale;
    const auto w = (float) getWidth(), h = (float) getHeight();

    // At scale 1 a size of 116 by 66 gives radius 50 and centre (58, 58), on the bottom edge less
    // the margin of 8. jmax keeps the radius from going negative in a small component.
    const float radius = juce::jmax (w - 16.0f * s, 0.0f) / 2.0f;
    const float cx = 8.0f * s + radius;
    const float cy = 8.0f * s + juce::jmax (h - 16.0f * s, 0.0f);
    const juce::Point<float> centre (cx, cy);

    juce::Path rig;
    g.setColour (juce::Colour (arcColour));
    if (radius > 0.0f)
    {
        // JUCE measures arc angles clockwise from the top, so this is the upper half.
        rig.addCentredArc (cx, cy, radius, radius, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
        g.strokePath (rig, juce::PathStrokeType (s));
    }

    const float a = juce::degreesToRadians (lightAngle);
    // At 30 degrees, radius 50 and centre (58, 58) the lights are at (33, 14.7) and (83, 14.7). A
    // negative angle, such as the initial -2, puts the left light on the right side.
    const juce::Point<float> left (cx - radius * std::sin (a), cy - radius * std::cos (a));
    const juce::Point<float> right (cx + radius * std::sin (a), cy - radius * std::cos (a));
    rig.addLineSegment ({ left, centre }, s);
    rig.addLineSegment ({ centre, right }, s);
    g.strokePath (rig, juce::PathStrokeType (s));

    // The left light last, so at angle 0 it lies on top.
    for (const auto& [point, colour] : { std::pair { right, getColourB() }, std::pair { left, getColourA() } })
    {
        g.setColour (glowOf (colour));
        g.fillEllipse (juce::Rectangle<float> (14.0f * s, 14.0f * s).withCentre (point));
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (6.0f * s, 6.0f * s).withCentre (point));
    }

    g.setColour (juce::Colour (glyphColour));
    drawIconGlyph (g, bugGlyph, 16.0f * s, juce::Rectangle<float> (16.0f * s, 16.0f * s).withCentre (centre));
}
