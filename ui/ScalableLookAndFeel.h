#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace juce
{
    /** The base of every look-and-feel of the product: JUCE's V4 look-and-feel plus the UI scale of the
        controls it draws. The product's own class, kept in JUCE's namespace under this name.

        Owners write `scale` directly (1.0, 1.25 or 1.5 in use) whenever the UI scale changes; drawing code
        reads it at every call, so a change shows at the next repaint. Message thread. */
    class ScalableLookAndFeel : public LookAndFeel_V4
    {
    public:
        ScalableLookAndFeel() = default;

        float scale = 1.0f;
    };
}
