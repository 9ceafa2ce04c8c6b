/*
 * Runs test code inside real OpenGL frames and brings the pixels back. The message thread stores a
 * job under a lock, asks for a repaint and pumps messages until the render thread has taken the
 * job, run it and raised a flag. GL errors arrive through a debug callback into a mutex-guarded
 * list that either thread may read. Window captures go over a separate X connection, opened once
 * and kept for the process. The order is to open the window, run jobs or capture, then close it,
 * which detaches the context before the window goes.
 */
#include "tests/support/GlTestWindow.h"

#include "tests/support/GuiTestSupport.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xcomposite.h>
#include <dlfcn.h>

using namespace juce::gl;

namespace testsupport
{
namespace
{
    /** A connection held for the whole process: an X server resets itself when its last client leaves, and
        refuses connections while it does, which parallel test processes would otherwise run into. */
    Display* heldDisplay()
    {
        // Initialised once, so a failure is remembered too: after 20 tries 100 ms apart, about two
        // seconds, later calls get null at once.
        static Display* const display = []
        {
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

bool hasX11Display()
{
    return heldDisplay() != nullptr;
}

void pinMesaDrivers()
{
    static const bool pinned = []
    {
        // The handles are dropped because RTLD_NODELETE keeps a module mapped regardless; a
        // library that is absent is simply passed over.
        const int flags = RTLD_NOW | RTLD_GLOBAL | RTLD_NODELETE;
        dlopen ("libGLX_mesa.so.0", flags);
#ifdef SULCATO_SWRAST_DRI
        dlopen (SULCATO_SWRAST_DRI, flags);
#endif
        return true;
    }();
    juce::ignoreUnused (pinned);
}

//==============================================================================
GlTestWindow::GlTestWindow (int width, int height)
{
    setOpaque (false);
    setSize (width, height);
    // Renderer and version have to be set before attachTo, which open() calls. Without continuous
    // repainting a frame has to be asked for, hence the triggerRepaint calls.
    context.setRenderer (this);
    context.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    context.setContinuousRepainting (false);
}

GlTestWindow::~GlTestWindow()
{
    // Stops the render thread's callbacks while the members they use, such as the job and the
    // error log, still exist.
    close();
}

bool GlTestWindow::open()
{
    addToDesktop (0);
    setVisible (true);
    context.attachTo (*this);
    context.triggerRepaint();
    // On a timeout the context stays attached; close(), at the latest from the destructor, takes
    // it down.
    if (! waitFor (created, 20000))
        return false;
    // The result is ignored: a server without Composite still gives a usable window.
    keepWindowContents (*this);
    return true;
}

void GlTestWindow::close()
{
    context.detach();
    // Cleared so that another open() waits for its own context instead of seeing the old flag.
    created = false;
    if (isOnDesktop())
        removeFromDesktop();
}

bool GlTestWindow::waitFor (const std::atomic<bool>& flag, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! flag.load())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        // Pumping instead of sleeping matters: JUCE's render thread can need the message thread to
        // paint the component, and a blocked one would hold up the awaited frame.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    }
    return true;
}

bool GlTestWindow::runInFrame (std::function<void()> job, int timeoutMs)
{
    {
        const std::lock_guard<std::mutex> lock (jobLock);
        pendingJob = std::move (job);
        jobDone = false;
    }
    // Asked for only after the job is stored, so the frame it brings finds the job.
    context.triggerRepaint();
    if (waitFor (jobDone, timeoutMs))
        return true;

    // A job that never ran must not run later, after what it refers to is gone.
    const std::lock_guard<std::mutex> lock (jobLock);
    pendingJob = nullptr;
    // The job may have finished between the last look at the flag and taking the lock, which still
    // counts as success.
    return jobDone.load();
}

void GlTestWindow::newOpenGLContextCreated()
{
    // Attached before the hook so that errors in the hook are recorded; the flag comes last, so
    // open() returns only once the hook has run.
    errors.attach();
    if (onContextCreated)
        onContextCreated();
    created = true;
}

void GlTestWindow::renderOpenGL()
{
    std::function<void()> job;
    {
        // The job is moved out under the lock but run without it. A moved-from function has no
        // guaranteed state, so it is emptied explicitly, and a later frame cannot run it twice.
        const std::lock_guard<std::mutex> lock (jobLock);
        job = std::move (pendingJob);
        pendingJob = nullptr;
    }
    if (job)
    {
        job();
        jobDone = true;
    }
}

void GlTestWindow::openGLContextClosing()
{
    // The hook runs first so that errors in its clean-up are still logged.
    if (onContextClosing)
        onContextClosing();
    errors.detach();
}

void GlTestWindow::paint (juce::Graphics& g)
{
    if (onPaint)
        onPaint (g);
}

int GlTestWindow::getGlErrorCount() const
{
    return errors.count();
}

juce::StringArray GlTestWindow::getGlErrorMessages() const
{
    return errors.messages();
}

void GlTestWindow::resetGlErrors()
{
    errors.reset();
}

//==============================================================================
void GlErrorLog::attach()
{
    // The pointer is null where the driver lacks the function; nothing is then recorded and the
    // count stays zero.
    if (glDebugMessageCallback != nullptr)
    {
        glEnable (GL_DEBUG_OUTPUT);
        // Synchronous output calls back inside the offending GL call, so a job can check the count
        // straight after it.
        glEnable (GL_DEBUG_OUTPUT_SYNCHRONOUS);
        glDebugMessageCallback (&GlErrorLog::callback, this);
    }
}

void GlErrorLog::detach()
{
    if (glDebugMessageCallback != nullptr)
        glDebugMessageCallback (nullptr, nullptr);
}

void GlErrorLog::callback (GLenum source, GLenum type, GLuint, GLenum, GLsizei length, const GLchar* message, const void* user)
{
    // What glGetError would report; a shader that does not compile is the compiler's news, not an error.
    if (source != GL_DEBUG_SOURCE_API || type != GL_DEBUG_TYPE_ERROR)
        return;
    auto* self = static_cast<GlErrorLog*> (const_cast<void*> (user));
    const std::lock_guard<std::mutex> guard (self->lock);
    self->errors.add (length >= 0 ? juce::String::fromUTF8 (message, (int) length) : juce::String::fromUTF8 (message));
}

int GlErrorLog::count() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return errors.size();
}

juce::StringArray GlErrorLog::messages() const
{
    const std::lock_guard<std::mutex> guard (lock);
    return errors;
}

void GlErrorLog::reset()
{
    const std::lock_guard<std::mutex> guard (lock);
    errors.clear();
}

juce::Image GlTestWindow::readViewport()
{
    GLint viewport[4] = {};
    glGetIntegerv (GL_VIEWPORT, viewport);
    const int w = viewport[2], h = viewport[3];
    juce::Image image (juce::Image::ARGB, juce::jmax (1, w), juce::jmax (1, h), true);
    if (w <= 0 || h <= 0)
        return image;

    std::vector<juce::uint8> rows ((size_t) w * (size_t) h * 4);
    // Rows must be tightly packed to fit the vector: with an alignment of 8 left set, an odd width
    // would add 4 bytes to each row.
    glPixelStorei (GL_PACK_ALIGNMENT, 1);
    glReadPixels (viewport[0], viewport[1], w, h, GL_BGRA, GL_UNSIGNED_BYTE, rows.data());

    // GL rows run bottom-up.
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < h; ++y)
    {
        // With w = 4 and h = 3, y = 0 reads from byte 2 * 4 * 4 = 32, the last GL row.
        const auto* src = rows.data() + (size_t) (h - 1 - y) * (size_t) w * 4;
        for (int x = 0; x < w; ++x)
            bitmap.setPixelColour (x, y, juce::Colour (src[4 * x + 2], src[4 * x + 1], src[4 * x], (juce::uint8) 0xff));
    }
    return image;
}

juce::Image GlTestWindow::captureWindow()
{
    if (getPeer() == nullptr)
        return {};

    // The frame is on screen once a later frame has started: run two.
    if (! runInFrame ([] {}) || ! runInFrame ([] {}))
        return {};
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    return captureWindowOf (*this);
}

juce::Image captureWindowOf (juce::Component& component)
{
    auto* peer = component.getPeer();
    Display* display = heldDisplay();
    if (peer == nullptr || display == nullptr)
        return {};

    const auto window = (::Window) peer->getNativeHandle();
    XWindowAttributes attributes {};
    juce::Image result;
    if (XGetWindowAttributes (display, window, &attributes) != 0)
    {
        // The size comes from the server, in its own pixels, which may differ from the component's
        // logical size under display scaling.
        if (XImage* xImage = XGetImage (display, window, 0, 0, (unsigned) attributes.width, (unsigned) attributes.height, AllPlanes, ZPixmap))
        {
            result = juce::Image (juce::Image::RGB, attributes.width, attributes.height, true);
            const juce::Image::BitmapData bitmap (result, juce::Image::BitmapData::writeOnly);
            for (int y = 0; y < attributes.height; ++y)
            {
                for (int x = 0; x < attributes.width; ++x)
                {
                    const auto pixel = XGetPixel (xImage, x, y);
                    // The shifts rely on masks of 0xff0000, 0xff00 and 0xff: pixel 0x336699 gives
                    // red 0x33, green 0x66 and blue 0x99.
                    bitmap.setPixelColour (x, y, juce::Colour ((juce::uint8) ((pixel & xImage->red_mask) >> 16),
                                                               (juce::uint8) ((pixel & xImage->green_mask) >> 8),
                                                               (juce::uint8) (pixel & xImage->blue_mask)));
                }
            }
            XDestroyImage (xImage);
        }
    }
    return result;
}

bool keepWindowContents (juce::Component& component)
{
    auto* peer = component.getPeer();
    Display* display = heldDisplay();
    int eventBase = 0, errorBase = 0, major = 0, minor = 2;
    if (peer == nullptr || display == nullptr || ! XCompositeQueryExtension (display, &eventBase, &errorBase)
        || XCompositeQueryVersion (display, &major, &minor) == 0)
        return false;

    // The redirection lasts only as long as the connection that asked for it, so it is made on the
    // held one.
    XCompositeRedirectWindow (display, (::Window) peer->getNativeHandle(), CompositeRedirectAutomatic);
    // Waits until the server has processed the request, not merely been sent it.
    XSync (display, False);
    return true;
}

//==============================================================================
void GlTest::SetUp()
{
    if (! hasX11Display())
    {
        if (std::getenv ("CI") != nullptr)
            FAIL() << "no X display: OpenGL tests need one (run under xvfb-run)";
        GTEST_SKIP() << "no X display";
    }

    pinMesaDrivers();
    startGui();

    window = std::make_unique<GlTestWindow> (windowWidth, windowHeight);
    ASSERT_TRUE (window->open()) << "the OpenGL context did not start";
}

void GlTest::TearDown()
{
    window.reset();
}

void GlTest::inFrame (std::function<void()> job)
{
    ASSERT_TRUE (window != nullptr);
    // A failed assertion leaves only this function; the calling test carries on unless it checks
    // for fatal failures.
    ASSERT_TRUE (window->runInFrame (std::move (job))) << "no frame was rendered";
}

juce::File writePng (const juce::Image& image, const juce::String& name)
{
    const auto file = makeTemporaryFolder ("images").getChildFile (name);
    juce::FileOutputStream stream (file);
    if (stream.openedOk())
    {
        juce::PNGImageFormat png;
        png.writeImageToStream (image, stream);
    }
    return file;
}
}
