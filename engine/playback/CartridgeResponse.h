#pragma once

#include "dsp/BiquadCascade.h"
#include "dsp/FrequencyGrid.h"
#include "dsp/StereoFrame.h"

#include <cstdint>
#include <vector>

/** The frequency response of a cartridge (lateral and vertical) with per-instance component tolerance,
    and the crosstalk matrix of its two imperfectly angled coils.

    The lateral cascade is levelled so that its weighted loudness over the audio band equals that of a flat
    response. `prepare` builds the evaluation grid (allocates); `design` and `process` allocate nothing,
    so a pickup change can be applied on the audio thread.
*/
class CartridgeResponse
{
public:
    CartridgeResponse();

    /** Builds the evaluation grid for a model rate in Hz. Allocates. */
    void prepare (double rate);

    /** Designs both cascades and the coil angles for pickup type 2, 3 or 4 (other types: nothing).
        seed: the pickup model's seed plus 7; rate: model rate in Hz; speedFactor: sqrt (rpm / 33 1/3). */
    void design (int32_t pickupType, int32_t seed, double rate, double speedFactor);

    /** (mid, side) through the lateral and vertical responses and the coil matrix. */
    StereoFrame process (StereoFrame midSide) noexcept;

    /** process for n (mid, side) pairs in place. */
    void processBlock (StereoFrame* midSide, int n) noexcept;

    void reset() noexcept;

    /** Coil angles as (sin, cos) pairs. */
    StereoFrame getCoilA() const noexcept { return coilA; }
    StereoFrame getCoilB() const noexcept { return coilB; }

    const BiquadCascade& getLateral() const noexcept { return lateralResponse; }
    const BiquadCascade& getVertical() const noexcept { return verticalResponse; }

    /** Weighted level of the lateral cascade relative to a flat response (1 after design). */
    double weightedLateralLevel() const noexcept;

    /** The loudness weighting: 31 third-octave frequencies from 20 Hz, their weights and the norm. */
    struct Weighting
    {
        double frequencies[31];
        double weights[31];
        double norm;
    };

    static const Weighting& getWeighting();

private:
    BiquadCascade lateralResponse, verticalResponse;
    StereoFrame coilA { 0.7071067811865476, 0.7071067811865476 };
    StereoFrame coilB { 0.7071067811865476, 0.7071067811865476 };
    FrequencyGrid grid;
    double gridRate = 0.0;
};
