#include "fuzz/FuzzSupport.h"

#include "framework/OutsideText.h"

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
    return OutsideText::decode (data, size);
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
