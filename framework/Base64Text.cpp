#include "framework/Base64Text.h"

#include <array>
#include <cstring>

namespace Base64Text
{
namespace
{
    constexpr char alphabet[] = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+";

    constexpr std::uint8_t passedOver = 0xff;

    // JUCE's reader takes '+'..'z' through a table in which the characters of the alphabet give their value
    // and the others in that range zero; it passes over every other character.
    constexpr std::array<std::uint8_t, 256> makeValues()
    {
        std::array<std::uint8_t, 256> values {};
        for (auto& v : values)
            v = passedOver;
        for (int c = '+'; c <= 'z'; ++c)
            values[(size_t) c] = 0;
        for (int i = 0; i < 64; ++i)
            values[(size_t) (unsigned char) alphabet[i]] = (std::uint8_t) i;
        return values;
    }
    constexpr auto values = makeValues();

    // Two characters for every twelve bits, so that eight characters take four look-ups.
    std::array<std::uint16_t, 4096> makePairs()
    {
        std::array<std::uint16_t, 4096> pairs {};
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            const char two[2] { alphabet[i & 63], alphabet[i >> 6] };
            std::memcpy (&pairs[i], two, 2);
        }
        return pairs;
    }

    const std::array<std::uint16_t, 4096>& pairs()
    {
        static const auto table = makePairs();
        return table;
    }

    std::uint64_t loadLittleEndian (const unsigned char* p, size_t bytes) noexcept
    {
        std::uint64_t v = 0;
        for (size_t i = 0; i < bytes; ++i)
            v |= (std::uint64_t) p[i] << (8 * i);
        return v;
    }

    void storeLittleEndian (unsigned char* p, std::uint64_t v, size_t bytes) noexcept
    {
        for (size_t i = 0; i < bytes; ++i)
            p[i] = (unsigned char) (v >> (8 * i));
    }

    size_t decimalDigits (size_t n) noexcept
    {
        size_t digits = 1;
        for (; n >= 10; n /= 10)
            ++digits;
        return digits;
    }
}

std::size_t textLength (std::size_t bytes) noexcept
{
    return decimalDigits (bytes) + 1 + (bytes * 8 + 5) / 6;
}

//==============================================================================
Writer::Writer (char* destination, std::size_t totalBytes) noexcept : out (destination)
{
    const auto digits = decimalDigits (totalBytes);
    for (size_t i = digits, n = totalBytes; i > 0; --i, n /= 10)
        out[i - 1] = (char) ('0' + n % 10);
    out[digits] = '.';
    out += digits + 1;
}

void Writer::write (const void* bytes, std::size_t size) noexcept
{
    const auto& twoCharacters = pairs();
    const auto* in = static_cast<const unsigned char*> (bytes);

    // Six bytes make eight characters, written as one word.
    for (; size >= 6; size -= 6, in += 6, out += 8)
    {
        const auto bits = loadLittleEndian (in, 6);
        const std::uint16_t characters[4] { twoCharacters[bits & 4095], twoCharacters[(bits >> 12) & 4095],
                                            twoCharacters[(bits >> 24) & 4095], twoCharacters[(bits >> 36) & 4095] };
        std::memcpy (out, characters, 8);
    }

    // The rest: three bytes make four characters; one or two at the block's end make two or three.
    const auto bits = loadLittleEndian (in, size);
    for (size_t bit = 0; bit < size * 8; bit += 6)
        *out++ = alphabet[(bits >> bit) & 63];
}

//==============================================================================
void Reader::read (void* destination, std::size_t size) noexcept
{
    auto* to = static_cast<unsigned char*> (destination);

    // The next value of the text, the characters passed over skipped; zero beyond the last.
    const auto nextValue = [this]() -> std::uint64_t {
        for (; in < last; ++in)
            if (const auto v = values[(unsigned char) *in]; v != passedOver)
            {
                ++in;
                return v;
            }
        return 0;
    };

    for (; size >= 6; size -= 6, to += 6)
    {
        // Eight characters of the alphabet make six bytes; anything else goes one character at a time.
        std::uint64_t bits = 0;
        if (last - in >= 8)
        {
            const auto* c = reinterpret_cast<const unsigned char*> (in);
            std::uint8_t any = 0;
            for (int i = 0; i < 8; ++i)
            {
                const auto v = values[c[i]];
                any |= v;
                bits |= (std::uint64_t) v << (6 * i);
            }
            if ((any & 0xc0) == 0)
            {
                in += 8;
                storeLittleEndian (to, bits, 6);
                continue;
            }
            bits = 0;
        }
        for (int i = 0; i < 8; ++i)
            bits |= nextValue() << (6 * i);
        storeLittleEndian (to, bits, 6);
    }

    std::uint64_t bits = 0;
    for (size_t bit = 0; bit < size * 8; bit += 6)
        bits |= nextValue() << bit;
    storeLittleEndian (to, bits, size);
}
}
