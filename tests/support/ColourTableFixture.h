#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace testsupport
{
    /** One row of a look-and-feel colour table fixture (tests/ui/fixtures/<Class>.colours, extracted from the
        tables' text by tests/support/extract_colour_tables.py and never edited by hand). */
    struct ColourTableRow
    {
        int row = 0;
        juce::String idName;  ///< e.g. "TextButton::buttonColourId"
        int colourId = 0;
        juce::uint32 argb = 0;
        juce::String palette; ///< e.g. "Palette::skyBlue" when the table gives the value as a palette colour
    };

    /** The rows of the named look-and-feel's colour table, in table order; fails the calling test (and
        returns nothing) when the fixture is missing or unreadable. */
    std::vector<ColourTableRow> readColourTable (const juce::String& lookAndFeelName);
}
