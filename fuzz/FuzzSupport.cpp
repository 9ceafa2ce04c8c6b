/*
 * Sets up the surroundings and inputs the fuzz targets share, and turns a broken invariant into an
 * abort, which libFuzzer reports as a crash.
 */
#include "fuzz/FuzzSupport.h"

#include "framework/OutsideText.h"
#include "framework/StateChunk.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport
{
// Empty until the first successful useTemporaryHome call; later calls return this same folder.
static juce::File temporaryHome;

static void removeTemporaryHome()
{
    temporaryHome.deleteRecursively();
}

juce::File useTemporaryHome()
{
    if (temporaryHome != juce::File())
        return temporaryHome;

    // A writable array, since mkdtemp replaces the X's in place.
    char pattern[] = "/tmp/sulcato-fuzz-home-XXXXXX";
    const char* folder = mkdtemp (pattern);
    if (folder == nullptr)
    {
        std::fprintf (stderr, "cannot create a temporary HOME; refusing to run\n");
        std::abort();
    }
    setenv ("HOME", folder, 1);
    temporaryHome = juce::File (folder);
    // Registered after temporaryHome was constructed, so the handler runs before that object is
    // destroyed.
    std::atexit (removeTemporaryHome);
    return temporaryHome;
}

juce::String toString (const uint8_t* data, size_t size)
{
    return OutsideText::decode (data, size);
}

juce::MemoryBlock chunkFromInput (const uint8_t* data, size_t size)
{
    juce::MemoryBlock chunk;
    if (data[0] == 'C')
    {
        chunk.append (data + 1, size - 1);
        return chunk;
    }

    // Header fields are little-endian on every platform. An input of 5 bytes gives length 4 and a
    // chunk of 4 + 4 + 4 + 1 = 13 bytes; the length leaves out the last byte.
    const auto magicLE = juce::ByteOrder::swapIfBigEndian (StateChunk::magic);
    const auto lengthLE = juce::ByteOrder::swapIfBigEndian ((juce::uint32) (size - 1));
    chunk.append (&magicLE, 4);
    chunk.append (&lengthLE, 4);
    chunk.append (data + 1, size - 1);
    chunk.append ("", 1);
    return chunk;
}

void check (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "invariant failed: %s\n", what);
        std::abort();
    }
}
}
