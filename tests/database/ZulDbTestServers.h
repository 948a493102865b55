// What the database tests share: the servers they run against (from ZUL_TEST_* variables),
// a table per test that each server creates in its own words, and small network peers
// (a port that refuses, a port that answers garbage).
#pragma once

#include "ZulDatabaseLink.h"

#include <QString>
#include <QTemporaryDir>
#include <optional>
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

// A table name no other test process uses: "zt_" + the process id + a counter.
QString UniqueTableName();

// Statements that create and drop a table (id that the server numbers, name varchar(200),
// qty int, stamp date-time) on a server.
QStringList CreateTableStatements(TTestServer lServer, const QString &lTable);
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
