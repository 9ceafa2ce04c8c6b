/*
 * Checks the geometry made for a record disc: its solid parts, the detailed groove ribbons built
 * from wall records, and the coarse ribbon built from per-slot statistics. Synthetic records go
 * in, and the vertices that come out are compared with positions and sizes worked out here on
 * their own. Small helpers lift vertices into vectors, and two shared checks state what a drawable
 * mesh must satisfy: indices that are in range and winding that agrees with the normals. The
 * groove tests first pin down which records make a ribbon point, then rely on that point count to
 * predict the size of the built mesh. Mesh lengths are in metres, phases in revolutions, and z
 * points up out of the disc.
 */
#include "inspection/MeshBuilders.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <utility>

namespace
{
using MeshBuilders::Vec3;

::testing::AssertionResult isVector (Vec3 v, double x, double y, double z)
{
    // The comparison is exact, with no tolerance, so it suits fixed values such as (0, 0, 1). A
    // NaN component equals nothing and therefore fails too.
    if (v.x == x && v.y == y && v.z == z)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << v.x << ", " << v.y << ", " << v.z << ")";
}

Vec3 positionOf (const StandardVertex& v) { return { v.x, v.y, v.z }; }
Vec3 normalOf (const StandardVertex& v) { return { v.nx, v.ny, v.nz }; }
// Distance from the z axis, which is the disc's axis; height plays no part. The casts make the
// calculation run in double, so it adds no single-precision rounding to the stored coordinates.
double radiusOf (const StandardVertex& v) { return std::hypot ((double) v.x, (double) v.y); }

// The fatal assertions need a function returning void, and they leave this helper but not the test
// that called it. A caller that goes on to use the indices still runs after a failure here.
template <typename Vertex>
void expectValidIndices (const MeshBuffer<Vertex>& mesh)
{
    ASSERT_EQ (mesh.indices.size() % 3, 0u);
    for (auto index : mesh.indices)
        ASSERT_LT (index, mesh.vertices.size());
}

/** Every triangle's winding agrees with the normals of its corners: the side its vertex normals face is its
    front. */
void expectWindingFollowsNormals (const MeshBuffer<StandardVertex>& mesh)
{
    for (size_t t = 0; t < mesh.indices.size(); t += 3)
    {
        const auto& a = mesh.vertices[mesh.indices[t]];
        const auto& b = mesh.vertices[mesh.indices[t + 1]];
        const auto& c = mesh.vertices[mesh.indices[t + 2]];
        // Cross product of two edges from the same corner. It points to the side from which a, b,
        // c run counter-clockwise, and its length is twice the triangle's area.
        const auto face = (positionOf (b) - positionOf (a)) ^ (positionOf (c) - positionOf (a));
        // A triangle without area has no front. Its product with the normals would be 0 and fail
        // the strict comparison below.
        if (face.length() == 0.0)
            continue;
        // The sum is left unnormalised because just the sign of its product with the face is
        // tested. Summing the three corners lets smooth-shaded meshes pass, where a corner normal
        // differs from the face's own.
        const auto n = normalOf (a) + normalOf (b) + normalOf (c);
        ASSERT_GT (face * n, 0.0) << "triangle " << t / 3;
    }
}

//==============================================================================
struct StaticMeshCase
{
    const char* name;
    // Runs one builder and reports the sizes it produced. Hiding the vertex type behind a plain
    // pair lets builders of StandardVertex and TextureVertex share one table.
    std::function<std::pair<size_t, size_t>()> build; // vertices, indices
    size_t vertices, indices;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// StaticMeshCase. Without it a failing row is printed as raw bytes.
void PrintTo (const StaticMeshCase& c, std::ostream* os) { *os << c.name; }

class StaticMeshes : public ::testing::TestWithParam<StaticMeshCase>
{
};

TEST_P (StaticMeshes, HaveTheirVertexAndIndexCounts)
{
    const auto counts = GetParam().build();
    EXPECT_EQ (counts.first, GetParam().vertices);
    EXPECT_EQ (counts.second, GetParam().indices);
}

template <typename Vertex, typename Build>
std::pair<size_t, size_t> countsOf (Build build)
{
    MeshBuffer<Vertex> mesh;
    // A builder that appended to these seven leftovers would be caught by the count: the cube
    // would report 31 vertices instead of 24.
    mesh.vertices.resize (7); // a build starts from a cleared buffer
    build (mesh);
    expectValidIndices (mesh);
    return { mesh.vertices.size(), mesh.indices.size() };
}

// The counts follow from the shapes. The cube has 6 faces of 4 corners and 2 triangles, so 24
// vertices and 6 * 2 * 3 = 36 indices; corners are not shared because each face needs its own
// normal. The label is a centre plus 100 rim vertices, giving 100 triangles and 300 indices. The
// names become part of the test names, so they must stay unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P (
    Table, StaticMeshes,
    ::testing::Values (
        StaticMeshCase { "cube", [] { return countsOf<StandardVertex> ([] (auto& m) { MeshBuilders::buildCube (m); }); }, 24, 36 },
        StaticMeshCase { "label", [] { return countsOf<TextureVertex> ([] (auto& m) { MeshBuilders::buildLabel (m, 0.05f); }); }, 101, 300 },
        StaticMeshCase { "rod", [] { return countsOf<StandardVertex> ([] (auto& m) { MeshBuilders::buildRod (m); }); }, 196, 225 },
        StaticMeshCase { "discBody", [] { return countsOf<StandardVertex> ([] (auto& m) { MeshBuilders::buildDiscBody (m, 0.1524f); }); }, 5550, 5907 }),
    [] (const auto& row) { return std::string (row.param.name); });

TEST (MeshBuilders, CubeIsSeenFromInside)
{
    MeshBuffer<StandardVertex> cube;
    MeshBuilders::buildCube (cube);

    for (const auto& v : cube.vertices)
    {
        EXPECT_NEAR (normalOf (v).length(), 1.0, 1e-6);
        // Each normal is the inward axis of its face: opposite to the corner along it, zero elsewhere.
        const auto p = positionOf (v), n = normalOf (v);
        // The cube has edge length 1 and is centred on the origin. A corner (0.5, 0.5, 0.5) on the
        // face x = 0.5 has the normal (-1, 0, 0), and their product is -0.5; an outward normal
        // would give +0.5.
        EXPECT_NEAR (p * n, -0.5, 1e-6);
        // Together with the length of 1 this forces a single axis: a slanted unit vector such as
        // (0.6, 0.8, 0) has length 1 but sums to 1.4.
        EXPECT_NEAR (std::abs (n.x) + std::abs (n.y) + std::abs (n.z), 1.0, 1e-6);
    }
    expectWindingFollowsNormals (cube);
}

TEST (MeshBuilders, LabelTextureEdgeLiesAtTheLabelRadius)
{
    constexpr float R = 0.045f;
    MeshBuffer<TextureVertex> label;
    MeshBuilders::buildLabel (label, R);

    EXPECT_EQ (label.vertices[0].u, 0.5f);
    EXPECT_EQ (label.vertices[0].v, 0.5f);
    // The mesh stops half a millimetre short of R, while the texture is scaled so that its edge
    // falls at R itself. For R = 45 mm the rim lies at 44.5 mm and samples the texture at 0.5 *
    // 44.5 / 45 = 0.4944 from its middle, not at 0.5.
    const double uvRadius = 0.5 * (R - 0.0005) / R;
    // Starts at 1 because vertex 0 is the centre, where both radii are zero.
    for (size_t i = 1; i < label.vertices.size(); ++i)
    {
        const auto& v = label.vertices[i];
        EXPECT_NEAR (std::hypot (v.x, v.y), R - 0.0005, 1e-7);
        EXPECT_NEAR (std::hypot (v.u - 0.5, v.v - 0.5), uvRadius, 1e-6);
        EXPECT_EQ (v.nz, 1.0f);
    }
    // The first rim vertex lies on the negative y axis, the rings run counter-clockwise seen from +z.
    EXPECT_NEAR (label.vertices[1].y, -(R - 0.0005), 1e-7);
    EXPECT_NEAR (label.vertices[1].u, 0.5, 1e-7);
    EXPECT_NEAR (label.vertices[1].v, 0.5 - uvRadius, 1e-6);
    EXPECT_GT (label.vertices[2].x, 0.0f);
}

TEST (MeshBuilders, RodPointsUpFromTheDisc)
{
    MeshBuffer<StandardVertex> rod;
    MeshBuilders::buildRod (rod);

    // The height is written as a float literal because isVector compares exactly; the double
    // 0.0143 differs from the stored single-precision value.
    EXPECT_TRUE (isVector (positionOf (rod.vertices[0]), 0.0, 0.0, 0.0143f));
    // Start values beyond the rod's size in metres, so the first vertex replaces lowest and
    // highest.
    double lowest = 1.0, highest = -1.0, widest = 0.0;
    for (const auto& v : rod.vertices)
    {
        lowest = std::min (lowest, (double) v.z);
        highest = std::max (highest, (double) v.z);
        widest = std::max (widest, radiusOf (v));
        EXPECT_NEAR (normalOf (v).length(), 1.0, 1e-6);
    }
    EXPECT_EQ (lowest, 0.0);
    EXPECT_NEAR (highest, 0.0143, 1e-9);
    // The largest radius, which makes the rod 7.14375 mm across.
    EXPECT_NEAR (widest, 0.003571875, 1e-8);
    expectWindingFollowsNormals (rod);
}

TEST (MeshBuilders, DiscBodyRimProfile)
{
    MeshBuffer<StandardVertex> body;
    MeshBuilders::buildDiscBody (body, 0.1524f);

    // Every (radius, height) the profile has, in micrometres.
    std::set<std::pair<long, long>> profile;
    for (const auto& v : body.vertices)
    {
        // Rounding to whole micrometres absorbs single-precision noise, so the vertices around a
        // ring fold into one entry. A radius of 0.1524 m becomes 152400.
        profile.insert ({ std::lround (radiusOf (v) * 1e6), std::lround (v.z * 1e6) });
        EXPECT_NEAR (normalOf (v).length(), 1.0, 1e-6);
    }
    // From the centre outwards the surface is flat to 150.5 mm, rises to a bead 0.1 mm high at
    // 151.9 mm, then falls to the edge at 152.4 mm and down to 0.6 mm below the surface. Comparing
    // whole sets catches an extra ring as well as a missing one.
    const std::set<std::pair<long, long>> expected { { 0, 0 },         { 150100, 0 },    { 150500, 0 },   { 151900, 100 },
                                                      { 152200, -180 }, { 152400, -400 }, { 152400, -600 } };
    EXPECT_EQ (profile, expected);
    expectWindingFollowsNormals (body);
}

TEST (MeshBuilders, TriangleNormalOfDegenerateTriangleIsUp)
{
    // With two corners equal, the cross product of the edges is zero and cannot be normalised;
    // dividing by its length would give NaN. The last of the three cases is a real triangle,
    // counter-clockwise seen from above, whose normal points up by calculation.
    const Vec3 p (0.1, 0.2, 0.0), q (0.3, 0.2, 0.0);
    EXPECT_TRUE (isVector (MeshBuilders::triangleNormal (p, p, q), 0.0, 0.0, 1.0));
    EXPECT_TRUE (isVector (MeshBuilders::triangleNormal (p, q, q), 0.0, 0.0, 1.0));
    EXPECT_TRUE (isVector (MeshBuilders::triangleNormal (p, q, Vec3 (0.3, 0.4, 0.0)), 0.0, 0.0, 1.0));
}

//==============================================================================
/** Wall positions whose deltas change from record to record, so no straight run forms. */
std::vector<GrooveRecord> wanderingGroove (size_t n)
{
    std::vector<GrooveRecord> records (n);
    for (size_t i = 0; i < n; ++i)
    {
        // Squaring the index makes the wobble jump: 0, 0.1, 0.4, 0.9 um and so on, folded at 97.
        // It never exceeds 9.6 um, and as it moves the walls towards each other the 60 um groove
        // keeps at least 40.8 um, so the walls do not cross.
        const double wobble = (double) (i * i % 97) * 1e-7;
        records[i] = { 0.1 - (double) i * 1e-6 + wobble, 0.1 + 6e-5 - (double) i * 1e-6 - wobble, (double) (i % 350) / 350.0, 0.1 };
    }
    return records;
}

/** Walls moving by the same amount every record: one straight run. */
std::vector<GrooveRecord> straightGroove (size_t n)
{
    std::vector<GrooveRecord> records (n);
    // Both walls move inwards by 0.1 um per record, so the width stays at 60 um. The phase
    // completes a revolution every 350 records.
    for (size_t i = 0; i < n; ++i)
        records[i] = { 0.1 - (double) i * 1e-7, 0.1 + 6e-5 - (double) i * 1e-7, (double) (i % 350) / 350.0, 0.1 };
    return records;
}

using Rows = std::vector<std::pair<size_t, size_t>>; // first record, record count

// Reduces each ribbon point to the records it stands for, so the tests below can compare the
// grouping by itself, apart from wall positions and phases.
Rows ribbonRows (const std::vector<GrooveRecord>& records, int step)
{
    Rows rows;
    MeshBuilders::forEachGrooveRibbonPoint (records.data(), records.size(), step,
                                            [&rows] (const MeshBuilders::GrooveRibbonPoint& p) { rows.push_back ({ p.firstRecord, p.recordCount }); });
    return rows;
}

TEST (GrooveRibbonPoints, StraightRunCollapsesAndTheSkipShrinksNearTheEnd)
{
    // Points on the run stand on one record each, and the records between them are skipped, not
    // averaged. The jumps are 221 three times, then 115, then 2 up to record 994. Next comes an
    // averaged pair and two single records, so 1000 records give 116 points. Record 999, the last,
    // starts no point.
    Rows expected { { 0, 1 }, { 221, 1 }, { 442, 1 }, { 663, 1 }, { 778, 1 } };
    for (size_t r = 780; r <= 994; r += 2)
        expected.push_back ({ r, 1 });
    expected.insert (expected.end(), { { 995, 2 }, { 997, 1 }, { 998, 1 } });

    EXPECT_EQ (ribbonRows (straightGroove (1000), 3), expected);
}

TEST (GrooveRibbonPoints, GroupsOfStepWithSingleFirstAndSecondToLast)
{
    // Ten full groups cover records 1 to 50. What is left is too short for more, so the groups
    // shrink to 4, 2, 1 and 1, ending at record 58. That makes 15 points for 60 records, with
    // record 59 in none of them.
    Rows expected { { 0, 1 } };
    for (size_t r = 1; r <= 46; r += 5)
        expected.push_back ({ r, 5 });
    expected.insert (expected.end(), { { 51, 4 }, { 55, 2 }, { 57, 1 }, { 58, 1 } });

    EXPECT_EQ (ribbonRows (wanderingGroove (60), 5), expected);
}

TEST (GrooveRibbonPoints, StepOneGivesEveryRecordButTheLast)
{
    // Two records are the smallest input with a point: record 0 alone. Writing the bound as r + 1
    // < n avoids an unsigned subtraction.
    for (size_t n : { 2u, 3u, 60u })
    {
        Rows expected;
        for (size_t r = 0; r + 1 < n; ++r)
            expected.push_back ({ r, 1 });
        EXPECT_EQ (ribbonRows (wanderingGroove (n), 1), expected) << n << " records";
    }
}

TEST (GrooveRibbonPoints, AveragesWallsAndTakesTheCircularMeanOfPhases)
{
    auto records = wanderingGroove (5);
    // These two records straddle the start of a revolution and fall into one group at step 2.
    // Their plain mean is 0.5, the opposite side of the disc; the mean on the circle is 0.
    records[1].phase = 0.99;
    records[2].phase = 0.01;

    std::vector<MeshBuilders::GrooveRibbonPoint> points;
    MeshBuilders::forEachGrooveRibbonPoint (records.data(), records.size(), 2, [&] (const auto& p) { points.push_back (p); });

    // Fatal, because the checks below index points[1] and depend on it covering exactly records 1
    // and 2.
    ASSERT_GE (points.size(), 2u);
    ASSERT_EQ (points[1].firstRecord, 1u);
    ASSERT_EQ (points[1].recordCount, 2u);
    // Rounding may put the mean just above 0 or just below 1. Both are the same angle, so the
    // distance is taken to the nearer end.
    const double distanceFromZero = std::min (points[1].phase, 1.0 - points[1].phase);
    EXPECT_LT (distanceFromZero, 1e-9) << points[1].phase;
    EXPECT_GE (points[1].phase, 0.0);
    // The upper end is excluded. A tiny negative phase such as -1e-17 becomes exactly 1.0 when 1
    // is added to it, which would fail here.
    EXPECT_LT (points[1].phase, 1.0);
    EXPECT_NEAR (points[1].wallA, (records[1].wallA + records[2].wallA) / 2, 1e-12);
    EXPECT_NEAR (points[1].wallB, (records[1].wallB + records[2].wallB) / 2, 1e-12);
}

TEST (GrooveRibbonPoints, NegativePhaseOfAStraightRunRecordWrapsIntoOneRevolution)
{
    auto records = straightGroove (600);
    // A quarter turn backwards is the same angle as three quarters forwards, so the points must
    // report 0.75. The input includes single records on the run as well as the averaged groups
    // near its end.
    for (auto& r : records)
        r.phase = -0.25;
    std::vector<double> phases;
    MeshBuilders::forEachGrooveRibbonPoint (records.data(), records.size(), 3, [&] (const auto& p) { phases.push_back (p.phase); });
    for (double phase : phases)
        EXPECT_NEAR (phase, 0.75, 1e-12);
}

struct SectionCase
{
    // The three values are tied together by the 45 degree walls: depth is half the width less half
    // the bottom. For 60 um that is 30 - 2.5 = 27.5, for 4 um 2 - 1.5 = 0.5, and for 2 um the
    // bottom vanishes and the depth is 1.
    double widthUm, bottomHalfWidthUm, depthUm;
};

void PrintTo (const SectionCase& c, std::ostream* os) { *os << c.widthUm << " um wide"; }

class GrooveSection : public ::testing::TestWithParam<SectionCase>
{
};

TEST_P (GrooveSection, WallsFallAt45DegreesToAFlatBottom)
{
    const auto& c = GetParam();
    // A groove along the positive y axis at 100 mm radius: wall a inside, wall b outside.
    const double a = 0.1, b = 0.1 + c.widthUm * 1e-6;
    MeshBuffer<StandardVertex> mesh;
    MeshBuilders::appendGrooveSection (mesh, 0.0, a, 0.0, b);

    ASSERT_EQ (mesh.vertices.size(), 4u);
    // For the 60 um case the middle is at 100.03 mm and the bottom corners are at 100.0275 and
    // 100.0325 mm. The four vertices run from wall a down, across the bottom and up to wall b.
    const double mid = (a + b) / 2;
    const double tolerance = 2e-8; // single-precision positions at 0.1 m
    EXPECT_NEAR (mesh.vertices[0].y, a, tolerance);
    EXPECT_NEAR (mesh.vertices[1].y, mid - c.bottomHalfWidthUm * 1e-6, tolerance);
    EXPECT_NEAR (mesh.vertices[2].y, mid + c.bottomHalfWidthUm * 1e-6, tolerance);
    EXPECT_NEAR (mesh.vertices[3].y, b, tolerance);
    EXPECT_EQ (mesh.vertices[0].z, 0.0f);
    // The depth can be held far tighter than the positions, since floats near 27.5 um are about
    // 2e-12 apart. It has to come from the walls in double precision: stored positions at 0.1 m
    // are themselves about 7 nm apart.
    EXPECT_NEAR (mesh.vertices[1].z, -c.depthUm * 1e-6, 1e-12);
    EXPECT_NEAR (mesh.vertices[2].z, -c.depthUm * 1e-6, 1e-12);
    EXPECT_EQ (mesh.vertices[3].z, 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Widths, GrooveSection,
                          ::testing::Values (SectionCase { 60.0, 2.5, 27.5 }, SectionCase { 4.0, 1.5, 0.5 }, SectionCase { 2.0, 0.0, 1.0 }),
                          testsupport::NameFromPrintTo());

TEST (GrooveRibbons, ChannelGeometryFollowsTheRecords)
{
    const auto records = wanderingGroove (60);
    MeshBuffer<StandardVertex> mesh;
    ASSERT_TRUE (MeshBuilders::buildGrooveRibbons (mesh, records.data(), records.size(), 5));

    // The point count fixes the mesh size. Here 15 points give 60 vertices, and each of the 14
    // gaps is spanned by three quads, or 18 indices, which makes 252.
    const size_t sections = ribbonRows (records, 5).size();
    ASSERT_EQ (mesh.vertices.size(), 4 * sections);
    EXPECT_EQ (mesh.indices.size(), 18 * (sections - 1));
    expectValidIndices (mesh);

    // The first point is record 0 itself, placed at its phase: angle u at (-sin u * r, cos u * r).
    const double u = 2 * M_PI * records[0].phase;
    EXPECT_NEAR (mesh.vertices[0].x, -std::sin (u) * records[0].wallA, 1e-8);
    EXPECT_NEAR (mesh.vertices[0].y, std::cos (u) * records[0].wallA, 1e-8);
    EXPECT_NEAR (mesh.vertices[3].y, std::cos (u) * records[0].wallB, 1e-8);

    // End sections keep (0, 0, 1); inner sections lean their wall normals towards the channel's centre.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_TRUE (isVector (normalOf (mesh.vertices[i]), 0.0, 0.0, 1.0));
        EXPECT_TRUE (isVector (normalOf (mesh.vertices[mesh.vertices.size() - 1 - i]), 0.0, 0.0, 1.0));
    }
    // Skips the first and last sections, four vertices each, whose fixed normals were checked
    // above.
    for (size_t v = 4; v + 4 < mesh.vertices.size(); ++v)
        EXPECT_NEAR (normalOf (mesh.vertices[v]).length(), 1.0, 1e-6);
}

TEST (GrooveRibbons, WallNormalsOfAStraightGrooveFaceIntoTheChannel)
{
    // A groove at constant radius with an even phase step: the walls are planes at 45 degrees.
    std::vector<GrooveRecord> records (40);
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = { 0.1, 0.1 + 6e-5, (double) i * 1e-5, 0.1 };
    MeshBuffer<StandardVertex> mesh;
    ASSERT_TRUE (MeshBuilders::buildGrooveRibbons (mesh, records.data(), records.size(), 1));

    // Beyond the first two sections (the second takes (0, 0, 1) for the face before it).
    for (size_t k = 2; k + 1 < mesh.vertices.size() / 4; ++k)
    {
        const auto& top = mesh.vertices[4 * k];
        // Unit vector in the disc plane from the centre through wall a. Projecting a normal on it
        // tells how far the normal leans away from the centre.
        const Vec3 outward = Vec3 (top.x, top.y, 0.0) / radiusOf (top);
        const auto nA = normalOf (top), nB = normalOf (mesh.vertices[4 * k + 3]);
        // The inner wall faces outwards and up, the outer one inwards and up, both at 45 degrees.
        EXPECT_NEAR (nA * outward, std::sqrt (0.5), 1e-3) << k;
        EXPECT_NEAR (nA.z, std::sqrt (0.5), 1e-3) << k;
        EXPECT_NEAR (nB * outward, -std::sqrt (0.5), 1e-3) << k;
        EXPECT_NEAR (nB.z, std::sqrt (0.5), 1e-3) << k;
    }
}

TEST (GrooveRibbons, FewerThanTwoRecordsGiveNothingToPublish)
{
    const auto records = wanderingGroove (1);
    MeshBuffer<StandardVertex> mesh;
    // A ribbon needs two records to span anything. The null pointer comes with a count of 5, so
    // the count alone does not guard the build.
    EXPECT_FALSE (MeshBuilders::buildGrooveRibbons (mesh, records.data(), 1, 1));
    EXPECT_FALSE (MeshBuilders::buildGrooveRibbons (mesh, records.data(), 0, 1));
    EXPECT_FALSE (MeshBuilders::buildGrooveRibbons (mesh, nullptr, 5, 1));
    EXPECT_TRUE (mesh.vertices.empty());
}

TEST (GrooveRibbons, StepRisesUntilThePointsFitTheCap)
{
    const auto records = wanderingGroove (5000);
    // About 2500 points already fit a cap of 10000, so the requested step comes back unchanged.
    EXPECT_EQ (MeshBuilders::grooveRibbonStep (records.data(), records.size(), 2, 10000), 2);

    const int step = MeshBuilders::grooveRibbonStep (records.data(), records.size(), 1, 1000);
    EXPECT_GT (step, 1);
    EXPECT_LE (MeshBuilders::countGrooveRibbonPoints (records.data(), records.size(), step), 1000u);
    // Looking one step back shows that the result is not larger than needed: with step - 1 the cap
    // is still exceeded. Step 1 alone would give nearly 5000 points.
    EXPECT_GT (MeshBuilders::countGrooveRibbonPoints (records.data(), records.size(), step - 1), 1000u);

    // The build takes the raised step and reserves exactly what the points need.
    MeshBuffer<StandardVertex> mesh;
    ASSERT_TRUE (MeshBuilders::buildGrooveRibbons (mesh, records.data(), records.size(), 1, 1000));
    const size_t points = MeshBuilders::countGrooveRibbonPoints (records.data(), records.size(), step);
    EXPECT_EQ (mesh.vertices.size(), 4 * points);
    EXPECT_EQ (mesh.indices.size(), 18 * (points - 1));
    // Equal capacity and size mean that the reservation matched the points and no growth left
    // spare memory. The mesh has to be a fresh one, as clearing a vector keeps its old capacity.
    EXPECT_EQ (mesh.vertices.capacity(), mesh.vertices.size());
    EXPECT_EQ (mesh.indices.capacity(), mesh.indices.size());
}

TEST (GrooveRibbons, EighteenSecondsAt384kHzStayWithinTheCap)
{
    // The longest groove history the engine keeps, with no straight run to collapse: one point per record
    // would take over a gigabyte of vertices and indices.
    const size_t n = 18 * 384000;
    std::vector<GrooveRecord> records (n);
    for (size_t i = 0; i < n; ++i)
    {
        // Wall a jumps back and forth by 0.1 um, so its change differs from record to record and
        // no run can collapse. The 6,912,000 records make ten revolutions of 691200 each.
        const double wobble = (double) (i % 2) * 1e-7;
        records[i] = { 0.14 - (double) i * 1e-9 + wobble, 0.14 + 6e-5 - (double) i * 1e-9, (double) (i % 691200) / 691200.0, 0.14 };
    }

    // Leaves out the cap argument, so the default limit is the one being tested.
    const int step = MeshBuilders::grooveRibbonStep (records.data(), n, 1);
    const size_t points = MeshBuilders::countGrooveRibbonPoints (records.data(), n, step);
    EXPECT_LE (points, MeshBuilders::maxGrooveRibbonPoints);
    // Keeps the step from being raised too far. Going from one step to the next at most about
    // halves the points, so the smallest step that fits stays above half the cap.
    EXPECT_GT (points, MeshBuilders::maxGrooveRibbonPoints / 2);
}

//==============================================================================
/** A programme on a 12-inch side at 33 1/3 rpm: 351 slots per revolution, from 146 mm inwards. */
struct StatisticsRibbon : ::testing::Test
{
    // 60 / 33.33 = 1.8 seconds per revolution at 195 slots per second, which makes 351 slots.
    static constexpr double spr = 60.0 / (100.0 / 3.0) * 195.0;
    static constexpr double pitch = 0.0001; // per revolution

    std::vector<DiscStatsRecord> programme (size_t n, double from = 0.146)
    {
        std::vector<DiscStatsRecord> records (n);
        // Width and one excursion vary with periods of 7 and 5 slots, so a value taken from a
        // neighbouring slot shows up as a mismatch.
        for (size_t i = 0; i < n; ++i)
            records[i] = { from - (double) i * pitch / spr, 2e-6 * (double) (i % 5), -3e-6, 6e-5 + 1e-7 * (double) (i % 7), 0.25, 4e-5 };
        return records;
    }

    // Vertices come in pairs, inner edge first. The mean of the two radii is the slot's own radius
    // where there is no excursion, as in the lead-in; in the programme the excursions can shift
    // it.
    static double centre (const MeshBuffer<CoarseModelVertex>& m, size_t pair)
    {
        const auto& inner = m.vertices[2 * pair];
        const auto& outer = m.vertices[2 * pair + 1];
        return (std::hypot (inner.x, inner.y) + std::hypot (outer.x, outer.y)) / 2;
    }
};

TEST_F (StatisticsRibbon, LeadInProgrammeLeadOutOnATwelveInchSide)
{
    const auto records = programme (3000);
    MeshBuffer<CoarseModelVertex> mesh;
    MeshBuilders::buildCoarseModelRibbon (mesh, records, { 0 }, spr, 2);

    const size_t pairs = mesh.vertices.size() / 2;
    ASSERT_EQ (mesh.vertices.size() % 2, 0u);
    const double leadInStep = 0.0012 / spr, leadOutStep = 0.0064 / spr;

    // Lead-in: from 148.85 mm inwards at 1.2 mm per revolution, reaching the programme's first slot.
    const double rLead = 0.14885;
    // The lead-in is laid out backwards in whole steps from the first slot, so its start
    // overshoots 148.85 mm by less than one step. Here 2.85 mm at 1.2 mm per 351 slots is 833.6
    // steps, rounded up to 834 pairs.
    const auto leadInPairs = (size_t) std::ceil ((rLead - records[0].radius) / leadInStep);
    ASSERT_GT (pairs, leadInPairs + records.size());
    EXPECT_GE (centre (mesh, 0), rLead - 1e-8);
    EXPECT_LT (centre (mesh, 0), rLead + leadInStep);
    EXPECT_NEAR (centre (mesh, leadInPairs - 1), records[0].radius + leadInStep, 2e-8);
    for (size_t p = 0; p < leadInPairs; ++p)
    {
        if (p + 1 < leadInPairs)
        {
            EXPECT_NEAR (centre (mesh, p) - centre (mesh, p + 1), leadInStep, 5e-8) << p;
        }
        const auto& v = mesh.vertices[2 * p];
        EXPECT_EQ (v.excursion, 0.0f);
        EXPECT_EQ (v.width, 7e-5f);
        EXPECT_EQ (v.land, 1e-4f);
    }

    // The programme: inner and outer edge of each slot with its disc values.
    for (size_t i = 0; i < records.size(); i += 499)
    {
        const auto& rec = records[i];
        const auto& inner = mesh.vertices[2 * (leadInPairs + i)];
        const auto& outer = mesh.vertices[2 * (leadInPairs + i) + 1];
        // A positive inner excursion moves the inner edge outwards: with a 60 um width and 2 um of
        // excursion it lies 28 um inside the slot's radius instead of 30.
        EXPECT_NEAR (std::hypot (inner.x, inner.y), rec.radius - (rec.width / 2 - rec.excursionInner), 2e-8);
        EXPECT_NEAR (std::hypot (outer.x, outer.y), rec.radius + rec.width / 2 + rec.excursionOuter, 2e-8);
        EXPECT_FLOAT_EQ (inner.excursion, (float) rec.largestExcursion());
        EXPECT_FLOAT_EQ (inner.width, (float) rec.width);
        EXPECT_FLOAT_EQ (inner.velocity, 0.25f);
        EXPECT_FLOAT_EQ (outer.land, 4e-5f);
        // Slot i at angle 2 pi i / spr, the point at (-sin u * r, cos u * r).
        const double u = 2 * M_PI * (double) i / spr;
        // Swapping and negating the arguments undoes the (-sin, cos) placement. The remainder
        // folds u into the range of atan2: slot 998 has u = 17.865, which becomes -0.985.
        EXPECT_NEAR (std::atan2 (-inner.x, inner.y), std::remainder (u, 2 * M_PI), 1e-5);
    }

    // Lead-out: 6.4 mm per revolution from the last slot down to 50 mm, then 360 slots on that circle.
    const size_t firstLeadOut = leadInPairs + records.size();
    // The added 1 is the pair at the last slot's own radius. From 145.1456 mm down to 50 mm there
    // are 5218.1 steps, so 5219 pairs, and the whole mesh has 834 + 3000 + 5219 + 360 = 9413.
    const auto leadOutPairs = (size_t) std::floor ((records.back().radius - 0.05) / leadOutStep) + 1;
    EXPECT_EQ (pairs, firstLeadOut + leadOutPairs + 360);
    EXPECT_NEAR (centre (mesh, firstLeadOut), records.back().radius, 1e-8);
    for (size_t p = firstLeadOut; p + 1 < firstLeadOut + leadOutPairs; ++p)
        EXPECT_NEAR (centre (mesh, p) - centre (mesh, p + 1), leadOutStep, 5e-8) << p;
    for (size_t p = pairs - 360; p < pairs; ++p)
        EXPECT_NEAR (centre (mesh, p), 0.05, 1e-8) << p;
    // The pair before the closing circle is still outside it, since the last step rarely lands on
    // 50 mm exactly. That shorter step is also why the loop over the lead-out stops before it.
    EXPECT_GT (centre (mesh, pairs - 361), 0.05);
    EXPECT_EQ (mesh.vertices.back().excursion, 1e-6f);

    // A strip of both windings: two triangles per vertex after the first two, less one at the end.
    EXPECT_EQ (mesh.indices.size(), 3 * 2 * (mesh.vertices.size() - 3));
    expectValidIndices (mesh);
}

TEST_F (StatisticsRibbon, NothingToShowGivesAnEmptyMesh)
{
    const auto records = programme (100);
    MeshBuffer<CoarseModelVertex> mesh;
    // Leftover vertices show that the mesh is cleared even when there is nothing to build.
    mesh.vertices.resize (3);

    MeshBuilders::buildCoarseModelRibbon (mesh, records, {}, spr, 2);
    EXPECT_TRUE (mesh.vertices.empty());
    EXPECT_TRUE (mesh.indices.empty());

    MeshBuilders::buildCoarseModelRibbon (mesh, {}, { 0 }, spr, 2);
    EXPECT_TRUE (mesh.vertices.empty());

    // Each of these escapes a simpler check: NaN is not less than or equal to zero, and infinity
    // is greater than zero.
    for (double badRate : { 0.0, -351.0, std::nan (""), HUGE_VAL })
    {
        MeshBuilders::buildCoarseModelRibbon (mesh, records, { 0 }, badRate, 2);
        EXPECT_TRUE (mesh.vertices.empty()) << badRate;
    }
}

TEST_F (StatisticsRibbon, ProgrammeInsideTheRecordedAreaGivesOnlyTheLeadIn)
{
    // The 12-inch recorded area ends at 53.2 mm radius.
    const auto records = programme (50, 0.052);
    MeshBuffer<CoarseModelVertex> mesh;
    MeshBuilders::buildCoarseModelRibbon (mesh, records, { 0 }, spr, 2);

    // 28329 pairs, with nothing for the 50 programme slots.
    const auto leadInPairs = (size_t) std::ceil ((0.14885 - 0.052) / (0.0012 / spr));
    EXPECT_EQ (mesh.vertices.size(), 2 * leadInPairs);
    // Lead-out vertices carry an excursion of 1e-6, so a zero at the very end shows that no
    // lead-out follows either.
    EXPECT_EQ (mesh.vertices.back().excursion, 0.0f);
}

TEST_F (StatisticsRibbon, DiscTypeChoosesTheRadii)
{
    // A 7-inch side: lead-in from 86.4 mm, final groove at 45.5 mm.
    const auto records = programme (400, 0.08);
    MeshBuffer<CoarseModelVertex> mesh;
    MeshBuilders::buildCoarseModelRibbon (mesh, records, { 0 }, spr, 0);

    EXPECT_GE (centre (mesh, 0), 0.0864 - 1e-8);
    // The start may lie up to one slot's step outside the nominal radius, as on the 12-inch side.
    EXPECT_LT (centre (mesh, 0), 0.0864 + 0.0012 / spr);
    EXPECT_NEAR (centre (mesh, mesh.vertices.size() / 2 - 1), 0.0455, 1e-8);
}

TEST_F (StatisticsRibbon, SeenFromAfarLandsCloseBlankGroovesWidenAndRevolutionsAverage)
{
    // 100 um per revolution, grooves swinging 10 um either way, every other revolution 60 um wide and the
    // others 80 um: 10 um lands.
    const auto revolution = (size_t) std::lround (spr);
    std::vector<DiscStatsRecord> records (40 * revolution);
    // Neighbouring centres are 100 um apart. Half widths of 30 and 40 um and 10 um of swing on
    // each facing side use up 90 um, which leaves the 10 um land.
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = { 0.146 - (double) i * pitch / spr, -1e-5, 1e-5, (i / revolution) % 2 == 0 ? 6e-5 : 8e-5, 0.25, 2e-5 };
    const auto radius = [] (const CoarseModelVertex& v) { return std::hypot ((double) v.x, (double) v.y); };
    // Finds the first programme pair as the first one with a velocity, since lead-in pairs have
    // none. It reads on until it meets one, so the mesh must contain a programme.
    const auto leadInPairs = [&] (const MeshBuffer<CoarseModelVertex>& m)
    {
        size_t p = 0;
        while (m.vertices[2 * p].velocity == 0.0f)
            ++p;
        return p;
    };

    MeshBuffer<CoarseModelVertex> exact, near, far;
    MeshBuilders::buildCoarseModelRibbon (exact, records, { 0 }, spr, 2);
    // 5 um pixels show the lands and the 70 um blank grooves whole: the exact geometry.
    MeshBuilders::buildCoarseModelRibbon (near, records, { 0 }, spr, 2, 5e-6);
    ASSERT_EQ (near.vertices.size(), exact.vertices.size());
    // Byte equality, not closeness: with pixels this fine the positions and values must come out
    // identical.
    EXPECT_EQ (std::memcmp (near.vertices.data(), exact.vertices.data(), exact.vertices.size() * sizeof (CoarseModelVertex)), 0);

    // Half-millimetre pixels, five revolutions each.
    constexpr double span = 5e-4;
    MeshBuilders::buildCoarseModelRibbon (far, records, { 0 }, spr, 2, span);
    ASSERT_EQ (far.vertices.size(), exact.vertices.size());
    // Widening moves edges and changes values but keeps every slot, so the same indices serve both
    // meshes and pair numbers can be compared directly.
    ASSERT_EQ (far.indices, exact.indices);
    const size_t first = leadInPairs (far);
    ASSERT_EQ (first, leadInPairs (exact));

    // Begins one revolution in and stops one before the end, so both neighbours exist. The stride
    // of 97 shares no factor with 351 and so visits different angles.
    for (size_t i = revolution; i + revolution < records.size(); i += 97)
    {
        SCOPED_TRACE (i);
        const auto& inner = far.vertices[2 * (first + i)];
        const auto& outer = far.vertices[2 * (first + i) + 1];
        // Each revolution's edges are its neighbours': no land left between them, halfway across it.
        const auto& outward = far.vertices[2 * (first + i - revolution)];
        const auto& inward = far.vertices[2 * (first + i + revolution) + 1];
        EXPECT_NEAR (outer.x, outward.x, 1e-9);
        EXPECT_NEAR (outer.y, outward.y, 1e-9);
        EXPECT_NEAR (inner.x, inward.x, 1e-9);
        EXPECT_NEAR (inner.y, inward.y, 1e-9);
        EXPECT_NEAR (radius (outer), (radius (exact.vertices[2 * (first + i) + 1]) + radius (exact.vertices[2 * (first + i - revolution)])) / 2,
                     1e-8);
        // Five revolutions averaged: two or three of each width.
        if (i >= 2 * revolution && i + 2 * revolution < records.size())
        {
            // The average runs over two revolutions either side of this one. Around a 60 um
            // revolution three of the five are narrow, giving (180 + 160) / 5 = 68 um; around an
            // 80 um one two are, giving 72 um.
            const double narrowFirst = (i / revolution) % 2 == 0 ? 3.0 : 2.0;
            EXPECT_NEAR (inner.width, (narrowFirst * 6e-5 + (5.0 - narrowFirst) * 8e-5) / 5.0, 1e-10);
        }
        EXPECT_FLOAT_EQ (inner.velocity, 0.25f);
        EXPECT_FLOAT_EQ (inner.land, 2e-5f);
    }
    // The first revolution keeps its outer edge, the last its inner one: they have no neighbour there.
    EXPECT_NEAR (radius (far.vertices[2 * first + 1]), radius (exact.vertices[2 * first + 1]), 1e-9);
    const size_t last = first + records.size() - 1;
    EXPECT_NEAR (radius (far.vertices[2 * last]), radius (exact.vertices[2 * last]), 1e-9);

    // Lead-in and lead-out grooves one and a half pixels wide, on the same centres.
    for (size_t p : { (size_t) 0, first - 1, last + 1, far.vertices.size() / 2 - 1 })
    {
        SCOPED_TRACE (p);
        // 0.75 mm across instead of 70 um, and widened about the groove's centre, so the centre
        // stays put.
        EXPECT_NEAR (radius (far.vertices[2 * p + 1]) - radius (far.vertices[2 * p]), 1.5 * span, 1e-8);
        EXPECT_NEAR (centre (far, p), centre (exact, p), 3e-8);
    }
}
}
