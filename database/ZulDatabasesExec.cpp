// Statement execution: the connection lock, ExecSQL with its retries, the lost-connection
// test, Ping, the last insert id, the trigger hook, logging and the statement counters.
#include "database/ZulDatabases.h"

#include "database/ZulDbBackend.h"
#include "database/ZulDbTimings.h"
#include "core/ZulError.h"
#include "database/ZulSqlStatement.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QScopeGuard>

Q_LOGGING_CATEGORY(lcZulDatabase, "zul.database", QtWarningMsg)

namespace {

const QString kDatabaseLocked = QStringLiteral("database is locked");
const QString kKeyColumn = QStringLiteral("id");

// Attempts after "database is locked": 21 in all.
constexpr int kLockedAttempts = 21;
// Immediate repetitions of a statement the server failed with a passing fault.
constexpr int kRepeats = 3;

std::mutex gRunThreadsMutex;
TDateTime gRunThreadsStamp = 0;

int32_t Elapsed(const QElapsedTimer &lTimer)
{
    return int32_t(lTimer.elapsed());
}

} // namespace

// ---- Lock -------------------------------------------------------------------------------

void TQamDatabase::Lock(const QString &lReason)
{
    fLock.Lock(lReason, DatabaseTimings().FileLockWaitMs);
}

void TQamDatabase::Unlock()
{
    fLock.Unlock();
}

void TQamDatabase::SetBlock(bool lStan)
{
    if (lStan)
        Lock(QString());
    else
        Unlock();
}

// ---- Bookkeeping ----------------------------------------------------------------------

void TQamDatabase::Log(const QString &S, int32_t lMs)
{
    // Nothing to compare or build when no one takes the line.
    if (!fOnLog && !lcZulDatabase().isDebugEnabled() && !lcZulDatabase().isInfoEnabled())
        return;
    static const QString kQuiet[] = {QStringLiteral("SHOW VARIABLES LIKE 'max_allowed%'"),
                                     QStringLiteral("SET GLOBAL binlog_format = 'MIXED'"),
                                     QStringLiteral("SET SESSION binlog_format = 'MIXED'")};
    for (const QString &quiet : kQuiet)
        if (S == quiet)
            return;
    const QString line = InheritedFrom() != nullptr ? QStringLiteral(" /* THREAD */ ") + S : S;
    if (line.contains(QLatin1String("***")))
        qCInfo(lcZulDatabase).noquote() << line;
    else
        qCDebug(lcZulDatabase).noquote() << line << lMs << "ms";
    if (fOnLog)
        fOnLog(this, line, lMs);
}

void TQamDatabase::NoteStatementTime(int32_t lMs)
{
    fLastQueryTime = lMs;
    {
        std::lock_guard<std::mutex> lock(fInfoMutex);
        fLastQueryMs = QDateTime::currentMSecsSinceEpoch();
    }
    if (fCanSumCountSQL) {
        fCountSQLTime += lMs;
        ++fCountSQLTimeCnt;
    }
}

void TQamDatabase::SetLastStatement(const QString &lQuery, const QString &lTable)
{
    std::lock_guard<std::mutex> lock(fInfoMutex);
    flastQuery = lQuery;
    fLastTable = lTable;
}

QString TQamDatabase::LastQuery() const
{
    std::lock_guard<std::mutex> lock(fInfoMutex);
    return flastQuery;
}

QString TQamDatabase::LastTable() const
{
    std::lock_guard<std::mutex> lock(fInfoMutex);
    return fLastTable;
}

TDateTime TQamDatabase::LastQueryDateTime() const
{
    std::lock_guard<std::mutex> lock(fInfoMutex);
    if (fLastQueryMs == 0)
        return 0;
    return QDateTimeToDateTime(QDateTime::fromMSecsSinceEpoch(fLastQueryMs));
}

QString TQamDatabase::LastQueryTimeS() const
{
    return QString::asprintf("%.2f s", fLastQueryTime / 1000.0);
}

double TQamDatabase::getQueryTimeAvg() const
{
    const int32_t count = fCountSQLTimeCnt;
    return count > 0 ? double(fCountSQLTime) / count / 1000.0 : 0.0;
}

QString TQamDatabase::getQueryTimeAvgS() const
{
    return QString::asprintf("%.3f s", getQueryTimeAvg());
}

QString TQamDatabase::FireTrigger(int32_t lType, const QString &SQL, const QString &lTable, int32_t lID,
                                  const QString &lKey, bool lBefore)
{
    if (!fOnTrigger)
        return QString();
    const int32_t id = (lType == stUpdate || lType == stDelete) ? StatementRowId(SQL, lKey) : lID;
    return fOnTrigger(this, lType, lTable, id, lKey, lBefore, true);
}

// ---- Running on the connection -----------------------------------------------------------

void TQamDatabase::EnsureOpen()
{
    if (fBackend->IsOpen() || fTransactionBreak)
        return;
    OpenOnOwnThread();
    ++fCountSQLConnect;
}

void TQamDatabase::CloseAfterLoss()
{
    TQamConnectionLockGuard guard(fLock, QString(), DatabaseTimings().FileLockWaitMs);
    try {
        OnOwnThread([this] { fBackend->Close(); });
    } catch (const ZulError &) {
        // The connection's thread still waits for a server that never answered: nothing is open.
    }
}

void TQamDatabase::Reopen()
{
    TQamConnectionLockGuard guard(fLock, QString(), DatabaseTimings().FileLockWaitMs);
    OnOwnThread([this] { fBackend->Close(); });
    OpenOnOwnThread();
    ++fCountSQLConnect;
}

TQamResultData TQamDatabase::ExecUnderLock(const QString &SQL, const QString &lReason)
{
    TQamConnectionLockGuard guard(fLock, lReason, DatabaseTimings().FileLockWaitMs);
    EnsureOpen();
    const auto ran = qScopeGuard([this, &SQL] { NoteStatementRan(SQL); });
    TQamResultData data;
    OnOwnThread([this, &SQL, &data] { data = fBackend->Exec(SQL); });
    return data;
}

bool TQamDatabase::InServerTransaction()
{
    if (!fBackend)
        return false;
    TQamConnectionLockGuard guard(fLock, QString(), DatabaseTimings().FileLockWaitMs);
    return fBackend->InTransaction();
}

TQamResultData TQamDatabase::RunQuery(const QString &SQL)
{
    if (!fBackend)
        return TQamResultData();
    return ExecUnderLock(SQL, SQL);
}

// ---- ExecSQL ------------------------------------------------------------------------------

void TQamDatabase::CountStatement(int32_t lType)
{
    if (fCanSumCountSQL)
        ++fCountSQL;
    if (lType == stUpdate)
        ++fCountSQLUpdate;
    else if (lType == stDelete)
        ++fCountSQLDelete;
    else if (lType == stInsert)
        ++fCountSQLInsert;
}

bool TQamDatabase::TryStatement(const QString &SQL, int32_t lType, const QVariantMap *lValues, int32_t &lResult,
                                int64_t &lRowsChanged, QString &lFailure)
{
    QElapsedTimer timer;
    timer.start();
    try {
        TQamConnectionLockGuard guard(fLock, SQL, DatabaseTimings().FileLockWaitMs);
        EnsureOpen();
        int64_t rowsChanged = -1;
        const auto ran = qScopeGuard([this, &SQL, &rowsChanged] { NoteStatementRan(SQL, rowsChanged); });
        TQamResultData data;
        OnOwnThread([this, &SQL, lValues, &data] {
            data = lValues ? fBackend->ExecBound(SQL, *lValues) : fBackend->Exec(SQL);
        });
        lResult = 0;
        lRowsChanged = data.RowsAffected;
        if (lType == stInsert || lType == stUpdate || lType == stDelete)
            rowsChanged = data.RowsAffected;
        if (lType == stInsert) {
            // Read while the lock is held, so that no other statement's row can answer.
            // An INSERT ... RETURNING answers its key itself: the one this statement made.
            if (!data.Rows.isEmpty())
                lResult = data.Rows.first().value(0).toInt();
            else
                lResult = data.LastInsertId > 0 ? int32_t(data.LastInsertId) : ReadLastInsertId();
            fLastInsertID = lResult;
        }
        const int32_t ms = Elapsed(timer);
        NoteStatementTime(ms);
        Log(SQL, ms);
        return true;
    } catch (const ZulError &error) {
        lFailure = error.message();
    }
    const int32_t ms = Elapsed(timer);
    NoteStatementTime(ms);
    Log(QStringLiteral("***ERROR: ") + SQL + QStringLiteral(" [") + lFailure + QLatin1Char(']'), ms);
    return false;
}

int32_t TQamDatabase::ExecSQL(const QString &SQL)
{
    int64_t rowsChanged = -1;
    return ExecStatement(SQL, rowsChanged);
}

int64_t TQamDatabase::ExecSQLRows(const QString &SQL)
{
    int64_t rowsChanged = -1;
    return ExecStatement(SQL, rowsChanged) < 0 ? -1 : rowsChanged;
}

int32_t TQamDatabase::ExecSQLBound(const QString &SQL, const QVariantMap &lValues)
{
    int64_t rowsChanged = -1;
    return ExecStatement(SQL, rowsChanged, &lValues);
}

int32_t TQamDatabase::ExecStatement(const QString &SQL, int64_t &lRowsChanged, const QVariantMap *lValues)
{
    QString sql = SQL.trimmed();
    int32_t offset = 0;
    int32_t count = 0;
    fDialect.RewriteSQL(sql, QString(), offset, count);
    if (sql.startsWith(QLatin1String("-- ")))
        return 0;
    TQamStatementInfo info = ClassifyStatement(sql);
    CountStatement(info.Type);
    // A lost connection broke the transaction: nothing more of it may reach the server.
    if (fTransactionBreak || !fBackend)
        return -1;
    if (fDialect.Kind() == TQamServerKind::MySQL && info.Table.startsWith(QLatin1Char('`')) && info.Table.size() > 1)
        info.Table = info.Table.mid(1).chopped(1);
    // ALTER TABLE in the server's words; what the server cannot run is carried out here.
    if (info.Type == stAlterTable) {
        sql = TranslateAlterTable(sql);
        if (sql.isEmpty())
            return 0;
    }
    SetLastStatement(sql, info.Table);
    if (FireTrigger(info.Type, sql, info.Table, 0, kKeyColumn, true) == QLatin1String("false"))
        return -1;

    const TQamDatabaseTimings &timings = DatabaseTimings();
    int repeats = 0;
    for (int attempt = 1; !fTransactionBreak; ++attempt) {
        int32_t result = 0;
        QString failure;
        if (TryStatement(sql, info.Type, lValues, result, lRowsChanged, failure)) {
            FireTrigger(info.Type, sql, info.Table, result, kKeyColumn, false);
            return result;
        }
        if (failure == kDatabaseLocked) {
            timings.Pause(fInThread ? timings.LockedPauseThreadMs : timings.LockedPauseMs);
            if (attempt >= kLockedAttempts)
                return -1;
        } else if (!TestZConnection(failure) || ++repeats > kRepeats) {
            return -1;
        }
    }
    return -1;
}

int32_t TQamDatabase::ExecSQLInline(const QString &SQL)
{
    QString sql = SQL.trimmed();
    if (sql.isEmpty() || !fBackend)
        return 0;
    const bool quiet = sql.startsWith(QLatin1Char('@'));
    if (quiet)
        sql.remove(0, 1);
    QElapsedTimer timer;
    timer.start();
    ExecUnderLock(sql, sql);
    const int32_t ms = Elapsed(timer);
    NoteStatementTime(ms);
    if (!quiet)
        Log(sql, ms);
    return 0;
}

// ---- Lost connections, Ping, last insert id ----------------------------------------------

bool TQamDatabase::TestZConnection(const QString &Msg)
{
    Log(QStringLiteral("***ERROR: ") + LastQuery() + QStringLiteral(" [") + Msg + QLatin1Char(']'), 0);
    const QString lower = Msg.toLower();
    const auto breakTransaction = [this] {
        if (fTransactionCount > 0 && !fTransactionBreak) {
            fTransactionBreak = true;
            Log(QStringLiteral("**** TRANSACTION CLOSED *****"), 0);
        }
    };
    switch (ClassifyServerMessage(Msg)) {
    case TQamServerFault::Repeat:
        Log(QStringLiteral("**** Lost Connection *** - ") + lower, 0);
        return true;
    case TQamServerFault::Reopen:
        // A new link has no transaction: what the old one held is gone with it.
        breakTransaction();
        Reopen();
        return false;
    case TQamServerFault::ConnectionLost:
        Log(QStringLiteral("**** Lost Connection *** - ") + lower, 0);
        breakTransaction();
        CloseAfterLoss();
        if (fReconnectIfFail)
            return false;
        throw ZulError(Msg);
    case TQamServerFault::SqlError:
        break;
    }
    throw ZulError(Msg);
}

bool TQamDatabase::Ping(bool resumeConnection)
{
    if (!fBackend)
        return false;
    const TQamServerKind kind = fDialect.Kind();
    if (kind == TQamServerKind::SQLite || kind == TQamServerKind::Dbf
        || fCDB.Protocol().toLower() == QLatin1String("firebirdembedded")) {
        std::lock_guard<std::mutex> lock(fInfoMutex);
        fLastQueryMs = QDateTime::currentMSecsSinceEpoch();
        return true;
    }
    if (!ConnectionActive() && !resumeConnection)
        return false;
    for (int repeats = 0;; ++repeats) {
        {
            std::lock_guard<std::mutex> lock(fInfoMutex);
            fLastQueryMs = QDateTime::currentMSecsSinceEpoch();
        }
        QString failure;
        try {
            ExecUnderLock(fDialect.PingSQL(), QStringLiteral("PING"));
            return true;
        } catch (const ZulError &error) {
            failure = error.message();
        }
        Log(QStringLiteral("***ERROR: PING [") + failure + QLatin1Char(']'), 0);
        if (!TestZConnection(failure) || repeats >= kRepeats)
            return false;
    }
}

int32_t TQamDatabase::ReadLastInsertId()
{
    if (fDialect.Kind() == TQamServerKind::SQLite)
        return fLastInsertID;
    const QString sql = fDialect.LastInsertIdSQL(LastTable());
    if (sql.isEmpty())
        return 0;
    TQamConnectionLockGuard guard(fLock, QStringLiteral("GetLastInsertRowID"), DatabaseTimings().FileLockWaitMs);
    // On PostgreSQL a failed query aborts the whole transaction: inside one, the question
    // goes under a savepoint so that its failure costs nothing else.
    const bool savepoint = fDialect.Kind() == TQamServerKind::PostgreSQL && fBackend->InTransaction();
    try {
        if (savepoint)
            ExecUnderLock(QStringLiteral("SAVEPOINT zul_last_insert_id"), QString());
        const int32_t id = ExecUnderLock(sql, QStringLiteral("GetLastInsertRowID")).Rows.value(0).value(0).toInt();
        if (savepoint)
            ExecUnderLock(QStringLiteral("RELEASE SAVEPOINT zul_last_insert_id"), QString());
        return id;
    } catch (const ZulError &) {
        if (savepoint) {
            try {
                ExecUnderLock(QStringLiteral("ROLLBACK TO SAVEPOINT zul_last_insert_id"), QString());
            } catch (const ZulError &) {
            }
        }
        return 0;
    }
}

int32_t TQamDatabase::GetLastInsertRowID()
{
    if (!fBackend)
        return 0;
    {
        std::lock_guard<std::mutex> lock(fInfoMutex);
        fLastQueryMs = QDateTime::currentMSecsSinceEpoch();
    }
    return ReadLastInsertId();
}

// ---- Run-threads stamp --------------------------------------------------------------------

void TQamDatabase::LockRunThreads()
{
    std::lock_guard<std::mutex> lock(gRunThreadsMutex);
    gRunThreadsStamp = DatabaseTimings().Clock();
}

void TQamDatabase::UnlockRunTheads()
{
    std::lock_guard<std::mutex> lock(gRunThreadsMutex);
    gRunThreadsStamp = 0;
}

bool TQamDatabase::LockedRunThreads()
{
    std::lock_guard<std::mutex> lock(gRunThreadsMutex);
    if (gRunThreadsStamp == 0)
        return false;
    const double ageSeconds = (DatabaseTimings().Clock() - gRunThreadsStamp) * 86400.0;
    if (ageSeconds > DatabaseTimings().RunThreadsStampS) {
        gRunThreadsStamp = 0;
        return false;
    }
    return true;
}
