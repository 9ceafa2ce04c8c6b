#include "inspection/MicroscopeComponent.h"
#include "tests/support/GuiTestSupport.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

// The view's two threads without a context: the message thread sets data, rebuilds and writes the view
// state while a render stand-in copies the state, moves the camera and takes over what was built.
namespace
{
/** Checks every upload the render stand-in makes: one whole, finite geometry. */
struct CheckingMesh : MicroscopeMesh
{
    using MicroscopeMesh::MicroscopeMesh;

    std::atomic<int> uploads { 0 }, broken { 0 };

    void uploadGeometry (const void* vertices, size_t vertexBytes, const uint32_t* indices, size_t indexCount) override
    {
        const size_t vertexSize = usesCoarseModelLayout() ? sizeof (CoarseModelVertex) : sizeof (StandardVertex);
        const size_t vertexCount = vertexBytes / vertexSize;
        bool whole = vertexBytes % vertexSize == 0 && indexCount % 3 == 0 && indexCount > 0;
        for (size_t i = 0; whole && i < indexCount; ++i)
            whole = indices[i] < vertexCount;
        const auto* floats = static_cast<const float*> (vertices);
        for (size_t i = 0; whole && i < vertexBytes / sizeof (float); ++i)
            whole = std::isfinite (floats[i]);
        broken += whole ? 0 : 1;
        ++uploads;
    }
};

struct ThreadedMicroscope : MicroscopeComponent
{
    ThreadedMicroscope()
        : MicroscopeComponent (nullptr, [] (bool isStatic, bool coarse) { return std::make_unique<CheckingMesh> (isStatic, coarse); })
    {
        isCtrlDown = [] { return false; };
        grooveMesh = static_cast<CheckingMesh*> (grooveRibbons.get());
        statisticsMesh = static_cast<CheckingMesh*> (statisticsRibbon.get());
        setSize (400, 300);
    }

    /** The render thread's part of a frame, GL left out. */
    void frame()
    {
        const auto plan = prepareFrame();
        takeOverDataMesh (plan, nullptr);
    }

    CheckingMesh* grooveMesh = nullptr;
    CheckingMesh* statisticsMesh = nullptr;
};

struct MicroscopeComponentThreads : testsupport::GuiTest
{
};

GrooveBuffer::Buffer::Ptr grooveFrom (GrooveBuffer& buffer, int records, std::int64_t& position, double radius)
{
    for (int i = 0; i < records; ++i, ++position)
    {
        const double swing = 2e-5 * std::sin ((double) position * 0.3);
        buffer.push (radius - 3e-5 + swing, radius + 3e-5 + swing, radius, 0.0, 0.0, position, false);
    }
    return buffer.getSnapshot();
}

TEST_F (MicroscopeComponentThreads, RebuildsAndStateWritesRaceNoFrame)
{
    ThreadedMicroscope view;
    ASSERT_NE (view.grooveMesh, nullptr);
    ASSERT_NE (view.statisticsMesh, nullptr);
    view.setDiscFormat (2);
    view.setDiscDiameter (300.0f);
    view.setRpm (45.0);
    view.setSampleRate (8000.0);

    GrooveBuffer history;
    history.setSampleRate (8000.0);
    history.setRpm (45.0);
    history.setRecording (true);
    std::int64_t position = 0;

    std::vector<DiscStatsRecord> slots (2000);
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = { 0.14 - (double) i * 2e-6, 1e-5, -1e-5, 6e-5, 0.2, 2e-5 };
    const auto statistics = std::make_shared<const std::vector<DiscStatsRecord>> (slots);

    std::atomic<bool> running { true };
    std::atomic<int> frames { 0 };
    std::thread render ([&]
    {
        while (running)
        {
            view.frame();
            ++frames;
            // A real render thread draws between frames.
            std::this_thread::sleep_for (std::chrono::microseconds (300));
        }
    });

    for (int round = 0; round < 24; ++round)
    {
        {
            // The caller lets go of its snapshot at once: the view's reference keeps it alive, so the
            // history makes a new one next time instead of writing into the one being built from.
            auto snapshot = grooveFrom (history, 200, position, 0.12 - round * 1e-5);
            const auto* handedOver = snapshot.get();
            view.setGrooveData (std::move (snapshot), round * 0.05);
            const auto next = history.getSnapshot();
            EXPECT_NE (next.get(), handedOver);
        }
        // Statistics: 195 slots per second of side time.
        const bool statisticsRound = round % 4 == 3;
        view.setMicroscopeMode (! statisticsRound);
        view.setSampleRate (statisticsRound ? 195.0 : 8000.0);
        if (statisticsRound)
            view.setDiscStatistics (statistics);
        view.setMeshDetail (round % 5);
        view.updateViewGeometry (false, true);

        view.setZoom (100.0f + (float) round * 10.0f);
        view.setPosition (0.5, 1.0);
        view.setElevation (-0.02f * (float) round);
        view.setLightAngle ((float) round);
        view.setLightColours (juce::Colour (0xffeae0d8), juce::Colour (0xff000000 + (juce::uint32) round));
        view.setWidthHeatScale (2e-5, 6e-5 + round * 1e-7, 1.5e-4);
        view.setWireframe (round % 2 == 0);
        view.setHeatMapChannel (round % 4);
        if (round % 10 == 0)
            view.resetCamera();
        if (round % 7 == 0)
            view.snapAnimatedValues();
        if (round % 13 == 0)
            view.markDiscMeshesDirty();
        std::this_thread::yield();
    }

    // A loaded machine may have given the stand-in no frame in one of the modes: each mode's last build is
    // taken over by a frame in that mode.
    for (bool microscope : { true, false })
    {
        view.setMicroscopeMode (microscope);
        const auto& mesh = microscope ? *view.grooveMesh : *view.statisticsMesh;
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (60);
        while (mesh.uploads.load() == 0 && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::yield();
    }
    running = false;
    render.join();

    EXPECT_GT (view.grooveMesh->uploads.load(), 0);
    EXPECT_GT (view.statisticsMesh->uploads.load(), 0);
    EXPECT_EQ (view.grooveMesh->broken.load(), 0);
    EXPECT_EQ (view.statisticsMesh->broken.load(), 0);
    EXPECT_GT (frames.load(), 0);
}
}
