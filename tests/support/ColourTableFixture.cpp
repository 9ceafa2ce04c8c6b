/*
 * Parses one tab-separated line per colour into a row, and gives two keyboard button ids, matched
 * by name, other numbers than the table's. A line it cannot read fails the running test and drops
 * the rows already parsed, so a caller gets the whole table or nothing.
 */
#include "tests/support/ColourTableFixture.h"

#include <gtest/gtest.h>

namespace testsupport
{
int ColourTableRow::juceColourId() const
{
    if (idName == "MidiKeyboardComponent::upDownButtonBackgroundColourId")
        return 0x1004000;
    if (idName == "MidiKeyboardComponent::upDownButtonArrowColourId")
        return 0x1004001;
    return colourId;
}

std::vector<ColourTableRow> readColourTable (const juce::String& lookAndFeelName)
{
    const auto file = juce::File (SULCATO_COLOUR_FIXTURES_DIR).getChildFile (lookAndFeelName + ".colours");
    juce::StringArray lines;
    file.readLines (lines);
    lines.removeEmptyStrings();

    std::vector<ColourTableRow> rows;
    for (const auto& line : lines)
    {
        auto fields = juce::StringArray::fromTokens (line, "\t", {});
        if (fields.size() < 4 || ! fields[2].startsWith ("0x") || ! (fields[3].startsWith ("0x") || fields[3] == "v2"))
        {
            ADD_FAILURE() << "unreadable line in " << file.getFullPathName() << ": " << line;
            return {};
        }
        ColourTableRow row;
        row.row = fields[0].getIntValue();
        row.idName = fields[1];
        row.colourId = fields[2].substring (2).getHexValue32();
        row.fromLookAndFeelV2 = fields[3] == "v2";
        row.argb = row.fromLookAndFeelV2 ? 0 : (juce::uint32) fields[3].substring (2).getHexValue32();
        // JUCE's StringArray gives an empty string for an index past its end, so a line of just
        // four fields passes the check above and leaves palette empty.
        row.palette = fields[4];
        rows.push_back (row);
    }
    if (rows.empty())
        ADD_FAILURE() << "no colour table fixture at " << file.getFullPathName();
    return rows;
}
}
