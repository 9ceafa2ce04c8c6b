#pragma once

#include "tests/support/TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_opengl/juce_opengl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>

// The headless OpenGL harness: a desktop window with an OpenGL 3.2+ core context (llvmpipe under Xvfb),
// jobs run inside renderOpenGL on the render thread, GL errors counted through KHR_debug, pixels read
// back inside the frame and whole windows captured through X.
//
// Tests that use it live in files named <Class>GlTest.cpp: they build into <suite>_gl_tests, labelled
// <suite> and gl, and run with LP_NUM_THREADS=2 so that parallel runs do not each take every core.

namespace testsupport
{
    /** Whether an X display can be opened. A GL component shown without one crashes inside JUCE. The first
        call opens a connection that stays open until the process ends (see GlTestWindow.cpp). */
    bool hasX11Display();

    /** Keeps Mesa's GLX and software-rasteriser modules loaded until the process ends, so that blocks Mesa
        still holds at exit keep their module (else LeakSanitizer reports them). Idempotent. */
    void pinMesaDrivers();

    /** Counts the GL errors of one context through a synchronous KHR_debug callback (no debug context is
        needed: Mesa reports API errors once debug output is on; JUCE itself clears glGetError after every
        frame). attach and detach run on the render thread with the context current. */
    class GlErrorLog
    {
    public:
        void attach();
        void detach();

        int count() const;
        juce::StringArray messages() const;
        void reset();

    private:
        static void callback (GLenum source, GLenum type, GLuint id, GLenum severity, GLsizei length, const GLchar* message,
                              const void* user);

        mutable std::mutex lock;
        juce::StringArray errors;
    };

    /** The top-level window of component as X shows it (the GL frame with the painted overlay), taken over a
        connection of its own (JUCE's is busy on the message thread). The caller makes sure the frame it wants
        is on screen. Empty when the capture fails. */
    juce::Image captureWindowOf (juce::Component& component);

    /** Has the X server keep the contents of component's top-level window off screen (the Composite
        extension's automatic redirection), so that captureWindowOf reads the window's own pixels even where
        other windows cover it: test processes share one display and open windows anywhere on it. Parts
        hidden until then are exposed, and so painted again. Call once the window exists on the server (its
        context created). False when the server lacks Composite (captures then read the screen). */
    bool keepWindowContents (juce::Component& component);

    /** A window holding an attached OpenGL context. Message thread only, with the GUI running (GlTest). */
    class GlTestWindow : public juce::Component, private juce::OpenGLRenderer
    {
    public:
        GlTestWindow (int width, int height);
        ~GlTestWindow() override;

        /** Puts the window on the desktop and attaches the context (core profile, OpenGL 3.2 or later asked
            for); waits until the render thread has created it. False on timeout. */
        bool open();

        /** Detaches the context (onContextClosing runs on the render thread, with it current) and takes the
            window off the desktop. */
        void close();

        /** Runs job inside the next renderOpenGL, on the render thread with the context current, and waits
            for it while the message loop runs. False when the frame did not come within the timeout. */
        bool runInFrame (std::function<void()> job, int timeoutMs = 20000);

        /** Called on the render thread when the context has been created / is about to close. */
        std::function<void()> onContextCreated, onContextClosing;

        /** Drawn over the GL frame by JUCE's component painting (message thread). */
        std::function<void (juce::Graphics&)> onPaint;

        /** GL errors reported through the debug callback since the last reset, with their messages. */
        int getGlErrorCount() const;
        juce::StringArray getGlErrorMessages() const;
        void resetGlErrors();

        /** Inside a job: the bound framebuffer's viewport, top row first, alpha forced to opaque. */
        static juce::Image readViewport();

        /** The window as X shows it (the GL frame with the painted overlay), taken over a connection of
            its own (JUCE's is busy on the message thread). Empty when the capture fails. */
        juce::Image captureWindow();

        juce::OpenGLContext& getContext() noexcept { return context; }

    private:
        void newOpenGLContextCreated() override;
        void renderOpenGL() override;
        void openGLContextClosing() override;
        void paint (juce::Graphics& g) override;

        bool waitFor (const std::atomic<bool>& flag, int timeoutMs);

        juce::OpenGLContext context;
        std::atomic<bool> created { false };

        std::mutex jobLock;
        std::function<void()> pendingJob;
        std::atomic<bool> jobDone { false };

        GlErrorLog errors;
    };

    /** A test that needs the harness: skips without an X display (fails when the CI variable is set), starts
        JUCE's GUI once per process (startGui) and opens a window of the given size. */
    class GlTest : public ::testing::Test
    {
    protected:
        explicit GlTest (int width = 128, int height = 128) : windowWidth (width), windowHeight (height) {}

        void SetUp() override;
        void TearDown() override;

        /** Runs job in a frame and asserts that the frame came. */
        void inFrame (std::function<void()> job);

        std::unique_ptr<GlTestWindow> window;

    private:
        const int windowWidth, windowHeight;
    };

    /** Writes an image as PNG below the test's temporary home and returns the file. */
    juce::File writePng (const juce::Image& image, const juce::String& name);
}
