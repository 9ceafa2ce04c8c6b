/*
 * Runs stereo programme through a cutting chain and back to playback: preprocessing at the host
 * rate, then limiting, groove simulation and gain compensation at a whole multiple of that rate.
 * Each switchable stage keeps a dry copy delayed by the stage's own latency, so a switch
 * crossfades two aligned signals and the total latency stays put. prepare or reset comes first,
 * then the parameter setters, then processBlock, whose first call settles the switches without
 * fades. Positions and latencies are counted in host samples before the interpolator and in
 * oversampled samples after it.
 */
#include "engine/LatheEngine.h"

#include <algorithm>
#include <cmath>

namespace
{
// Non-finite samples become silence, in place.
void silenceNonFinite (StereoBlock& block) noexcept
{
    for (int i = 0; i < block.count; ++i)
    {
        auto& f = block.frames[i];
        // Each channel is tested by itself, so a broken left sample leaves the right one playing.
        if (! std::isfinite (f.left))
            f.left = 0.0;
        if (! std::isfinite (f.right))
            f.right = 0.0;
    }
}

    // Rounds to the nearest sample: 44100 Hz gives 2205 and an oversampled rate of 192000 Hz gives
    // 9600. The caller passes the rate at which the ramp or delay is stepped.
    std::uint32_t fiftyMilliseconds (double rate) noexcept
    {
        return (std::uint32_t) std::floor (rate * 0.05 + 0.5);
    }

    void crossfadeMono (SwitchRamp& ramp, const MonoBlock& dry, MonoBlock& wet) noexcept
    {
        // The ramp steps exactly as it does for stereo blocks; both lanes carry the mono signal.
        StereoBlock d, w;
        // Both counts come from the wet block, so dry must hold at least as many samples.
        d.count = w.count = wet.count;

        for (int i = 0; i < wet.count; ++i)
        {
            d.frames[i] = StereoFrame::broadcast (dry.samples[i]);
            w.frames[i] = StereoFrame::broadcast (wet.samples[i]);
        }

        ramp.process (d, w);

        // Both lanes went through the same ramp values, so the left one alone carries the result.
        for (int i = 0; i < wet.count; ++i)
            wet.samples[i] = w.frames[i].left;
    }

    // Sets the length the ramp already has. The callers rely on this to drop a crossfade in
    // progress and leave the ramp at its switched position.
    void resetRamp (SwitchRamp& ramp) noexcept
    {
        ramp.setLength (ramp.getLength());
    }

    /** One switched stereo stage: its dry path is delayed by the stage's latency, and while the stage
        warms up after being switched on the dry signal plays and the ramp waits. */
    template <typename Stage>
    void runSwitchedStage (StereoBlock& block, StereoDelayLine& dryDelay, SwitchRamp& ramp, StageWarmup& warmup,
                           Stage&& process) noexcept
    {
        StereoBlock dry;
        dry.copyFrom (block);
        // The dry delay is fed on every call, also while the stage is off. A gap in its history
        // would be heard as soon as the stage is switched.
        dryDelay.process (dry);

        if (ramp.isFullyOff())
        {
            // Tells the warm-up that the stage stopped running, so its stale history is waited out
            // when it is switched on again.
            warmup.stopped();
            block.copyFrom (dry);
            return;
        }

        // The stage works in place and must run during the warm-up too, since that is what fills
        // its history. dry already holds the delayed original.
        process (block);

        // The ramp is not stepped while the warm-up holds, so the whole crossfade is still to come
        // when the stage's output becomes usable.
        if (warmup.holding (block.count))
            block.copyFrom (dry);
        else
            ramp.process (dry, block);
    }
}

LatheEngine::LatheEngine()
{
    // The order must match the pair numbers in chooseOversampling: pair 0 serves Eco, pairs 1 and
    // 2 Precise, pairs 3 to 5 Insane. A factor that differs from the one chosen there would make
    // the filters produce the wrong number of samples.
    static constexpr int pairFactors[numOversamplerPairs] { 2, 4, 2, 8, 4, 2 };

    for (size_t i = 0; i < (size_t) numOversamplerPairs; ++i)
    {
        // Every pair is designed once here, so a later choice of pair needs no filter design.
        // Interpolator and decimator share tap count and window, which is why the latency sums
        // count taps / 2 twice.
        interpolators[i].design (pairFactors[i], (int) pairTaps[i], pairWindowType);
        decimators[i].design (pairFactors[i], (int) pairTaps[i], pairWindowType);
    }

    // The reserved room lets exchangeSide append a side on a noexcept path without reallocating.
    sideLevels.reserve ((size_t) maxSideCount);
    // At least one side exists from here on; getSideLevelHistory falls back to index 0 and depends
    // on it.
    sideLevels.resize (1);
    groove.reserveSides (maxSideCount);
}

LatheEngine::~LatheEngine() = default;

//==================================================================================================
void LatheEngine::setQuality (std::int32_t newQuality) noexcept
{
    // The oversampling factor is not touched here. It follows when prepare calls
    // chooseOversampling, because the latencies and delay lengths derived from it must change
    // together.
    quality = newQuality;
    groove.getPickupModel().setQuality (newQuality);
}

void LatheEngine::chooseOversampling() noexcept
{
    const double rate = baseRate;

    auto choose = [this] (std::uint32_t f, int pair)
    {
        factor = f;
        // Pair -1 comes with factor 1 and leaves chosenPair as it was. That is harmless because
        // the pair is looked up only when the factor is above 1.
        if (pair >= 0)
            chosenPair = pair;
    };

    switch (quality)
    {
        // 44100 Hz runs at 88200 Hz, while 96000 Hz is not oversampled.
        case qualityEco:
            if (rate <= 48000.0) choose (2, 0);
            else                 choose (1, -1);
            break;

        // 48000 Hz times 4 and 96000 Hz times 2 both reach 192000 Hz; from 176400 Hz up the host
        // rate is used as it is.
        case qualityPrecise:
            if (rate < 88200.0)       choose (4, 1);
            else if (rate < 176400.0) choose (2, 2);
            else                      choose (1, -1);
            break;

        // 48000 Hz times 8, 96000 Hz times 4 and 192000 Hz times 2 all reach 384000 Hz. The factor
        // 8 is the largest one, and the oversampled buffers in processBlock and measureTail are
        // sized for it.
        case qualityInsane:
            if (rate < 88200.0)       choose (8, 3);
            else if (rate < 176400.0) choose (4, 4);
            else if (rate < 352800.0) choose (2, 5);
            else                      choose (1, -1);
            break;

        default:
            break; // an unknown Quality keeps the factor and the pair
    }
}

// Brings every stage to the new rate, then derives latencies, delays, ramps and warm-ups from what
// the stages report. It leaves the engine waiting for the setters, with the filter designs marked
// as not made.
void LatheEngine::prepare (double newBaseRate, std::int32_t newSeed)
{
    baseRate = newBaseRate;
    seed = newSeed;
    // Half a millisecond, rounded: 24 samples at 48000 Hz.
    inputFade.setLength ((std::uint32_t) std::floor (baseRate * 0.0005 + 0.5));

    // Must come before anything that uses factor, which is all of the oversampled set-up below.
    chooseOversampling();
    const double overRate = baseRate * (double) factor;
    const auto r50 = fiftyMilliseconds (baseRate);
    const auto o50 = fiftyMilliseconds (overRate);

    // Every stage first, so that every latency is known before any delay that depends on one is sized.
    groove.prepare (overRate, seed);
    velocityLimiter.prepare (overRate);
    grooveLimiters.prepare (baseRate, (int) factor);
    safetyLowPass.prepare (baseRate);
    sideElliptical.prepare (baseRate);
    keyElliptical.prepare (baseRate);
    excursionHighPass.prepare (baseRate);
    dynamicHighPass.prepare (baseRate);
    // Takes the look-ahead of the dynamic high-pass, which therefore has to be prepared first.
    dynamicElliptical.prepare (baseRate, dynamicHighPass.getLookahead());
    velocityLowPass.prepare (baseRate);

    const auto velocityLatency = (std::uint32_t) velocityLimiter.getLatencySamples();
    const auto grooveLimiterLatency = (std::uint32_t) grooveLimiters.getLatencySamples();
    // This latency and grooveLatency count oversampled samples; preprocessorLatency and
    // baseLatency count host samples.
    limiterLatency = grooveLimiterLatency + velocityLatency;
    grooveLatency = groove.getPickupModel().getLatency() + (std::uint32_t) groove.getTrackerLatency();
    const auto oversampledLatency = grooveLatency + limiterLatency;

    const auto ellipticalLatency = (std::uint32_t) sideElliptical.getLatencySamples();
    const auto lowPassLatency = (std::uint32_t) velocityLowPass.getLatencySamples();
    const auto lookahead = (std::uint32_t) dynamicHighPass.getLookahead();
    const auto safetyTaps = (std::uint32_t) safetyLowPass.getTapCount();
    // The high-pass adds no term because processPreprocessors crossfades it against an undelayed
    // copy. The look-ahead counts whether or not the dynamic stages are on.
    preprocessorLatency = ellipticalLatency + lowPassLatency + lookahead;
    baseLatency = preprocessorLatency + safetyTaps / 2;

    // Extra oversampled samples that make the delay of the oversampled section a multiple of
    // factor, so the host can be told a whole number of samples. With factor 4, 101 taps and 37
    // samples of stage latency the sum is 50 + 50 + 37 = 137, the remainder is 1 and alignment
    // becomes 3, giving 140 / 4 = 35.
    alignment = 0;
    if (factor > 1)
    {
        const auto taps = pairTaps[(size_t) chosenPair];
        const auto remainder = (taps / 2 + taps / 2 + oversampledLatency) % factor;
        alignment = remainder == 0 ? 0 : factor - remainder;
    }

    // Oversampled stage.
    velocityLimiterDryDelay.setDelay (0.0, 0.0, velocityLatency, {});
    velocityLimiterRamp.setLength (o50);
    limiterDryDelay.setDelay (0.0, 0.0, limiterLatency, {});
    latheDryDelay.setDelay (0.0, 0.0, grooveLatency, {});
    latheRamp.setLength (o50);
    alignmentDelay.setDelay (0.0, 0.0, factor > 1 ? alignment : 0u, {});
    oversampledProcessorRamp.setLength (o50);
    monitorGainRamp.setLength ((std::uint32_t) std::floor (baseRate * 3.0 + 0.5));

    // Base-rate chain.
    baseProcessorRamp.setLength (r50);
    // The mid and the unfiltered side both wait as long as the elliptical filter takes, so the two
    // stay aligned when they are summed again.
    midAlignDelay.setDelay (0.0, 0.0, ellipticalLatency, 0.0);
    sideDryAlignDelay.setDelay (0.0, 0.0, ellipticalLatency, 0.0);
    highPassRamp.setLength (r50);
    ellipticalRamp.setLength (r50);
    velocityLowPassDryDelay.setDelay (0.0, 0.0, lowPassLatency, {});
    velocityLowPassRamp.setLength (r50);
    safetyRamp.setLength (r50);
    safetyDryDelay.setDelay (0.0, 0.0, safetyTaps / 2, {});
    preprocessorDryDelay.setDelay (0.0, 0.0, preprocessorLatency, {});
    // Uses getLatencySamples, so alignment, baseLatency and the oversampled latencies must have
    // been set above.
    bypassDryDelay.setDelay (0.0, 0.0, getLatencySamples(), {});
    bypassRamp.setLength (r50);

    // Each warm-up lasts as long as its stage's latency, the time until output computed from fresh
    // input comes out. updateDelays replaces the lathe's value with a longer one when there is a
    // playback look-ahead.
    baseProcessorWarmup.setLength (preprocessorLatency);
    ellipticalWarmup.setLength (ellipticalLatency);
    velocityLowPassWarmup.setLength (lowPassLatency);
    oversampledProcessorWarmup.setLength (limiterLatency);
    velocityLimiterWarmup.setLength (velocityLatency);
    latheWarmup.setLength (grooveLatency);

    // How far the lathe stage's input (and the groove simulator's) lags the host timeline.
    const auto interpolatorDelay = factor > 1 ? pairTaps[(size_t) chosenPair] / 2 : 0u;
    // Counted in oversampled samples: with factor 4, a baseLatency of 1000 and 101 taps it is 4 *
    // 1000 + 50 = 4050. processBlock subtracts the same amount when it works out q, so the two
    // must change together.
    const auto settle = (std::int32_t) (factor * baseLatency + interpolatorDelay);
    groove.setLatencyCounts (settle, (std::int32_t) limiterLatency + settle);

    // 0.15 s, which is 7200 samples at 48000 Hz.
    outputPeakWindow = (std::int32_t) std::ceil (baseRate * 0.15);

    // Side histories outlive a prepare, so the sides that already exist must learn the new rate.
    for (auto& history : sideLevels)
        history.setSampleRate (baseRate);

    // A prepare at another rate leaves the FFT stages with a neutral kernel: the product's setters must
    // design them again, so no setter call may be skipped as a repeat.
    highPassDesign = ellipticalDesign = velocityLowPassDesign = FilterDesign {};
    kernelDesigner.prepare (baseRate);

    // Preparing the rings sets their delays to 0, so updateDelays must follow to put the taps
    // back.
    resizePickupDelays();
    updateDelays();
    // Ends the crossfade that updateDelays may just have started, and makes taps that reach before
    // the first written sample read the current gain.
    compensationDelay.reset (gainCompensation);
    bypassLookaheadDelay.reset();
    // Until the first block clears this, the setters design their kernels in place and switches
    // take effect without a fade.
    settlePending = true;
}

void LatheEngine::resizePickupDelays()
{
    const auto maxLookahead = maximumPlaybackLookahead();
    // Sized for the largest look-ahead even if the present pickup uses none, because setDelay
    // clamps to the prepared maximum and may not allocate. This ring runs at the oversampled rate,
    // the bypass ring at the host rate.
    compensationDelay.prepare (grooveLatency + limiterLatency + maxLookahead, fiftyMilliseconds (baseRate * (double) factor));
    bypassLookaheadDelay.prepare (maxLookahead / factor, fiftyMilliseconds (baseRate));
    // A prepared ring reads as zeros, and a compensation gain of zero would mute the output until
    // real values arrive.
    compensationDelay.reset (gainCompensation);
}

// The result is in oversampled samples. It depends on the lathe switch, the pickup type and the
// pitch mode, so each setter that changes one of these calls updateDelays.
std::uint32_t LatheEngine::currentPlaybackLookahead() const noexcept
{
    // A variable-pitch groove is played back one look-ahead late, by every path but "Lathe: Input"; with
    // the lathe switched off nothing is played back at all.
    if (latheRamp.isOff() || groove.getPickupType() == 0 || groove.hasFixedPitch())
        return 0;

    return maximumPlaybackLookahead();
}

std::uint32_t LatheEngine::maximumPlaybackLookahead() const noexcept
{
    // A negative count would turn into a huge unsigned delay, so it is cut off at 0.
    return (std::uint32_t) std::max (0, groove.getLookaheadSamples());
}

bool LatheEngine::followsHostTimeline() const noexcept
{
    // This condition gates what is written against host positions: groove input, output levels and
    // the tail measurement.
    return groove.getMode() == 0;
}

// Moves every tap and warm-up that depends on the playback look-ahead. The rings are already large
// enough, so it allocates nothing and may run on the audio thread.
void LatheEngine::updateDelays() noexcept
{
    playbackLookahead = currentPlaybackLookahead();
    // A variable-pitch groove is played back from the simulator's look-ahead rings, which hold whatever
    // was cut before the lathe was last switched off: they must refill before the lathe fades in.
    latheWarmup.setLength (grooveLatency + playbackLookahead);
    // The compensation must arrive together with the audio it belongs to, which has passed the
    // limiters, the groove and possibly the look-ahead.
    compensationDelay.setDelay (grooveLatency + limiterLatency + playbackLookahead);
    // Converts to host samples: 10000 oversampled samples at factor 4 become 2500.
    bypassLookaheadDelay.setDelay (playbackLookahead / factor);
}

// The playback look-ahead is left out on purpose of this sum: the reported latency does not move
// with the pickup, and the bypass path takes the look-ahead from its own delay line.
std::uint32_t LatheEngine::getLatencySamples() const noexcept
{
    const auto oversampledLatency = grooveLatency + limiterLatency;

    if (factor <= 1)
        return baseLatency + oversampledLatency;

    const auto taps = pairTaps[(size_t) chosenPair];
    // Divides without remainder because prepare chose alignment for this sum. The first taps / 2
    // belongs to the interpolator, the second to the decimator.
    return (taps / 2 + taps / 2 + alignment + oversampledLatency) / factor + baseLatency;
}

// Clears the signal history of all stages and dry paths together while keeping designs and
// settings. Clearing only one side of a stage would let old audio through at the next crossfade.
void LatheEngine::reset()
{
    compensationDelay.reset (gainCompensation);

    // Switched off, settled there, then switched on: the next block fades in from silence instead
    // of starting with a step.
    inputFade.setOff (true);
    inputFade.setLength (inputFade.getLength());
    inputFade.setOff (false);

    for (auto* delay : { &safetyDryDelay, &preprocessorDryDelay, &limiterDryDelay, &velocityLowPassDryDelay,
                         &velocityLimiterDryDelay, &bypassDryDelay, &latheDryDelay, &alignmentDelay })
        delay->reset();

    // The mono delays hold another sample type than the stereo ones, so they cannot join the list
    // above.
    midAlignDelay.reset();
    sideDryAlignDelay.reset();
    bypassLookaheadDelay.reset();

    for (auto& interpolator : interpolators)
        interpolator.reset();
    for (auto& decimator : decimators)
        decimator.reset();

    excursionHighPass.reset();
    sideElliptical.reset();
    keyElliptical.reset();
    velocityLowPass.reset();
    dynamicHighPass.reset();
    dynamicElliptical.reset();
    velocityLimiter.reset();
    grooveLimiters.reset();
    groove.reset();

    outputPeak = {};
    outputPeakCounter = 0;

    for (auto& history : sideLevels)
        history.resetAccumulators();

    safetyLowPass.reset();

    settleAtTargets();
    // Settling is asked for again because setters may still flip switches before the first block.
    settlePending = true;
}

void LatheEngine::settleAtTargets() noexcept
{
    // The product prepares and resets the engine before it hands over the parameters, so the setters
    // that follow would otherwise start every stage that is on from "off": the 3 s gain-compensation
    // ramp alone put the first seconds of a render up to 12 dB off, and filters that are on passed
    // their first 50 ms unfiltered.
    for (auto* ramp : { &safetyRamp, &monitorGainRamp, &baseProcessorRamp, &oversampledProcessorRamp, &highPassRamp,
                        &ellipticalRamp, &velocityLowPassRamp, &velocityLimiterRamp, &bypassRamp, &latheRamp })
        resetRamp (*ramp);

    grooveLimiters.settleSwitches();
    groove.settleSwitches();

    // Nothing has played since the stages and their dry paths were cleared together: a stage that is
    // on holds the same silent history as its dry path, so it needs no warm-up.
    baseProcessorWarmup.reset (baseProcessorRamp.isOff());
    // A stage that is on counts as warmed up; one that is off will have to warm up when it is
    // switched on.
    ellipticalWarmup.reset (ellipticalRamp.isOff());
    velocityLowPassWarmup.reset (velocityLowPassRamp.isOff());
    oversampledProcessorWarmup.reset (oversampledProcessorRamp.isOff());
    velocityLimiterWarmup.reset (velocityLimiterRamp.isOff());

    // Runs after the lathe ramp has settled and before the lathe warm-up is reset, since it reads
    // the first and sets the length of the second.
    updateDelays();
    latheWarmup.reset (latheRamp.isOff());
    // updateDelays may have started a crossfade to the new length; this jumps to its target.
    compensationDelay.setDelayImmediately (compensationDelay.getDelay());
    // Fills the history with the gain in force now, so a calibration set after reset holds from
    // the first sample.
    compensationDelay.reset (gainCompensation);
    bypassLookaheadDelay.setDelayImmediately (bypassLookaheadDelay.getDelay());
}

//==================================================================================================
void LatheEngine::processBlock (StereoBlock& block, std::int64_t position, bool isPlaying, bool isNonRealtime) noexcept
{
    // A block longer than maxFrames is cut to that size and its count is reduced to match, because
    // the local buffers hold no more.
    const int n = std::min (block.count, StereoBlock::maxFrames);
    if (n <= 0)
        return;
    block.count = n;

    // A non-finite sample would poison every recursive state downstream; it counts as silence.
    silenceNonFinite (block);

    // The setters called since prepare or reset have their final say here, before any audio is
    // processed.
    if (settlePending)
    {
        settleAtTargets();
        settlePending = false;
    }

    updateMeterGate (n);

    // Offline, a design asked for between blocks is waited for, so a render does not depend on timing.
    kernelDesigner.applyFinished (sideElliptical, keyElliptical, velocityLowPass, isNonRealtime);

    StereoBlock bypassDry;
    bypassDry.copyFrom (block);
    // The dry copy is delayed by the full reported latency and then by the playback look-ahead, so
    // bypassing does not shift the sound in time.
    bypassDryDelay.process (bypassDry);
    bypassLookaheadDelay.process (bypassDry.frames, bypassDry.frames, n);

    if (! inputFade.isFullyOn())
    {
        StereoBlock silence;
        silence.count = n;
        inputFade.process (silence, block);
    }

    processPreprocessors (block);

    // The samples leaving the preprocessors entered baseLatency samples ago, so they belong to
    // this earlier host position.
    const std::int64_t p = position - (std::int64_t) baseLatency;

    if (factor > 1)
    {
        auto& interpolator = interpolators[(size_t) chosenPair];
        auto& decimator = decimators[(size_t) chosenPair];
        const auto f = (int) factor;

        // Holds n times factor frames for the largest factor, 8.
        StereoFrame oversampled[8 * StereoBlock::maxFrames];
        interpolator.process (block.frames, oversampled, (std::uint32_t) n);

        // Host position to oversampled position, less the interpolator's delay. With position
        // 10000, baseLatency 1000, factor 4 and 101 taps it is 9000 * 4 - 50 = 35950.
        std::int64_t q = p * f - (std::int64_t) (pairTaps[(size_t) chosenPair] / 2);
        StereoBlock sub;

        // The oversampled signal is handled as factor blocks of n frames, so each fits a
        // StereoBlock. For n = 256 and factor 4 they start at 0, 256, 512 and 768.
        for (int s = 0; s < f; ++s)
        {
            sub.count = n;
            std::copy_n (oversampled + s * n, n, sub.frames);
            processLatheStage (sub, q, isPlaying, isNonRealtime);
            // Pads the section's delay to a whole number of host samples, as getLatencySamples
            // assumes.
            alignmentDelay.process (sub);
            std::copy_n (sub.frames, n, oversampled + s * n);

            // While the transport is stopped the audio goes on but the position stands still.
            if (isPlaying)
                q += n;
        }

        decimator.process (oversampled, block.frames, (std::uint32_t) n);
    }
    else
    {
        processLatheStage (block, p, isPlaying, isNonRealtime);
    }

    // A stage that ran away must not reach the host; the states recover at the next reset.
    silenceNonFinite (block);

    if (metersRunning)
        measureOutputPeak (block);

    // Levels are taken before the bypass crossfade and filed under the position at which the audio
    // entered, so bypassing does not change what is recorded.
    if (followsHostTimeline() && isPlaying)
        getSideLevelHistory (groove.activeSide).record (block, position - (std::int64_t) getLatencySamples());

    // The bypass comes last: the whole chain runs on while bypassed, and its history is current
    // when it is switched back in.
    bypassRamp.process (bypassDry, block);
}

// Sends further input through the preprocessors and the interpolator only as far as the planner's
// input, with no limiting, simulation or output. The block is a copy, but the filter states do
// advance, so the samples must follow on from the last processed ones.
void LatheEngine::measureTail (StereoBlock block, std::int64_t position, bool isPlaying, SidePlanner& planner,
                               std::int64_t& samplesLeft) noexcept
{
    const int n = std::clamp (block.count, 0, StereoBlock::maxFrames);
    // With nothing to measure against the timeline, zero tells the caller that no tail is left.
    if (! (followsHostTimeline() && isPlaying))
        samplesLeft = 0;
    if (n <= 0 || samplesLeft <= 0)
        return;
    block.count = n;
    silenceNonFinite (block);

    processPreprocessors (block);
    const std::int64_t p = position - (std::int64_t) baseLatency;

    if (factor > 1)
    {
        const auto f = (int) factor;
        StereoFrame oversampled[8 * StereoBlock::maxFrames];
        interpolators[(size_t) chosenPair].process (block.frames, oversampled, (std::uint32_t) n);

        // The same position arithmetic as in processBlock; otherwise the tail would not join the
        // input recorded there.
        auto q = p * f - (std::int64_t) (pairTaps[(size_t) chosenPair] / 2);
        StereoBlock sub;
        // q advances without a test because a stopped transport has already returned. The loop
        // ends early once samplesLeft is used up.
        for (int s = 0; s < f && samplesLeft > 0; ++s, q += n)
        {
            sub.count = n;
            std::copy_n (oversampled + s * n, n, sub.frames);
            // Takes the signal before the lathe gain, the same point at which processLatheStage
            // records it.
            groove.recordInputInto (planner, sub, q, samplesLeft);
        }
    }
    else
    {
        groove.recordInputInto (planner, block, p, samplesLeft);
    }
}

void LatheEngine::processPreprocessors (StereoBlock& block) noexcept
{
    const int n = block.count;

    StereoBlock safetyDry;
    safetyDry.copyFrom (block);
    // Fed on every block, so the delayed dry signal is ready whichever way the switch goes.
    safetyDryDelay.process (safetyDry);

    if (! safetyRamp.isFullyOff())
    {
        safetyLowPass.process (block);
        safetyRamp.process (safetyDry, block);
    }
    else
    {
        // The filter stays primed, so switching it on continues from real history.
        safetyLowPass.feedHistory (block);
        block.copyFrom (safetyDry);
    }

    StereoBlock preDry;
    // Taken after the safety filter, so switching the preprocessors off leaves that filter in
    // effect.
    preDry.copyFrom (block);
    preprocessorDryDelay.process (preDry);

    if (baseProcessorRamp.isFullyOff())
    {
        // Returning here leaves the inner stages without input. The warm-up later covers the time
        // their histories need to fill again.
        baseProcessorWarmup.stopped();
        block.copyFrom (preDry);
        return;
    }

    if (! highPassRamp.isFullyOff())
    {
        StereoBlock highPassDry;
        highPassDry.copyFrom (block);
        excursionHighPass.process (block);
        highPassRamp.process (highPassDry, block);
    }

    MonoBlock mid, side, sideDry, key, midBefore;
    mid.count = side.count = sideDry.count = key.count = midBefore.count = n;

    for (int i = 0; i < n; ++i)
    {
        const auto f = block.frames[i];
        // Halving here lets a plain sum and difference restore the channels: left 1.0 and right
        // 0.5 give mid 0.75 and side 0.25, and those give 1.0 and 0.5 again.
        mid.samples[i] = (f.left + f.right) * 0.5;
        side.samples[i] = (f.left - f.right) * 0.5;
    }

    // Both copies must be taken before the delays below. sideDry gets its own delay, and key stays
    // undelayed because keyElliptical, which shares the side filter's design, brings the delay
    // with it.
    sideDry.copyFrom (side);
    key.copyFrom (mid);
    midAlignDelay.process (mid.samples, mid.samples, n);
    sideDryAlignDelay.process (sideDry.samples, sideDry.samples, n);

    if (! ellipticalRamp.isFullyOff())
    {
        sideElliptical.process (side);

        if (ellipticalWarmup.holding (n))
            side.copyFrom (sideDry);
        else
            crossfadeMono (ellipticalRamp, sideDry, side);

        // The key is filtered only when the dynamic stage will use it.
        if (ellipticalDynamic)
            keyElliptical.process (key);
    }
    else
    {
        ellipticalWarmup.stopped();
        side.copyFrom (sideDry);
    }

    // Keeps the mid as it was before the dynamic high-pass changes it; the dynamic elliptical
    // stage needs both versions.
    midBefore.copyFrom (mid);

    // The dynamic stages follow the off flag, not the ramp: they stop as soon as their switch goes off.
    if (! highPassRamp.isOff() && highPassDynamic)
        dynamicHighPass.process (block, mid);
    else
        dynamicHighPass.delayMid (mid);

    if (! ellipticalRamp.isOff() && ellipticalDynamic)
        dynamicElliptical.process (side, sideDry, key, midBefore, mid);
    else
        dynamicElliptical.delaySide (side);

    // Mid and side have each passed the elliptical delay and a look-ahead stage by now, so they
    // line up for the sum.
    for (int i = 0; i < n; ++i)
        block.frames[i] = { mid.samples[i] + side.samples[i], mid.samples[i] - side.samples[i] };

    runSwitchedStage (block, velocityLowPassDryDelay, velocityLowPassRamp, velocityLowPassWarmup,
                      [this] (StereoBlock& b) { velocityLowPass.process (b); });

    // preDry carries the latency of the whole section, so it can stand in while the inner stages
    // fill.
    if (baseProcessorWarmup.holding (n))
        block.copyFrom (preDry);
    else
        baseProcessorRamp.process (preDry, block);
}

void LatheEngine::processLatheStage (StereoBlock& block, std::int64_t position, bool isPlaying, bool isNonRealtime) noexcept
{
    const int n = block.count;

    // Recorded before the gain below, so the recorded input does not depend on the calibration.
    if (followsHostTimeline() && isPlaying)
        groove.recordInput (block, position);

    // The mid is scaled by the gain alone and the side by gain times width.
    block.applyMidSideGain (latheGain, latheGain * latheWidth);

    StereoBlock limiterDry;
    limiterDry.copyFrom (block);
    // Copied after the gain, so switching the limiters does not change the level. Its delay covers
    // the groove limiters and the velocity limiter together.
    limiterDryDelay.process (limiterDry);

    if (! oversampledProcessorRamp.isFullyOff())
    {
        // Called even if both of its limiters are off: their switches live inside it, and its
        // latency is part of limiterLatency.
        grooveLimiters.process (block);

        runSwitchedStage (block, velocityLimiterDryDelay, velocityLimiterRamp, velocityLimiterWarmup,
                          [this] (StereoBlock& b) { velocityLimiter.process (b); });

        if (oversampledProcessorWarmup.holding (n))
            block.copyFrom (limiterDry);
        else
            oversampledProcessorRamp.process (limiterDry, block);

        // Leaves just the change the limiters make, as limited signal minus delayed input. If all
        // three are fully off the difference would be silence, so the programme is passed on
        // instead.
        if (limiterDelta && ! (grooveLimiters.getExcursionRamp().isFullyOff() && grooveLimiters.getWidthRamp().isFullyOff()
                               && velocityLimiterRamp.isFullyOff()))
            block.subtract (limiterDry);
    }
    else
    {
        oversampledProcessorWarmup.stopped();
        block.copyFrom (limiterDry);
    }

    StereoBlock latheDry;
    latheDry.copyFrom (block);
    // Delayed by the groove latency without the playback look-ahead, which is not part of the
    // reported latency.
    latheDryDelay.process (latheDry);

    // Offline, "Lathe: Input" would only give the dry path delayed by the simulator's latency.
    if (latheRamp.isFullyOff() || (isNonRealtime && groove.getPickupType() == 0))
    {
        // The branch is also taken offline with the lathe still on. In that case the warm-up must
        // not be told that the stage stopped.
        if (latheRamp.isFullyOff())
            latheWarmup.stopped();
        block.copyFrom (latheDry);
    }
    else
    {
        // The limiters delayed the audio by limiterLatency, so the position moves back by as much.
        groove.process (block, position - (std::int64_t) limiterLatency, isPlaying);

        if (latheWarmup.holding (n))
            block.copyFrom (latheDry);
        else
            latheRamp.process (latheDry, block);
    }

    double compensation[StereoBlock::capacity];
    // Each sample enters with the gain in force now and leaves when the audio cut at that gain
    // comes out. A change of calibration thus reaches the audio and its compensation together:
    // audio cut at gain 2 is played back at 0.5.
    std::fill_n (compensation, n, gainCompensation);
    compensationDelay.process (compensation, compensation, n);

    if (! monitorGainRamp.isFullyOff())
    {
        // Lets the ramp fade between the uncompensated and the compensated level.
        StereoBlock compensationDry;
        compensationDry.copyFrom (block);

        for (int i = 0; i < n; ++i)
            block.frames[i] *= compensation[i];

        monitorGainRamp.process (compensationDry, block);
    }
}

// Lets the meters run only while somebody reads them. Each read starts the hold time again, and
// without gating they run all the time.
void LatheEngine::updateMeterGate (int frames) noexcept
{
    bool running = true;

    if (meterGating)
    {
        // Reading and clearing in one atomic step keeps a read that arrives in between from being
        // lost.
        if (meterReads.exchange (0, std::memory_order_relaxed) != 0)
            meterFramesLeft = (std::int64_t) (meterHoldSeconds * baseRate);

        // Tested before this block is deducted, so the block that uses up the hold is still
        // measured. With 1000 frames left and blocks of 512, two blocks run and the third stops
        // the meters.
        running = meterFramesLeft > 0;
        meterFramesLeft = std::max<std::int64_t> (0, meterFramesLeft - frames);
    }

    if (running == metersRunning)
        return;

    metersRunning = running;
    groove.setMetersActive (running);

    if (running)
    {
        // A peak from before the pause would otherwise show up as a current one.
        outputPeak = {};
        outputPeakCounter = 0;
    }
}

// Holds the highest magnitude of each channel over a window. With a window of 7200, that many
// samples raise the peak and the next one replaces it and starts again, so the reading can fall
// only there.
void LatheEngine::measureOutputPeak (const StereoBlock& block) noexcept
{
    for (int i = 0; i < block.count; ++i)
    {
        const StereoFrame magnitude { std::abs (block.frames[i].left), std::abs (block.frames[i].right) };

        if (outputPeakCounter < outputPeakWindow)
        {
            outputPeak = StereoFrame::max (outputPeak, magnitude);
            ++outputPeakCounter;
        }
        else
        {
            outputPeak = magnitude;
            outputPeakCounter = 0;
        }
    }
}

//==================================================================================================
void LatheEngine::setProcessorActive (bool active) noexcept
{
    // The host-rate and oversampled halves are switched together, and so is the planner of the
    // active side, which index -1 selects.
    baseProcessorRamp.setOff (! active);
    oversampledProcessorRamp.setOff (! active);

    if (auto* planner = groove.getSidePlanner (-1))
        planner->setActive (active);
}

void LatheEngine::setHighPass (bool active, double normalisedFrequency, std::int32_t slopeIndex) noexcept
{
    highPassRamp.setOff (! active);

    // The switch above takes effect even if the design is unchanged; only the design work is
    // skipped.
    if (highPassDesign.matches (normalisedFrequency, slopeIndex))
        return;

    highPassDesign = { normalisedFrequency, slopeIndex };
    excursionHighPass.design (normalisedFrequency, slopeIndex);
    // The dynamic stage corrects around the same corner and must follow each new design.
    dynamicHighPass.setCorrectionFrequency (normalisedFrequency);
}

void LatheEngine::setEllipticalFilter (bool active, double normalisedFrequency, std::int32_t slopeIndex) noexcept
{
    ellipticalRamp.setOff (! active);

    // The phase kernels are the costliest designs of the chain: a call that only switches keeps them.
    if (ellipticalDesign.matches (normalisedFrequency, slopeIndex))
        return;

    ellipticalDesign = { normalisedFrequency, slopeIndex };

    // While audio is running the design is handed to the kernel designer, and processBlock picks
    // up the result at the start of a block. Until then the previous kernel goes on filtering.
    if (! settlePending)
    {
        kernelDesigner.request (PreprocessorKernelDesigner::elliptical, normalisedFrequency, slopeIndex);
        return;
    }

    // Nothing runs before the first block after prepare or reset: the design is made here, so the first
    // block starts with it.
    sideElliptical.design (normalisedFrequency, slopeIndex);
    // The phase kernel is built from the finished design, and the key filter copies both, so this
    // order matters. The two filters must stay identical for the key to line up with the side.
    sideElliptical.buildPhaseKernel();
    keyElliptical.copyDesign (sideElliptical);
    // An earlier request may still be under way; it must not replace this newer design.
    kernelDesigner.supersede (PreprocessorKernelDesigner::elliptical);
}

void LatheEngine::setVelocityLowPass (bool active, double normalisedFrequency, std::int32_t slopeIndex) noexcept
{
    velocityLowPassRamp.setOff (! active);

    if (velocityLowPassDesign.matches (normalisedFrequency, slopeIndex))
        return;

    velocityLowPassDesign = { normalisedFrequency, slopeIndex };

    if (! settlePending)
    {
        kernelDesigner.request (PreprocessorKernelDesigner::velocityLowPass, normalisedFrequency, slopeIndex);
        return;
    }

    // Cutoff, design and phase kernel build on each other in this order.
    velocityLowPass.setCutoff (normalisedFrequency, slopeIndex);
    velocityLowPass.design();
    velocityLowPass.buildPhaseKernel();
    kernelDesigner.supersede (PreprocessorKernelDesigner::velocityLowPass);
}

void LatheEngine::setWidthLimit (bool active, double limitMetres) noexcept
{
    grooveLimiters.setWidthActive (active);
    grooveLimiters.getWidthLimiter().setLimit (limitMetres);
}

void LatheEngine::setWidthTimes (double attackMs, double releaseMs) noexcept
{
    // The groove limiters run in the oversampled section, so their time constants need that rate.
    grooveLimiters.getWidthLimiter().setAttackRelease (attackMs, releaseMs, baseRate * (double) factor);
}

void LatheEngine::setExcursionLimit (bool active, double limitMetres) noexcept
{
    grooveLimiters.setExcursionActive (active);
    // Fixed and variable pitch use separate limiters. Both get the same limit, so a change of
    // pitch mode finds the other one ready.
    grooveLimiters.getFixedPitchLimiter().setLimit (limitMetres);
    grooveLimiters.getExcursionLimiter().setLimit (limitMetres);
}

void LatheEngine::setExcursionTimes (double attackMs, double releaseMs) noexcept
{
    const double rate = baseRate * (double) factor;
    grooveLimiters.getFixedPitchLimiter().setAttackRelease (attackMs, releaseMs, rate);
    grooveLimiters.getExcursionLimiter().setAttackRelease (attackMs, releaseMs, rate);
}

void LatheEngine::setVelocityLimit (bool active, double limitMetresPerSecond) noexcept
{
    velocityLimiterRamp.setOff (! active);
    velocityLimiter.setLimit (limitMetresPerSecond);
}

void LatheEngine::setVelocityTimes (double attackMs, double releaseMs) noexcept
{
    velocityLimiter.setAttackRelease (attackMs, releaseMs, baseRate * (double) factor);
}

void LatheEngine::setLatheActive (bool active) noexcept
{
    latheRamp.setOff (! active);
    // The playback look-ahead applies only with the lathe on, so the delays follow the switch.
    updateDelays();
}

// Sets the gains and the excursion scale, then passes them to each stage that needs them. The
// stages therefore must not keep scales that were set by another route.
void LatheEngine::setCalibration (double g, double w, double r, double v, std::pair<double, double> trims) noexcept
{
    latheGain = g;
    // A gain of 0 (or a broken value) must not turn the compensation into inf x 0.
    gainCompensation = (std::isfinite (g) && g != 0.0) ? 1.0 / g : 0.0;
    // The floor keeps the side gain from reaching zero.
    latheWidth = std::max (w, 0.0001);

    groove.setCalibration (r, v, trims);

    // The divisor is 2 pi times 1000 Hz, which turns a velocity at 1 kHz into a displacement. With
    // v = 0.07 and r = 1 the result is about 1.114e-5.
    const double s = v / 6283.185307179586 / r;
    // A zero r or another unusable value keeps the previous scale.
    if (std::isfinite (s) && s > 0.0)
        excursionScale = s;

    velocityLimiter.setVelocityScale (excursionScale);
    grooveLimiters.setExcursionScale (excursionScale);
    // These two run before the lathe gain is applied and so need the mid and side gains as well;
    // the limiters above see the signal after it.
    dynamicHighPass.setCalibration (excursionScale, latheGain, latheGain * latheWidth);
    velocityLowPass.setCalibration (excursionScale, latheGain, latheGain * latheWidth);
}

//==================================================================================================
std::pair<double, std::pair<double, double>> LatheEngine::getVelocityLimiterMeters() const noexcept
{
    const auto reduction = velocityLimiter.getReductionReading();
    return { velocityLimiter.getVelocityReading(), { reduction.left, reduction.right } };
}

std::pair<double, double> LatheEngine::getExcursionLimiterMeters() noexcept
{
    // Reads the limiter that belongs to the present pitch mode; the other one's readings do not
    // describe what is playing.
    if (groove.hasFixedPitch())
    {
        auto& limiter = grooveLimiters.getFixedPitchLimiter();
        return { limiter.getExcursionReading(), limiter.getReductionReading() };
    }

    auto& limiter = grooveLimiters.getExcursionLimiter();
    return { limiter.getExcursionReading(), limiter.getReductionReading() };
}

std::pair<double, double> LatheEngine::getWidthLimiterMeters() noexcept
{
    auto& limiter = grooveLimiters.getWidthLimiter();
    return { limiter.getExcursionReading() * 2.0, limiter.getReductionReading() };
}

// The reference is valid for any index because every path that removes sides keeps at least one.
// Note that -1 means the first side here, not the active one as in getSidePlanner.
SideLevelHistory& LatheEngine::getSideLevelHistory (std::int32_t index) noexcept
{
    // A bad index reaches the first side rather than failing.
    if (index < 0 || (size_t) index >= sideLevels.size())
        index = 0;
    return sideLevels[(size_t) index];
}

//==================================================================================================
void LatheEngine::setPickupType (std::int32_t type, std::int32_t newSeed, double rate) noexcept
{
    groove.setPickupType (type, newSeed, rate * (double) factor);
    // Only taps move here; a pickup change needs no allocation.
    updateDelays();
}

void LatheEngine::setTimeline (std::int64_t begin, std::int64_t end, double rpm, double lookaheadRevolutions, double rate)
{
    speedRpm = rpm;
    speedLookahead = lookaheadRevolutions;
    const auto f = (std::int64_t) factor;
    // Must be read before the groove gets its new timeline, which can change the look-ahead.
    const auto lookaheadBefore = maximumPlaybackLookahead();
    // Positions arrive in host samples and are stored oversampled: 48000 at factor 4 becomes
    // 192000.
    groove.setTimeline (begin * f, end * f, rpm, lookaheadRevolutions, rate * (double) factor);
    dynamicHighPass.setSpeed (rpm);

    // A new speed or look-ahead re-prepared the simulator with a new look-ahead length.
    if (maximumPlaybackLookahead() != lookaheadBefore)
    {
        // Allocates and empties both rings, which is why the taps and the gain history are set up
        // again right after.
        resizePickupDelays();
        updateDelays();
        compensationDelay.reset (gainCompensation);
        bypassLookaheadDelay.reset();
    }
}

void LatheEngine::setSpeed (double rpm, double lookaheadRevolutions) noexcept
{
    groove.setSpeed (rpm, lookaheadRevolutions);
    dynamicHighPass.setSpeed (rpm);
    speedRpm = rpm;
    speedLookahead = lookaheadRevolutions;
}

void LatheEngine::setFixedPitch (double metresPerRevolution) noexcept
{
    groove.setFixedPitch (metresPerRevolution);
    grooveLimiters.setFixedPitch (metresPerRevolution);
    // Only a variable pitch has a playback look-ahead, so the delays depend on this setting.
    updateDelays();
}

SidePlanner::Settings LatheEngine::toSidePlannerSettings (const PlannerSettings& p) noexcept
{
    SidePlanner::Settings s;
    s.outerRadius = p.outerRadius;
    s.innerRadius = p.innerRadius;
    s.rpm = p.rpm;
    s.initialGrooveWidth = p.initialGrooveWidth;
    s.minimalGrooveWidth = p.minimalGrooveWidth;
    s.land = p.land;
    s.markerPitch = p.markerPitch;
    s.markerLength = p.markerLength;
    s.fixedPitch = p.fixedPitch;
    s.dynamicLandAmount = p.dynamicLand;
    s.lookaheadRevolutions = p.lookaheadRevolutions;
    // Gain and width are passed on as the planner's lateral and vertical gains, and the two trims
    // as its lateral and vertical previews.
    s.lateralGain = p.latheGain;
    s.verticalGain = p.latheWidth;
    s.excursionScale = p.excursionScale;
    s.lateralPreview = p.trims.first;
    s.verticalPreview = p.trims.second;
    return s;
}

void LatheEngine::setPlannerSettings (const PlannerSettings& p, std::int32_t side)
{
    auto* planner = groove.getSidePlanner (side);
    if (planner == nullptr)
        return;

    planner->setSettings (toSidePlannerSettings (p));

    // Only the active side decides the pitch being cut; settings for another side stay in its
    // planner.
    if (planner == groove.getSidePlanner (-1))
        setFixedPitch (p.fixedPitch);
}

void LatheEngine::setMeterCalibration (double ppmGain, double vuGain) noexcept
{
    groove.ppmGain = ppmGain;
    groove.vuGain = vuGain;
}

void LatheEngine::setDustSettings (bool active, double crackle, double clicks, double gain) noexcept
{
    groove.getPickupModel().setDustSettings (active, crackle, clicks, gain);
}

void LatheEngine::setCircuitBreaker (std::int32_t mode) noexcept
{
    // Mode 0 turns both off, 1 only indicates, and 2 or more also acts.
    groove.breakerIndication = mode > 0;
    groove.breakerAction = mode > 1;
}

void LatheEngine::resetThermalState() noexcept
{
    // The engine's own reset leaves the breaker as it is; this call clears it as well.
    groove.resetBreaker();
    groove.reset();
}

//==================================================================================================
void LatheEngine::setSideCount (std::int32_t n)
{
    // A count of 0 or less becomes 1, since the rest of the engine relies on a first side.
    n = std::max (1, n);
    groove.setSideCount (n);

    const auto before = sideLevels.size();
    sideLevels.resize ((size_t) n);

    // Sides that were already there keep their rate; only added ones need it.
    for (auto i = before; i < sideLevels.size(); ++i)
        sideLevels[i].setSampleRate (baseRate);
}

void LatheEngine::exchangeSide (std::int32_t i, std::unique_ptr<SidePlanner>& planner, SideLevelHistory& history) noexcept
{
    const auto count = (std::int32_t) sideLevels.size();
    // An index equal to the count appends a side, but only below maxSideCount, where push_back
    // finds reserved room and does not allocate.
    if (i < 0 || i > count || (i == count && count >= maxSideCount) || planner == nullptr)
        return;

    groove.exchangeSidePlanner (i, planner);
    // The previous history goes back to the caller through the same argument, so it is not
    // destroyed here.
    if (i < count)
        std::swap (sideLevels[(size_t) i], history);
    else
        sideLevels.push_back (std::move (history)); // within the reserved room
}

void LatheEngine::removeSide (std::int32_t i, std::unique_ptr<SidePlanner>& planner, SideLevelHistory& history) noexcept
{
    // The last remaining side cannot be removed.
    if (i < 0 || (size_t) i >= sideLevels.size() || sideLevels.size() < 2)
        return;

    groove.removeSidePlanner (i, planner);
    // Moved out first, so that erasing frees nothing here.
    std::swap (sideLevels[(size_t) i], history);
    // Later sides move down by one: after removing side 1, the former side 2 has index 1.
    sideLevels.erase (sideLevels.begin() + i);
}

void LatheEngine::takeDiscFrom (LatheEngine& other, bool otherMeasuresOn) noexcept
{
    groove.takeDiscFrom (other.groove, otherMeasuresOn);
    // Swapping passes storage between the engines without allocating. The other engine ends up
    // with this one's histories.
    std::swap (sideLevels, other.sideLevels);
    // Histories that come from an engine at another rate must be told the rate at which they are
    // recorded from now on.
    if (other.baseRate != baseRate)
        for (auto& history : sideLevels)
            history.setSampleRate (baseRate);
}

void LatheEngine::eraseSide (std::int32_t i)
{
    if (i < 0 || (size_t) i >= sideLevels.size() || sideLevels.size() < 2)
        return;

    // Unlike removeSide, nothing is handed back to the caller: the side's history is destroyed
    // here. Planners and histories must lose the same index to stay paired.
    groove.eraseSide (i);
    sideLevels.erase (sideLevels.begin() + i);
}

void LatheEngine::setSideTimeline (std::int64_t begin, std::int64_t end, double rpm, double lookaheadRevolutions, double rate,
                                   std::int32_t side)
{
    // A negative side means the active one, read once so that planner and history get the same
    // index.
    const auto index = side < 0 ? groove.activeSide.load() : side;

    if (auto* planner = groove.getSidePlanner (index))
    {
        const auto f = (std::int64_t) factor;
        planner->setTimeline (begin * f, end * f, rpm, lookaheadRevolutions, rate * (double) factor);
    }

    // The history counts in host samples, so begin is not multiplied. From 48000 to 144000 at
    // 48000 Hz it covers 2 s; a rate of 0 would break the division and is refused.
    if (index >= 0 && (size_t) index < sideLevels.size() && rate > 0.0)
        sideLevels[(size_t) index].resize (begin, (double) (end - begin) / rate);
}

std::vector<std::pair<double, double>> LatheEngine::getSideTimeRanges() const
{
    std::vector<std::pair<double, double>> ranges;
    for (std::int32_t i = 0; i < groove.getSideCount(); ++i)
        ranges.push_back (getSideTimeRange (i));
    return ranges;
}

std::pair<double, double> LatheEngine::getSideTimeRange (int side) const noexcept
{
    // Planner positions are oversampled, so they are divided by the oversampled rate: 192000 at
    // 48000 Hz and factor 4 is 1 s.
    const double rate = baseRate * (double) factor;
    // A negative side gives an empty range here and does not select the active one.
    if (const auto* planner = side >= 0 ? groove.getSidePlanner (side) : nullptr)
        return { (double) planner->getBeginSample() / rate, (double) planner->getEndSample() / rate };
    return { 0.0, 0.0 };
}

void LatheEngine::clearActiveSideLevels() noexcept
{
    if (auto* planner = groove.getSidePlanner (-1))
        planner->clearLevels();

    // Planner and history describe the same side and are cleared together.
    getSideLevelHistory (groove.activeSide).clear();
}

void LatheEngine::clearActiveSideFedMarks() noexcept
{
    // The level history stays as it is.
    if (auto* planner = groove.getSidePlanner (-1))
        planner->clearFedMarks();
}

void LatheEngine::loadSideLevels (const juce::MemoryBlock& blob, std::int32_t side) noexcept
{
    // An unknown side is ignored; falling back to the first one would overwrite its levels.
    if (side >= 0 && (size_t) side < sideLevels.size())
        sideLevels[(size_t) side].loadFloats (blob);
}

// Returns the highest peak of either channel and the root of the average mean square over the
// slots that hold one.
std::pair<double, double> LatheEngine::getSideLevelSummary (std::int32_t side) const noexcept
{
    if (side < 0 || (size_t) side >= sideLevels.size())
        return { 0.0, 0.0 };

    const auto& history = sideLevels[(size_t) side];
    double peak = 0.0, sum = 0.0;
    int count = 0;

    for (int i = 0; i < history.getSlotCount(); ++i)
    {
        const auto& slot = history.getSlot (i);
        peak = std::max ({ peak, slot.peakLeft, slot.peakRight });

        // A slot with a negative mean square stays out of the average, though its peaks still
        // count above.
        if (slot.meanSquareLeft >= 0.0 && slot.meanSquareRight >= 0.0)
        {
            sum += 0.5 * (slot.meanSquareLeft + slot.meanSquareRight);
            ++count;
        }
    }

    // Averages powers before taking the root: slots of 0.04 and 0.16 in both channels give 0.1 and
    // then about 0.316. Without a usable slot the level is 0.
    return { peak, count > 0 ? std::sqrt (sum / count) : 0.0 };
}
