// Nestable transactions: the outermost Begin and Commit reach the server, commits retry
// while a SQLite file is locked, a transaction broken by a lost connection is never
// committed in part, and SQLite transactions of the main and the worker side wait for
// each other for a bounded time.
#include "database/ZulDatabases.h"

#include "database/ZulDbBackend.h"
#include "database/ZulDbTimings.h"
#include "core/ZulError.h"
#include "database/ZulSqlStatement.h"

#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>

namespace {

const QString kDatabaseLocked = QStringLiteral("database is locked");
const QString kKeyColumn = QStringLiteral("id");
constexpr int kLockedAttempts = 21;
constexpr int kRepeats = 3;

// Outermost SQLite transactions begun by main-side and by worker-side connections.
std::mutex gSideMutex;
std::condition_variable gSideChanged;
int32_t gMainSide = 0;
int32_t gWorkerSide = 0;

} // namespace

void TQamDatabase::WaitForOtherSQLiteSide() const
{
    std::unique_lock<std::mutex> lock(gSideMutex);
    const int32_t &other = fInThread ? gMainSide : gWorkerSide;
    gSideChanged.wait_for(lock, std::chrono::milliseconds(DatabaseTimings().SQLiteSideWaitMs),
                          [&other] { return other <= 0; });
}

void TQamDatabase::CountSQLiteTransaction(int32_t lDelta)
{
    {
        std::lock_guard<std::mutex> lock(gSideMutex);
        int32_t &own = fInThread ? gWorkerSide : gMainSide;
        own = std::max(0, own + lDelta);
    }
    gSideChanged.notify_all();
}

void TQamDatabase::EndSQLiteSide()
{
    if (fDialect.Kind() != TQamServerKind::SQLite)
        return;
    {
        std::lock_guard<std::mutex> lock(gSideMutex);
        (fInThread ? gWorkerSide : gMainSide) = 0;
    }
    gSideChanged.notify_all();
}

bool TQamDatabase::InSQLiteTransaction()
{
    std::lock_guard<std::mutex> lock(gSideMutex);
    return gMainSide + gWorkerSide > 0;
}

bool TQamDatabase::InTransaction() const
{
    return fBackend && fBackend->IsOpen() && fBackend->InTransaction()
           && fCDB.Protocol().toLower() != QLatin1String("firebirdembedded");
}

void TQamDatabase::SyncToDisk()
{
    if (!fBackend || !fBackend->IsOpen())
        return;
    TQamConnectionLockGuard guard(fLock, QStringLiteral("SyncToDisk"), DatabaseTimings().FileLockWaitMs);
    OnOwnThread([this] { fBackend->SyncToDisk(); });
}

bool TQamDatabase::StartOnServer(bool lWrite)
{
    for (int repeats = 0;; ++repeats) {
        QString failure;
        try {
            TQamConnectionLockGuard guard(fLock, QString(), DatabaseTimings().FileLockWaitMs);
            EnsureOpen();
            OnOwnThread([this, lWrite] { lWrite ? fBackend->BeginWriteTransaction() : fBackend->BeginTransaction(); });
            return true;
        } catch (const ZulError &error) {
            failure = error.message();
        }
        Log(QStringLiteral("***ERROR: StartTransaction [") + failure + QLatin1Char(']'), 0);
        if (!TestZConnection(failure) || repeats >= kRepeats)
            return false;
    }
}

bool TQamDatabase::beginTransaction(bool lWrite)
{
    if (!fBackend)
        return false;
    Ping(true);
    if (!ConnectionActive())
        return false;
    const bool sqlite = fDialect.Kind() == TQamServerKind::SQLite;
    const bool outermost = fTransactionCount <= 0;
    if (sqlite) {
        WaitForOtherSQLiteSide();
        if (outermost)
            CountSQLiteTransaction(1);
    }
    ++fTransactionCount;
    const auto undo = [&] {
        --fTransactionCount;
        if (sqlite && outermost)
            CountSQLiteTransaction(-1);
    };

    bool started = true;
    if (!InServerTransaction()) {
        QElapsedTimer timer;
        timer.start();
        try {
            started = StartOnServer(lWrite);
        } catch (...) {
            undo();
            throw;
        }
        const int32_t ms = int32_t(timer.elapsed());
        NoteStatementTime(ms);
        Log(QStringLiteral("START TRANSACTION"), ms);
        fTransactionBreak = false;
    }
    if (!started) {
        // Counting a level that has no server transaction would let a later Commit at this
        // depth report success for statements that ran outside any transaction.
        undo();
        return false;
    }
    FireTrigger(stBeginTransaction, QStringLiteral("beginTransaction"), QString(), 0, kKeyColumn, false);
    return true;
}

void TQamDatabase::RollbackLeftover()
{
    if (!InServerTransaction())
        return;
    try {
        TQamConnectionLockGuard guard(fLock, QString(), DatabaseTimings().FileLockWaitMs);
        OnOwnThread([this] { fBackend->Rollback(); });
    } catch (const ZulError &error) {
        Log(QStringLiteral("***ERROR: ROLLBACK [") + error.message() + QLatin1Char(']'), 0);
        return;
    }
    Log(QStringLiteral("ROLLBACK"), 0);
}

bool TQamDatabase::CommitOnServer(const QElapsedTimer &lTimer)
{
    const TQamDatabaseTimings &timings = DatabaseTimings();
    int repeats = 0;
    for (int attempt = 1; InServerTransaction(); ++attempt) {
        QString failure;
        try {
            TQamConnectionLockGuard guard(fLock, QString(), timings.FileLockWaitMs);
            OnOwnThread([this] { fBackend->Commit(); });
            EndSQLiteSide();
            return true;
        } catch (const ZulError &error) {
            failure = error.message();
        }
        Log(QStringLiteral("***ERROR: COMMIT [") + failure + QLatin1Char(']'), int32_t(lTimer.elapsed()));
        if (failure == kDatabaseLocked) {
            timings.Pause(timings.CommitLockedPauseMs);
            if (attempt >= kLockedAttempts)
                return false;
        } else if (!TestZConnection(failure) || ++repeats > kRepeats) {
            return false;
        }
    }
    return false;
}

void TQamDatabase::EndCommit(const QElapsedTimer &lTimer, bool lCommitted)
{
    const int32_t ms = int32_t(lTimer.elapsed());
    NoteStatementTime(ms);
    Log(QStringLiteral("COMMIT"), ms);
    fTransactionCount = 0;
    NoteTransactionEnded();
    if (!lCommitted) {
        // A refused commit must not stay open for a later commit to carry through.
        RollbackLeftover();
        EndSQLiteSide();
    }
}

bool TQamDatabase::Commit()
{
    if (!fBackend)
        return false;
    if (fTransactionBreak || !ConnectionActive()) {
        fTransactionCount = 0;
        fTransactionBreak = false;
        EndSQLiteSide();
        NoteTransactionEnded();
        return false;
    }
    if (--fTransactionCount < 0)
        fTransactionCount = 0;
    if (!InServerTransaction())
        return false;
    if (fTransactionCount > 0)
        return true;

    QElapsedTimer timer;
    timer.start();
    bool committed = false;
    try {
        committed = CommitOnServer(timer);
    } catch (...) {
        EndCommit(timer, false);
        throw;
    }
    EndCommit(timer, committed);
    FireTrigger(stCommit, QStringLiteral("commit"), QString(), 0, kKeyColumn, false);
    return committed;
}

bool TQamDatabase::Rollback()
{
    if (!fBackend)
        return false;
    NoteTransactionEnded();
    if (fTransactionBreak || !ConnectionActive()) {
        fTransactionCount = 0;
        fTransactionBreak = false;
        EndSQLiteSide();
        return false;
    }
    fTransactionCount = 0;
    if (!InServerTransaction())
        return true;
    QElapsedTimer timer;
    timer.start();
    QString failure;
    try {
        TQamConnectionLockGuard guard(fLock, QString(), DatabaseTimings().FileLockWaitMs);
        OnOwnThread([this] { fBackend->Rollback(); });
    } catch (const ZulError &error) {
        failure = error.message();
    }
    EndSQLiteSide();
    const int32_t ms = int32_t(timer.elapsed());
    NoteStatementTime(ms);
    Log(QStringLiteral("ROLLBACK"), ms);
    if (!failure.isNull())
        throw ZulError(failure);
    FireTrigger(stRollback, QStringLiteral("rollback"), QString(), 0, kKeyColumn, false);
    return true;
}
