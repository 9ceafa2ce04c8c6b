#include "product/AnalyserThread.h"

#include "engine/groove/SideLevelHistory.h"
#include "framework/AudioFileCheck.h"
#include "framework/CheckedAudioReader.h"
#include "disc/SidePlanner.h"

#include <cmath>
#include <new>

AnalyserThread::AnalyserThread (std::unique_ptr<juce::AudioFormatReader> r, const Setup& s, HandOver h)
    : juce::Thread ("analyzer"),
      reader (std::move (r)),
      setup (s),
      handOver (std::move (h)),
      length (reader != nullptr ? std::max<std::int64_t> (0, reader->lengthInSamples) : 0)
{
    jassert (reader != nullptr);
}

AnalyserThread::AnalyserThread (juce::AudioFormatManager& f, const juce::File& fileToOpen, const Setup& s, HandOver h)
    : juce::Thread ("analyzer"), formats (&f), file (fileToOpen), setup (s), handOver (std::move (h))
{
}

AnalyserThread::~AnalyserThread()
{
    stopThread (30000);
}

double AnalyserThread::getMaximumSeconds() noexcept
{
    return (double) SidePlanner::maxSlotCount / SidePlanner::slotsPerSecond;
}

juce::String AnalyserThread::checkReader (const juce::AudioFormatReader& r)
{
    if (! (std::isfinite (r.sampleRate) && r.sampleRate >= 1000.0 && r.sampleRate <= 1.0e6))
        return "the file has no usable sample rate (" + juce::String (r.sampleRate) + " Hz)";
    if (r.lengthInSamples < 0)
        return "the file reports a negative length";
    if ((double) r.lengthInSamples / r.sampleRate > getMaximumSeconds())
        return "the file is longer than the longest disc side (" + juce::String ((int) getMaximumSeconds() / 60) + " minutes)";
    return {};
}

std::unique_ptr<juce::AudioFormatReader> AnalyserThread::openFile (juce::AudioFormatManager& formats, const juce::File& file,
                                                                   juce::String& whyNot, const std::function<bool()>& shouldStop)
{
    whyNot.clear();
    if (! file.exists())
    {
        whyNot = "file not found: " + file.getFullPathName();
        return {};
    }
    // Only a regular file is read: a named pipe or a device would block the analysis or never end. A count of
    // a FLAC stream's frames need not go on past what a side holds: such a file is refused.
    juce::String notRead;
    auto reader = AudioFileCheck::openReader (formats, file, notRead, shouldStop, getMaximumSeconds());
    if (reader == nullptr && shouldStop && shouldStop())
    {
        whyNot = "the opening of " + file.getFullPathName() + " was stopped";
        return {};
    }
    if (reader == nullptr)
    {
        whyNot = "cannot read " + file.getFullPathName() + ": " + (notRead.isNotEmpty() ? notRead : juce::String ("not a readable audio file"));
        return {};
    }
    auto why = checkReader (*reader);
    if (why.isEmpty())
        why = AudioFileCheck::check (*reader, file, shouldStop);
    if (shouldStop && shouldStop())
    {
        whyNot = "the opening of " + file.getFullPathName() + " was stopped";
        return {};
    }
    if (why.isNotEmpty())
    {
        whyNot = "cannot analyse " + file.getFullPathName() + ": " + why;
        return {};
    }
    return reader;
}

juce::String AnalyserThread::getFailure() const
{
    return state.load() == State::failed ? failure : juce::String();
}

bool AnalyserThread::openTheFile()
{
    juce::String whyNot;
    reader = openFile (*formats, file, whyNot, [this] { return threadShouldExit(); });
    if (reader != nullptr)
    {
        length = std::max<std::int64_t> (0, reader->lengthInSamples);
        return true;
    }
    if (threadShouldExit())
    {
        state = State::cancelled;
        return false;
    }
    failure = whyNot;
    state = State::failed;
    return false;
}

void AnalyserThread::run()
{
    try
    {
        analyse();
    }
    catch (const std::bad_alloc&)
    {
        // Else JUCE would end the thread in silence, the analysis running for ever as far as anyone could tell.
        failure = "the memory ran out";
        if (formats != nullptr)
            failure = "analysing " + file.getFullPathName() + " failed: " + failure;
        state = State::failed;
    }
}

void AnalyserThread::analyse()
{
    if (formats != nullptr && ! openTheFile())
        return;
    if (reader == nullptr || checkReader (*reader).isNotEmpty())
    {
        state = State::failed;
        return;
    }
    const std::int64_t total = length.load();

    const double rate = reader->sampleRate;

    // A planner of our own that never computes a model: only its level slots are wanted.
    auto planner = std::make_unique<SidePlanner>();
    planner->offline = true;
    planner->setTimeline (0, total, setup.rpm, setup.lookaheadRevolutions, rate);
    planner->setSettings (setup.settings);

    auto history = std::make_unique<SideLevelHistory>();
    history->setSampleRate (rate);
    history->resize (0, (double) total / rate);

    juce::AudioBuffer<float> buffer (2, blockSize);

    std::int64_t position = 0;
    while (position < total)
    {
        if (threadShouldExit())
        {
            state = State::cancelled;
            return;
        }

        const int n = (int) std::min<std::int64_t> (blockSize, total - position);
        buffer.clear();
        // A mono file is duplicated into the right channel by the reader.
        if (! reader->read (&buffer, 0, n, position, true, true))
        {
            failure = CheckedAudioReader::describeReadFailure (*reader, position);
            if (formats != nullptr)
                failure = "analysing " + file.getFullPathName() + " failed: its " + failure;
            state = State::failed;
            return;
        }

        const float* left = buffer.getReadPointer (0);
        const float* right = buffer.getReadPointer (1);
        for (int i = 0; i < n; ++i)
        {
            // Like the engine, a non-finite sample counts as silence rather than ending the slot.
            const double l = std::isfinite (left[i]) ? (double) left[i] : 0.0;
            const double r = std::isfinite (right[i]) ? (double) right[i] : 0.0;
            planner->feed (l, r, position + i);
            history->recordFrame (l, r, position + i);
        }

        position += n;
        framesRead = position;
    }

    // Asked to exit while the last block was read: the processor is going away, leave it alone.
    if (threadShouldExit())
    {
        state = State::cancelled;
        return;
    }

    const auto levelSlots = planner->saveFloats();
    const auto levelHistory = history->saveFloats();
    planner.reset();
    history.reset();

    if (handOver)
        handOver (levelSlots, levelHistory, (double) total / rate);
    state = State::finished;
}
