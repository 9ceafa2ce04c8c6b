#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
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

    /** The pointer moved to (x, y) in the window's coordinates, where it already is: nothing a toolkit reacts
        to, but traffic on the plug-in's display connection, as a user's hand makes. The toolkit of a plug-in
        in JUCE 7 reads its X events when its connection has data; events another of its calls took in
        meanwhile (its OpenGL view's swaps) wait for the next. */
    void hover (unsigned long window, int x, int y) const;

    /** A key pressed and released with Ctrl held (key: a lower-case letter), sent to the window. */
    void controlKey (unsigned long window, char key) const;

    /** A key pressed and released, by its X name ("Down", "Return", "Escape"), sent to the window. */
    void key (unsigned long window, const char* keyName) const;

    /** One notch of the mouse wheel at (x, y) in the window's coordinates (up: away from the user). */
    void wheel (unsigned long window, int x, int y, bool up) const;

    /** A window of this process floating over the others, as its toolkit shows a pop-up menu or a tooltip:
        mapped, top-level and override-redirect, with this process's id and the given title (the toolkit
        titles a window after its component: "menu", "tooltip"); 0 when there is none. */
    unsigned long findPopupOfThisProcess (const char* title) const;

    /** Has the X server keep the contents of a top-level window and its descendants off screen (Composite,
        automatic redirection), so that capture reads the window's own pixels even where other windows cover
        it: test processes share one display. Parts hidden until then are exposed, so painted again. False
        when the server lacks Composite. */
    bool keepContents (unsigned long window) const;

    /** The area's pixels as 0xRRGGBB (empty when the window cannot be read). */
    std::vector<std::uint32_t> capture (unsigned long window, int x, int y, int width, int height) const;

private:
    void pressAndRelease (unsigned long window, int x, int y, unsigned int button) const;

    struct _XDisplay* display = nullptr;
};

/** Holds the CLIPBOARD selection with a text, as another application holding it would: from a display
    connection and a thread of its own, answering every request for the text (UTF-8 or Latin-1) until it is
    destroyed or another client takes the selection. */
class X11ClipboardOwner
{
public:
    explicit X11ClipboardOwner (std::string text);
    ~X11ClipboardOwner();
    X11ClipboardOwner (const X11ClipboardOwner&) = delete;
    X11ClipboardOwner& operator= (const X11ClipboardOwner&) = delete;

    /** True once the selection is held. */
    bool holdsTheSelection() const noexcept { return holding; }

    /** How many requests for the text were answered. */
    int answeredRequests() const noexcept { return answered.load(); }

private:
    void serve();

    const std::string text;
    struct _XDisplay* display = nullptr;
    unsigned long window = 0;
    bool holding = false;
    std::atomic<bool> stop { false };
    std::atomic<int> answered { 0 };
    std::thread thread;
};

/** Reads an area of a window over and over, from a display connection and a thread of its own, until it differs
    from a given image in more than a given share of its pixels. A plug-in's toolkit can run its whole message
    queue in one go, for seconds on a loaded machine: a notice it shows and takes down meanwhile never meets a
    host thread that reads the window between its messages, but its pixels stay in the window all that time. */
class X11ChangeWatch
{
public:
    X11ChangeWatch (unsigned long window, int x, int y, int width, int height, std::vector<std::uint32_t> from, double share);
    ~X11ChangeWatch();
    X11ChangeWatch (const X11ChangeWatch&) = delete;
    X11ChangeWatch& operator= (const X11ChangeWatch&) = delete;

    /** True once a reading differed by more than the share. */
    bool changed() const noexcept { return seen.load(); }

private:
    X11Input input;
    std::atomic<bool> stop { false }, seen { false };
    std::thread thread;
};

/** The share (0..1) of pixels that differ by more than a small tolerance in any channel. */
double changedShare (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b);
