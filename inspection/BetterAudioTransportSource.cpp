/*
 * Plays a caller's source through a read-ahead buffer and an optional resampler, applying gain and
 * a fade on stopping. setSource builds the new chain aside and exchanges it under callbackLock;
 * getNextAudioBlock pulls from whichever chain is in place. A stop is a handshake of two flags:
 * stop clears playing, the callback fades out and sets stopped, and the timer waits for that
 * before it sends the change message. Positions are counted in samples at the output rate and
 * converted to the source's own rate on the way to the chain.
 */
#include "inspection/BetterAudioTransportSource.h"

BetterAudioTransportSource::BetterAudioTransportSource() = default;

BetterAudioTransportSource::~BetterAudioTransportSource()
{
    // The chain goes while the thread still exists, because its buffering source is registered
    // there as a client.
    stopTimer();
    setSource (nullptr);
    readAheadThread.stopThread (2000);
}

void BetterAudioTransportSource::setSource (juce::PositionableAudioSource* newSource, int readAheadSamples, double newSourceSampleRate,
                                            int maxChannels)
{
    Chain next;
    next.sourceSampleRate = newSourceSampleRate;
    if (newSource != nullptr)
    {
        if (! readAheadThread.isThreadRunning())
            readAheadThread.startThread();

        const int channels = juce::jmax (1, maxChannels);
        next.source = newSource;
        // Neither wrapper deletes its input: the caller owns newSource and the chain owns the
        // buffering source.
        next.buffering = std::make_unique<juce::BufferingAudioSource> (newSource, readAheadThread, false, juce::jmax (1024, readAheadSamples),
                                                                       channels);
        if (newSourceSampleRate > 0.0)
            next.resampler = std::make_unique<juce::ResamplingAudioSource> (next.buffering.get(), false, channels);
        prepareWhileUnpublished (next);
    }

    {
        const juce::ScopedLock lock (callbackLock);
        // The exchange only moves pointers, so the lock is held briefly.
        std::swap (chain, next);
        playing = false;
        endOfStream = false;
    }

    // next now holds the chain that played until now: released here and deleted on leaving, outside the lock.
    if (auto* output = next.output())
        output->releaseResources();
}

void BetterAudioTransportSource::prepareWhileUnpublished (Chain& next)
{
    // Outside the lock: preparing allocates and starts the read-ahead.
    bool isPrepared = false;
    int block = 0;
    double rate = 0.0;
    {
        const juce::ScopedLock lock (callbackLock);
        isPrepared = prepared;
        block = blockSize;
        rate = sampleRate;
    }
    // prepareToPlay will prepare the chain once it is in place.
    if (! isPrepared)
        return;
    // Source samples used per output sample: 88200 / 44100 = 2.
    if (next.resampler != nullptr && rate > 0.0)
        next.resampler->setResamplingRatio (next.sourceSampleRate / rate);
    next.output()->prepareToPlay (block, rate);
}

bool BetterAudioTransportSource::Chain::hasPlayedToTheEnd() const
{
    // Read more than a sample beyond the source's length, by a source that does not loop back.
    return ! buffering->isLooping() && buffering->getNextReadPosition() > buffering->getTotalLength() + 1;
}

void BetterAudioTransportSource::start()
{
    if (playing.load())
        return;
    {
        const juce::ScopedLock lock (callbackLock);
        if (chain.output() == nullptr)
            return;
        // Both flags matter: the callback stays silent while stopped is set, and fades out while
        // playing is not.
        playing = true;
        stopped = false;
        endOfStream = false;
    }
    sendChangeMessage();
}

void BetterAudioTransportSource::stop()
{
    if (! playing.load())
        return;
    {
        const juce::ScopedLock lock (callbackLock);
        playing = false;
    }
    // The callback fades out and reports it; the timer passes that on, or gives up waiting after ~1 s.
    stopReported = false;
    // 499 ticks of 2 ms are 998 ms.
    countdown = stopCountdownTicks;
    startTimer (2);
}

void BetterAudioTransportSource::timerCallback()
{
    if (! stopped.load() && countdown > 0)
    {
        --countdown;
        return;
    }
    stopReported = true;
    stopTimer();
    countdown = stopCountdownTicks;
    sendChangeMessage();
}

//==============================================================================
void BetterAudioTransportSource::prepareToPlay (int samplesPerBlockExpected, double newSampleRate)
{
    const juce::ScopedLock lock (callbackLock);
    sampleRate = newSampleRate;
    blockSize = samplesPerBlockExpected;
    if (auto* output = chain.output())
        output->prepareToPlay (samplesPerBlockExpected, newSampleRate);
    // The output rate may have changed since the chain was built, so the ratio is worked out
    // again.
    if (chain.resampler != nullptr && chain.sourceSampleRate > 0.0 && sampleRate > 0.0)
        chain.resampler->setResamplingRatio (chain.sourceSampleRate / sampleRate.load());
    endOfStream = false;
    prepared = true;
}

void BetterAudioTransportSource::releaseResources()
{
    const juce::ScopedLock lock (callbackLock);
    if (auto* output = chain.output())
        output->releaseResources();
    prepared = false;
}

void BetterAudioTransportSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The audio thread never waits: while the message thread swaps or moves the source, a block of silence.
    const juce::ScopedTryLock lock (callbackLock);
    auto* output = lock.isLocked() ? chain.output() : nullptr;
    if (output == nullptr || stopped.load())
    {
        info.clearActiveBufferRegion();
        // With the lock held, there is no source or the fade is over. A failed try says nothing
        // about playback, so stopped is left alone and the sound can go on with a later block.
        if (lock.isLocked())
            stopped = true;
        // Takes in gain changes made during silence, so the next sound does not ramp from an old
        // value.
        lastGain = gain;
        return;
    }

    output->getNextAudioBlock (info);
    auto& buffer = *info.buffer;

    if (! playing.load())
    {
        // A stop was asked for: fade this block out and go quiet.
        const int fade = juce::jmin (fadeOutSamples, info.numSamples);
        // A block of 512 fades over 256 samples and clears the other 256; a block of 128 fades
        // over its whole length.
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.applyGainRamp (ch, info.startSample, fade, 1.0f, 0.0f);
        if (info.numSamples > fade)
            buffer.clear (info.startSample + fade, info.numSamples - fade);
    }

    if (chain.hasPlayedToTheEnd())
    {
        playing = false;
        endOfStream = true;
        sendChangeMessage();
    }

    // start, stop and setSource change playing under the lock held here, so it cannot turn false
    // after the fade test above. Apart from the end of the stream, stopped is therefore set only
    // after a faded block.
    stopped = ! playing.load();

    // Read once, so that a change made meanwhile cannot give the channels different gains.
    const float g = gain;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        if (g == lastGain)
            buffer.applyGain (ch, info.startSample, info.numSamples, g);
        else
            buffer.applyGainRamp (ch, info.startSample, info.numSamples, lastGain, g);
    }
    lastGain = g;
}

//==============================================================================
double BetterAudioTransportSource::sourceToOutputRatio() const noexcept
{
    // Output samples per source sample: 44100 / 88200 = 0.5, so output position 44100 is source
    // position 88200.
    const double rate = sampleRate;
    return (rate > 0.0 && chain.sourceSampleRate > 0.0) ? rate / chain.sourceSampleRate : 1.0;
}

void BetterAudioTransportSource::setNextReadPosition (juce::int64 newPosition)
{
    const juce::ScopedLock lock (callbackLock);
    if (chain.buffering == nullptr)
        return;
    chain.buffering->setNextReadPosition ((juce::int64) ((double) newPosition / sourceToOutputRatio()));
    // The resampler still holds samples from the old position, which would sound after the jump.
    if (chain.resampler != nullptr)
        chain.resampler->flushBuffers();
    endOfStream = false;
}

juce::int64 BetterAudioTransportSource::getNextReadPosition() const
{
    const juce::ScopedLock lock (callbackLock);
    return chain.buffering != nullptr ? (juce::int64) ((double) chain.buffering->getNextReadPosition() * sourceToOutputRatio()) : 0;
}

juce::int64 BetterAudioTransportSource::getTotalLength() const
{
    const juce::ScopedLock lock (callbackLock);
    return chain.buffering != nullptr ? (juce::int64) ((double) chain.buffering->getTotalLength() * sourceToOutputRatio()) : 0;
}

bool BetterAudioTransportSource::isLooping() const
{
    const juce::ScopedLock lock (callbackLock);
    return chain.buffering != nullptr && chain.buffering->isLooping();
}

double BetterAudioTransportSource::getCurrentPosition() const
{
    const double rate = sampleRate;
    return rate > 0.0 ? (double) getNextReadPosition() / rate : 0.0;
}

double BetterAudioTransportSource::getLengthInSeconds() const
{
    const double rate = sampleRate;
    return rate > 0.0 ? (double) getTotalLength() / rate : 0.0;
}

void BetterAudioTransportSource::setPosition (double seconds)
{
    const double rate = sampleRate;
    // A NaN or infinite position has no integer equivalent, so it is ignored.
    if (rate > 0.0 && std::isfinite (seconds))
        setNextReadPosition ((juce::int64) (seconds * rate));
}
