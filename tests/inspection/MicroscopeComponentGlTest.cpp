#include "inspection/MicroscopeComponent.h"
#include "tests/support/GlTestWindow.h"
#include "tests/support/GuiTestSupport.h"

#include <cmath>
#include <iostream>
#include <mutex>
#include <unistd.h>

using namespace juce::gl;

// The microscope on the desktop with its own context (llvmpipe under Xvfb): frames of every mode, the
// matrices against what GL draws, the overlay over a wireframe frame, and a context that goes and comes back.
namespace
{
/** The view with a probe: jobs run on the render thread right after a frame, before the swap. */
struct ProbedMicroscope : MicroscopeComponent
{
    void initialise() override
    {
        errors.attach();
        MicroscopeComponent::initialise();
        ++initialisations;
    }

    void shutdown() override
    {
        MicroscopeComponent::shutdown();
        errors.detach();
        ++shutdowns;
    }

    void render() override
    {
        MicroscopeComponent::render();
        if (wasLastFrameSkipped())
        {
            // A frame that only cleared (the first of a context, the one after a reset), as it was drawn.
            auto image = testsupport::GlTestWindow::readViewport();
            const std::lock_guard<std::mutex> lock (jobLock);
            clearedFrame = std::move (image);
            ++clearedFrames;
        }
        std::function<void (ProbedMicroscope&)> job;
        {
            const std::lock_guard<std::mutex> lock (jobLock);
            job = std::move (pendingJob);
            pendingJob = nullptr;
        }
        if (job)
        {
            job (*this);
            jobDone = true;
        }
    }

    /** Runs job after the next frame and waits for it (message thread). */
    bool afterFrame (std::function<void (ProbedMicroscope&)> job)
    {
        {
            const std::lock_guard<std::mutex> lock (jobLock);
            pendingJob = std::move (job);
            jobDone = false;
        }
        openGLContext.triggerRepaint();
        const bool done = waitUntil ([this] { return jobDone.load(); });
        const std::lock_guard<std::mutex> lock (jobLock);
        pendingJob = nullptr;
        return done;
    }

    /** Draws frames until one that drew (rather than only cleared) left nothing moving. Counted in frames:
        however slow they come, and however many other things ask for, the first still one ends it. */
    bool settle()
    {
        for (int frame = 0; frame < 1000; ++frame)
        {
            bool drew = false;
            if (! afterFrame ([&drew] (ProbedMicroscope& v) { drew = ! v.wasLastFrameSkipped(); }))
                return false;
            if (drew && ! isAnimating())
                return true;
        }
        return false;
    }

    /** The last frame that only cleared. */
    juce::Image getClearedFrame()
    {
        const std::lock_guard<std::mutex> lock (jobLock);
        return clearedFrame;
    }

    static bool waitUntil (const std::function<bool()>& condition, int timeoutMs = 20000)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! condition())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
        }
        return true;
    }

    using MicroscopeComponent::getLastFrame;
    using MicroscopeComponent::wasLastFrameSkipped;

    testsupport::GlErrorLog errors;
    std::atomic<int> initialisations { 0 }, shutdowns { 0 }, clearedFrames { 0 };

private:
    std::mutex jobLock;
    std::function<void (ProbedMicroscope&)> pendingJob;
    juce::Image clearedFrame;
    std::atomic<bool> jobDone { false };
};

constexpr juce::uint32 clearColour = 0xff232323;

int pixelsUnlike (const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    const juce::Image::BitmapData bitmap (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += bitmap.getPixelColour (x, y) != colour ? 1 : 0;
    return count;
}

double meanDifference (const juce::Image& a, const juce::Image& b)
{
    double sum = 0.0;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
        {
            const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
            sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen()) + std::abs (p.getBlue() - q.getBlue());
        }
    return sum / (3.0 * a.getWidth() * a.getHeight());
}

/** A sine groove 60 um wide swinging 20 um at 400 Hz, drifting inwards by 0.1 mm per revolution. */
GrooveBuffer::Buffer::Ptr sineGroove (double rate, double seconds, double rpm)
{
    GrooveBuffer::Buffer::Ptr buffer (new GrooveBuffer::Buffer());
    const auto n = (size_t) (rate * seconds);
    buffer->records.resize (n);
    for (size_t i = 0; i < n; ++i)
    {
        const double t = (double) i / rate, revolutions = t * rpm / 60.0;
        const double centre = 0.1 - 1e-4 * revolutions;
        const double swing = 2e-5 * std::sin (2.0 * juce::MathConstants<double>::pi * 400.0 * t);
        buffer->records[i] = { centre - 3e-5 + swing, centre + 3e-5 + swing, std::fmod (revolutions, 1.0), centre };
    }
    buffer->fill = n;
    buffer->rate = rate;
    return buffer;
}

struct MicroscopeComponentGl : testsupport::GuiTest
{
    void SetUp() override
    {
        if (! testsupport::hasX11Display())
        {
            if (std::getenv ("CI") != nullptr)
                FAIL() << "no X display: OpenGL tests need one (run under xvfb-run)";
            GTEST_SKIP() << "no X display";
        }
        testsupport::pinMesaDrivers();

        view = std::make_unique<ProbedMicroscope>();
        // Away from the corner where other test processes' windows appear: a window capture shows what lies
        // over the window too.
        const int slot = (int) (::getpid() % 12);
        view->setBounds (400 + (slot % 4) * 360, 300 + (slot / 4) * 240, 320, 200);
        view->setDiscFormat (2);
        view->setDiscDiameter (300.0f);
        view->setLightColours (juce::Colour (0xffeae0d8), juce::Colour (0xffd8e0ea));
        view->addToDesktop (0);
        view->setVisible (true);
        ASSERT_TRUE (ProbedMicroscope::waitUntil ([this] { return view->initialisations.load() == 1; })) << "no context";
        ASSERT_TRUE (view->hasUsableOpenGL());
        ASSERT_TRUE (testsupport::keepWindowContents (*view)) << "window captures need the X server's Composite extension";
    }

    void TearDown() override
    {
        if (view != nullptr)
        {
            EXPECT_EQ (view->errors.count(), 0) << view->errors.messages().joinIntoString ("\n");
            view.reset();
        }
    }

    /** The groove's middle at zoom 1000 (the view 4 mm wide). */
    void showGroove()
    {
        view->setMicroscopeMode (true);
        view->setRpm (100.0 / 3.0);
        view->setSampleRate (8000.0);
        view->setGrooveData (sineGroove (8000.0, 1.0, 100.0 / 3.0), 0.0);
        view->resetCamera();
        view->setZoom (1000.0f);
        view->setPosition (0.5, 1.0);
        view->updateViewGeometry (false, true);
        // Jump rather than glide: the glide is tested without a context, and llvmpipe frames are slow.
        view->snapAnimatedValues();
        ASSERT_TRUE (view->settle());
    }

    juce::Image frameImage (bool* skipped = nullptr)
    {
        juce::Image image;
        EXPECT_TRUE (view->afterFrame ([&] (ProbedMicroscope& v)
        {
            image = testsupport::GlTestWindow::readViewport();
            if (skipped != nullptr)
                *skipped = v.wasLastFrameSkipped();
        }));
        return image;
    }

    std::unique_ptr<ProbedMicroscope> view;
};

TEST_F (MicroscopeComponentGl, DrawsEveryModeWhereItsMatricesSayAndClearsOnlyAfterAReset)
{
    showGroove();
    const auto groove = frameImage();
    EXPECT_GT (pixelsUnlike (groove, juce::Colour (clearColour)), 320 * 200 / 2);
    // Seen from above under lights beside the lens, the lacquer shines and the groove's walls are dark.
    int dark = 0;
    for (int y = 0; y < groove.getHeight(); ++y)
        for (int x = 0; x < groove.getWidth(); ++x)
            dark += groove.getPixelAt (x, y).getBrightness() < 0.35f ? 1 : 0;
    EXPECT_GT (dark, 300);

    // The frame after a reset only clears, opaque; the one after draws again.
    const int clearedBefore = view->clearedFrames.load();
    view->resetCamera();
    ASSERT_TRUE (ProbedMicroscope::waitUntil ([&] { return view->clearedFrames.load() > clearedBefore; }));
    EXPECT_EQ (pixelsUnlike (view->getClearedFrame(), juce::Colour (clearColour)), 0);
    bool skippedAgain = true;
    EXPECT_GT (pixelsUnlike (frameImage (&skippedAgain), juce::Colour (clearColour)), 0);
    EXPECT_FALSE (skippedAgain);

    // A point projected with the frame's matrices lands where GL draws it. (A reset turned the disc back to
    // rotation 0: the owner places the view again.)
    view->setPosition (0.5, 1.0);
    view->updateViewGeometry (false, false);
    view->snapAnimatedValues();
    ASSERT_TRUE (view->settle());
    juce::Point<int> drawn (-1, -1);
    juce::Point<float> expected;
    ASSERT_TRUE (view->afterFrame ([&] (ProbedMicroscope& v)
    {
        const auto& f = v.getLastFrame();
        const auto radius = v.getViewRadius();
        const juce::Vector3D<float> point (radius + 0.0004f, 0.00025f, -2e-5f);
        const auto matrix = f.discProjection * f.view;
        const auto ndc = MicroscopeCamera::project (matrix, point);
        GLint viewport[4] = {};
        glGetIntegerv (GL_VIEWPORT, viewport);
        expected = { (ndc.x * 0.5f + 0.5f) * (float) viewport[2], (0.5f - ndc.y * 0.5f) * (float) viewport[3] };

        juce::OpenGLShaderProgram marker (v.openGLContext);
        ASSERT_TRUE (marker.addVertexShader ("#version 330 core\nin vec3 p;\nuniform mat4 m;\nvoid main() { gl_Position = m * vec4 (p, 1.0); }\n")
                     && marker.addFragmentShader ("#version 330 core\nout vec4 c;\nvoid main() { c = vec4 (1.0, 0.0, 0.0, 1.0); }\n")
                     && marker.link());
        marker.use();
        juce::OpenGLShaderProgram::Uniform (marker, "m").setMatrix4 (matrix.mat, 1, GL_FALSE);
        GLuint array = 0, buffer = 0;
        glGenVertexArrays (1, &array);
        glBindVertexArray (array);
        glGenBuffers (1, &buffer);
        glBindBuffer (GL_ARRAY_BUFFER, buffer);
        glBufferData (GL_ARRAY_BUFFER, sizeof (float) * 3, &point.x, GL_STATIC_DRAW);
        const auto location = (GLuint) glGetAttribLocation (marker.getProgramID(), "p");
        glVertexAttribPointer (location, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
        glEnableVertexAttribArray (location);
        glDrawArrays (GL_POINTS, 0, 1);
        glBindBuffer (GL_ARRAY_BUFFER, 0);
        glBindVertexArray (0);
        glDeleteBuffers (1, &buffer);
        glDeleteVertexArrays (1, &array);
        glUseProgram (0);

        const auto image = testsupport::GlTestWindow::readViewport();
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y) == juce::Colours::red)
                    drawn = { x, y };
    }));
    EXPECT_NEAR ((float) drawn.x + 0.5f, expected.x, 1.0f);
    EXPECT_NEAR ((float) drawn.y + 0.5f, expected.y, 1.0f);
    EXPECT_GT (expected.x, 170.0f); // off the middle: 0.4 mm right of it, the view 4 mm wide
    EXPECT_LT (expected.y, 100.0f);

    // Wireframe: the groove as lines; the overlay's boxes over it are still filled.
    view->setWireframe (true);
    view->snapAnimatedValues();
    ASSERT_TRUE (view->settle());
    const auto wireframe = frameImage();
    EXPECT_GT (meanDifference (wireframe, groove), 0.5);
    // The triangles' edges in light grey over the dimmed lacquer.
    int lines = 0;
    for (int y = 0; y < wireframe.getHeight(); ++y)
        for (int x = 0; x < wireframe.getWidth(); ++x)
            lines += wireframe.getPixelAt (x, y).getRed() > 180 ? 1 : 0;
    EXPECT_GT (lines, 300);
    // The window shows the frame once X has the swapped buffer: wait until a corner away from the overlay
    // matches it. Its contents are kept off screen (see SetUp), so no other test's window can cover them.
    juce::Image captured;
    ASSERT_TRUE (ProbedMicroscope::waitUntil ([&]
    {
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        captured = testsupport::captureWindowOf (*view);
        return captured.isValid() && captured.getPixelAt (300, 190) == wireframe.getPixelAt (300, 190)
            && captured.getPixelAt (10, 190) == wireframe.getPixelAt (10, 190);
    }));
    for (auto p : { juce::Point<int> (22, 17), juce::Point<int> (68, 32), juce::Point<int> (45, 33) })
    {
        // 0x70000000 over the GL image leaves about 56 % of it.
        const auto under = wireframe.getPixelAt (p.x, p.y), over = captured.getPixelAt (p.x, p.y);
        EXPECT_NEAR (over.getRed(), under.getRed() * 0.56, 3.0) << p.toString();
        EXPECT_NEAR (over.getGreen(), under.getGreen() * 0.56, 3.0) << p.toString();
    }
    testsupport::writePng (captured, "microscope-wireframe.png");
    view->setWireframe (false);

    // Statistics mode: the whole disc as a heat map.
    std::vector<DiscStatsRecord> slots (195 * 120);
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = { 0.146 - (double) i * 3e-6, 1e-5, -2e-5, 6e-5 + 3e-5 * std::sin ((double) i * 0.01), 0.2, 2e-5 };
    view->setMicroscopeMode (false);
    view->setSampleRate (195.0);
    view->setDiscStatistics (std::make_shared<const std::vector<DiscStatsRecord>> (slots));
    view->setHeatMapChannel (1);
    view->resetCamera();
    view->setZoom (view->zoomToShowWholeDisc());
    view->updateViewGeometry (false, true);
    view->snapAnimatedValues();
    ASSERT_TRUE (view->settle());
    const auto statistics = frameImage();
    EXPECT_GT (meanDifference (statistics, groove), 5.0);
    testsupport::writePng (statistics, "microscope-statistics.png");
}

TEST_F (MicroscopeComponentGl, HidingAndShowingMakesTheContextAgainAndDrawsTheSame)
{
    view->setZoom (view->zoomToShowWholeDisc());
    view->updateViewGeometry (false, true);
    view->snapAnimatedValues();
    ASSERT_TRUE (view->settle());
    const auto before = frameImage();
    EXPECT_GT (pixelsUnlike (before, juce::Colour (clearColour)), 320 * 200 / 2);

    view->setVisible (false);
    ASSERT_TRUE (ProbedMicroscope::waitUntil ([this] { return view->shutdowns.load() == 1; }));
    view->setVisible (true);
    ASSERT_TRUE (ProbedMicroscope::waitUntil ([this] { return view->initialisations.load() == 2; }));
    view->snapAnimatedValues();
    ASSERT_TRUE (view->settle());

    // The disc, the label and the environment are back (textures and meshes made in the new context).
    const auto after = frameImage();
    EXPECT_LT (meanDifference (before, after), 0.5);
}

TEST_F (MicroscopeComponentGl, TheWholeDiscHeatMapShowsNoLandsBetweenRevolutionsWhateverTheMultisampling)
{
    // 400 revolutions of 130 um, each groove 80 um across with its swing and wider than the width scale's
    // top: 50 um lands between sky-blue revolutions, 20 slots to a pixel of 1 mm.
    constexpr double rpm = 100.0 / 3.0, spr = 60.0 / rpm * 195.0, pitch = 1.3e-4, outermost = 0.146;
    constexpr int revolutions = 400;
    std::vector<DiscStatsRecord> slots ((size_t) (revolutions * spr));
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = { outermost - (double) i * pitch / spr, -1e-5, 1e-5, 6e-5, 0.2, 5e-5 };
    view->setMicroscopeMode (false);
    view->setRpm (rpm);
    view->setSampleRate (195.0);
    view->setDiscStatistics (std::make_shared<const std::vector<DiscStatsRecord>> (slots));
    view->setWidthHeatScale (1e-5, 2e-5, 3e-5);
    view->setHeatMapChannel (MicroscopeComponent::widthChannel);
    view->resetCamera();
    view->setElevation (0.0f);
    view->setZoom (4000.0f / 320.0f);
    ASSERT_TRUE (view->showsWholeDisc());
    view->updateViewGeometry (false, true);
    view->snapAnimatedValues();
    ASSERT_TRUE (view->settle());
    const auto image = frameImage();
    testsupport::writePng (image, "microscope-whole-disc-heat-map.png");

    // What the context was made with; the frame must not depend on it (llvmpipe gives no samples).
    std::cout << "GL_SAMPLES of the microscope's context: " << view->getContextSamples() << std::endl;
    RecordProperty ("contextSamples", view->getContextSamples());
    EXPECT_GE (view->getContextSamples(), 0);

    // Looking straight down at the disc's centre, 1 px per mm: every pixel well inside the programme's
    // annulus shows a revolution.
    const float innermost = (float) (1000.0 * (outermost - revolutions * pitch));
    const auto centre = image.getBounds().toFloat().getCentre();
    int inside = 0, lands = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const float r = centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });
            if (r < innermost + 3.0f || r > 1000.0f * (float) outermost - 3.0f)
                continue;
            const auto p = image.getPixelAt (x, y);
            ++inside;
            lands += p.getBlue() - p.getRed() > 30 ? 0 : 1;
        }
    ASSERT_GT (inside, 10000);
    EXPECT_LT (lands, inside / 200) << lands << " of " << inside << " pixels show a land";
}
}
