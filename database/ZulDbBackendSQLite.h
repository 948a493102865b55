// TQamSQLiteBackend: a SQLite database file through SQLCipher's C API, plain or
// encrypted (AES-256). All SQLite files of the process go through it; Qt's own SQLite
// driver is never loaded, since it exports the same sqlite3 symbols.
#pragma once

#include "database/ZulDbBackend.h"

#include <QHash>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

struct sqlite3;
struct sqlite3_stmt;
class TQamStatementShape;

struct TQamSQLiteSettings
{
    QString Path;                 // the database file
    QString Key;                  // encryption password; empty: a plain file
    int32_t BusyTimeoutMs = 10000; // how long a statement waits for another connection's lock
    bool SharedCache = false;     // open in shared-cache mode (the local mirror)
};

class TQamSQLiteBackend : public TQamDbBackend
{
public:
    explicit TQamSQLiteBackend(TQamSQLiteSettings lSettings);
    ~TQamSQLiteBackend() override;

    TQamSQLiteBackend(const TQamSQLiteBackend &) = delete;
    TQamSQLiteBackend &operator=(const TQamSQLiteBackend &) = delete;

    bool ThreadAffine() const override { return false; }
    // Creates the file when it is missing. Raises ZulError naming the file when it cannot be
    // opened or read, a wrong password (or a file that is no database) included.
    void Open() override;
    void Close() override;
    bool IsOpen() const override { return fOpen; }
    TQamResultData Exec(const QString &SQL) override;
    TQamResultData ExecBound(const QString &SQL, const QVariantMap &lValues) override;
    void BeginTransaction() override;
    // BEGIN IMMEDIATE: a transaction that read first could not write once another connection
    // had committed after its read (its snapshot is old), however often the write is tried.
    void BeginWriteTransaction() override;
    void Commit() override;
    void Rollback() override;
    bool InTransaction() const override;
    QStringList TableNames() override;
    // SQLite's "PRAGMA data_version": it changes with every commit of another connection.
    // On a file in WAL mode the answer is kept with the header of the log's shared index,
    // which every commit of every connection rewrites: while the header reads the same, the
    // kept answer is given without a statement, a lock or a system call.
    int64_t DataVersion() override;
    std::optional<int64_t> KnownDataVersion() override;
    // Flushes the write-ahead log, which under "PRAGMA synchronous=NORMAL" commits write
    // without flushing. Without an open log (a rollback journal, a closed file) every commit
    // flushed itself and nothing is done.
    void SyncToDisk() override;

    // Rewrites the open file encrypted with lKey (empty: plain) and goes on with it.
    // Raises ZulError when the copy cannot be made; the file and the connection are then
    // left as they were. Not inside a transaction.
    void ChangeKey(const QString &lKey);

    const TQamSQLiteSettings &Settings() const { return fSettings; }

private:
    [[noreturn]] void Fail(const QString &lWhat) const;
    enum class TKept { Begin, BeginWrite, Commit, Rollback };
    // Runs BEGIN, BEGIN IMMEDIATE, COMMIT or ROLLBACK through its statement prepared once.
    void ExecKept(TKept lWhich);
    // Steps a prepared statement to its end, its rows (when it has columns) into lResult.
    void Collect(sqlite3_stmt *lStatement, TQamResultData &lResult) const;
    // Runs lSql through the kept statement of its shape with its values bound, and with
    // lNamed (when given) bound to the statement's own named parameters. False, and nothing
    // run, when the text has no shape or the shape is not one statement.
    bool ExecShaped(const QByteArray &lSql, const QVariantMap *lNamed, TQamResultData &lResult);
    // The prepared statement of lShape, kept for the next statement of that shape; null when
    // it cannot be prepared as one.
    sqlite3_stmt *ShapedStatement(const TQamStatementShape &lShape);
    void ForgetShapes();
    // Binds each value of lValues to the statement's parameter ":" + its key, where it has one.
    void BindNamed(sqlite3_stmt *lStatement, const QVariantMap &lValues) const;

    // The header of the shared index of the write-ahead log.
    using TLogHeader = std::array<unsigned char, 48>;
    // The header as every connection maps it; empty without a mapped index, or while a
    // commit is writing it.
    std::optional<TLogHeader> ReadLogHeader();
    // Whether the connection reads through the shared index: WAL mode, normal locking, a
    // cache of its own.
    bool SharesLogIndex();
    // The text of the first column of lStatement's row, prepared from lSql once.
    QByteArray StepText(sqlite3_stmt *&lStatement, const char *lSql);
    // Runs the kept "PRAGMA data_version".
    int64_t AskDataVersion();
    void ForgetLogIndex();
    std::unique_lock<std::mutex> pragmaRuns(const QByteArray &lSql);

    TQamSQLiteSettings fSettings;
    sqlite3 *fDb = nullptr;
    std::atomic<bool> fOpen{false};
    // "PRAGMA data_version" prepared once: the idle poll asks every second.
    std::mutex fDataVersionLock;
    sqlite3_stmt *fDataVersion = nullptr;
    sqlite3_stmt *fJournalMode = nullptr;
    sqlite3_stmt *fLockingMode = nullptr;
    // Pragmas run on the connection, counted: only a pragma changes its journal or locking
    // mode, so the modes found hold while the count stays.
    std::atomic<uint64_t> fPragmas{0};
    std::optional<uint64_t> fModesFoundAt;
    bool fSharesLogIndex = false;
    const volatile unsigned char *fLogIndex = nullptr;  // mapped while the modes hold
    // The last answer of data_version and the log header read just before it.
    struct TVersionSeen
    {
        TLogHeader LogHeader{};
        int64_t Version = 0;
    };
    std::optional<TVersionSeen> fVersionSeen;
    // Prepared statements by their shape: the job tables write, and look up, the same few
    // shapes with other values again and again.
    QHash<QByteArray, sqlite3_stmt *> fShapes;
    // The statements of ExecKept: every job runs a transaction or two.
    sqlite3_stmt *fKept[4] = {};
};
