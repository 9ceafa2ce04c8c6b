#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** The artwork generator (`sulcato-artwork`): every bitmap and outline the product embeds but nobody supplies
    is drawn here, from paths and gradients in the palette's colours, at the exact sizes the product uses. Its
    files are committed to resources/data; a ctest generates them again and compares.

    An artwork family is one function registered in a file of tools/artwork/ (one file per family):

        static const artwork::Registration leds ("leds", [] (artwork::Collection& out)
        {
            for (auto [name, size] : ...)
                out.addImage (name, drawFilmstrip (size));
        });

    The function adds finished files: images (written as PNG; an image without alpha becomes an RGB PNG) and
    outlines (juce::Path's stream format, as juce::Path::loadPathFromData reads it). It runs on the message
    thread with JUCE's GUI up, and must draw the same pixels on every run (no clocks, seeded randomness only). */
namespace artwork
{
    /** One generated file: an image, or raw bytes when image is null. */
    struct Item
    {
        juce::String fileName;
        juce::Image image;
        juce::MemoryBlock data;
    };

    class Collection
    {
    public:
        void addImage (const juce::String& fileName, const juce::Image& image);
        void addPath (const juce::String& fileName, const juce::Path& path);

        const std::vector<Item>& items() const { return all; }

    private:
        std::vector<Item> all;
    };

    using Generator = std::function<void (Collection&)>;

    struct Family
    {
        juce::String name;
        Generator generate;
    };

    /** Every registered family, in registration order. */
    std::vector<Family>& families();

    /** Registers a family during static initialisation (see above). */
    struct Registration
    {
        Registration (const juce::String& name, Generator generate);
    };

    /** The file's bytes as the generator writes them: PNG for images, the path stream otherwise. */
    juce::MemoryBlock encode (const Item& item);

    /** The largest committed file read for a comparison: far above any drawn file (the largest is under 1 MB). */
    constexpr size_t maxCommittedFileBytes = (size_t) 64 << 20;

    /** Compares a generated item, encoded as `encode` gave it, with a committed file: decoded pixels for images
        (the PNG bytes may differ between zlib versions), bytes otherwise. The committed file is read through
        OutsideFile: one that is not a regular file, or is larger than maxCommittedFileBytes, is refused
        unopened or unread past the limit. Returns an empty string when they match, else what is wrong in words
        that follow the item's file name ("differs from the committed file: ...", "has no committed file",
        "cannot be compared: the committed file ... is a named pipe, not a regular file"). */
    juce::String compareWithFile (const Item& item, const juce::MemoryBlock& encoded, const juce::File& committed);
}
