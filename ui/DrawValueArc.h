#pragma once

#include <juce_graphics/juce_graphics.h>

/** Paints the rim marker of a rotary control: a short white band on the knob's rim at position (a proportion
    of the 264-degree sweep centred on twelve o'clock: 0 is -132 degrees, 0.5 straight up, 1 +132 degrees;
    not clamped), over a faint shadow offset by scale pixels right and down.

    The knob is the square of side min(width, height) at the top of the area, centred horizontally when the
    area is wider than high. The band covers the outer 13.4 % of the radius and is 0.096 rad wide, wider on
    knobs below about 83 pixels so that its outer edge stays about 4 pixels. An empty area draws nothing.
    Message thread (inside a paint call). */
void drawValueArc (juce::Graphics& g, int width, int height, float position, float scale);
