#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <functional>

/** What is checked of a user's audio file once a JUCE decoder has opened it, before a single sample is read
    (the offline analysis, the command-line renderer): the decoders trust their headers, and a damaged or
    hostile file would otherwise hang, crash or read hours of silence that are not there.

    - at most maxChannels channels, and for uncompressed files (WAV, AIFF) a sample size the reader can
      convert (8, 16, 24 or 32 bits): other sizes would read back as silence or, in AIFF, divide by zero;
    - a length the file holds: a header that claims more is damaged or the file was cut short, and reading
      it would analyse silence for as long as it claims. WAV and AIFF files are measured by their bytes
      (where a streaming writer left the sizes open, 0xFFFFFFFF or 0, the audio runs to the end of the file), a
      FLAC stream by its frames in order where its header leaves the length open or claims more than its
      bytes could hold (see FlacFileReader::open), an Ogg Vorbis stream by the frames of its packets, which every page's granule
      position must agree with up to the file's last page (the decoder takes its position and the length
      from them); such a file is refused with the time where its audio stops, or as holding no audio;
    - an Ogg file whose chained streams all have the first stream's channel count and sample rate (the stream it
      reads in each link of the chain: streams multiplexed beside it are not read): the Vorbis
      reader sizes everything from the first stream and overruns its buffers on a stream with fewer channels;
      and serial numbers of their own: the reader takes a stream of an earlier one's number for more of that
      one, and reads (and announces) only up to where the earlier one ends;
    - an Ogg file whose Vorbis streams are whole: JUCE's Vorbis reader reads a damaged or missing page as
      silence and ends a stream cut short without a word, so such a file is refused with the time where its
      audio stops.

    Any thread; both read the file (openReader a WAV or AIFF file's chunk headers and its first frame, an Ogg
    file once, page by page; check an Ogg file so whose reader openReader did not make), only when it is a
    regular file (OutsideFile). */
class AudioFileCheck
{
public:
    static constexpr unsigned int maxChannels = 64;

    /** A decoder's reader for the file, as AudioFormatManager::createReaderFor (File) makes one, but only for
        a regular file and through OutsideFile's streams, so a named pipe or a device at the path is never
        opened (the decoders would block or read for ever), and only for a WAV or AIFF file whose header the
        decoder can be trusted with. Null otherwise; whyNot then says why, in words that follow the file's
        name and a colon ("it is a named pipe, not a regular file"), and is empty when no decoder takes the
        file. For FLAC, WAV and AIFF files the reader is a CheckedAudioReader: a read fails where the file
        turns out damaged or shorter than announced (CheckedAudioReader::describeReadFailure says where), and
        one found so as it is opened tells where already (check refuses it).

        A WAV or AIFF file's chunks are walked once, through a buffer, as JUCE's reader will walk them, before
        it sees them; the reader then reads the file through that buffer, given a long run of chunks it would
        only step over, or read for their metadata alone (hundreds in a row, which no real file holds; the
        product reads no metadata), as one chunk. JUCE's readers allocate a metadata chunk (WAV "bext", "smpl", "inst", "cue ";
        AIFF "INST") at the size its header claims, up to 4 GB, and write through a null pointer when that
        fails; they read every entry an AIFF "MARK" or "COMT" chunk's count claims, past the chunk and the
        file; and they read the rest of the file as the text of a WAV "LIST" chunk's entry or an AIFF "cate"
        chunk too short for its fields: such a file is refused. A WAV "LIST" chunk that the file cuts short
        (the reader walked its entries for ever at the end of the file) is read up to where the file ends, and
        a label, note or text whose text runs past its list (the reader read on into memory up to the end of
        the file) up to where the list ends; an empty chunk before the audio (where the WAV reader stopped) is
        stepped over; the last two bytes of an AIFF "cate" chunk's text read as zeros (the reader looked for a
        tag past the text where it ended within two bytes of one); an AIFF file of 2 GB or
        more is read to its last frame (the AIFF reader takes its sizes as signed). A layout of chunks that
        would need more than 65536 such changes (an empty chunk between each two others) is refused: what the
        walk keeps grew with the file. Where a streaming writer
        left the sizes open, the audio runs to the end of the file, however long.

        An Ogg file is scanned (scanOgg; check tells what it found) and JUCE's Vorbis reader given its pages
        alone, one after another: the decoder's search for the last page went back through bytes that are no
        page (false capture patterns each claiming 65 kB took it minutes for a few megabytes), and where such
        bytes lie between pages the scan says where the audio stops anyway. So is a WAV file of Ogg Vorbis
        (format tags 0x674f-0x6751, 0x676f-0x6771), whose whole file JUCE's WAV reader hands to its Vorbis
        reader.

        Opening a FLAC stream whose header leaves its length open walks all its frames (and may decode them,
        which may take minutes), a WAV or AIFF file may hold millions of chunks, and the scan of an Ogg file is
        a pass over all of it: shouldStop is asked between frames, between chunks and every megabyte, and once
        it says true the open ends and the result is null (whyNot empty); a walk over a FLAC stream's frames
        that passes longestSeconds (when above 0) ends there, the reader's length then being what was walked
        (see FlacFileReader::open). */
    static std::unique_ptr<juce::AudioFormatReader> openReader (juce::AudioFormatManager& formats, const juce::File& file,
                                                                juce::String& whyNot, const std::function<bool()>& shouldStop = {},
                                                                double longestSeconds = 0.0);

    /** Why the file that reader reads cannot be read safely, or holds no audio to read ("the file holds no
        audio"); empty when it can be read. reader must read file, one that openReader takes. The scan of an
        Ogg file whose reader openReader did not make (a pass over all of it) asks shouldStop every megabyte,
        and once it says true the check ends, saying the file was not checked. */
    static juce::String check (const juce::AudioFormatReader& reader, const juce::File& file,
                               const std::function<bool()>& shouldStop = {});

    /** The channel count and sample rate of a Vorbis stream. */
    struct VorbisStream
    {
        int channels = 0;
        juce::uint32 sampleRate = 0;
        bool operator== (const VorbisStream& o) const noexcept { return channels == o.channels && sampleRate == o.sampleRate; }
    };

    /** What one pass over an Ogg file's pages finds. */
    struct OggScan
    {
        /** The Vorbis stream the decoder reads in each link of the chain, in order: the first to begin there
            (pages whose checksum fails are skipped, as the decoder skips them). Streams multiplexed beside it
            (ffmpeg's `-map 0:a -map 1:a`), whose first pages come before its audio, are left out: the decoder
            reads none of them. */
        juce::Array<VorbisStream> streams;
        /** Seconds of audio the decoder reads before the first damage, -1 when there is none: bytes that are
            no page between two pages, a page of a stream missing (its sequence number skipped), a stream the
            file ends in before its last page (in a page or between two), a page whose granule
            position claims other frames than the stream's packets give up to it (the time is where the page
            before it ends; for a last page that claims more, where the packets' audio ends), a page of a
            stream after its last page or a stream of its serial number (the time is where that stream ends).
            Bytes after the last page are no damage, whatever they hold (a page they begin cut off by the end of
            the file among them). */
        double audioStopsAt = -1.0;
        /** True when a Vorbis stream begins in it, the packets of every stream could be counted and none holds
            audio. */
        bool holdsNoAudio = false;
        /** True when shouldStop said so before the scan reached the end: the rest says nothing. */
        bool stopped = false;
        /** Where the pages lie in the stream (their checksums hold), pages that follow one another in one
            range: one range where nothing lies between the pages (bytes before the first and after the last
            are left out). At most maxPageRuns ranges, the first ones. */
        juce::Array<juce::Range<juce::int64>> pages;
        static constexpr int maxPageRuns = 1 << 16;
        /** The bytes the scan ran through its checksum: each of the stream's once, however many false capture
            patterns claim them, and the four of each page's checksum field it tried. */
        juce::int64 bytesChecksummed = 0;
    };
    static OggScan scanOgg (juce::InputStream& in, const std::function<bool()>& shouldStop = {});
};
