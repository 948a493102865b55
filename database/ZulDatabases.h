// TQamDatabase: one open connection to one database (a SQLite file, a MySQL/MariaDB,
// PostgreSQL, Firebird or SQL Server server, a folder of DBF files), shared by the main
// thread, worker threads and server connections. It opens the connection for a
// description, runs statements one at a time with the layer's dialect rewriting, locking,
// retries and logging, and keeps the process-wide registry of open connections.
#pragma once

#include "ZulDatabaseLink.h"
#include "ZulDateTime.h"
#include "ZulDbLocks.h"
#include "ZulDbResult.h"
#include "ZulDbWorker.h"
#include "ZulSqlDialect.h"

#include <QList>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

Q_DECLARE_LOGGING_CATEGORY(lcZulDatabase)

class QElapsedTimer;
class QThread;
class TQamDatabase;
class TQamDbBackend;
class TQamSshTunnel;

// Receives every log line of a connection with a duration in milliseconds (0 where none is measured).
using TQamDBEventLog = std::function<void(TQamDatabase *QamDB, const QString &S, int32_t Licznik)>;
// Asked before and told after every statement and transaction step; the answer "false"
// before a statement keeps it from running.
using TQamDBTrigger = std::function<QString(TQamDatabase *QamDB, int32_t lOperacja, const QString &lTable,
                                            int32_t lID, const QString &lIDName, bool lBefore, bool lBroadcast)>;

class TQamDatabase
{
public:
    // ---- Opening and closing ---------------------------------------------------------

    // Opens a connection with a copy of uCDB. Raises ZulError when it cannot be opened and
    // no local mirror takes over: the server's or the file's message, an unknown server type,
    // an HTTP tunnel (not supported), a failed SSH tunnel. ReconnectIfFail is
    // lReconnectIfFail while opening and true afterwards.
    TQamDatabase(const TQamDatabasesConnection &uCDB, bool lReconnectIfFail);
    // The connection of a link text; ReconnectIfFail stays false. Raises as above.
    static std::unique_ptr<TQamDatabase> CreateByLinkText(const QString &lLink);
    // A SQLite file, created when missing, encrypted with fPass ("" or "@inline": none).
    static std::unique_ptr<TQamDatabase> CreateSQLite(const QString &fDB, const QString &fPass);
    // An embedded Firebird file, created when missing.
    static std::unique_ptr<TQamDatabase> CreateFirebird(const QString &fDB);
    // A server connection, optionally through an SSH tunnel (lSSHHost not empty).
    static std::unique_ptr<TQamDatabase> CreateRemote(const QString &lProtocol, const QString &lHost, int32_t lPort,
                                                      const QString &lLogin, const QString &lPass, const QString &lDB,
                                                      const QString &lHostTunnel, const QString &lSSHHost,
                                                      int32_t lSSHPort, const QString &lSSHUser, const QString &lSSHPass);
    // Leaves the registry (clones forget it as their parent) and closes the connection.
    ~TQamDatabase();

    TQamDatabase(const TQamDatabase &) = delete;
    TQamDatabase &operator=(const TQamDatabase &) = delete;

    // A second connection to the same database for another thread, taking this one's
    // events, field password and owner slots; InThread when lFromThread is given. Nothing
    // when this connection is not open or the clone cannot be opened.
    std::unique_ptr<TQamDatabase> CloneDB(QThread *lFromThread, const QString &lDesc, bool lReconnectIfFail);
    // The process-wide placeholder without a connection: statements fail (-1), queries are empty.
    static TQamDatabase *EmptyDB();
    static QString Version();
    // The connections open in the process, in the order they were opened.
    static QList<TQamDatabase *> OpenConnections();
    // Whether the connection is open (a connection lost by the server counts as closed).
    bool ConnectionActive() const;

    static bool SQLitePasswordSupport() { return true; }
    // -1: no such file; 1: PRAGMA integrity_check answered "ok"; -2: anything else.
    static int32_t SQLiteCheckIntegrity(const QString &lFileName);
    // -1: no such file; 1: VACUUM ran; -2: it failed.
    static int32_t SQLiteRebuild(const QString &lFileName);
    // Re-encrypts the open SQLite file with S ("": plain). False for other servers, inside a
    // transaction, while another connection of the process has the file open, or on failure.
    bool SQLiteChangePassword(const QString &S);

    // ---- Link text --------------------------------------------------------------------

    // The description of a link text (never fails).
    static std::unique_ptr<TQamDatabasesConnection> CreateCon(const QString &lLink);
    // Whether this connection uses the database uCDB describes: the same file for two
    // SQLite descriptions, else the same link text.
    bool Check(const TQamDatabasesConnection &uCDB) const;
    bool CheckLink(const QString &lLink) const;
    // Appends the server types offered to the user to L and returns it.
    static QStringList &Protocols(QStringList &L);
    // The same names, one per line.
    static QString Protocols();

    // ---- Dialect ------------------------------------------------------------------------

    const TQamSqlDialect &Dialect() const { return fDialect; }
    TQamSqlDialect &Dialect() { return fDialect; }
    void RewriteSQL(QString &SQL, const QString &lVerb, int32_t &lOffset, int32_t &lCount) const
    {
        fDialect.RewriteSQL(SQL, lVerb, lOffset, lCount);
    }
    QString addDate(TDateTime N) const { return fDialect.addDate(N); }
    QString addDateTime(TDateTime N) const { return fDialect.addDateTime(N); }
    QString addDateS(const QString &N) const { return fDialect.addDateS(N); }
    QString addDateTimeS(const QString &N) const { return fDialect.addDateTimeS(N); }
    QString addTimeStampS() const { return fDialect.addTimeStampS(); }
    QString TimeLast(int32_t TM) const { return fDialect.TimeLast(TM); }
    QString AddSlashes(const QString &S) const { return fDialect.AddSlashes(S); }
    QString QuoteValue(const QString &S, const QString &fType) const { return fDialect.QuoteValue(S, fType); }
    QString GetLikeCmd() const { return fDialect.GetLikeCmd(); }

    // ---- Statements ---------------------------------------------------------------------

    // Runs a statement that returns no rows, rewritten for the server. Answers the new row
    // id for an INSERT, 0 for any other statement that ran and for a "-- " comment, -1
    // when it failed, was refused by the trigger hook, found no connection or was skipped
    // because a lost connection broke the transaction. Raises ZulError for an ordinary SQL
    // error (after logging it) and for a lost connection when ReconnectIfFail is off.
    int32_t ExecSQL(const QString &SQL);
    // Runs the statement as written (a leading "@" keeps it out of the log); 0. Raises the
    // server's error.
    int32_t ExecSQLInline(const QString &SQL);
    // Runs a query as written under the connection lock and answers every row. Raises the
    // server's error; an empty result without a connection.
    TQamResultData RunQuery(const QString &SQL);

    // The connection lock: held while a statement is with the server. Re-entrant for the
    // holding thread; other threads wait. SetBlock(true) holds it, SetBlock(false) releases it.
    void Lock(const QString &lReason);
    void Unlock();
    void SetBlock(bool lStan);
    // The statement that holds the connection; empty when free.
    QString LockHolder() const { return fLock.Holder(); }

    // Whether the connection answers; a connection closed after a loss is opened again when
    // resumeConnection is set. File databases always answer. Raises what TestZConnection raises.
    bool Ping(bool resumeConnection);
    // The id of the row inserted last through this connection; 0 when unknown.
    int32_t GetLastInsertRowID();
    // Reads a server's error message: true to repeat the statement; false when it may not be
    // repeated (the link was opened again, or a lost connection with ReconnectIfFail on).
    // A lost connection inside a transaction breaks it. Raises ZulError(Msg) for an ordinary
    // SQL error and for a lost connection with ReconnectIfFail off.
    bool TestZConnection(const QString &Msg);

    static void LockRunThreads();
    static void UnlockRunTheads();
    // Whether the stamp is set and younger than the timings' RunThreadsStampS (an older one is cleared).
    static bool LockedRunThreads();

    // ---- Transactions ---------------------------------------------------------------------

    // Nestable: only the outermost Begin starts and the matching Commit ends the server
    // transaction. False when no transaction could be started; raises ZulError where
    // TestZConnection does (an ordinary server error, such as DBF files that have none).
    bool BeginTransaction();
    bool Start() { return BeginTransaction(); }
    // True when the outermost commit reached the server, or a nested one was counted. False
    // when the transaction was broken, the connection is closed, no transaction is open or the
    // server refused the commit; a refused commit is rolled back, so no part of it stays.
    bool Commit();
    // Ends every nesting level. False when a lost connection had already ended the transaction.
    // Raises the server's error when the rollback itself fails.
    bool Rollback();
    // The connection is inside a server transaction (never for embedded Firebird).
    bool InTransaction() const;
    // Whether a SQLite transaction is open anywhere in the process.
    static bool InSQLiteTransaction();

    // ---- Properties -----------------------------------------------------------------------

    const TQamDatabasesConnection &CDB() const { return fCDB; }
    // The normalised server type; empty for the placeholder connection.
    QString Protocol() const { return fCDB.DBProtocol(); }
    int32_t TransactionCount() const { return fTransactionCount; }
    bool TransactionBroken() const { return fTransactionBreak; }
    int32_t MySQLMAXALLOWEDPACKET() const { return fMySQL_MAX_ALLOWED_PACKET; }
    int32_t LastQueryTime() const { return fLastQueryTime; }
    QString LastQueryTimeS() const;
    TDateTime LastQueryDateTime() const;
    QString LastTable() const;
    QString LastQuery() const;
    int32_t CountSQLAll() const { return fCountSQL; }
    bool CanSumCountSQL() const { return fCanSumCountSQL; }
    void SetCanSumCountSQL(bool V) { fCanSumCountSQL = V; }
    int32_t CountSQLInsert() const { return fCountSQLInsert; }
    int32_t CountSQLUpdate() const { return fCountSQLUpdate; }
    int32_t CountSQLDelete() const { return fCountSQLDelete; }
    int32_t CountSQLConnect() const { return fCountSQLConnect; }
    void SetCountSQLConnect(int32_t V) { fCountSQLConnect = V; }
    int32_t CountSQLAllTime() const { return fCountSQLTime; }
    int32_t CountSQLTimeCnt() const { return fCountSQLTimeCnt; }
    // Average seconds per timed statement; 0 when none was timed.
    double getQueryTimeAvg() const;
    QString getQueryTimeAvgS() const;

    const TQamDBEventLog &OnLogEvent() const { return fOnLog; }
    void SetOnLogEvent(TQamDBEventLog V) { fOnLog = std::move(V); }
    const TQamDBTrigger &OnTriggerEvent() const { return fOnTrigger; }
    void SetOnTriggerEvent(TQamDBTrigger V) { fOnTrigger = std::move(V); }

    // "AES256" for an encrypted SQLite file, the SSL cipher of a MySQL connection, else empty.
    const QString &ConnectionEncrypted() const { return fConnectionEncrypted; }
    bool ConnectionDirect() const { return fConnectionDirect; }
    const QString &ConnectionDLL() const { return fConnectionDLL; }
    void *ExtraField1() const { return fExtraField1; }
    void SetExtraField1(void *V) { fExtraField1 = V; }
    const QString &Desc() const { return fDesc; }
    void SetDesc(const QString &V) { fDesc = V; }
    bool DeleteByRow() const { return fDeleteByRow; }
    void SetDeleteByRow(bool V) { fDeleteByRow = V; }
    bool IsLocalMirror() const { return fIsLocalMirror; }
    bool InThread() const { return fInThread; }
    void SetInThread(bool V) { fInThread = V; }
    QThread *FromThread() const { return fFromThread; }
    TQamDatabase *InheritedFrom() const { return fInheritedFrom; }
    void SetInheritedFrom(TQamDatabase *V) { fInheritedFrom = V; }
    bool ReconnectIfFail() const { return fReconnectIfFail; }
    void SetReconnectIfFail(bool V) { fReconnectIfFail = V; }
    const QString &FieldPass() const { return fFieldPass; }
    void SetFieldPass(const QString &V) { fFieldPass = V; }
    const QString &DBUniQ() const { return fDBUniQ; }
    void SetDBUniQ(const QString &V) { fDBUniQ = V; }

private:
    TQamDatabase();   // the placeholder of EmptyDB

    // Opening (ZulDatabasesOpen.cpp)
    void Connect();
    void OpenServer();
    void OpenFileDatabase();
    void OpenLocalMirror();
    void UseBackend(std::unique_ptr<TQamDbBackend> lBackend);
    void OpenBackend();
    // Opens the backend on its own thread, within the connection time-out.
    void OpenOnOwnThread();
    void AfterServerOpened();
    void AfterMySQLOpened();
    void DropBackend();
    void Register();
    void Unregister();

    // Statements (ZulDatabasesExec.cpp)
    // Runs lJob on the connection's own thread: the worker for QtSql, the caller otherwise.
    template <class Job>
    void OnOwnThread(Job &&lJob)
    {
        if (fWorker)
            fWorker->Run(lJob);
        else
            lJob();
    }
    // Opens a connection that a loss closed; called under the lock.
    void EnsureOpen();
    void CloseAfterLoss();
    void Reopen();
    TQamResultData ExecUnderLock(const QString &SQL, const QString &lReason);
    void CountStatement(int32_t lType);
    // One attempt of ExecSQL: true when the statement ran (lResult: the row id of an INSERT,
    // else 0), false with the server's message in lFailure; timed and logged either way.
    bool TryStatement(const QString &SQL, int32_t lType, int32_t &lResult, QString &lFailure);
    bool InServerTransaction();
    void Log(const QString &S, int32_t lMs);
    void NoteStatementTime(int32_t lMs);
    void SetLastStatement(const QString &lQuery, const QString &lTable);
    QString FireTrigger(int32_t lType, const QString &SQL, const QString &lTable, int32_t lID,
                        const QString &lKey, bool lBefore);
    int32_t ReadLastInsertId();

    // Transactions (ZulDatabasesTransactions.cpp)
    void WaitForOtherSQLiteSide() const;
    void CountSQLiteTransaction(int32_t lDelta);
    void EndSQLiteSide();
    void RollbackLeftover();
    // Starts the server transaction, with the lost-connection test's repetitions.
    bool StartOnServer();
    // The outermost commit with its retries: true when the server took it.
    bool CommitOnServer(const QElapsedTimer &lTimer);
    // Logs the commit and ends the transaction; one the server refused is rolled back.
    void EndCommit(const QElapsedTimer &lTimer, bool lCommitted);

    TQamDatabasesConnection fCDB;
    TQamSqlDialect fDialect;
    TQamConnectionLock fLock;
    std::unique_ptr<TQamSshTunnel> fTunnel;
    std::unique_ptr<TQamDbWorker> fWorker;
    std::unique_ptr<TQamDbBackend> fBackend;

    std::atomic<int32_t> fTransactionCount{0};
    std::atomic<bool> fTransactionBreak{false};
    int32_t fMySQL_MAX_ALLOWED_PACKET = 0;
    QString fMySQLSSL;

    mutable std::mutex fInfoMutex;   // guards the last-statement texts and stamp below
    QString fLastTable;
    QString flastQuery;
    int64_t fLastQueryMs = 0;        // when the last statement ended, ms since the epoch
    std::atomic<int32_t> fLastQueryTime{0};
    std::atomic<int32_t> fLastInsertID{0};

    std::atomic<int32_t> fCountSQL{0};
    std::atomic<bool> fCanSumCountSQL{true};
    std::atomic<int32_t> fCountSQLInsert{0};
    std::atomic<int32_t> fCountSQLUpdate{0};
    std::atomic<int32_t> fCountSQLDelete{0};
    std::atomic<int32_t> fCountSQLConnect{0};
    std::atomic<int32_t> fCountSQLTime{0};
    std::atomic<int32_t> fCountSQLTimeCnt{0};

    TQamDBEventLog fOnLog;
    TQamDBTrigger fOnTrigger;
    QString fConnectionEncrypted;
    bool fConnectionDirect = true;
    QString fConnectionDLL;
    void *fExtraField1 = nullptr;
    QString fDesc;
    bool fDeleteByRow = false;
    bool fIsLocalMirror = false;
    bool fInThread = false;
    std::atomic<TQamDatabase *> fInheritedFrom{nullptr};
    QThread *fFromThread = nullptr;
    std::atomic<bool> fReconnectIfFail{false};
    QString fFieldPass;
    QString fDBUniQ;
};
