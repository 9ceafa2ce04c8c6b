#include "ui/EmbeddedArtwork.h"

#include "BinaryData.h"

namespace EmbeddedArtwork
{
juce::Image getImage (const char* resourceName)
{
    int size = 0;
    const char* data = BinaryData::getNamedResource (resourceName, size);
    if (data == nullptr)
        return {};
    return juce::ImageCache::getFromMemory (data, size);
}

juce::Path getPath (const char* resourceName)
{
    int size = 0;
    juce::Path path;
    if (const char* data = BinaryData::getNamedResource (resourceName, size))
        path.loadPathFromData (data, (size_t) size);
    return path;
}
}
