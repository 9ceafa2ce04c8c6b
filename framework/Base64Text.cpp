#include "framework/Base64Text.h"

#include <array>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64)
 #include <emmintrin.h>
#endif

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

#if defined(__SSE2__) || defined(_M_X64)
    /** Sixteen characters into twelve bytes, as the table reads them; false, with nothing written, if any of
        them is to be passed over. Writes sixteen bytes: the four after the twelve are for the next step. */
    bool readSixteen (const char* characters, unsigned char* to) noexcept
    {
        const auto c = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (characters));
        const auto above = [c] (char character) { return _mm_cmpgt_epi8 (c, _mm_set1_epi8 (character)); };

        // The compares are signed, so bytes beyond ASCII fall below '+' with the marks there.
        if (_mm_movemask_epi8 (_mm_or_si128 (_mm_cmplt_epi8 (c, _mm_set1_epi8 ('+')), above ('z'))) != 0)
            return false;

        // Each letter or digit's offset to its value where it is one; '+' is 63, '.' and the other marks zero.
        const auto digit = _mm_andnot_si128 (above ('9'), above ('0' - 1));
        const auto upper = _mm_andnot_si128 (above ('Z'), above ('A' - 1));
        const auto lower = above ('a' - 1);
        const auto values = _mm_or_si128 (
            _mm_or_si128 (_mm_and_si128 (upper, _mm_sub_epi8 (c, _mm_set1_epi8 ('A' - 1))),
                          _mm_and_si128 (lower, _mm_sub_epi8 (c, _mm_set1_epi8 ('a' - 27)))),
            _mm_or_si128 (_mm_and_si128 (digit, _mm_add_epi8 (c, _mm_set1_epi8 (53 - '0'))),
                          _mm_and_si128 (_mm_cmpeq_epi8 (c, _mm_set1_epi8 ('+')), _mm_set1_epi8 (63))));

        // The first character's six bits are the lowest: pairs make twelve bits, twos of those twenty-four,
        // twos of those forty-eight, and the two halves' six bytes close up.
        const auto twelve = _mm_or_si128 (_mm_and_si128 (values, _mm_set1_epi16 (0x003f)),
                                          _mm_and_si128 (_mm_srli_epi16 (values, 2), _mm_set1_epi16 (0x0fc0)));
        const auto twentyFour = _mm_madd_epi16 (twelve, _mm_set1_epi32 (0x10000001));
        const auto fortyEight = _mm_or_si128 (_mm_and_si128 (twentyFour, _mm_set1_epi64x (0xffffff)),
                                              _mm_and_si128 (_mm_srli_epi64 (twentyFour, 8), _mm_set1_epi64x (0xffffff000000)));
        const auto bytes = _mm_or_si128 (_mm_and_si128 (fortyEight, _mm_set_epi64x (0, 0xffffffffffff)),
                                         _mm_and_si128 (_mm_srli_si128 (fortyEight, 2), _mm_set_epi64x (0xffffffff, (long long) 0xffff000000000000)));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (to), bytes);
        return true;
    }

    /** Twelve bytes into sixteen characters. Reads sixteen bytes: the four after the twelve are not used. */
    void writeTwelve (const unsigned char* bytes, char* to) noexcept
    {
        const auto b = _mm_loadu_si128 (reinterpret_cast<const __m128i*> (bytes));

        // Six bytes to each half, three to each quarter, twelve bits to each pair of bytes, six to each byte.
        const auto fortyEight = _mm_or_si128 (_mm_and_si128 (b, _mm_set_epi64x (0, 0xffffffffffff)),
                                              _mm_and_si128 (_mm_slli_si128 (b, 2), _mm_set_epi64x (0xffffffffffff, 0)));
        const auto twentyFour = _mm_or_si128 (_mm_and_si128 (fortyEight, _mm_set1_epi64x (0xffffff)),
                                              _mm_and_si128 (_mm_slli_epi64 (fortyEight, 8), _mm_set1_epi64x (0xffffff00000000)));
        const auto twelve = _mm_or_si128 (_mm_and_si128 (twentyFour, _mm_set1_epi32 (0xfff)),
                                          _mm_and_si128 (_mm_slli_epi32 (twentyFour, 4), _mm_set1_epi32 (0xfff0000)));
        const auto v = _mm_or_si128 (_mm_and_si128 (twelve, _mm_set1_epi16 (0x3f)),
                                     _mm_and_si128 (_mm_slli_epi16 (twelve, 2), _mm_set1_epi16 (0x3f00)));

        // Each value's offset to its character: '.' for 0, then the capitals, the small letters, the digits, '+'.
        const auto above = [v] (char value) { return _mm_cmpgt_epi8 (v, _mm_set1_epi8 (value)); };
        const auto offset = _mm_add_epi8 (
            _mm_add_epi8 (_mm_set1_epi8 ('.'), _mm_and_si128 (above (0), _mm_set1_epi8 ('A' - 1 - '.'))),
            _mm_add_epi8 (_mm_and_si128 (above (26), _mm_set1_epi8 (('a' - 27) - ('A' - 1))),
                          _mm_add_epi8 (_mm_and_si128 (above (52), _mm_set1_epi8 ((char) (('0' - 53) - ('a' - 27)))),
                                        _mm_and_si128 (above (62), _mm_set1_epi8 ((char) (('+' - 63) - ('0' - 53)))))));
        _mm_storeu_si128 (reinterpret_cast<__m128i*> (to), _mm_add_epi8 (v, offset));
    }
#endif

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

#if defined(__SSE2__) || defined(_M_X64)
    for (; size >= 16; size -= 12, in += 12, out += 16)
        writeTwelve (in, out);
#endif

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
#if defined(__SSE2__) || defined(_M_X64)
        for (; size >= 16 && last - in >= 16 && readSixteen (in, to); size -= 12, to += 12)
            in += 16;
        if (size < 6)
            break;
#endif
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
