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

namespace
{
// n elements nested inside one another: "root" around n - 1 of open ... close.
juce::String nested (int n, const char* open = "<a>", const char* close = "</a>")
{
    return "<root>" + juce::String::repeatedString (open, n - 1) + juce::String::repeatedString (close, n - 1) + "</root>";
}
}

TEST (OutsideXml, NestingDeeperThanTheLimitIsRefusedBeforeTheParserRecurses)
{
    const int limit = OutsideXml::maxDepth;
    struct Case
    {
        const char* name;
        juce::String text;
        bool refused;
    };
    const Case cases[] = {
        // A damaged project's state: JUCE's parser and the element's destructor recursed until the stack ran out.
        { "30,000 levels", nested (30000), true },
        { "40,000 levels", nested (40000), true },
        { "one level over", nested (limit + 1), true },
        { "at the limit", nested (limit), false },
        { "a leaf one level over", "<root>" + juce::String::repeatedString ("<a>", limit - 1) + "<b/>"
                                       + juce::String::repeatedString ("</a>", limit - 1) + "</root>", true },
        // What a scanner that does not read as the parser does would not count.
        { "'/>' inside quoted values", nested (30000, "<a b=\"/>\">"), true },
        { "'/>' inside single-quoted values", nested (30000, "<a b='/>'>"), true },
        { "close tags inside comments", nested (30000, "<a><!--</a>-->"), true },
        { "close tags inside CDATA", nested (30000, "<a><![CDATA[</a>]]>"), true },
        { "an attribute without quotes ends its element, not the nesting", "<root><x y=1>" + nested (30000) + "</root>", true },
        // ... nor count what it should not.
        { "many siblings", "<root>" + juce::String::repeatedString ("<a b=\"1\"/><c>t</c>", 20000) + "</root>", false },
        { "open tags inside comments", "<root><!--" + juce::String::repeatedString ("<a>", 20000) + "--></root>", false },
        { "open tags inside CDATA", "<root><![CDATA[" + juce::String::repeatedString ("<a>", 20000) + "]]></root>", false },
        { "escaped markup in text and values", "<root v=\"&lt;a&gt;\">" + juce::String::repeatedString ("&lt;a&gt;", 20000) + "</root>", false },
        // Entities that expand to more entities, or to elements, recurse in the parser too.
        { "a document type", "<!DOCTYPE root [<!ENTITY &xy \"ab&xy;\">]><root>&&xy;</root>", true },
        { "a harmless document type", "<!DOCTYPE root><root/>", true },
        { "an entity standing for elements", "<root>&" + nested (30000) + ";</root>", true },
        { "an unknown entity", "<root>&nbsp;</root>", false },
    };
    for (const auto& c : cases)
    {
        juce::String why;
        const auto parsed = OutsideXml::parse (c.text, &why);
        EXPECT_EQ (parsed == nullptr, c.refused) << c.name;
        EXPECT_EQ (why.isNotEmpty(), c.refused) << c.name << ": " << why;
    }

    juce::String why;
    EXPECT_EQ (OutsideXml::parse (nested (30000), &why), nullptr);
    EXPECT_EQ (why, "nests elements deeper than 64 levels");
    EXPECT_EQ (OutsideXml::parse (nested (limit + 1), &why), nullptr);
    EXPECT_EQ (why, "nests elements deeper than 64 levels");
}

TEST (OutsideXml, MalformedDocumentsEndTheWalkAsTheParserWouldFail)
{
    // Every ending the parser meets, walked without recursion: no input loops, none reads past its end.
    for (const char* text : { "", " ", "<", "<a", "<a b", "<a b=", "<a b=\"", "<a b=\"x", "<a>", "<a><", "<a></", "<a><b>",
                              "<a>&", "<a>&amp", "<a b='&x'>", "<a><!--", "<a><![CDATA[x", "<?xml", "<a/>trailing<", "<a></a",
                              "<a><b></a", "<a>\r\n</a>", "<a b=\"1\" c/>", "< a/>", "<!-- c --><a/>", "<a>x<!-- c", "text" })
    {
        juce::String why;
        const auto parsed = OutsideXml::parse (text, &why);
        EXPECT_EQ (parsed == nullptr, why.isNotEmpty()) << text;
        // The walk and the parser agree on what they return.
        EXPECT_EQ (parsed == nullptr, juce::parseXML (text) == nullptr) << text;
    }
}

namespace
{
/** count attributes named a<first>, a<first + 1>, ... */
juce::String attributes (int count, int first = 0)
{
    juce::MemoryOutputStream text;
    for (int i = first; i < first + count; ++i)
        text << " a" << i << "=\"1\"";
    return text.toString();
}

/** A root "r" holding elements "e" with `names` distinct attribute names in all (at most 1000 on one). */
juce::String distinctAttributeNames (int names)
{
    juce::MemoryOutputStream text;
    text << "<r>";
    for (int first = 0; first < names; first += 1000)
        text << "<e" << attributes (std::min (1000, names - first), first) << "/>";
    text << "</r>";
    return text.toString();
}

/** A root "r" holding `count` children, each with a name of its own. */
juce::String distinctElementNames (int count)
{
    juce::MemoryOutputStream text;
    text << "<r>";
    for (int i = 0; i < count; ++i)
        text << "<e" << i << "/>";
    text << "</r>";
    return text.toString();
}
}

TEST (OutsideXml, AttributesOfAnElementAndDistinctNamesOfADocumentAreBounded)
{
    // JUCE's parser keeps every name in a process-wide pool whose insertions slow with its size: a product
    // file or a host's state with a million distinct names held a host's start or a project's load for
    // minutes.
    const int perElement = OutsideXml::maxAttributesPerElement, names = OutsideXml::maxDistinctNames;
    const auto tooManyAttributes = "has an element with more than " + juce::String (perElement) + " attributes";
    const auto tooManyNames = "uses more than " + juce::String (names) + " distinct names of elements and attributes";
    struct Case
    {
        const char* name;
        juce::String text;
        juce::String why; ///< empty: read
    };
    const Case cases[] = {
        { "attributes of one element at the limit", "<r" + attributes (perElement) + "/>", {} },
        { "one attribute more", "<r" + attributes (perElement + 1) + "/>", tooManyAttributes },
        { "one more on an open element", "<r><e" + attributes (perElement + 1) + "></e></r>", tooManyAttributes },
        { "distinct attribute names at the limit (with r and e)", distinctAttributeNames (names - 2), {} },
        { "one distinct attribute name more", distinctAttributeNames (names - 1), tooManyNames },
        { "a million distinct attribute names", distinctAttributeNames (1000000), tooManyNames },
        { "distinct element names at the limit (with r)", distinctElementNames (names - 1), {} },
        { "one distinct element name more", distinctElementNames (names), tooManyNames },
        { "an element name that is an attribute name too counts once", "<r><a0" + attributes (perElement) + "/>" + distinctAttributeNames (names - 2).substring (3), {} },
        // Names used again cost nothing more.
        { "the same names on many elements", "<r>" + juce::String::repeatedString ("<e" + attributes (perElement) + "/>", 200) + "</r>", {} },
        // What the parser does not read as an attribute is not counted.
        { "names inside values, comments and text", "<r v=\"" + attributes (names + 1).replace ("\"", "'") + "\"><!--" + attributes (names + 1) + "-->"
                                                        + attributes (names + 1).replace ("\"", "'") + "</r>", {} },
    };
    for (const auto& c : cases)
    {
        juce::String why;
        const auto parsed = OutsideXml::parse (c.text, &why);
        EXPECT_EQ (parsed == nullptr, c.why.isNotEmpty()) << c.name;
        EXPECT_EQ (why, c.why) << c.name;
    }
}
