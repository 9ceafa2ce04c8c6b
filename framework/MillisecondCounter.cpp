/*
 * Reads the steady clock and keeps the low 32 bits of its millisecond count, so elapsed times need
 * unsigned subtraction to survive the wrap.
 */
#include "framework/MillisecondCounter.h"

#include <chrono>

std::uint32_t millisecondCounter() noexcept
{
    const auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return (std::uint32_t) std::chrono::duration_cast<std::chrono::milliseconds> (sinceEpoch).count();
}
