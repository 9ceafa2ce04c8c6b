#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

/** A positionable audio source that plays another one through a read-ahead buffer (and a resampler when the
    source's rate differs), with gain ramps, and that stops without blocking the caller: `stop` only asks the
    audio callback to fade the next block out; a change message follows once the callback has gone quiet, or
    after about a second when no callback runs any more.

    It owns the buffering source, the resampler and the background thread that fills the buffer; the source
    it plays belongs to the caller, who keeps it alive until it is replaced (`setSource`) or this object is
    gone.

    Threads: the audio thread runs getNextAudioBlock; the message thread everything else. Both take one lock
    for the sources and the play state; sources are deleted outside it. Change messages (start, stop,
    end of stream) arrive on the message thread. */
class BetterAudioTransportSource : public juce::PositionableAudioSource, public juce::ChangeBroadcaster, private juce::Timer
{
public:
    BetterAudioTransportSource();
    ~BetterAudioTransportSource() override;

    /** Plays newSource (not owned; nullptr releases the current one), read ahead by readAheadSamples on the
        transport's own thread. sourceSampleRate > 0 adds a resampler that plays it at the prepared rate;
        maxChannels is the resampler's channel count. Stops playback. */
    void setSource (juce::PositionableAudioSource* newSource, int readAheadSamples = 32768, double sourceSampleRate = 0.0,
                    int maxChannels = 2);

    /** Starts playing from the current position (with a source only). */
    void start();
    /** Asks the audio callback to fade out and go quiet; returns at once. */
    void stop();
    bool isPlaying() const noexcept { return playing.load(); }
    /** True once a stop has faded out (or before the first start). */
    bool hasStopped() const noexcept { return stopped.load(); }
    /** True once the source has been played to its end without looping. */
    bool hasStreamFinished() const noexcept { return endOfStream.load(); }

    /** Linear gain; a change ramps over the next block. */
    void setGain (float newGain) noexcept { gain = newGain; }
    float getGain() const noexcept { return gain; }

    /** Seconds at the prepared rate (0 while not prepared). */
    double getCurrentPosition() const;
    double getLengthInSeconds() const;
    void setPosition (double seconds);

    //==============================================================================
    void prepareToPlay (int samplesPerBlockExpected, double sampleRate) override;
    void releaseResources() override;
    void getNextAudioBlock (const juce::AudioSourceChannelInfo&) override;

    void setNextReadPosition (juce::int64 newPosition) override;
    juce::int64 getNextReadPosition() const override;
    juce::int64 getTotalLength() const override;
    bool isLooping() const override;

    /** Stop-timer ticks (2 ms each) before a stop is reported without the callback's word. */
    static constexpr int stopCountdownTicks = 499;
    /** Samples over which a stop fades out (fewer in a shorter block). */
    static constexpr int fadeOutSamples = 256;

private:
    void timerCallback() override;
    /** Source samples per output sample; 1 while either rate is unknown. */
    double sourceToOutputRatio() const noexcept;

    /** What plays: the caller's source behind the read-ahead buffer and, when its rate is corrected, a
        resampler. setSource builds the next one aside and swaps it in whole under the lock. */
    struct Chain
    {
        juce::PositionableAudioSource* source = nullptr; // the caller's
        std::unique_ptr<juce::BufferingAudioSource> buffering;
        // Declared after the buffering source, which it reads from, so that it goes first.
        std::unique_ptr<juce::ResamplingAudioSource> resampler;
        double sourceSampleRate = 0.0; // > 0: the resampler plays it at the prepared rate

        /** The end of the chain (nullptr without a source). */
        juce::AudioSource* output() const noexcept
        {
            return resampler != nullptr ? static_cast<juce::AudioSource*> (resampler.get()) : buffering.get();
        }
        /** The source has been read to its end and does not loop (with a source only). */
        bool hasPlayedToTheEnd() const;
    };

    /** Prepares a chain not yet swapped in the way the transport is prepared, if it is. */
    void prepareWhileUnpublished (Chain&);

    juce::CriticalSection callbackLock;
    juce::TimeSliceThread readAheadThread { "Transport read-ahead" };
    Chain chain;

    std::atomic<double> sampleRate { 44100.0 }; // read by the message thread's position queries
    int blockSize = 512;
    std::atomic<float> gain { 1.0f };
    float lastGain = 1.0f;

    std::atomic<bool> playing { false }, stopped { true }, endOfStream { false };
    bool prepared = false;
    int countdown = stopCountdownTicks;
    bool stopReported = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BetterAudioTransportSource)
};
