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
        /** The row keeps the value of JUCE's LookAndFeel_V2 ("v2" in the fixture; argb is then 0). */
        bool fromLookAndFeelV2 = false;

        /** The id under JUCE 7's numbering: JUCE 7 gives the keyboard's up/down button colours the numbers of
            its KeyboardComponentBase, while the tables name them with JUCE 5's. */
        int juceColourId() const;
    };

    /** The rows of the named look-and-feel's colour table, in table order; fails the calling test (and
        returns nothing) when the fixture is missing or unreadable. */
    std::vector<ColourTableRow> readColourTable (const juce::String& lookAndFeelName);
}
