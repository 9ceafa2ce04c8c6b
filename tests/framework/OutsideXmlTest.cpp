#include "framework/OutsideXml.h"
#include "tests/support/TestSupport.h"

TEST (OutsideXml, ProcessingInstructionsInsideTheRootAreRefused)
{
    // Each of these made JUCE's parser loop for ever (found by fuzzing).
    for (const char* text : { "<a><?x?>y</a>",
                              "<a>text<?x?>more</a>",
                              "<a><b/><?xml version=\"1.0\"?>12",
                              "<QuorvaneLabs><ilPa~neLa\r\r1e308\r\r<?xml version=\"1.0\" encoding=\"UTF-8\"?>12" })
        EXPECT_EQ (OutsideXml::parse (text), nullptr) << text;
}

TEST (OutsideXml, CharacterReferencesMustBeWhole)
{
    // JUCE's parser read past the end of the text for a reference cut short (found by fuzzing).
    for (const char* text : { "<a b=\"&#x", "<a b=\"&#x4", "<a>&#12", "<a b=\"&#xZ;\"/>", "<a b=\"&#;\"/>",
                              "<a b=\"&#x0;\"/>", "<a b=\"&#xd800;\"/>", "<a b=\"&#x110000;\"/>", "<a b=\"&#123456789;\"/>" })
        EXPECT_EQ (OutsideXml::parse (text), nullptr) << text;

    auto fine = OutsideXml::parse ("<a b=\"&#x41;&#66;&amp;\">&#x263A;</a>");
    ASSERT_NE (fine, nullptr);
    EXPECT_EQ (fine->getStringAttribute ("b"), "AB&");
}

TEST (OutsideXml, WhatTheProductWritesStillParses)
{
    juce::XmlElement written ("VEKSulcatoZAN");
    written.setAttribute ("a", "<?x?> & \"quoted\"");
    written.addTextElement ("<?not an instruction?>");
    written.createNewChildElement ("param")->setAttribute ("seed", 7);

    for (const auto& text : { written.toString(), written.toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()) })
    {
        auto parsed = OutsideXml::parse (text);
        ASSERT_NE (parsed, nullptr) << text;
        EXPECT_TRUE (parsed->isEquivalentTo (&written, false));
    }

    auto withPrologue = OutsideXml::parse ("<?xml version=\"1.0\"?>\n<!-- saved --><?app x?>\n<a b=\"1\"><!-- c --></a>");
    ASSERT_NE (withPrologue, nullptr);
    EXPECT_EQ (withPrologue->getIntAttribute ("b"), 1);
}
