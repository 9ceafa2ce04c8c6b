#pragma once

#include <cmath>
#include <cstdint>

/** The play head that the `AutomatedPlayheadPosition` parameter drives, for hosts whose own play head
    does not follow the project (or that have none).

    The position is automation in samples (normalised x 1800 s x rate). The clock reports playing while
    the position moved within the last 99 ms and the current block saw it change; between automation
    updates it carries on from where the last block ended (the predicted position), as long as that stays
    within 0.1 s of the automated one. Audio thread, except `read`, which the message thread may call
    for the editor's report (it writes nothing). */
class AutomatedPlayhead
{
public:
    static constexpr double rangeSeconds = 1800.0;
    static constexpr std::uint32_t movingWindowMs = 99;

    /** New automated position from the parameter's normalised value; stamps it with nowMs when it moved. */
    void setNormalisedPosition (double normalised, double sampleRate, std::uint32_t nowMs) noexcept;

    /** Start of a host block: remembers whether the position stood still since the last block. */
    void beginBlock() noexcept { unchanged = position == previous; }

    /** End of a host block of numFrames. */
    void endBlock (int numFrames) noexcept
    {
        previous = position;
        predicted = position + numFrames;
    }

    struct Reading
    {
        std::int64_t timeInSamples = 0;
        double timeInSeconds = 0.0;
        bool playing = false;
    };

    Reading read (std::uint32_t nowMs, double sampleRate) const noexcept;

    std::int64_t getPosition() const noexcept { return position; }

private:
    std::int64_t position = 0;
    std::uint32_t positionTimeMs = 0;
    std::int64_t predicted = 0;
    std::int64_t previous = 0;
    bool unchanged = false;
};
