#include "inspection/MeshBuilders.h"

#include "disc/DiscFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>

namespace MeshBuilders
{
namespace
{
    constexpr double twoPi = 6.283185307179586;

    /** Features of the statistics ribbon (lands, blank grooves) narrower than this many pixels alias into
        dots and bands; the ribbon closes or widens them (1.5: still whole under a slightly tilted camera). */
    constexpr double shownFeature = 1.5;

    bool same (Vec3 a, Vec3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

    Vec3 normalised (Vec3 v)
    {
        const double length = v.length();
        return length > 0.0 ? v / length : Vec3 (0.0, 0.0, 1.0);
    }

    StandardVertex standardVertex (Vec3 p, Vec3 n)
    {
        return { (float) p.x, (float) p.y, (float) p.z, (float) n.x, (float) n.y, (float) n.z };
    }

    Vec3 position (const StandardVertex& v) { return { v.x, v.y, v.z }; }

    void setNormal (StandardVertex& v, Vec3 n)
    {
        v.nx = (float) n.x;
        v.ny = (float) n.y;
        v.nz = (float) n.z;
    }

    /** A point of a circular shape's ring: angle 0 on the negative y axis, counter-clockwise. */
    Vec3 ringPoint (double angle, double radius, double z) { return { std::sin (angle) * radius, -std::cos (angle) * radius, z }; }

    /** The outward radial unit vector of a ring point at that angle. */
    Vec3 radialAt (double angle) { return { std::sin (angle), -std::cos (angle), 0.0 }; }

    template <typename Vertex>
    void appendTriangle (MeshBuffer<Vertex>& out, uint32_t a, uint32_t b, uint32_t c)
    {
        out.indices.push_back (a);
        out.indices.push_back (b);
        out.indices.push_back (c);
    }

    /** The four values a statistics ribbon vertex carries: excursion, width, velocity, land (-1: none). */
    struct DiscValues
    {
        float excursion, width, velocity, land;

        static DiscValues of (const DiscStatsRecord& r)
        {
            return { (float) r.largestExcursion(), (float) r.width, (float) r.velocity, (float) r.land };
        }
    };

    /** The slot's values averaged over the revolutions one pixel spans around it (slots i + j x revolution
        inside [first, end)), so a heat map seen from afar shows their mean rather than whichever revolution a
        pixel happens to hit. A slot alone keeps its values. */
    DiscValues averageAcrossRevolutions (const std::vector<DiscStatsRecord>& records, int64_t i, int64_t first, int64_t end,
                                         int64_t revolution, double pixelSpan)
    {
        // Bounds the work where the revolutions lie (nearly) on top of each other.
        constexpr int64_t maxReach = 32;
        const int64_t beside = i - revolution >= first ? i - revolution : i + revolution;
        if (beside < first || beside >= end)
            return DiscValues::of (records[(size_t) i]);
        const double pitch = std::abs (records[(size_t) beside].radius - records[(size_t) i].radius);
        const double perPixel = pitch > 0.0 ? pixelSpan / pitch : (double) maxReach * 2.0;
        const auto reach = std::min (maxReach, (int64_t) (0.5 * perPixel));
        if (reach < 1)
            return DiscValues::of (records[(size_t) i]);

        double excursion = 0.0, width = 0.0, velocity = 0.0, land = 0.0;
        int count = 0, lands = 0;
        for (int64_t j = -reach; j <= reach; ++j)
        {
            const int64_t slot = i + j * revolution;
            if (slot < first || slot >= end)
                continue;
            const auto& r = records[(size_t) slot];
            excursion += r.largestExcursion();
            width += r.width;
            velocity += r.velocity;
            ++count;
            if (r.hasLand())
            {
                land += r.land;
                ++lands;
            }
        }
        return { (float) (excursion / count), (float) (width / count), (float) (velocity / count),
                 lands > 0 ? (float) (land / lands) : (float) DiscStatsRecord::noLand };
    }

    /** Appends six vertices forming two triangles, indexed in order. */
    void appendQuadVertices (MeshBuffer<StandardVertex>& out, const std::array<StandardVertex, 6>& vertices)
    {
        const auto first = (uint32_t) out.vertices.size();
        for (uint32_t i = 0; i < 6; ++i)
        {
            out.vertices.push_back (vertices[i]);
            out.indices.push_back (first + i);
        }
    }
}

Vec3 triangleNormal (Vec3 p0, Vec3 p1, Vec3 p2)
{
    if (same (p0, p1) || same (p1, p2) || same (p0, p2))
        return { 0.0, 0.0, 1.0 };
    return normalised ((p1 - p0) ^ (p2 - p0));
}

//==============================================================================
void buildCube (MeshBuffer<StandardVertex>& out)
{
    out.clear();

    static constexpr float corners[24][3] = {
        { 0.5f, 0.5f, 0.5f },    { -0.5f, 0.5f, 0.5f },   { -0.5f, -0.5f, 0.5f },  { 0.5f, -0.5f, 0.5f },   // +z
        { 0.5f, 0.5f, 0.5f },    { 0.5f, -0.5f, 0.5f },   { 0.5f, -0.5f, -0.5f },  { 0.5f, 0.5f, -0.5f },   // +x
        { 0.5f, 0.5f, 0.5f },    { 0.5f, 0.5f, -0.5f },   { -0.5f, 0.5f, -0.5f },  { -0.5f, 0.5f, 0.5f },   // +y
        { -0.5f, 0.5f, 0.5f },   { -0.5f, 0.5f, -0.5f },  { -0.5f, -0.5f, -0.5f }, { -0.5f, -0.5f, 0.5f },  // -x
        { -0.5f, -0.5f, -0.5f }, { 0.5f, -0.5f, -0.5f },  { 0.5f, -0.5f, 0.5f },   { -0.5f, -0.5f, 0.5f },  // -y
        { 0.5f, -0.5f, -0.5f },  { -0.5f, -0.5f, -0.5f }, { -0.5f, 0.5f, -0.5f },  { 0.5f, 0.5f, -0.5f },   // -z
    };

    for (const auto& c : corners)
        out.vertices.push_back ({ c[0], c[1], c[2], 0.0f, 0.0f, 1.0f });

    for (uint32_t k = 0; k < 6; ++k)
    {
        appendTriangle (out, 4 * k + 2, 4 * k + 1, 4 * k);
        appendTriangle (out, 4 * k, 4 * k + 3, 4 * k + 2);
    }

    // Each vertex takes the normal of the triangles it belongs to, the last one written winning.
    for (size_t t = 0; t < out.indices.size(); t += 3)
    {
        auto& v0 = out.vertices[out.indices[t]];
        auto& v1 = out.vertices[out.indices[t + 1]];
        auto& v2 = out.vertices[out.indices[t + 2]];
        const auto n = triangleNormal (position (v0), position (v1), position (v2));
        setNormal (v0, n);
        setNormal (v1, n);
        setNormal (v2, n);
    }
}

//==============================================================================
void buildLabel (MeshBuffer<TextureVertex>& out, float labelRadius)
{
    constexpr int segments = 100;
    // The geometry stops 0.5 mm inside the radius at which the texture's edge circle lies.
    const double R = labelRadius;
    const double r = R - 0.0005;

    out.clear();
    out.vertices.push_back ({ 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f });
    for (int i = 0; i < segments; ++i)
    {
        const auto p = ringPoint (i * twoPi / segments, r, 0.0);
        out.vertices.push_back ({ (float) p.x, (float) p.y, 0.0f, 0.0f, 0.0f, 1.0f,
                                  (float) (0.5 + p.x * 0.5 / R), (float) (0.5 + p.y * 0.5 / R) });
    }

    for (uint32_t i = 1; i < segments; ++i)
        appendTriangle (out, 0, i, i + 1);
    appendTriangle (out, 0, segments, 1);
}

//==============================================================================
void buildRod (MeshBuffer<StandardVertex>& out)
{
    constexpr int segments = 15;
    constexpr double r1 = 0.00142875, r2 = 0.003571875;
    constexpr double tipZ = 0.0143, capZ = 0.0136, shoulderZ = 0.01;
    const Vec3 up (0.0, 0.0, 1.0);
    const auto angleOf = [] (int j) { return j * twoPi / segments; };

    out.clear();

    // The cap: tip and a ring, their normals set with the cone below.
    out.vertices.push_back (standardVertex ({ 0.0, 0.0, tipZ }, up));
    for (int j = 0; j < segments; ++j)
        out.vertices.push_back (standardVertex (ringPoint (angleOf (j), r1, capZ), up));
    for (uint32_t i = 1; i < segments; ++i)
        appendTriangle (out, 0, i, i + 1);
    appendTriangle (out, 0, segments, 1);

    const auto at = [] (double radius, double angle, double z) { return standardVertex (ringPoint (angle, radius, z), radialAt (angle)); };

    for (int j = 0; j < segments; ++j)
    {
        const double a0 = angleOf (j), a1 = angleOf (j + 1);
        appendQuadVertices (out, { at (r2, a1, shoulderZ), at (r1, a0, capZ), at (r2, a0, shoulderZ),
                                   at (r1, a1, capZ), at (r1, a0, capZ), at (r2, a1, shoulderZ) });
        setNormal (out.vertices[(size_t) j + 1], normalised (radialAt (a0) + up));
    }

    for (int j = 0; j < segments; ++j)
    {
        const double a0 = angleOf (j), a1 = angleOf (j + 1);
        appendQuadVertices (out, { at (r2, a1, 0.0), at (r2, a0, shoulderZ), at (r2, a0, 0.0),
                                   at (r2, a1, shoulderZ), at (r2, a0, shoulderZ), at (r2, a1, 0.0) });
    }
}

//==============================================================================
void buildDiscBody (MeshBuffer<StandardVertex>& out, float discRadius)
{
    constexpr int segments = 179;
    const auto angleOf = [] (int j) { return j * twoPi / segments; };
    const double R = discRadius;

    // The rim's profile from the inside out: inset from the edge, height, and the kind of normal.
    enum class Facing
    {
        up,
        inwardSlope,
        bevel,
        outward
    };
    struct Ring
    {
        double inset, z;
        Facing facing;
    };
    static constexpr Ring rings[6] = {
        { 0.0023, 0.0, Facing::up },           // P1, edge of the top fan
        { 0.0019, 0.0, Facing::inwardSlope },  // P2, foot of the raised rim
        { 0.0005, 0.0001, Facing::inwardSlope }, // P3, top of the rim
        { 0.0002, -0.00018, Facing::bevel },   // P4
        { 0.0, -0.0004, Facing::bevel },       // P5, the edge
        { 0.0, -0.0006, Facing::outward },         // P6, foot of the vertical edge
    };

    const auto vertexOf = [R] (const Ring& ring, double angle)
    {
        const Vec3 up (0.0, 0.0, 1.0);
        const auto radial = radialAt (angle);
        Vec3 normal = up;
        switch (ring.facing)
        {
            case Facing::up:
                break;
            case Facing::inwardSlope:
                normal = normalised (up * 18.0 - radial);
                break;
            case Facing::bevel:
                normal = normalised (radial + up);
                break;
            case Facing::outward:
                normal = radial;
                break;
        }
        return standardVertex (ringPoint (angle, R - ring.inset, ring.z), normal);
    };

    out.clear();
    out.vertices.push_back (standardVertex ({ 0.0, 0.0, 0.0 }, { 0.0, 0.0, 1.0 }));
    for (int i = 0; i < segments; ++i)
        out.vertices.push_back (vertexOf (rings[0], angleOf (i)));
    for (uint32_t i = 1; i < segments; ++i)
        appendTriangle (out, 0, i, i + 1);
    appendTriangle (out, 0, segments, 1);

    for (int k = 0; k + 1 < 6; ++k)
    {
        const auto& inner = rings[k];
        const auto& outer = rings[k + 1];
        for (int j = 0; j < segments; ++j)
        {
            const double a0 = angleOf (j), a1 = angleOf (j + 1);
            appendQuadVertices (out, { vertexOf (outer, a1), vertexOf (inner, a0), vertexOf (outer, a0),
                                       vertexOf (inner, a1), vertexOf (inner, a0), vertexOf (outer, a1) });
        }
    }
}

//==============================================================================
namespace
{
    double wrapPhase (double phase)
    {
        double p = std::fmod (phase, 1.0);
        if (p < 0.0)
            p += 1.0;
        return p >= 1.0 ? 0.0 : p;
    }

    /** True when the wall deltas from record i to i + 1 equal the reference deltas within 0.04 um. */
    bool deltasMatch (const GrooveRecord* r, size_t i, double dA, double dB)
    {
        constexpr double tolerance = 4e-8;
        return std::abs ((r[i + 1].wallA - r[i].wallA) - dA) <= tolerance && std::abs ((r[i + 1].wallB - r[i].wallB) - dB) <= tolerance;
    }
}

namespace
{
    /** The ribbon-point walk; with computeValues false only the points' records are given (for counting). */
    template <bool computeValues, typename Emit>
    void walkGrooveRibbon (const GrooveRecord* r, size_t count, int step, Emit&& emit)
    {
        if (r == nullptr || count < 2)
            return;

        const auto n = (int64_t) count;
        const int64_t stepSize = std::max (step, 1);
        int64_t g = 0;

        while (g < n - 1)
        {
            // The first point and the one from the second-to-last record are never averaged.
            const int64_t h = (stepSize > 1 && (g == 0 || g == n - 2)) ? 1 : stepSize;
            int64_t L = std::max<int64_t> (1, std::min (h, n - g - 1));
            if (g + L + 1 == n && L > 1)
                --L;

            // A straight run: the wall deltas after g repeat those from g to g + 1.
            int64_t m = 0;
            if (g > 0 && g + 2 < n)
            {
                const double dA = r[g + 1].wallA - r[g].wallA;
                const double dB = r[g + 1].wallB - r[g].wallB;
                while (g + 2 + m < n && m <= 220)
                {
                    if (deltasMatch (r, (size_t) (g + m + 1), dA, dB))
                    {
                        m += m == 0 ? 2 : 1;
                    }
                    else
                    {
                        m += 1;
                        break;
                    }
                }
            }

            if (m > L)
            {
                g += std::min (m, n - m - g);
                const auto& record = r[g - 1];
                emit (GrooveRibbonPoint { computeValues ? wrapPhase (record.phase) : 0.0, record.wallA, record.wallB, (size_t) (g - 1), 1 });
                continue;
            }

            const int64_t k = std::min (L, n - L - g);
            GrooveRibbonPoint point { 0.0, 0.0, 0.0, (size_t) g, (size_t) k };
            if (computeValues)
            {
                double sinSum = 0.0, cosSum = 0.0;
                for (int64_t i = g; i < g + k; ++i)
                {
                    point.wallA += r[i].wallA / (double) k;
                    point.wallB += r[i].wallB / (double) k;
                    const double angle = twoPi * r[i].phase;
                    sinSum += std::sin (angle);
                    cosSum += std::cos (angle);
                }
                // The circular mean: phases 0.99 and 0.01 average to 0, not 0.5.
                point.phase = wrapPhase (k == 1 ? r[g].phase : std::atan2 (sinSum / (double) k, cosSum / (double) k) / twoPi);
            }
            emit (point);
            g += k;
        }
    }
}

void forEachGrooveRibbonPoint (const GrooveRecord* records, size_t count, int step, const std::function<void (const GrooveRibbonPoint&)>& emit)
{
    walkGrooveRibbon<true> (records, count, step, emit);
}

size_t countGrooveRibbonPoints (const GrooveRecord* records, size_t count, int step)
{
    size_t points = 0;
    walkGrooveRibbon<false> (records, count, step, [&points] (const GrooveRibbonPoint&) { ++points; });
    return points;
}

int grooveRibbonStep (const GrooveRecord* records, size_t count, int step, size_t maxPoints)
{
    step = std::max (step, 1);
    maxPoints = std::max<size_t> (maxPoints, 1);
    for (size_t points = countGrooveRibbonPoints (records, count, step); points > maxPoints;
         points = countGrooveRibbonPoints (records, count, step))
    {
        const double grow = std::ceil ((double) step * (double) points / (double) maxPoints);
        step = (int) std::max<double> (step + 1, grow);
    }
    return step;
}

void appendGrooveSection (MeshBuffer<StandardVertex>& out, double ax, double ay, double bx, double by)
{
    const double midX = (ax + bx) * 0.5, midY = (ay + by) * 0.5;
    // sqrt rather than hypot: no overflow is possible here, and a long groove has millions of sections.
    const double w = std::sqrt ((ax - bx) * (ax - bx) + (ay - by) * (ay - by));

    // A 5 um flat bottom where the groove is wide enough, walls at 45 degrees, a pure V below 2.5 um.
    const double r = w >= 5e-6 ? 2.5e-6 : std::max (w - 2.5e-6, 0.0);
    const double bottomZ = r - w * 0.5;

    const auto towards = [&] (double px, double py) -> Vec3
    {
        const double dx = px - midX, dy = py - midY;
        const double d = std::sqrt (dx * dx + dy * dy);
        if (d == 0.0)
            return { midX, midY, bottomZ };
        return { midX + dx * r / d, midY + dy * r / d, bottomZ };
    };

    const Vec3 up (0.0, 0.0, 1.0);
    out.vertices.push_back (standardVertex ({ ax, ay, 0.0 }, up));
    out.vertices.push_back (standardVertex (towards (ax, ay), up));
    out.vertices.push_back (standardVertex (towards (bx, by), up));
    out.vertices.push_back (standardVertex ({ bx, by, 0.0 }, up));
}

void smoothGrooveNormals (MeshBuffer<StandardVertex>& out)
{
    auto& v = out.vertices;
    const size_t sections = v.size() / 4;
    if (sections < 3)
        return;

    // Unnormalised, so that larger faces weigh more; (0, 0, 1) for a degenerate face.
    const auto face = [&v] (size_t i0, size_t i1, size_t i2) -> Vec3
    {
        const auto p0 = position (v[i0]), p1 = position (v[i1]), p2 = position (v[i2]);
        if (same (p0, p1) || same (p1, p2) || same (p0, p2))
            return { 0.0, 0.0, 1.0 };
        return (p1 - p0) ^ (p2 - p0);
    };
    const auto faceA = [&face] (size_t k) { return face (4 * k, 4 * k + 1, 4 * k + 4); };
    const auto faceB = [&face] (size_t k) { return face (4 * k + 2, 4 * k + 3, 4 * k + 6); };

    Vec3 previousA (0.0, 0.0, 1.0), previousB (0.0, 0.0, 1.0);
    for (size_t k = 1; k + 1 < sections; ++k)
    {
        const auto currentA = faceA (k), currentB = faceB (k);
        const auto nA = normalised (previousA + currentA);
        const auto nB = normalised (previousB + currentB);
        previousA = currentA;
        previousB = currentB;

        setNormal (v[4 * k], nA);
        setNormal (v[4 * k + 1], normalised (nA * 6.0 + nB));
        setNormal (v[4 * k + 2], normalised (nB * 6.0 + nA));
        setNormal (v[4 * k + 3], nB);
    }
}

bool buildGrooveRibbons (MeshBuffer<StandardVertex>& out, const GrooveRecord* records, size_t count, int step, size_t maxPoints)
{
    out.clear();
    if (records == nullptr || count < 2)
        return false;

    step = grooveRibbonStep (records, count, step, maxPoints);
    const size_t points = countGrooveRibbonPoints (records, count, step);

    try
    {
        out.vertices.reserve (4 * points);
        out.indices.reserve (points > 1 ? 18 * (points - 1) : 0);
    }
    catch (const std::bad_alloc&)
    {
        out.freeStorage();
        return false;
    }

    walkGrooveRibbon<true> (records, count, step, [&out] (const GrooveRibbonPoint& p)
    {
        double u = std::fmod (twoPi * p.phase, twoPi);
        if (u < 0.0)
            u += twoPi;
        const double s = std::sin (u), c = std::cos (u);
        appendGrooveSection (out, -s * p.wallA, c * p.wallA, -s * p.wallB, c * p.wallB);
    });

    // Three strips per pair of sections: the a-wall, the bottom and the b-wall.
    const auto vertexCount = (uint32_t) out.vertices.size();
    if (vertexCount >= 8)
    {
        out.indices.resize (18 * (size_t) (vertexCount / 4 - 1));
        uint32_t* index = out.indices.data();
        for (uint32_t s = 0; s + 8 <= vertexCount; s += 4)
        {
            for (uint32_t h = s; h < s + 3; ++h)
            {
                const uint32_t triangles[6] = { h, h + 1, h + 4, h + 1, h + 5, h + 4 };
                index = std::copy (triangles, triangles + 6, index);
            }
        }
    }

    smoothGrooveNormals (out);
    return true;
}

//==============================================================================
void buildCoarseModelRibbon (MeshBuffer<CoarseModelVertex>& out, const std::vector<DiscStatsRecord>& records,
                             const std::vector<int>& runStarts, double slotsPerRevolution, int discType, double pixelSpan)
{
    out.clear();

    // Far beyond any disc speed and statistics rate; it bounds the lead-in and lead-out loops.
    constexpr double maxSlotsPerRevolution = 1.0e6;
    const double spr = slotsPerRevolution;
    if (runStarts.empty() || records.empty() || ! (spr > 0.0 && spr <= maxSlotsPerRevolution))
        return;
    if (! (std::isfinite (pixelSpan) && pixelSpan > 0.0))
        pixelSpan = 0.0;

    discType = juce::jlimit (0, 2, discType);
    const double rIn = discFormatDiameters[(size_t) discType].inner * 0.0005;
    const double rEnd = discFormatDiameters[(size_t) discType + 3].inner * 0.0005;
    const double rLead = discFormatDiameters[(size_t) discType + 3].outer * 0.0005;

    const auto n = (int64_t) records.size();
    // Where a pixel spans more than the blank groove, its rings are drawn this wide so that they stay
    // unbroken lines instead of dots.
    const double blankHalfWidth = std::max (blankGrooveHalfWidth, 0.5 * shownFeature * pixelSpan);

    const auto vertex = [spr] (int64_t slot, double radius, float e, float w, float v, float l) -> CoarseModelVertex
    {
        double u = std::fmod (twoPi * (double) slot / spr, twoPi);
        if (u < 0.0)
            u += twoPi;
        return { (float) (-std::sin (u) * radius), (float) (std::cos (u) * radius), 0.0f, e, w, v, l };
    };
    const auto blankPair = [&vertex, blankHalfWidth] (std::vector<CoarseModelVertex>& into, int64_t slot, double centre, float excursion)
    {
        into.push_back (vertex (slot, centre - blankHalfWidth, excursion, 7e-5f, 0.0f, 1e-4f));
        into.push_back (vertex (slot, centre + blankHalfWidth, excursion, 7e-5f, 0.0f, 1e-4f));
    };
    const auto innerEdge = [&records] (int64_t i)
    {
        const auto& r = records[(size_t) i];
        return r.radius - (r.width * 0.5 - r.excursionInner);
    };
    const auto outerEdge = [&records] (int64_t i)
    {
        const auto& r = records[(size_t) i];
        return r.radius + r.width * 0.5 + r.excursionOuter;
    };
    // The slot one revolution on lies beside this one, at the same angle.
    const auto revolution = std::max ((int64_t) 1, (int64_t) std::llround (spr));

    for (const int start : runStarts)
    {
        if (start < 0 || start >= n)
            continue;

        const auto k = (int64_t) start;
        const auto c0 = (uint32_t) out.vertices.size();
        const double rhoK = records[(size_t) k].radius;

        // Lead-in: 1.2 mm per revolution outward, back in time, until the lead-in radius is reached.
        if (rLead > rhoK + leadInPitch / spr)
        {
            std::vector<CoarseModelVertex> leadIn;
            double d = rhoK;
            for (int64_t s = -1; d < rLead; --s)
            {
                d = rhoK - (double) s * leadInPitch / spr;
                blankPair (leadIn, k + s, d, 0.0f);
            }
            // Earliest slot first, each pair inner edge first.
            for (size_t p = leadIn.size(); p >= 2; p -= 2)
            {
                out.vertices.push_back (leadIn[p - 2]);
                out.vertices.push_back (leadIn[p - 1]);
            }
        }

        // The programme, while its slots lie outside the recorded area's inner limit.
        int64_t end = k;
        while (end < n && records[(size_t) end].radius >= rIn)
            ++end;
        for (int64_t i = k; i < end; ++i)
        {
            const auto& rec = records[(size_t) i];
            double inner = innerEdge (i), outer = outerEdge (i);
            auto values = DiscValues::of (rec);
            if (pixelSpan > 0.0)
            {
                // A land narrower than a pixel would beat against the pixel grid: neighbouring revolutions
                // meet halfway across it instead (both sides compute the same edge).
                const double closeBelow = shownFeature * pixelSpan;
                if (i - revolution >= k && innerEdge (i - revolution) - outer < closeBelow)
                    outer = 0.5 * (outer + innerEdge (i - revolution));
                if (i + revolution < end && inner - outerEdge (i + revolution) < closeBelow)
                    inner = 0.5 * (inner + outerEdge (i + revolution));
                values = averageAcrossRevolutions (records, i, k, end, revolution, pixelSpan);
            }
            out.vertices.push_back (vertex (i, inner, values.excursion, values.width, values.velocity, values.land));
            out.vertices.push_back (vertex (i, outer, values.excursion, values.width, values.velocity, values.land));
        }
        const int64_t i = end;

        // Lead-out: 6.4 mm per revolution inward to the final groove, then that circle for 360 slots.
        if (i > k && records[(size_t) (i - 1)].radius >= rEnd)
        {
            const double from = records[(size_t) (i - 1)].radius;
            int64_t s = i;
            for (;; ++s)
            {
                const double d = from - (double) (s - i) * leadOutPitch / spr;
                if (d < rEnd)
                    break;
                blankPair (out.vertices, s, d, 1e-6f);
            }
            for (int j = 0; j < finalGrooveSlots; ++j)
                blankPair (out.vertices, s + j, rEnd, 1e-6f);
        }

        // Each strip triangle in both windings (but the first and the last), so the ribbon shows from both sides.
        const auto vertexCount = (uint32_t) out.vertices.size();
        for (uint32_t j = c0 + 2; j + 1 < vertexCount; ++j)
        {
            appendTriangle (out, j - 2, j - 1, j);
            appendTriangle (out, j - 1, j + 1, j);
        }
    }
}
}
