#include "fuzz/FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

namespace fuzzsupport
{
static juce::File temporaryHome;

static void removeTemporaryHome()
{
    temporaryHome.deleteRecursively();
}

juce::File useTemporaryHome()
{
    if (temporaryHome != juce::File())
        return temporaryHome;

    char pattern[] = "/tmp/sulcato-fuzz-home-XXXXXX";
    const char* folder = mkdtemp (pattern);
    if (folder == nullptr)
    {
        std::fprintf (stderr, "cannot create a temporary HOME; refusing to run\n");
        std::abort();
    }
    setenv ("HOME", folder, 1);
    temporaryHome = juce::File (folder);
    std::atexit (removeTemporaryHome);
    return temporaryHome;
}

juce::String toString (const uint8_t* data, size_t size)
{
    // JUCE reads UTF-16 through a uint16 pointer: hand it aligned memory, as a file read would.
    const juce::MemoryBlock copy (data, size);
    return juce::String::createStringFromData (copy.getData(), (int) copy.getSize());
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
