#pragma once

#include "inspection/Attributes.h"
#include "inspection/GlContextToken.h"
#include "inspection/MeshBuffer.h"
#include "inspection/MeshBuilders.h"
#include "inspection/MeshVertex.h"

#include <juce_opengl/juce_opengl.h>

#include <vector>

/** One triangle mesh of the groove microscope with a lock-free hand-over of freshly built geometry from the
    thread that builds it to the render thread: one MeshBufferRotation per vertex layout.

    The CPU side (the rotations and what the builders write) lives as long as the mesh; only the GL names
    (vertex buffer, index buffer, vertex array) follow the context: they are made by the first upload in a
    context and given up by `release`, so the owner can keep building while the context is gone.

    Threads: the build* functions run on any one thread at a time (the view serialises them with its mesh
    lock); everything else on the render thread with the context current. */
class MicroscopeMesh
{
public:
    /** isStatic: built and uploaded on the render thread in one step (disc body, label, rod, cube); `draw`
        takes nothing over. usesCoarseModelLayout: the mesh carries CoarseModelVertex data (the statistics
        ribbon). No GL is touched here. */
    MicroscopeMesh (bool isStatic, bool usesCoarseModelLayout);
    virtual ~MicroscopeMesh();

    //==============================================================================
    // Builders: fill the layout's building buffer and publish it (MeshBuilders has the geometry).

    /** Publishes nothing for fewer than two records or when the arrays cannot be had; the last upload then
        stays visible. step 1..5 (larger steps thin longer grooves further). */
    void buildGrooveRibbons (const GrooveRecord* records, size_t count, int step);
    /** pixelSpan: metres per screen pixel on the disc (0: exact geometry; see MeshBuilders). */
    void buildCoarseModelRibbon (const std::vector<DiscStatsRecord>& records, const std::vector<int>& runStarts,
                                 double slotsPerRevolution, int discType, double pixelSpan = 0.0);
    void buildDiscBody (float discRadius);
    void buildRod();
    void buildCube();
    void buildLabel (float labelRadius);

    //==============================================================================
    // Render thread.

    /** Build and upload at once, for the static meshes. */
    void createDiscBody (float discRadius);
    void createRod();
    void createCube();
    void createLabel (float labelRadius);

    /** Takes over what the builder published last (the coarse-model rotation for the statistics ribbon, else
        the standard one) and uploads it. Nothing new published: the previous geometry stays. */
    void uploadPending();

    /** Draws the uploaded triangles with the program in use, whose attribute set is given. Takes over
        pending geometry first unless the mesh is static or takeOverPending is false (the view's builder is
        busy: what was uploaded before is drawn). Leaves the vertex array bound on entry bound. */
    void draw (const Attributes& attributes, bool takeOverPending = true);

    /** Gives up the GL names: deleted when their context is current, forgotten otherwise. The CPU side and
        anything published but not yet taken over stay. */
    void release();

    /** Indices of the geometry last uploaded (0: nothing to draw). */
    int getIndexCount() const noexcept { return indexCount; }

    bool isStatic() const noexcept { return staticMesh; }
    bool usesCoarseModelLayout() const noexcept { return coarseModelLayout; }

protected:
    /** Copies one taken-over geometry into the GPU buffers (GL_STATIC_DRAW), making the GL names first when
        this context has none yet. Tests replace it to watch the hand-over without a context. */
    virtual void uploadGeometry (const void* vertices, size_t vertexBytes, const uint32_t* indices, size_t indexCount);

private:
    template <typename Vertex>
    void takeOverAndUpload (MeshBufferRotation<Vertex>& rotation);

    bool ownsNamesInCurrentContext() const;
    void createNames();

    const bool staticMesh;
    const bool coarseModelLayout;

    MeshBufferRotation<StandardVertex> standardRotation;
    MeshBufferRotation<CoarseModelVertex> coarseModelRotation;
    MeshBufferRotation<TextureVertex> textureRotation;

    int indexCount = 0;

    GLuint vertexBuffer = 0, indexBuffer = 0, vertexArray = 0;
    GlContextToken::Ptr ownerContext;
    // The vertex array keeps the attribute pointers: they are set again only after an upload or for another
    // attribute set.
    uint64_t pointersSerial = 0;

    JUCE_DECLARE_NON_COPYABLE (MicroscopeMesh)
};
