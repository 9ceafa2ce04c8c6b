#pragma once

#include <cstddef>
#include <cstdint>

/** JUCE's base-64 text of a block of bytes, as juce::MemoryBlock::toBase64Encoding writes it and
    fromBase64Encoding reads it: the byte count in decimal, '.', then one character of
    ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+" per six bits of the bytes, taken from the
    lowest bit of the first byte up. State chunks carry their blobs in this form; these write and read it sixteen
    characters at a time (SSE2) or eight, straight from and into where the bytes are kept, with no string of the
    text. Any thread. */
namespace Base64Text
{
    /** The text's length for a block of `bytes` bytes (count, '.', characters), without a terminator. */
    std::size_t textLength (std::size_t bytes) noexcept;

    /** Writes a block's text into memory of textLength (bytes) characters, its bytes given a piece at a time. */
    class Writer
    {
    public:
        /** Writes the count and the '.' at once. */
        Writer (char* destination, std::size_t totalBytes) noexcept;

        /** The next piece of the block: every piece's size is a multiple of three but the last's. */
        void write (const void* bytes, std::size_t size) noexcept;

        /** Where the text ends, once every byte was written. */
        char* end() const noexcept { return out; }

    private:
        char* out;
    };

    /** Reads a block's bytes from the characters after the '.' as JUCE's reader does: characters outside
        '+'..'z' (non-ASCII bytes too) are passed over, those inside it that are not of the alphabet read as
        six zero bits, and bytes beyond the last character are zero. */
    class Reader
    {
    public:
        Reader (const char* characters, const char* end) noexcept : in (characters), last (end) {}

        /** The next `size` bytes of the block: every piece's size is a multiple of three but the last's. */
        void read (void* destination, std::size_t size) noexcept;

    private:
        const char* in;
        const char* last;
    };
}
