// TQamDatabase on SQLite files: encryption and password changes, the maintenance functions,
// "database is locked" retries with the pause of each side, a refused commit that leaves
// nothing behind, the local mirror, clones and the registry, the connection lock, and the
// placeholder connection.
#include "database/ZulDatabases.h"
#include "database/ZulOwnChanges.h"

#include "tests/database/ZulDbTestServers.h"
#include "database/ZulDbTimings.h"
#include "core/ZulError.h"
#include "database/ZulSqlStatement.h"
#include "database/ZulStatementShape.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace {

QByteArray Head(const QString &lFile, int lBytes)
{
    QFile file(lFile);
    return file.open(QIODevice::ReadOnly) ? file.read(lBytes) : QByteArray();
}

int32_t CountRows(TQamDatabase &lDb, const char *lTable)
{
    const QString sql = QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(lTable));
    return lDb.RunQuery(sql).Rows.value(0).value(0).toInt();
}

class ZulDatabasesSQLiteTest : public TSQLiteFolderTest
{
protected:
    // Records the pauses instead of waiting them out.
    void RecordPauses()
    {
        DatabaseTimings().Pause = [this](int32_t lMs) { pauses.push_back(lMs); };
    }

    std::vector<int32_t> pauses;
};

// A database file in WAL mode holding the empty table t.
std::unique_ptr<TQamDatabase> CreateWalFile(const QString &lFile)
{
    auto db = TQamDatabase::CreateSQLite(lFile, QString());
    db->RunQuery(QStringLiteral("PRAGMA journal_mode=WAL"));
    db->ExecSQLInline(QStringLiteral("CREATE TABLE t (a INT)"));
    return db;
}

// A connection of the test's own to lFile, beside the program's; null when it cannot be opened.
using TOtherConnection = std::unique_ptr<sqlite3, decltype(&sqlite3_close)>;
TOtherConnection OpenOtherConnection(const QString &lFile)
{
    sqlite3 *other = nullptr;
    if (sqlite3_open(QFile::encodeName(lFile).constData(), &other) != SQLITE_OK) {
        sqlite3_close(other);
        other = nullptr;
    }
    return {other, &sqlite3_close};
}

// ---- Files, passwords, maintenance ----------------------------------------------------------

TEST_F(ZulDatabasesSQLiteTest, DefaultLinkCreatesAPlainFile)
{
    const QString file = path("database.dat");
    const auto db = TQamDatabase::CreateByLinkText(file);
    db->ExecSQLInline(QStringLiteral("CREATE TABLE t (a INT)"));
    EXPECT_EQ(db->Protocol(), QStringLiteral("sqlite"));
    EXPECT_TRUE(db->ConnectionEncrypted().isEmpty());
    EXPECT_FALSE(db->ReconnectIfFail());
    EXPECT_EQ(Head(file, 16), QByteArray("SQLite format 3\0", 16));
}

TEST_F(ZulDatabasesSQLiteTest, PasswordEncryptsTheFileAndOnlyThatPasswordOpensIt)
{
    const QString file = path("secret.db");
    {
        const auto db = TQamDatabase::CreateSQLite(file, QStringLiteral("tajne hasło"));
        EXPECT_EQ(db->ConnectionEncrypted(), QStringLiteral("AES256"));
        db->ExecSQLInline(QStringLiteral("CREATE TABLE t (a TEXT)"));
        ASSERT_EQ(db->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES ('x')")), 1);
    }
    EXPECT_NE(Head(file, 16), QByteArray("SQLite format 3\0", 16));
    EXPECT_EQ(CountRows(*TQamDatabase::CreateSQLite(file, QStringLiteral("tajne hasło")), "t"), 1);

    const struct
    {
        const char *password;
        const char *message;
    } refused[] = {{"other", "(wrong password?)"}, {"", "(an encrypted file needs its password)"}};
    for (const auto &c : refused) {
        try {
            TQamDatabase::CreateSQLite(file, QString::fromUtf8(c.password));
            ADD_FAILURE() << "opened with " << c.password;
        } catch (const ZulError &error) {
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("Cannot open the SQLite file \"%1\"").arg(file)));
            EXPECT_TRUE(error.message().endsWith(QString::fromLatin1(c.message))) << error.what();
        }
    }
    EXPECT_EQ(TQamDatabase::SQLiteCheckIntegrity(file), -2);
}

TEST_F(ZulDatabasesSQLiteTest, ChangingThePasswordRewritesTheFileUnlessAnotherConnectionHasItOpen)
{
    const QString file = path("shop.db");
    const auto db = TQamDatabase::CreateSQLite(file, QString());
    db->ExecSQLInline(QStringLiteral("CREATE TABLE t (a TEXT); PRAGMA user_version = 7"));
    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES ('kept')")), 0);

    {
        const auto clone = db->CloneDB(nullptr, QStringLiteral("reader"), true);
        ASSERT_NE(clone, nullptr);
        EXPECT_FALSE(db->SQLiteChangePassword(QStringLiteral("k1")));
    }
    ASSERT_TRUE(db->SQLiteChangePassword(QStringLiteral("k1")));
    EXPECT_EQ(db->ConnectionEncrypted(), QStringLiteral("AES256"));
    EXPECT_NE(Head(file, 16), QByteArray("SQLite format 3\0", 16));
    EXPECT_EQ(CountRows(*db, "t"), 1);
    {
        const auto reopened = TQamDatabase::CreateSQLite(file, QStringLiteral("k1"));
        EXPECT_EQ(reopened->RunQuery(QStringLiteral("SELECT a FROM t")).Rows.value(0).value(0).toString(), "kept");
        EXPECT_EQ(reopened->RunQuery(QStringLiteral("PRAGMA user_version")).Rows.value(0).value(0).toInt(), 7);
    }
    ASSERT_TRUE(db->SQLiteChangePassword(QString()));
    EXPECT_EQ(Head(file, 16), QByteArray("SQLite format 3\0", 16));
    EXPECT_TRUE(db->ConnectionEncrypted().isEmpty());
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".rekey")));
}

TEST_F(ZulDatabasesSQLiteTest, MaintenanceFunctionsAnswerTheirCodes)
{
    const QString healthy = path("healthy.db");
    TQamDatabase::CreateSQLite(healthy, QString())->ExecSQLInline(QStringLiteral("CREATE TABLE t (a INT)"));
    const QString garbage = path("garbage.db");
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
    }
    const struct
    {
        QString file;
        int32_t integrity;
        int32_t rebuild;
    } cases[] = {
        {path("missing.db"), -1, -1},
        {healthy, 1, 1},
        {garbage, -2, -2},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TQamDatabase::SQLiteCheckIntegrity(c.file), c.integrity) << c.file.toStdString();
        EXPECT_EQ(TQamDatabase::SQLiteRebuild(c.file), c.rebuild) << c.file.toStdString();
    }
    EXPECT_FALSE(QFile::exists(path("missing.db")));
}

// ---- Statements ------------------------------------------------------------------------------

TEST_F(ZulDatabasesSQLiteTest, CommentsAndPingRunNothing)
{
    const auto db = TQamDatabase::CreateSQLite(path("a.db"), QString());
    QStringList log;
    db->SetOnLogEvent([&log](TQamDatabase *, const QString &S, int32_t) { log.append(S); });
    EXPECT_EQ(db->ExecSQL(QStringLiteral("-- cleanup")), 0);
    EXPECT_TRUE(db->Ping(false));
    EXPECT_TRUE(log.isEmpty());
    EXPECT_EQ(db->CountSQLAll(), 0);
}

TEST_F(ZulDatabasesSQLiteTest, LockedStatementIsTriedTwentyOneTimesWithThePauseOfItsSide)
{
    DatabaseTimings().SQLiteBusyTimeoutMs = 0;
    const QString file = path("busy.db");
    const auto holder = TQamDatabase::CreateSQLite(file, QString());
    holder->ExecSQLInline(QStringLiteral("CREATE TABLE t (a INT)"));
    ASSERT_TRUE(holder->BeginTransaction());
    ASSERT_GT(holder->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES (1)")), 0);

    const struct
    {
        bool inThread;
        int32_t pause;
    } cases[] = {{false, 100}, {true, 2000}};
    for (const auto &c : cases) {
        const auto writer = TQamDatabase::CreateSQLite(file, QString());
        writer->SetInThread(c.inThread);
        RecordPauses();
        pauses.clear();
        EXPECT_EQ(writer->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES (2)")), -1);
        EXPECT_EQ(pauses, std::vector<int32_t>(21, c.pause));
    }
    EXPECT_TRUE(holder->Commit());
    EXPECT_EQ(CountRows(*holder, "t"), 1);
}

TEST_F(ZulDatabasesSQLiteTest, CommitThatMeetsALockedFileGivesUpAndLeavesNothingBehind)
{
    DatabaseTimings().SQLiteBusyTimeoutMs = 0;
    const QString file = path("commit.db");
    const auto writer = TQamDatabase::CreateSQLite(file, QString());
    writer->ExecSQLInline(QStringLiteral("CREATE TABLE t (a INT)"));
    const auto reader = TQamDatabase::CreateSQLite(file, QString());
    ASSERT_TRUE(reader->BeginTransaction());
    EXPECT_EQ(CountRows(*reader, "t"), 0); // holds a shared lock until its transaction ends

    ASSERT_TRUE(writer->BeginTransaction());
    ASSERT_GT(writer->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES (1)")), 0);
    RecordPauses();
    EXPECT_FALSE(writer->Commit());
    EXPECT_EQ(pauses, std::vector<int32_t>(21, 200));
    EXPECT_EQ(writer->TransactionCount(), 0);
    EXPECT_FALSE(writer->InTransaction());

    EXPECT_TRUE(reader->Rollback());
    // The refused insert must not ride along with the writer's next commit.
    ASSERT_TRUE(writer->BeginTransaction());
    ASSERT_GT(writer->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES (2)")), 0);
    ASSERT_TRUE(writer->Commit());
    EXPECT_EQ(reader->RunQuery(QStringLiteral("SELECT a FROM t")).Rows, QList<QVariantList>{{QVariant(2LL)}});
}

// A transaction begun for writing holds the write lock from its start: one that read first
// and took the lock only at its write could never write once another connection had
// committed in between (its snapshot is old), however often the write were tried.
TEST_F(ZulDatabasesSQLiteTest, AWriteTransactionThatReadsFirstStillWrites)
{
    RecordPauses();
    const QString file = path("write.db");
    const auto db = CreateWalFile(file);
    const TOtherConnection other = OpenOtherConnection(file);
    ASSERT_NE(other, nullptr);
    const auto otherRuns = [&other](const char *lSql) { return sqlite3_exec(other.get(), lSql, nullptr, nullptr, nullptr); };

    ASSERT_TRUE(db->BeginWriteTransaction());
    EXPECT_EQ(CountRows(*db, "t"), 0);
    EXPECT_EQ(otherRuns("INSERT INTO t (a) VALUES (2)"), SQLITE_BUSY);
    EXPECT_GT(db->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES (1)")), 0);
    EXPECT_TRUE(db->Commit());
    EXPECT_EQ(otherRuns("INSERT INTO t (a) VALUES (2)"), SQLITE_OK);
    EXPECT_EQ(CountRows(*db, "t"), 2);
}

// A transaction begun without the write lock that read, and then saw another connection
// commit, can never write (its snapshot is old): the write fails at once with the reason
// rather than being tried again and again while the transaction holds the connection.
TEST_F(ZulDatabasesSQLiteTest, AWriteInAReadingTransactionOvertakenByAnotherCommitFailsAtOnce)
{
    const QString file = path("stale.db");
    const auto db = CreateWalFile(file);
    const TOtherConnection other = OpenOtherConnection(file);
    ASSERT_NE(other, nullptr);

    ASSERT_TRUE(db->BeginTransaction());
    EXPECT_EQ(CountRows(*db, "t"), 0);
    ASSERT_EQ(sqlite3_exec(other.get(), "INSERT INTO t (a) VALUES (2)", nullptr, nullptr, nullptr), SQLITE_OK);
    RecordPauses();
    try {
        static_cast<void>(db->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES (1)")));
        ADD_FAILURE() << "the write went in on an old snapshot";
    } catch (const ZulError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1String("start it again"))) << error.message().toStdString();
    }
    EXPECT_TRUE(pauses.empty());
    EXPECT_TRUE(db->Rollback());

    ASSERT_TRUE(db->BeginTransaction());
    EXPECT_GT(db->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES (1)")), 0);
    EXPECT_TRUE(db->Commit());
    EXPECT_EQ(CountRows(*db, "t"), 2);
}

// Deleting row by row reads the ids before it deletes: another connection cannot commit in
// between (its write is refused until the deletion is done), so the deletion neither fails
// on an old snapshot nor misses a row.
TEST_F(ZulDatabasesSQLiteTest, DeletingRowByRowKeepsOtherWritersOutUntilItIsDone)
{
    const QString file = path("rows.db");
    const auto db = TQamDatabase::CreateSQLite(file, QString());
    db->RunQuery(QStringLiteral("PRAGMA journal_mode=WAL"));
    db->ExecSQLInline(QStringLiteral("CREATE TABLE r (id INTEGER PRIMARY KEY, a INT)"));
    for (int a = 1; a <= 3; ++a)
        ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO r (a) VALUES (%1)").arg(a)), 0);
    const TOtherConnection other = OpenOtherConnection(file);
    ASSERT_NE(other, nullptr);
    int otherInsert = -1;
    db->SetOnTriggerEvent([&](TQamDatabase *, int32_t lType, const QString &, int32_t, const QString &, bool lBefore, bool) {
        if (lBefore && lType == stDelete && otherInsert < 0)
            otherInsert = sqlite3_exec(other.get(), "INSERT INTO r (a) VALUES (1)", nullptr, nullptr, nullptr);
        return QString();
    });
    db->SetDeleteByRow(true);

    EXPECT_TRUE(db->DeleteRow(QStringLiteral("r"), QStringLiteral("a < 3")));
    EXPECT_EQ(otherInsert, SQLITE_BUSY);
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT a FROM r")).Rows, QList<QVariantList>{{QVariant(3LL)}});
}

// A change this program makes moves the mark at once, another connection's only once it is
// committed; reading moves nothing.
TEST_F(ZulDatabasesSQLiteTest, TheChangeMarkMovesWithEveryChangeMadeHereAndEveryCommitElsewhere)
{
    const QString file = path("marks.db");
    const auto db = TQamDatabase::CreateSQLite(file, QString());
    db->ExecSQLInline(QStringLiteral("CREATE TABLE t (a INT)"));
    TOtherConnection other = OpenOtherConnection(file);
    ASSERT_NE(other, nullptr);
    const auto otherRuns = [&other](const char *lSql) { return sqlite3_exec(other.get(), lSql, nullptr, nullptr, nullptr); };

    const std::optional<TQamChangeMark> start = db->ChangeMark();
    ASSERT_TRUE(start.has_value());
    EXPECT_EQ(CountRows(*db, "t"), 0);
    EXPECT_EQ(db->ChangeMark(), start);

    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES (1)")), 0);
    const std::optional<TQamChangeMark> afterOwn = db->ChangeMark();
    EXPECT_NE(afterOwn, start);

    ASSERT_EQ(otherRuns("BEGIN; INSERT INTO t (a) VALUES (2)"), SQLITE_OK);
    EXPECT_EQ(db->ChangeMark(), afterOwn);
    ASSERT_EQ(otherRuns("COMMIT"), SQLITE_OK);
    const std::optional<TQamChangeMark> afterOther = db->ChangeMark();
    EXPECT_NE(afterOther, afterOwn);
    EXPECT_EQ(db->ChangeMark(), afterOther);
    EXPECT_EQ(CountRows(*db, "t"), 2);
    other.reset();

    EXPECT_FALSE(TQamDatabase::EmptyDB()->ChangeMark().has_value());
}

// In WAL mode the mark is kept while the log's shared header reads the same. Every way
// another connection can change the file must still move it: a commit, a commit after the
// log was restarted (as long as before, so its size and frame count are as they were), and
// a commit after this connection left WAL mode (its view of the shared header is gone).
TEST_F(ZulDatabasesSQLiteTest, InWalModeEveryCommitElsewhereStillMovesTheMark)
{
    struct Case
    {
        const char *name;
        const char *here;   // run by this program once the mark is kept
        const char *before; // run by the other connection before the mark is taken
        const char *other;  // the other connection's change
    };
    const Case cases[] = {
        {.name = "a commit", .here = "", .before = "", .other = "INSERT INTO t (a) VALUES (7)"},
        {.name = "a commit into a restarted log",
         .here = "",
         .before = "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO t (a) VALUES (7)",
         .other = "PRAGMA wal_checkpoint(TRUNCATE); INSERT INTO t (a) VALUES (7)"},
        {.name = "a commit after this program left WAL mode",
         .here = "PRAGMA journal_mode=DELETE",
         .before = "",
         .other = "INSERT INTO t (a) VALUES (7)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path("wal.db");
        QFile::remove(file);
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        const auto db = CreateWalFile(file);
        const TOtherConnection other = OpenOtherConnection(file);
        ASSERT_NE(other, nullptr);
        const auto otherRuns = [&other](const char *lSql) {
            return sqlite3_exec(other.get(), lSql, nullptr, nullptr, nullptr);
        };
        ASSERT_EQ(otherRuns(c.before), SQLITE_OK);
        std::optional<TQamChangeMark> start = db->ChangeMark();
        ASSERT_TRUE(start.has_value());
        EXPECT_EQ(db->ChangeMark(), start);
        EXPECT_EQ(db->ChangeMark(), start);
        if (*c.here) {
            db->RunQuery(QString::fromLatin1(c.here));
            start = db->ChangeMark();
        }

        ASSERT_EQ(otherRuns(c.other), SQLITE_OK);
        const std::optional<TQamChangeMark> after = db->ChangeMark();
        EXPECT_NE(after, start);
        EXPECT_EQ(db->ChangeMark(), after);
        // Out of WAL mode the shared index is gone, and asking for the mark makes none.
        EXPECT_EQ(QFile::exists(file + QStringLiteral("-shm")), !*c.here);
    }
}

// In WAL mode, while nothing moved, the mark is told without the connection: a poll does not
// wait for a statement of another thread that holds it, here an insert waiting for another
// connection's write lock. Once that connection commits, the mark moves again.
TEST_F(ZulDatabasesSQLiteTest, InWalModeTheKeptMarkIsToldWhileAStatementHoldsTheConnection)
{
    const QString file = path("held.db");
    const auto db = CreateWalFile(file);
    const TOtherConnection other = OpenOtherConnection(file);
    ASSERT_NE(other, nullptr);
    const std::optional<TQamChangeMark> start = db->ChangeMark();
    ASSERT_TRUE(start.has_value());

    ASSERT_EQ(sqlite3_exec(other.get(), "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const QString insert = QStringLiteral("INSERT INTO t (a) VALUES (1)");
    std::future<int32_t> inserted = std::async(std::launch::async, [&db, &insert] { return db->ExecSQL(insert); });
    QElapsedTimer waited;
    waited.start();
    while (db->LockHolder() != insert && waited.elapsed() < 5000)
        QThread::msleep(1);
    ASSERT_EQ(db->LockHolder(), insert);

    std::future<std::optional<TQamChangeMark>> told = std::async(std::launch::async, [&db] { return db->ChangeMark(); });
    const bool toldAtOnce = told.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    EXPECT_TRUE(toldAtOnce) << "the mark waited for the statement holding the connection";
    EXPECT_EQ(db->LockHolder(), insert);
    ASSERT_EQ(sqlite3_exec(other.get(), "INSERT INTO t (a) VALUES (2); COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(told.get(), start);
    EXPECT_GT(inserted.get(), 0);
    EXPECT_NE(db->ChangeMark(), start);
    EXPECT_EQ(CountRows(*db, "t"), 2);
}

// This program's changes are also counted per table: those of another table leave a table's
// count as it is, and so does a change that matched no row; a statement whose table is not
// known counts for every table.
TEST_F(ZulDatabasesSQLiteTest, OwnChangesAreCountedPerTable)
{
    const auto db = TQamDatabase::CreateSQLite(path("own.db"), QString());
    db->ExecSQLInline(QStringLiteral("CREATE TABLE jobs (a INT)"));
    db->ExecSQLInline(QStringLiteral("CREATE TABLE beats (a INT)"));
    const uint64_t start = ZulOwnChangesOf(QStringLiteral("jobs"));
    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO beats (a) VALUES (1)")), 0);
    EXPECT_EQ(CountRows(*db, "jobs"), 0);
    EXPECT_EQ(ZulOwnChangesOf(QStringLiteral("jobs")), start);
    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO JOBS (a) VALUES (1)")), 0);
    const uint64_t afterOwn = ZulOwnChangesOf(QStringLiteral("Jobs"));
    EXPECT_GT(afterOwn, start);
    ASSERT_GE(db->ExecSQL(QStringLiteral("REINDEX")), 0);
    const uint64_t afterAll = ZulOwnChangesOf(QStringLiteral("jobs"));
    EXPECT_GT(afterAll, afterOwn);
    for (const char *none : {"UPDATE jobs SET a=2 WHERE a=7", "DELETE FROM jobs WHERE a=7",
                             "INSERT INTO jobs (a) SELECT a FROM jobs WHERE a=7"})
        ASSERT_GE(db->ExecSQL(QString::fromLatin1(none)), 0) << none;
    EXPECT_EQ(ZulOwnChangesOf(QStringLiteral("jobs")), afterAll);
    ASSERT_GE(db->ExecSQL(QStringLiteral("UPDATE jobs SET a=2 WHERE a=1")), 0);
    EXPECT_GT(ZulOwnChangesOf(QStringLiteral("jobs")), afterAll);
}

// Statements that differ only in their values share one prepared statement with the values
// bound: every value must be stored as the same statement's literal stores it, in columns of
// every kind of type, and a kept statement must follow the table and survive a failure.
TEST_F(ZulDatabasesSQLiteTest, ValuesOfKeptStatementsAreStoredAsTheirLiteralsWould)
{
    const QString file = path("kept.db");
    const auto db = TQamDatabase::CreateSQLite(file, QString());
    const char *const create = "CREATE TABLE t (id INTEGER PRIMARY KEY, a INT, b VARCHAR(20), c DOUBLE, d NUMERIC, "
                               "e BLOB, f, g DATETIME)";
    db->ExecSQLInline(QString::fromLatin1(create));
    db->ExecSQLInline(QString::fromLatin1(create).replace(QLatin1String("TABLE t "), QLatin1String("TABLE r ")));
    TOtherConnection other = OpenOtherConnection(file);
    ASSERT_NE(other, nullptr);
    const QStringList values = {QStringLiteral("'12'"),     QStringLiteral("12"),    QStringLiteral("-7"),
                                QStringLiteral("'zażółć'"), QStringLiteral("''"),    QStringLiteral("'it''s'"),
                                QStringLiteral("NULL"),     QStringLiteral("1.99"),  QStringLiteral("'1.50'"),
                                QStringLiteral("007"),      QStringLiteral("x'41'"), QStringLiteral("'2026-12-13 10:00:00'")};
    for (const QString &value : values) {
        const QString columns = QStringLiteral("(a,b,c,d,e,f,g) values (%1,%1,%1,%1,%1,%1,%1)").arg(value);
        ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO t ") + columns), 0) << qPrintable(value);
        ASSERT_EQ(sqlite3_exec(other.get(), (QStringLiteral("INSERT INTO r ") + columns).toUtf8().constData(), nullptr, nullptr,
                               nullptr),
                  SQLITE_OK);
    }
    other.reset();
    const QString stored = QStringLiteral("SELECT typeof(a)||quote(a), typeof(b)||quote(b), typeof(c)||quote(c), "
                                          "typeof(d)||quote(d), typeof(e)||quote(e), typeof(f)||quote(f), "
                                          "typeof(g)||quote(g) FROM %1 ORDER BY id");
    const QList<QVariantList> expected = db->RunQuery(stored.arg(QLatin1String("r"))).Rows;
    ASSERT_EQ(expected.size(), values.size());
    EXPECT_EQ(db->RunQuery(stored.arg(QLatin1String("t"))).Rows, expected);
    EXPECT_EQ(expected.value(3).value(1).toString(), QStringLiteral("text'zażółć'"));

    // The kept INSERT follows a table made anew with its columns in another order.
    db->ExecSQLInline(QStringLiteral("DROP TABLE t"));
    db->ExecSQLInline(QStringLiteral("CREATE TABLE t (g TEXT, f, e, d, c, b TEXT UNIQUE, a, id INTEGER PRIMARY KEY)"));
    const QString insert = QStringLiteral("INSERT INTO t (a,b,c,d,e,f,g) values (1,'%1',3,4,5,6,7)");
    ASSERT_GT(db->ExecSQL(insert.arg(QLatin1String("x"))), 0);
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT a, b, g FROM t")).Rows,
              (QList<QVariantList>{{QVariant(1LL), QVariant(QStringLiteral("x")), QVariant(QStringLiteral("7"))}}));
    // A refused statement reports the file's error and leaves its shape ready for the next one.
    EXPECT_THROW(static_cast<void>(db->ExecSQL(insert.arg(QLatin1String("x")))), ZulError);
    ASSERT_GT(db->ExecSQL(insert.arg(QLatin1String("y"))), 0);
    // More shapes than are kept at once.
    ASSERT_TRUE(db->BeginTransaction());
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(db->ExecSQLRows(QStringLiteral("UPDATE t SET a=%1%2 WHERE b='y'").arg(i).arg(QString(i, QLatin1Char(' ')))),
                  1);
    ASSERT_TRUE(db->Commit());
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT a FROM t WHERE b='y'")).Rows,
              (QList<QVariantList>{{QVariant(99LL)}}));

    // Blobs written beside the values of one kept statement land in their own rows.
    const QByteArray bytes[] = {QByteArray("\x00\x01zażółć", 12), QByteArray("y"), QByteArray("x")};
    for (int i = 0; i < 3; ++i)
        db->UpdateBlobSQL(QStringLiteral("t"), QStringLiteral("e"),
                          QStringLiteral("b='%1'").arg(QLatin1String(i == 0 ? "x" : i == 1 ? "y" : "x")), QString(),
                          bytes[i], QStringLiteral("blob"), QStringLiteral("blob"), false);
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT b, e FROM t ORDER BY b")).Rows,
              (QList<QVariantList>{{QVariant(QStringLiteral("x")), QVariant(QByteArray("x"))},
                                   {QVariant(QStringLiteral("y")), QVariant(QByteArray("y"))}}));
}

// The rows of a SELECT as a second connection reads them from its literal text, prepared anew,
// each value as the backend gives it.
QList<QVariantList> LiteralRows(sqlite3 *lDb, const QString &lSql)
{
    sqlite3_stmt *statement = nullptr;
    const QByteArray text = lSql.toUtf8();
    if (sqlite3_prepare_v2(lDb, text.constData(), int(text.size()), &statement, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(lDb) << " in " << text.constData();
        return {};
    }
    QList<QVariantList> rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        QVariantList row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            switch (sqlite3_column_type(statement, i)) {
            case SQLITE_INTEGER:
                row.append(qlonglong(sqlite3_column_int64(statement, i)));
                break;
            case SQLITE_FLOAT:
                row.append(sqlite3_column_double(statement, i));
                break;
            case SQLITE_TEXT:
                row.append(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, i))));
                break;
            case SQLITE_BLOB:
                row.append(QByteArray(static_cast<const char *>(sqlite3_column_blob(statement, i)),
                                      sqlite3_column_bytes(statement, i)));
                break;
            default:
                row.append(QVariant());
            }
        }
        rows.append(row);
    }
    sqlite3_finalize(statement);
    return rows;
}

// Rows in an order of their own, with the column names first, to compare two runs.
QList<QVariantList> Sorted(const QVariantList &lNames, QList<QVariantList> lRows)
{
    std::sort(lRows.begin(), lRows.end(), [](const QVariantList &a, const QVariantList &b) {
        return a.value(0).toLongLong() < b.value(0).toLongLong();
    });
    lRows.prepend(lNames);
    return lRows;
}

// A lookup by the values of its WHERE runs as a kept statement with the values bound. It must
// find exactly the rows its literal text finds (a doubled receipt slips through otherwise):
// numbers as texts and texts like numbers, Polish letters, NULLs and blobs, in columns of every
// type affinity, one shape with other values and other storage classes, and a table made anew
// with other affinities and one more column by another connection between the runs.
TEST_F(ZulDatabasesSQLiteTest, KeptLookupsFindExactlyTheRowsOfTheirLiteralText)
{
    const QString file = path("lookups.db");
    const auto db = TQamDatabase::CreateSQLite(file, QString());
    const TOtherConnection other = OpenOtherConnection(file);
    ASSERT_NE(other, nullptr);
    const char *const values[] = {"NULL",   "5",      "'5'",    "'05'",     "5.0",      "'5.0'",  "' 5'",
                                  "'5 '",   "10",     "'10'",   "'9'",      "-5",       "'-5'",   "'abc'",
                                  "''",     "x'35'",  "1e3",    "'1e3'",    "'zażółć'", "'ZAŻÓŁĆ'", "'it''s'",
                                  "9223372036854775807", "'0x10'", "16"};
    const char *const conditions[] = {
        "%1 = '5'",          "%1 = 5",          "%1 = '05'",          "%1 = '5.0'",         "%1 = ' 5'",
        "%1 = -5",           "%1 = '-5'",       "%1 = 007",           "%1 = ''",            "%1 = '1e3'",
        "%1 = 'zażółć'",     "%1 = 'ZAŻÓŁĆ'",   "%1 = 'it''s'",       "%1 IS '5'",          "%1 IS NOT 5",
        "%1 IN ('5', 10, 'abc')", "%1 > '9'",   "%1 < 10",            "%1 BETWEEN '1' AND '9'",
        "%1 = 'ABC' COLLATE NOCASE", "%1 + 0 = '5'", "CAST(%1 AS TEXT) = 5", "coalesce(%1, 'brak') = 'brak'",
        "%1 = '9223372036854775807' OR %1 = 16", "id = '3' AND %1 IS NOT NULL",
    };
    // Each column of one affinity in the first table, of another in the one made anew.
    const char *const firstTypes[] = {"INTEGER", "TEXT", "NUMERIC", "REAL", ""};
    const char *const laterTypes[] = {"TEXT", "REAL", "INTEGER", "", "NUMERIC"};
    const auto makeTable = [&](const char *lType, bool lMore) {
        const QString create = QStringLiteral("DROP TABLE IF EXISTS t; CREATE TABLE t (id INTEGER PRIMARY KEY, c %1%2)")
                                   .arg(QLatin1String(lType), QLatin1String(lMore ? ", more TEXT DEFAULT 'x'" : ""));
        ASSERT_EQ(sqlite3_exec(other.get(), create.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        for (const char *value : values) {
            const QString insert = QStringLiteral("INSERT INTO t (c) VALUES (%1)").arg(QString::fromUtf8(value));
            ASSERT_EQ(sqlite3_exec(other.get(), insert.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        }
    };
    const auto compareAll = [&](const char *lType) {
        for (const char *condition : conditions) {
            const QString where = QString::fromUtf8(condition).arg(QLatin1String("c"));
            const QString sql = QStringLiteral("SELECT id, 'c' AS name, 5, typeof(c), c FROM t WHERE ") + where;
            TQamStatementShape shape;
            ASSERT_TRUE(shape.Lift(sql.toUtf8())) << qPrintable(sql);
            const TQamResultData found = db->RunQuery(sql);
            QVariantList names;
            for (const QString &name : found.ColumnNames)
                names.append(name);
            const QList<QVariantList> literal = LiteralRows(other.get(), sql);
            const QVariantList literalNames = {"id", "name", "5", "typeof(c)", "c"};
            EXPECT_EQ(Sorted(names, found.Rows), Sorted(literalNames, literal)) << lType << ": " << qPrintable(sql);
            const QString exists = QStringLiteral("SELECT EXISTS (SELECT 1 FROM t WHERE %1)").arg(where);
            EXPECT_EQ(db->RowExists(QStringLiteral("t"), where), LiteralRows(other.get(), exists).value(0).value(0).toBool())
                << lType << ": " << qPrintable(where);
        }
        // Every column, the one the table made anew added included.
        const QString all = QStringLiteral("SELECT * FROM t WHERE id = 2");
        EXPECT_EQ(db->RunQuery(all).Rows, LiteralRows(other.get(), all)) << lType;
    };
    for (size_t i = 0; i < std::size(firstTypes); ++i) {
        makeTable(firstTypes[i], false);
        compareAll(firstTypes[i]);
        makeTable(laterTypes[i], true);
        compareAll(laterTypes[i]);
    }
}

TEST_F(ZulDatabasesSQLiteTest, ConnectionHeldWithSetBlockServesItsHolderFirst)
{
    const auto db = TQamDatabase::CreateSQLite(path("block.db"), QString());
    db->ExecSQLInline(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, who TEXT)"));
    db->SetBlock(true);
    std::thread other([&db] { db->ExecSQL(QStringLiteral("INSERT INTO t (who) VALUES ('other')")); });
    EXPECT_EQ(db->ExecSQL(QStringLiteral("INSERT INTO t (who) VALUES ('holder 1')")), 1);
    EXPECT_EQ(db->ExecSQL(QStringLiteral("INSERT INTO t (who) VALUES ('holder 2')")), 2);
    db->SetBlock(false);
    other.join();
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT who FROM t WHERE id = 3")).Rows.value(0).value(0).toString(), "other");
    EXPECT_TRUE(db->LockHolder().isEmpty());
}

// ---- Local mirror, clones, registry ---------------------------------------------------------

TEST_F(ZulDatabasesSQLiteTest, ServerThatCannotBeReachedFallsBackToAnExistingLocalMirror)
{
    const QString mirror = path("mirror.db");
    TQamDatabase::CreateSQLite(mirror, QString())->ExecSQLInline(QStringLiteral("CREATE TABLE jobs (a INT)"));
    TQamDatabasesConnection server(QStringLiteral("mysql"), QStringLiteral("127.0.0.1"), RefusingPort(),
                                   QStringLiteral("u"), QStringLiteral("p"), QStringLiteral("shop"), QString(),
                                   QString(), QString(), QString(), 22, QString(), QString(), QString(), 21, QString(),
                                   QString(), QString(), QString(), QString(), QString());

    server.SetLocalMirror(path("no-such-mirror.db"));
    EXPECT_THROW(TQamDatabase(server, true), ZulError);

    server.SetLocalMirror(mirror);
    TQamDatabase db(server, true);
    EXPECT_TRUE(db.IsLocalMirror());
    EXPECT_EQ(db.Protocol(), QStringLiteral("sqlite"));
    EXPECT_EQ(db.CDB().Database(), mirror);
    EXPECT_GT(db.ExecSQL(QStringLiteral("INSERT INTO jobs (a) VALUES (1)")), 0);
    EXPECT_EQ(CountRows(db, "jobs"), 1);
}

TEST_F(ZulDatabasesSQLiteTest, ClonesLogWithAThreadMarkerAndOutliveTheirParent)
{
    auto parent = TQamDatabase::CreateSQLite(path("clone.db"), QString());
    QStringList log;
    parent->SetOnLogEvent([&log](TQamDatabase *, const QString &S, int32_t) { log.append(S); });
    parent->SetFieldPass(QStringLiteral("pass"));
    auto clone = parent->CloneDB(QThread::currentThread(), QStringLiteral("worker"), true);
    ASSERT_NE(clone, nullptr);
    EXPECT_TRUE(clone->InThread());
    EXPECT_EQ(clone->InheritedFrom(), parent.get());
    EXPECT_EQ(clone->Desc(), QStringLiteral("worker"));
    EXPECT_EQ(clone->FieldPass(), QStringLiteral("pass"));
    EXPECT_EQ(TQamDatabase::OpenConnections(), (QList<TQamDatabase *>{parent.get(), clone.get()}));

    clone->ExecSQLInline(QStringLiteral("CREATE TABLE t (a INT)"));
    parent.reset();
    EXPECT_EQ(clone->InheritedFrom(), nullptr);
    EXPECT_GT(clone->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES (1)")), 0);
    EXPECT_EQ(log, (QStringList{" /* THREAD */ CREATE TABLE t (a INT)", "INSERT INTO t (a) VALUES (1)"}));
    EXPECT_EQ(TQamDatabase::OpenConnections(), QList<TQamDatabase *>{clone.get()});
}

TEST_F(ZulDatabasesSQLiteTest, PlaceholderConnectionRunsNothing)
{
    TQamDatabase *empty = TQamDatabase::EmptyDB();
    EXPECT_EQ(empty->ExecSQL(QStringLiteral("INSERT INTO t (a) VALUES (1)")), -1);
    EXPECT_EQ(empty->ExecSQLInline(QStringLiteral("DELETE FROM t")), 0);
    EXPECT_TRUE(empty->RunQuery(QStringLiteral("SELECT 1")).Rows.isEmpty());
    EXPECT_FALSE(empty->Ping(true));
    EXPECT_FALSE(empty->BeginTransaction());
    EXPECT_FALSE(empty->Commit());
    EXPECT_FALSE(empty->ConnectionActive());
    EXPECT_TRUE(empty->Protocol().isEmpty());
    EXPECT_EQ(empty->CloneDB(nullptr, QString(), true), nullptr);
}

TEST_F(ZulDatabasesSQLiteTest, RunThreadsStampIsForgottenAfterEightySeconds)
{
    TDateTime now = EncodeDateTime(2024, 5, 6, 12, 0, 0, 0);
    DatabaseTimings().Clock = [&now] { return now; };
    EXPECT_FALSE(TQamDatabase::LockedRunThreads());
    TQamDatabase::LockRunThreads();
    now += 79.0 / 86400.0;
    EXPECT_TRUE(TQamDatabase::LockedRunThreads());
    now += 2.0 / 86400.0;
    EXPECT_FALSE(TQamDatabase::LockedRunThreads());
    now -= 60.0 / 86400.0;
    EXPECT_FALSE(TQamDatabase::LockedRunThreads()); // cleared by the question before
    TQamDatabase::LockRunThreads();
    TQamDatabase::UnlockRunTheads();
    EXPECT_FALSE(TQamDatabase::LockedRunThreads());
}

} // namespace
