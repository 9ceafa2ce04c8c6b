#include "framework/SettingsFiles.h"
#include "tests/support/TestSupport.h"

namespace
{
juce::File fileWithBytes (const std::string& bytes)
{
    const auto file = testsupport::makeTemporaryFolder ("settings").getChildFile ("test.conf");
    file.replaceWithData (bytes.data(), bytes.size());
    return file;
}
}

TEST (SettingsFiles, TextThatIsNotUtf8IsReadAsWindows1252)
{
    // Written by an editor in a Western code page: "caf\xe9".
    auto root = readSettingsXml (fileWithBytes ("<QuorvaneLabs><ui name=\"caf\xe9\"/></QuorvaneLabs>"));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("ui")->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("caf\xc3\xa9")));

    // JUCE takes overlong forms for UTF-8; they are bytes of the code page like any other.
    root = readSettingsXml (fileWithBytes ("<QuorvaneLabs><ui name=\"\xc1\x81\"/></QuorvaneLabs>"));
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getChildByName ("ui")->getStringAttribute ("name"), juce::String (juce::CharPointer_UTF8 ("\xc3\x81\xc2\x81")));
}

TEST (SettingsFiles, BytesThatAreNotUtf8NeverHangTheReader)
{
    // JUCE's file parser, which reads the bytes as UTF-8 unchecked, never returned from this (found by
    // fuzzing). Whatever the result, it must come back.
    for (const std::string bytes : { "<Other><\xb1jain>1</Plain>=/ther<?xml version=\"1.0\" encoding=\"UTF-8\"?>>",
                                     "<QuorvaneLabs><ilPa~neLa\r\r1e308\r\r<?xml version=\"1.0\"?>12" })
    {
        auto root = readSettingsXml (fileWithBytes (bytes));
        if (root != nullptr)
        {
            EXPECT_EQ (root->getChildByName ("ilPa"), nullptr);
        }
    }

    EXPECT_EQ (readSettingsXml (fileWithBytes ("")), nullptr);
    EXPECT_EQ (readSettingsXml (testsupport::makeTemporaryFolder().getChildFile ("missing.conf")), nullptr);
}
