/*
 * Collects generated images and outlines as named items, turns them into file bytes, and compares
 * those bytes with a committed file. Registrations add generators to one shared list, and running
 * a generator fills a Collection with items. Each item then goes through encode, whose result must
 * be handed to compareWithFile together with that same item. Whether an item's image is valid
 * decides its path in both steps: PNG and decoded pixels if it is, raw bytes if not.
 */
#include "tools/artwork/Artwork.h"

#include "framework/OutsideFile.h"

namespace artwork
{
void Collection::addImage (const juce::String& fileName, const juce::Image& image)
{
    all.push_back ({ fileName, image, {} });
}

void Collection::addPath (const juce::String& fileName, const juce::Path& path)
{
    juce::MemoryOutputStream stream;
    path.writePathToStream (stream);
    all.push_back ({ fileName, {}, stream.getMemoryBlock() });
}

std::vector<Family>& families()
{
    // Built on the first call, so a Registration in another source file can add to it during
    // static initialisation, whichever file is initialised first.
    static std::vector<Family> all;
    return all;
}

Registration::Registration (const juce::String& name, Generator generate)
{
    families().push_back ({ name, std::move (generate) });
}

juce::MemoryBlock encode (const Item& item)
{
    // An invalid image given to addImage also lands here and yields an empty block, since its data
    // was never filled.
    if (! item.image.isValid())
        return item.data;

    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;
    png.writeImageToStream (item.image, stream);
    return stream.getMemoryBlock();
}

namespace
{
    juce::String describe (juce::Colour c)
    {
        // Padding restores the leading zeros of a low alpha: 0x05ff0000 gives "5ff0000", which
        // becomes "0x05ff0000".
        return "0x" + juce::String::toHexString ((int) c.getARGB()).paddedLeft ('0', 8);
    }

    juce::String comparePixels (const juce::Image& made, const juce::Image& stored)
    {
        if (! stored.isValid())
            return "the committed file is not a readable image";
        // Equal bounds are settled before any pixel is read, because the loops below use the size
        // of made to index both images.
        if (made.getBounds() != stored.getBounds())
            return "size " + juce::String (made.getWidth()) + " x " + juce::String (made.getHeight()) + ", committed "
                   + juce::String (stored.getWidth()) + " x " + juce::String (stored.getHeight());
        if (made.hasAlphaChannel() != stored.hasAlphaChannel())
            return made.hasAlphaChannel() ? "made with alpha, committed without" : "made without alpha, committed with";

        const juce::Image::BitmapData a (made, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData b (stored, juce::Image::BitmapData::readOnly);
        // A quick pass over raw rows, which proves equality only; on a mismatch the pixel loop
        // below decides and finds the place.
        if (a.pixelFormat == b.pixelFormat)
        {
            bool same = true;
            // Only width times pixel stride is compared, which leaves out any padding at the end
            // of a row.
            for (int y = 0; same && y < made.getHeight(); ++y)
                same = std::memcmp (a.getLinePointer (y), b.getLinePointer (y), (size_t) (made.getWidth() * a.pixelStride)) == 0;
            if (same)
                return {};
        }
        int differing = 0;
        juce::String first;
        for (int y = 0; y < made.getHeight(); ++y)
            for (int x = 0; x < made.getWidth(); ++x)
                if (a.getPixelColour (x, y) != b.getPixelColour (x, y))
                {
                    // The count is tested before it goes up, so only the first difference,
                    // scanning rows from the top, is described.
                    if (differing++ == 0)
                        first = "first at (" + juce::String (x) + ", " + juce::String (y) + "): " + describe (a.getPixelColour (x, y))
                                + ", committed " + describe (b.getPixelColour (x, y));
                }
        if (differing == 0)
            return {};
        return juce::String (differing) + " pixels differ, " + first;
    }
}

juce::String compareWithFile (const Item& item, const juce::MemoryBlock& encoded, const juce::File& committed)
{
    // Whatever lies at the committed name is read only when it is a regular file, and only so far: a named
    // pipe would block the run, a link to /dev/zero would fill the memory.
    if (! committed.exists())
        return "has no committed file";
    juce::MemoryBlock stored;
    juce::String why;
    if (! OutsideFile::readWhole (committed, maxCommittedFileBytes, stored, why))
        return "cannot be compared: the committed file " + committed.getFullPathName() + " " + why;

    // An image with alpha goes through the PNG coder first, so it is compared as a reader of the file sees
    // it (JUCE keeps it premultiplied, PNG stores it unpremultiplied: faint pixels round). RGB survives as is.
    juce::String difference;
    if (item.image.isValid())
    {
        const auto asStored = item.image.hasAlphaChannel() ? juce::ImageFileFormat::loadFrom (encoded.getData(), encoded.getSize())
                                                            : item.image;
        // Stored bytes that do not decode give a null image, which comparePixels reports before it
        // looks at sizes.
        difference = comparePixels (asStored, juce::ImageFileFormat::loadFrom (stored.getData(), stored.getSize()));
    }
    else if (stored != encoded)
    {
        // Both sizes may be equal here, as the contents alone can differ.
        difference = juce::String ((int) encoded.getSize()) + " bytes made, " + juce::String ((int) stored.getSize())
                     + " committed, and they differ";
    }
    return difference.isEmpty() ? juce::String() : "differs from the committed file: " + difference;
}
}
