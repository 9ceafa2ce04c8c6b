#pragma once

#include "engine/groove/GrooveRecord.h"
#include "inspection/MeshBuffer.h"
#include "inspection/MeshVertex.h"
#include "disc/DiscStatsRecord.h"

#include <juce_opengl/juce_opengl.h>

#include <cstddef>
#include <functional>
#include <vector>

/** The geometry of the groove microscope's six meshes, as pure functions that fill a MeshBuffer (no GL, any
    thread). Metres; the disc lies in the plane z = 0 with z out of its surface. The ribbons place a point of
    radius r at angle u at (-sin u * r, cos u * r); the circular shapes (label, rod, disc body) place their
    rings at angle a at (sin a * r, -cos a * r). */
namespace MeshBuilders
{
    using Vec3 = juce::Vector3D<double>;

    /** (p1 - p0) x (p2 - p0), normalised; (0, 0, 1) when two corners are equal. */
    Vec3 triangleNormal (Vec3 p0, Vec3 p1, Vec3 p2);

    /** The environment box: a cube of side 1 about the origin, 24 vertices and 36 indices, wound to be seen
        from inside, its normals pointing inwards. */
    void buildCube (MeshBuffer<StandardVertex>& out);

    /** The label: a fan of 100 segments (101 vertices, 300 indices) of radius labelRadius - 0.5 mm whose
        texture coordinates put the texture's edge circle at labelRadius. */
    void buildLabel (MeshBuffer<TextureVertex>& out, float labelRadius);

    /** The centre spindle: a pointed rod of 15 segments, tip at (0, 0, 0.0143), 196 vertices, 225 indices. */
    void buildRod (MeshBuffer<StandardVertex>& out);

    /** The disc's top surface with its raised rim and bevelled edge, 179 segments: 5550 vertices, 5907
        indices, no underside. */
    void buildDiscBody (MeshBuffer<StandardVertex>& out, float discRadius);

    //==============================================================================
    /** One point of the groove ribbons: the revolution phase (0..1) and the two wall radii, made from
        `recordCount` records from `firstRecord` on (averaged), or from the single record `firstRecord` that
        ends a straight run. */
    struct GrooveRibbonPoint
    {
        double phase;
        double wallA;
        double wallB;
        size_t firstRecord;
        size_t recordCount;
    };

    /** The most ribbon points one build makes: 18 s of records at 384 kHz would need 6.9 million points
        (over 1.3 GB of vertices and indices), so a longer groove is thinned with a larger step. */
    constexpr size_t maxGrooveRibbonPoints = size_t (1) << 20;

    /** Walks the records as the ribbon builder does and hands each ribbon point to emit, in order. Groups of
        up to `step` records are averaged, but the first point and the one from the second-to-last record are
        single records; a straight run (equal wall deltas) of up to 221 records collapses to its last record.
        The last record is never used; fewer than two records give no point. */
    void forEachGrooveRibbonPoint (const GrooveRecord* records, size_t count, int step,
                                   const std::function<void (const GrooveRibbonPoint&)>& emit);

    size_t countGrooveRibbonPoints (const GrooveRecord* records, size_t count, int step);

    /** The step the ribbon builder uses: step (1..5) raised until the ribbon has at most maxPoints points. */
    int grooveRibbonStep (const GrooveRecord* records, size_t count, int step, size_t maxPoints = maxGrooveRibbonPoints);

    /** Appends the V-shaped cross-section of a groove between the wall points a and b (in the disc plane):
        a at the surface, a's bottom point, b's bottom point, b at the surface; walls at 45 degrees and a flat
        bottom 5 um wide where the groove is wide enough. Normals (0, 0, 1), to be smoothed later. */
    void appendGrooveSection (MeshBuffer<StandardVertex>& out, double ax, double ay, double bx, double by);

    /** Gives the sections between the first and the last the smoothed normals of their two walls. */
    void smoothGrooveNormals (MeshBuffer<StandardVertex>& out);

    /** Builds the groove channel from the records. Returns false, with nothing to publish, for fewer than
        two records or when the arrays cannot be had (then their storage is freed). */
    bool buildGrooveRibbons (MeshBuffer<StandardVertex>& out, const GrooveRecord* records, size_t count, int step,
                             size_t maxPoints = maxGrooveRibbonPoints);

    //==============================================================================
    /** Statistics ribbon constants: the lead-in pitch (1.2 mm per revolution), the lead-out pitch (6.4 mm
        per revolution), the slots held on the final-groove circle and the half width of the blank groove. */
    constexpr double leadInPitch = 0.0012;
    constexpr double leadOutPitch = 0.0064;
    constexpr int finalGrooveSlots = 360;
    constexpr double blankGrooveHalfWidth = 3.5e-5;

    /** Builds the spiral ribbon of a whole disc side: a lead-in out to the format's lead-in radius, the
        programme's slots while they lie outside the recorded area's inner limit, and a lead-out to the final
        groove. Two vertices per slot, each with the slot's disc values. Empty for no run start, no record or
        a slot rate that is not positive and finite. discType 0..2 (7, 10, 12 inch) selects the radii.

        pixelSpan: the metres one screen pixel spans on the disc, or 0 for the exact geometry. Seen from so far
        that the groove's features come near a pixel, a pixel-centred raster turns the spiral into moire (lands
        as bands, thin blank grooves as dotted rings), with or without multisampling. So, for a span above 0:
        lands narrower than 1.5 pixels close (neighbouring revolutions meet halfway), blank grooves are at
        least 1.5 pixels wide, and each slot carries its values averaged over the revolutions one pixel spans.
        Features of 1.5 pixels and more keep their exact geometry. */
    void buildCoarseModelRibbon (MeshBuffer<CoarseModelVertex>& out, const std::vector<DiscStatsRecord>& records,
                                 const std::vector<int>& runStarts, double slotsPerRevolution, int discType,
                                 double pixelSpan = 0.0);
}
