#pragma once

#include <juce_events/juce_events.h>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace testsupport
{
    /** The temporary folder that HOME points at for this test process (made by the test main). */
    juce::File temporaryHome();

    /** A fresh, empty folder below the temporary HOME. */
    juce::File makeTemporaryFolder (const juce::String& prefix = "tmp");

    /** Brings up JUCE's message manager for tests that need one (timers, async callbacks, windows).
        Works without a JUCEApplication, so the first window on a bare Xvfb does not abort. */
    struct ScopedGuiInit
    {
        ScopedGuiInit();
        ~ScopedGuiInit();

    private:
        std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
    };

    std::vector<double> sine (double frequencyHz, double sampleRate, int numSamples, double amplitude = 1.0, double phase = 0.0);
    std::vector<double> impulse (int numSamples, int position = 0, double amplitude = 1.0);
    /** Exponential sine sweep from f0 to f1 over numSamples. */
    std::vector<double> sweep (double f0, double f1, double sampleRate, int numSamples, double amplitude = 1.0);

    double rms (const std::vector<double>& x, size_t begin = 0, size_t end = SIZE_MAX);
    double peak (const std::vector<double>& x, size_t begin = 0, size_t end = SIZE_MAX);

    /** Largest absolute difference between two sequences of equal length. */
    double maxAbsDifference (const std::vector<double>& a, const std::vector<double>& b);

    /** Parses html with html5lib (tests/support/check_html_strict.py, Debian's python3-html5lib) and
        fails with the parser's messages when it reports any parse error. */
    ::testing::AssertionResult parsesAsStrictHtml (const juce::String& html);

    /** Relative-or-absolute closeness for golden-value tables. */
    ::testing::AssertionResult isClose (double expected, double actual, double relTol, double absTol = 0.0);
}
