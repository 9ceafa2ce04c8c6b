/*
 * Drives and observes windows through the X server: finds a window by size or title, sends it
 * synthetic pointer and key events, and reads its pixels back. Clicks and wheel notches share one
 * press-and-release path, and pointer events get their coordinates from one helper. The clipboard
 * owner and the change watch each use their own connection and a background thread, which an
 * atomic flag stops and the destructor joins. The change watch repeats a capture and compares it
 * with a starting image through changedShare. Window ids cross the interface as unsigned long,
 * with 0 for none.
 */
#include "X11Input.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/Xcomposite.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <string>

#include <poll.h>
#include <unistd.h>

// A null name opens the display given by the DISPLAY variable. On failure the pointer stays null,
// and the methods then return 0, false, nothing or an empty vector.
X11Input::X11Input() : display (XOpenDisplay (nullptr)) {}

X11Input::~X11Input()
{
    if (display != nullptr)
        XCloseDisplay (display);
}

unsigned long X11Input::findDescendantOfSize (unsigned long parent, int width, int height) const
{
    if (display == nullptr)
        return 0;
    // Breadth first, so windows are visited level by level and a later match replaces an earlier
    // one. If an 800x600 child of the parent wraps another 800x600 window, the inner one is
    // returned. The parent's own size is not tested.
    std::deque<Window> queue { (Window) parent };
    Window found = 0;
    while (! queue.empty())
    {
        const Window w = queue.front();
        queue.pop_front();
        Window root = 0, up = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, w, &root, &up, &children, &count) == 0)
            continue;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes a {};
            if (XGetWindowAttributes (display, children[i], &a) != 0 && a.width == width && a.height == height)
                found = children[i];
            queue.push_back (children[i]);
        }
        // Xlib allocates the list of children and the caller must free it; a window with no
        // children gives null.
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

void X11Input::click (unsigned long window, int x, int y) const { pressAndRelease (window, x, y, Button1); }

// Core X has no wheel event: a notch is a press and release of button 4 (up) or 5 (down).
void X11Input::wheel (unsigned long window, int x, int y, bool up) const { pressAndRelease (window, x, y, up ? Button4 : Button5); }

namespace
{
// A pointer event (a button's or a motion's: their fields share names) at (x, y) in the window's coordinates,
// addressed to the window itself, so that other windows on a shared test display neither take it nor see the
// pointer move.
template <typename PointerEvent>
void aimAt (PointerEvent& event, Display* display, unsigned long window, int x, int y)
{
    Window child = 0;
    event.display = display;
    event.window = (Window) window;
    event.root = DefaultRootWindow (display);
    event.x = x;
    event.y = y;
    // The event carries root coordinates as well, so the server is asked where the window's point
    // lies on the screen. The child it reports is not used.
    XTranslateCoordinates (display, (Window) window, event.root, x, y, &event.x_root, &event.y_root, &child);
    event.same_screen = True;
}
}

void X11Input::pressAndRelease (unsigned long window, int x, int y, unsigned int button) const
{
    if (display == nullptr)
        return;
    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent b {};
        b.xbutton.type = type;
        aimAt (b.xbutton, display, window, x, y);
        b.xbutton.button = button;
        // The state field describes the buttons just before the event: none for the press, the
        // button itself for the release. The button masks are consecutive bits, so button 4 shifts
        // Button1Mask by 3 and gives Button4Mask.
        b.xbutton.state = type == ButtonRelease ? (Button1Mask << (button - Button1)) : 0;
        // With propagation off, the event reaches only clients that selected this mask on this
        // very window; it does not climb to a parent.
        XSendEvent (display, (Window) window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &b);
    }
    // Sent events wait in Xlib's output buffer; without the flush they could stay there until a
    // later call on this connection.
    XFlush (display);
}

void X11Input::hover (unsigned long window, int x, int y) const
{
    if (display == nullptr)
        return;
    XEvent m {};
    m.xmotion.type = MotionNotify;
    aimAt (m.xmotion, display, window, x, y);
    XSendEvent (display, (Window) window, False, PointerMotionMask, &m);
    XFlush (display);
}

// The key must be 'a' to 'z', as its keysym is counted from XK_a: 'c' gives XK_a + 2, which is
// XK_c.
void X11Input::controlKey (unsigned long window, char key) const
{
    if (display == nullptr)
        return;
    const Window root = DefaultRootWindow (display);
    const auto send = [&] (int type, KeySym sym, unsigned int state)
    {
        XEvent k {};
        k.xkey.type = type;
        k.xkey.display = display;
        k.xkey.window = (Window) window;
        k.xkey.root = root;
        k.xkey.state = state;
        k.xkey.keycode = XKeysymToKeycode (display, sym);
        k.xkey.same_screen = True;
        XSendEvent (display, (Window) window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &k);
    };
    // The toolkit follows the modifier keys' own events, not the state a key event carries.
    const auto letter = (KeySym) (XK_a + (key - 'a'));
    // Each state is the one before its event, so Control's own press carries 0 and its release
    // still carries ControlMask. The letter must go down and up between the two for Ctrl to count
    // as held.
    send (KeyPress, XK_Control_L, 0);
    send (KeyPress, letter, ControlMask);
    send (KeyRelease, letter, ControlMask);
    send (KeyRelease, XK_Control_L, ControlMask);
    XFlush (display);
}

void X11Input::key (unsigned long window, const char* keyName) const
{
    if (display == nullptr)
        return;
    for (const int type : { KeyPress, KeyRelease })
    {
        XEvent k {};
        k.xkey.type = type;
        k.xkey.display = display;
        k.xkey.window = (Window) window;
        k.xkey.root = DefaultRootWindow (display);
        // The name is a keysym's without its XK_ prefix. An unknown name becomes NoSymbol, which
        // has no keycode, so the event would carry 0.
        k.xkey.keycode = XKeysymToKeycode (display, XStringToKeysym (keyName));
        k.xkey.same_screen = True;
        XSendEvent (display, (Window) window, False, type == KeyPress ? KeyPressMask : KeyReleaseMask, &k);
    }
    XFlush (display);
}

unsigned long X11Input::findPopupOfThisProcess (const char* title) const
{
    if (display == nullptr)
        return 0;
    // True looks the atom up without creating it. None means no client has named it yet, so no
    // window can carry the property.
    const Atom pidAtom = XInternAtom (display, "_NET_WM_PID", True);
    if (pidAtom == None)
        return 0;
    Window root = 0, up = 0, *children = nullptr;
    unsigned int count = 0;
    // Only the root's direct children are searched: window managers leave override-redirect
    // windows unwrapped, so a pop-up stays at this level.
    if (XQueryTree (display, DefaultRootWindow (display), &root, &up, &children, &count) == 0)
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        XWindowAttributes a {};
        if (XGetWindowAttributes (display, children[i], &a) == 0 || a.map_state != IsViewable || a.override_redirect == False)
            continue;
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        // Success is also returned for a window without the property; data is then null.
        if (XGetWindowProperty (display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left, &data) == Success
            && data != nullptr)
        {
            // Xlib hands format 32 items over as longs, even where a long has 64 bits, hence the
            // read through unsigned long. The format and count are checked before the value is
            // read.
            const bool ours = format == 32 && items == 1 && *reinterpret_cast<unsigned long*> (data) == (unsigned long) getpid();
            XFree (data);
            // The toolkit sets the title as UTF-8, which XFetchName does not return.
            XTextProperty name {};
            if (ours && XGetWMName (display, children[i], &name) != 0 && name.value != nullptr)
            {
                if (name.format == 8 && std::string ((const char*) name.value, name.nitems) == title)
                    found = children[i];
                XFree (name.value);
            }
        }
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

bool X11Input::keepContents (unsigned long window) const
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 2;
    if (display == nullptr || ! XCompositeQueryExtension (display, &eventBase, &errorBase)
        || XCompositeQueryVersion (display, &major, &minor) == 0)
        return false;
    XCompositeRedirectWindow (display, (Window) window, CompositeRedirectAutomatic);
    // Waits until the server has processed the redirection, so a capture made after this call,
    // even from another connection, finds it in place.
    XSync (display, False);
    return true;
}

std::vector<std::uint32_t> X11Input::capture (unsigned long window, int x, int y, int width, int height) const
{
    std::vector<std::uint32_t> pixels;
    if (display == nullptr)
        return pixels;
    XSync (display, False);
    XImage* image = XGetImage (display, (Window) window, x, y, (unsigned int) width, (unsigned int) height, AllPlanes, ZPixmap);
    if (image == nullptr)
        return pixels;
    pixels.reserve ((size_t) width * (size_t) height);
    // Row by row, so the pixel at (col, row) lands at row * width + col: (3, 2) in an area 10 wide
    // is entry 23. The mask drops whatever lies above the 24 colour bits.
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            pixels.push_back ((std::uint32_t) XGetPixel (image, col, row) & 0xffffffu);
    XDestroyImage (image);
    return pixels;
}

X11ClipboardOwner::X11ClipboardOwner (std::string t) : text (std::move (t)), display (XOpenDisplay (nullptr))
{
    if (display == nullptr)
        return;
    // Never mapped: it exists only to own the selection and receive the requests for it.
    window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner (display, XInternAtom (display, "CLIPBOARD", False), (Window) window, CurrentTime);
    // Setting the owner returns no result, so the server is asked who holds it now. This is
    // settled before the thread starts; from then on the connection is the thread's until the
    // destructor has joined it.
    holding = XGetSelectionOwner (display, XInternAtom (display, "CLIPBOARD", False)) == (Window) window;
    XFlush (display);
    thread = std::thread ([this] { serve(); });
}

X11ClipboardOwner::~X11ClipboardOwner()
{
    stop = true;
    // The thread must end before its window and connection go. It was never started if the display
    // did not open.
    if (thread.joinable())
        thread.join();
    if (display != nullptr)
    {
        XDestroyWindow (display, (Window) window);
        XCloseDisplay (display);
    }
}

void X11ClipboardOwner::serve()
{
    const Atom utf8 = XInternAtom (display, "UTF8_STRING", False);
    const Atom targets = XInternAtom (display, "TARGETS", False);
    pollfd connection { ConnectionNumber (display), POLLIN, 0 };
    while (! stop)
    {
        // XPending comes first because events Xlib has already read no longer show on the socket,
        // and poll alone would leave them waiting. The 10 ms limit on poll lets the loop notice
        // the stop flag when no events come.
        if (XPending (display) == 0)
        {
            poll (&connection, 1, 10);
            continue;
        }
        XEvent event {};
        XNextEvent (display, &event);
        if (event.type != SelectionRequest)
            continue;

        const auto& request = event.xselectionrequest;
        XSelectionEvent reply {};
        reply.type = SelectionNotify;
        reply.display = request.display;
        reply.requestor = request.requestor;
        reply.selection = request.selection;
        reply.target = request.target;
        reply.time = request.time;
        // None tells the requestor it was refused; it stays so for targets other than the three
        // handled below.
        reply.property = None;
        // Older clients may leave the property out; by convention the target's name then serves as
        // the property.
        const Atom property = request.property != None ? request.property : request.target;
        if (request.target == targets)
        {
            const Atom offered[] { utf8, XA_STRING };
            XChangeProperty (display, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (offered), 2);
            reply.property = property;
        }
        else if (request.target == utf8 || request.target == XA_STRING)
        {
            XChangeProperty (display, request.requestor, property, request.target, 8, PropModeReplace,
                             reinterpret_cast<const unsigned char*> (text.data()), (int) text.size());
            reply.property = property;
            // Only requests for the text count, not those for TARGETS. The count rises before the
            // notice goes out, so a client that has its answer is already included.
            ++answered;
        }
        // The data must be in the property before this notice, which tells the requestor to read
        // it. An empty event mask delivers it to the client that created the requestor window.
        XSendEvent (display, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*> (&reply));
        XFlush (display);
    }
}

X11ChangeWatch::X11ChangeWatch (unsigned long window, int x, int y, int width, int height, std::vector<std::uint32_t> from,
                                double share)
{
    // The thread owns its copy of the reference image. That image must hold width * height pixels,
    // since changedShare takes a different size as a complete change. The thread ends at the first
    // change, so seen stays true even if the window changes back.
    thread = std::thread ([this, window, x, y, width, height, from = std::move (from), share] {
        while (! stop)
        {
            const auto now = input.capture (window, x, y, width, height);
            // An unreadable window is no change.
            if (! now.empty() && changedShare (from, now) > share)
            {
                seen = true;
                return;
            }
            // A breath between readings: the X server serves every test process on the display.
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
    });
}

X11ChangeWatch::~X11ChangeWatch()
{
    stop = true;
    // The constructor always starts the thread, and one that has already returned must still be
    // joined. The wait lasts at most about one reading and one pause.
    thread.join();
}

double changedShare (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    // Images that cannot be compared count as wholly different; this also keeps the division below
    // from a zero size.
    if (a.empty() || a.size() != b.size())
        return 1.0;
    size_t changed = 0;
    // A pixel counts once, however many of its channels differ. A channel going from 0x10 to 0x28
    // differs by 24 and is tolerated; 0x29 makes 25 and counts. Two such pixels out of eight give
    // 0.25.
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : { 0, 8, 16 })
            if (std::abs ((int) ((a[i] >> shift) & 0xff) - (int) ((b[i] >> shift) & 0xff)) > 24)
            {
                ++changed;
                break;
            }
    return (double) changed / (double) a.size();
}
