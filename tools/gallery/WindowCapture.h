#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** Pictures of components drawn by OpenGL, which only a window on an X display shows (component snapshots
    come out black where GL draws). */
namespace gallery
{
    /** True when an X display can be opened. The connection is kept for the whole process: an X server
        resets when its last client leaves. Pins Mesa's drivers in memory on first use, so that drivers a
        context leaves loaded at exit are not reported as leaks. */
    bool hasWindowDisplay();

    /** The top-level window of component as X shows it: the GL frame with everything paint draws over it,
        and whatever lies on top of the window. Empty without a display or window. Message thread. */
    juce::Image captureWindow (juce::Component& component);

    /** capture with a caption strip under it, so that the picture says what it shows. */
    juce::Image withCaption (const juce::Image& capture, const juce::String& caption, float scale);

    /** Shows window on the desktop until settled() says its GL frames are done and two captures in a row
        agree (redraw() asks for another frame between captures), then takes it down and returns the last
        capture with its caption. Without a display: a picture of noDisplayText, captioned. Message thread. */
    juce::Image captureWhenSettled (juce::Component& window, std::function<bool()> settled, std::function<void()> redraw,
                                    const juce::String& noDisplayText, const juce::String& caption, float scale);
}
