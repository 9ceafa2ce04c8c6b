/*
 * Checks how a mesh hands its geometry from building to upload, without a GPU. A subclass records
 * each upload, so the tests can compare sizes, index counts and the first coordinate. Groove and
 * statistics builds are only published and wait for uploadPending, which takes over the newest
 * one; static shapes upload at once.
 */
#include "inspection/MicroscopeMesh.h"

#include <gtest/gtest.h>

namespace
{
/** A mesh whose uploads are recorded instead of going to a GPU. */
struct RecordingMesh : MicroscopeMesh
{
    using MicroscopeMesh::MicroscopeMesh;

    struct Upload
    {
        size_t vertexBytes, indexCount;
        // Tells builds of different radius apart.
        float firstX;
    };
    std::vector<Upload> uploads;

    void uploadGeometry (const void* vertices, size_t vertexBytes, const uint32_t*, size_t indexCount) override
    {
        uploads.push_back ({ vertexBytes, indexCount, static_cast<const float*> (vertices)[0] });
    }
};

// Makes n records whose radius falls with the square of the index, record 9 lying 8.1e-6 below
// record 0. The second wall starts 6e-5 further out.
std::vector<GrooveRecord> groove (size_t n, double radius)
{
    std::vector<GrooveRecord> records (n);
    for (size_t i = 0; i < n; ++i)
        records[i] = { radius - (double) (i * i) * 1e-7, radius + 6e-5 - (double) (i * i) * 1e-7, 0.25, radius };
    return records;
}

TEST (MicroscopeMesh, TwoPublishesBeforeADrawUploadOnlyTheSecond)
{
    RecordingMesh mesh (false, false);
    const auto first = groove (10, 0.1), second = groove (30, 0.12);
    mesh.buildGrooveRibbons (first.data(), first.size(), 1);
    mesh.buildGrooveRibbons (second.data(), second.size(), 1);
    mesh.uploadPending();

    ASSERT_EQ (mesh.uploads.size(), 1u);
    // 29 points of 4 vertices; phase 0.25 puts the first wall point at x = -radius.
    EXPECT_EQ (mesh.uploads[0].vertexBytes, 29u * 4u * sizeof (StandardVertex));
    // 29 points leave 28 gaps of 18 indices, six triangles each. The first build would have given
    // only 8 gaps.
    EXPECT_EQ (mesh.uploads[0].indexCount, 28u * 18u);
    EXPECT_FLOAT_EQ (mesh.uploads[0].firstX, -0.12f);
    EXPECT_EQ (mesh.getIndexCount(), 28 * 18);
}

TEST (MicroscopeMesh, NothingNewKeepsTheUploadAndItsCount)
{
    RecordingMesh mesh (false, false);
    const auto records = groove (10, 0.1);
    mesh.buildGrooveRibbons (records.data(), records.size(), 1);
    mesh.uploadPending();
    // Nothing was published since the call before, so this one must not upload.
    mesh.uploadPending();

    // Under two records nothing is published either.
    mesh.buildGrooveRibbons (records.data(), 1, 1);
    // The single record leaves the earlier mesh in place: 10 records, 9 points, 8 gaps.
    mesh.uploadPending();

    EXPECT_EQ (mesh.uploads.size(), 1u);
    EXPECT_EQ (mesh.getIndexCount(), 8 * 18);

    // The recycled buffers carry the next build through.
    for (int build = 0; build < 5; ++build)
    {
        // Here n records give n - 2 gaps, so the first pass has 3 records and 18 indices, the last
        // one 7 records and 90 indices.
        const auto next = groove ((size_t) (3 + build), 0.1);
        mesh.buildGrooveRibbons (next.data(), next.size(), 1);
        mesh.uploadPending();
        EXPECT_EQ (mesh.getIndexCount(), (1 + build) * 18) << build;
    }
    EXPECT_EQ (mesh.uploads.size(), 6u);
}

TEST (MicroscopeMesh, StatisticsRibbonHandsOverThroughItsOwnLayout)
{
    RecordingMesh mesh (false, true);
    std::vector<DiscStatsRecord> records (200);
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = { 0.14 - (double) i * 1e-7, 0.0, 0.0, 6e-5, 0.2, 3e-5 };

    mesh.buildCoarseModelRibbon (records, { 0 }, 351.0, 2);
    mesh.uploadPending();
    ASSERT_EQ (mesh.uploads.size(), 1u);
    EXPECT_EQ (mesh.uploads[0].vertexBytes % sizeof (CoarseModelVertex), 0u);
    EXPECT_GT (mesh.getIndexCount(), 0);

    // An empty statistics mesh is published: nothing to upload, nothing to draw.
    mesh.buildCoarseModelRibbon (records, {}, 351.0, 2);
    // Unlike a groove build of one record, which keeps the old count, this one takes the count to
    // 0 without a call to uploadGeometry.
    mesh.uploadPending();
    EXPECT_EQ (mesh.uploads.size(), 1u);
    EXPECT_EQ (mesh.getIndexCount(), 0);
}

TEST (MicroscopeMesh, StaticMeshesUploadAsTheyAreCreated)
{
    RecordingMesh cube (true, false), label (true, false);
    // No uploadPending follows the two create calls, so the uploads checked below can only come
    // from the calls themselves.
    cube.createCube();
    label.createLabel (0.05f);

    ASSERT_EQ (cube.uploads.size(), 1u);
    EXPECT_EQ (cube.uploads[0].vertexBytes, 24u * sizeof (StandardVertex));
    EXPECT_EQ (cube.getIndexCount(), 36);
    ASSERT_EQ (label.uploads.size(), 1u);
    EXPECT_EQ (label.uploads[0].vertexBytes, 101u * sizeof (TextureVertex));
    EXPECT_EQ (label.getIndexCount(), 300);
}

TEST (MicroscopeMesh, ReleaseWithoutAContextKeepsWhatIsStillToBeTakenOver)
{
    RecordingMesh mesh (false, false);
    const auto records = groove (10, 0.1);
    mesh.buildGrooveRibbons (records.data(), records.size(), 1);
    // Comes between build and take-over on purpose: the waiting geometry has to survive it, or the
    // next call would have nothing to upload.
    mesh.release();
    mesh.uploadPending();
    EXPECT_EQ (mesh.uploads.size(), 1u);
}
}
