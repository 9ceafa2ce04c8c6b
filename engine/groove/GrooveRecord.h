#pragma once

/** One point of groove history, all lengths in metres. wallB - wallA is the groove width. */
struct GrooveRecord
{
    double wallA = 0.0;  ///< radial position of the inner wall
    double wallB = 0.0;  ///< radial position of the outer wall
    double phase = 0.0;  ///< position within the current revolution, 0 <= phase < 1
    double centre = 0.0; ///< planned radius of the groove centre line
};
