#pragma once

// Documents from outside that the benchmarks give the outside-XML guard and the product: the worst each
// kind's limits let through.

#include "framework/OutsideXml.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace benchdocuments
{
    inline void repeat (juce::MemoryOutputStream& text, const char* piece, size_t times)
    {
        for (size_t i = 0; i < times; ++i)
            text << piece;
    }

    /** `bytes` of one character. */
    inline void fill (juce::MemoryOutputStream& text, char c, size_t bytes)
    {
        const std::string block (65536, c);
        for (size_t left = bytes; left > 0;)
        {
            const auto now = std::min (left, block.size());
            text.write (block.data(), now);
            left -= now;
        }
    }

    /** The worst document the limits let through: every size at its limit, the distinct names at theirs, and
        the bytes left filled with a run of text (the parser takes about three times as long a byte over text
        as over an attribute value or a comment) as far as the text allowed goes, the rest with one attribute
        value; with no bytes to spare, only what the counts take. */
    inline juce::String worstDocument (const OutsideXml::Sizes& limits, const char* root = "r")
    {
        const auto build = [&limits, root] (bool withValue, size_t valueBytes, size_t textBytes) {
            juce::MemoryOutputStream text;
            text << "<" << root << ">";

            // The value copies: a run, then 64 references that each copy it again; a second value's reference
            // copies the rest (1 element, 2 attributes, 65 references).
            const size_t references = 64, afterRun = 5 * references * (references - 1) / 2;
            const size_t run = limits.valueCopies / references - 5 * references;
            text << "<c v=\"";
            fill (text, 'x', run);
            repeat (text, "&amp;", references);
            text << "\" w=\"";
            fill (text, 'x', limits.valueCopies - references * run - afterRun);
            text << "&amp;\"/>";

            // The bytes the text may not hold, in one more value (1 element, 1 attribute).
            if (withValue)
            {
                text << "<c v=\"";
                fill (text, 'x', valueBytes);
                text << "\"/>";
            }

            // The other attributes, 1000 to an element, under every distinct name allowed.
            const int attributes = limits.attributes - (withValue ? 3 : 2);
            const int names = OutsideXml::maxDistinctNames - 6; // the root, c, v, w, a, e
            for (int i = 0; i < attributes; ++i)
                text << (i % 1000 == 0 ? (i == 0 ? "<a" : "/><a") : "") << " n" << (i % names) << "=\"\"";
            const int attributeElements = (attributes + 999) / 1000;
            text << "/>";

            // The other elements (the run of text below is one).
            repeat (text, "<e/>", (size_t) (limits.elements - (withValue ? 4 : 3) - attributeElements));

            // The other references, then the text.
            repeat (text, "&amp;", (size_t) limits.references - references - 1);
            fill (text, 'x', textBytes);
            text << "</" << root << ">";
            return text.toString();
        };

        // What the counts take, then the bytes left.
        const auto counts = build (false, 0, 0).getNumBytesAsUTF8();
        const auto left = limits.bytes > counts ? limits.bytes - counts : 0;
        if (left <= limits.text)
            return build (false, 0, left);
        const auto withValue = build (true, 0, 0).getNumBytesAsUTF8();
        return build (true, limits.bytes - withValue - limits.text, limits.text);
    }
}
