// Audio files a user hands to the offline analysis: any bytes, under each extension the product reads, go
// through the decoder the product would pick and, when one accepts them, through the whole analysis on this
// thread. A file is either refused with a reason or analysed into level slots and a level history that match
// its length and hold only finite values.
#include "fuzz/FuzzSupport.h"
#include "product/AnalyserThread.h"
#include "disc/LevelSlotStore.h"
#include "disc/SidePlanner.h"

#include <cmath>
#include <cstring>

namespace
{
juce::AudioFormatManager& formats()
{
    static juce::AudioFormatManager manager;
    if (manager.getNumKnownFormats() == 0)
        manager.registerBasicFormats(); // as the processor does
    return manager;
}

juce::File folder;

constexpr juce::int64 maxAnalysedFrames = 1 << 19;

bool allFinite (const juce::MemoryBlock& blob)
{
    const auto* bytes = static_cast<const char*> (blob.getData());
    for (size_t i = 0; i + 4 <= blob.getSize(); i += 4)
    {
        float value;
        std::memcpy (&value, bytes + i, 4);
        if (! std::isfinite (value))
            return false;
    }
    return true;
}

void analyse (const juce::File& file)
{
    juce::String whyNot;
    auto reader = AnalyserThread::openFile (formats(), file, whyNot);
    if (reader == nullptr)
    {
        fuzzsupport::check (whyNot.contains (file.getFileName()), "a refused file is refused with a reason naming it");
        return;
    }
    fuzzsupport::check (whyNot.isEmpty(), "an opened file comes without a refusal");

    const double rate = reader->sampleRate;
    const auto length = reader->lengthInSamples;
    const double seconds = (double) length / rate;
    fuzzsupport::check (length >= 0 && seconds <= AnalyserThread::getMaximumSeconds(),
                        "a file longer than the longest side is refused");

    // The analysis costs the same per frame whatever the file holds, and a small file may rightly claim
    // minutes of audio (FLAC stores digital silence in a few bytes per block): longer files are analysed
    // over their first part only, through the same decoder, so that each input stays fast.
    const auto analysed = std::min<juce::int64> (length, maxAnalysedFrames);
    if (analysed < length)
        reader = std::make_unique<juce::AudioSubsectionReader> (reader.release(), 0, analysed, true);
    const double analysedSeconds = (double) analysed / rate;

    bool handed = false;
    AnalyserThread analyser (std::move (reader), {},
                             [&] (const juce::MemoryBlock& levelSlots, const juce::MemoryBlock& levelHistory, double handedSeconds)
                             {
                                 handed = true;
                                 fuzzsupport::check (std::isfinite (handedSeconds) && handedSeconds == analysedSeconds,
                                                     "the handed-over duration is the file's");
                                 const auto slots = (size_t) std::ceil (analysedSeconds * SidePlanner::slotsPerSecond);
                                 fuzzsupport::check (levelSlots.getSize() == slots * (size_t) LevelSlotStore::bytesPerSlot,
                                                     "one level slot per 1/195 s of the file");
                                 const auto historySlots = (size_t) std::floor (analysedSeconds / 3.0);
                                 fuzzsupport::check (levelHistory.getSize() == historySlots * 16,
                                                     "one level-history slot per 3 s of the file");
                                 fuzzsupport::check (allFinite (levelSlots), "every level-slot value is finite");
                                 fuzzsupport::check (allFinite (levelHistory), "every level-history value is finite");
                             });
    // The analysis itself, on this thread: a thread per input would only add scheduling noise.
    analyser.run();

    const auto state = analyser.getState();
    fuzzsupport::check (state == AnalyserThread::State::finished || state == AnalyserThread::State::failed,
                        "an analysis ends finished or failed");
    fuzzsupport::check (handed == (state == AnalyserThread::State::finished), "only a finished analysis hands over");
    if (state == AnalyserThread::State::finished)
        fuzzsupport::check (analyser.getFramesRead() == analysed, "a finished analysis read the whole file");
}
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    folder = fuzzsupport::useTemporaryHome().getChildFile ("audio");
    folder.createDirectory();
    formats();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    // The decoder is chosen by the file's extension, so the same bytes go in under each format's name.
    for (int i = 0; i < formats().getNumKnownFormats(); ++i)
    {
        const auto extension = formats().getKnownFormat (i)->getFileExtensions()[0];
        const auto file = folder.getChildFile ("input" + extension);
        fuzzsupport::check (file.replaceWithData (data, size), "the input file can be written");
        analyse (file);
    }
    return 0;
}
