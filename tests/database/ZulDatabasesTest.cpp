// TQamDatabase against every server kind, one suite run on SQLite, PostgreSQL, MariaDB and
// Firebird: row ids and the trigger hook, quoting, failures that are never success,
// nested transactions, a connection lost inside a transaction, threads sharing one
// connection, the dialect on the real server, and bad credentials or addresses.
#include "database/ZulDatabases.h"

#include "tests/database/ZulDbTestServers.h"
#include "database/ZulDbTimings.h"
#include "core/ZulError.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {

QString q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The description with another address: what a user gets by typing a wrong port.
TQamDatabasesConnection WithPort(const TQamDatabasesConnection &c, int lPort)
{
    return TQamDatabasesConnection(c.Protocol(), QStringLiteral("127.0.0.1"), lPort, c.Login(), c.Pass(),
                                   c.Database(), QString(), QString(), QString(), QString(), 22, QString(), QString(),
                                   QString(), 21, QString(), QString(), QString(), QString(), QString(), QString());
}

struct Trigger
{
    int32_t type;
    QString table;
    int32_t id;
    QString key;
    bool before;
    bool operator==(const Trigger &o) const
    {
        return type == o.type && table == o.table && id == o.id && key == o.key && before == o.before;
    }
};

void PrintTo(const Trigger &t, std::ostream *os)
{
    *os << "{" << t.type << ", " << t.table.toStdString() << ", " << t.id << ", " << t.key.toStdString() << ", "
        << (t.before ? "before" : "after") << "}";
}

class ZulDatabasesServerTest : public TServerDatabaseTest
{
protected:
    void SetUp() override
    {
        if (!OpenServer())
            return;
        table = UniqueTableName();
        CreateTestTables({table});
    }

    void TearDown() override { DropTablesAndClose({table}); }

    bool isSQLite() const { return GetParam() == TTestServer::SQLite; }

    // The names of the rows, in id order, read through lDb (this test's connection by default).
    QStringList Names(TQamDatabase *lDb = nullptr)
    {
        const TQamResultData data =
            (lDb != nullptr ? lDb : db.get())->RunQuery(QStringLiteral("SELECT name FROM %1 ORDER BY id").arg(table));
        QStringList names;
        for (const QVariantList &row : data.Rows)
            names.append(row.value(0).toString());
        return names;
    }

    int32_t Insert(const QString &lName)
    {
        return db->ExecSQL(QStringLiteral("INSERT INTO %1 (name, qty) VALUES (%2, 1)")
                               .arg(table, db->QuoteValue(lName, QStringLiteral("varchar"))));
    }

    QString table;
};

// ---- Opening and statements -----------------------------------------------------------------

TEST_P(ZulDatabasesServerTest, OpensOnceRegistersItselfAndAnswersPing)
{
    EXPECT_TRUE(db->ConnectionActive());
    EXPECT_EQ(db->CountSQLConnect(), 1);
    EXPECT_TRUE(db->Ping(false));
    EXPECT_TRUE(TQamDatabase::OpenConnections().contains(db.get()));
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT count(*) FROM %1").arg(table)).Rows.value(0).value(0).toInt(), 0);
}

TEST_P(ZulDatabasesServerTest, InsertAnswersTheNewRowIdAndTellsTheTriggerHookBeforeAndAfter)
{
    std::vector<Trigger> triggers;
    db->SetOnTriggerEvent([&triggers](TQamDatabase *, int32_t lType, const QString &lTable, int32_t lID,
                                      const QString &lKey, bool lBefore, bool) {
        triggers.push_back({lType, lTable, lID, lKey, lBefore});
        return QString();
    });

    EXPECT_EQ(Insert(QStringLiteral("a")), 1);
    EXPECT_EQ(Insert(QStringLiteral("b")), 2);
    EXPECT_EQ(db->ExecSQL(QStringLiteral("UPDATE %1 SET qty=5 WHERE id=2").arg(table)), 0);
    EXPECT_EQ(db->ExecSQL(QStringLiteral("DELETE FROM %1 WHERE id=1").arg(table)), 0);

    const std::vector<Trigger> expected = {
        {4, table, 0, "id", true}, {4, table, 1, "id", false}, {4, table, 0, "id", true}, {4, table, 2, "id", false},
        {2, table, 2, "id", true}, {2, table, 2, "id", false}, {3, table, 1, "id", true}, {3, table, 1, "id", false},
    };
    EXPECT_EQ(triggers, expected);
    EXPECT_EQ(Names(), QStringList{"b"});
    EXPECT_EQ(db->CountSQLInsert(), 2);
    EXPECT_EQ(db->GetLastInsertRowID(), 2);
}

TEST_P(ZulDatabasesServerTest, AConditionalUpdateTellsEachOfTwoConnectionsWhetherItChangedTheRow)
{
    ASSERT_EQ(Insert(QStringLiteral("a")), 1);
    ASSERT_EQ(Insert(QStringLiteral("b")), 2);
    const std::unique_ptr<TQamDatabase> other = db->CloneDB(nullptr, QStringLiteral("other"), true);
    ASSERT_NE(other, nullptr);
    const QString take = QStringLiteral("UPDATE %1 SET qty=2 WHERE id=1 AND qty=1").arg(table);

    EXPECT_EQ(db->ExecSQLRows(take), 1);
    EXPECT_EQ(other->ExecSQLRows(take), 0);
    EXPECT_EQ(other->ExecSQLRows(QStringLiteral("UPDATE %1 SET qty=3 WHERE qty<3").arg(table)), 2);
    EXPECT_EQ(db->ExecSQLRows(QStringLiteral("DELETE FROM %1 WHERE id=7").arg(table)), 0);
}

TEST_P(ZulDatabasesServerTest, TextWithQuotesAndBackslashesRoundTripsUnchanged)
{
    const QStringList texts = {q("O'Brien \\ 'x'"), q("C:\\dane\\nowy\\"), q("\\'"), q("Zażółć gęślą jaźń"),
                               q("'; DROP TABLE x; --")};
    for (const QString &text : texts)
        ASSERT_GT(Insert(text), 0) << text.toStdString();
    EXPECT_EQ(Names(), texts);
}

TEST_P(ZulDatabasesServerTest, FailedStatementRaisesTheServersMessageAndIsLoggedAsAnError)
{
    EXPECT_THROW(db->ExecSQL(QStringLiteral("INSERT INTO zt_no_such_table (name) VALUES ('a')")), ZulError);
    const QStringList errors = LogLines().filter(QStringLiteral("***ERROR: INSERT INTO zt_no_such_table"));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.first().endsWith(QLatin1Char(']')));
    EXPECT_FALSE(db->LastQuery().isEmpty());
}

TEST_P(ZulDatabasesServerTest, StatementTheTriggerHookRefusesIsNotRunAndAnswersFailure)
{
    db->SetOnTriggerEvent([](TQamDatabase *, int32_t, const QString &, int32_t, const QString &, bool lBefore, bool) {
        return lBefore ? QStringLiteral("false") : QString();
    });
    EXPECT_EQ(Insert(QStringLiteral("a")), -1);
    db->SetOnTriggerEvent(nullptr);
    EXPECT_TRUE(Names().isEmpty());
}

// ---- Transactions -----------------------------------------------------------------------------

TEST_P(ZulDatabasesServerTest, NestedTransactionsStartAndCommitOnTheServerOnce)
{
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_TRUE(db->BeginTransaction());
    EXPECT_EQ(db->TransactionCount(), 2);
    ASSERT_GT(Insert(QStringLiteral("a")), 0);
    EXPECT_TRUE(db->Commit());
    EXPECT_TRUE(db->InTransaction());
    EXPECT_TRUE(db->Commit());
    EXPECT_FALSE(db->InTransaction());
    EXPECT_EQ(db->TransactionCount(), 0);

    const QStringList lines = LogLines();
    EXPECT_EQ(lines.count(QStringLiteral("START TRANSACTION")), 1);
    EXPECT_EQ(lines.count(QStringLiteral("COMMIT")), 1);
    const std::unique_ptr<TQamDatabase> other = db->CloneDB(nullptr, QStringLiteral("reader"), true);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Names(other.get()), QStringList{"a"});
}

TEST_P(ZulDatabasesServerTest, RollbackEndsEveryLevelAndALaterCommitFails)
{
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_GT(Insert(QStringLiteral("a")), 0);
    EXPECT_TRUE(db->Rollback());
    EXPECT_EQ(db->TransactionCount(), 0);
    EXPECT_FALSE(db->Commit());
    EXPECT_TRUE(Names().isEmpty());
}

TEST_P(ZulDatabasesServerTest, ConnectionLostInsideATransactionCommitsNoPartOfIt)
{
    if (isSQLite())
        GTEST_SKIP() << "a SQLite file has no server connection to lose";
    const std::unique_ptr<TQamDatabase> killer = std::make_unique<TQamDatabase>(description, true);
    const QString session = db->RunQuery(SessionIdQuery(GetParam())).Rows.value(0).value(0).toString();

    ASSERT_TRUE(db->BeginTransaction());
    ASSERT_GT(Insert(QStringLiteral("before the loss")), 0);
    killer->ExecSQLInline(KillSessionStatement(GetParam(), session));

    EXPECT_EQ(Insert(QStringLiteral("meets the loss")), -1);
    EXPECT_TRUE(db->TransactionBroken());
    EXPECT_EQ(Insert(QStringLiteral("after the loss")), -1);
    EXPECT_FALSE(db->Commit());
    EXPECT_EQ(db->TransactionCount(), 0);
    EXPECT_FALSE(db->TransactionBroken());
    EXPECT_TRUE(LogLines().contains(QStringLiteral("**** TRANSACTION CLOSED *****")));

    // The next statement opens the connection again and runs on its own.
    EXPECT_GT(Insert(QStringLiteral("later")), 0);
    EXPECT_EQ(Names(killer.get()), QStringList{"later"});
    EXPECT_EQ(db->CountSQLConnect(), 2);
}

// ---- Threads ---------------------------------------------------------------------------------

TEST_P(ZulDatabasesServerTest, ThreadsSharingTheConnectionEachGetTheIdOfTheirOwnRow)
{
    constexpr int kThreads = 4;
    constexpr int kRows = 20;
    std::mutex mutex;
    std::map<int32_t, QString> answered;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRows; ++i) {
                const QString name = QStringLiteral("t%1-%2").arg(t).arg(i);
                const int32_t id = Insert(name);
                std::lock_guard<std::mutex> lock(mutex);
                answered[id] = name;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    const TQamResultData rows = db->RunQuery(QStringLiteral("SELECT id, name FROM %1").arg(table));
    std::map<int32_t, QString> stored;
    for (const QVariantList &row : rows.Rows)
        stored[row.value(0).toInt()] = row.value(1).toString();
    EXPECT_EQ(stored.size(), size_t(kThreads * kRows));
    EXPECT_EQ(answered, stored);
}

// ---- Dialect on the server --------------------------------------------------------------------

TEST_P(ZulDatabasesServerTest, ShowTablesAndRowLimitsAreRewrittenForTheServer)
{
    for (const char *name : {"r1", "r2", "r3", "r4", "r5"})
        ASSERT_GT(Insert(QString::fromLatin1(name)), 0);

    QString sql = QStringLiteral("show tables");
    int32_t offset = 0;
    int32_t count = 0;
    db->RewriteSQL(sql, QStringLiteral("show"), offset, count);
    QStringList tables;
    for (const QVariantList &row : db->RunQuery(sql).Rows)
        tables.append(row.value(0).toString().trimmed().toLower());
    EXPECT_TRUE(tables.contains(table)) << sql.toStdString();

    const struct
    {
        const char *sql;
        int32_t offset;
        int32_t count;
        QStringList names;
    } cases[] = {
        {"select name from %1 order by id", 1, 2, {"r2", "r3"}},
        {"select name from %1 order by id", 0, 1, {"r1"}},
        {"select name from %1 order by id limit 3,2", 0, 0, {"r4", "r5"}},
    };
    for (const auto &c : cases) {
        QString text = QString::fromLatin1(c.sql).arg(table);
        int32_t o = c.offset;
        int32_t n = c.count;
        db->RewriteSQL(text, QStringLiteral("select"), o, n);
        QStringList names;
        for (const QVariantList &row : db->RunQuery(text).Rows)
            names.append(row.value(0).toString());
        EXPECT_EQ(names, c.names) << text.toStdString();
    }
}

TEST_P(ZulDatabasesServerTest, DatePlaceholdersBecomeTheServersLiterals)
{
    db->Dialect().SetClock([] { return EncodeDateTime(2024, 5, 6, 7, 8, 9, 0); });
    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO %1 (name, stamp) VALUES ('now', _NOW_DATETIME_)").arg(table)), 0);
    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO %1 (name, stamp) VALUES ('day', _now_date_)").arg(table)), 0);
    ASSERT_GT(db->ExecSQL(QStringLiteral("INSERT INTO %1 (name, stamp) VALUES ('none', _EMPTY_DATETIME_)").arg(table)), 0);

    const TQamResultData data = db->RunQuery(QStringLiteral("SELECT stamp FROM %1 ORDER BY id").arg(table));
    ASSERT_EQ(data.Rows.size(), 3);
    const auto stamp = [](const QVariant &v) {
        return v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                  : v.toString();
    };
    EXPECT_EQ(stamp(data.Rows[0][0]), QStringLiteral("2024-05-06 07:08:09"));
    EXPECT_TRUE(stamp(data.Rows[1][0]).startsWith(QStringLiteral("2024-05-06")));
    EXPECT_TRUE(data.Rows[2][0].isNull());
}

// ---- Bad input --------------------------------------------------------------------------------

TEST_P(ZulDatabasesServerTest, WrongCredentialsAreRefusedWithAClearMessage)
{
    TQamDatabasesConnection wrong = description;
    if (isSQLite()) {
        const QString file = dir.filePath(QStringLiteral("locked.db"));
        TQamDatabase::CreateSQLite(file, QStringLiteral("right"))->ExecSQLInline(QStringLiteral("CREATE TABLE t (a INT)"));
        wrong = TQamDatabasesConnection(QStringLiteral("sqlite"), file, QStringLiteral("wrong"));
    } else {
        wrong.SetLogin(QStringLiteral("zt_nobody"));
        wrong.SetPass(QStringLiteral("wrong"));
    }
    try {
        TQamDatabase refused(wrong, true);
        FAIL() << "the connection opened";
    } catch (const ZulError &error) {
        EXPECT_FALSE(error.message().trimmed().isEmpty());
        if (isSQLite()) {
            EXPECT_TRUE(error.message().contains(QStringLiteral("wrong password"))) << error.what();
        }
    }
}

TEST_P(ZulDatabasesServerTest, ServerThatIsDownAnswersGarbageOrNothingFailsWithAClearMessage)
{
    if (isSQLite())
        GTEST_SKIP() << "a SQLite file has no server";
    DatabaseTimings().ConnectTimeoutS = 1;
    const TJunkListener junk;
    const TJunkListener silent(true);
    for (int port : {RefusingPort(), junk.Port(), silent.Port()}) {
        try {
            TQamDatabase refused(WithPort(description, port), true);
            ADD_FAILURE() << "opened port " << port;
        } catch (const ZulError &error) {
            EXPECT_FALSE(error.message().trimmed().isEmpty()) << port;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, ZulDatabasesServerTest, EveryTestServer(), TestServerParamName);

// ---- Opening errors that need no server ------------------------------------------------------

TEST(ZulDatabases, LinksThatCannotOpenAnswerTheLayersErrorText)
{
    QTemporaryDir dir;
    const struct
    {
        const char *link;
        const char *message;
    } cases[] = {
        {"nosuch#127.0.0.1#1#u#p#db", "Unknown database server type \"nosuch\""},
        {"#", "Unknown database server type \"\""},
        {"zul#127.0.0.1#1#u#p#db", "Unknown database server type \"zul\""},
        {"mysql@#db@#u@#p@#127.0.0.1@#3306@#http://example.com/tunnel.php", "HTTP tunnels"},
        {"mssql#127.0.0.1#1433#sa#secret#shop", "The database driver QODBC is not installed"},
        {"oracle#127.0.0.1#1521#u#p#orcl", "The database driver QOCI is not installed"},
        {"sqlite#", "No SQLite database file given"},
        {"dbf@#/no/such/folder", "The DBF folder \"/no/such/folder\" does not exist"},
    };
    for (const auto &c : cases) {
        try {
            TQamDatabase::CreateByLinkText(QString::fromLatin1(c.link));
            ADD_FAILURE() << c.link << " opened";
        } catch (const ZulError &error) {
            EXPECT_TRUE(error.message().contains(QString::fromLatin1(c.message))) << c.link << ": " << error.what();
        }
    }
    EXPECT_TRUE(TQamDatabase::OpenConnections().isEmpty());
}

TEST(ZulDatabases, EmbeddedFirebirdFileIsCreatedWhenMissingAndKeepsWhatWasCommitted)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shop.fdb"));
    {
        const auto db = TQamDatabase::CreateFirebird(file);
        EXPECT_TRUE(QFile::exists(file));
        EXPECT_EQ(db->Protocol(), QStringLiteral("firebird"));
        db->ExecSQLInline(QStringLiteral("CREATE TABLE t (id INTEGER NOT NULL PRIMARY KEY, name VARCHAR(40))"));
        ASSERT_TRUE(db->BeginTransaction());
        EXPECT_EQ(db->ExecSQL(QString::fromUtf8("INSERT INTO t (id, name) VALUES (1, 'Zażółć')")), 0);
        EXPECT_FALSE(db->InTransaction());
        EXPECT_TRUE(db->Commit());
        EXPECT_TRUE(db->Ping(false));
        EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT MON$PAGE_SIZE FROM MON$DATABASE")).Rows.value(0).value(0).toInt(),
                  4096);
    }
    const auto again = TQamDatabase::CreateByLinkText(file);
    EXPECT_EQ(again->RunQuery(QStringLiteral("SELECT name FROM t")).Rows.value(0).value(0).toString(),
              QString::fromUtf8("Zażółć"));
}

TEST(ZulDatabases, NeverLoadsQtsOwnSQLiteDriverBesideTheSQLCipherBackend)
{
    QTemporaryDir dir;
    const std::unique_ptr<TQamDatabase> file = TQamDatabase::CreateSQLite(dir.filePath(QStringLiteral("a.db")), QString());
    std::vector<std::unique_ptr<TQamDatabase>> servers;
    for (TTestServer server : {TTestServer::PostgreSQL, TTestServer::MariaDB, TTestServer::Firebird}) {
        QString skip;
        if (const auto cdb = TestServerConnection(server, dir.path(), skip))
            servers.push_back(std::make_unique<TQamDatabase>(*cdb, true));
    }
    QFile maps(QStringLiteral("/proc/self/maps"));
    ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    EXPECT_FALSE(mapped.contains("libqsqlite")) << "Qt's SQLite driver was loaded";
    EXPECT_FALSE(mapped.contains("libsqlite3.so")) << "a second SQLite library was loaded";
    EXPECT_TRUE(mapped.contains("libsqlcipher"));
}

} // namespace
