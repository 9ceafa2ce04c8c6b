#pragma once

#include <juce_graphics/juce_graphics.h>

#include <initializer_list>

/** Lookup of the embedded artwork (resources/data, drawn by tools/artwork) by resource name, e.g.
    "background125_png". */
namespace EmbeddedArtwork
{
    /** The decoded image: decoded once per process and kept until JUCE shuts down, so a window opened again
        minutes later decodes nothing, and every component showing it shares that one copy. A null image when
        there is no such resource or it does not decode. Any thread. */
    juce::Image getImage (const char* resourceName);

    /** Decodes the named images that are not decoded yet on a background thread and returns at once: a
        window about to show them finds them decoded (the editor's start-up curtain leaves the time). Unknown
        names are skipped. Any thread. */
    void decodeAhead (std::initializer_list<const char*> resourceNames);

    /** The outline stored in juce::Path's stream format; an empty path when there is no such resource. */
    juce::Path getPath (const char* resourceName);
}
