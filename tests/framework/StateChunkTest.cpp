#include "framework/StateChunk.h"
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <random>

namespace
{
juce::MemoryBlock chunkOf (const juce::String& xml)
{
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
    EXPECT_TRUE (viaJuce->isEquivalentTo (ours.get(), false));
}

TEST (StateChunk, MalformedChunksAreRejected)
{
    const auto good = chunkOf ("<VEKSulcatoZAN a=\"1\"/>");
    auto bytesOf = [&] (auto edit) {
        juce::MemoryBlock b (good);
        edit (static_cast<char*> (b.getData()), b);
        return b;
    };

    struct Case { const char* what; juce::MemoryBlock data; };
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

    EXPECT_EQ (StateChunk::read (nullptr, 100, "VEKSulcatoZAN"), nullptr);
    EXPECT_NE (StateChunk::read (good.getData(), (int) good.getSize(), "VEKSulcatoZAN"), nullptr);
}

TEST (StateChunk, ALengthBeyondTheDataReadsOnlyWhatIsThere)
{
    auto block = chunkOf ("<VEKSulcatoZAN a=\"1\"/>");
    auto* p = static_cast<char*> (block.getData());
    p[4] = p[5] = p[6] = (char) 0xff;
    p[7] = 0x10; // huge but positive
    EXPECT_NE (StateChunk::read (block.getData(), (int) block.getSize(), "VEKSulcatoZAN"), nullptr);
}

TEST (StateChunk, TheTextEndsAtAZeroByte)
{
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
    const auto text = root.toString();
    juce::MemoryBlock block;
    const auto magic = juce::ByteOrder::swapIfBigEndian (StateChunk::magic);
    const auto length = juce::ByteOrder::swapIfBigEndian ((juce::uint32) text.getNumBytesAsUTF8());
    block.append (&magic, 4);
    block.append (&length, 4);
    block.append (text.toRawUTF8(), text.getNumBytesAsUTF8() + 1);
    return block;
}

juce::String escapes()
{
    juce::String s ("a&b\"c'd<e>f\ng\rh\ti\\j");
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
              for (int i = 0; i < 60; ++i)
                  e->setAttribute ("attribute" + juce::String (i), juce::String::repeatedString ("v", i * 3));
              e->createNewChildElement ("n\xc3\xa9sted")->setAttribute ("after", juce::String::repeatedString ("\xc3\xa9", 40));
              e->getChildElement (0)->setAttribute ("second", "x");
              // A line of 60, 61 and 62 characters before the next attribute: JUCE wraps after more than 60.
              for (int length = 60; length <= 62; ++length)
              {
                  auto* line = e->createNewChildElement ("line");
                  line->setAttribute ("a", juce::String::repeatedString ("v", length - 5));
                  line->setAttribute ("b", "w");
              }
              return e;
          } },
        { "children, text among them and empty elements",
          [] {
              auto e = std::make_unique<juce::XmlElement> ("VEKSulcatoZAN");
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
        EXPECT_TRUE (ours == juces) << juce::String::fromUTF8 (static_cast<const char*> (ours.getData()) + 8, (int) ours.getSize() - 9)
                                    << "\n---\n" << juce::String::fromUTF8 (static_cast<const char*> (juces.getData()) + 8, (int) juces.getSize() - 9);
    }
}

TEST (StateChunk, WritesEachBlobAsJucesTextInItsAttributesPlace)
{
    std::mt19937 random (3);
    std::vector<juce::MemoryBlock> bytes;
    for (size_t size : { (size_t) 1, (size_t) 2, (size_t) 3, (size_t) 24 * 5000 + 2, (size_t) 1 << 20 })
    {
        juce::MemoryBlock block (size);
        for (size_t i = 0; i < size; ++i)
            block[i] = (char) std::uniform_int_distribution<int> (0, 255) (random);
        bytes.push_back (block);
    }

    juce::XmlElement root ("VEKSulcatoZAN");
    root.setAttribute ("before", "1");
    auto* entry = root.createNewChildElement ("param")->createNewChildElement ("side_entry");
    StateChunk::Blobs blobs;
    for (size_t i = 0; i < bytes.size(); ++i)
    {
        const auto name = "blob" + juce::String ((int) i);
        // Its own value is not written: the blob's text takes its place.
        (i % 2 == 0 ? root : *entry).setAttribute (name, "placeholder");
        (i % 2 == 0 ? root : *entry).setAttribute ("after" + juce::String ((int) i), "x");
        const auto& block = bytes[i];
        // The bytes in pieces of 3 kB and the rest.
        blobs.add (i % 2 == 0 ? root : *entry, name, { block.getSize(), [&block] (const auto& take) {
                       for (size_t at = 0; at < block.getSize(); at += 3072)
                           take (static_cast<const char*> (block.getData()) + at, std::min ((size_t) 3072, block.getSize() - at));
                   } });
    }
    // A blob that gives fewer bytes than it said leaves zeros; one that gives more is cut at its size.
    root.setAttribute ("short", "");
    blobs.add (root, "short", { 9, [] (const auto& take) { take ("abc", 3); } });
    entry->setAttribute ("long", "");
    blobs.add (*entry, "long", { 3, [] (const auto& take) { take ("abcdef", 6); } });

    juce::MemoryBlock ours;
    StateChunk::write (root, ours, blobs);

    auto expected = std::make_unique<juce::XmlElement> (root);
    auto* expectedEntry = expected->getChildElement (0)->getChildElement (0);
    for (size_t i = 0; i < bytes.size(); ++i)
        (i % 2 == 0 ? *expected : *expectedEntry).setAttribute ("blob" + juce::String ((int) i), bytes[i].toBase64Encoding());
    expected->setAttribute ("short", juce::MemoryBlock ("abc\0\0\0\0\0\0", 9).toBase64Encoding());
    expectedEntry->setAttribute ("long", juce::MemoryBlock ("abc", 3).toBase64Encoding());
    EXPECT_TRUE (ours == jucesChunk (*expected));
}
