#include "framework/OutsideXml.h"
#include "tests/support/TestSupport.h"

namespace
{
// The rules that hold for every kind of document, apart from the sizes each kind allows.
constexpr OutsideXml::Sizes anyKind { (size_t) 1 << 30, 1 << 30, 1 << 30, 1 << 30, (size_t) 1 << 40, (size_t) 1 << 30 };
}

TEST (OutsideXml, ProcessingInstructionsInsideTheRootAreRefused)
{
    // Each of these made JUCE's parser loop for ever (found by fuzzing).
    for (const char* text : { "<a><?x?>y</a>",
                              "<a>text<?x?>more</a>",
                              "<a><b/><?xml version=\"1.0\"?>12",
                              "<QuorvaneLabs><ilPa~neLa\r\r1e308\r\r<?xml version=\"1.0\" encoding=\"UTF-8\"?>12" })
        EXPECT_EQ (OutsideXml::parse (text, anyKind), nullptr) << text;
}

TEST (OutsideXml, CharacterReferencesMustBeWhole)
{
    // JUCE's parser read past the end of the text for a reference cut short (found by fuzzing).
    for (const char* text : { "<a b=\"&#x", "<a b=\"&#x4", "<a>&#12", "<a b=\"&#xZ;\"/>", "<a b=\"&#;\"/>",
                              "<a b=\"&#x0;\"/>", "<a b=\"&#xd800;\"/>", "<a b=\"&#x110000;\"/>", "<a b=\"&#123456789;\"/>" })
        EXPECT_EQ (OutsideXml::parse (text, anyKind), nullptr) << text;

    auto fine = OutsideXml::parse ("<a b=\"&#x41;&#66;&amp;\">&#x263A;</a>", anyKind);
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
        auto parsed = OutsideXml::parse (text, anyKind);
        ASSERT_NE (parsed, nullptr) << text;
        EXPECT_TRUE (parsed->isEquivalentTo (&written, false));
    }

    auto withPrologue = OutsideXml::parse ("<?xml version=\"1.0\"?>\n<!-- saved --><?app x?>\n<a b=\"1\"><!-- c --></a>", anyKind);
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
        const auto parsed = OutsideXml::parse (c.text, anyKind, &why);
        EXPECT_EQ (parsed == nullptr, c.refused) << c.name;
        EXPECT_EQ (why.isNotEmpty(), c.refused) << c.name << ": " << why;
    }

    juce::String why;
    EXPECT_EQ (OutsideXml::parse (nested (30000), anyKind, &why), nullptr);
    EXPECT_EQ (why, "nests elements deeper than 64 levels");
    EXPECT_EQ (OutsideXml::parse (nested (limit + 1), anyKind, &why), nullptr);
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
        const auto parsed = OutsideXml::parse (text, anyKind, &why);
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
    // minutes. It finds a name there by comparing it from its start with a dozen it holds: a gigabyte of
    // 64 kB names sharing their beginnings held a host's restore for two minutes.
    const int perElement = OutsideXml::maxAttributesPerElement, names = OutsideXml::maxDistinctNames;
    const auto tooManyAttributes = "has an element with more than " + juce::String (perElement) + " attributes";
    const auto tooManyNames = "uses more than " + juce::String (names) + " distinct names of elements and attributes";
    const auto tooLong = "has a name of more than " + juce::String (OutsideXml::maxNameBytes) + " bytes";
    const auto name = [] (int bytes) { return juce::String::repeatedString ("n", bytes); };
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
        { "names at the longest", "<" + name (OutsideXml::maxNameBytes) + " " + name (OutsideXml::maxNameBytes - 1) + "='1'/>", {} },
        { "an attribute name a byte longer", "<r " + name (OutsideXml::maxNameBytes + 1) + "='1'/>", tooLong },
        { "an element name a byte longer", "<r><" + name (OutsideXml::maxNameBytes + 1) + "/></r>", tooLong },
        { "64 kB names sharing their beginnings", "<r>" + juce::String::repeatedString ("<e " + name (65536) + "1='1' " + name (65536) + "2='1'/>", 4)
                                                      + "</r>", tooLong },
        // Names used again cost nothing more.
        { "the same names on many elements", "<r>" + juce::String::repeatedString ("<e" + attributes (perElement) + "/>", 200) + "</r>", {} },
        // What the parser does not read as an attribute is not counted.
        { "names inside values, comments and text", "<r v=\"" + attributes (names + 1).replace ("\"", "'") + "\"><!--" + attributes (names + 1) + "-->"
                                                        + attributes (names + 1).replace ("\"", "'") + "</r>", {} },
    };
    for (const auto& c : cases)
    {
        juce::String why;
        const auto parsed = OutsideXml::parse (c.text, anyKind, &why);
        EXPECT_EQ (parsed == nullptr, c.why.isNotEmpty()) << c.name;
        EXPECT_EQ (why, c.why) << c.name;
    }
}

TEST (OutsideXml, TheWalkCountsWhatTheParserMakes)
{
    struct Case
    {
        const char* name;
        const char* text;
        OutsideXml::Sizes held;
    };
    const Case cases[] = {
        { "white space between elements makes no element", "<r>\n  <a/>\r\n  <a></a>\n</r>", { 26, 3, 0, 0, 0, 0 } },
        { "runs of text are elements", "<r>t<a/> u </r>", { 15, 4, 0, 0, 0, 4 } },
        { "a CDATA section is one, even empty", "<r><![CDATA[]]><![CDATA[<a/>]]></r>", { 35, 3, 0, 0, 0, 0 } },
        { "comments and what they hold are none", "<r><!-- <a/> &amp; --><a/></r>", { 30, 2, 0, 0, 0, 0 } },
        { "comments inside a run of text are not its text", "<r> t <!-- c --> u</r>", { 22, 2, 0, 0, 0, 5 } },
        // Pieces "x", "&amp;", "y", "&#956;", "z": the parser copies the value so far at all but the first.
        { "references in a value", "<r a=\"x&amp;y&#956;z\" b=\"&amp;\"/>", { 33, 1, 2, 3, 0 + 1 + 6 + 7 + 13, 0 } },
        { "a value without references is copied once", "<r a=\"xyz\" b=''/>", { 17, 1, 2, 0, 0, 0 } },
        { "references in text", "<r>&lt;a&gt;&#32;</r>", { 21, 2, 0, 3, 0, 1 } },
        // Counted as saved too, where the kind asks: JUCE's writer saves 'x<"y' as "x&lt;&quot;y" (pieces "x",
        // "&lt;", "&quot;", "y"), "&#65;" as "A", "&#x22;" as "&quot;", "&#956;" and a raw mu as "&#956;"; text
        // keeps its line ends, writes a tab as "&#9;" and an unknown "&a<;" as "&amp;a&lt;;".
        { "characters a save escapes, as saved", "<r a='x<\"y'/>", { 13, 1, 1, 2, 0 + 1 + 5 + 11, 0, true } },
        { "references a save writes otherwise, as saved", "<r a=\"&#65;&#x22;\" b=\"&#956;\xce\xbc\"/>", { 33, 1, 2, 4, 0 + 5 + 0 + 6, 0, true } },
        { "text a save escapes, as saved", "<r>a\n\tb<c/>&a<;</r>", { 19, 4, 0, 3, 0, 4, true } },
    };
    for (const auto& c : cases)
    {
        OutsideXml::Sizes held;
        juce::String why;
        auto limits = anyKind;
        limits.countsSavedText = c.held.countsSavedText;
        ASSERT_NE (OutsideXml::parse (juce::String::fromUTF8 (c.text), limits, &why, &held), nullptr) << c.name << ": " << why;
        EXPECT_EQ (held.bytes, c.held.bytes) << c.name;
        EXPECT_EQ (held.elements, c.held.elements) << c.name;
        EXPECT_EQ (held.attributes, c.held.attributes) << c.name;
        EXPECT_EQ (held.references, c.held.references) << c.name;
        EXPECT_EQ (held.valueCopies, c.held.valueCopies) << c.name;
        EXPECT_EQ (held.text, c.held.text) << c.name;
    }
}

TEST (OutsideXml, EachKindOfDocumentIsBoundedInWhatMakesTheParserWork)
{
    // JUCE's parser appends each reference to an attribute value, copying all it holds so far: 2 MB of
    // "&amp;" in a state chunk's value held a host for 114 s, in a preset's name the render tool for 35 s;
    // 50 MB of "<a/>" took 52 s and 1.8 GB. Each kind is held to sizes far above what the product writes.
    using testsupport::XmlWork;
    const auto inRoot = [] (const juce::String& content) { return "<r>" + content + "</r>"; };
    const auto withBytes = [] (size_t bytes) { return "<r><!--" + juce::String::repeatedString ("x", (int) bytes - 14) + "--></r>"; };
    struct Kind
    {
        const char* name;
        const OutsideXml::Sizes& limits;
    };
    for (const auto& kind : { Kind { "state chunk", OutsideXml::stateChunk }, Kind { "settings file", OutsideXml::settingsFile },
                              Kind { "state code", OutsideXml::stateCode } })
    {
        const auto& limits = kind.limits;
        const auto tooManyCopies = "holds references in attribute values that make the parser copy more than "
                                   + juce::String ((juce::int64) (limits.valueCopies >> 20)) + " MB";
        struct Case
        {
            const char* name;
            juce::String text;
            juce::String why; ///< empty: read
        };
        std::vector<Case> cases {
            // The root is an element too.
            { "elements at the limit", inRoot (testsupport::xmlAdding (XmlWork::elements, (size_t) limits.elements - 1)), {} },
            { "one element more", inRoot (testsupport::xmlAdding (XmlWork::elements, (size_t) limits.elements)),
              "holds more than " + juce::String (limits.elements) + " elements" },
            { "attributes at the limit", inRoot (testsupport::xmlAdding (XmlWork::attributes, (size_t) limits.attributes)), {} },
            { "one attribute more", inRoot (testsupport::xmlAdding (XmlWork::attributes, (size_t) limits.attributes + 1)),
              "holds more than " + juce::String (limits.attributes) + " attributes" },
            { "references at the limit", inRoot (testsupport::xmlAdding (XmlWork::references, (size_t) limits.references)), {} },
            { "one reference more", inRoot (testsupport::xmlAdding (XmlWork::references, (size_t) limits.references + 1)),
              "holds more than " + juce::String (limits.references) + " entity and character references" },
            { "value copies at the limit", inRoot (testsupport::xmlAdding (XmlWork::valueCopies, limits.valueCopies)), {} },
            { "one byte of value copies more", inRoot (testsupport::xmlAdding (XmlWork::valueCopies, limits.valueCopies + 1)), tooManyCopies },
            // Its copies pass the limit long before its references do.
            { "2 MB of \"&amp;\" in one value", "<r v=\"" + juce::String::repeatedString ("&amp;", 400000) + "\"/>", tooManyCopies },
        };
        // A state chunk whose param element held 11 kB of raw "</a>" in a value was taken, saved with a
        // reference for each of its 6458 '<' and '>' (141 MB of value copies for a limit of 64) and refused at
        // the next restore: the project lost its state. Saved "&lt;" copy 0, 4, 8... bytes; n of them 2n(n - 1).
        if (limits.countsSavedText)
        {
            size_t fit = 1;
            while (2 * (fit + 1) * fit <= limits.valueCopies)
                ++fit;
            const auto rawLessThans = [] (size_t n) { return "<r v=\"" + juce::String::repeatedString ("<", (int) n) + "\"/>"; };
            cases.push_back ({ "raw '<' in a value whose saved references reach the copies' limit", rawLessThans (fit), {} });
            cases.push_back ({ "one raw '<' more", rawLessThans (fit + 1), tooManyCopies });
            cases.push_back ({ "raw '>' in text, a reference each once saved", inRoot (juce::String::repeatedString (">", limits.references + 1)),
                               "holds more than " + juce::String (limits.references) + " entity and character references" });
        }
        // The parser copies a run of text a character at a time, and then again: a kind may hold less of it
        // than of its bytes.
        if (limits.text < limits.bytes)
        {
            cases.push_back ({ "text at the limit", inRoot (juce::String::repeatedString ("x", (int) limits.text - 3) + "<a/> y <a/> "), {} });
            cases.push_back ({ "one byte of text more", inRoot (juce::String::repeatedString ("x", (int) limits.text - 3) + "<a/> yz <a/> "),
                               "holds more than " + juce::String ((juce::int64) (limits.text >> 20)) + " MB of text between elements" });
        }
        // A gigabyte of text is what a state chunk may be; smaller kinds are tried at their bound.
        if (limits.bytes < ((size_t) 64 << 20))
        {
            cases.push_back ({ "bytes at the limit", withBytes (limits.bytes), {} });
            cases.push_back ({ "one byte more", withBytes (limits.bytes + 1),
                               "is larger than " + juce::String ((juce::int64) (limits.bytes >> 20)) + " MB" });
        }
        else
        {
            cases.push_back ({ "50 MB of \"<a/>\"", inRoot (juce::String::repeatedString ("<a/>", 50 << 18)),
                               "holds more than " + juce::String (limits.elements) + " elements" });
        }
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (kind.name) + ", " + c.name);
            juce::String why;
            OutsideXml::Sizes held;
            const auto parsed = OutsideXml::parse (c.text, limits, &why, &held);
            EXPECT_EQ (parsed == nullptr, c.why.isNotEmpty());
            EXPECT_EQ (why, c.why);
            if (parsed != nullptr)
            {
                EXPECT_EQ (OutsideXml::exceeded (held, limits), juce::String());
                // What a restore takes saves into a document that reads back.
                if (limits.countsSavedText)
                {
                    EXPECT_EQ (OutsideXml::check (parsed->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()).toRawUTF8(),
                                                  limits), juce::String());
                }
            }
        }
    }
}
