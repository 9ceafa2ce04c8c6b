/*
 * Paces and draws the bar on one console line. update() drops calls that come before the delay,
 * within 0.1 seconds of the last draw or after the end; finish() and stop() share one flag, so
 * whichever comes first decides how the line ends.
 */
#include "tools/render/ProgressBar.h"

#include <algorithm>
#include <cmath>

namespace
{
double nowSeconds() { return juce::Time::getMillisecondCounterHiRes() * 0.001; }
}

ProgressBar::ProgressBar (std::ostream& stream, double delaySeconds)
    : out (stream), delay (delaySeconds), startSeconds (nowSeconds())
{
}

// Completes a visible bar, so a render that broke off needs stop() before this runs.
ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update (double fraction)
{
    const double now = nowSeconds();
    if (finished || now - startSeconds < delay || (shown && now - lastDrawSeconds < 0.1))
        return;
    lastDrawSeconds = now;
    draw (fraction);
}

void ProgressBar::finish()
{
    if (finished)
        return;
    finished = true;
    if (shown)
    {
        draw (1.0);
        out << "\n";
        out.flush();
    }
}

void ProgressBar::stop()
{
    if (finished)
        return;
    finished = true;
    if (shown)
    {
        out << "\n";
        out.flush();
    }
}

void ProgressBar::draw (double fraction)
{
    constexpr int width = 40;
    fraction = std::clamp (std::isfinite (fraction) ? fraction : 0.0, 0.0, 1.0);
    // Truncation holds both figures back until the end: 0.999 gives 39 of 40 marks and 99 %.
    const int filled = (int) (fraction * width);
    juce::String line ("\r[");
    line << juce::String::repeatedString ("#", filled) << juce::String::repeatedString (" ", width - filled)
         << "] " << juce::String ((int) (fraction * 100.0)).paddedLeft (' ', 3) << " %";
    out << line.toStdString();
    out.flush();
    shown = true;
}
