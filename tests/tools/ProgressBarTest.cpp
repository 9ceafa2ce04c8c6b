/*
 * Drives a progress bar on string streams: with a delay of 1.0 a quick run must print nothing,
 * with 0.0 the percentage shows at once and finishing ends the line.
 */
#include "tools/render/ProgressBar.h"

#include <gtest/gtest.h>

#include <sstream>

TEST (ProgressBar, SilentForShortRendersAndEndsItsLineForLongOnes)
{
    std::ostringstream quick;
    {
        ProgressBar bar (quick, 1.0);
        bar.update (0.5);
        bar.finish();
    }
    EXPECT_TRUE (quick.str().empty());

    std::ostringstream slow;
    ProgressBar bar (slow, 0.0);
    bar.update (0.25);
    EXPECT_NE (slow.str().find (" 25 %"), std::string::npos) << slow.str();
    // A NaN fraction must not stop finish() from reaching 100 %.
    bar.update (std::nan (""));
    bar.finish();
    EXPECT_NE (slow.str().find ("100 %\n"), std::string::npos) << slow.str();
    EXPECT_TRUE (bar.hasShown());
}
