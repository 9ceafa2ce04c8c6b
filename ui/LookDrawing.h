#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

/** Small drawing helpers shared by the product's look-and-feels (the secondary looks of the UI foundation).
    Message thread, inside paint calls. */
namespace lookdraw
{
    /** The colour with its alpha byte replaced by alpha (0..255). */
    inline juce::Colour alphaForced (juce::Colour c, int alpha)
    {
        return c.withAlpha ((juce::uint8) alpha);
    }

    /** The component's own colour for the id when it holds one, else the look-and-feel's: a look-and-feel
        draws with its own colours also when it is not (yet) the component's look-and-feel. */
    inline juce::Colour colourOf (const juce::LookAndFeel& lookAndFeel, const juce::Component& component, int colourId)
    {
        return component.isColourSpecified (colourId) ? component.findColour (colourId) : lookAndFeel.findColour (colourId);
    }

    /** Nearest integer, ties to even. */
    inline int roundEven (float v)
    {
        return (int) std::lrint (v);
    }

    /** The vertical text inset of the looks' button text: min(4, round(0.3 x height)). */
    inline int textInset (int height)
    {
        return juce::jmin (4, roundEven (0.3f * (float) height));
    }

    /** A rectangle whose width and height are clamped at 0. */
    inline juce::Rectangle<float> clampedRect (float x, float y, float w, float h)
    {
        return { x, y, juce::jmax (0.0f, w), juce::jmax (0.0f, h) };
    }

    /** A font of the embedded icon typeface at the given height. */
    juce::Font iconFont (float height);

    /** The one-character text of an icon code point. */
    inline juce::String glyphText (int codepoint)
    {
        return juce::String::charToString ((juce::juce_wchar) codepoint);
    }

    /** The label drawing shared by the bold label looks: the label's text in the embedded Bold face at
        fontHeight, one line in the label's justification, in its Label::textColourId (x alpha 0.5 when
        disabled), optionally over a black shadow at alpha 0.2 (x 0.5 when disabled) shifted int(1.5 x scale)
        right and down by one more pixel. With borders, the text goes into (left, 1, w - 2 left, h - 2 top),
        so only the top border's size, not its place, counts; without, into the whole label. */
    void drawBoldLabel (juce::Graphics&, const juce::LookAndFeel&, juce::Label&, float fontHeight, float scale, bool withShadow,
                        bool withBorders, float minimumHorizontalScale);

    /** A popup menu's scroll arrow: the menu background fading out toward the edge over (1, 1, w - 2, h - 2),
        then a triangle 0.6 h wide in the text colour at alpha 127, pointing up or down. */
    void drawPopupScrollArrow (juce::Graphics&, int width, int height, bool isScrollUpArrow, juce::Colour background, juce::Colour text);

    /** A tooltip of the given size placed offset pixels below and right of the mouse, moved inside
        parentArea (where JUCE's tooltip window puts it: screen or parent coordinates). */
    inline juce::Rectangle<int> tooltipNextToMouse (int width, int height, juce::Point<int> mouse, int offset, juce::Rectangle<int> parentArea)
    {
        return juce::Rectangle<int> (mouse.x + offset, mouse.y + offset, width, height).constrainedWithin (parentArea);
    }

    /** Sets a vertical gradient fill from top at y1 to bottom at y2 (x 0), with its colours' alpha multiplied
        by opacity. JUCE keeps the opacity in the fill, so a later setColour or gradient resets it. */
    void setVerticalGradient (juce::Graphics& g, juce::Colour top, float y1, juce::Colour bottom, float y2, float opacity = 1.0f);
}
