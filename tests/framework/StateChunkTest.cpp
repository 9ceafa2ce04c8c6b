#include "framework/StateChunk.h"
#include "tests/support/TestSupport.h"

#include <juce_audio_processors/juce_audio_processors.h>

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
