#include "tools/gallery/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace gallery
{
namespace
{
    Display* heldDisplay()
    {
        static Display* const display = []
        {
            const int flags = RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE;
            dlopen ("libGLX_mesa.so.0", flags);
#ifdef SULCATO_SWRAST_DRI
            dlopen (SULCATO_SWRAST_DRI, flags);
#endif
            // A server that is resetting refuses connections for a moment.
            for (int attempt = 0; attempt < 20; ++attempt)
            {
                if (Display* d = XOpenDisplay (nullptr))
                    return d;
                juce::Thread::sleep (100);
            }
            return static_cast<Display*> (nullptr);
        }();
        return display;
    }
}

bool hasWindowDisplay()
{
    return heldDisplay() != nullptr;
}

juce::Image captureWindow (juce::Component& component)
{
    auto* peer = component.getPeer();
    Display* display = heldDisplay();
    if (peer == nullptr || display == nullptr)
        return {};

    const auto window = (::Window) peer->getNativeHandle();
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};
    XImage* xImage = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
    if (xImage == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, attributes.width, attributes.height, true);
    {
        const juce::Image::BitmapData bitmap (result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                const auto pixel = XGetPixel (xImage, x, y);
                bitmap.setPixelColour (x, y, juce::Colour ((juce::uint8) ((pixel & xImage->red_mask) >> 16),
                                                           (juce::uint8) ((pixel & xImage->green_mask) >> 8),
                                                           (juce::uint8) (pixel & xImage->blue_mask)));
            }
    }
    XDestroyImage (xImage);
    return result;
}
}
