#pragma once

#include <cstdint>

/** Milliseconds of the system's monotonic clock, wrapping at 2^32: juce::Time::getMillisecondCounter's count,
    without its write. JUCE's counter keeps its last value in a variable every thread of the plug-in shares,
    whose page a fork of the host leaves write-protected: the audio thread would take that page's fault. Times
    compared with one another all come from here. Any thread; no allocation, no lock. */
std::uint32_t millisecondCounter() noexcept;
