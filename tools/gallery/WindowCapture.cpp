/*
 * Gets pictures of OpenGL windows by reading their pixels back from the X server, over a
 * connection separate from JUCE's own. captureWhenSettled is the driver: it shows the window, runs
 * the message loop until the caller reports finished frames, takes captures until two agree, and
 * adds the caption. heldDisplay opens the connection on first use and the other functions share
 * it. Failures come back as an empty image, so callers check isValid().
 */
#include "tools/gallery/WindowCapture.h"
#include "tools/StopSignals.h"
#include "ui/EmbeddedFonts.h"

#include <cmath>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>

namespace gallery
{
namespace
{
    // The static is initialised once, so a failure is remembered too: after 20 attempts with 100
    // ms pauses, about two seconds, the result stays null for the rest of the process.
    Display* heldDisplay()
    {
        static Display* const display = []
        {
            // RTLD_NODELETE is what keeps a library mapped after its last dlclose. The results are
            // ignored: a library that is absent is simply not pinned.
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
            // The cast gives both returns of the lambda the same type; a bare nullptr would not
            // compile here.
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

    // X window IDs are valid across the whole server, so the ID from JUCE's connection works on
    // this one.
    const auto window = (::Window) peer->getNativeHandle();
    XWindowAttributes attributes {};
    if (XGetWindowAttributes (display, window, &attributes) == 0)
        return {};
    XImage* xImage = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap);
    if (xImage == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, attributes.width, attributes.height, true);
    {
        // The inner block ends the bitmap's access to the pixels before the image is returned.
        const juce::Image::BitmapData bitmap (result, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
            {
                // The shifts fit a visual with eight bits per channel and red on top: 0x336699
                // gives 0x33, 0x66 and 0x99.
                const auto pixel = XGetPixel (xImage, x, y);
                bitmap.setPixelColour (x, y, juce::Colour ((juce::uint8) ((pixel & xImage->red_mask) >> 16),
                                                           (juce::uint8) ((pixel & xImage->green_mask) >> 8),
                                                           (juce::uint8) (pixel & xImage->blue_mask)));
            }
    }
    // Frees the pixel data along with the structure.
    XDestroyImage (xImage);
    return result;
}

juce::Image withCaption (const juce::Image& capture, const juce::String& caption, float scale)
{
    // Rounds halves up: the 24-unit strip is 30 pixels high at scale 1.25 and 36 at 1.5. The
    // capture itself is not rescaled.
    const auto px = [scale] (float v) { return (int) std::floor (v * scale + 0.5f); };
    const int strip = px (24.0f);
    juce::Image image (juce::Image::RGB, capture.getWidth(), capture.getHeight() + strip, true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff2b2b2b));
    g.drawImageAt (capture, 0, 0);
    g.setColour (juce::Colours::white);
    g.setFont (EmbeddedFonts::getRegularFont (13.0f * scale));
    g.drawText (caption, juce::Rectangle<int> (0, capture.getHeight(), capture.getWidth(), strip).reduced (px (8.0f), 0),
                juce::Justification::centredLeft, true);
    return image;
}

juce::Image captureWhenSettled (juce::Component& window, std::function<bool()> settled, std::function<void()> redraw,
                                const juce::String& noDisplayText, const juce::String& caption, float scale)
{
    if (! hasWindowDisplay())
    {
        // Without an X display there is no GL window to capture: say so in the picture.
        juce::Image image (juce::Image::RGB, window.getWidth(), window.getHeight(), true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (EmbeddedFonts::getRegularFont (15.0f * scale));
        g.drawText (noDisplayText, image.getBounds(), juce::Justification::centred, true);
        return withCaption (image, caption, scale);
    }

    // Creates the native window; without it captureWindow finds no peer and returns an empty
    // image.
    window.addToDesktop (0);
    window.setVisible (true);
    juce::Image last;
    const auto deadline = juce::Time::getMillisecondCounter() + 30000;
    while (juce::Time::getMillisecondCounter() < deadline && ! StopSignals::requested())
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (80);
        // Frames come only on request: the cleared one first, then drawn ones until nothing moves.
        if (! settled())
            continue;

        // Another program's window may have appeared over this one: bring it to the top and let it draw.
        window.toFront (false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (60);
        const auto image = captureWindow (window);
        // The first capture has nothing to match, so at least two are needed. An empty capture
        // also restarts the comparison.
        bool same = image.isValid() && last.isValid() && image.getBounds() == last.getBounds();
        // Samples every third pixel both ways, about a ninth of the picture; a change confined to
        // the skipped pixels goes unnoticed.
        for (int y = 0; same && y < image.getHeight(); y += 3)
            for (int x = 0; same && x < image.getWidth(); x += 3)
                same = image.getPixelAt (x, y) == last.getPixelAt (x, y);
        last = image;
        if (same)
            break;
        redraw();
    }
    window.setVisible (false);
    window.removeFromDesktop();
    // After the 30 seconds or a stop signal this is the latest capture, even if no two agreed.
    return last.isValid() ? withCaption (last, caption, scale) : juce::Image();
}
}
