// The OpenGL harness itself (tests/support/GlTestWindow.h), checked where the first GL suite lives.
#include "tests/support/GlTestWindow.h"

using namespace juce::gl;

namespace
{
struct GlHarness : testsupport::GlTest
{
    GlHarness() : GlTest (96, 64) {}
};

TEST_F (GlHarness, ErrorCounterSeesWhatGlGetErrorWouldReport)
{
    // A core context refuses quads; JUCE clears the error after the frame, the callback has counted it.
    inFrame ([] { glDrawArrays (GL_QUADS, 0, 4); });
    EXPECT_EQ (window->getGlErrorCount(), 1);
    window->resetGlErrors();
    inFrame ([] { glClear (GL_COLOR_BUFFER_BIT); });
    EXPECT_EQ (window->getGlErrorCount(), 0);
}

TEST_F (GlHarness, ReadBackAndCaptureShowTheFrame)
{
    window->onPaint = [] (juce::Graphics& g)
    {
        g.setColour (juce::Colours::white);
        g.fillRect (0, 0, 10, 10);
    };
    window->repaint();

    juce::Image frame;
    const auto draw = [&]
    {
        glClearColor (0.0f, 0.5f, 1.0f, 1.0f);
        glClear (GL_COLOR_BUFFER_BIT);
        frame = testsupport::GlTestWindow::readViewport();
    };
    inFrame (draw);
    ASSERT_EQ (frame.getWidth(), 96);
    EXPECT_EQ (frame.getPixelAt (5, 5), juce::Colour (0, 128, 255));

    // The window as shown: the GL frame with the painted overlay on top.
    const auto shot = window->captureWindow();
    ASSERT_TRUE (shot.isValid());
    testsupport::writePng (shot, "capture.png");
    EXPECT_EQ (shot.getPixelAt (5, 5), juce::Colour (255, 255, 255));
    EXPECT_EQ (shot.getPixelAt (50, 40), juce::Colour (0, 128, 255));
}
}
