// The connection description and its link text: the three forms read back into the same
// fields, the normalisation, the long form written out field by field, the description
// shown to users, and the comparison of an open connection with a description.
#include "database/ZulDatabaseLink.h"

#include "database/ZulDatabases.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

std::string s(const QString &text)
{
    return text.toStdString();
}

TEST(ZulDatabaseLink, ReadsTheBareShortAndLongFormsIntoTheirFields)
{
    const struct
    {
        const char *link;
        const char *protocol;
        const char *dbProtocol;
        const char *database;
        const char *host;
        int port;
        const char *login;
        const char *pass;
        const char *tunnel;
    } cases[] = {
        {"database.dat", "sqlite", "sqlite", "database.dat", "", 0, "", "", ""},
        {"C:\\Data\\Shop.FDB", "firebirdembedded", "firebird", "C:\\Data\\Shop.FDB", "", 0, "", "", ""},
        {"mysql#10.0.0.5#3306#shop#pw#sales", "mysql", "mysql", "sales", "10.0.0.5", 3306, "shop", "pw", ""},
        {"mysql@#sales@#shop@#pw@#10.0.0.5@#3306", "mysql", "mysql", "sales", "10.0.0.5", 3306, "shop", "pw", ""},
        {"MariaDB@#x@#u@#p@#h@#abc", "MariaDB", "mysql", "x", "h", 0, "u", "p", ""},
        {"sqlite#c:\\a.db", "sqlite", "sqlite", "c:\\a.db", "", 0, "", "", ""},
        {"my#file.db", "my", "my", "", "file.db", 0, "", "", ""},
        {" PostgreSQL #db.local# 5432 # u # p # shop # http://t ", "PostgreSQL", "postgresql", "shop", "db.local",
         5432, "u", "p", "http://t"},
        {"FirebirdEmbedded#C:\\x.fdb", "FirebirdEmbedded", "firebird", "C:\\x.fdb", "", 0, "", "", ""},
        {"mssql@#", "mssql", "mssql", "", "", 0, "", "", ""},
    };
    for (const auto &c : cases) {
        const auto d = TQamDatabasesConnection::FromLink(QString::fromLatin1(c.link));
        SCOPED_TRACE(c.link);
        EXPECT_EQ(s(d->Protocol()), c.protocol);
        EXPECT_EQ(s(d->DBProtocol()), c.dbProtocol);
        EXPECT_EQ(s(d->Database()), c.database);
        EXPECT_EQ(s(d->Host()), c.host);
        EXPECT_EQ(d->Port(), c.port);
        EXPECT_EQ(s(d->Login()), c.login);
        EXPECT_EQ(s(d->Pass()), c.pass);
        EXPECT_EQ(s(d->HostTunnel()), c.tunnel);
        EXPECT_EQ(d->SSHPort(), 22);
        EXPECT_EQ(d->FTPPort(), 21);
        EXPECT_TRUE(d->SQLiteDirect());
        EXPECT_EQ(s(d->MySQLTableType()), "InnoDB");
        EXPECT_EQ(s(d->MySQLCodeChars()), "utf8");
    }
}

TEST(ZulDatabaseLink, WritesAllTwentyOneFieldsOfTheLongForm)
{
    const auto shortForm = TQamDatabasesConnection::FromLink(QStringLiteral("mysql#10.0.0.5#3306#shop#pw#sales"));
    const auto longForm = TQamDatabasesConnection::FromLink(QStringLiteral("mysql@#sales@#shop@#pw@#10.0.0.5@#3306"));
    const char *expected = "mysql@#sales@#shop@#pw@#10.0.0.5@#3306@#@#@#@#@#22@#@#@#@#21@#@#@#@#@#@#";
    EXPECT_EQ(s(shortForm->Link()), expected);
    EXPECT_EQ(s(longForm->Link()), expected);

    const TQamDatabasesConnection full(QStringLiteral("postgresql"), QStringLiteral("srv"), 5432, QStringLiteral("u"),
                                       QStringLiteral("p"), QStringLiteral("db"), QStringLiteral("tun"),
                                       QStringLiteral("ck"), QStringLiteral("title"), QStringLiteral("ssh"), 2222,
                                       QStringLiteral("su"), QStringLiteral("sp"), QStringLiteral("ftp"), 2121,
                                       QStringLiteral("fu"), QStringLiteral("fp"), QStringLiteral("ff"),
                                       QStringLiteral("key.pem"), QStringLiteral("cert.pem"), QStringLiteral("ca.pem"));
    EXPECT_EQ(s(full.Link()), "postgresql@#db@#u@#p@#srv@#5432@#tun@#ck@#title@#ssh@#2222@#su@#sp@#ftp@#2121@#fu@#"
                              "fp@#ff@#key.pem@#cert.pem@#ca.pem");
    // Read back, the long form keeps the first seven fields only.
    const auto back = TQamDatabasesConnection::FromLink(full.Link());
    EXPECT_EQ(s(back->Link()), "postgresql@#db@#u@#p@#srv@#5432@#tun@#@#@#@#22@#@#@#@#21@#@#@#@#@#@#");
}

TEST(ZulDatabaseLink, MasksThePasswordsAndTheCloudKeyOfEveryForm)
{
    const struct
    {
        const char *link;
        const char *masked;
    } cases[] = {
        {"/var/zul/database.dat", "/var/zul/database.dat"},
        {"mysql#10.0.0.5#3306#shop#pw#sales", "mysql#10.0.0.5#3306#shop#***#sales"},
        {"mysql#10.0.0.5#3306#shop##sales", "mysql#10.0.0.5#3306#shop##sales"},
        {"mysql#10.0.0.5#3306#shop", "mysql#10.0.0.5#3306#shop"},
        {"mysql@#sales@#shop@#pw@#10.0.0.5@#3306", "mysql@#sales@#shop@#***@#10.0.0.5@#3306"},
        {"postgresql@#db@#u@#p@#srv@#5432@#tun@#ck@#title@#ssh@#2222@#su@#sp@#ftp@#2121@#fu@#fp@#ff@#key.pem@#"
         "cert.pem@#ca.pem",
         "postgresql@#db@#u@#***@#srv@#5432@#tun@#***@#title@#ssh@#2222@#su@#***@#ftp@#2121@#fu@#***@#ff@#key.pem@#"
         "cert.pem@#ca.pem"},
        // The short form's separator inside a long-form password: the long form is read.
        {"firebird@#/db/shop.fdb@#SYSDBA@#a#b@#localhost", "firebird@#/db/shop.fdb@#SYSDBA@#***@#localhost"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(TQamDatabasesConnection::MaskedLink(QString::fromLatin1(c.link), QStringLiteral("***"))), c.masked)
            << c.link;
}

TEST(ZulDatabaseLink, CopiesKeepEveryFieldAndTheLocalMirror)
{
    TQamDatabasesConnection original(QStringLiteral("mysql"), QStringLiteral("h"), 1, QStringLiteral("u"),
                                     QStringLiteral("p"), QStringLiteral("d"), QString(), QString(), QString(),
                                     QStringLiteral("ssh"), 0, QStringLiteral("su"), QStringLiteral("sp"), QString(), 0,
                                     QString(), QString(), QString(), QString(), QString(), QStringLiteral("ca"));
    original.SetLocalMirror(QStringLiteral("/tmp/mirror.db"));
    const auto copy = original.Clone();
    EXPECT_EQ(s(copy->Link()), s(original.Link()));
    EXPECT_EQ(s(copy->LocalMirror()), "/tmp/mirror.db");
    EXPECT_EQ(s(TQamDatabasesConnection(nullptr).Link()), "@#@#@#@#@#0@#@#@#@#@#0@#@#@#@#0@#@#@#@#@#@#");
}

TEST(ZulDatabaseLink, DescribesTheConnectionForUsers)
{
    const struct
    {
        TQamDatabasesConnection description;
        const char *text;
    } cases[] = {
        {TQamDatabasesConnection(QStringLiteral("firebird"), QStringLiteral("srv"), 0, QString(), QString(),
                                 QStringLiteral("c:\\x\\d.fdb"), QString(), QString(), QString(),
                                 QStringLiteral("gate"), 22, QString(), QString(), QString(), 21, QString(), QString(),
                                 QString(), QString(), QString(), QString()),
         "Database: firebird::srv/d.fdb (SSHTunnel)"},
        {TQamDatabasesConnection(QStringLiteral("firebirdembedded"), QStringLiteral("/data/shop.fdb"), QString()),
         "Database: Firebird (Embeded)::shop.fdb"},
        {TQamDatabasesConnection(QStringLiteral("MySQL"), QStringLiteral("h"), 0, QString(), QString(),
                                 QStringLiteral("sales"), QStringLiteral("http://t"), QString(), QString(), QString(),
                                 22, QString(), QString(), QString(), 21, QString(), QString(), QString(), QString(),
                                 QString(), QString()),
         "Database: MySQL::h/sales (Tunnel)"},
        {TQamDatabasesConnection(QStringLiteral("mysql"), QStringLiteral("h"), 0, QString(), QString(),
                                 QStringLiteral("sales"), QString(), QStringLiteral("key"), QStringLiteral("Sklep"),
                                 QString(), 22, QString(), QString(), QString(), 21, QString(), QString(), QString(),
                                 QString(), QString(), QString()),
         "Cloud:Sklep"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(c.description.descPath()), c.text);
}

TEST(ZulDatabaseLink, OffersTheServerTypesInTheirOrder)
{
    QStringList list{QStringLiteral("first")};
    TQamDatabase::Protocols(list);
    EXPECT_EQ(list, (QStringList{"first", "MySQL", "MariaDB", "MSSQL", "Firebird", "Interbase", "PostgreSQL", "SQLite",
                                 "DBF", "ZUL"}));
    EXPECT_EQ(s(TQamDatabase::Protocols()),
              "MySQL\r\nMariaDB\r\nMSSQL\r\nFirebird\r\nInterbase\r\nPostgreSQL\r\nSQLite\r\nDBF\r\nZUL");
}

TEST(ZulDatabaseLink, AnOpenSQLiteConnectionMatchesLinksOfTheSameFileOnly)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("shop.db"));
    const auto db = TQamDatabase::CreateByLinkText(file);
    EXPECT_TRUE(db->CheckLink(file));
    EXPECT_TRUE(db->CheckLink(QStringLiteral("sqlite#") + file));
    EXPECT_TRUE(db->Check(TQamDatabasesConnection(QStringLiteral("sqlite"), file, QStringLiteral("other password"))));
    EXPECT_FALSE(db->CheckLink(dir.filePath(QStringLiteral("other.db"))));
    EXPECT_FALSE(db->CheckLink(QStringLiteral("mysql#h#1#u#p#") + file));
}

} // namespace
