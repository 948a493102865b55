// The system's driver clock: the steady clock and real sleeps.
#include "devices/ZulDriverClock.h"

#include <chrono>
#include <thread>

ZulDriverClock ZulDriverClock::system()
{
    ZulDriverClock clock;
    clock.nowMs = [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    };
    clock.sleepMs = [](int32_t ms) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    };
    return clock;
}
