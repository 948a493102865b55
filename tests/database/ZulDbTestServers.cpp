// Shared pieces of the database tests.
#include "tests/database/ZulDbTestServers.h"

#include "database/ZulDbTimings.h"
#include "core/ZulError.h"

#include <QDir>

#include <arpa/inet.h>
#include <atomic>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

QString Env(const char *lName)
{
    return qEnvironmentVariable(lName);
}

int ListenOnLoopback(int &lPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    ::listen(fd, 16);
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &size);
    lPort = ntohs(address.sin_port);
    return fd;
}

} // namespace

const char *TestServerName(TTestServer lServer)
{
    switch (lServer) {
    case TTestServer::SQLite:
        return "SQLite";
    case TTestServer::PostgreSQL:
        return "PostgreSQL";
    case TTestServer::MariaDB:
        return "MariaDB";
    case TTestServer::Firebird:
        return "Firebird";
    }
    return "?";
}

std::optional<TQamDatabasesConnection> TestServerConnection(TTestServer lServer, const QString &lFolder, QString &lSkip)
{
    const char *prefix = nullptr;
    const char *protocol = nullptr;
    switch (lServer) {
    case TTestServer::SQLite:
        return TQamDatabasesConnection(QStringLiteral("sqlite"), QDir(lFolder).filePath(QStringLiteral("test.db")),
                                       QString());
    case TTestServer::PostgreSQL:
        prefix = "ZUL_TEST_PG";
        protocol = "postgresql";
        break;
    case TTestServer::MariaDB:
        prefix = "ZUL_TEST_MYSQL";
        protocol = "MariaDB";
        break;
    case TTestServer::Firebird:
        prefix = "ZUL_TEST_FB";
        protocol = "firebird";
        break;
    }
    const auto var = [prefix](const char *lSuffix) { return QByteArray(prefix) + '_' + lSuffix; };
    for (const char *required : {"HOST", "PORT", "DATABASE"}) {
        if (Env(var(required).constData()).isEmpty()) {
            lSkip = QStringLiteral("set %1 (and the other %2_* variables) to run the %3 cases")
                        .arg(QString::fromLatin1(var(required)), QString::fromLatin1(prefix),
                             QString::fromLatin1(TestServerName(lServer)));
            return std::nullopt;
        }
    }
    return TQamDatabasesConnection(QString::fromLatin1(protocol), Env(var("HOST").constData()),
                                   Env(var("PORT").constData()).toInt(), Env(var("USER").constData()),
                                   Env(var("PASSWORD").constData()), Env(var("DATABASE").constData()), QString(),
                                   QString(), QString(), QString(), 22, QString(), QString(), QString(), 21, QString(),
                                   QString(), QString(), QString(), QString(), QString());
}

std::optional<TQamDatabasesConnection> TestServerOrSkip(TTestServer lServer, const QString &lFolder)
{
    QString skip;
    std::optional<TQamDatabasesConnection> cdb = TestServerConnection(lServer, lFolder, skip);
    if (!cdb)
        [&skip] { GTEST_SKIP() << skip.toStdString(); }();
    return cdb;
}

std::string TestServerParamName(const ::testing::TestParamInfo<TTestServer> &lInfo)
{
    return TestServerName(lInfo.param);
}

bool TServerDatabaseTest::OpenServer()
{
    ResetDatabaseTimings();
    if (!dir.isValid()) {
        ADD_FAILURE() << "no temporary folder";
        return false;
    }
    const std::optional<TQamDatabasesConnection> cdb = TestServerOrSkip(GetParam(), dir.path());
    if (!cdb)
        return false;
    description = *cdb;
    db = std::make_unique<TQamDatabase>(description, true);
    db->SetOnLogEvent([this](TQamDatabase *, const QString &S, int32_t) {
        std::lock_guard<std::mutex> lock(fLogMutex);
        fLog.append(S);
    });
    return true;
}

void TServerDatabaseTest::CreateTestTables(const QStringList &lTables, bool lPriceAndData)
{
    const TSchemaChangeLock schemaChange;
    for (const QString &table : lTables)
        for (const QString &statement : CreateTableStatements(GetParam(), table, lPriceAndData))
            db->ExecSQLInline(statement);
}

void TServerDatabaseTest::DropTablesAndClose(const QStringList &lTables)
{
    if (!db)
        return;
    db->SetOnTriggerEvent(nullptr);
    {
        const TSchemaChangeLock schemaChange;
        for (const QString &table : lTables) {
            for (const QString &statement : DropTableStatements(GetParam(), table)) {
                try {
                    db->ExecSQLInline(statement);
                } catch (const ZulError &) {
                }
            }
        }
    }
    db.reset();
    ResetDatabaseTimings();
}

QStringList TServerDatabaseTest::LogLines()
{
    std::lock_guard<std::mutex> lock(fLogMutex);
    return fLog;
}

void TServerDatabaseTest::ClearLog()
{
    std::lock_guard<std::mutex> lock(fLogMutex);
    fLog.clear();
}

void TSQLiteFolderTest::SetUp()
{
    ResetDatabaseTimings();
    ASSERT_TRUE(dir.isValid());
}

void TSQLiteFolderTest::TearDown()
{
    ResetDatabaseTimings();
}

QString UniqueTableName()
{
    static std::atomic<int> counter{0};
    return QStringLiteral("zt_%1_%2").arg(::getpid()).arg(++counter);
}

QStringList CreateTableStatements(TTestServer lServer, const QString &lTable, bool lPriceAndData)
{
    // Each server's words for the numbered id, an integer, a double, a date-time and a blob,
    // and what follows the column list.
    struct Words
    {
        const char *id, *integer, *real, *stamp, *blob, *tail;
    };
    Words words{};
    switch (lServer) {
    case TTestServer::SQLite:
        words = {"INTEGER PRIMARY KEY AUTOINCREMENT", "INT", "DOUBLE", "DATETIME", "BLOB", ""};
        break;
    case TTestServer::PostgreSQL:
        words = {"SERIAL PRIMARY KEY", "INT", "DOUBLE PRECISION", "TIMESTAMP", "BYTEA", ""};
        break;
    case TTestServer::MariaDB:
        words = {"INT NOT NULL AUTO_INCREMENT PRIMARY KEY", "INT", "DOUBLE", "DATETIME", "LONGBLOB",
                 " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"};
        break;
    case TTestServer::Firebird:
        words = {"INTEGER NOT NULL PRIMARY KEY", "INTEGER", "DOUBLE PRECISION", "TIMESTAMP", "BLOB SUB_TYPE 0", ""};
        break;
    }
    const auto word = [](const char *lWord) { return QString::fromLatin1(lWord); };
    QString columns = QStringLiteral("id %1, name VARCHAR(200), qty %2").arg(word(words.id), word(words.integer));
    if (lPriceAndData)
        columns += QStringLiteral(", price ") + word(words.real);
    columns += QStringLiteral(", stamp ") + word(words.stamp);
    if (lPriceAndData)
        columns += QStringLiteral(", data ") + word(words.blob);
    QStringList statements = {QStringLiteral("CREATE TABLE %1 (%2)%3").arg(lTable, columns, word(words.tail))};
    if (lServer == TTestServer::Firebird)
        statements << QStringLiteral("CREATE GENERATOR %1_id_seq").arg(lTable)
                   << QStringLiteral("CREATE TRIGGER %1_bi FOR %1 ACTIVE BEFORE INSERT POSITION 0 AS BEGIN "
                                     "IF (NEW.id IS NULL) THEN NEW.id = GEN_ID(%1_id_seq, 1); END")
                          .arg(lTable);
    return statements;
}

QStringList DropTableStatements(TTestServer lServer, const QString &lTable)
{
    if (lServer == TTestServer::Firebird)
        return {QStringLiteral("DROP TABLE %1").arg(lTable), QStringLiteral("DROP GENERATOR %1_id_seq").arg(lTable)};
    return {QStringLiteral("DROP TABLE %1").arg(lTable)};
}

QString SessionIdQuery(TTestServer lServer)
{
    switch (lServer) {
    case TTestServer::PostgreSQL:
        return QStringLiteral("SELECT pg_backend_pid()");
    case TTestServer::MariaDB:
        return QStringLiteral("SELECT CONNECTION_ID()");
    case TTestServer::Firebird:
        return QStringLiteral("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
    case TTestServer::SQLite:
        break;
    }
    return QString();
}

QString KillSessionStatement(TTestServer lServer, const QString &lId)
{
    switch (lServer) {
    case TTestServer::PostgreSQL:
        return QStringLiteral("SELECT pg_terminate_backend(%1, 5000)").arg(lId);
    case TTestServer::MariaDB:
        return QStringLiteral("KILL %1").arg(lId);
    case TTestServer::Firebird:
        return QStringLiteral("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(lId);
    case TTestServer::SQLite:
        break;
    }
    return QString();
}

TSchemaChangeLock::TSchemaChangeLock()
{
    fFile = ::open("/tmp/zul-database-tests.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fFile >= 0)
        ::flock(fFile, LOCK_EX);
}

TSchemaChangeLock::~TSchemaChangeLock()
{
    if (fFile >= 0)
        ::close(fFile); // releases the lock
}

int RefusingPort()
{
    int port = 0;
    const int fd = ListenOnLoopback(port);
    ::close(fd);
    return port;
}

TJunkListener::TJunkListener(bool lSilent)
{
    fListen = ListenOnLoopback(fPort);
    [[maybe_unused]] const int piped = ::pipe2(fWake, O_CLOEXEC);
    fThread = std::thread([this, lSilent] {
        std::vector<int> clients;
        for (;;) {
            pollfd fds[2] = {{fWake[0], POLLIN, 0}, {fListen, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || fds[0].revents != 0)
                break;
            const int client = ::accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            static const char kJunk[] = "HELLO\x01\x02\x03 this is no database server \xff\xfe\r\n";
            if (!lSilent) {
                [[maybe_unused]] const ssize_t sent = ::send(client, kJunk, sizeof kJunk - 1, MSG_NOSIGNAL);
            }
            clients.push_back(client);
        }
        for (int client : clients)
            ::close(client);
    });
}

TJunkListener::~TJunkListener()
{
    const char stop = 's';
    [[maybe_unused]] const ssize_t written = ::write(fWake[1], &stop, 1);
    fThread.join();
    for (int fd : {fListen, fWake[0], fWake[1]})
        ::close(fd);
}
