// TQamDatabaseTimings: the time-outs and pauses of the database layer in one place, so
// that a test can shorten them and record the pauses instead of waiting them out.
#pragma once

#include "core/ZulDateTime.h"

#include <cstdint>
#include <functional>

struct TQamDatabaseTimings
{
    int32_t ConnectTimeoutS = 15;           // opening a server connection
    int32_t CommandTimeoutS = 8;            // one MySQL statement
    int32_t SQLiteBusyTimeoutMs = 10000;    // SQLite waits this long for another connection's lock
    int32_t MirrorBusyTimeoutMs = 5000;     // the same for the local mirror
    int32_t FileLockWaitMs = 10005;         // wait for the process-wide lock of file databases, then go on
    int32_t LockedPauseMs = 100;            // pause after "database is locked", main-side connection
    int32_t LockedPauseThreadMs = 2000;     // the same for a connection used from a worker thread
    int32_t CommitLockedPauseMs = 200;      // pause before a commit is tried again
    int32_t SQLiteSideWaitMs = 5000;        // a SQLite transaction waits for the other side's
    int32_t RunThreadsStampS = 80;          // LockedRunThreads forgets an older stamp

    // Waits lMs milliseconds; every pause of the layer goes through it.
    std::function<void(int32_t lMs)> Pause;
    // The current moment.
    std::function<TDateTime()> Clock;
};

// The timings in force. Change them only while no statement runs; ResetDatabaseTimings
// restores the defaults (a real sleep and the system clock).
TQamDatabaseTimings &DatabaseTimings();
void ResetDatabaseTimings();
