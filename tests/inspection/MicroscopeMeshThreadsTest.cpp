/*
 * Runs a builder thread that publishes 2000 groove meshes against a thread that keeps taking them
 * over. Each build encodes its number in its radius and its size, so an upload that mixes two
 * builds gives itself away. The counters are plain integers because only the thread that calls
 * uploadPending touches them.
 */
#include "inspection/MicroscopeMesh.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace
{
/** Checks every upload on the render stand-in: whole geometry of one build, builds in publishing order. */
struct CheckingMesh : MicroscopeMesh
{
    CheckingMesh() : MicroscopeMesh (false, false) {}

    // Starts below build 0, so that the first build counts as in order.
    int lastBuild = -1;
    int uploads = 0;
    int inconsistent = 0;
    int outOfOrder = 0;

    void uploadGeometry (const void* vertices, size_t vertexBytes, const uint32_t* indices, size_t indexCount) override
    {
        const auto* v = static_cast<const StandardVertex*> (vertices);
        const size_t vertexCount = vertexBytes / sizeof (StandardVertex);
        const size_t sections = vertexCount / 4;

        // The build number is the first wall's radius in tenths of a millimetre above 50 mm.
        const int build = (int) std::lround ((std::hypot (v[0].x, v[0].y) - 0.05) * 1e4);
        // The conditions run left to right, so the index count is settled before the last index is
        // read. Build 37 has 37 % 7 = 2, which means 4 sections and 54 indices.
        const bool whole = sections >= 2 && indexCount == 18 * (sections - 1) && indices[indexCount - 1] < vertexCount
                        && sections == (size_t) (2 + build % 7);
        inconsistent += whole ? 0 : 1;
        // Skipped numbers are fine, since a newer build replaces one not yet taken over; a repeat
        // or a step back is counted.
        outOfOrder += build > lastBuild ? 0 : 1;
        lastBuild = build;
        ++uploads;
    }
};

TEST (MicroscopeMeshThreads, RenderThreadTakesOverWhileTheBuilderPublishes)
{
    CheckingMesh mesh;
    constexpr int builds = 2000;
    std::atomic<bool> building { true };

    std::thread builder ([&]
    {
        for (int build = 0; build < builds; ++build)
        {
            // 3 + build % 7 records give 2 + build % 7 sections.
            std::vector<GrooveRecord> records ((size_t) (3 + build % 7));
            const double radius = 0.05 + build * 1e-4;
            for (size_t i = 0; i < records.size(); ++i)
                records[i] = { radius + (double) (i * i) * 1e-7, radius + 6e-5, (double) i * 1e-4, radius };
            mesh.buildGrooveRibbons (records.data(), records.size(), 1);
        }
        building = false;
    });

    while (building)
        mesh.uploadPending();
    builder.join();
    // The last build may be published after the loop's final take-over, so one more call fetches
    // it.
    mesh.uploadPending();

    EXPECT_GT (mesh.uploads, 0);
    EXPECT_EQ (mesh.inconsistent, 0);
    EXPECT_EQ (mesh.outOfOrder, 0);
    EXPECT_EQ (mesh.lastBuild, builds - 1);
}
}
