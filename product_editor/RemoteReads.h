#pragma once

#include "framework/DataInterface.h"

#include <vector>

/** The product editor's reads of the processor's answers (message thread, after a poll). None blocks or
    fails loudly: an item that is not fresh leaves the caller's variable unchanged and reads false. A reading
    that is not a finite number counts as not fresh, so NaN or infinity never reaches a meter's pixel
    arithmetic. */
namespace remoteread
{
/** When i is fresh and holds a finite number (bool, int or double): out = it, true. */
bool readDouble (const DataInterface&, int item, double& out);
/** Element k of the array i holds, as a double; 0.0 when there is no such element or it is not finite.
    No freshness test. */
double arrayElement (const DataInterface&, int item, int k);
/** When i is fresh and holds an array of at least two finite numbers: its first two, true. */
bool readPair (const DataInterface&, int item, double& first, double& second);
/** When i is fresh and holds a bool (or number): out = it, true. */
bool readBool (const DataInterface&, int item, bool& out);
/** When i is fresh: an array of finite numbers fills out (true); no array empties out (false); a non-finite
    element leaves out unchanged (false). Not fresh: false, out unchanged. */
bool readVector (const DataInterface&, int item, std::vector<double>& out);
} // namespace remoteread
