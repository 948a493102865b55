// What the database tests share: the servers they run against (from ZUL_TEST_* variables),
// the fixtures that open one (skipping the case when its server is absent), a table per
// test that each server creates in its own words, and small network peers (a port that
// refuses, a port that answers garbage).
#pragma once

#include "database/ZulDatabaseLink.h"
#include "database/ZulDatabases.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

enum class TTestServer
{
    SQLite,
    PostgreSQL,
    MariaDB,
    Firebird,
};

const char *TestServerName(TTestServer lServer);

// The description of a test server, or nothing with lSkip saying which variable to set.
// SQLite needs no server: a file in lFolder.
std::optional<TQamDatabasesConnection> TestServerConnection(TTestServer lServer, const QString &lFolder,
                                                            QString &lSkip);

// The description of lServer's test database. Without that server the running test is
// marked skipped, saying which variable to set, and nothing is answered: the caller returns.
std::optional<TQamDatabasesConnection> TestServerOrSkip(TTestServer lServer, const QString &lFolder);

// Every test server, the test names carrying the server's name:
// INSTANTIATE_TEST_SUITE_P(Servers, Fixture, EveryTestServer(), TestServerParamName).
inline auto EveryTestServer()
{
    return ::testing::Values(TTestServer::SQLite, TTestServer::PostgreSQL, TTestServer::MariaDB, TTestServer::Firebird);
}
std::string TestServerParamName(const ::testing::TestParamInfo<TTestServer> &lInfo);

// A case run on one server: the database opened on it, every line it logs kept.
class TServerDatabaseTest : public ::testing::TestWithParam<TTestServer>
{
protected:
    // Opens db on the case's server with the default timings; false, the case marked
    // skipped, without that server.
    [[nodiscard]] bool OpenServer();
    // Creates the tables of CreateTableStatements under the schema lock.
    void CreateTestTables(const QStringList &lTables, bool lPriceAndData = false);
    // Drops the tables (with their id generators on Firebird) under the schema lock,
    // ignoring those already gone, closes db and puts the default timings back. Nothing
    // when no database was opened.
    void DropTablesAndClose(const QStringList &lTables);
    // The lines the database logged so far.
    QStringList LogLines();
    void ClearLog();

    QTemporaryDir dir;
    TQamDatabasesConnection description;
    std::unique_ptr<TQamDatabase> db;

private:
    std::mutex fLogMutex;
    QStringList fLog;
};

// A case on SQLite files in a folder of its own, with the default timings before and after.
class TSQLiteFolderTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    QString path(const char *lName) const { return dir.filePath(QString::fromLatin1(lName)); }

    QTemporaryDir dir;
};

// A table name no other test process uses: "zt_" + the process id + a counter.
QString UniqueTableName();

// Statements that create and drop a table (id that the server numbers, name varchar(200),
// qty int, stamp date-time; with lPriceAndData also a double "price" before the stamp and a
// blob "data" after it) on a server.
QStringList CreateTableStatements(TTestServer lServer, const QString &lTable, bool lPriceAndData = false);
QStringList DropTableStatements(TTestServer lServer, const QString &lTable);
// The query answering the server-side id of the session, and the statement ending one.
QString SessionIdQuery(TTestServer lServer);
QString KillSessionStatement(TTestServer lServer, const QString &lId);

// Holds a lock shared by every test process while it changes a schema: Firebird refuses
// schema changes that run at the same time in several connections ("update conflicts with
// concurrent update"), and the tests run in parallel processes.
class TSchemaChangeLock
{
public:
    TSchemaChangeLock();
    ~TSchemaChangeLock();
    TSchemaChangeLock(const TSchemaChangeLock &) = delete;
    TSchemaChangeLock &operator=(const TSchemaChangeLock &) = delete;

private:
    int fFile = -1;
};

// A loopback port with nothing listening on it.
int RefusingPort();

// A loopback listener that writes garbage to every connection (or, silent, nothing at all)
// and keeps it open.
class TJunkListener
{
public:
    explicit TJunkListener(bool lSilent = false);
    ~TJunkListener();
    int Port() const { return fPort; }

private:
    int fListen = -1;
    int fWake[2] = {-1, -1};
    int fPort = 0;
    std::thread fThread;
};
