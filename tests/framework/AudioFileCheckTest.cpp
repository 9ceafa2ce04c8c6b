// Damaged and hostile audio files are refused before a decoder reads a sample; sound files of every format
// still open and read. Each damaged case used to hang, crash or read silence in JUCE's decoders.
#include "framework/AudioFileCheck.h"
#include "framework/CheckedAudioReader.h"
#include "framework/FlacFileReader.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/EditedAudioFiles.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include <unistd.h>

namespace
{
/** A few hundred frames of two tones and a little noise, written by JUCE's own writer. */
juce::MemoryBlock encode (juce::AudioFormat& format, double rate, int channels, int bits, int frames)
{
    juce::AudioBuffer<float> audio (channels, frames);
    juce::Random random (3);
    for (int i = 0; i < frames; ++i)
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, i, (float) (0.5 * std::sin (0.05 * (ch + 1) * i) + 0.02 * (random.nextFloat() - 0.5)));

    juce::MemoryBlock bytes;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (bytes, false), rate, (unsigned int) channels, bits, {}, 0));
    EXPECT_NE (writer, nullptr);
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, frames);
    writer.reset();
    return bytes;
}

juce::MemoryBlock wav (int channels, int bits, int frames) { juce::WavAudioFormat f; return encode (f, 44100.0, channels, bits, frames); }
juce::MemoryBlock aiff (int channels, int bits, int frames) { juce::AiffAudioFormat f; return encode (f, 44100.0, channels, bits, frames); }
juce::MemoryBlock flac (int channels, int frames) { juce::FlacAudioFormat f; return encode (f, 44100.0, channels, 16, frames); }
juce::MemoryBlock ogg (int channels, int frames) { juce::OggVorbisAudioFormat f; return encode (f, 8000.0, channels, 16, frames); }

/** A WAV file of Ogg Vorbis: a format chunk of the tag given (0x674f to 0x6771) and the Ogg stream as its
    audio, which JUCE's WAV reader hands whole to its Vorbis reader. */
juce::MemoryBlock oggInWav (const juce::MemoryBlock& oggBytes, juce::uint32 tag = 0x674f)
{
    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + oggBytes.getSize() + (oggBytes.getSize() & 1)));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) tag);
    out.writeShort (2);
    out.writeInt (8000);
    out.writeInt (32000);
    out.writeShort (4);
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) oggBytes.getSize());
    out << oggBytes;
    if (oggBytes.getSize() % 2 != 0)
        out.writeByte (0);
    return out.getMemoryBlock();
}

size_t find (const juce::MemoryBlock& bytes, const char* id, bool last = false)
{
    const auto* begin = static_cast<const char*> (bytes.getData());
    const auto* end = begin + bytes.getSize();
    const auto* at = last ? std::find_end (begin, end, id, id + std::strlen (id)) : std::search (begin, end, id, id + std::strlen (id));
    EXPECT_NE (at, end) << id;
    return (size_t) (at - begin);
}

void putLittleEndian (juce::MemoryBlock& bytes, size_t at, juce::uint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + (size_t) i] = (char) ((value >> (8 * i)) & 0xff);
}

void putBigEndian (juce::MemoryBlock& bytes, size_t at, juce::uint32 value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes[at + (size_t) i] = (char) ((value >> (8 * (size - 1 - i))) & 0xff);
}

/** The Ogg file with the page at the middle of its pages left out (its neighbours kept whole). */
juce::MemoryBlock withoutAMiddlePage (const juce::MemoryBlock& bytes)
{
    std::vector<size_t> pages;
    const auto* data = static_cast<const char*> (bytes.getData());
    for (size_t at = 0; at + 4 <= bytes.getSize(); ++at)
        if (std::memcmp (data + at, "OggS", 4) == 0)
            pages.push_back (at);
    EXPECT_GE (pages.size(), 6u);
    const auto k = pages.size() / 2;
    juce::MemoryBlock rest (data, pages[k]);
    rest.append (data + pages[k + 1], bytes.getSize() - pages[k + 1]);
    return rest;
}

juce::MemoryBlock joined (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    auto all = a;
    all.append (b.getData(), b.getSize());
    return all;
}

/** The file with a chunk appended that claims `length` bytes (and holds 36 of them), the outer size grown
    to cover what it holds. */
juce::MemoryBlock withChunk (juce::MemoryBlock bytes, const char* id, juce::uint32 length, bool bigEndian)
{
    const auto put = bigEndian ? putBigEndian : putLittleEndian;
    const auto at = bytes.getSize();
    bytes.append (id, 4);
    bytes.setSize (at + 8 + 36, true);
    put (bytes, at + 4, length, 4);
    put (bytes, 4, (juce::uint32) bytes.getSize() - 8, 4);
    return bytes;
}

/** The file with a chunk appended that holds `content`, the outer size grown to cover it. */
juce::MemoryBlock withChunkHolding (juce::MemoryBlock bytes, const char* id, const juce::MemoryBlock& content, bool bigEndian)
{
    const auto at = bytes.getSize();
    bytes.append (id, 4);
    bytes.setSize (at + 8, true);
    (bigEndian ? putBigEndian : putLittleEndian) (bytes, at + 4, (juce::uint32) content.getSize(), 4);
    bytes.append (content.getData(), content.getSize());
    if (content.getSize() % 2 != 0)
        bytes.append ("", 1);
    (bigEndian ? putBigEndian : putLittleEndian) (bytes, 4, (juce::uint32) bytes.getSize() - 8, 4);
    return bytes;
}

/** Bytes from a list of values, each of the size given (big-endian for AIFF, little-endian for WAV), and texts. */
struct Bytes
{
    bool bigEndian;
    juce::MemoryBlock block;

    Bytes& add (juce::uint32 value, int size)
    {
        const auto at = block.getSize();
        block.setSize (at + (size_t) size, true);
        (bigEndian ? putBigEndian : putLittleEndian) (block, at, value, size);
        return *this;
    }
    Bytes& add (const char* text, size_t size)
    {
        block.append (text, size);
        return *this;
    }
};

/** A chunk of id holding content, padded to an even size. */
juce::MemoryBlock chunkHolding (const char* id, const juce::MemoryBlock& content, bool bigEndian)
{
    Bytes b { bigEndian, {} };
    b.add (id, 4).add ((juce::uint32) content.getSize(), 4);
    b.block.append (content.getData(), content.getSize());
    if (content.getSize() % 2 != 0)
        b.add (0, 1);
    return b.block;
}

/** An AIFF "MARK" chunk's bytes claiming `count` markers and holding `held` of them, each named "cue". */
juce::MemoryBlock markers (juce::uint32 count, int held)
{
    Bytes b { true, {} };
    b.add (count, 2);
    for (int i = 0; i < held; ++i)
        b.add ((juce::uint32) i + 1, 2).add ((juce::uint32) i * 100, 4).add (3, 1).add ("cue", 3);
    return b.block;
}

/** An AIFF "COMT" chunk's bytes claiming `count` comments and holding `held` of them, each "a note". */
juce::MemoryBlock comments (juce::uint32 count, int held)
{
    Bytes b { true, {} };
    b.add (count, 2);
    for (int i = 0; i < held; ++i)
        b.add (0, 4).add (0, 2).add (6, 2).add ("a note", 6);
    return b.block;
}

/** A WAV "LIST" chunk's bytes of type "adtl" holding a label of `labelLength` bytes (identifier and text). */
juce::MemoryBlock labels (juce::uint32 labelLength)
{
    Bytes b { false, {} };
    b.add ("adtl", 4).add ("labl", 4).add (labelLength, 4).add (1, 4).add ("cue", 4);
    return b.block;
}

/** A WAV "LIST" chunk, as labels makes it, that claims `length` bytes: the file ends inside it. */
juce::MemoryBlock withListClaiming (juce::MemoryBlock bytes, juce::uint32 length)
{
    bytes = withChunkHolding (bytes, "LIST", labels (8), false);
    putLittleEndian (bytes, find (bytes, "LIST") + 4, length, 4);
    return bytes;
}

/** The file with `count` copies of the chunks `unit` put before the chunk `before`, the outer size grown to
    cover them. */
juce::MemoryBlock withRepeatedBefore (const juce::MemoryBlock& bytes, const char* before, int count, const juce::MemoryBlock& unit, bool bigEndian)
{
    const auto at = find (bytes, before);
    // Written through a stream: a block appended to grows by what is appended alone, copying all each time.
    juce::MemoryOutputStream out (at + (size_t) count * unit.getSize() + bytes.getSize() - at);
    out.write (bytes.getData(), at);
    for (int i = 0; i < count; ++i)
        out.write (unit.getData(), unit.getSize());
    out.write (static_cast<const char*> (bytes.getData()) + at, bytes.getSize() - at);
    auto all = out.getMemoryBlock();
    (bigEndian ? putBigEndian : putLittleEndian) (all, 4, (juce::uint32) all.getSize() - 8, 4);
    return all;
}

/** The file with `count` chunks of `id` holding `length` zero bytes each put before the chunk `before`, the
    outer size grown to cover them. */
juce::MemoryBlock withChunksBefore (const juce::MemoryBlock& bytes, const char* before, int count, const char* id, juce::uint32 length,
                                    bool bigEndian)
{
    Bytes chunk { bigEndian, {} };
    chunk.add (id, 4).add (length, 4).add (0, (int) (length + (length & 1)));
    return withRepeatedBefore (bytes, before, count, chunk.block, bigEndian);
}

struct Case
{
    const char* name;
    const char* extension;
    std::function<juce::MemoryBlock()> bytes;
    const char* refusal; ///< a part of the reason, or nullptr when the file opens and analyses
};

void PrintTo (const Case& c, std::ostream* os) { *os << c.name; }

const Case cases[] = {
    { "sound 16-bit WAV", ".wav", [] { return wav (2, 16, 400); }, nullptr },
    { "sound 32-bit float WAV", ".wav", [] { return wav (1, 32, 400); }, nullptr },
    { "sound AIFF", ".aiff", [] { return aiff (2, 24, 400); }, nullptr },
    { "sound FLAC", ".flac", [] { return flac (2, 400); }, nullptr },
    { "sound Ogg Vorbis", ".ogg", [] { return ogg (2, 400); }, nullptr },
    { "chained Ogg streams of one layout", ".ogg", [] { return joined (ogg (1, 300), ogg (1, 300)); }, nullptr },
    { "Ogg Vorbis with bytes after its last page", ".ogg", [] { auto b = ogg (2, 400); b.append ("TAG and a tagger's bytes", 24); return b; }, nullptr },
    // The decoder reads the first stream; the check took the second for a link of a chain of another layout.
    { "Ogg stereo stream multiplexed with a mono one", ".ogg", [] { return testsupport::multiplexed (ogg (2, 4000), ogg (1, 3000)); }, nullptr },
    { "Ogg Vorbis in a WAV", ".wav", [] { return oggInWav (ogg (2, 400)); }, nullptr },
    { "Ogg Vorbis in a WAV, mode 3 plus", ".wav", [] { return oggInWav (ogg (2, 400), 0x6771); }, nullptr },
    { "FLAC of unknown length, as written to a pipe", ".flac", [] { return testsupport::withFlacLengthLeftOpen (flac (2, 20000)); }, nullptr },
    // Its last 128 bytes begin with "TAG" but are samples of its last frame: they were cut off as an ID3v1
    // tag, and the file refused where that frame begins.
    { "FLAC ending in samples that read TAG", ".flac", [] { return testsupport::flacEndingInBytesLikeATag (true); }, nullptr },
    { "FLAC of unknown length ending in samples that read TAG", ".flac", [] { return testsupport::flacEndingInBytesLikeATag (false); },
      nullptr },

    { "WAV cut short", ".wav", [] { auto b = wav (2, 16, 4000); b.setSize (b.getSize() / 2); return b; }, "cut short" },
    { "WAV claiming an hour", ".wav",
      [] { auto b = wav (2, 16, 300); putLittleEndian (b, find (b, "data") + 4, 44100u * 3600u * 4u, 4); return b; }, "cut short" },
    { "AIFF claiming an hour", ".aiff",
      [] { auto b = aiff (1, 16, 300); putBigEndian (b, find (b, "COMM") + 10, 44100u * 3600u, 4);
           putBigEndian (b, find (b, "SSND") + 4, 0x7ffffff0u, 4); return b; }, "cut short" },
    { "Ogg Vorbis cut short", ".ogg", [] { auto b = ogg (2, 80000); b.setSize (b.getSize() * 6 / 10); return b; }, "audio stops at" },
    { "Ogg Vorbis with a damaged page", ".ogg", [] { auto b = ogg (2, 80000); b[b.getSize() / 2] = (char) (b[b.getSize() / 2] ^ 0x10); return b; }, "audio stops at" },
    { "Ogg Vorbis missing a page", ".ogg", [] { return withoutAMiddlePage (ogg (2, 80000)); }, "audio stops at" },
    { "Ogg Vorbis whose last page claims ten times its length", ".ogg", [] { return testsupport::withLastGranuleTimes (ogg (2, 80000), 10); },
      "audio stops at" },
    { "Ogg Vorbis in a WAV missing a page", ".wav", [] { return oggInWav (withoutAMiddlePage (ogg (2, 80000))); }, "audio stops at" },
    { "FLAC claiming an hour", ".flac",
      [] { auto b = flac (1, 300); putBigEndian (b, 22, 44100u * 3600u, 4); return b; }, "cut short" },

    { "WAV with a sampler chunk claiming 3 GB", ".wav", [] { return withChunk (wav (2, 16, 300), "smpl", 3000000000u, false); }, "\"smpl\" chunk" },
    { "WAV with an instrument chunk claiming 2 GB", ".wav", [] { return withChunk (wav (2, 16, 300), "inst", 0x7ffffff0u, false); }, "\"inst\" chunk" },
    { "WAV with a cue chunk claiming 4 GB", ".wav", [] { return withChunk (wav (2, 16, 300), "cue ", 0xffffffffu, false); }, "\"cue \" chunk" },
    { "AIFF with an instrument chunk claiming 3 GB", ".aiff", [] { return withChunk (aiff (2, 16, 300), "INST", 3000000000u, true); }, "\"INST\" chunk" },
    { "WAV with a sound sampler chunk", ".wav", [] { return withChunk (wav (2, 16, 300), "smpl", 36, false); }, nullptr },
    { "AIFF with a marker chunk claiming 65535 markers", ".aiff", [] { return withChunkHolding (aiff (1, 16, 300), "MARK", markers (65535, 1), true); },
      "\"MARK\" chunk claims 65535 markers, more than it holds" },
    { "AIFF with a comment chunk claiming 3 comments", ".aiff", [] { return withChunkHolding (aiff (1, 16, 300), "COMT", comments (3, 2), true); },
      "\"COMT\" chunk claims 3 comments, more than it holds" },
    { "AIFF with sound marker and comment chunks", ".aiff",
      [] { return withChunkHolding (withChunkHolding (aiff (1, 16, 300), "MARK", markers (2, 2), true), "COMT", comments (2, 2), true); }, nullptr },
    { "WAV whose label is shorter than its identifier", ".wav", [] { return withChunkHolding (wav (2, 16, 300), "LIST", labels (2), false); },
      "\"labl\" entry shorter than its fields" },
    { "AIFF whose categories chunk is shorter than its fields", ".aiff",
      [] { return withChunkHolding (aiff (1, 16, 300), "cate", juce::MemoryBlock ("Ro", 2), true); }, "\"cate\" chunk is shorter than its fields" },
    { "WAV with a sound label list", ".wav", [] { return withChunkHolding (wav (2, 16, 300), "LIST", labels (8), false); }, nullptr },
    { "WAV with 20000 small chunks before its audio", ".wav", [] { return withChunksBefore (wav (2, 16, 300), "data", 20000, "pad ", 2, false); },
      nullptr },
    { "AIFF with 20000 empty chunks before its audio", ".aiff", [] { return withChunksBefore (aiff (2, 24, 300), "SSND", 20000, "pad ", 0, true); },
      nullptr },

    { "AIFF of 0-bit samples", ".aiff", [] { auto b = aiff (1, 16, 300); putBigEndian (b, find (b, "COMM") + 14, 0, 2); return b; }, "bits" },
    { "AIFF of 12-bit samples", ".aiff", [] { auto b = aiff (1, 16, 300); putBigEndian (b, find (b, "COMM") + 14, 12, 2); return b; }, "bits" },
    { "WAV of 12-bit samples", ".wav", [] { auto b = wav (1, 16, 300); putLittleEndian (b, find (b, "fmt ") + 22, 12, 2); return b; }, "bits" },
    { "WAV of 5000 channels", ".wav", [] { auto b = wav (1, 16, 20000); putLittleEndian (b, find (b, "fmt ") + 10, 5000, 2); return b; }, "channels" },
    { "AIFF of 5000 channels", ".aiff", [] { auto b = aiff (1, 16, 20000); putBigEndian (b, find (b, "COMM") + 8, 5000, 2); return b; }, "channels" },
    { "Ogg stereo stream chained with a mono one", ".ogg", [] { return joined (ogg (2, 300), ogg (1, 300)); }, "chains" },
    { "Ogg mono stream chained with a stereo one", ".ogg", [] { return joined (ogg (1, 300), ogg (2, 300)); }, "chains" },
};

class AudioFileCheckCases : public ::testing::TestWithParam<Case>
{
};
}

TEST_P (AudioFileCheckCases, RefusesDamagedFilesAndPassesSoundOnes)
{
    const auto& c = GetParam();
    const auto file = testsupport::makeTemporaryFolder ("audio-check").getChildFile (juce::String ("input") + c.extension);
    const auto bytes = c.bytes();
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String why;
    auto reader = AudioFileCheck::openReader (formats, file, why);
    if (reader != nullptr)
        why = AudioFileCheck::check (*reader, file);
    ASSERT_TRUE (reader != nullptr || why.isNotEmpty()) << "a decoder takes it, or it is refused with a reason";

    if (c.refusal != nullptr)
    {
        // Reading a file that should have been refused could hang or crash, so it is not read.
        EXPECT_TRUE (why.contains (c.refusal)) << why;
        return;
    }

    EXPECT_TRUE (why.isEmpty()) << why;
    ASSERT_GT (reader->lengthInSamples, 0);
    juce::AudioBuffer<float> audio (2, (int) reader->lengthInSamples);
    ASSERT_TRUE (reader->read (&audio, 0, audio.getNumSamples(), 0, true, true));
    EXPECT_GT (audio.getMagnitude (0, audio.getNumSamples()), 0.1f);

    // The samples JUCE's own decoder reads from the file, to the bit.
    std::unique_ptr<juce::AudioFormatReader> juces (formats.createReaderFor (file));
    ASSERT_NE (juces, nullptr);
    ASSERT_EQ (juces->lengthInSamples, reader->lengthInSamples);
    juce::AudioBuffer<float> expected (2, audio.getNumSamples());
    ASSERT_TRUE (juces->read (&expected, 0, expected.getNumSamples(), 0, true, true));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (audio.getReadPointer (ch), expected.getReadPointer (ch), sizeof (float) * (size_t) audio.getNumSamples()), 0);
}

namespace
{
/** Expects reader to read the `frames` stereo frames from start that expected reads there, to the bit. */
void expectSameAudio (juce::AudioFormatReader& reader, juce::AudioFormatReader& expected, int frames, juce::int64 start = 0)
{
    juce::AudioBuffer<float> audio (2, frames), wanted (2, frames);
    ASSERT_TRUE (reader.read (&audio, 0, frames, start, true, true));
    ASSERT_TRUE (expected.read (&wanted, 0, frames, start, true, true));
    for (int ch = 0; ch < 2; ++ch)
        EXPECT_EQ (std::memcmp (audio.getReadPointer (ch), wanted.getReadPointer (ch), sizeof (float) * (size_t) frames), 0);
}

/** Opens bytes saved under extension, as the render and the analysis do, and expects them read as the
    frames JUCE's own reader reads from sound: the same audio, whole. A stop request that comes once the
    open has asked more often than a small file can need ends a reader that would read on for ever. */
void expectReadAs (juce::AudioFormatManager& formats, const juce::File& folder, const char* extension, const juce::MemoryBlock& bytes,
                   const juce::MemoryBlock& sound)
{
    const auto file = folder.getChildFile (juce::String ("input") + extension), soundFile = folder.getChildFile (juce::String ("sound") + extension);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    ASSERT_TRUE (soundFile.replaceWithData (sound.getData(), sound.getSize()));
    juce::String whyNot;
    int asked = 0;
    const auto reader = AudioFileCheck::openReader (formats, file, whyNot, [&asked] { return ++asked > 100000; });
    ASSERT_LE (asked, 100000) << "the open read on at the end of the file";
    ASSERT_NE (reader, nullptr) << whyNot;
    EXPECT_EQ (AudioFileCheck::check (*reader, file), "");

    std::unique_ptr<juce::AudioFormatReader> expected (formats.createReaderFor (soundFile));
    ASSERT_NE (expected, nullptr);
    ASSERT_GT (expected->lengthInSamples, 0);
    ASSERT_EQ (reader->lengthInSamples, expected->lengthInSamples);
    expectSameAudio (*reader, *expected, (int) expected->lengthInSamples);
}
}

TEST (AudioFileCheck, AListTheFileCutsShortAfterItsAudioIsReadUpToWhereTheFileEnds)
{
    // JUCE's WAV reader walks a "LIST" chunk's entries up to the end its size gives, and where the file ends
    // first it reads nothing there, for ever. A 414-byte file the fuzz phase found (its list claims 1000 bytes
    // and holds an entry of 0xFFFFFFFF bytes, which the reader steps over as none) held sulcato-render and the
    // fuzz target for minutes; a list whose last entry the file cuts was refused, though its audio is whole.
    Bytes found { false, {} };
    found.add ("RIFF", 4).add (262, 4).add ("WAVE", 4).add ("fmt ", 4).add (16, 4).add (1, 2).add (1, 2).add (44100, 4).add (88200, 4);
    found.add (2, 2).add (16, 2).add ("data", 4).add (200, 4);
    for (juce::uint32 i = 0; i < 100; ++i)
        found.add ((i * 613) & 0xffff, 2);
    juce::MemoryBlock foundsAudio (found.block);
    putLittleEndian (foundsAudio, 4, (juce::uint32) foundsAudio.getSize() - 8, 4);
    found.add ("LIST", 4).add (1000, 4).add ("adtl", 4).add ("la\xff\xff", 4).add (0xffffffffu, 4);
    found.block.setSize (414, true);

    const auto sound = wav (2, 16, 300);
    auto cutInAHeader = withListClaiming (sound, 1000);
    cutInAHeader.append ("lab", 3); // the file ends 3 bytes into an entry's header
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes, sound;
    } rows[] {
        { "the 414-byte file", found.block, foundsAudio },
        { "a list of a label, claiming 1000 bytes", withListClaiming (sound, 1000), sound },
        { "a list cut at an odd size in an entry's header", cutInAHeader, sound },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-cut-list");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        expectReadAs (formats, folder, ".wav", row.bytes, row.sound);
    }
}

TEST (AudioFileCheck, AnAiffCategoriesChunkIsReadWithinItsText)
{
    // JUCE's AIFF reader looks for a tag every 50 bytes of a "cate" chunk's text (after 4 bytes of its own),
    // or 118 after a genre, by its first three letters: where the text ends one or two bytes after such a
    // place, which holds a capital, it read past the text (AddressSanitizer's heap overflow in the fuzz phase).
    const auto sound = aiff (1, 16, 300);
    // The reader reads the whole of a chunk that begins before the end its outer size gives.
    const auto formEndingInside = [] (juce::MemoryBlock bytes, const char* id) {
        putBigEndian (bytes, 4, (juce::uint32) find (bytes, id, true) + 12 - 8, 4);
        return bytes;
    };
    const auto categories = [&] (const char* first, size_t textSize, const char* last) {
        juce::MemoryBlock text (4 + textSize, true);
        std::memcpy (static_cast<char*> (text.getData()) + 4, first, std::strlen (first));
        std::memcpy (static_cast<char*> (text.getData()) + text.getSize() - std::strlen (last), last, std::strlen (last));
        return withChunkHolding (sound, "cate", text, true);
    };
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } rows[] {
        { "a capital one byte before its end", categories ("", 51, "A") },
        { "a capital and a small letter two bytes before its end", categories ("", 102, "Ab") },
        { "a capital one byte before its end, after a genre", categories ("Rock/Blues", 119, "A") },
        { "a tag and its padding", categories ("Drums", 50, "") },
        { "a capital one byte before its end, past the end the FORM size gives", formEndingInside (categories ("", 51, "A"), "cate") },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-categories");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        expectReadAs (formats, folder, ".aiff", row.bytes, sound);
    }
}

TEST (AudioFileCheck, AnEmptyChunkBeforeTheAudioIsSteppedOver)
{
    // JUCE's WAV reader stops at an empty chunk of a type it does not read: a JUNK or PAD chunk of size 0
    // between "fmt " and "data" (which ffprobe and libsndfile read) left the file "holding no audio". The AIFF
    // reader steps over one.
    const auto sound = wav (2, 16, 300), soundAiff = aiff (2, 24, 300);
    const struct
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes, sound;
    } rows[] {
        { "an empty JUNK chunk", ".wav", withChunksBefore (sound, "data", 1, "JUNK", 0, false), sound },
        { "an empty PAD chunk", ".wav", withChunksBefore (sound, "data", 1, "PAD ", 0, false), sound },
        { "two empty chunks", ".wav", withChunksBefore (sound, "data", 2, "JUNK", 0, false), sound },
        { "an empty chunk, then one of 2 bytes", ".wav",
          withChunksBefore (withChunksBefore (sound, "data", 1, "JUNK", 0, false), "data", 1, "pad ", 2, false), sound },
        { "an AIFF with an empty chunk", ".aiff", withChunksBefore (soundAiff, "SSND", 1, "JUNK", 0, true), soundAiff },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-empty-chunk");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        expectReadAs (formats, folder, row.extension, row.bytes, row.sound);
    }

    // Its twin whose audio chunk is empty holds no audio, as one without the empty chunk does.
    for (const auto& bytes : { wav (2, 16, 0), withChunksBefore (wav (2, 16, 0), "data", 1, "JUNK", 0, false) })
    {
        const auto file = folder.getChildFile ("empty.wav");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        juce::String whyNot;
        const auto reader = AudioFileCheck::openReader (formats, file, whyNot);
        ASSERT_NE (reader, nullptr) << whyNot;
        EXPECT_EQ (AudioFileCheck::check (*reader, file), "the file holds no audio");
    }
}

TEST (AudioFileCheck, AWalkKeepsASmallBoundOfBookkeepingWhateverItsChunks)
{
    // Each empty chunk between two chunks JUCE's WAV reader reads is given to it as a chunk it reads as
    // nothing, and the walk kept 16 bytes for each: a file alternating them took as many bytes of memory as
    // it has (35 MB for 16 MB, 84 MB for 64 MB; gigabytes for 2 GB). Such a file of a thousand is read; one
    // that needs more than a small bound is refused, the bound never passed. (Here the chunks read are
    // copies of the format chunk: a run of metadata chunks is given to the reader as one chunk.)
    const auto sound = wav (2, 16, 300);
    const auto format = find (sound, "fmt ");
    Bytes pair { false, {} };
    pair.add ("JUNK", 4).add (0, 4);
    pair.block.append (static_cast<const char*> (sound.getData()) + format, 8 + (size_t) (juce::uint8) sound[format + 4]);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-chunk-bookkeeping");
    expectReadAs (formats, folder, ".wav", withRepeatedBefore (sound, "data", 1000, pair.block, false), sound);

    const auto hostile = withRepeatedBefore (sound, "data", 300000, pair.block, false); // 4.8 MB
    const auto file = folder.getChildFile ("hostile.wav");
    ASSERT_TRUE (file.replaceWithData (hostile.getData(), hostile.getSize()));
    constexpr size_t bound = 4 << 20;
    std::atomic<size_t> largest { 0 };
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::String whyNot;
    {
        ScopedLargeAllocationHook hook (bound / 4, [&largest] (size_t bytes, bool isFree) {
            if (! isFree && bytes > largest)
                largest = bytes;
        });
        reader = AudioFileCheck::openReader (formats, file, whyNot);
    }
    EXPECT_EQ (reader, nullptr);
    EXPECT_EQ (whyNot, "it holds more than 65536 empty, unknown or overrunning chunks among its other chunks: it is damaged");
    if (ScopedLargeAllocationHook::isAvailable())
    {
        EXPECT_LT (largest.load(), bound) << "a block as large as a part of the file";
    }
}

TEST (AudioFileCheck, ALongRunOfMetadataChunksIsGivenToTheReaderAsOneChunk)
{
    // JUCE's readers read each metadata chunk into strings: a file of 64 MB of empty "Trkn" or "acid" chunks
    // took 10-12 s to open, of AIFF "INST" chunks 13 s (minutes for 2 GB). The product reads no metadata, and
    // no real file holds hundreds of such chunks in a row: a long run of them is given as one chunk the reader
    // steps over. Short runs are read as they are, empty chunks among them as before. An AIFF reader that has
    // the version, the type and the audio stops at such a chunk.
    constexpr int count = 100000;
    const auto sound = wav (2, 16, 300), soundAiff = aiff (2, 16, 300);
    const auto empty = [] (bool bigEndian, const char* id) { return Bytes { bigEndian, {} }.add (id, 4).add (0, 4).block; };
    const auto before = [&] (const juce::MemoryBlock& unit, int n) { return withRepeatedBefore (sound, "data", n, unit, false); };
    // An AIFF file with a version chunk, then the chunks after its audio.
    auto versioned = withRepeatedBefore (soundAiff, "COMM", 1, Bytes { true, {} }.add ("FVER", 4).add (4, 4).add (0xa2805140u, 4).block, true);
    const auto afterTheAudio = [&] (const juce::MemoryBlock& unit) {
        juce::MemoryOutputStream out;
        out << versioned;
        for (int i = 0; i < count; ++i)
            out << unit;
        auto all = out.getMemoryBlock();
        putBigEndian (all, 4, (juce::uint32) all.getSize() - 8, 4);
        return all;
    };
    const struct
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes, sound;
        bool counted;
    } rows[] {
        { "WAV \"Trkn\" chunks", ".wav", before (empty (false, "Trkn"), count), sound, true },
        { "WAV \"acid\" chunks", ".wav", before (empty (false, "acid"), count), sound, true },
        { "WAV \"Trkn\" chunks, each after an empty one", ".wav", before (joined (empty (false, "JUNK"), empty (false, "Trkn")), count), sound, true },
        { "AIFF \"INST\" chunks", ".aiff", withChunksBefore (soundAiff, "SSND", count, "INST", 0, true), soundAiff, true },
        { "AIFF \"basc\" chunks after the audio, with a version", ".aiff", afterTheAudio (empty (true, "basc")), soundAiff, true },
        { "WAV: a short run of a label list, each of its chunks after an empty one", ".wav",
          before (joined (empty (false, "JUNK"), chunkHolding ("LIST", labels (8), false)), 10), sound, false },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-metadata-runs");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = folder.getChildFile (juce::String ("input") + row.extension);
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        std::unique_ptr<juce::AudioFormatReader> reader;
        juce::String whyNot;
        size_t allocations = 0;
        {
            ScopedAllocationCount counted;
            reader = AudioFileCheck::openReader (formats, file, whyNot);
            allocations = counted.getAllocations();
        }
        if (reader == nullptr)
        {
            ADD_FAILURE() << whyNot;
            continue;
        }
        if (ScopedAllocationCount::isAvailable() && row.counted)
        {
            EXPECT_LT (allocations, (size_t) count / 100) << "allocations for each chunk";
        }
        if (! row.counted)
        {
            EXPECT_EQ (reader->metadataValues["NumCueLabels"], "10");
        }
        expectReadAs (formats, folder, row.extension, row.bytes, row.sound);
    }
}

TEST (AudioFileCheck, ChunksAroundTheReadersBufferAndOddChunksAtTheEndReadAsTheSoundFile)
{
    // JUCE's reader reads the file through a buffer of 64 kB, whose first stretch ends at 65536, with the
    // walk's changes laid over it: a chunk header, or a size the walk changes, split there; odd-sized chunks
    // whose pad byte the file may or may not hold at its end.
    const auto sound = wav (2, 16, 20000), soundAiff = aiff (2, 16, 20000);
    const auto repeated = [] (const juce::MemoryBlock& unit, int count) {
        juce::MemoryBlock all;
        for (int i = 0; i < count; ++i)
            all.append (unit.getData(), unit.getSize());
        return all;
    };
    // The chunks put before the chunk `before`, after a JUNK chunk that puts their byte `offset` at `at`.
    const auto placed = [&] (const juce::MemoryBlock& bytes, const char* before, bool bigEndian, const juce::MemoryBlock& chunks, int offset,
                             int at) {
        const auto junk = at - offset - (int) find (bytes, before) - 8;
        EXPECT_TRUE (junk >= 0 && junk % 2 == 0);
        auto all = withRepeatedBefore (bytes, before, 1, joined (chunkHolding ("JUNK", juce::MemoryBlock ((size_t) junk, true), bigEndian), chunks), bigEndian);
        const auto* first = chunks.getSize() > 0 ? static_cast<const char*> (chunks.getData()) : before;
        EXPECT_EQ (std::memcmp (static_cast<const char*> (all.getData()) + at - offset, first, 4), 0);
        return all;
    };
    const auto labels = [&] (juce::uint32 labelLength) {
        return chunkHolding ("LIST", joined (juce::MemoryBlock ("adtl", 4), Bytes { false, {} }.add ("labl", 4).add (labelLength, 4).add (1, 4).add ("cue", 4).block), false);
    };
    struct Row
    {
        juce::String name;
        const char* extension;
        juce::MemoryBlock bytes, sound;
    };
    std::vector<Row> rows;
    for (const int before : { 0, 2, 4, 6, 8 })
    {
        const auto at = 65536 - before;
        const auto name = [before] (const char* what) { return juce::String (what) + ", " + juce::String (before) + " bytes before 65536"; };
        const auto inWav = [&] (const juce::MemoryBlock& chunks, int offset) { return placed (sound, "data", false, chunks, offset, at); };
        const auto inAiff = [&] (const juce::MemoryBlock& chunks, int offset) { return placed (soundAiff, "SSND", true, chunks, offset, at); };
        rows.push_back ({ name ("the WAV audio chunk's header"), ".wav", inWav ({}, 0), sound });
        rows.push_back ({ name ("the WAV audio chunk's header, its sizes left open"), ".wav", testsupport::wavAsWrittenToAPipe (inWav ({}, 0)), sound });
        rows.push_back ({ name ("an empty chunk"), ".wav", inWav (chunkHolding ("JUNK", {}, false), 0), sound });
        rows.push_back ({ name ("a run of 300 small chunks"), ".wav", inWav (repeated (chunkHolding ("pad ", juce::MemoryBlock (2, true), false), 300), 0), sound });
        rows.push_back ({ name ("a label list"), ".wav", inWav (labels (8), 0), sound });
        rows.push_back ({ name ("the size of a label that runs past its list"), ".wav", inWav (labels (1500000000u), 16), sound });
        rows.push_back ({ name ("the AIFF sound chunk's header"), ".aiff", inAiff ({}, 0), soundAiff });
        rows.push_back ({ name ("the AIFF sound chunk's header, its sizes left open"), ".aiff", testsupport::aiffAsWrittenToAPipe (inAiff ({}, 0)),
                          soundAiff });
        rows.push_back ({ name ("a run of 300 empty AIFF chunks"), ".aiff", inAiff (repeated (chunkHolding ("pad ", {}, true), 300), 0), soundAiff });
        rows.push_back ({ name ("an AIFF marker chunk"), ".aiff", inAiff (chunkHolding ("MARK", markers (2, 2), true), 0), soundAiff });
    }

    // The file without its last byte, the outer size saying so or still counting it.
    const auto withoutItsPad = [] (juce::MemoryBlock bytes, bool bigEndian, bool outerSizeToo) {
        bytes.setSize (bytes.getSize() - 1);
        if (outerSizeToo)
            (bigEndian ? putBigEndian : putLittleEndian) (bytes, 4, (juce::uint32) bytes.getSize() - 8, 4);
        return bytes;
    };
    const auto oddWav = withChunkHolding (sound, "odd ", juce::MemoryBlock ("abc", 3), false);
    const auto oddAiff = withChunkHolding (soundAiff, "ANNO", juce::MemoryBlock ("abc", 3), true);
    const auto oddLabel = withChunkHolding (sound, "LIST", joined (juce::MemoryBlock ("adtl", 4), Bytes { false, {} }.add ("labl", 4).add (7, 4).add (1, 4).add ("cue", 3).block), false);
    const auto mono8 = wav (1, 8, 301), mono8Aiff = aiff (1, 8, 301); // audio of an odd size, padded
    for (const bool outerSizeToo : { false, true })
    {
        const juce::String how = outerSizeToo ? ", the outer size without it" : ", the outer size counting it";
        rows.push_back ({ "an odd chunk after the WAV audio without its pad byte" + how, ".wav", withoutItsPad (oddWav, false, outerSizeToo), sound });
        rows.push_back ({ "an odd label list after the WAV audio without its pad byte" + how, ".wav", withoutItsPad (oddLabel, false, outerSizeToo), sound });
        rows.push_back ({ "WAV audio of an odd size without its pad byte" + how, ".wav", withoutItsPad (mono8, false, outerSizeToo), mono8 });
        rows.push_back ({ "an odd chunk after the AIFF audio without its pad byte" + how, ".aiff", withoutItsPad (oddAiff, true, outerSizeToo), soundAiff });
        rows.push_back ({ "AIFF audio of an odd size without its pad byte" + how, ".aiff", withoutItsPad (mono8Aiff, true, outerSizeToo), mono8Aiff });
    }
    rows.push_back ({ "an odd chunk after the WAV audio with its pad byte", ".wav", oddWav, sound });
    rows.push_back ({ "an odd label list after the WAV audio with its pad byte", ".wav", oddLabel, sound });
    rows.push_back ({ "an odd chunk after the AIFF audio with its pad byte", ".aiff", oddAiff, soundAiff });

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-buffer-edges");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        expectReadAs (formats, folder, row.extension, row.bytes, row.sound);
    }
}

namespace
{
/** Truncates a file to `size` bytes, as another program cutting it short would. */
void cutFile (const juce::File& file, juce::int64 size)
{
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) size), 0);
}

/** Where the first FLAC frame begins: its sync code after the stream information. */
size_t firstFlacFrame (const juce::MemoryBlock& bytes)
{
    for (size_t i = 42; i + 1 < bytes.getSize(); ++i)
        if ((juce::uint8) bytes[i] == 0xff && ((juce::uint8) bytes[i + 1] & 0xfe) == 0xf8)
            return i;
    ADD_FAILURE() << "no frame";
    return bytes.getSize();
}
}

TEST (AudioFileCheck, DamageMetWhileReadingFailsTheReadWhereTheAudioStops)
{
    // JUCE's decoders answered each of these with silence and success: a render or analysis went on to the
    // end and called the silence the file's.
    constexpr int frames = 44100;
    const auto sound = flac (2, frames), soundWav = wav (2, 16, frames);
    const auto wavData = find (soundWav, "data") + 8;
    struct Row
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
        std::function<void (const juce::File&)> cutWhileRead; // after the first tenth is read; null: none
        juce::int64 lowest, highest;                           // where the audio may stop, in frames
    };
    auto flipped = sound;
    flipped[sound.getSize() / 2] = (char) (flipped[sound.getSize() / 2] ^ 0x10);
    const Row rows[] {
        { "FLAC cut at 60 %", ".flac", juce::MemoryBlock (sound.getData(), sound.getSize() * 6 / 10), nullptr, frames / 2, frames * 6 / 10 },
        { "FLAC of its header alone", ".flac", juce::MemoryBlock (sound.getData(), firstFlacFrame (sound)), nullptr, 0, 0 },
        { "FLAC with a flipped bit", ".flac", flipped, nullptr, frames * 4 / 10, frames / 2 },
        { "FLAC cut short while it is read", ".flac", sound,
          [&] (const juce::File& f) { cutFile (f, (juce::int64) sound.getSize() / 2); }, frames * 4 / 10, frames / 2 },
        { "WAV cut short while it is read", ".wav", soundWav,
          [&] (const juce::File& f) { cutFile (f, (juce::int64) wavData + 4 * 30001 + 2); }, 30001, 30001 },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-damage");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = folder.getChildFile (juce::String ("input") + row.extension);
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        juce::String whyNot;
        auto reader = AudioFileCheck::openReader (formats, file, whyNot);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, frames) << "the header still announces the whole length";

        // Read on in blocks, as the render and the analysis do, to the block that fails.
        juce::AudioBuffer<float> block (2, 4096);
        juce::int64 position = 0;
        bool failed = false;
        for (; position < frames && ! failed; position += block.getNumSamples())
        {
            if (row.cutWhileRead != nullptr && position == 4096)
                row.cutWhileRead (file);
            failed = ! reader->read (&block, 0, block.getNumSamples(), position, true, true);
            if (failed)
                break;
        }
        ASSERT_TRUE (failed);
        const auto* checked = dynamic_cast<const CheckedAudioReader*> (reader.get());
        ASSERT_NE (checked, nullptr);
        EXPECT_GE (checked->getFailedFrame(), row.lowest);
        EXPECT_LE (checked->getFailedFrame(), row.highest);
        EXPECT_GE (checked->getFailedFrame(), position) << "within the read that failed";
        EXPECT_EQ (CheckedAudioReader::describeReadFailure (*reader, position),
                   "audio stops at " + juce::String ((double) checked->getFailedFrame() / 44100.0, 2) + " s (the file is damaged or was cut short)");
    }
}

TEST (AudioFileCheck, AFileHoldingLessAudioThanItAnnouncesIsRefusedWithTheTimeWhereItsAudioStops)
{
    // A WAV or AIFF file cut short before it was opened was refused without that time; a FLAC of unknown
    // length cut short lost its length (it held "no audio"); an Ogg Vorbis file whose last page claims more
    // than its pages hold was read with silence for the rest, and passed.
    const auto soundWav = wav (2, 16, 44100), soundAiff = aiff (1, 24, 44100);
    const auto wavData = find (soundWav, "data") + 8, aiffData = find (soundAiff, "SSND") + 16;
    const auto pipeFlac = testsupport::withFlacLengthLeftOpen (flac (2, 44100));
    auto flippedPipeFlac = pipeFlac;
    flippedPipeFlac[pipeFlac.getSize() / 2] = (char) (flippedPipeFlac[pipeFlac.getSize() / 2] ^ 0x10);
    auto flacClaimingAnHour = flac (1, 300);
    putBigEndian (flacClaimingAnHour, 22, 44100u * 3600u, 4);
    struct Row
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
        double earliest, latest; // seconds where the audio may be said to stop
    };
    const Row rows[] {
        { "WAV cut in frame 30001", ".wav", juce::MemoryBlock (soundWav.getData(), wavData + 4 * 30001 + 2), 30001 / 44100.0, 30001 / 44100.0 },
        { "AIFF cut in frame 20000", ".aiff", juce::MemoryBlock (soundAiff.getData(), aiffData + 3 * 20000 + 1), 20000 / 44100.0,
          20000 / 44100.0 },
        { "AIFF of its header alone", ".aiff", juce::MemoryBlock (soundAiff.getData(), aiffData), 0.0, 0.0 },
        { "FLAC of unknown length cut at 60 %", ".flac", juce::MemoryBlock (pipeFlac.getData(), pipeFlac.getSize() * 6 / 10), 0.5, 0.6 },
        // Its frames are walked to measure it, up to the damage.
        { "FLAC of unknown length with a flipped bit", ".flac", flippedPipeFlac, 0.4, 0.5 },
        { "FLAC claiming an hour", ".flac", flacClaimingAnHour, 0.0, 300 / 44100.0 },
        { "Ogg Vorbis whose last page claims ten times its length", ".ogg", testsupport::withLastGranuleTimes (ogg (2, 80000), 10), 10.0, 10.2 },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-short");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = folder.getChildFile (juce::String ("input") + row.extension);
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        juce::String whyNot;
        const auto reader = AudioFileCheck::openReader (formats, file, whyNot);
        ASSERT_NE (reader, nullptr) << whyNot;
        const auto why = AudioFileCheck::check (*reader, file);
        EXPECT_TRUE (why.startsWith ("its audio stops at ") && why.endsWith (" s (the file is damaged or was cut short)")) << why;
        const auto seconds = why.fromFirstOccurrenceOf ("audio stops at ", false, false).getDoubleValue();
        EXPECT_GE (seconds, row.earliest - 0.005) << why;
        EXPECT_LE (seconds, row.latest + 0.005) << why;
    }
}

TEST (AudioFileCheck, AnOggVorbisFileWhosePagesClaimOtherAudioThanTheyHoldIsRefusedWhereItsAudioIsRead)
{
    // JUCE's reader takes the length from the stream's last page anywhere in the file and seeks wherever a
    // page's claim disagrees with its own position: each of these passed, and read as a minute and a half
    // of silence after its audio, or its audio repeated or skipped after the wrong page; the file of no
    // audio was refused as stopping at a time taken from its claims. Later they were refused as stopping where
    // the packets' audio ends, though the reader's audio parts from the stream's at the first page that claims
    // other frames (a page cut out, its sequence numbers closed up: 8.29 s where the gap is at 3.42 s).
    const auto sound = ogg (2, 80000); // 10 s at 8 kHz
    juce::MemoryBlock copy (sound);
    const auto pages = testsupport::oggPages (copy);
    const auto n = pages.size();
    ASSERT_GE (n, 8u);
    // Where the reader's audio stops: at the end of the page before the first one that is wrong.
    const auto stopsAfter = [&pages] (size_t page) {
        return "its audio stops at " + juce::String ((double) ogg_page_granulepos (&pages[page]) / 8000.0, 2) + " s";
    };
    const auto streamLength = 80000 * 10;
    using Granule = std::function<juce::int64 (size_t, size_t, juce::int64)>;
    const auto middle = [] (juce::int64 claim) -> Granule {
        return [claim] (size_t i, size_t count, juce::int64 g) { return i == count / 2 ? (claim < 0 ? g * -claim : claim) : g; };
    };
    struct Row
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::String said;
    };
    const Row rows[] {
        // Its packets are all read: their audio stops at their end.
        { "a page after its last page claiming ten times its audio", testsupport::withAPageAfterTheLastClaiming (sound, 10), stopsAfter (n - 1) },
        { "its last two pages claiming ten times its length",
          testsupport::withGranules (sound, [&] (size_t i, size_t count, juce::int64 g) { return i + 2 >= count ? (juce::int64) streamLength : g; }),
          stopsAfter (n - 3) },
        { "its last three pages shifted by 5 s",
          testsupport::withGranules (sound, [] (size_t i, size_t count, juce::int64 g) { return i + 3 >= count ? g + 40000 : g; }), stopsAfter (n - 4) },
        { "a page in the middle claiming ten times its frames", testsupport::withGranules (sound, middle (-10)), stopsAfter (n / 2 - 1) },
        { "a page in the middle claiming none", testsupport::withGranules (sound, middle (0)), stopsAfter (n / 2 - 1) },
        { "a page in the middle left out, the sequence numbers closed up", testsupport::withAPageLeftOutUnnumbered (sound, n / 2),
          stopsAfter (n / 2 - 1) },
        { "its headers and packets of no audio claiming a minute", testsupport::vorbisHeadersWithoutAudio (sound, 8000 * 60),
          "the file holds no audio: its pages claim audio that they do not hold" },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-claims");
    const auto soundFile = folder.getChildFile ("sound.ogg");
    ASSERT_TRUE (soundFile.replaceWithData (sound.getData(), sound.getSize()));
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = folder.getChildFile ("input.ogg");
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        juce::String whyNot;
        const auto reader = AudioFileCheck::openReader (formats, file, whyNot);
        ASSERT_NE (reader, nullptr) << "JUCE's reader takes it";
        const auto why = AudioFileCheck::check (*reader, file);
        EXPECT_TRUE (why.startsWith (row.said)) << why;

        // Up to that time (said to 10 ms) the reader reads the stream's own audio.
        const auto frames = (int) std::lround (why.fromFirstOccurrenceOf ("audio stops at ", false, false).getDoubleValue() * 8000.0) - 40;
        if (frames <= 0)
            continue;
        std::unique_ptr<juce::AudioFormatReader> expected (formats.createReaderFor (soundFile));
        ASSERT_NE (expected, nullptr);
        ASSERT_NO_FATAL_FAILURE (expectSameAudio (*reader, *expected, frames));
    }
}

TEST (AudioFileCheck, AChainOfOggStreamsThatRepeatsASerialNumberIsRefusedWhereTheEarlierStreamEnds)
{
    // JUCE's reader takes a stream of an earlier one's serial number for more of that one: `cat a.ogg a.ogg`
    // read as its first half, with exit code 0 from a render.
    const auto a = ogg (2, 24000), b = ogg (2, 16000); // 3 s and 2 s at 8 kHz, of serial numbers of their own
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
        double stopsAt;
    } rows[] {
        { "a a", joined (a, a), 3.0 },
        { "a b a", joined (joined (a, b), a), 3.0 },
        { "a a b", joined (joined (a, a), b), 3.0 },
        { "a b b", joined (joined (a, b), b), 5.0 },
    };
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto file = testsupport::makeTemporaryFolder ("audio-serials").getChildFile ("chain.ogg");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        juce::String whyNot;
        const auto reader = AudioFileCheck::openReader (formats, file, whyNot);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (AudioFileCheck::check (*reader, file),
                   "its audio stops at " + juce::String (row.stopsAt, 2) + " s (the file is damaged or was cut short)");
    }
}

TEST (AudioFileCheck, AFlacOfUnknownLengthOrFollowedByATagReadsAsTheSameStreamWithItsLength)
{
    // Its length, counted from the frames, was read again as 0 from the stream information: it held "no audio".
    // A tag after a stream whose length is written is no longer cut off before it is read, but never read.
    constexpr int frames = 50000;
    const auto sound = flac (2, frames);
    const auto folder = testsupport::makeTemporaryFolder ("audio-open-length");
    const auto known = folder.getChildFile ("known.flac");
    ASSERT_TRUE (known.replaceWithData (sound.getData(), sound.getSize()));
    const auto openBytes = testsupport::withFlacLengthLeftOpen (sound);
    const std::pair<const char*, juce::MemoryBlock> rows[] { { "of unknown length", openBytes },
                                                             { "of unknown length, with a tag", testsupport::withId3v1Tag (openBytes) },
                                                             { "with a tag", testsupport::withId3v1Tag (sound) } };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& [name, bytes] : rows)
    {
        SCOPED_TRACE (name);
        const auto file = folder.getChildFile ("other.flac");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        juce::String whyNot;
        const auto expected = AudioFileCheck::openReader (formats, known, whyNot);
        const auto reader = AudioFileCheck::openReader (formats, file, whyNot);
        ASSERT_NE (expected, nullptr);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->lengthInSamples, frames);
        EXPECT_EQ (AudioFileCheck::check (*reader, file), "");

        // On from the start, as a render reads, and out of order, which seeks (to the last frame too).
        for (const juce::int64 start : { 0, 1000, 4096, 40000, 1500, 49000, 20000, 48000 })
        {
            SCOPED_TRACE (start);
            ASSERT_NO_FATAL_FAILURE (expectSameAudio (*reader, *expected, 1000, start));
        }
    }
}

namespace
{
/** The stream information of a FLAC stream, then `bytes`. */
juce::MemoryBlock flacHeaderThen (std::initializer_list<juce::uint8> pattern, size_t bytes)
{
    auto stream = testsupport::denseFlacOfUnknownLength (44100, 1, 1);
    stream.setSize (42);
    for (size_t i = 0; i < bytes; i += pattern.size())
        stream.append (pattern.begin(), pattern.size());
    return stream;
}
}

TEST (AudioFileCheck, AFlacOfUnknownLengthTakesItsLengthFromItsFramesInOrder)
{
    // An 8 MB file of 184 hours had its frames decoded, all of them, to count them as it was opened: 36 s before
    // a render could say that it would not fit on its disk. They are walked without being decoded: opening
    // costs less than decoding a fiftieth of them (in this thread's processor time).
    constexpr int blockSize = 65535, frames = 24230; // ten hours in 340 KB
    const auto dense = testsupport::denseFlacOfUnknownLength (44100, 1, frames);
    const auto cpu = [] {
        timespec t {};
        clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
        return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
    };
    const auto openedFrom = cpu();
    const auto reader = FlacFileReader::open (std::make_unique<juce::MemoryInputStream> (dense, false));
    const auto opened = cpu() - openedFrom;
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->lengthInSamples, (juce::int64) frames * blockSize);
    EXPECT_EQ (reader->getFailedFrame(), -1);
    juce::AudioBuffer<float> block (1, blockSize);
    const auto decodedFrom = cpu();
    for (int i = 0; i < frames / 50; ++i)
        ASSERT_TRUE (reader->read (&block, 0, blockSize, (juce::int64) i * blockSize, true, true));
    EXPECT_LT (opened, cpu() - decodedFrom) << "its frames were decoded to be measured";

    // Its frames in the order libFLAC reads them to the end give the length, where the positions their headers
    // tell follow one another from the first frame's, whatever that is (a stream cut at its start). Its audio
    // stops where that order breaks (two streams one after the other, frames numbered back or on: their last
    // frames' positions were taken for its length, read short without a word), at damage, or where its last
    // frame is cut short; bytes after the last whole frame that begin no frame are none of the stream (zeros
    // after it were taken for damage).
    constexpr int few = 40;
    const auto sound = testsupport::denseFlacOfUnknownLength (44100, 1, few);
    const auto silence = [] (juce::uint32, int) { return std::vector<juce::uint8> { 0, 0, 0 }; };
    const auto numbered = [&] (std::function<juce::uint32 (juce::uint32)> numberOf) {
        return testsupport::handWrittenFlac (44100, 1, blockSize, few, blockSize, false, silence, numberOf);
    };
    auto withDamagedFrames = testsupport::handWrittenFlac (44100, 1, blockSize, few + 5, blockSize, false, silence, {}, few);
    auto withFalseSyncCodes = sound, withZeros = sound;
    for (int i = 0; i < 300; ++i)
        withFalseSyncCodes.append ("\xff\xf8\x69\x08\x00\xff\xf9\x7c", 8);
    withZeros.setSize (sound.getSize() + 100000, true);
    struct Row
    {
        const char* name;
        juce::MemoryBlock bytes;
        juce::int64 length, stopsAt; // -1: it does not stop
    };
    const juce::int64 whole = (juce::int64) few * blockSize;
    const Row rows[] {
        { "sound", sound, whole, -1 },
        { "of frames numbered from a later position", numbered ([] (juce::uint32 i) { return i + 7; }), whole, -1 },
        { "followed by another stream", joined (sound, testsupport::denseFlacOfUnknownLength (44100, 1, 10)), whole, whole },
        { "its last two frames numbered back", numbered ([] (juce::uint32 i) { return i + 2 >= few ? i - 20 : i; }), whole - 2 * blockSize,
          whole - 2 * blockSize },
        { "its last two frames numbered on", numbered ([] (juce::uint32 i) { return i + 2 >= few ? i + 20 : i; }), whole - 2 * blockSize,
          whole - 2 * blockSize },
        { "its last frame claiming a position of 2^31 frames", numbered ([] (juce::uint32 i) { return i + 1 == few ? 0x7fffffffu : i; }),
          whole - blockSize, whole - blockSize },
        { "its last frame claiming the position of the one before", numbered ([] (juce::uint32 i) { return i + 1 == few ? i - 1 : i; }),
          whole - blockSize, whole - blockSize },
        { "followed by frames that fail their checksum", withDamagedFrames, whole, whole },
        { "followed by false sync codes", withFalseSyncCodes, whole, whole },
        { "followed by an ID3v1 tag", testsupport::withId3v1Tag (sound), whole, -1 },
        { "followed by zeros", withZeros, whole, -1 },
        { "cut in its last frame", juce::MemoryBlock (sound.getData(), sound.getSize() - 3), whole - blockSize, whole - blockSize },
        { "of sync codes alone", flacHeaderThen ({ 0xff, 0xf8 }, 100000), 0, 0 },
        { "of frame headers alone", flacHeaderThen ({ 0xff, 0xf8, 0x70, 0x00, 0x00, 0xff, 0xfe, 0x6b }, 100000), 0, 0 },
        { "of its stream information alone", flacHeaderThen ({}, 0), 0, -1 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto r = FlacFileReader::open (std::make_unique<juce::MemoryInputStream> (row.bytes, false));
        ASSERT_NE (r, nullptr);
        EXPECT_EQ (r->lengthInSamples, row.length);
        EXPECT_EQ (r->getFailedFrame(), row.stopsAt);
        // Read to the end, in frames; in order, where nothing stops it.
        juce::int64 position = 0;
        for (; position < r->lengthInSamples && r->read (&block, 0, blockSize, position, true, true); position += blockSize)
        {
        }
        EXPECT_EQ (position, row.stopsAt < 0 ? row.length : row.stopsAt);
    }
}

TEST (AudioFileCheck, AFlacIsReadFromItsFirstFrameWhateverPositionItTells)
{
    // A stream cut at its start without decoding (`ffmpeg -ss 0.5 -i a.flac -c copy b.flac`) keeps the length
    // its header announced and its frames' positions, the first a later one: it was refused as stopping at
    // 0.00 s where libFLAC reads its 2.58 s. Its length is what the header announces after that frame.
    constexpr int blockSize = 4096, cutFrames = 3, frames = 10, lastBlockSize = 1000;
    const auto toneFrom = [] (juce::uint32 first, int count) {
        return testsupport::handWrittenFlac (44100, 2, blockSize, count, lastBlockSize, true, [first, count] (juce::uint32 index, int channel) {
            const auto number = first + index;
            const auto size = (int) index + 1 == count ? lastBlockSize : blockSize;
            std::vector<juce::uint8> subframe { 0x02 }; // verbatim, 16 bits big-endian
            for (int i = 0; i < size; ++i)
            {
                const auto sample = (juce::uint16) (juce::int16) std::lround (12000.0 * std::sin (0.03 * (channel + 1) * ((int) number * blockSize + i)));
                subframe.insert (subframe.end(), { (juce::uint8) (sample >> 8), (juce::uint8) (sample & 0xff) });
            }
            return subframe;
        }, [first] (juce::uint32 index) { return first + index; });
    };
    const auto full = toneFrom (0, frames);
    auto cut = toneFrom (cutFrames, frames - cutFrames);
    // The length the whole stream's header announced (36 bits after the rate, channels and sample size).
    const auto announced = (juce::uint64) blockSize * (frames - 1) + lastBlockSize;
    for (int i = 0; i < 5; ++i)
        cut[(size_t) (21 + i)] = (char) ((i == 0 ? ((juce::uint8) cut[21] & 0xf0) | ((announced >> 32) & 0x0f) : (announced >> (8 * (4 - i))) & 0xff));
    const std::pair<const char*, juce::MemoryBlock> rows[] { { "its length announced", cut },
                                                             { "its length left open", testsupport::withFlacLengthLeftOpen (cut) } };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-cut-start");
    const auto fullFile = folder.getChildFile ("full.flac");
    ASSERT_TRUE (fullFile.replaceWithData (full.getData(), full.getSize()));
    juce::String whyNot;
    const auto expected = AudioFileCheck::openReader (formats, fullFile, whyNot);
    ASSERT_NE (expected, nullptr) << whyNot;
    const auto skipped = (juce::int64) cutFrames * blockSize, length = expected->lengthInSamples - skipped;
    for (const auto& [name, bytes] : rows)
    {
        SCOPED_TRACE (name);
        const auto file = folder.getChildFile ("cut.flac");
        ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
        const auto reader = AudioFileCheck::openReader (formats, file, whyNot);
        ASSERT_NE (reader, nullptr) << whyNot;
        EXPECT_EQ (AudioFileCheck::check (*reader, file), "");
        ASSERT_EQ (reader->lengthInSamples, length);

        // On from the start, as a render reads, and out of order, which seeks (to its last frame too): the
        // whole stream's audio from the cut on.
        for (const juce::int64 start : { (juce::int64) 0, (juce::int64) 5000, length - 1500, (juce::int64) 100, (juce::int64) 9000 })
        {
            SCOPED_TRACE (start);
            juce::AudioBuffer<float> audio (2, 1000), wanted (2, 1000);
            ASSERT_TRUE (reader->read (&audio, 0, 1000, start, true, true));
            ASSERT_TRUE (expected->read (&wanted, 0, 1000, start + skipped, true, true));
            for (int ch = 0; ch < 2; ++ch)
                EXPECT_EQ (std::memcmp (audio.getReadPointer (ch), wanted.getReadPointer (ch), sizeof (float) * 1000), 0);
        }
    }
}

TEST (AudioFileCheck, AFlacOfUnknownLengthHasItsFramesWalkedUntilAStopOrPastTheLongestLength)
{
    // Five hours in a few hundred kilobytes, whose last 3000 frames fail their checksum. Nothing ended a count
    // of such frames as they were opened (an 8 MB file of them took minutes).
    constexpr int blockSize = 65535, frames = 12115, damaged = 3000;
    const auto bytes = testsupport::denseFlacOfUnknownLength (44100, 1, frames, damaged);
    const auto file = testsupport::makeTemporaryFolder ("audio-count").getChildFile ("piped.flac");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String whyNot;

    // Asked between frames, and the walk ends once it says stop.
    constexpr int stopAt = 5000;
    int asked = 0;
    EXPECT_EQ (AudioFileCheck::openReader (formats, file, whyNot, [&asked] { return asked == stopAt || ++asked == stopAt; }), nullptr);
    EXPECT_EQ (asked, stopAt);
    EXPECT_EQ (whyNot, "");

    const auto tenMinutes = AudioFileCheck::openReader (formats, file, whyNot, {}, 600.0);
    ASSERT_NE (tenMinutes, nullptr);
    EXPECT_GT (tenMinutes->lengthInSamples, 600 * 44100) << "longer than the longest length";
    EXPECT_LE (tenMinutes->lengthInSamples, 600 * 44100 + blockSize) << "walked no further than one frame past it";

    // Walked up to the damage, where its audio stops.
    const auto whole = AudioFileCheck::openReader (formats, file, whyNot);
    ASSERT_NE (whole, nullptr);
    EXPECT_EQ (whole->lengthInSamples, (juce::int64) (frames - damaged) * blockSize);
    EXPECT_EQ (AudioFileCheck::check (*whole, file),
               "its audio stops at " + juce::String ((double) (frames - damaged) * blockSize / 44100.0, 2) + " s (the file is damaged or was cut short)");
}

TEST (AudioFileCheck, AFileAStreamingWriterLeftItsSizesOpenInReadsAsTheSameFileWithThem)
{
    // Each was refused: the WAV as stopping where its bytes end (its sizes claim 4 GB), the AIFF as no audio
    // file or as holding no audio, the FLAC as stopping at its last frame (its count took the tag for damage).
    constexpr int frames = 30000;
    const auto soundWav = wav (2, 16, frames), soundAiff = aiff (2, 24, frames), soundFlac = flac (2, frames);
    const auto pipedFlac = testsupport::withFlacLengthLeftOpen (soundFlac);
    struct Row
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock sound, open;
    };
    const Row rows[] {
        { "WAV with sizes of 0xFFFFFFFF", ".wav", soundWav, testsupport::wavAsWrittenToAPipe (soundWav) },
        { "AIFF with sizes of 0", ".aiff", soundAiff, testsupport::aiffAsWrittenToAPipe (soundAiff) },
        { "AIFF with sizes of 0 but its header's", ".aiff", soundAiff, testsupport::aiffAsWrittenToAPipe (soundAiff, true) },
        { "FLAC of unknown length followed by an ID3v1 tag", ".flac", soundFlac, testsupport::withId3v1Tag (pipedFlac) },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-piped");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto sound = folder.getChildFile (juce::String ("sound") + row.extension), open = folder.getChildFile (juce::String ("open") + row.extension);
        ASSERT_TRUE (sound.replaceWithData (row.sound.getData(), row.sound.getSize()));
        ASSERT_TRUE (open.replaceWithData (row.open.getData(), row.open.getSize()));
        juce::String whyNot;
        const auto expected = AudioFileCheck::openReader (formats, sound, whyNot);
        const auto reader = AudioFileCheck::openReader (formats, open, whyNot);
        ASSERT_NE (expected, nullptr);
        EXPECT_NE (reader, nullptr) << whyNot;
        if (reader == nullptr)
            continue;
        EXPECT_EQ (AudioFileCheck::check (*reader, open), "");
        EXPECT_EQ (reader->lengthInSamples, frames);
        if (reader->lengthInSamples != frames)
            continue;
        ASSERT_NO_FATAL_FAILURE (expectSameAudio (*reader, *expected, frames));
    }

    // Cut short, each is still refused where its audio stops: sizes that are real claim too much, and a
    // stream of unknown length ends in a frame cut short before the tag.
    const auto cut = [] (const juce::MemoryBlock& b, size_t bytesLeftOut) { return juce::MemoryBlock (b.getData(), b.getSize() - bytesLeftOut); };
    const struct
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
    } cutRows[] {
        { "WAV cut short", ".wav", cut (soundWav, 4000) },
        { "AIFF cut short", ".aiff", cut (soundAiff, 6000) },
        { "FLAC of unknown length cut short, followed by an ID3v1 tag", ".flac", testsupport::withId3v1Tag (cut (pipedFlac, 100)) },
    };
    for (const auto& row : cutRows)
    {
        SCOPED_TRACE (row.name);
        const auto file = folder.getChildFile (juce::String ("cut") + row.extension);
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        juce::String whyNot;
        const auto reader = AudioFileCheck::openReader (formats, file, whyNot);
        ASSERT_NE (reader, nullptr);
        EXPECT_TRUE (AudioFileCheck::check (*reader, file).startsWith ("its audio stops at 0.6")) << AudioFileCheck::check (*reader, file);
    }
}

INSTANTIATE_TEST_SUITE_P (Files, AudioFileCheckCases, ::testing::ValuesIn (cases),
                          [] (const ::testing::TestParamInfo<Case>& param)
                          {
                              return juce::String (param.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString();
                          });

namespace
{
/** Read calls this thread has made so far, or -1 where the system does not count them. */
juce::int64 readCallsOfThisThread() { return testsupport::inputCounted ("syscr:"); }
}

TEST (AudioFileCheck, AnEntryOfALabelListThatRunsPastTheListIsReadUpToTheListsEnd)
{
    // JUCE's WAV reader reads a label's, a note's or a text's text by the size its entry gives: one that runs
    // past its list read on through the chunks after it, up to the end of the file, into memory (the 100 MB of
    // audio after a label claiming 1.5 GB took 214 MB). Given as ending where the list does, its file reads as
    // with a sound list, whatever the size (a label of 3 GB was refused), also where the list ends inside the
    // entry's header at the end of the file. One whose size lies in a chunk after the list is refused.
    const auto sound = wav (2, 16, 1000000); // 4 MB
    const auto entry = [] (const char* type, juce::uint32 length) {
        Bytes b { false, {} };
        b.add (type, 4).add (length, 4).add (1, 4);
        if (std::strcmp (type, "ltxt") == 0)
            b.add (1000, 4).add ("rgn ", 4).add (0, 2).add (0, 2).add (0, 2).add (0, 2);
        b.add ("cue", 4);
        return b.block;
    };
    const auto listOf = [] (const juce::MemoryBlock& entries) { return joined (juce::MemoryBlock ("adtl", 4), entries); };
    const auto before = [&] (const juce::MemoryBlock& entries) {
        Bytes list { false, {} };
        list.add ("LIST", 4).add ((juce::uint32) entries.getSize() + 4, 4).add ("adtl", 4);
        list.block.append (entries.getData(), entries.getSize());
        return withRepeatedBefore (sound, "data", 1, list.block, false);
    };
    const auto after = [&] (const juce::MemoryBlock& entries) { return withChunkHolding (sound, "LIST", listOf (entries), false); };
    // A list that begins before the end the RIFF size gives, which the reader reads whole, 4 MB after it.
    auto pastTheRiffEnd = after (entry ("labl", 1500000000u));
    putLittleEndian (pastTheRiffEnd, 4, (juce::uint32) find (pastTheRiffEnd, "LIST", true) + 12 - 8, 4);
    pastTheRiffEnd.append (juce::MemoryBlock (4000000, true).getData(), 4000000);
    // A list that claims "adtl" and a label's type, the file ending 6 bytes later.
    auto headerAtTheEnd = withChunkHolding (sound, "LIST", juce::MemoryBlock ("adtllabl", 8), false);
    headerAtTheEnd.append ("\x08\0\0\0\x01\0", 6);
    putLittleEndian (headerAtTheEnd, 4, (juce::uint32) headerAtTheEnd.getSize() - 8, 4);
    const struct
    {
        const char* name;
        juce::MemoryBlock bytes;
    } rows[] {
        { "a label claiming 1.5 GB before the audio", before (entry ("labl", 1500000000u)) },
        { "a note claiming 1.5 GB before the audio", before (entry ("note", 1500000000u)) },
        { "a text claiming 1.5 GB before the audio", before (entry ("ltxt", 1500000000u)) },
        { "a label after a sound one, claiming 4 MB before the audio", before (joined (entry ("labl", 8), entry ("labl", 4000000u))) },
        { "a label claiming 3 GB after the audio", after (entry ("labl", 3000000000u)) },
        { "a label claiming 1.5 GB in a list across the end the RIFF size gives", pastTheRiffEnd },
        { "a list ending inside its label's header at the end of the file", headerAtTheEnd },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-label-past-list");
    const auto file = folder.getChildFile ("labels.wav");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        const auto readBefore = testsupport::inputCounted ("rchar:");
        juce::String whyNot;
        ASSERT_NE (AudioFileCheck::openReader (formats, file, whyNot), nullptr) << whyNot;
        if (readBefore >= 0)
        {
            EXPECT_LT (testsupport::inputCounted ("rchar:") - readBefore, 1 << 20) << "the audio read as the entry's text";
        }
        expectReadAs (formats, folder, ".wav", row.bytes, sound);
    }

    // A list that ends inside its label's header with chunks after it: the reader would take the label's size
    // from them, and go on walking from inside the label.
    auto sizeInTheNextChunk = before (entry ("labl", 8));
    putLittleEndian (sizeInTheNextChunk, find (sizeInTheNextChunk, "LIST") + 4, 8, 4); // "adtl" and the label's type
    ASSERT_TRUE (file.replaceWithData (sizeInTheNextChunk.getData(), sizeInTheNextChunk.getSize()));
    juce::String whyNot;
    EXPECT_EQ (AudioFileCheck::openReader (formats, file, whyNot), nullptr);
    EXPECT_EQ (whyNot, "its \"LIST\" chunk holds a \"labl\" entry that runs past the list: it is damaged");
}

TEST (AudioFileCheck, AFileOfManyChunksIsWalkedOnceThroughABufferAndItsOpenEndsAtOnceAtAStop)
{
    // A file of 400 MB of empty chunks before its audio took 94 s to open: its chunk headers were walked five
    // times (twice by the checks of its header, twice to find open sizes, once by JUCE's reader), each with a
    // seek and a read, and nothing asked for a stop meanwhile (Ctrl-C was answered minutes later). Here
    // chunks JUCE's reader steps over, then metadata chunks it would read, each run long.
    constexpr int skipped = 100000, read = 5000;
    const struct
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
    } rows[] {
        { "WAV", ".wav", withChunksBefore (withChunksBefore (wav (2, 16, 300), "data", skipped, "pad ", 2, false), "data", read, "Trkn", 0, false) },
        { "AIFF", ".aiff", withChunksBefore (withChunksBefore (aiff (2, 16, 300), "SSND", skipped, "pad ", 0, true), "SSND", read, "COMT", 2, true) },
    };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-chunks");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto file = folder.getChildFile (juce::String ("input") + row.extension);
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));

        // Every request to stop asked while it opens, and the reads that took.
        juce::String whyNot;
        int asked = 0;
        const auto readsBefore = readCallsOfThisThread();
        auto reader = AudioFileCheck::openReader (formats, file, whyNot, [&asked] { return ++asked < 0; });
        const auto reads = readCallsOfThisThread() - readsBefore;
        ASSERT_NE (reader, nullptr) << whyNot;
        EXPECT_EQ (reader->lengthInSamples, 300);
        EXPECT_EQ (AudioFileCheck::check (*reader, file), "");
        if (readsBefore >= 0)
        {
            EXPECT_LT (reads, (skipped + read) / 100) << "a read of its own for each chunk header";
        }
        ASSERT_GT (asked, 10) << "asked while the chunks are walked and while JUCE's reader reads them";

        // A stop that comes at any of those ends the open there.
        for (const int stopAt : { 1, 5, asked / 2, asked - 1, asked })
        {
            SCOPED_TRACE (stopAt);
            int askedNow = 0;
            EXPECT_EQ (AudioFileCheck::openReader (formats, file, whyNot, [&askedNow, stopAt] { return ++askedNow >= stopAt; }), nullptr);
            EXPECT_EQ (whyNot, "");
            EXPECT_LE (askedNow, stopAt + 1) << "the open went on after the stop";
        }
    }
}

namespace
{
/** A WAV or AIFF file of size bytes, its audio beginning right after header. */
struct LargeFile
{
    const char* name;
    const char* extension;
    juce::int64 size;
    Bytes header;
    int bytesPerFrame; // 8: 32-bit float stereo; 4: 16-bit stereo; 1: 8-bit mono (AIFF)
    double rate;
};

/** Writes the file sparse (it takes no disk but its header and last frame) and reads its last frame, which is
    full scale down on the left and half scale up on the right (a mono file's, full scale down), after a
    frame of silence. */
void expectReadToItsLastFrame (juce::AudioFormatManager& formats, const juce::File& folder, const LargeFile& row)
{
    SCOPED_TRACE (row.name);
    const auto file = folder.getChildFile (juce::String ("long") + row.extension);
    const auto audio = (juce::int64) row.header.block.getSize();
    const auto frames = (row.size - audio) / row.bytesPerFrame;
    Bytes last { row.header.bigEndian, {} };
    if (row.bytesPerFrame == 8)
        last.add (0xbf800000u, 4).add (0x3f000000u, 4);
    else if (row.bytesPerFrame == 4)
        last.add (0x8000, 2).add (0x4000, 2);
    else
        last.add (0x80, 1);
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk() && out.write (row.header.block.getData(), row.header.block.getSize()));
        ASSERT_TRUE (out.setPosition (audio + (frames - 1) * row.bytesPerFrame));
        ASSERT_TRUE (out.write (last.block.getData(), last.block.getSize()));
    }
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) row.size), 0);

    juce::String whyNot;
    const auto reader = AudioFileCheck::openReader (formats, file, whyNot);
    ASSERT_NE (reader, nullptr) << whyNot;
    EXPECT_EQ (reader->lengthInSamples, frames);
    EXPECT_NEAR ((double) reader->lengthInSamples / reader->sampleRate, (double) frames / row.rate, 1e-9);
    EXPECT_EQ (AudioFileCheck::check (*reader, file), "");
    juce::AudioBuffer<float> end (2, 2);
    ASSERT_TRUE (reader->read (&end, 0, 2, frames - 2, true, true));
    EXPECT_EQ (end.getSample (0, 1), -1.0f);
    EXPECT_EQ (end.getSample (1, 1), row.bytesPerFrame == 1 ? -1.0f : 0.5f);
    EXPECT_EQ (end.getSample (0, 0), 0.0f);
    file.deleteFile();
}
}

TEST (AudioFileCheck, AFileWhoseOpenSizesGrewPast4GBReadsToItsEnd)
{
    // A streaming writer's sizes, open, say nothing past 4 GB: this WAV (32-bit float stereo at 192 kHz,
    // 3255 s) read as 2796 s, its data size 0xFFFFFFFF, without a word; the AIFF was no audio file at all.
    LargeFile rows[] { { "WAV, its sizes 0xFFFFFFFF", ".wav", 5000000000, { false, {} }, 8, 192000.0 },
                       { "AIFF, its sizes 0", ".aiff", 4500000000, { true, {} }, 4, 44100.0 } };
    rows[0].header.add ("RIFF", 4).add (0xffffffffu, 4).add ("WAVE", 4).add ("fmt ", 4).add (16, 4).add (3, 2).add (2, 2);
    rows[0].header.add (192000, 4).add (192000 * 8, 4).add (8, 2).add (32, 2).add ("data", 4).add (0xffffffffu, 4);
    rows[1].header.add ("FORM", 4).add (0, 4).add ("AIFF", 4).add ("COMM", 4).add (18, 4).add (2, 2).add (0, 4).add (16, 2);
    rows[1].header.add (0x400eac44, 4).add (0, 4).add (0, 2).add ("SSND", 4).add (0, 4).add (0, 4).add (0, 4);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-past-4gb");
    for (const auto& row : rows)
        expectReadToItsLastFrame (formats, folder, row);
}

TEST (AudioFileCheck, AFileOf2GBOrMoreWithItsSizesReadsToItsLastFrame)
{
    // JUCE's AIFF reader takes the FORM size and the frame count as signed: ffmpeg's AIFF of 12200 s of
    // 44.1 kHz stereo 16-bit (538020000 frames, 2.15 GB) was "not a readable audio file", and an 8-bit mono
    // one of more than 2^31 frames held "no audio". WAV sizes are unsigned up to 4 GB.
    const auto aiff = [] (juce::uint32 frames, int channels, int bits) {
        const auto bytes = (juce::int64) frames * channels * bits / 8;
        Bytes b { true, {} };
        b.add ("FORM", 4).add ((juce::uint32) (46 + bytes), 4).add ("AIFF", 4).add ("COMM", 4).add (18, 4).add ((juce::uint32) channels, 2);
        b.add (frames, 4).add ((juce::uint32) bits, 2).add (0x400eac44, 4).add (0, 4).add (0, 2);
        b.add ("SSND", 4).add ((juce::uint32) (8 + bytes), 4).add (0, 4).add (0, 4);
        return LargeFile { "", ".aiff", 54 + bytes, b, channels * bits / 8, 44100.0 };
    };
    const auto wav = [] (juce::uint32 dataBytes, int format, int bits, double rate) {
        Bytes b { false, {} };
        b.add ("RIFF", 4).add (dataBytes + 36, 4).add ("WAVE", 4).add ("fmt ", 4).add (16, 4).add ((juce::uint32) format, 2).add (2, 2);
        b.add ((juce::uint32) rate, 4).add ((juce::uint32) rate * (juce::uint32) bits / 4, 4).add ((juce::uint32) bits / 4, 2).add ((juce::uint32) bits, 2);
        b.add ("data", 4).add (dataBytes, 4);
        return LargeFile { "", ".wav", 44 + (juce::int64) dataBytes, b, bits / 4, rate };
    };
    LargeFile rows[] { aiff (538020000u, 2, 16), aiff (3000000000u, 1, 8), wav (538020000u * 4, 1, 16, 44100.0), wav (0xffffffd8u, 3, 32, 192000.0) };
    rows[0].name = "AIFF of 12200 s, 2.15 GB";
    rows[1].name = "AIFF of 3e9 frames of 8-bit mono";
    rows[2].name = "WAV of 12200 s, 2.15 GB";
    rows[3].name = "WAV of 32-bit float stereo just under 4 GB";

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-2gb");
    for (const auto& row : rows)
        expectReadToItsLastFrame (formats, folder, row);
}

// A scan of a large Ogg file (a gigabyte takes seconds) is asked to stop every megabyte and ends there.
TEST (AudioFileCheck, TheScanOfAnOggFileEndsAtAStopRequest)
{
    juce::MemoryBlock bytes;
    const auto one = ogg (2, 40000);
    while (bytes.getSize() < (8u << 20))
        bytes.append (one.getData(), one.getSize());
    int asked = 0;
    juce::MemoryInputStream in (bytes, false);
    const auto scan = AudioFileCheck::scanOgg (in, [&asked] { return ++asked == 2; });
    EXPECT_TRUE (scan.stopped);
    EXPECT_EQ (asked, 2);
    EXPECT_LT (in.getPosition(), (juce::int64) (4u << 20)) << "the scan read on after the stop";

    juce::MemoryInputStream whole (bytes, false);
    EXPECT_FALSE (AudioFileCheck::scanOgg (whole, [] { return false; }).stopped);
    EXPECT_EQ (whole.getPosition(), (juce::int64) bytes.getSize());
}

TEST (AudioFileCheck, FalsePageHeadersCostTheScanAndTheDecoderOnePassOverTheFile)
{
    // 5.6 MB of false capture patterns, each claiming a page of 65 kB, took 35-56 s to open and check: the
    // scan checksummed 65 kB after each, and the decoder's search for the last page went back through all of
    // them a stretch at a time, reading each stretch on to the end of the file. Between two pages they are
    // refused where the page before them ends; after the last page they are bytes after whole audio, which
    // read in full (they were refused where the audio ends, the last of them being cut off by the end of the
    // file). The same Ogg stream in a WAV file (which JUCE's WAV reader hands whole to its Vorbis reader) took
    // 39-43 s.
    const auto sound = ogg (2, 80000); // 10 s
    juce::MemoryBlock copy (sound);
    const auto pages = testsupport::oggPages (copy);
    const auto middle = pages.size() / 2;
    const auto between = testsupport::withFalsePageHeaders (sound, middle, 1500), after = testsupport::withFalsePageHeaders (sound, pages.size(), 1500);
    const auto stopsBetween = (double) ogg_page_granulepos (&pages[middle - 1]) / 8000.0;
    const struct
    {
        const char* name;
        const char* extension;
        juce::MemoryBlock bytes;
        double stopsAt; // -1: whole
    } rows[] { { "between two pages", ".ogg", between, stopsBetween },
               { "after the last page", ".ogg", after, -1.0 },
               { "in a WAV, between two pages", ".wav", oggInWav (between), stopsBetween },
               { "in a WAV, after the last page", ".wav", oggInWav (after), -1.0 } };

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    const auto folder = testsupport::makeTemporaryFolder ("audio-capture-storm");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        const auto size = (juce::int64) row.bytes.getSize();
        juce::MemoryInputStream in (row.bytes, false);
        const auto scan = AudioFileCheck::scanOgg (in);
        EXPECT_LT (scan.bytesChecksummed, 2 * size) << "bytes checksummed again for each false capture pattern";
        EXPECT_DOUBLE_EQ (scan.audioStopsAt, row.stopsAt);

        const auto file = folder.getChildFile (juce::String ("capture") + row.extension);
        ASSERT_TRUE (file.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        const auto readBefore = testsupport::inputCounted ("rchar:");
        juce::String whyNot;
        const auto reader = AudioFileCheck::openReader (formats, file, whyNot);
        ASSERT_NE (reader, nullptr) << whyNot;
        EXPECT_EQ (AudioFileCheck::check (*reader, file),
                   row.stopsAt < 0.0 ? juce::String() : "its audio stops at " + juce::String (row.stopsAt, 2) + " s (the file is damaged or was cut short)");
        if (row.stopsAt < 0.0)
        {
            EXPECT_EQ (reader->lengthInSamples, 80000);
        }
        if (readBefore >= 0)
        {
            EXPECT_LT (testsupport::inputCounted ("rchar:") - readBefore, 2 * size) << "the file read again and again";
        }
    }
}

TEST (AudioFileCheck, FindsEveryVorbisStreamAndSkipsPagesWithABadChecksum)
{
    auto bytes = joined (joined (ogg (2, 300), ogg (1, 300)), ogg (2, 300));
    const auto scanOf = [] (const juce::MemoryBlock& b)
    {
        juce::MemoryInputStream in (b, false);
        return AudioFileCheck::scanOgg (in);
    };
    const auto streamsIn = [&] (const juce::MemoryBlock& b) { return scanOf (b).streams; };

    const auto streams = streamsIn (bytes);
    EXPECT_EQ (scanOf (bytes).audioStopsAt, -1.0);
    ASSERT_EQ (streams.size(), 3);
    EXPECT_EQ (streams[0].channels, 2);
    EXPECT_EQ (streams[1].channels, 1);
    EXPECT_EQ (streams[2].channels, 2);
    EXPECT_EQ (streams[1].sampleRate, 8000u);

    // A flipped byte in the second stream's first page: the decoder would skip that page too.
    const auto firstSize = ogg (2, 300).getSize();
    bytes[firstSize + 30] = (char) (bytes[firstSize + 30] ^ 0x40);
    EXPECT_EQ (streamsIn (bytes).size(), 2);
    // Its audio is whole up to the end of the first stream's 300 frames at 8 kHz.
    EXPECT_DOUBLE_EQ (scanOf (bytes).audioStopsAt, 300.0 / 8000.0);

    // Cut anywhere, the scan ends cleanly.
    for (size_t size : { (size_t) 0, (size_t) 5, (size_t) 30, firstSize - 1, firstSize + 40 })
    {
        juce::MemoryBlock cut (bytes.getData(), size);
        EXPECT_LE (streamsIn (cut).size(), 2) << size;
    }
}
