#include "engine/FadingDelayLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
    /** The plain model: the whole history kept, the ring's first maxDelay + 1 samples set by the reset. */
    struct Model
    {
        std::vector<double> history;
        std::uint32_t current = 0, target = 0, fadeLength = 0, fadePosition = 0;

        void reset (std::uint32_t maxDelay, double value) { history.assign (maxDelay + 1, value); current = target; fadePosition = 0; }

        void setDelay (std::uint32_t d)
        {
            if (d == target)
                return;
            current = target;
            target = d;
            fadePosition = 0;
        }

        double process (double x)
        {
            history.push_back (x);
            const auto at = [this] (std::uint32_t d) { return history[history.size() - 1 - d]; };
            if (current == target)
                return at (current);
            const double g = (double) fadePosition / (double) fadeLength;
            const double y = at (target) * g + at (current) * (1.0 - g);
            if (++fadePosition >= fadeLength)
            {
                current = target;
                fadePosition = 0;
            }
            return y;
        }
    };
}

// reset leaves the ring unwritten and answers taps older than the written history with the reset value:
// after resets, with taps moved far back into unwritten samples and around the ring, the output must be
// the fully filled line's.
TEST (FadingDelayLineTest, ResetWithoutWritingTheRingGivesTheFilledLinesOutput)
{
    constexpr std::uint32_t maxDelay = 50, fade = 7;
    FadingDelayLine<double> line;
    line.prepare (maxDelay, fade);
    Model model;
    model.fadeLength = fade;
    model.reset (maxDelay, 0.0);

    struct Step { int samples; std::uint32_t delay; bool reset; double value; };
    const Step steps[] {
        { 30, 10, false, 0.0 },  // from the zeroed ring
        { 5, 10, true, 0.25 },   // reset: the tap reads the reset value until it reaches new samples
        { 20, 45, false, 0.0 },  // a fade far back, into samples not written since the reset
        { 140, 3, false, 0.0 },  // around the ring a few times
        { 0, 48, false, 0.0 },
        { 3, 48, true, -1.5 },   // reset during a fade: the fade ends at its target
        { 120, 50, false, 0.0 },
    };

    double x = 0.0;
    for (const auto& step : steps)
    {
        if (step.reset)
        {
            line.reset (step.value);
            model.reset (maxDelay, step.value);
        }

        line.setDelay (step.delay);
        model.setDelay (step.delay);

        for (int i = 0; i < step.samples; ++i)
        {
            x += 1.0;
            double y = x;
            line.process (&y, &y, 1);
            ASSERT_EQ (y, model.process (x)) << "sample " << x;
        }
    }
}
