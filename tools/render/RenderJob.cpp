/*
 * Takes one opened audio file through the processor in blocks and writes what comes out, shifted
 * back by the processor's delay. openInput sets the reader that the size checks and the render
 * depend on; presets and parameters go straight to the processor's state and need no input. A
 * render checks its output first, then prepares the processor, loops over the blocks, closes the
 * format's writer and reads the temporary file back. Only then does the file pass to the caller,
 * or to render, which commits it. Failures travel as juce::Result messages, and a stop request
 * also sets a flag.
 */
#include "tools/render/RenderJob.h"

#include "framework/AtomicFileWriter.h"
#include "framework/AudioFileCheck.h"
#include "framework/CheckedAudioReader.h"
#include "framework/OutsideFile.h"
#include "tools/render/OutputQuantiser.h"

#include <algorithm>

#include <sys/stat.h>
#include <sys/statvfs.h>

namespace
{
    /** Why the finished file does not read back as holding every one of the frames its writer was given; empty
        when it does. The bytes reached the disk (the atomic writer checked that): this checks what the format's
        writer made of them, its header included. */
    juce::String whyNotReadBack (const juce::File& file, const OutputFormat& format, juce::int64 frames, int channels)
    {
        // A file that cannot be opened again (no descriptor left, removed meanwhile) is said to be so.
        juce::String whyNot;
        // Three steps, each catching what the one before cannot: the file opens, its header gives
        // the expected length and channel count, and AudioFileCheck accepts it.
        auto stream = OutsideFile::open (file, whyNot);
        if (stream == nullptr)
            return "the written file cannot be read back: it " + whyNot;
        const auto written = format.createReader (std::move (stream));
        if (written == nullptr || written->lengthInSamples != frames || (int) written->numChannels != channels)
            return "the written file does not read back in full";
        if (const auto why = AudioFileCheck::check (*written, file); why.isNotEmpty())
            return "the written file cannot be read back: " + why;
        return {};
    }
}

/** The host transport: playing, at the first sample of the block being rendered. */
class RenderJob::PlayHead : public juce::AudioPlayHead
{
public:
    explicit PlayHead (double rate) : sampleRate (rate) {}

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setTimeInSamples (position);
        info.setTimeInSeconds ((double) position / sampleRate);
        info.setIsPlaying (true);
        info.setBpm (120.0);
        info.setTimeSignature (TimeSignature {});
        return info;
    }

    // The render loop sets this before each processBlock call; the time in seconds is derived from
    // it, so the two cannot disagree.
    juce::int64 position = 0;

private:
    const double sampleRate;
};

RenderJob::RenderJob (QuorvaneLabsAudioProcessor& p) : processor (p)
{
    formats.registerBasicFormats();
}

RenderJob::~RenderJob()
{
    processor.setPlayHead (nullptr);
}

juce::Result RenderJob::openInput (const juce::File& input)
{
    // The old reader goes first, so a failed opening leaves no input open and the getters return
    // 0.
    reader.reset();
    inputFile = input;

    if (! input.exists())
        return juce::Result::fail ("input file not found: " + input.getFullPathName());
    // Only a regular file is read: a named pipe nobody writes would block the open for good (and signals with
    // it), a device never ends. Opening a FLAC file of unknown length walks its frames, and a WAV or AIFF file
    // may hold millions of chunks: a stop request ends either.
    interrupted = false;
    juce::String notRead;
    // A stop request also ends in a null reader, so it has to be asked about before the null is
    // reported as an unreadable file.
    reader = AudioFileCheck::openReader (formats, input, notRead, stopRequest);
    if (reader == nullptr && stopRequest && stopRequest())
    {
        interrupted = true;
        return juce::Result::fail ("interrupted");
    }
    if (reader == nullptr)
        return juce::Result::fail ("cannot read input file " + input.getFullPathName() + ": "
                                   + (notRead.isNotEmpty() ? notRead : juce::String ("not a readable WAV, AIFF, FLAC or Ogg Vorbis file")));

    const auto channels = (int) reader->numChannels;
    if (channels < 1 || channels > 2)
    {
        reader.reset();
        return juce::Result::fail ("input file " + input.getFullPathName() + " has " + juce::String (channels)
                                   + " channels; mono and stereo files are supported");
    }

    // Written as a negated range so that a rate that is not a number is refused too: every
    // comparison with NaN is false. It also keeps later divisions by the rate away from zero.
    if (! (reader->sampleRate >= 8000.0 && reader->sampleRate <= 768000.0))
    {
        // The rate is copied into text before the reset, which destroys the reader it comes from.
        const auto rate = juce::String (reader->sampleRate);
        reader.reset();
        return juce::Result::fail ("input file " + input.getFullPathName() + " has an unsupported sample rate of " + rate + " Hz");
    }

    // Headers the decoders would trust into a hang, a crash or hours of silence, and a file of no audio.
    const auto why = AudioFileCheck::check (*reader, input, stopRequest);
    // Asked before the check's answer is used, so a stop is reported as "interrupted" whatever the
    // check returned.
    if (stopRequest && stopRequest())
    {
        reader.reset();
        interrupted = true;
        return juce::Result::fail ("interrupted");
    }
    if (why.isNotEmpty())
    {
        reader.reset();
        return juce::Result::fail ("input file " + input.getFullPathName() + ": " + why);
    }

    return juce::Result::ok();
}

double RenderJob::getInputSampleRate() const noexcept { return reader != nullptr ? reader->sampleRate : 0.0; }
juce::int64 RenderJob::getInputLength() const noexcept { return reader != nullptr ? reader->lengthInSamples : 0; }
int RenderJob::getInputChannels() const noexcept { return reader != nullptr ? (int) reader->numChannels : 0; }

double RenderJob::getInputSeconds() const noexcept
{
    // No division by zero: a reader that openInput keeps has a rate of at least 8000 Hz.
    return reader != nullptr ? (double) reader->lengthInSamples / reader->sampleRate : 0.0;
}

namespace
{
    bool isAvailablePreset (ParamManager& manager, int index)
    {
        // A factory slot counts as it is, a user slot only while it is in use. Listing and
        // selecting share this test, so they agree on what exists.
        return index >= 0 && index < manager.getNumSlots() && (index < manager.getFactoryCount() || manager.getSlot (index).inUse);
    }
}

std::vector<std::pair<int, juce::String>> RenderJob::listPresets() const
{
    auto& manager = processor.getStateManager().getParamManager();
    std::vector<std::pair<int, juce::String>> presets;
    for (int i = 0; i < manager.getNumSlots(); ++i)
        if (isAvailablePreset (manager, i))
            presets.emplace_back (manager.presetNumberFromIndex (i), manager.getPresetName (i));
    return presets;
}

juce::Result RenderJob::selectPreset (const juce::String& nameOrNumber)
{
    auto& state = processor.getStateManager();
    auto& manager = state.getParamManager();

    auto isAvailable = [&manager] (int index) { return isAvailablePreset (manager, index); };

    int found = -1;
    const auto text = nameOrNumber.trim();
    // Digits are tried as a preset number first. When no available preset has that number, the
    // search below still tries the same text as a name, so a preset named with digits can be
    // reached.
    if (text.containsOnly ("0123456789"))
    {
        const int index = manager.presetIndexFromNumber (text.getIntValue());
        if (isAvailable (index))
            found = index;
    }

    // Does nothing when the number was found. Among presets of the same name, the first slot wins.
    for (int i = 0; found < 0 && i < manager.getNumSlots(); ++i)
        if (isAvailable (i) && manager.getPresetName (i).equalsIgnoreCase (text))
            found = i;

    if (found < 0)
    {
        juce::StringArray names;
        for (const auto& [number, name] : listPresets())
            names.add (juce::String (number) + " \"" + name + "\"");
        return juce::Result::fail ("unknown preset \"" + nameOrNumber + "\"; presets: " + names.joinIntoString (", "));
    }

    state.selectPreset (found);
    return juce::Result::ok();
}

juce::Result RenderJob::setParameter (const juce::String& id, const juce::String& text, juce::String* clampWarning)
{
    if (clampWarning != nullptr)
        clampWarning->clear();

    auto& state = processor.getStateManager();
    for (int i = 0; i < state.getNumParameters(); ++i)
    {
        const auto& parameter = state.getParameter (i);
        if (parameter.getID() != id)
            continue;

        float normalised = 0.0f;
        // Empty text is refused here, before the parameter's own parser sees it, and nothing has
        // been changed at this point.
        if (text.isEmpty() || ! state.parameterTextToNormalised (i, text, normalised))
            return juce::Result::fail ("\"" + text + "\" is not a value of parameter " + id);

        state.setParameterNormalised (i, normalised);

        // Runs after the value is set, so getTextWithUnit gives the value now in use. The text is
        // parsed a second time because the normalised value no longer shows how far outside the
        // range the given number was.
        double given = 0.0;
        if (clampWarning != nullptr && parameter.textToValue (text, given)
            && (given < parameter.getMinimum() || given > parameter.getMaximum()))
            *clampWarning = id + "=" + text.trim() + " is outside " + parameter.valueToTextWithUnit (parameter.getMinimum())
                            + " to " + parameter.valueToTextWithUnit (parameter.getMaximum()) + "; "
                            + parameter.getTextWithUnit() + " is used";
        return juce::Result::ok();
    }

    return juce::Result::fail ("unknown parameter ID \"" + id + "\"");
}

juce::Result RenderJob::checkOutput (const juce::File& output, int bitsPerSample, OutputFormat* chosen) const
{
    if (reader == nullptr)
        return juce::Result::fail ("no input file is open");
    OutputFormat format;
    if (auto r = OutputFormat::choose (output, bitsPerSample, format); r.failed())
        return r;
    if (const auto why = format.whyNotWritable (reader->sampleRate, (int) reader->numChannels, reader->lengthInSamples); why.isNotEmpty())
        return juce::Result::fail ("cannot write " + output.getFullPathName() + ": " + why);
    // Written only on success; after a failure the caller's format is as it was.
    if (chosen != nullptr)
        *chosen = format;
    return juce::Result::ok();
}

juce::int64 RenderJob::getOutputBytes (const juce::File& output, int bitsPerSample) const
{
    OutputFormat format;
    if (checkOutput (output, bitsPerSample, &format).failed())
        return 0;
    return format.getMaximumBytes (reader->sampleRate, (int) reader->numChannels, reader->lengthInSamples);
}

namespace
{
    /** Bytes this user may still write on the disk of folder; -1 when its file system tells no sizes. */
    juce::int64 bytesFreeOnDisk (const juce::File& folder)
    {
        // A file system that reports zero blocks in total gives no usable figure, so it counts as
        // unknown rather than full. f_bavail leaves out blocks reserved for privileged users, and
        // f_frsize is its unit: 1000 blocks of 4096 bytes are 4096000 bytes.
        struct statvfs info {};
        if (::statvfs (folder.getFullPathName().toRawUTF8(), &info) != 0 || info.f_blocks == 0)
            return -1;
        return (juce::int64) info.f_bavail * (juce::int64) info.f_frsize;
    }
}

juce::String RenderJob::checkRoom (const std::vector<FileToWrite>& files, const std::function<juce::int64 (const juce::File& folder)>& bytesFree)
{
    // Files whose folders are on one disk (one device) share its room. A folder that is not there is refused
    // before any write by the writer itself.
    struct Disk
    {
        dev_t device;
        juce::File folder;
        juce::StringArray names;
        juce::int64 bytes = 0;
    };
    // Sizes are summed per device before any is compared. Two files of 600 and 500 bytes on one
    // disk with 1000 free are refused, though either would fit alone.
    std::vector<Disk> disks;
    for (const auto& [file, bytes] : files)
    {
        // The resolved target decides the disk, since a link may lead to another one than the
        // folder it lies in.
        const auto folder = AtomicFileWriter::resolveTarget (file).getParentDirectory();
        struct stat info {};
        if (::stat (folder.getFullPathName().toRawUTF8(), &info) != 0)
            continue;
        auto disk = std::find_if (disks.begin(), disks.end(), [&info] (const Disk& d) { return d.device == info.st_dev; });
        // insert returns an iterator to the new entry; the old one would not survive the vector
        // growing. The first folder met on a device stands for it in the query and the message.
        if (disk == disks.end())
            disk = disks.insert (disks.end(), Disk { info.st_dev, folder, {}, 0 });
        disk->names.add (file.getFullPathName());
        disk->bytes += bytes;
    }

    const auto figure = [] (juce::int64 bytes) {
        const auto described = juce::File::descriptionOfSizeInBytes (bytes);
        // Below 1024 the description already gives the exact byte count, so it is not repeated in
        // brackets.
        return bytes < 1024 ? described : described + " (" + juce::String (bytes) + " bytes)";
    };
    for (const auto& disk : disks)
    {
        const auto available = bytesFree ? bytesFree (disk.folder) : bytesFreeOnDisk (disk.folder);
        // A negative figure means unknown and lets the files pass; an exact fit passes too.
        if (available >= 0 && disk.bytes > available)
            return "no room for " + disk.names.joinIntoString (" and ") + ": " + (disk.names.size() > 1 ? "they take " : "it takes ")
                   + figure (disk.bytes) + ", and the disk of " + disk.folder.getFullPathName() + " has " + figure (available) + " free";
    }
    return {};
}

double RenderJob::getOutputSeconds() const noexcept
{
    return reader != nullptr ? (double) framesWritten / reader->sampleRate : 0.0;
}

juce::Result RenderJob::render (const juce::File& output, int bitsPerSample, const std::function<void (double)>& progress)
{
    std::unique_ptr<AtomicFileWriter> written;
    if (auto rendered = renderUncommitted (output, bitsPerSample, written, progress); rendered.failed())
        return rendered;
    // The one step that replaces the target; a failure before it returns with nothing committed.
    return written->commit();
}

juce::Result RenderJob::renderUncommitted (const juce::File& output, int bitsPerSample, std::unique_ptr<AtomicFileWriter>& finished,
                                           const std::function<void (double)>& progress)
{
    // Everything the getters report is cleared before the first check, so a refused render does
    // not show the figures of the one before. An uncommitted file still held in finished is
    // dropped as well.
    finished.reset();
    framesWritten = 0;
    clippedSamples = 0;
    outputPeak = 0.0;
    interrupted = false;

    OutputFormat format;
    if (auto r = checkOutput (output, bitsPerSample, &format); r.failed())
        return r;

    const double rate = reader->sampleRate;
    const int channels = (int) reader->numChannels;
    const juce::int64 length = reader->lengthInSamples;

    // Only the main input and output buses change; further buses keep the layout they had.
    auto layout = processor.getBusesLayout();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    if (layout.inputBuses.isEmpty() || layout.outputBuses.isEmpty())
        return juce::Result::fail ("the processor has no main input or output");
    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;
    if (! processor.setBusesLayout (layout))
        return juce::Result::fail ("the processor does not accept " + juce::String (channels == 1 ? "mono" : "stereo") + " audio");

    if (! output.getParentDirectory().isDirectory())
        return juce::Result::fail ("output folder does not exist: " + output.getParentDirectory().getFullPathName());
    // Declared before the audio writer, which owns its stream: the stream is gone before the commit, and on
    // every early return the file is dropped after it.
    auto owned = std::make_unique<AtomicFileWriter> (output);
    auto& file = *owned;
    if (file.getStatus().failed())
        return file.getStatus();

    // The inner scope ends the local stream pointer's life before the render starts. When no
    // writer can be made, the return drops the temporary file with it.
    std::unique_ptr<juce::AudioFormatWriter> writer;
    {
        auto stream = file.createStream();
        writer = format.createWriter (stream, rate, channels, (std::uint32_t) ditherSeed);
        if (writer == nullptr)
            return juce::Result::fail ("cannot write " + output.getFullPathName() + " as " + format.getName());
    }

    PlayHead playHead (rate);
    // The play head, the offline flag and the rate are in place before prepareToPlay, so a
    // processor that looks at them while preparing finds this render's values.
    processor.setPlayHead (&playHead);
    processor.setNonRealtime (true);
    processor.setRateAndBufferSizeDetails (rate, maxBlockSize);
    processor.prepareToPlay (rate, maxBlockSize);
    // Read after prepareToPlay, since a latency may depend on rate and block size. Negative
    // reports count as 0, as skip and total below need a delay of at least 0.
    renderedLatency = std::max (0, processor.getLatencySamples());
    renderedExtraDelay = extraDelay ? std::max (0, extraDelay()) : 0;
    const juce::int64 delay = (juce::int64) renderedLatency + renderedExtraDelay;

    const int bufferChannels = std::max (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    // Allocated once for the largest block and for whichever needs more channels, the processor or
    // the file; each block is then a view of its first n frames.
    juce::AudioBuffer<float> buffer (std::max (bufferChannels, channels), maxBlockSize);
    juce::MidiBuffer midi;
    // Created anew with a fixed seed, so every render goes through the same sequence of block
    // sizes.
    juce::Random blockSizes (0x51ca70);

    // The processor is fed this many frames, and the first delay frames of its output are dropped:
    // 1000 input frames and a delay of 100 make 1100 processed and 1000 written.
    const juce::int64 total = length + delay;
    juce::int64 done = 0;
    juce::Result result = juce::Result::ok();

    // Integer files get their codes from the quantiser (rounding, clip counting, dither at 16 bits); so does
    // the Vorbis writer, which takes 32 bit codes.
    const int bits = format.getBitsPerSample();
    // Stays null for floating point files; the loop and the final figures use that to tell the two
    // paths apart.
    std::unique_ptr<OutputQuantiser> quantiser;
    std::vector<std::vector<int>> codes;
    std::vector<const int*> codePointers;
    if (! writer->isFloatingPoint())
    {
        quantiser = std::make_unique<OutputQuantiser> (bits, dither && bits == 16, ditherSeed);
        codes.assign ((size_t) channels, std::vector<int> ((size_t) maxBlockSize));
        for (auto& c : codes)
            codePointers.push_back (c.data());
        // JUCE's writer expects the list of channel pointers to end with a null.
        codePointers.push_back (nullptr);
    }

    while (done < total)
    {
        // nextInt gives 0 to 4064 here, so sizes run from 32 to 4096; the last block may be
        // shorter, as it ends exactly at total.
        const int n = (int) std::min<juce::int64> (total - done, minBlockSize + blockSizes.nextInt (maxBlockSize - minBlockSize + 1));
        // The host hands over exactly n frames.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), 0, n);
        // Clears what the read does not fill: the frames after the input's end, and old output
        // left in the shared buffer by the previous block.
        block.clear();
        if (done < length)
        {
            // The read stops at the input's end: with length 1000, done 900 and n 200, 100 frames
            // are read and the other 100 stay silent.
            const int fromFile = (int) std::min<juce::int64> (n, length - done);
            if (! reader->read (&block, 0, fromFile, done, true, channels > 1))
            {
                result = juce::Result::fail ("reading input file " + inputFile.getFullPathName() + " failed: its "
                                             + CheckedAudioReader::describeReadFailure (*reader, done));
                break;
            }
        }

        playHead.position = done;
        {
            // Holds the processor's callback lock for the block, so code that takes the same lock
            // cannot run in the middle of it.
            const juce::ScopedLock sl (processor.getCallbackLock());
            processor.processBlock (block, midi);
        }

        // The first `delay` frames are the processor's delay, not audio.
        const juce::int64 skip = std::clamp<juce::int64> (delay - done, 0, n);
        // With length 1000 and delay 100, a first block of 64 gives skip 64 and count 0. A next
        // block of 200 starts at 64, skips 36 and writes 164. From then on skip is 0, and the
        // counts add up to length when done reaches total.
        const int count = (int) std::min<juce::int64> (n - skip, length - std::max<juce::int64> (done - delay, 0));
        bool written = true;
        if (count > 0 && quantiser != nullptr)
        {
            for (int ch = 0; ch < channels; ++ch)
                quantiser->process (block.getReadPointer (ch, (int) skip), codes[(size_t) ch].data(), count);
            written = writer->write (codePointers.data(), count);
        }
        else if (count > 0)
        {
            // Measured over the written frames only, so output during the skipped delay does not
            // raise the peak. The integer path gets its peak from the quantiser after the loop.
            for (int ch = 0; ch < channels; ++ch)
                outputPeak = std::max (outputPeak, (double) block.getMagnitude (ch, (int) skip, count));
            written = writer->writeFromAudioSampleBuffer (block, (int) skip, count);
        }
        // The file remembers a write that failed, whether the format's writer looked at it or not.
        if (! written || file.getStatus().failed())
        {
            // The file's own status is preferred, as it says why the write failed.
            result = file.getStatus().failed() ? file.getStatus() : juce::Result::fail ("cannot write " + output.getFullPathName());
            break;
        }

        done += n;
        framesWritten += std::max (count, 0);
        if (progress)
            progress ((double) done / (double) total);

        // Asked after the block is written and counted, so getOutputSeconds includes that block.
        if (stopRequest && stopRequest())
        {
            interrupted = true;
            result = juce::Result::fail ("interrupted");
            break;
        }
    }

    // Also reached after a failure or a stop, so the figures cover the part that was rendered.
    if (quantiser != nullptr)
    {
        clippedSamples = quantiser->getClippedSamples();
        outputPeak = quantiser->getPeak();
    }

    // Every way out of the loop passes here. The play head is a local object, so the processor
    // must let go of it before this function returns.
    processor.releaseResources();
    processor.setPlayHead (nullptr);

    // The writer finishes its file when it goes (its header, FLAC's stream information, Vorbis's last page):
    // what it made is read back below.
    writer.reset();
    if (result.failed())
        return result;
    // Asked again because closing the writer can itself write to the file, and such a failure
    // shows only in the file's status.
    if (file.getStatus().failed())
        return file.getStatus();
    // Reads the temporary file, so the target is still untouched if this fails. The full input
    // length is expected, as only a loop that ran to its end gets here.
    if (const auto why = whyNotReadBack (file.getTemporaryFile(), format, length, channels); why.isNotEmpty())
        return juce::Result::fail ("cannot write " + output.getFullPathName() + ": " + why);
    // A stop that came after the last block still keeps the target as it was.
    if (stopRequest && stopRequest())
    {
        interrupted = true;
        return juce::Result::fail ("interrupted");
    }
    // The single place where finished is set: after any failure it is null, which is why render
    // commits only on success.
    finished = std::move (owned);
    return juce::Result::ok();
}
