// The layer's time-outs and pauses.
#include "database/ZulDbTimings.h"

#include <chrono>
#include <thread>

namespace {

TQamDatabaseTimings Defaults()
{
    TQamDatabaseTimings timings;
    timings.Pause = [](int32_t lMs) { std::this_thread::sleep_for(std::chrono::milliseconds(lMs)); };
    timings.Clock = &Now;
    return timings;
}

} // namespace

TQamDatabaseTimings &DatabaseTimings()
{
    static TQamDatabaseTimings timings = Defaults();
    return timings;
}

void ResetDatabaseTimings()
{
    DatabaseTimings() = Defaults();
}
