// The offline renderer's host simulation and file handling, driven through a small processor whose
// output is known exactly: the input delayed by a latency that depends on its "Mode", times its gain.
#include "tools/render/RenderJob.h"

#include "framework/DecibelParameter.h"
#include "framework/DiscreteParameter.h"
#include "tests/support/TestSupport.h"
#include "tests/tools/ReadAudioFile.h"

#include <csignal>
#include <utility>

#include <sys/resource.h>
#include <unistd.h>

namespace
{
/** Files this process writes cannot grow past `bytes` while it lives (writes beyond fail with EFBIG
    instead of raising SIGXFSZ): a full disk, without depending on permissions or the user. */
struct ScopedFileSizeLimit
{
    // Saves the old handler and limits first, so that the destructor can put both back. Limit and
    // handler belong to the whole process, so two of these must be nested, not interleaved.
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        // The signal is ignored before the limit drops. In the other order a write in between
        // could raise SIGXFSZ, whose default action ends the process.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        ::getrlimit (RLIMIT_FSIZE, &previous);
        // Only the soft limit is lowered. The hard limit keeps its value, because a process
        // without privileges could not raise it again afterwards.
        rlimit limited = previous;
        // A soft limit above the hard one is refused by setrlimit, hence the smaller of the two.
        limited.rlim_cur = std::min (bytes, previous.rlim_max);
        ::setrlimit (RLIMIT_FSIZE, &limited);
    }
    ~ScopedFileSizeLimit()
    {
        ::setrlimit (RLIMIT_FSIZE, &previous);
        // The handler comes back last, once the old limit is in force again, so the small limit is
        // not met with the default action in place.
        std::signal (SIGXFSZ, previousHandler);
    }
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

// A stereo ring buffer serves as the delay: each frame reads the slot filled one latency ago,
// scales it by the gain and stores the new input there. The ring is sized from "Mode" in
// prepareToPlay, so a new mode needs another prepare before its latency counts. Along the way it
// records what the host did, for the tests to inspect.
class DelayGainProcessor : public QuorvaneLabsAudioProcessor
{
public:
    // Frames of delay, indexed by the value of "Mode": Eco 0 gives 37, Precise 1 gives 100, Insane
    // 2 gives 531. A mode added to the parameter needs an entry here.
    static constexpr int latencies[] = { 37, 100, 531 };

    DelayGainProcessor()
        : QuorvaneLabsAudioProcessor (createParameters(), {},
                                      BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                                       .withOutput ("Output", juce::AudioChannelSet::stereo(), true),
                                      {})
    {
        for (int i = 0; i < 2; ++i)
            getStateManager().markParameterChanged (i);
    }

    // Static because it runs while the base class is being constructed, before any member of this
    // class exists. The indices used here, 0 for the gain and 1 for the mode, are the ones the
    // rest of the class reads by.
    static std::unique_ptr<ParamManager> createParameters()
    {
        auto pm = std::make_unique<ParamManager> (2, 2, 20);
        pm->setParameter (0, std::make_unique<DecibelParameter> ("Gain", "Gain", "dB", -24.0, 24.0, 0.0, 1));
        pm->setParameter (1, std::make_unique<DiscreteParameter> ("Mode", "Mode", "", 0, 2, 1, "Eco|Precise|Insane"));
        pm->initialisePresetSlots();
        // The presets come after the parameters whose IDs they use as attributes. "Louder" gives a
        // gain and no mode, and is marked as partial.
        if (auto xml = juce::parseXML (R"(<presets>
            <preset _Name_="Default"><QuorvaneLabs Gain="0" Mode="Precise"/></preset>
            <preset _Name_="Louder"><QuorvaneLabs _Partial_="1" Gain="6"/></preset></presets>)"))
            pm->loadPresetsXml (*xml);
        return pm;
    }

    // Input and output must match, as the delay passes each channel straight through, and the ring
    // has room for two channels at most.
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override
    {
        const auto in = layouts.getMainInputChannelSet();
        return in == layouts.getMainOutputChannelSet() && (in == juce::AudioChannelSet::mono() || in == juce::AudioChannelSet::stereo());
    }

    // Order matters: pending parameter changes are applied before "Mode" is read, as otherwise the
    // latency would be that of the earlier mode. Position and ring start afresh, so nothing of a
    // previous render leaks into the next.
    void prepareToPlay (double rate, int block) override
    {
        QuorvaneLabsAudioProcessor::prepareToPlay (rate, block);
        applyAllParameterChanges();
        const int latency = latencies[getStateManager().getParameterInt (1)];
        setLatencySamples (latency);
        // Always two slots per frame, also for mono, which then uses the even ones. Zeros make the
        // first latency frames of output silent.
        ring.assign ((size_t) latency * 2, 0.0);
        position = 0;
        // Taken at this moment, so the host has to switch to offline mode before it prepares the
        // processor.
        sawNonRealtime = isNonRealtime();
    }

    // Follows the gain alone. A change of "Mode" is left for prepareToPlay, since resizing the
    // ring in mid-stream would break the delay.
    void parameterChanged (int index) override
    {
        if (index == 0)
            gain = getStateManager().getParameterRoundedValue (0);
    }

    // Needs a prepareToPlay before it: with an empty ring the latency would be 0 and the modulo
    // below a division by zero.
    void processBlockDouble (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&, bool) override
    {
        // The ring holds two values a frame, so 200 of them mean a latency of 100.
        const int latency = (int) ring.size() / 2;
        // One entry for each block whose play head gives a position, with -1 where that position
        // lacks a time in samples. Differences between neighbours are therefore block sizes.
        if (auto* head = getPlayHead())
            if (auto info = head->getPosition())
                positionsSeen.push_back (info->getTimeInSamples().orFallback (-1));

        for (int i = 0; i < buffer.getNumSamples(); ++i)
        {
            for (int ch = 0; ch < std::min (2, buffer.getNumChannels()); ++ch)
            {
                auto& slot = ring[(size_t) (position * 2 + ch)];
                const double x = buffer.getSample (ch, i);
                // The old value goes out before the new one replaces it. With a latency of 37,
                // frame 0 is stored at position 0 and comes out at frame 37, when the position has
                // wrapped round to 0 again.
                buffer.setSample (ch, i, slot * gain);
                slot = x;
            }
            // Moves on once per frame, after both channels, so that left and right stay equally
            // late.
            position = (position + 1) % latency;
        }
        // Comes after the samples, so a gain that changes here acts from the next block on and not
        // within this one.
        processParameterChanges (buffer.getNumSamples());
    }

    std::vector<double> ring;
    int position = 0;
    double gain = 1.0;
    bool sawNonRealtime = false;
    // Grows with every render until a test clears it. Tests that look at one render among several
    // clear it just before.
    std::vector<juce::int64> positionsSeen;
};

// Writes a whole buffer as a WAV file; 32 bits means floating point, so the samples survive
// unrounded. The ASSERTs return from this helper alone: the calling test goes on, and fails at its
// next step.
void writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits = 32)
{
    // A FileOutputStream continues at the end of a file that exists, so an earlier input of the
    // same name has to go first.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer owns the stream. Its destructor, on return, completes the header and closes the
    // file, which is why callers can open it right away.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate,
                                                                          (unsigned int) audio.getNumChannels(), bits, {}, 0));
    ASSERT_NE (writer, nullptr);
    ASSERT_TRUE (writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()));
}

// A signal that shows up mistakes: 440 Hz in the first channel and 880 Hz in the second reveal
// swapped channels, and the noise of up to 0.05 either way reveals a shift by a single frame. The
// peak stays below 0.35, clear of clipping.
juce::AudioBuffer<float> testSignal (int channels, int length, double rate)
{
    juce::AudioBuffer<float> audio (channels, length);
    // The fixed seed makes repeated calls with the same arguments return the same samples.
    juce::Random random (7);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < length; ++i)
            audio.setSample (ch, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * (ch + 1) * i / rate)
                                             + 0.1 * (random.nextDouble() - 0.5)));
    return audio;
}

// Members are built in the order written and destroyed in reverse: the GUI set-up comes before the
// processor and outlives it, and the job goes before the processor it was given.
class RenderJobTest : public ::testing::Test
{
protected:
    testsupport::ScopedGuiInit gui;
    juce::File folder = testsupport::makeTemporaryFolder ("render");
    DelayGainProcessor processor;
    RenderJob job { processor };
};
}

TEST_F (RenderJobTest, OutputIsTheProcessedInputWithTheLatencyRemoved)
{
    struct Case { int channels; double rate; int length; const char* mode; };
    // The 31 frames of the last case are fewer than its latency of 100, so all its output arrives
    // after the input has ended and the job must keep feeding the processor. One processor serves
    // all cases, going from stereo to mono and back at changing rates.
    for (auto c : { Case { 2, 48000.0, 62000, "Insane" }, Case { 1, 44100.0, 5000, "Eco" }, Case { 2, 96000.0, 31, "Precise" } })
    {
        SCOPED_TRACE (juce::String (c.channels) + " ch, " + juce::String (c.rate) + " Hz, " + c.mode);
        const auto input = folder.getChildFile ("in.wav");
        const auto output = folder.getChildFile ("out.wav");
        const auto audio = testSignal (c.channels, c.length, c.rate);
        writeWav (input, audio, c.rate);

        ASSERT_TRUE (job.openInput (input).wasOk());
        ASSERT_TRUE (job.setParameter ("Gain", "-6").wasOk());
        ASSERT_TRUE (job.setParameter ("Mode", c.mode).wasOk());
        // Drops the positions of the previous case, so that the first entry below belongs to this
        // render.
        processor.positionsSeen.clear();
        ASSERT_TRUE (job.render (output, 32).wasOk());
        EXPECT_TRUE (processor.sawNonRealtime);

        double rate = 0.0;
        const auto rendered = readAudioFile (output, rate);
        EXPECT_EQ (rate, c.rate);
        ASSERT_EQ (rendered.getNumChannels(), c.channels);
        ASSERT_EQ (rendered.getNumSamples(), c.length);
        // -6 dB is a factor of about 0.501. The comparison starts at frame 0, so the gain must
        // already be in force in the first block.
        const float g = (float) std::pow (10.0, -6.0 / 20.0);
        float worst = 0.0f;
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.length; ++i)
                worst = std::max (worst, std::abs (rendered.getSample (ch, i) - audio.getSample (ch, i) * g));
        EXPECT_LT (worst, 1e-6f);

        // The transport plays from 0 and every block starts where the last one ended; block sizes vary.
        ASSERT_FALSE (processor.positionsSeen.empty());
        EXPECT_EQ (processor.positionsSeen.front(), 0);
        EXPECT_EQ (job.getRenderedLatency(), processor.getLatencySamples());
        // The two are in.wav and out.wav, which each case writes anew under the same names.
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 2) << "temporary file left";
    }
}

TEST_F (RenderJobTest, AnOutputIsWrittenInTheFormatItsNameAsksForAtItsDepth)
{
    // Every name got a WAV file: out.flac held WAV bytes, which flac -t refuses, and so did .aiff and .ogg.
    struct Row
    {
        const char* name;
        int bits; // 0: none asked for
        const char* format; // as JUCE's reader of the bytes names it
        int bitsRead;
        bool floatingPoint;
        float tolerance; // of each sample; for Ogg Vorbis, of the error's RMS against the signal's
    };
    // The tolerances follow the depth: 2/32768 is two steps of 16 bits, leaving room for dither
    // and rounding, and 2.0e-7 is less than two steps of 24 bits, one being about 1.2e-7. With no
    // depth asked for, FLAC and AIFF are expected at 24 bits and WAV as 32 bit float. Capitals in
    // the extension must not matter.
    const Row rows[] {
        { "out.FLAC", 16, "FLAC file", 16, false, 2.0f / 32768.0f }, // dithered
        { "out.flac", 0, "FLAC file", 24, false, 2.0e-7f },
        { "out.Aif", 16, "AIFF file", 16, false, 2.0f / 32768.0f },
        { "out.aiff", 0, "AIFF file", 24, false, 2.0e-7f },
        { "out.ogg", 0, "Ogg-Vorbis file", 16, true, 0.1f },
        { "out.WAVE", 24, "WAV file", 24, false, 2.0e-7f },
        { "out.wav", 0, "WAV file", 32, true, 1.0e-7f },
        { "out.tmp", 16, "WAV file", 16, false, 2.0f / 32768.0f }, // a name of no audio format
        { "out", 0, "WAV file", 32, true, 1.0e-7f },
    };
    const auto input = folder.getChildFile ("in.wav");
    const auto audio = testSignal (2, 20000, 48000.0);
    writeWav (input, audio, 48000.0);
    ASSERT_TRUE (job.openInput (input).wasOk());
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.name) + " at " + juce::String (row.bits) + " bits");
        const auto output = folder.getChildFile (row.name);
        const auto result = job.render (output, row.bits);
        EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
        // Goes on to the next row, so one format that fails does not hide the results of the
        // others.
        if (result.failed())
            continue;

        // Read by what the bytes are, whatever the name.
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (output.createInputStream()));
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->getFormatName(), row.format);
        EXPECT_EQ ((int) reader->bitsPerSample, row.bitsRead);
        EXPECT_EQ (reader->usesFloatingPointData, row.floatingPoint);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        ASSERT_EQ (reader->numChannels, 2u);
        ASSERT_EQ (reader->lengthInSamples, audio.getNumSamples());
        juce::AudioBuffer<float> rendered (2, audio.getNumSamples());
        ASSERT_TRUE (reader->read (&rendered, 0, audio.getNumSamples(), 0, true, true));
        double worst = 0.0, error = 0.0, signal = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                // The gain is left at its default of 0 dB, so the output can be held against the
                // input without a factor.
                const double d = rendered.getSample (ch, i) - audio.getSample (ch, i);
                worst = std::max (worst, std::abs (d));
                error += d * d;
                signal += (double) audio.getSample (ch, i) * audio.getSample (ch, i);
            }
        // Ogg Vorbis is lossy, and a single sample may be far off without the file being wrong.
        // The root of the two sums' ratio compares RMS values, as the number of samples cancels
        // out; 0.1 puts the error 20 dB below the signal.
        if (juce::String (row.format).startsWith ("Ogg"))
            EXPECT_LT (std::sqrt (error / signal), row.tolerance);
        else
            EXPECT_LE (worst, row.tolerance);
    }
    // The pattern matches names that begin with a dot, so the outputs of the rows, which all stay
    // in the folder, are not counted.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file left";
}

TEST_F (RenderJobTest, ANameOrDepthItsFormatDoesNotWriteIsRefusedBeforeTheRender)
{
    struct Row
    {
        const char* name;
        int bits;
        double rate; // of the input
        juce::String said;
    };
    // The first four rows fail on name or depth alone. The last two ask for an allowed depth, and
    // are refused for a sample rate their encoder does not take.
    const Row rows[] {
        { "out.mp3", 0, 48000.0, "is named for a format that is not written (.mp3); outputs are written as WAV (.wav, .wave), "
                                  "AIFF (.aif, .aiff), FLAC (.flac) or Ogg Vorbis (.ogg)" },
        { "out.flac", 32, 48000.0, "a FLAC file is written at 16 or 24 bit, not as 32 bit float" },
        { "out.AIFF", 32, 48000.0, "an AIFF file is written at 16 or 24 bit, not as 32 bit float" },
        { "out.ogg", 16, 48000.0, "an Ogg Vorbis file has no bit depth" },
        { "out.flac", 24, 768000.0, "out.flac: the FLAC encoder takes no stereo audio at 768000 Hz" },
        { "out.ogg", 0, 384000.0, "out.ogg: the Ogg Vorbis encoder takes no stereo audio at 384000 Hz" },
    };
    const auto input = folder.getChildFile ("in.wav");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.name) + " at " + juce::String (row.bits) + " bits, " + juce::String (row.rate) + " Hz");
        writeWav (input, testSignal (2, 1000, row.rate), row.rate);
        ASSERT_TRUE (job.openInput (input).wasOk());
        const auto output = folder.getChildFile (row.name);
        // Stands for a file the user already has: a refusal must come before anything touches it.
        ASSERT_TRUE (output.replaceWithText ("an earlier render"));
        processor.positionsSeen.clear();
        const auto result = job.render (output, row.bits);
        EXPECT_TRUE (result.failed());
        EXPECT_TRUE (result.getErrorMessage().contains (row.said)) << result.getErrorMessage();
        // The processor logs a position in each block it is given, so an empty list shows that no
        // audio reached it.
        EXPECT_TRUE (processor.positionsSeen.empty()) << "nothing rendered";
        EXPECT_EQ (output.loadFileAsString(), "an earlier render");
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file left";
        output.deleteFile();
    }
}

// Block sizes are worked out from the positions logged: starts at 0 and 700 would mean a first
// block of 700 frames. The last block has no successor, so its size goes unchecked.
TEST_F (RenderJobTest, BlockSizesVaryBetween32And4096)
{
    const auto input = folder.getChildFile ("in.wav");
    writeWav (input, testSignal (2, 200000, 48000.0), 48000.0);
    ASSERT_TRUE (job.openInput (input).wasOk());
    ASSERT_TRUE (job.render (folder.getChildFile ("out.wav"), 24).wasOk());

    const auto& seen = processor.positionsSeen;
    // Even at 4096 frames a block, 200000 frames take 49 blocks, so more than 20 entries are
    // certain if the sizes keep to their limit.
    ASSERT_GT (seen.size(), 20u);
    std::set<juce::int64> sizes;
    for (size_t i = 1; i < seen.size(); ++i)
    {
        const auto size = seen[i] - seen[i - 1];
        EXPECT_GE (size, RenderJob::minBlockSize);
        EXPECT_LE (size, RenderJob::maxBlockSize);
        sizes.insert (size);
    }
    // Guards against a job that keeps to the range but uses one size, or just a few, throughout.
    EXPECT_GT (sizes.size(), 10u);
}

TEST_F (RenderJobTest, PresetsByNameOrNumberAndSettingsByText)
{
    // Preset names match whatever their case, and numbers count from 1. Going to "1" between the
    // two ways of choosing "Louder" sets the gain back to 0.0, so the last check cannot pass on a
    // leftover 6.0.
    EXPECT_TRUE (job.selectPreset ("louder").wasOk());
    EXPECT_EQ (processor.getStateManager().getParameterText (0), "6.0");
    EXPECT_TRUE (job.selectPreset ("1").wasOk());
    EXPECT_EQ (processor.getStateManager().getParameterText (0), "0.0");
    EXPECT_TRUE (job.selectPreset ("2").wasOk());
    EXPECT_EQ (processor.getStateManager().getParameterText (0), "6.0");

    const auto unknown = job.selectPreset ("Quieter");
    EXPECT_TRUE (unknown.failed());
    EXPECT_TRUE (unknown.getErrorMessage().contains ("Quieter"));
    EXPECT_TRUE (unknown.getErrorMessage().contains ("Louder")) << "lists the presets there are";
    EXPECT_TRUE (job.selectPreset ("1005").failed()) << "an unused user slot";

    EXPECT_TRUE (job.setParameter ("Mode", "Insane").wasOk());
    EXPECT_EQ (processor.getStateManager().getParameterInt (1), 2);

    // The last field is the word the message must quote. Parameter IDs, unlike preset names, are
    // matched with their case, so "gain" is unknown. For an empty text there is nothing to quote,
    // so the ID is expected.
    struct Bad { const char* id; const char* text; const char* named; };
    for (auto bad : { Bad { "Volume", "3", "Volume" }, Bad { "gain", "3", "gain" }, Bad { "Mode", "Turbo", "Turbo" },
                      Bad { "Gain", "loud", "loud" }, Bad { "Gain", "", "Gain" } })
    {
        const auto result = job.setParameter (bad.id, bad.text);
        EXPECT_TRUE (result.failed()) << bad.id << "=" << bad.text;
        EXPECT_TRUE (result.getErrorMessage().contains (bad.named)) << result.getErrorMessage();
    }
    EXPECT_EQ (processor.getStateManager().getParameterInt (1), 2) << "a failed setting changes nothing";
}

TEST_F (RenderJobTest, UnreadableInputsFailWithTheirName)
{
    const auto missing = folder.getChildFile ("missing.wav");
    auto result = job.openInput (missing);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains (missing.getFullPathName()));

    const auto garbage = folder.getChildFile ("garbage.wav");
    // Starts with the letters of a real WAV header, so the extension and the first four bytes
    // alone must not be enough.
    garbage.replaceWithText ("RIFF but not really a wave file");
    result = job.openInput (garbage);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("garbage.wav"));

    const auto surround = folder.getChildFile ("surround.wav");
    // The file itself is valid; it is refused for its channel count, since the job handles mono
    // and stereo.
    writeWav (surround, testSignal (6, 100, 48000.0), 48000.0);
    result = job.openInput (surround);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("6 channels"));

    // A file cut off after its header was written still claims its whole length.
    const auto cut = folder.getChildFile ("cut.wav");
    writeWav (cut, testSignal (2, 48000, 48000.0), 48000.0);
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (cut.loadFileAsData (bytes));
        // Keeps the first quarter of the bytes: the header with its claim of 48000 frames, and
        // about 12000 frames of audio.
        ASSERT_TRUE (cut.replaceWithData (bytes.getData(), bytes.getSize() / 4));
    }
    result = job.openInput (cut);
    EXPECT_TRUE (result.failed());
    EXPECT_TRUE (result.getErrorMessage().contains ("cut.wav") && result.getErrorMessage().contains ("cut short"))
        << result.getErrorMessage();

    // After nothing but failed openings the job has no input to render, and the attempt must not
    // leave an output behind.
    EXPECT_TRUE (job.render (folder.getChildFile ("out.wav"), 32).failed());
    EXPECT_FALSE (folder.getChildFile ("out.wav").exists());
}

TEST_F (RenderJobTest, AnInputCutShortWhileItIsRenderedFailsTheRenderAndWritesNothing)
{
    // JUCE's readers read the missing bytes as silence: the render went on and was committed.
    const auto input = folder.getChildFile ("shrinking.wav"), out = folder.getChildFile ("out.wav");
    // 16 bit stereo takes 4 bytes a frame, which the sums below rely on: 96000 frames are 2
    // seconds and 384000 bytes.
    writeWav (input, testSignal (2, 96000, 48000.0), 48000.0, 16);
    out.replaceWithText ("an earlier render");
    juce::MemoryBlock bytes;
    ASSERT_TRUE (input.loadFileAsData (bytes));
    // The samples are the last thing in the file, so its size less their bytes is where they
    // begin, whatever the header's length.
    const auto dataStart = (juce::int64) bytes.getSize() - 96000 * 4;
    ASSERT_TRUE (job.openInput (input).wasOk());

    bool cut = false;
    // The progress callback is used as a hook into the running render: the input was whole when it
    // was opened and shrinks only now.
    const auto result = job.render (out, 24, [&] (double)
    {
        // exchange returns the old value, so the file is cut at the first call and later calls do
        // nothing.
        if (! std::exchange (cut, true))
        {
            // Leaves 60000 frames, and 60000 / 48000 gives the 1.25 s named in the message below.
            ASSERT_EQ (::truncate (input.getFullPathName().toRawUTF8(), (off_t) (dataStart + 4 * 60000)), 0);
        }
    });
    EXPECT_EQ (result.getErrorMessage(), "reading input file " + input.getFullPathName()
                                             + " failed: its audio stops at 1.25 s (the file is damaged or was cut short)");
    EXPECT_EQ (out.loadFileAsString(), "an earlier render");
    // The two are the input and the earlier out.wav.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2) << "no temporary file left";
}

TEST_F (RenderJobTest, AFailedWriteLeavesNoFileAndKeepsAnExistingOne)
{
    const auto input = folder.getChildFile ("in.wav");
    writeWav (input, testSignal (2, 1000, 48000.0), 48000.0);
    ASSERT_TRUE (job.openInput (input).wasOk());

    const auto nowhere = folder.getChildFile ("no such folder").getChildFile ("out.wav");
    EXPECT_TRUE (job.render (nowhere, 32).failed());
    EXPECT_FALSE (nowhere.exists());

    // A parent that is a regular file: nothing can be made there, whoever runs the test (root included).
    const auto plainFile = folder.getChildFile ("plain.txt");
    plainFile.replaceWithText ("not a folder");
    EXPECT_TRUE (job.render (plainFile.getChildFile ("out.wav"), 32).failed());
    EXPECT_EQ (plainFile.loadFileAsString(), "not a folder");

    // An output that exists stays untouched until a render has completed: a disk that fills up during the
    // render (a file-size limit stands in for it) fails the render and leaves that file and nothing else.
    // So in every format: JUCE's Vorbis writer does not say when its writes fail.
    for (const auto* name : { "existing.flac", "existing.ogg", "existing.wav" })
    {
        SCOPED_TRACE (name);
        const auto existing = folder.getChildFile (name);
        existing.replaceWithText ("keep me");
        // Counted once the existing file is there, so the comparison after the render shows just
        // what the render itself left.
        const int files = folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*");
        {
            // The 1000 stereo frames take 8000 bytes as 32 bit float, well past 2048, so the WAV
            // render must hit the limit. The scope ends before the next round writes its own file.
            const ScopedFileSizeLimit diskFull (2048);
            const auto result = job.render (existing, 0);
            EXPECT_TRUE (result.failed());
            EXPECT_TRUE (result.getErrorMessage().contains (name)) << result.getErrorMessage();
        }
        EXPECT_EQ (existing.loadFileAsString(), "keep me");
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), files) << "no temporary file left";
    }
    const auto existing = folder.getChildFile ("existing.wav");

    // The same job, after all these failures, must still complete a render and replace the file it
    // kept until now.
    ASSERT_TRUE (job.render (existing, 16).wasOk());
    double rate = 0.0;
    EXPECT_EQ (readAudioFile (existing, rate).getNumSamples(), 1000);
}

// First compares the predicted size with the real one for small renders, then checks the decision
// itself with invented amounts of free space, so no large file or full disk is needed.
TEST_F (RenderJobTest, ARenderThatCannotFitOnItsDiskIsRefusedNamingWhatItTakesAndWhatIsFree)
{
    // A FLAC file of 8 MB holding 184 hours rendered towards 234 GB: the render wrote until the disk was full,
    // failing every other program writing there meanwhile.
    struct Format
    {
        int channels;
        double rate;
        int length;
        int bits;
    };
    const auto input = folder.getChildFile ("in.wav"), output = folder.getChildFile ("out.wav");
    // Odd lengths on purpose: 31 mono frames at 24 bits are 93 bytes, an odd count that RIFF pads
    // to an even one, and the prediction has to include that byte and the header.
    for (const auto& f : { Format { 1, 44100.0, 1001, 16 }, Format { 2, 48000.0, 777, 24 }, Format { 1, 96000.0, 31, 24 },
                           Format { 2, 44100.0, 500, 32 } })
    {
        SCOPED_TRACE (juce::String (f.channels) + " ch, " + juce::String (f.length) + " frames, " + juce::String (f.bits) + " bit");
        writeWav (input, testSignal (f.channels, f.length, f.rate), f.rate);
        ASSERT_TRUE (job.openInput (input).wasOk());
        ASSERT_TRUE (job.render (output, f.bits).wasOk());
        EXPECT_EQ (job.getOutputBytes (output, f.bits), output.getSize()) << "the room is what the render writes";
    }

    // The decision, given the free bytes of a disk.
    const auto report = folder.getChildFile ("report.html"), elsewhere = folder.getChildFile ("elsewhere");
    ASSERT_TRUE (elsewhere.createDirectory().wasOk());
    const auto link = folder.getChildFile ("link.wav");
    // The link's target does not exist yet, so the disk has to be found from the target's folder
    // and not from the folder the link is in.
    ASSERT_TRUE (elsewhere.getChildFile ("real.wav").createSymbolicLink (link, true));
    // The cast comes first, so the whole product is worked out in 64 bits; an int would overflow.
    // It makes 233694720104 bytes, which is 217.6 GB when counted in units of 1024, as the message
    // does.
    const auto hours184 = (juce::int64) 184 * 3600 * 44100 * 2 * 4 + 104;
    struct Row
    {
        const char* name;
        std::vector<RenderJob::FileToWrite> files;
        juce::int64 free; // -1: the disk tells no sizes
        juce::String refusal;
    };
    // An empty refusal means the files fit, and using the last free byte is allowed. Files on one
    // disk are added up: 600 and 401 make 1001, one too many for 1000, though each would fit
    // alone. When the free space is unknown, the render is let through.
    const Row rows[] {
        { "fits exactly", { { output, 1000 } }, 1000, {} },
        { "a byte short", { { output, 1001 } }, 1000, "no room for " + output.getFullPathName() + ": it takes 1001 bytes, and the disk of "
                                                          + folder.getFullPathName() + " has 1000 bytes free" },
        { "with its report, which shares the disk", { { output, 600 }, { report, 401 } }, 1000,
          "no room for " + output.getFullPathName() + " and " + report.getFullPathName() + ": they take 1001 bytes, and the disk of "
              + folder.getFullPathName() + " has 1000 bytes free" },
        { "184 hours", { { output, hours184 } }, (juce::int64) 10 << 30,
          "no room for " + output.getFullPathName() + ": it takes 217.6 GB (" + juce::String (hours184) + " bytes), and the disk of "
              + folder.getFullPathName() + " has 10.0 GB (10737418240 bytes) free" },
        { "a disk that tells no sizes", { { output, hours184 } }, -1, {} },
        { "through a link, on the disk of the file it names", { { link, 2000 } }, 1000,
          "no room for " + link.getFullPathName() + ": it takes 2.0 KB (2000 bytes), and the disk of " + elsewhere.getFullPathName()
              + " has 1000 bytes free" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::Array<juce::File> asked;
        // Stands in for the query of a disk's free space and notes each folder asked about. Two
        // files in the same folder must lead to a single query, or each would be held against the
        // full amount.
        const auto refusal = RenderJob::checkRoom (row.files, [&] (const juce::File& f) {
            asked.add (f);
            return row.free;
        });
        EXPECT_EQ (refusal, row.refusal);
        EXPECT_EQ (asked.size(), 1) << "one disk";
    }
}
