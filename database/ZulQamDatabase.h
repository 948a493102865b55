// TQamDatabase: one open connection to one database (a SQLite file, a MySQL/MariaDB, PostgreSQL, Firebird or
// SQL Server server, a folder of DBF files), shared by the main thread, worker threads and server connections.
// It opens the connection for a description, runs statements one at a time with the layer's dialect rewriting,
// locking, retries and logging, and keeps the process-wide registry of open connections. Its result sets
// (TQamTable) and row builder (TQamInsertUpdateRow) have headers of their own; ZulDatabases.h gathers the three.
#pragma once

#include "database/ZulDatabaseLink.h"
#include "core/ZulDateTime.h"
#include "database/ZulDbLocks.h"
#include "database/ZulDbResult.h"
#include "database/ZulDbWorker.h"
#include "database/ZulQamEncrypt.h"
#include "database/ZulQueryCache.h"
#include "database/ZulSqlDialect.h"
#include "database/ZulTableMetadata.h"

#include <QList>
#include <QLoggingCategory>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

Q_DECLARE_LOGGING_CATEGORY(lcZulDatabase)

class QElapsedTimer;
class QIODevice;
class QThread;
class TQamDatabase;
class TQamDbBackend;
class TQamInsertUpdateRow;
class TQamSshTunnel;
class TQamTable;

// What TQamDatabase::ChangeMark answers: the statements of this program that changed a
// table, and SQLite's count of the commits of other connections.
struct TQamChangeMark
{
    uint64_t OwnChanges = 0;
    int64_t DataVersion = 0;
    bool operator==(const TQamChangeMark &) const = default;
};

// Receives every log line of a connection with a duration in milliseconds (0 where none is measured).
using TQamDBEventLog = std::function<void(TQamDatabase *QamDB, const QString &S, int32_t Licznik)>;
// Asked before and told after every statement and transaction step; the answer "false"
// before a statement keeps it from running.
using TQamDBTrigger = std::function<QString(TQamDatabase *QamDB, int32_t lOperacja, const QString &lTable,
                                            int32_t lID, const QString &lIDName, bool lBefore, bool lBroadcast)>;

class TQamDatabase : private TQamCatalogueSource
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
    // Runs an UPDATE or DELETE as ExecSQL does and answers the number of rows it changed, so
    // that a conditional statement shows whether it won; -1 when ExecSQL answers -1 or the
    // server does not tell.
    int64_t ExecSQLRows(const QString &SQL);
    // ExecSQL of a statement with named parameters: ":name" in the text, lValues' key without
    // the colon; bytes bind as a blob. Fails as ExecSQL does where the server takes none.
    int32_t ExecSQLBound(const QString &SQL, const QVariantMap &lValues);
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
    bool BeginTransaction() { return beginTransaction(false); }
    bool Start() { return BeginTransaction(); }
    // BeginTransaction for a transaction that is going to write: the outermost one holds the
    // write lock from its start where the server would take it only at the first write
    // (SQLite), so a read before that write cannot leave it unable to write.
    bool BeginWriteTransaction() { return beginTransaction(true); }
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
    // Puts every transaction committed so far on the disk, so that it outlives a power cut
    // as well as a crash. Only needed where commits do not flush by themselves (a SQLite
    // file under "PRAGMA synchronous=NORMAL"); elsewhere it does nothing. Raises ZulError
    // when the disk refuses.
    void SyncToDisk();
    // A mark of the database's content: two equal marks mean that between them no statement
    // of this program changed a table and no other connection committed a change. Empty where
    // the server cannot tell (every server but SQLite) or the connection is closed: the caller
    // then reads the tables as if they had changed. Raises ZulError when the server fails.
    std::optional<TQamChangeMark> ChangeMark();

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
    const QString &FieldPass() const { return fCrypt.Password(); }
    void SetFieldPass(const QString &V) { fCrypt.SetPassword(V); }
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
    // ExecSQL, telling in lRowsChanged how many rows the statement changed; with lValues, the
    // values of the statement's named parameters.
    int32_t ExecStatement(const QString &SQL, int64_t &lRowsChanged, const QVariantMap *lValues = nullptr);
    // One attempt of ExecSQL: true when the statement ran (lResult: the row id of an INSERT,
    // else 0; lRowsChanged: the rows it changed), false with the server's message in
    // lFailure; timed and logged either way.
    bool TryStatement(const QString &SQL, int32_t lType, const QVariantMap *lValues, int32_t &lResult,
                      int64_t &lRowsChanged, QString &lFailure);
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
    bool beginTransaction(bool lWrite);
    // Starts the server transaction, with the lost-connection test's repetitions.
    bool StartOnServer(bool lWrite);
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
    QString fDBUniQ;

    // ---- Tables, metadata, encryption and row builder (ZulDatabasesTables.cpp) ----------------
public:
    // Creates the table lTableName ("t", "t#key", "t#" without key, "t#a,b" composite) from a
    // table description (columns "name;type;size;default;index;foreign table" joined by "@"),
    // then its generator or sequence and its indexes (whose failure is ignored), and clears the
    // buffers. True; raises ZulError with the server's message when the CREATE fails.
    bool CreateTable(const QString &lTableName, const QString &fTableBody, bool Temporary);
    // Creates the table when it does not exist, else adds the described columns it lacks (as
    // the catalogue lists them now); existing columns and rows are never touched. True; raises
    // as CreateTable, and when the table's columns cannot be read.
    bool AlterTable(const QString &lTableName, const QString &fTableBody);
    // The description re-creating the table's columns other than "id": "name;type;250;;0;@" each.
    QString GetCreateStructure(const QString &fTableName);
    // A delete trigger on SQLite and MySQL (":oldid:" standing for OLD.id); false elsewhere.
    // Raises what ExecSQL raises.
    bool CreateTrigger(const QString &Table, const QString &Name, const QString &Query);
    // Whether the table exists (without regard to case). Raises the lost-connection test's error.
    bool TableExists(const QString &TableName);
    // The table names, each followed by ";".
    QString Tables();
    QString TablesAsString() { return Tables(); }
    // L replaced by the table names, one per entry.
    void Tables(QStringList &L);
    void TablesAsArray(QStringList &L) { Tables(L); }
    // Forgets the table names, the column metadata and the query cache. True.
    bool ClearBuffers();
    // The column names and types of a table from the metadata cache (empty lists when it
    // cannot be read).
    void TableInfo(const QString &T, QStringList &L1, QStringList &L2);
    void Fields(QStringList &L, const QString &fTableName);
    // The table's single-column primary key; "id" when the catalogue names none.
    QString PrimaryKeyForTable(const QString &TableName);
    // Whether the table exists and has the column (a "table." prefix is dropped).
    bool FieldExists(const QString &FieldName, const QString &TableName);
    bool FieldForegin(const QString &FieldName, const QString &TableName);
    // The normalised type ("varchar(40)"); empty for a missing column.
    QString FieldType(const QString &FieldName, const QString &TableName);
    // The type in lower case without its size, Len the size (-1 for none).
    QString FieldTypeExt(const QString &FieldName, const QString &TableName, int32_t &Len);
    bool FieldEncrypted(const QString &FieldName, const QString &TableName);
    // Registers an encrypted column, with rozeslij also on the connection this one was cloned
    // from. False (the result says nothing).
    bool AddEncryptedField(const QString &lTableName, const QString &lFieldName, bool rozeslij);
    // "," + lPrefix + name for every column named like "zab_1xx" ("z", "_" fourth, a digit fifth).
    QString AddFieldsWithPrefix(const QString &lTable, const QString &lPrefix);
    // False when OldName does not exist or NewName does; else runs ALTER TABLE ... RENAME TO
    // through ExecSQL, clears the buffers and answers whether the statement ran. Raises what
    // ExecSQL raises.
    bool RenameTable(const QString &OldName, const QString &NewName);
    // True for a table that does not exist; with Empty deletes every row; then whether it is empty.
    bool EmptyTable(const QString &TableName, bool Empty);
    // Sets the table's row counter to Value (below 0: max(id) + 1); answers Value.
    int32_t SetCounterTable(const QString &fTableName, int32_t Value);
    void ForeginKeysDisabled();
    void ForeginKeysRestore();
    // The registry of encrypted columns and the column metadata cache of this connection.
    TQamEncrypt &Crypt() { return fCrypt; }
    TQamTablesInfoCache &TablesCache() { return fTablesCache; }
    // A new row builder for the table ("t" or "t#key"); the caller owns it.
    std::unique_ptr<TQamInsertUpdateRow> InsertUpdateRow(const QString &fTableName);

private:
    // An ALTER TABLE statement in this server's words: the statement to run, or an empty text
    // when it was carried out here (or is one the server cannot run and is dropped).
    QString TranslateAlterTable(const QString &SQL);
    // SQLite changes a column only by rebuilding its table: drops lColumn (lNewName empty) or
    // gives it the name lNewName and the definition lDefinition, every row, index, key and
    // trigger carried over, inside a transaction. Raises ZulError, with nothing changed, for a
    // missing table or column, a key column to drop, or a row the new table refuses.
    void SQLiteRebuildTable(const QString &lTable, const QString &lColumn, const QString &lNewName,
                            const QString &lDefinition);
    void RefreshTableList();
    QStringList TableList();
    // Whether the generator a new table's key needs is there already (Firebird only).
    bool KeyCounterExists(const QString &lTable);
    // The catalogue reader's view of this connection.
    TQamServerKind CatalogueServer() const override { return fDialect.Kind(); }
    TQamResultData CatalogueQuery(const QString &SQL) override { return RunQuery(SQL); }

    TQamEncrypt fCrypt;
    TQamTablesInfoCache fTablesCache{this};
    std::mutex fTableListMutex;   // guards the two fields below
    QStringList fTableList;
    bool fTableListRead = false;
    // ---- end of tables, metadata, encryption and row builder -------------------------------

    // ---- Queries, values and row operations (ZulDatabasesQueries.cpp) ----------------------
public:
    // The query runner. Rewrites SQL for the server with the row limits (LimitA rows skipped,
    // LimitB rows answered; LimitA alone, with LimitB 0 or less, is a row count), fills in
    // %subquery1% .. %subquery4%, and with lCache (or a leading "[cache]") answers an
    // identical earlier query from the query cache while its tables are unchanged. A
    // statement that changes data ("insert", "update", "delete", "alter", "drop", "grant")
    // goes to ExecSQL and answers nothing. A connection a loss closed is opened again first.
    // Nothing on the placeholder connection; an empty result set when the connection cannot
    // be opened, a lost connection ends the attempts, or the query still meets "database is
    // locked" after 201 attempts. Raises ZulError with the server's message for an ordinary
    // SQL error (after logging it). Inside a transaction the cache is neither read nor filled.
    std::unique_ptr<TQamTable> GetUniTable(const QString &SQL, int32_t LimitA, int32_t LimitB, bool lCache);
    // Every row; from the cache only for a query marked "[cache]".
    std::unique_ptr<TQamTable> GetAll(const QString &SQL) { return GetUniTable(SQL, 0, 0, false); }
    std::unique_ptr<TQamTable> GetRows(const QString &SQL) { return GetUniTable(SQL, 0, 0, false); }
    // Rows with limits (0 and 0: all rows); from the cache only for a query marked "[cache]".
    std::unique_ptr<TQamTable> GetTable(const QString &SQL, int32_t LimitA, int32_t LimitB)
    {
        return GetUniTable(SQL, LimitA, LimitB, false);
    }
    // The query limited to one row; the result only when it holds exactly one row.
    std::unique_ptr<TQamTable> GetRow(const QString &SQL);
    // The layer's own queries, run as written (a leading "@" keeps them out of the log): no
    // rewriting, limits, cache or retry. "insert", "update", "delete", "alter", "drop" and
    // "create" go to ExecSQLInline and answer nothing; so does an empty text. An empty result
    // set when the connection is not open. Raises the server's error.
    std::unique_ptr<TQamTable> GetTableInline(const QString &SQL);
    // GetTableInline kept only with exactly one row.
    std::unique_ptr<TQamTable> GetRowInline(const QString &SQL);

    // One value of the first row of GetTable(SQL, 1, 0): the text of field NrField (from 0)
    // as TQamTable::GetFields gives it, Def when there is no row or no such field. These
    // raise what the runner raises.
    QString GetValue(const QString &SQL, const QString &Def, int32_t NrField);
    // The same as bytes (TQamTable::GetAnsiFields).
    QByteArray GetAnsiValue(const QString &SQL, const QByteArray &Def, int32_t NrField);
    QString GetValueS(const QString &SQL, const QString &Def) { return GetValue(SQL, Def, 0); }
    // Field 0 as an integer (S2I with Def); Def for an empty text or none.
    int32_t GetValueI(const QString &SQL, int32_t Def);
    int32_t GetValueL(const QString &SQL, int32_t Def) { return GetValueI(SQL, Def); }
    // Field 0 as a number in the process format; Def when empty or no number.
    double GetValueD(const QString &SQL, double Def);
    // GetValueD rounded to four decimals (a currency amount).
    double GetValueC(const QString &SQL, double Def);
    // Field 0: "true", "yes", "1", "tak", "ok" (any case) true, any other text false, empty Def.
    bool GetValueB(const QString &SQL, bool Def);
    // Column name to field text of the first row; nothing when there is no row.
    std::optional<QMap<QString, QString>> GetValuesDict(const QString &SQL);
    int32_t CountSQL(const QString &SQL) { return GetValueI(SQL, 0); }
    double SumSQL(const QString &SQL) { return GetValueD(SQL, 0); }

    // Whether Table (a "#key" suffix is allowed and ignored) holds a row matching the
    // condition Where ("where ..." or a bare condition; empty: any row). False when the
    // connection is not open. Raises the server's error (no such table, a bad condition).
    bool RowExists(const QString &Table, const QString &Where);
    // Deletes by id (a non-negative integer) or by condition ("where ..." or a bare
    // condition); with DeleteByRow each matching row is deleted by its id inside one
    // transaction, so that the trigger hook sees every id. Always true; raises what ExecSQL raises.
    bool DeleteRow(const QString &fTableName, const QString &IDorWHERE);
    // Every row of GetRows(SQL) as an XML element "row" (TQamTable::ConvertToXML with attachments).
    QString RowToXML(const QString &SQL);
    // Sets the column N1 to W1 in the row of Tab whose N2 is W2, inserting that row (with both
    // values) when there is none. Answers the row's id; -1 when the insert failed. Raises what
    // ExecSQL raises.
    int32_t SetValue(const QString &Tab, const QString &N1, const QString &W1, const QString &N2, const QString &W2);
    // Inserts a copy of the row ID through the row builder: every column of the table but its
    // key and "zuluniq", with the table's types, encrypted values encrypted again. The new
    // row's id; 0 when the table or the row does not exist, -1 when the insert failed.
    int32_t DuplicateRow(const QString &fTableName, int32_t ID);
    // Copies the row ID of fTableName into fDescTable with CopyRowData (without the id); 0 when
    // a table or the row does not exist.
    int32_t CopyRow(const QString &fTableName, int32_t ID, const QString &fDescTable, const QString &fCols,
                    bool fPomin);
    // Inserts the current row of T into fDescTable: the columns the destination has (by their
    // source name, with the destination's types), the first column only with fWithID, never
    // "zuluniq". fCols lists columns to leave out ("a;b"), or, starting with "*", columns to
    // rename ("*old=new;..."). fPomin: columns the destination lacks are dropped by the row
    // builder. The new row's id; 0 when the destination does not exist or T is off its rows.
    int32_t CopyRowData(const TQamTable &T, const QString &fDescTable, const QString &fCols, bool fPomin,
                        bool fWithID);

    // Writes bytes into the column Pole of the rows of Tabela matching Where: the content of
    // FileName when given, else Bufor ("%base64%" followed by Base64 text: the decoded bytes).
    // fType, fmType and fUproszczone have no effect. Nothing without a connection. Raises
    // ZulError when the file cannot be read (the column is then left unchanged) and with the
    // server's message when the update fails. Cached queries of the table are dropped.
    void UpdateBlobSQL(const QString &Tabela, const QString &Pole, const QString &Where, const QString &FileName,
                       const QByteArray &Bufor, const QString &fType, const QString &fmType, bool fUproszczone);
    // The same with the bytes of MS from its start; when Where is key=id (a positive integer)
    // the trigger hook is told of an update of that row afterwards. Raises as UpdateBlobSQL.
    void UpdateBlobSQLStream(const QString &Tabela, const QString &Pole, const QString &Where, QIODevice *MS);
    // The bytes UpdateBlobSQL writes for Bufor without a file.
    static QByteArray BlobBytes(const QByteArray &Bufor);

    // The query cache this connection uses, shared by every connection of the process to the
    // same database.
    TQamQueriesCache &QueriesCache();
    // A negative ID empties the query cache; otherwise drops the cached query with that ID.
    void ClearCachedQuery(int32_t ID);
    // Runs a SELECT for a result set, with the attempts the runner describes. With lCache
    // the rows come from the query cache when it holds the query (lFromCache set) and are
    // filed there otherwise; lCacheID names the cached copy, -1 none. Nothing when the
    // result stays unopened. Raises ZulError for an ordinary SQL error.
    std::shared_ptr<const TQamResultData> OpenResult(const QString &lQuery, bool lCache, bool &lFromCache,
                                                     int32_t &lCacheID);

    const QString &SubQuery1() const { return fSubQuery[0]; }
    const QString &SubQuery2() const { return fSubQuery[1]; }
    const QString &SubQuery3() const { return fSubQuery[2]; }
    const QString &SubQuery4() const { return fSubQuery[3]; }
    void SetSubQuery1(const QString &V) { fSubQuery[0] = V; }
    void SetSubQuery2(const QString &V) { fSubQuery[1] = V; }
    void SetSubQuery3(const QString &V) { fSubQuery[2] = V; }
    void SetSubQuery4(const QString &V) { fSubQuery[3] = V; }
    int32_t CountSQLSelect() const { return fCountSQLSelect; }
    int32_t CountSQLSelectCache() const { return fCountSQLSelectCache; }

private:
    // Counts a statement that ran among this program's changes (not an INSERT, UPDATE or
    // DELETE that changed no row) and drops the cached queries it may have made stale; inside
    // a transaction the tables are remembered and dropped again when it ends. lRowsChanged:
    // the rows an INSERT, UPDATE or DELETE changed, -1 when not known.
    void NoteStatementRan(const QString &SQL, int64_t lRowsChanged = -1);
    void NoteTransactionEnded();
    bool CacheUsable();
    // Opens a connection a loss closed; false when it stays closed.
    bool TryReopen();
    TQamResultData FetchWithAttempts(const QString &lQuery, bool &lOpened);
    void ExecBlobUpdate(const QString &Tabela, const QString &Pole, const QString &Where, const QByteArray &lData);

    QString fSubQuery[4];
    std::atomic<int32_t> fCountSQLSelect{0};
    std::atomic<int32_t> fCountSQLSelectCache{0};
    std::mutex fCacheMutex;                           // guards the three fields below
    std::shared_ptr<TQamQueriesCache> fQueriesCache;  // made on first use
    QStringList fTablesWrittenInTransaction;
    bool fAllWrittenInTransaction = false;
    // ---- end of queries, values and row operations -------------------------------------
};
