#include "inspection/BetterAudioTransportSource.h"

BetterAudioTransportSource::BetterAudioTransportSource() = default;

BetterAudioTransportSource::~BetterAudioTransportSource()
{
    stopTimer();
    setSource (nullptr);
    readAheadThread.stopThread (2000);
}

void BetterAudioTransportSource::setSource (juce::PositionableAudioSource* newSource, int readAheadSamples, double newSourceSampleRate,
                                            int maxChannels)
{
    std::unique_ptr<juce::BufferingAudioSource> newBuffering;
    std::unique_ptr<juce::ResamplingAudioSource> newResampler;
    juce::AudioSource* newMaster = nullptr;

    if (newSource != nullptr)
    {
        if (! readAheadThread.isThreadRunning())
            readAheadThread.startThread();

        newBuffering = std::make_unique<juce::BufferingAudioSource> (newSource, readAheadThread, false, juce::jmax (1024, readAheadSamples),
                                                                     juce::jmax (1, maxChannels));
        newMaster = newBuffering.get();
        if (newSourceSampleRate > 0.0)
        {
            newResampler = std::make_unique<juce::ResamplingAudioSource> (newMaster, false, juce::jmax (1, maxChannels));
            newMaster = newResampler.get();
        }

        // Prepared outside the lock: it allocates and starts reading ahead.
        bool isPrepared = false;
        int block = 0;
        double rate = 0.0;
        {
            const juce::ScopedLock lock (callbackLock);
            isPrepared = prepared;
            block = blockSize;
            rate = sampleRate;
        }
        if (isPrepared)
        {
            if (newResampler != nullptr && rate > 0.0)
                newResampler->setResamplingRatio (newSourceSampleRate / rate);
            newMaster->prepareToPlay (block, rate);
        }
    }

    juce::AudioSource* oldMaster = nullptr;
    {
        const juce::ScopedLock lock (callbackLock);
        oldMaster = masterSource;
        std::swap (bufferingSource, newBuffering);
        std::swap (resampler, newResampler);
        source = newSource;
        masterSource = newMaster;
        sourceSampleRate = newSourceSampleRate;
        playing = false;
        endOfStream = false;
    }

    // The old chain goes outside the lock (the resampler reads from the buffering source: it goes first).
    if (oldMaster != nullptr)
        oldMaster->releaseResources();
    newResampler.reset();
    newBuffering.reset();
}

void BetterAudioTransportSource::start()
{
    if (playing.load())
        return;
    {
        const juce::ScopedLock lock (callbackLock);
        if (masterSource == nullptr)
            return;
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
    if (masterSource != nullptr)
        masterSource->prepareToPlay (samplesPerBlockExpected, newSampleRate);
    if (resampler != nullptr && sourceSampleRate > 0.0 && sampleRate > 0.0)
        resampler->setResamplingRatio (sourceSampleRate / sampleRate.load());
    endOfStream = false;
    prepared = true;
}

void BetterAudioTransportSource::releaseResources()
{
    const juce::ScopedLock lock (callbackLock);
    if (masterSource != nullptr)
        masterSource->releaseResources();
    prepared = false;
}

void BetterAudioTransportSource::getNextAudioBlock (const juce::AudioSourceChannelInfo& info)
{
    // The audio thread never waits: while the message thread swaps or moves the source, a block of silence.
    const juce::ScopedTryLock lock (callbackLock);
    if (! lock.isLocked() || masterSource == nullptr || stopped.load())
    {
        info.clearActiveBufferRegion();
        if (lock.isLocked())
            stopped = true;
        lastGain = gain;
        return;
    }

    masterSource->getNextAudioBlock (info);
    auto& buffer = *info.buffer;

    if (! playing.load())
    {
        // A stop was asked for: fade this block out and go quiet.
        const int fade = juce::jmin (fadeOutSamples, info.numSamples);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.applyGainRamp (ch, info.startSample, fade, 1.0f, 0.0f);
        if (info.numSamples > fade)
            buffer.clear (info.startSample + fade, info.numSamples - fade);
    }

    if (bufferingSource->getNextReadPosition() > bufferingSource->getTotalLength() + 1 && ! bufferingSource->isLooping())
    {
        playing = false;
        endOfStream = true;
        sendChangeMessage();
    }

    stopped = ! playing.load();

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
    const double rate = sampleRate;
    return (rate > 0.0 && sourceSampleRate > 0.0) ? rate / sourceSampleRate : 1.0;
}

void BetterAudioTransportSource::setNextReadPosition (juce::int64 newPosition)
{
    const juce::ScopedLock lock (callbackLock);
    if (bufferingSource == nullptr)
        return;
    bufferingSource->setNextReadPosition ((juce::int64) ((double) newPosition / sourceToOutputRatio()));
    if (resampler != nullptr)
        resampler->flushBuffers();
    endOfStream = false;
}

juce::int64 BetterAudioTransportSource::getNextReadPosition() const
{
    const juce::ScopedLock lock (callbackLock);
    return bufferingSource != nullptr ? (juce::int64) ((double) bufferingSource->getNextReadPosition() * sourceToOutputRatio()) : 0;
}

juce::int64 BetterAudioTransportSource::getTotalLength() const
{
    const juce::ScopedLock lock (callbackLock);
    return bufferingSource != nullptr ? (juce::int64) ((double) bufferingSource->getTotalLength() * sourceToOutputRatio()) : 0;
}

bool BetterAudioTransportSource::isLooping() const
{
    const juce::ScopedLock lock (callbackLock);
    return bufferingSource != nullptr && bufferingSource->isLooping();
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
    if (rate > 0.0 && std::isfinite (seconds))
        setNextReadPosition ((juce::int64) (seconds * rate));
}
