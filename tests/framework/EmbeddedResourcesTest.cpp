/*
 * Looks up an embedded text by its identifier-style name and checks that other spellings find
 * nothing.
 */
#include "BinaryData.h"
#include "tests/support/TestSupport.h"

TEST (EmbeddedResources, FoundByTheirMangledNameOnly)
{
    int size = -1;
    const char* data = BinaryData::getNamedResource ("authors_txt", size);
    ASSERT_NE (data, nullptr);
    EXPECT_EQ (size, BinaryData::authors_txtSize);
    EXPECT_TRUE (juce::String::fromUTF8 (data, size).startsWith ("VEK Sulcato ZAN"));

    for (const char* name : { "AUTHORS_TXT", "authors.txt", "", "no_such_resource" })
    {
        // Reset to -1 so that the 0 below must come from the failed lookup.
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr) << name;
        EXPECT_EQ (size, 0) << name;
    }
}
