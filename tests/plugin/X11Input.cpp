#include "X11Input.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <deque>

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
        if (children != nullptr)
            XFree (children);
    }
    return found;
}

void X11Input::click (unsigned long window, int x, int y) const
{
    if (display == nullptr)
        return;
    // Sent to the window itself, so that other windows on a shared test display neither take the click nor
    // see the pointer move.
    Window child = 0;
    int rootX = 0, rootY = 0;
    const Window root = DefaultRootWindow (display);
    XTranslateCoordinates (display, (Window) window, root, x, y, &rootX, &rootY, &child);
    for (const int type : { ButtonPress, ButtonRelease })
    {
        XEvent b {};
        b.xbutton.type = type;
        b.xbutton.display = display;
        b.xbutton.window = (Window) window;
        b.xbutton.root = root;
        b.xbutton.x = x;
        b.xbutton.y = y;
        b.xbutton.x_root = rootX;
        b.xbutton.y_root = rootY;
        b.xbutton.button = Button1;
        b.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        b.xbutton.same_screen = True;
        XSendEvent (display, (Window) window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &b);
    }
    XFlush (display);
}

void X11Input::raise (unsigned long window) const
{
    if (display != nullptr)
        XRaiseWindow (display, (Window) window);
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
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            pixels.push_back ((std::uint32_t) XGetPixel (image, col, row) & 0xffffffu);
    XDestroyImage (image);
    return pixels;
}

double changedShare (const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b)
{
    if (a.empty() || a.size() != b.size())
        return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i < a.size(); ++i)
        for (int shift : { 0, 8, 16 })
            if (std::abs ((int) ((a[i] >> shift) & 0xff) - (int) ((b[i] >> shift) & 0xff)) > 24)
            {
                ++changed;
                break;
            }
    return (double) changed / (double) a.size();
}
