#pragma once

#include <juce_graphics/juce_graphics.h>

/** Lookup of the embedded artwork (resources/data, drawn by tools/artwork) by resource name, e.g.
    "background125_png". Message thread. */
namespace EmbeddedArtwork
{
    /** The decoded image, shared through juce::ImageCache (keyed by the resource's data address, so every
        component showing it shares one decoded copy, kept after the last is gone). A null image when there is
        no such resource or it does not decode. */
    juce::Image getImage (const char* resourceName);

    /** The outline stored in juce::Path's stream format; an empty path when there is no such resource. */
    juce::Path getPath (const char* resourceName);
}
