#pragma once

#include "framework/ToolkitHold.h"

#include <memory>

/** A hold on what the format's wrapper holds for each instance as well: the toolkit and, on Linux, the
    plug-in's message thread. Made for every instance the wrapper asks for. */
std::unique_ptr<ToolkitHold> holdToolkitParts();
