// ZulDriverClock: the clock the device drivers wait with, so that tests can put in a clock
// of their own.
#pragma once

#include <cstdint>
#include <functional>

// Monotonic time and sleeping for a driver's waits (busy flag, retries, polls), so that
// tests can run them without real time passing.
struct ZulDriverClock
{
    std::function<int64_t()> nowMs;          // milliseconds on a monotonic clock
    std::function<void(int32_t)> sleepMs;    // sleeps that many milliseconds (nothing for 0 or less)

    // The steady clock and real sleeps.
    static ZulDriverClock system();
};
