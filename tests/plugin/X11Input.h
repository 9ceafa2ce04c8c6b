#pragma once

#include <cstdint>
#include <vector>

/** A host's view of a plug-in window at the X level: find it under the host's window, click into it and read
    its pixels back, through a display connection of its own (the plug-in runs its own copy of the toolkit, so
    this is the only way in, as it is for a real host and its user). Kept apart from the JUCE sources because
    Xlib's macros clash with JUCE's names. */
struct _XDisplay;

class X11Input
{
public:
    X11Input();
    ~X11Input();
    X11Input (const X11Input&) = delete;
    X11Input& operator= (const X11Input&) = delete;

    bool isOpen() const noexcept { return display != nullptr; }

    /** The deepest window below `parent` whose size is width x height (a host may wrap the plug-in's window
        in windows of its own of the same size), or 0. */
    unsigned long findDescendantOfSize (unsigned long parent, int width, int height) const;

    /** Button 1 pressed and released at (x, y) in the window's coordinates, sent to the window. */
    void click (unsigned long window, int x, int y) const;

    /** Brings a top-level window in front of the others (pixels read back are only the window's own where
        nothing covers it). */
    void raise (unsigned long window) const;

    /** The area's pixels as 0xRRGGBB (empty when the window cannot be read). */
    std::vector<std::uint32_t> capture (unsigned long window, int x, int y, int width, int height) const;

private:
    struct _XDisplay* display = nullptr;
};

/** The share (0..1) of pixels that differ by more than a small tolerance in any channel. */
double changedShare (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
