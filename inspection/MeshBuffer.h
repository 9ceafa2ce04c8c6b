#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

/** The CPU copy of one mesh's geometry: vertices, and triangles as three indices each. */
template <typename Vertex>
struct MeshBuffer
{
    std::vector<Vertex> vertices;
    std::vector<uint32_t> indices;
    /** Set by the builder when it publishes the buffer; cleared by the render thread before it hands a
        consumed buffer back, so a returned buffer is never taken for new geometry. */
    bool fresh = false;

    /** Empties both arrays and keeps their storage for the next build. */
    void clear() noexcept
    {
        vertices.clear();
        indices.clear();
    }

    /** Empties both arrays and gives their storage back. */
    void freeStorage() noexcept
    {
        std::vector<Vertex>().swap (vertices);
        std::vector<uint32_t>().swap (indices);
    }
};

/** Hands freshly built geometry from the thread that builds it to the render thread without a lock.

    Three buffers: the builder's own (`building`), the hand-over slot (`pending`, exchanged atomically) and
    the render thread's own (`drawing`). Each buffer is touched by at most one thread at a time: the one
    holding it, or nobody while it sits in `pending`. One builder thread at a time (the view serialises its
    builders with its mesh lock) and one render thread. */
template <typename Vertex>
class MeshBufferRotation
{
public:
    MeshBufferRotation() noexcept : building (&buffers[0]), pending (&buffers[1]), drawing (&buffers[2]) {}

    /** Builder side: the buffer to fill. */
    MeshBuffer<Vertex>& getBuilding() noexcept { return *building; }

    /** Builder side: marks the building buffer fresh and swaps it into the hand-over slot. The builder gets
        back whatever was pending: an older result that was never taken (superseded) or a buffer the render
        thread handed back. */
    void publish() noexcept
    {
        building->fresh = true;
        building = pending.exchange (building);
    }

    /** Render thread: hands the drawing buffer back and takes the pending one. Returns it when it holds
        newly published geometry, else nullptr (nothing new was published since the last take-over). */
    MeshBuffer<Vertex>* takeOver() noexcept
    {
        drawing->fresh = false;
        drawing = pending.exchange (drawing);
        return drawing->fresh ? drawing : nullptr;
    }

    /** Frees the storage of all three buffers. Only when no other thread uses the rotation. */
    void freeAll() noexcept
    {
        for (auto& buffer : buffers)
        {
            buffer.freeStorage();
            buffer.fresh = false;
        }
    }

private:
    std::array<MeshBuffer<Vertex>, 3> buffers;
    MeshBuffer<Vertex>* building;
    std::atomic<MeshBuffer<Vertex>*> pending;
    MeshBuffer<Vertex>* drawing;
};
