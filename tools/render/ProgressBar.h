#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

/** A one-line progress bar for a console render. It stays invisible for the first second, so short
    renders print nothing; after that it redraws at most ten times a second and ends its line when done. */
class ProgressBar
{
public:
    explicit ProgressBar (std::ostream& stream, double delaySeconds = 1.0);
    ~ProgressBar();

    /** fraction 0 to 1. */
    void update (double fraction);
    /** Draws the full bar (if it is shown) and ends its line. */
    void finish();
    /** Ends the line where the bar stands (an interrupted render). */
    void stop();

    bool hasShown() const noexcept { return shown; }

private:
    void draw (double fraction);

    std::ostream& out;
    const double delay;
    const double startSeconds;
    double lastDrawSeconds = -1.0;
    bool shown = false;
    bool finished = false;
};
