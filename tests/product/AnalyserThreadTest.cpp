// Offline analysis of audio files into the active disc side: calibration, hand-over, refusals, stopping.
#include "product/AnalyserThread.h"
#include "disc/TimeText.h"
#include "tests/product/DiscSidesFixture.h"
#include "tests/support/EditedAudioFiles.h"

#include <new>
#include <thread>

namespace
{
using namespace disctest;
using State = VekSulcatoCvAudioProcessor::AnalysisState;

/** A 1 kHz sine of `amplitude` (linear), mono or stereo, as a 24-bit WAV. A sine switched on at full
    level throws the cut groove off centre while the recording filter settles, as a real cutter would;
    fadeInSeconds ramps it in (raised cosine) so the file holds only the steady tone. */
void writeSine (const juce::File& file, double rate, int channels, double seconds, double amplitude, double fadeInSeconds = 0.0)
{
    const auto frames = (int) std::llround (seconds * rate);
    const auto fadeFrames = fadeInSeconds * rate;
    juce::AudioBuffer<float> audio (channels, frames);
    for (int i = 0; i < frames; ++i)
    {
        const double fade = i < fadeFrames ? 0.5 - 0.5 * std::cos (juce::MathConstants<double>::pi * i / fadeFrames) : 1.0;
        for (int ch = 0; ch < channels; ++ch)
            audio.setSample (ch, i, (float) (fade * amplitude * std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate)));
    }
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, (unsigned int) channels, 24, {}, 0));
    ASSERT_NE (writer, nullptr);
    writer->writeFromAudioSampleBuffer (audio, 0, frames);
}

/** A reader of silence that can fail at a frame (or run out of memory there) or take its time, for the thread
    on its own. */
class ScriptedReader : public juce::AudioFormatReader
{
public:
    ScriptedReader (double rate, juce::int64 length, juce::int64 failAt = -1, int millisecondsPerRead = 0, bool memoryRunsOut = false)
        : juce::AudioFormatReader (nullptr, "scripted"), failFrom (failAt), delayMs (millisecondsPerRead), outOfMemory (memoryRunsOut)
    {
        sampleRate = rate;
        lengthInSamples = length;
        numChannels = 2;
        bitsPerSample = 32;
        usesFloatingPointData = true;
    }

    bool readSamples (int* const* dest, int numDest, int startOffset, juce::int64 start, int num) override
    {
        if (delayMs > 0)
            juce::Thread::sleep (delayMs);
        for (int ch = 0; ch < numDest; ++ch)
            if (dest[ch] != nullptr)
                std::fill (dest[ch] + startOffset, dest[ch] + startOffset + num, 0);
        if (outOfMemory && failFrom >= 0 && start + num > failFrom)
            throw std::bad_alloc();
        return failFrom < 0 || start + num <= failFrom;
    }

private:
    juce::int64 failFrom;
    int delayMs;
    bool outOfMemory;
};

class Analyser : public DiscSides
{
protected:
    juce::File folder = testsupport::makeTemporaryFolder ("analyser");

    static std::map<juce::String, juce::String> properties (Processor& p)
    {
        return { { P::projectBeginProperty, p.getStateManager().getProperty (P::projectBeginProperty) },
                 { P::projectEndProperty, p.getStateManager().getProperty (P::projectEndProperty) } };
    }
};
}

TEST_F (Analyser, ReferenceSineCutsTheCalibratedVelocityAndExcursion)
{
    // Three minutes of a mono 1 kHz sine at the reference level (-6 dBFS), at 45 rpm, no trims or gain.
    const auto file = folder.getChildFile ("reference.wav");
    writeSine (file, 44100.0, 1, 180.0, std::pow (10.0, -6.0 / 20.0), 0.5);

    Processor p;
    setText (p, P::DiscSpeedRPM, "45");
    ASSERT_EQ (p.getAnalysisState(), State::idle);
    ASSERT_TRUE (p.analyseFile (file).wasOk());
    ASSERT_EQ (p.waitForAnalysis (60000), State::finished);

    const auto& side = p.getSides().at (0);
    EXPECT_EQ (side.begin, 0.0);
    EXPECT_EQ (side.end, 180.0);
    EXPECT_EQ (p.getStateManager().getProperty (P::projectEndProperty), formatTimeText (180.0));
    EXPECT_EQ (planner (p, 0).getSlotCount(), 35100);
    EXPECT_EQ (p.getEngine().getSideLevelHistory (0).getSlotCount(), 60);

    const auto stats = p.getSideStatistics();
    ASSERT_EQ (stats.size(), 1u);
    EXPECT_EQ (stats[0].at ("max_velocity"), "7.0 cm/s");
    EXPECT_EQ (stats[0].at ("max_excursion"), juce::String::fromUTF8 ("11.1 \xce\xbcm"));
    EXPECT_EQ (stats[0].at ("peak_level"), "-6.0 dBFS");
}

TEST_F (Analyser, HandOverKeepsLiveEditsAndTheSideBegin)
{
    const auto file = folder.getChildFile ("six.wav");
    writeSine (file, 96000.0, 2, 6.0, 0.25);

    Processor p;
    prepare (p, 48000.0);
    p.setItem (LatheCommand::projectSpan, span (30.0, 600.0));
    setText (p, P::LandUM, "37"); // a live edit, not yet stored into the side record

    ASSERT_TRUE (p.analyseFile (file).wasOk());
    ASSERT_EQ (p.waitForAnalysis (60000), State::finished);

    // A 96 kHz file in a 48 kHz session still spans its own duration.
    const auto& side = p.getSides().at (0);
    EXPECT_EQ (side.begin, 30.0);
    EXPECT_EQ (side.end, 36.0);
    EXPECT_EQ (properties (p).at (P::projectEndProperty), formatTimeText (36.0));
    EXPECT_EQ (text (p, P::LandUM), "37");
    p.storeActiveSide();
    EXPECT_EQ (p.getSides().at (0).getValue (P::LandUM), p.getStateManager().getParameterNormalised (P::LandUM));

    EXPECT_EQ (planner (p, 0).getSlotCount(), 6 * 195);
    {
        const juce::SpinLock::ScopedLockType sl (planner (p, 0).getStoreLock());
        EXPECT_GT (planner (p, 0).getLevelStore().average().lateralMax, 0.0f);
    }
    EXPECT_EQ (p.getEngine().getSideLevelHistory (0).getSlotCount(), 2);
    EXPECT_NEAR (p.getEngine().getSideLevelHistory (0).getSlot (1).peakLeft, 0.25, 1e-3);

    // Blocks after the hand-over play the side as usual.
    processSilence (p);
    EXPECT_EQ (p.getSides().at (0).end, 36.0);
}

TEST_F (Analyser, WithoutSidesTheProjectSpanTakesTheFileLength)
{
    const auto file = folder.getChildFile ("short.wav");
    writeSine (file, 44100.0, 2, 4.5, 0.1);

    Processor p;
    p.setItem (LatheCommand::deleteSide, 0);
    ASSERT_TRUE (p.isInNoSidesMode());
    ASSERT_TRUE (p.analyseFile (file).wasOk());
    ASSERT_EQ (p.waitForAnalysis (60000), State::finished);

    EXPECT_TRUE (p.getSides().empty());
    EXPECT_EQ (properties (p).at (P::projectEndProperty), formatTimeText (4.5));
    const auto stats = p.getSideStatistics();
    ASSERT_EQ (stats.size(), 1u);
    EXPECT_EQ (stats[0].count ("disc_side"), 0u);
    EXPECT_EQ (stats[0].at ("peak_level"), "-20.0 dBFS");
}

TEST_F (Analyser, UnreadableFilesAndASecondAnalysisChangeNothing)
{
    const auto corrupt = folder.getChildFile ("corrupt.wav");
    juce::MemoryBlock noise (20000);
    juce::Random (7).fillBitsRandomly (noise.getData(), noise.getSize());
    corrupt.replaceWithData (noise.getData(), noise.getSize());
    const auto text = folder.getChildFile ("notes.wav");
    text.replaceWithText ("RIFF but not really");
    // A file of no audio (its data chunk empty) made a side of no time.
    const auto empty = folder.getChildFile ("empty.wav");
    writeSine (empty, 44100.0, 2, 0.0, 0.1);

    Processor p;
    p.setItem (LatheCommand::projectSpan, span (0.0, 600.0));
    const auto before = properties (p);

    for (const auto& f : { corrupt, text, folder.getChildFile ("missing.wav"), empty })
    {
        ASSERT_TRUE (p.analyseFile (f).wasOk()) << "opened on the analyser thread";
        EXPECT_EQ (p.waitForAnalysis (60000), State::failed) << f.getFileName();
        EXPECT_TRUE (p.getAnalysisFailure().contains (f.getFileName())) << p.getAnalysisFailure();
    }
    EXPECT_EQ (p.getAnalysisFailure(), "cannot analyse " + empty.getFullPathName() + ": the file holds no audio");
    const auto lastFailure = p.getAnalysisFailure();
    p.setItem (LatheCommand::analyseFile, "relative/path.wav");
    p.setItem (LatheCommand::analyseFile, 42);
    EXPECT_EQ (p.getAnalysisFailure(), lastFailure) << "neither started an analysis";
    EXPECT_EQ (properties (p), before);
    EXPECT_EQ (p.getSides().at (0).end, 600.0);

    // A second analysis while one runs is refused; the first one completes.
    const auto longer = folder.getChildFile ("long.wav");
    writeSine (longer, 44100.0, 2, 60.0, 0.1);
    p.setItem (LatheCommand::analyseFile, longer.getFullPathName());
    ASSERT_EQ (p.getAnalysisState(), State::running);
    EXPECT_TRUE (p.analyseFile (longer).getErrorMessage().contains ("running"));
    EXPECT_EQ (p.waitForAnalysis (60000), State::finished);
    EXPECT_EQ (p.getSides().at (0).end, 60.0);
}

TEST (AnalyserThreadAlone, RefusesFilesLongerThanTheLongestSide)
{
    const double longest = AnalyserThread::getMaximumSeconds();
    EXPECT_EQ (longest, 7200.0);
    EXPECT_TRUE (AnalyserThread::checkReader (ScriptedReader (48000.0, (juce::int64) (longest * 48000.0))).isEmpty());
    EXPECT_TRUE (AnalyserThread::checkReader (ScriptedReader (48000.0, (juce::int64) (longest * 48000.0) + 1)).contains ("longer"));
    EXPECT_TRUE (AnalyserThread::checkReader (ScriptedReader (0.0, 100)).contains ("sample rate"));
    EXPECT_TRUE (AnalyserThread::checkReader (ScriptedReader (44100.0, 0)).isEmpty())
        << "a reader of no audio given to the thread gives an empty side (a file of none is refused as it is opened)";
}

TEST (AnalyserThreadAlone, AReadErrorOrMemoryThatRunsOutHandsNothingOver)
{
    // Memory that ran out ended the thread in silence (JUCE catches what its threads throw), the analysis
    // running for ever as far as anyone could tell.
    for (const bool memoryRunsOut : { false, true })
    {
        SCOPED_TRACE (memoryRunsOut ? "memory runs out" : "read error");
        bool handed = false;
        AnalyserThread thread (std::make_unique<ScriptedReader> (44100.0, 100000, 50000, 0, memoryRunsOut), {},
                               [&handed] (const juce::MemoryBlock&, const juce::MemoryBlock&, double) { handed = true; });
        thread.startThread();
        ASSERT_TRUE (thread.waitForThreadToExit (10000));
        EXPECT_EQ (thread.getState(), AnalyserThread::State::failed);
        EXPECT_FALSE (handed);
        EXPECT_EQ (thread.getFailure(),
                   memoryRunsOut ? "the memory ran out" : "audio stops at 1.11 s (the file is damaged or was cut short)")
            << "the block that failed";
    }
}

TEST (AnalyserThreadAlone, StopsWithinOneBlockAndHandsNothingOver)
{
    std::atomic<bool> handed { false };
    AnalyserThread thread (std::make_unique<ScriptedReader> (44100.0, 44100 * 600, -1, 5), {},
                           [&handed] (const juce::MemoryBlock&, const juce::MemoryBlock&, double) { handed = true; });
    thread.startThread();
    while (thread.getFramesRead() < 10 * AnalyserThread::blockSize)
        juce::Thread::sleep (1);

    thread.signalThreadShouldExit();
    const auto atStop = thread.getFramesRead();
    ASSERT_TRUE (thread.waitForThreadToExit (10000));
    EXPECT_LE (thread.getFramesRead() - atStop, AnalyserThread::blockSize);
    EXPECT_EQ (thread.getState(), AnalyserThread::State::cancelled);
    EXPECT_FALSE (handed.load());
}

TEST_F (Analyser, DestroyingTheProcessorStopsTheAnalysis)
{
    const auto file = folder.getChildFile ("long.wav");
    writeSine (file, 44100.0, 2, 60.0, 0.1);

    // The analysis must neither outlive the processor nor hand anything to it while it goes.
    auto p = std::make_unique<Processor>();
    ASSERT_TRUE (p->analyseFile (file).wasOk());
    EXPECT_EQ (p->getAnalysisState(), State::running);
    p.reset();
}

TEST_F (Analyser, AFileCutShortIsRefusedBeforeItIsReadAndASoundOneOpens)
{
    // The header of a cut-off file still claims the whole length: the analysis would read silence for it.
    const auto file = folder.getChildFile ("cut.wav");
    writeSine (file, 44100.0, 2, 20.0, 0.1);
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    const auto sound = folder.getChildFile ("sound.wav");
    ASSERT_TRUE (file.copyFileTo (sound));
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize() / 10));

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::String whyNot;
    EXPECT_EQ (AnalyserThread::openFile (formats, file, whyNot), nullptr);
    EXPECT_TRUE (whyNot.contains ("cut short") && whyNot.contains ("cut.wav")) << whyNot;
    EXPECT_NE (AnalyserThread::openFile (formats, sound, whyNot), nullptr);
    EXPECT_TRUE (whyNot.isEmpty()) << whyNot;

    Processor p;
    ASSERT_TRUE (p.analyseFile (file).wasOk());
    EXPECT_EQ (p.waitForAnalysis (60000), State::failed);
    EXPECT_TRUE (p.getAnalysisFailure().contains ("cut short")) << p.getAnalysisFailure();
}

TEST_F (Analyser, AFileIsOpenedOnTheAnalyserThreadWhoseStopEndsTheCountOfItsFrames)
{
    // A FLAC file of unknown length whose frames' positions do not add up has its frames decoded as it is
    // opened, to find where their order breaks: the analyse command did that on the message thread, which held
    // the host's UI for as long as that took (here half a minute), and nothing could stop it. This one, its
    // last frame numbered back, was refused only then.
    const auto bytes = testsupport::denseFlacOfUnknownLength (655350, 8, 68400, 0, true); // 1.9 hours
    const auto file = folder.getChildFile ("piped.flac");
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    Processor p;
    p.setItem (LatheCommand::projectSpan, span (0.0, 600.0));
    ASSERT_TRUE (p.analyseFile (file).wasOk());
    EXPECT_EQ (p.getAnalysisState(), State::running);
    p.stopAnalysis();
    EXPECT_EQ (p.getAnalysisState(), State::cancelled) << p.getAnalysisFailure();
    EXPECT_EQ (p.getSides().at (0).end, 600.0);
}
