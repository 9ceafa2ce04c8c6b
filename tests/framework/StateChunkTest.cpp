/*
 * Checks StateChunk's writer and its two readers against JUCE's own XML code. A chunk is an
 * eight-byte header, the XML text and a closing zero byte. The helpers build chunks either through
 * StateChunk::write or by hand from raw bytes, which allows texts no writer would make. Written
 * chunks must match JUCE's byte for byte, blobs included. For reading, StateChunk::read serves as
 * the reference: readDocument must accept the same chunks and give the same content, whichever
 * parser it ends up using.
 */
#include "framework/StateChunk.h"
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <random>

namespace
{
juce::MemoryBlock chunkOf (const juce::String& xml)
{
    // The result of parseXML is dereferenced unchecked, so xml must be well formed.
    juce::MemoryBlock block;
    StateChunk::write (*juce::parseXML (xml), block);
    return block;
}

// A chunk around raw text bytes, with a correct header.
juce::MemoryBlock rawChunk (const std::string& text)
{
    juce::MemoryBlock block;
    const auto magic = juce::ByteOrder::swapIfBigEndian (StateChunk::magic);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.size());
    block.append (&magic, 4);
    block.append (&length, 4);
    block.append (text.data(), text.size());
    // One byte of an empty literal is its terminator. The length in the header does not count it:
    // a text of 5 bytes gives a chunk of 8 + 5 + 1 = 14.
    block.append ("", 1);
    return block;
}
}

TEST (StateChunk, WritesJuceBinaryXmlAndReadsItBack)
{
    auto block = chunkOf ("<VEKSulcatoZAN a=\"1\"><param seed=\"7\"/></VEKSulcatoZAN>");
    auto* bytes = static_cast<const char*> (block.getData());
    EXPECT_EQ (juce::String (bytes, 4), "VC2!");
    const auto length = juce::ByteOrder::littleEndianInt (bytes + 4);
    EXPECT_EQ (block.getSize(), 8u + length + 1u);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    // JUCE's own reader accepts it, so hosts and older tools see the same state.
    auto viaJuce = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    auto ours = StateChunk::read (block.getData(), (int) block.getSize(), "VEKSulcatoZAN");
    ASSERT_NE (ours, nullptr);
    EXPECT_EQ (ours->getChildByName ("param")->getIntAttribute ("seed"), 7);
    ASSERT_NE (viaJuce, nullptr);
    // The false makes the order of attributes count as well.
    EXPECT_TRUE (viaJuce->isEquivalentTo (ours.get(), false));
}

TEST (StateChunk, MalformedChunksAreRejected)
{
    const auto good = chunkOf ("<VEKSulcatoZAN a=\"1\"/>");
    // Each edit works on its own copy, so good stays intact for the later cases and for the last
    // check of this test.
    auto bytesOf = [&] (auto edit) {
        juce::MemoryBlock b (good);
        edit (static_cast<char*> (b.getData()), b);
        return b;
    };

    struct Case { const char* what; juce::MemoryBlock data; };
    // Bytes 0 to 3 hold the magic and 4 to 7 the length, lowest byte first, so 0x80 in byte 7 sets
    // the sign bit. Cutting six bytes takes the zero byte and the end of the root's tag, which
    // then never closes. The "not XML" fill stops one byte early to keep the terminator. The text
    // with a leading zero is given its size of 17, because a plain literal would end at that zero.
    const Case cases[] = {
        { "empty", {} },
        { "header only", juce::MemoryBlock (good.getData(), 8) },
        { "wrong magic", bytesOf ([] (char* p, auto&) { p[0] = 'X'; }) },
        { "zero length", bytesOf ([] (char* p, auto&) { p[4] = p[5] = p[6] = p[7] = 0; }) },
        { "negative length", bytesOf ([] (char* p, auto&) { p[7] = (char) 0x80; }) },
        { "truncated XML", juce::MemoryBlock (good.getData(), good.getSize() - 6) },
        { "wrong root", chunkOf ("<Other a=\"1\"/>") },
        { "root in other case", chunkOf ("<veksulcatozan a=\"1\"/>") },
        { "not XML", bytesOf ([] (char* p, auto& b) { std::memset (p + 8, '#', b.getSize() - 9); }) },
        // JUCE's parser would read past the end of these (found by fuzzing).
        { "not UTF-8", rawChunk ("<VEKSulcatoZAN a=\"\xe6\xe6\"/>") },
        { "overlong UTF-8 form", rawChunk ("<VEKSulcatoZAN a=\"\xf0\x80\x80\x80\xc1\x81\"/>") },
        { "cut UTF-8 sequence", rawChunk ("<VEKSulcatoZAN a=\"&amp\x02&#x0;\" b=\"\xc3") },
        { "text starts with a zero byte", rawChunk (std::string ("\0<VEKSulcatoZAN/>", 17)) },
    };

    for (auto& c : cases)
        EXPECT_EQ (StateChunk::read (c.data.getData(), (int) c.data.getSize(), "VEKSulcatoZAN"), nullptr) << c.what;

    // A null pointer must be refused even though the size claims there are 100 bytes.
    EXPECT_EQ (StateChunk::read (nullptr, 100, "VEKSulcatoZAN"), nullptr);
    // The unedited chunk is accepted, so the refusals of its edited copies come from the edits.
    EXPECT_NE (StateChunk::read (good.getData(), (int) good.getSize(), "VEKSulcatoZAN"), nullptr);
}

TEST (StateChunk, ALengthBeyondTheDataReadsOnlyWhatIsThere)
{
    auto block = chunkOf ("<VEKSulcatoZAN a=\"1\"/>");
    auto* p = static_cast<char*> (block.getData());
    // Read lowest byte first, the length becomes 0x10ffffff, or 285212671, far more than the block
    // holds. The reader has to limit it to the data it was given.
    p[4] = p[5] = p[6] = (char) 0xff;
    p[7] = 0x10; // huge but positive
    EXPECT_NE (StateChunk::read (block.getData(), (int) block.getSize(), "VEKSulcatoZAN"), nullptr);
}

TEST (StateChunk, TheTextEndsAtAZeroByte)
{
    // The element takes 22 bytes, the zero byte 1 and the rest 11, which makes the 34 passed here.
    // The header counts all of them. The bytes after the zero are not UTF-8, so checking beyond it
    // would wrongly refuse the chunk.
    const auto block = rawChunk (std::string ("<VEKSulcatoZAN a=\"1\"/>\0\xff\xfe not ours", 34));
    auto root = StateChunk::read (block.getData(), (int) block.getSize(), "VEKSulcatoZAN");
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getIntAttribute ("a"), 1);
}

namespace
{
/** The chunk today's writer makes: JUCE's text of the element (the blobs as JUCE encodes them), in the header. */
juce::MemoryBlock jucesChunk (const juce::XmlElement& root)
{
    return rawChunk (root.toString().toStdString());
}

juce::String escapes()
{
    juce::String s ("a&b\"c'd<e>f\ng\rh\ti\\j");
    // These cover each length of a UTF-8 sequence: 0x1 and 0x7f take one byte, 0xe9 two, 0x20ac
    // and 0x4e00 three, 0x1f600 four.
    for (juce::juce_wchar c : { 0x1, 0x7f, 0xe9, 0x20ac, 0x1f600, 0x4e00 })
        s += c;
    return s + " (A-Z, a-z, 0-9)+,;:-_=?!$#@[]/|*%~{}";
}
}

TEST (StateChunk, WritesTheTextJucesWriterMakesOfEveryElement)
{
    struct Case
    {
        const char* what;
        // Builds the root only when the loop reaches the case, so a failure while building is
        // reported under the case's name.
        std::function<std::unique_ptr<juce::XmlElement>()> make;
    };
    const Case cases[] {
        { "an empty root", [] { return std::make_unique<juce::XmlElement> ("VEKSulcatoZAN"); } },
        { "attributes that need every escape",
          [] {
              auto e = std::make_unique<juce::XmlElement> ("VEKSulcatoZAN");
              e->setAttribute ("plain", "1.5");
              e->setAttribute ("escaped", escapes());
              e->setAttribute ("empty", juce::String());
              return e;
          } },
        { "lines of attributes wrapped",
          [] {
              auto e = std::make_unique<juce::XmlElement> ("VEKSulcatoZAN");
              // The values grow from 0 to 177 characters, so lines fill up at many different
              // widths, and the longest values exceed the wrap limit on their own.
              for (int i = 0; i < 60; ++i)
                  e->setAttribute ("attribute" + juce::String (i), juce::String::repeatedString ("v", i * 3));
              // Name, quotes and blank add 9 to the 40 characters, which makes 49, below the limit
              // of 60. As UTF-8 the value alone has 80 bytes, so this line shows whether the
              // writer counts the same units as JUCE.
              e->createNewChildElement ("n\xc3\xa9sted")->setAttribute ("after", juce::String::repeatedString ("\xc3\xa9", 40));
              e->getChildElement (0)->setAttribute ("second", "x");
              // A line of 60, 61 and 62 characters before the next attribute: JUCE wraps after more than 60.
              for (int length = 60; length <= 62; ++length)
              {
                  auto* line = e->createNewChildElement ("line");
                  // The blank, the name, the equals sign and two quotes take 5 characters, so 55
                  // letters give a line of exactly 60.
                  line->setAttribute ("a", juce::String::repeatedString ("v", length - 5));
                  line->setAttribute ("b", "w");
              }
              return e;
          } },
        { "children, text among them and empty elements",
          [] {
              auto e = std::make_unique<juce::XmlElement> ("VEKSulcatoZAN");
              // Here text stands before, between and after elements, where an added line break or
              // indent would become part of the content.
              auto* param = e->createNewChildElement ("param");
              param->setAttribute ("seed", 7);
              param->addTextElement ("  text & <more>\r\n ");
              param->createNewChildElement ("after_text")->createNewChildElement ("deeper");
              param->addTextElement (escapes());
              param->createNewChildElement ("empty");
              e->createNewChildElement ("only_text")->addTextElement ("t");
              e->createNewChildElement ("last");
              return e;
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto root = c.make();
        juce::MemoryBlock ours;
        StateChunk::write (*root, ours);
        const auto juces = jucesChunk (*root);
        // The blocks are compared whole, header and terminator included. The message skips the 8
        // header bytes and the final zero, 9 in all, to print just the XML.
        EXPECT_TRUE (ours == juces) << juce::String::fromUTF8 (static_cast<const char*> (ours.getData()) + 8, (int) ours.getSize() - 9)
                                    << "\n---\n" << juce::String::fromUTF8 (static_cast<const char*> (juces.getData()) + 8, (int) juces.getSize() - 9);
    }
}

TEST (StateChunk, WritesEachBlobAsJucesTextInItsAttributesPlace)
{
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 random (3);
    std::vector<juce::MemoryBlock> bytes;
    // Base64 packs three bytes into four characters, so the sizes cover each remainder: 1 and
    // 1048576 leave one byte over, 2 and 120002 leave two, and 3 leaves none.
    for (size_t size : { (size_t) 1, (size_t) 2, (size_t) 3, (size_t) 24 * 5000 + 2, (size_t) 1 << 20 })
    {
        juce::MemoryBlock block (size);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char) std::uniform_int_distribution<int> (0, 255) (random);
        bytes.push_back (block);
    }

    juce::XmlElement root ("VEKSulcatoZAN");
    root.setAttribute ("before", "1");
    // Blobs with even numbers go to the root and those with odd numbers to this element two levels
    // down, so both depths are covered. An ordinary attribute follows each blob to show that
    // writing carries on correctly after it.
    auto* entry = root.createNewChildElement ("param")->createNewChildElement ("side_entry");
    StateChunk::Blobs blobs;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const auto name = "blob" + juce::String ((int) i);
        // Its own value is not written: the blob's text takes its place.
        (i % 2 == 0 ? root : *entry).setAttribute (name, "placeholder");
        (i % 2 == 0 ? root : *entry).setAttribute ("after" + juce::String ((int) i), "x");
        // The lambda below keeps a reference into bytes, so that vector must neither grow nor go
        // away while blobs can still call it.
        const auto& block = bytes[i];
        // The bytes in pieces of 3 kB and the rest.
        blobs.add (i % 2 == 0 ? root : *entry, name, { block.getSize(), [&block] (const auto& take) {
                       // 3072 is a multiple of three, so only the last piece can end inside a
                       // base64 group. The largest blob arrives as 341 full pieces and one of 1024
                       // bytes.
                       for (size_t at = 0; at < block.getSize(); at += 3072)
                           take (static_cast<const char*> (block.getData()) + at, std::min ((size_t) 3072, block.getSize() - at));
                   } });
    }
    // A blob that gives fewer bytes than it said leaves zeros; one that gives more is cut at its size.
    root.setAttribute ("short", "");
    // Promises 9 bytes and gives 3, so the expected value further down is "abc" and six zeros.
    blobs.add (root, "short", { 9, [] (const auto& take) { take ("abc", 3); } });
    entry->setAttribute ("long", "");
    blobs.add (*entry, "long", { 3, [] (const auto& take) { take ("abcdef", 6); } });

    juce::MemoryBlock ours;
    StateChunk::write (root, ours, blobs);

    // The copy still holds the placeholders. Setting an attribute that exists replaces its value
    // in place, so the order stays the one the writer must keep.
    auto expected = std::make_unique<juce::XmlElement> (root);
    auto* expectedEntry = expected->getChildElement (0)->getChildElement (0);
    for (size_t i = 0; i < bytes.size(); ++i)
        (i % 2 == 0 ? *expected : *expectedEntry).setAttribute ("blob" + juce::String ((int) i), bytes[i].toBase64Encoding());
    expected->setAttribute ("short", juce::MemoryBlock ("abc\0\0\0\0\0\0", 9).toBase64Encoding());
    expectedEntry->setAttribute ("long", juce::MemoryBlock ("abc", 3).toBase64Encoding());
    EXPECT_TRUE (ours == jucesChunk (*expected));
}

namespace
{
/** What a restore reads of a chunk, as JUCE's parser reads it (read) and as readDocument does: whether it is
    taken, the root's attributes (the first of each name), and its "param" and "logical" elements whole. */
void expectReadAlike (const juce::MemoryBlock& chunk)
{
    const auto juces = StateChunk::read (chunk.getData(), (int) chunk.getSize(), "VEKSulcatoZAN");
    const auto document = StateChunk::readDocument (chunk.getData(), (int) chunk.getSize(), "VEKSulcatoZAN");
    // An ASSERT leaves only this helper, so the caller goes on with its next case. When both
    // readers refuse the chunk, there is nothing more to compare.
    ASSERT_EQ (document != nullptr, juces != nullptr);
    if (juces == nullptr)
        return;

    const auto root = document->getRoot();
    for (int i = 0; i < juces->getNumAttributes(); ++i)
    {
        const auto& name = juces->getAttributeName (i);
        // JUCE looks the value up by name and returns the first match. For a="1" a="2" both rounds
        // therefore expect "1", and the document has to pick the first as well.
        EXPECT_EQ (document->stringOf (root.attribute (name.toRawUTF8())), juces->getStringAttribute (name)) << name;
    }
    for (const char* child : { "param", "logical" })
    {
        const auto* expected = juces->getChildByName (child);
        // JUCE's lookup ignores letter case and takes the first match. With PARAM a="1" before
        // param a="2", childNamed must return the one with "1".
        const auto node = StateChunk::Document::childNamed (root, child);
        ASSERT_EQ ((bool) node, expected != nullptr) << child;
        if (expected != nullptr)
        {
            EXPECT_EQ (document->toXmlElement (node)->toString(), expected->toString()) << child;
        }
    }
}

juce::MemoryBlock chunkOfText (const std::string& text) { return rawChunk (text); }
}

TEST (StateChunk, ReadsEveryDocumentItTakesAsJucesParserDoes)
{
    const std::string longValue (100000, 'q');
    struct Case
    {
        const char* what;
        std::string text;
        bool byJuce; // pugixml would read it otherwise
    };
    // Rows marked false must be taken without JUCE's parser, and rows marked true must fall back
    // to it. A row that changes sides fails even if its content still agrees, which catches both a
    // needless fallback and a missing one. The flag has no effect on a row that is refused, since
    // there is then no document to ask.
    const Case cases[] {
        { "the product's form", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<VEKSulcatoZAN a=\"1\" b=\"&lt;&amp;&#233;&#x263A;\">\r\n  "
          "<param seed=\"7\" blob=\"" + longValue + "\" after=\"x\">\r\n    <disc_sides>\r\n      <side_entry markers=\"" + longValue
          + "\" ActiveDiscSide=\"0\"/>\r\n    </disc_sides>\r\n  </param>\r\n</VEKSulcatoZAN>\r\n", false },
        { "what comes before and after the document element", "<?xml version=\"1.0\"?><!-- c --><?app x?>\n<VEKSulcatoZAN a=\"1\"/> trailing <junk", false },
        { "text, CDATA and references in the document element", "<VEKSulcatoZAN a=\"1\">x &amp; <![CDATA[<y>]]> z<param s=\"2\"/>w</VEKSulcatoZAN>", false },
        { "raw marks and line ends in values", "<VEKSulcatoZAN a=\"<>'\r\n\t\"><param b='\"x\"' c=\"\r\"/></VEKSulcatoZAN>", false },
        { "a long value with references", "<VEKSulcatoZAN><param v=\"" + longValue + "&amp;" + longValue + "\"/></VEKSulcatoZAN>", false },
        { "the first of several product elements, in other letter case", "<VEKSulcatoZAN><PARAM a=\"1\"/><param a=\"2\"/></VEKSulcatoZAN>", false },
        { "close tags with white space", "<VEKSulcatoZAN><param><a></a \t></param ></VEKSulcatoZAN >", false },
        { "references in other letter case", "<VEKSulcatoZAN a=\"&AMP;\"><param b=\"&Lt;\"/></VEKSulcatoZAN>", true },
        { "a name JUCE's parser does not know", "<VEKSulcatoZAN a=\"&nbsp;x\"><param b=\"&x<param c='1'/>;\"/></VEKSulcatoZAN>", true },
        { "a hexadecimal reference with a capital X", "<VEKSulcatoZAN><param a=\"&#X41;\"/></VEKSulcatoZAN>", true },
        { "text inside the product element", "<VEKSulcatoZAN><param a=\"1\"> x <!-- c --> y\r\n<b/>z</param></VEKSulcatoZAN>", true },
        { "CDATA inside the product element", "<VEKSulcatoZAN><param><![CDATA[ x ]]></param></VEKSulcatoZAN>", true },
        { "white space JUCE's parser takes for blanks", "<VEKSulcatoZAN><param>\v</param></VEKSulcatoZAN>", true },
        { "white space and comments in a tag", "<VEKSulcatoZAN\va=\"1\"><param <!-- c --> b=\"2\"/></VEKSulcatoZAN>", true },
        { "an unquoted value", "<VEKSulcatoZAN><param a=1 b=\"2\"/></VEKSulcatoZAN>", true },
        { "attributes with no white space between", "<VEKSulcatoZAN><param a=\"1\"b=\"2\"/></VEKSulcatoZAN>", true },
        { "two attributes of one name", "<VEKSulcatoZAN a=\"1\" a=\"2\"><param b=\"1\" b=\"2\"/></VEKSulcatoZAN>", true },
        { "names pugixml does not take", "<VEKSulcatoZAN 1a=\"1\"><param -b=\"2\" \xc3\xa9=\"3\"/><\xc3\xa9/></VEKSulcatoZAN>", true },
        { "white space after '<'", "<VEKSulcatoZAN>< param a=\"1\"/></VEKSulcatoZAN>", true },
        { "close tags of other names", "<VEKSulcatoZAN><param><a></b></param></x>", true },
        { "a close tag without its '>'", "<VEKSulcatoZAN><param a=\"1\"></", true },
        { "a document cut short in a tag", "<VEKSulcatoZAN a=\"1\"", true },
        { "refused: elements never closed", "<VEKSulcatoZAN><param a=\"1\">", false },
        { "not our root", "<Other a=\"1\"/>", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto chunk = chunkOfText (c.text);
        // Compares the content first. The chunk is then read a second time, because the helper
        // does not hand out its document and the parser used is still to be checked.
        expectReadAlike (chunk);
        if (const auto document = StateChunk::readDocument (chunk.getData(), (int) chunk.getSize(), "VEKSulcatoZAN"))
        {
            EXPECT_EQ (document->wasReadByJuce(), c.byJuce);
        }
    }

    // A chunk whose text no zero byte ends within its data is read from a copy of it.
    auto unterminated = chunkOfText ("<VEKSulcatoZAN a=\"1\"><param b=\"" + longValue + "\"/></VEKSulcatoZAN>");
    // Removes just the closing zero byte, so the XML itself is still complete.
    unterminated.setSize (unterminated.getSize() - 1);
    expectReadAlike (unterminated);
    // The comparison above would also pass if both readers refused the chunk, so this makes sure
    // it is taken.
    EXPECT_NE (StateChunk::readDocument (unterminated.getData(), (int) unterminated.getSize(), "VEKSulcatoZAN"), nullptr);
}

TEST (StateChunk, TheDocumentLeavesOutWhatAReaderTakesItself)
{
    const auto chunk = chunkOfText ("<VEKSulcatoZAN><param a=\"1\" blob=\"" + std::string (100000, 'b')
                                    + "\" b=\"2\"><Disc_Sides/><kept x=\"y\"/><disc_sides/></param></VEKSulcatoZAN>");
    // Runs the same checks through both parsers, so what is left out cannot depend on which one
    // read the text.
    for (const bool byJuce : { false, true })
    {
        // The same with a comment in the root's tag, which JUCE's parser reads.
        auto text = juce::String::fromUTF8 (static_cast<const char*> (chunk.getData()) + 8);
        if (byJuce)
            text = text.replace ("<VEKSulcatoZAN>", "<VEKSulcatoZAN <!-- c -->>");
        const auto other = chunkOfText (text.toStdString());
        const auto document = StateChunk::readDocument (other.getData(), (int) other.getSize(), "VEKSulcatoZAN");
        ASSERT_NE (document, nullptr);
        EXPECT_EQ (document->wasReadByJuce(), byJuce);
        const auto param = StateChunk::Document::childNamed (document->getRoot(), "param");
        // The long value can still be fetched from the document itself, although the element made
        // below leaves it out.
        EXPECT_EQ (document->valueOf (param.attribute ("blob")).size(), 100000u);
        // The first list drops child elements by name whatever their letter case, so Disc_Sides
        // and disc_sides both go. The second list empties attributes but keeps them in place: blob
        // still stands between a and b, which preserves the order. A listed name the element does
        // not have, such as "absent", changes nothing and is not added.
        const auto kept = document->toXmlElement (param, { "disc_sides" }, { "blob", "absent" });
        EXPECT_EQ (kept->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader()),
                   "<param a=\"1\" blob=\"\" b=\"2\"><kept x=\"y\"/></param>");
    }
}
