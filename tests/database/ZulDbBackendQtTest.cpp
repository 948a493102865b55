// The QtSql driver settings each server type gets from its description, SQL Server's
// ODBC connection string included; nothing here needs a server.
#include "database/ZulDbBackendQt.h"

#include "database/ZulDatabaseLink.h"
#include "database/ZulDbTimings.h"

#include <gtest/gtest.h>

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

TQamDatabasesConnection Server(const char *lProtocol, const char *lLogin, const char *lPass, const char *lDatabase,
                               const char *lCa = "")
{
    return TQamDatabasesConnection(QString::fromLatin1(lProtocol), QStringLiteral("db.local"), 0,
                                   QString::fromLatin1(lLogin), QString::fromLatin1(lPass),
                                   QString::fromLatin1(lDatabase), QString(), QString(), QString(), QString(), 22,
                                   QString(), QString(), QString(), 21, QString(), QString(), QString(),
                                   QStringLiteral("key.pem"), QStringLiteral("cert.pem"), QString::fromLatin1(lCa));
}

TEST(ZulDbBackendQt, GivesEachServerTypeItsDriverAndOptions)
{
    TQamDatabaseTimings timings;
    const struct
    {
        TQamDatabasesConnection description;
        const char *host;
        int port;
        const char *driver;
        const char *user;
        const char *password;
        const char *database;
        const char *options;
    } cases[] = {
        {Server("postgresql", "u", "p", "shop"), "db.local", 5433, "QPSQL", "u", "p", "shop", "connect_timeout=15"},
        {Server("mysql", "u", "p", "shop"), "db.local", 0, "QMYSQL", "u", "p", "shop",
         "MYSQL_OPT_CONNECT_TIMEOUT=15;MYSQL_OPT_READ_TIMEOUT=8;MYSQL_OPT_WRITE_TIMEOUT=8;CLIENT_COMPRESS"},
        {Server("MariaDB-10", "u", "p", "shop", "ca.pem"), "db.local", 3306, "QMYSQL", "u", "p", "shop",
         "MYSQL_OPT_CONNECT_TIMEOUT=15;MYSQL_OPT_READ_TIMEOUT=8;MYSQL_OPT_WRITE_TIMEOUT=8;CLIENT_COMPRESS;"
         "SSL_CA=ca.pem;SSL_CERT=cert.pem;SSL_KEY=key.pem"},
        {Server("mysql", "u", "p", "shop", "!"), "db.local", 0, "QMYSQL", "u", "p", "shop",
         "MYSQL_OPT_CONNECT_TIMEOUT=15;MYSQL_OPT_READ_TIMEOUT=8;MYSQL_OPT_WRITE_TIMEOUT=8;CLIENT_COMPRESS;"
         "SSL_CIPHER=ALL"},
        {Server("firebird", "SYSDBA", "masterkey", "/var/db/shop.fdb"), "db.local", 3050, "QIBASE", "SYSDBA",
         "masterkey", "/var/db/shop.fdb", "ISC_DPB_LC_CTYPE=UTF8"},
        {Server("interbase", "SYSDBA", "masterkey", "/var/db/shop.gdb"), "db.local", 0, "QIBASE", "SYSDBA",
         "masterkey", "/var/db/shop.gdb", "ISC_DPB_LC_CTYPE=UTF8"},
        {Server("oracle", "u", "p", "orcl"), "db.local", 1521, "QOCI", "u", "p", "orcl", ""},
        {Server("zul", "u", "p", "shop"), "db.local", 0, "", "u", "p", "shop", ""},
        {Server("access", "u", "p", "shop"), "db.local", 0, "", "u", "p", "shop", ""},
    };
    for (const auto &c : cases) {
        const TQamQtSqlSettings settings =
            QtSqlSettingsFor(c.description, QString::fromLatin1(c.host), c.port, timings);
        SCOPED_TRACE(s(c.description.Protocol()));
        EXPECT_EQ(s(settings.Driver), c.driver);
        EXPECT_EQ(s(settings.Host), c.host);
        EXPECT_EQ(settings.Port, c.port > 0 ? c.port : -1);
        EXPECT_EQ(s(settings.User), c.user);
        EXPECT_EQ(s(settings.Password), c.password);
        EXPECT_EQ(s(settings.Database), c.database);
        EXPECT_EQ(s(settings.Options), c.options);
    }
}

TEST(ZulDbBackendQt, EmbeddedFirebirdOpensTheFileLocallyAsSysdba)
{
    const TQamQtSqlSettings settings =
        QtSqlSettingsFor(TQamDatabasesConnection(QStringLiteral("firebirdembedded"), QStringLiteral("/data/shop.fdb"),
                                                 QString()),
                         QString(), 0, TQamDatabaseTimings());
    EXPECT_EQ(s(settings.Driver), "QIBASE");
    EXPECT_TRUE(settings.Host.isEmpty());
    EXPECT_EQ(s(settings.User), "sysdba");
    EXPECT_EQ(s(settings.Password), "gravelpin");
    EXPECT_EQ(s(settings.Database), "/data/shop.fdb");
}

TEST(ZulDbBackendQt, SqlServerGetsAnOdbcConnectionStringThroughFreeTds)
{
    TQamDatabaseTimings timings;
    timings.ConnectTimeoutS = 7;
    const struct
    {
        TQamDatabasesConnection description;
        int port;
        const char *database;
    } cases[] = {
        {Server("mssql", "sa", "secret", "shop"), 0,
         "DRIVER={FreeTDS};SERVER=db.local;PORT=1433;DATABASE=shop;UID=sa;PWD=secret;TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {Server("MSSQL2019", "sa", "a;b}c=", "my shop"), 14330,
         "DRIVER={FreeTDS};SERVER=db.local;PORT=14330;DATABASE=my shop;UID=sa;PWD={a;b}}c=};TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
        {Server("mssql", "", "", "shop"), 0,
         "DRIVER={FreeTDS};SERVER=db.local;PORT=1433;DATABASE=shop;Trusted_Connection=Yes;TDS_Version=7.4;"
         "ClientCharset=UTF-8"},
    };
    for (const auto &c : cases) {
        const TQamQtSqlSettings settings = QtSqlSettingsFor(c.description, QStringLiteral("db.local"), c.port, timings);
        EXPECT_EQ(s(settings.Driver), "QODBC");
        EXPECT_TRUE(settings.Host.isEmpty());
        EXPECT_EQ(settings.Port, -1);
        EXPECT_EQ(s(settings.Database), c.database);
        EXPECT_EQ(s(settings.Options), "SQL_ATTR_LOGIN_TIMEOUT=7;SQL_ATTR_CONNECTION_TIMEOUT=7");
    }
}

} // namespace
