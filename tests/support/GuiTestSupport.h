#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

namespace testsupport
{
    /** Brings up JUCE's GUI once per test process: the message manager and desktop on the calling thread
        (which becomes the message thread; call it from the test's main thread), without an application
        object, so the first window on a bare Xvfb does not abort. It also installs, as the process-wide
        default look-and-feel, a plain LookAndFeel_V4 whose typeface for every font is the embedded Open Sans
        Regular: rendered text is then the same on every machine.

        Later calls do nothing. Everything is shut down once, after the last test (a GoogleTest global
        environment), after the embedded font set is deleted. Cheap enough for every test file: no window
        is opened. */
    void startGui();

    /** Base for GUI test fixtures: starts the GUI before the suite's first test. */
    class GuiTest : public ::testing::Test
    {
    protected:
        static void SetUpTestSuite() { startGui(); }
    };

    /** Paints component (and its children) into a fresh ARGB image of its size, at the given pixel scale. */
    juce::Image renderComponent (juce::Component& component, float pixelScale = 1.0f);
}
