/*
 * Carries triangle geometry from a builder to the GPU and draws it. A build fills the building
 * buffer of one rotation and publishes it; the render thread later takes that buffer over, notes
 * its index count, uploads it and frees its storage. Drawing needs a positive count and GL names
 * made in the current context. Since the CPU copy is gone after an upload, a mesh that has lost
 * its context shows nothing until new geometry is built and uploaded.
 */
#include "inspection/MicroscopeMesh.h"

using namespace juce::gl;

MicroscopeMesh::MicroscopeMesh (bool isStaticMesh, bool usesCoarseModel) : staticMesh (isStaticMesh), coarseModelLayout (usesCoarseModel) {}

MicroscopeMesh::~MicroscopeMesh()
{
    release();
}

//==============================================================================
void MicroscopeMesh::buildGrooveRibbons (const GrooveRecord* records, size_t count, int step)
{
    // On false the building buffer is not published, so the render thread never sees a partly
    // filled one.
    if (MeshBuilders::buildGrooveRibbons (standardRotation.getBuilding(), records, count, step))
        standardRotation.publish();
}

void MicroscopeMesh::buildCoarseModelRibbon (const std::vector<DiscStatsRecord>& records, const std::vector<int>& runStarts,
                                             double slotsPerRevolution, int discType, double pixelSpan)
{
    MeshBuilders::buildCoarseModelRibbon (coarseModelRotation.getBuilding(), records, runStarts, slotsPerRevolution, discType,
                                          pixelSpan);
    coarseModelRotation.publish();
}

void MicroscopeMesh::buildDiscBody (float discRadius)
{
    MeshBuilders::buildDiscBody (standardRotation.getBuilding(), discRadius);
    standardRotation.publish();
}

void MicroscopeMesh::buildRod()
{
    MeshBuilders::buildRod (standardRotation.getBuilding());
    standardRotation.publish();
}

void MicroscopeMesh::buildCube()
{
    MeshBuilders::buildCube (standardRotation.getBuilding());
    standardRotation.publish();
}

void MicroscopeMesh::buildLabel (float labelRadius)
{
    // Labels have a rotation of their own, which uploadPending does not look at: the geometry
    // reaches the GPU through createLabel.
    MeshBuilders::buildLabel (textureRotation.getBuilding(), labelRadius);
    textureRotation.publish();
}

//==============================================================================
void MicroscopeMesh::createDiscBody (float discRadius)
{
    buildDiscBody (discRadius);
    takeOverAndUpload (standardRotation);
}

void MicroscopeMesh::createRod()
{
    buildRod();
    takeOverAndUpload (standardRotation);
}

void MicroscopeMesh::createCube()
{
    buildCube();
    takeOverAndUpload (standardRotation);
}

void MicroscopeMesh::createLabel (float labelRadius)
{
    buildLabel (labelRadius);
    takeOverAndUpload (textureRotation);
}

void MicroscopeMesh::uploadPending()
{
    if (coarseModelLayout)
        takeOverAndUpload (coarseModelRotation);
    else
        takeOverAndUpload (standardRotation);
}

template <typename Vertex>
void MicroscopeMesh::takeOverAndUpload (MeshBufferRotation<Vertex>& rotation)
{
    auto* buffer = rotation.takeOver();
    // Nothing new was published, so the count and the GPU buffers stay as they are.
    if (buffer == nullptr)
        return;

    // The count travels with the buffer taken over, never from a later build.
    indexCount = (int) buffer->indices.size();
    // An empty build has already set the count to 0, which makes draw skip the mesh, so the GPU
    // buffers can keep their old contents.
    if (! buffer->vertices.empty())
        uploadGeometry (buffer->vertices.data(), buffer->vertices.size() * sizeof (Vertex), buffer->indices.data(), buffer->indices.size());

    // The GPU holds it now; no geometry is kept twice.
    buffer->freeStorage();
}

//==============================================================================
bool MicroscopeMesh::ownsNamesInCurrentContext() const
{
    // Vertex arrays are not shared between contexts, so a nonzero name counts only while the
    // context that made it is current.
    return vertexArray != 0 && GlContextToken::isCurrent (ownerContext);
}

void MicroscopeMesh::createNames()
{
    // Names from a context that is gone mean nothing here, and deleting them could hit another object.
    vertexBuffer = indexBuffer = vertexArray = 0;
    pointersSerial = 0;

    ownerContext = GlContextToken::current();
    glGenBuffers (1, &vertexBuffer);
    glGenBuffers (1, &indexBuffer);
    glGenVertexArrays (1, &vertexArray);
}

namespace
{
    /** Binds a vertex array for a scope and then restores the one bound before (JUCE's own, in a core
        context): the index-buffer binding is state of the bound vertex array. */
    struct ScopedVertexArray
    {
        explicit ScopedVertexArray (GLuint array)
        {
            GLint bound = 0;
            glGetIntegerv (GL_VERTEX_ARRAY_BINDING, &bound);
            previous = (GLuint) bound;
            glBindVertexArray (array);
        }

        ~ScopedVertexArray() { glBindVertexArray (previous); }

        GLuint previous = 0;
    };
}

void MicroscopeMesh::uploadGeometry (const void* vertices, size_t vertexBytes, const uint32_t* indices, size_t count)
{
    if (! ownsNamesInCurrentContext())
        createNames();

    // Must come before the index buffer is bound: that binding is recorded in the bound vertex
    // array and would otherwise change the one JUCE has bound.
    const ScopedVertexArray scope (vertexArray);
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBufferData (GL_ARRAY_BUFFER, (GLsizeiptr) vertexBytes, vertices, GL_STATIC_DRAW);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    glBufferData (GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr) (count * sizeof (uint32_t)), indices, GL_STATIC_DRAW);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
    // Makes the next draw set the attribute pointers again, whichever attribute set it is given.
    pointersSerial = 0;
}

void MicroscopeMesh::draw (const Attributes& attributes, bool takeOverPending)
{
    // Done before the checks below, because an upload changes the index count and may create the
    // names they test.
    if (! staticMesh && takeOverPending)
        uploadPending();

    if (indexCount <= 0 || ! ownsNamesInCurrentContext())
        return;

    const ScopedVertexArray scope (vertexArray);
    // Attribute pointers refer to the buffer bound here at the time they are set, and this binding
    // is not part of the vertex array, so it has to precede enable.
    glBindBuffer (GL_ARRAY_BUFFER, vertexBuffer);
    glBindBuffer (GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    if (pointersSerial != attributes.getSerial())
    {
        attributes.enable();
        pointersSerial = attributes.getSerial();
    }
    // With an index buffer bound, the null pointer is a byte offset: drawing starts at the first
    // index.
    glDrawElements (GL_TRIANGLES, indexCount, GL_UNSIGNED_INT, nullptr);
    glBindBuffer (GL_ARRAY_BUFFER, 0);
}

void MicroscopeMesh::release()
{
    // In another context the same numbers could name someone else's objects, so nothing is deleted
    // there. A second call finds the vertex array name 0 and deletes nothing, which lets the
    // destructor follow an explicit release.
    if (ownsNamesInCurrentContext())
    {
        glDeleteVertexArrays (1, &vertexArray);
        glDeleteBuffers (1, &vertexBuffer);
        glDeleteBuffers (1, &indexBuffer);
    }
    vertexBuffer = indexBuffer = vertexArray = 0;
    ownerContext = nullptr;
    pointersSerial = 0;
    indexCount = 0;
}
