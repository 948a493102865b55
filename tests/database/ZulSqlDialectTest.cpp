// Dialect rewriting for every server family, SQL Server included, and the literals each
// family is given: dates, time stamps, intervals, quoted texts.
#include "database/ZulSqlDialect.h"

#include "core/ZulError.h"

#include <gtest/gtest.h>

namespace {

using K = TQamServerKind;

std::string s(const QString &text)
{
    return text.toStdString();
}

TQamSqlDialect At(K lKind, TDateTime lNow = EncodeDateTime(2024, 5, 6, 7, 8, 9, 0))
{
    TQamSqlDialect dialect(lKind, QStringLiteral("shop"));
    dialect.SetClock([lNow] { return lNow; });
    return dialect;
}

TEST(ZulSqlDialect, NamesTheServerFamilyOfEveryProtocol)
{
    const struct
    {
        const char *protocol;
        K kind;
    } cases[] = {
        {"sqlite", K::SQLite},       {"mysql", K::MySQL},       {"zul", K::MySQL},    {"postgresql", K::PostgreSQL},
        {"firebird", K::Firebird},   {"interbase", K::Firebird}, {"iblite", K::Firebird}, {"ibtogo", K::Firebird},
        {"mssql", K::SqlServer},     {"oracle", K::Oracle},     {"dbf", K::Dbf},      {"odbc", K::Other},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ServerKindOf(QString::fromLatin1(c.protocol)), c.kind) << c.protocol;
}

TEST(ZulSqlDialect, RewritesCatalogueQueriesAndRowLimitsPerServer)
{
    const struct
    {
        K kind;
        const char *sql;
        const char *verb;
        int32_t offset;
        int32_t count;
        const char *expected;
        int32_t expectedOffset;
        int32_t expectedCount;
    } cases[] = {
        // SQLite
        {K::SQLite, "select * from zul_data", "select", 0, 1, "select * from zul_data LIMIT 1", 0, 1},
        {K::SQLite, "select * from t", "select", 20, 10, "select * from t LIMIT 20,10", 20, 10},
        {K::SQLite, "select * from t limit 5", "select", 20, 10, "select * from t limit 5", 20, 10},
        {K::SQLite, "select * from t", "", 20, 10, "select * from t", 20, 10},
        {K::SQLite, "describe zul_data", "describe", 0, 0, "PRAGMA table_info (zul_data)", 0, 0},
        {K::SQLite, "desc zul_data", "desc", 0, 0, "PRAGMA table_info (zul_data)", 0, 0},
        {K::SQLite, "SHOW TABLES", "", 0, 0, "SELECT name FROM sqlite_master", 0, 0},
        {K::SQLite, "limit 5", "select", 0, 3, "limit 5 LIMIT 3", 0, 3},
        // MySQL
        {K::MySQL, "select * from t", "select", 20, 10, "select * from t LIMIT 20,10", 20, 10},
        {K::MySQL, "select * from t limit 1", "select", 20, 10, "select * from t limit 1", 20, 10},
        {K::MySQL, "desc zul_data", "desc", 0, 0, "DESCRIBE zul_data", 0, 0},
        {K::MySQL, "show tables", "show", 0, 0, "show tables", 0, 0},
        // PostgreSQL
        {K::PostgreSQL, "select * from t limit 20,10", "select", 0, 0, "select * from t LIMIT 10 OFFSET 20", 0, 0},
        {K::PostgreSQL, "select * from t limit 5", "select", 0, 0, "select * from t limit 5", 0, 0},
        {K::PostgreSQL, "select * from t", "select", 20, 10, "select * from t LIMIT 10 OFFSET 20", 20, 10},
        {K::PostgreSQL, "select * from t", "select", 0, 10, "select * from t LIMIT 10", 0, 10},
        {K::PostgreSQL, "show tables", "", 0, 0,
         "SELECT table_name FROM information_schema.tables WHERE table_schema='public' AND table_type='BASE TABLE'", 0,
         0},
        {K::PostgreSQL, "describe t", "describe", 0, 0,
         "select column_name, data_type,character_maximum_length from INFORMATION_SCHEMA.COLUMNS where table_name = 't'",
         0, 0},
        // Firebird
        {K::Firebird, "select * from t limit 5", "select", 0, 0, "select FIRST 5 SKIP 0 * from t", 0, 0},
        {K::Firebird, "select * from t limit 20,10", "select", 0, 0, "select FIRST 10 SKIP 20 * from t", 0, 0},
        {K::Firebird, "select * from t", "select", 20, 10, "select FIRST 10 SKIP 20 * from t", 20, 10},
        {K::Firebird, "select * from t", "select", 0, 1, "select FIRST 1 * from t", 0, 1},
        {K::Firebird, "show tables", "", 0, 0, "SELECT RDB$RELATION_NAME FROM RDB$RELATIONS WHERE RDB$SYSTEM_FLAG = 0",
         0, 0},
        {K::Firebird, "describe zul_data", "describe", 0, 0,
         "SELECT RDB$RELATION_FIELDS.RDB$FIELD_NAME AS COLUMN_NAME,RDB$TYPES.RDB$TYPE_NAME AS DATA_TYPE FROM "
         "RDB$RELATIONS INNER JOIN RDB$RELATION_FIELDS ON RDB$RELATIONS.RDB$RELATION_NAME = "
         "RDB$RELATION_FIELDS.RDB$RELATION_NAME LEFT JOIN RDB$FIELDS ON RDB$RELATION_FIELDS.RDB$FIELD_SOURCE = "
         "RDB$FIELDS.RDB$FIELD_NAME LEFT JOIN RDB$TYPES ON RDB$FIELDS.RDB$FIELD_TYPE = RDB$TYPES.RDB$TYPE WHERE "
         "RDB$RELATIONS.RDB$RELATION_NAME = 'ZUL_DATA'AND RDB$RELATIONS.RDB$SYSTEM_FLAG = 0AND "
         "RDB$TYPES.RDB$FIELD_NAME='RDB$FIELD_TYPE'",
         0, 0},
        // SQL Server
        {K::SqlServer, "select * from t", "select", 20, 10, "select TOP 30 * from t", 20, 30},
        {K::SqlServer, "select * from t", "select", 0, 5, "select TOP 5 * from t", 0, 5},
        {K::SqlServer, "select * from t limit 20,10", "select", 0, 0, "select TOP 30 * from t", 20, 30},
        {K::SqlServer, "select * from t limit 7", "select", 0, 0, "select TOP 7 * from t", 0, 0},
        {K::SqlServer, "select * from t", "select", 0, 0, "select * from t", 0, 0},
        {K::SqlServer, "show tables", "", 0, 0, "select name from shop..sysobjects where xtype = 'U';", 0, 0},
        {K::SqlServer, "describe t", "describe", 0, 0,
         "SELECT column_name, data_type, character_maximum_length, column_default, is_nullable FROM "
         "information_schema.columns WHERE table_name = 't'",
         0, 0},
        // Oracle, DBF and others
        {K::Oracle, "describe t", "describe", 0, 0, "PRAGMA table_info (t)", 0, 0},
        {K::Oracle, "show tables", "", 0, 0, "SELECT table_name FROM tabs", 0, 0},
        {K::Oracle, "select * from t", "select", 20, 10, "select * from t", 20, 10},
        {K::Dbf, "show tables", "select", 20, 10, "show tables", 20, 10},
    };
    for (const auto &c : cases) {
        QString sql = QString::fromLatin1(c.sql);
        int32_t offset = c.offset;
        int32_t count = c.count;
        At(c.kind).RewriteSQL(sql, QString::fromLatin1(c.verb), offset, count);
        EXPECT_EQ(s(sql), c.expected) << c.sql;
        EXPECT_EQ(offset, c.expectedOffset) << c.sql;
        EXPECT_EQ(count, c.expectedCount) << c.sql;
    }
}

TEST(ZulSqlDialect, ReplacesDatePlaceholdersWithTheServersLiterals)
{
    const struct
    {
        K kind;
        const char *expected;
    } cases[] = {
        {K::MySQL, "UPDATE t SET d='2024-05-06 07:08:09', e='2024-05-06', f=NULL, g=NULL"},
        {K::SqlServer, "UPDATE t SET d=CAST('20240506 07:08:09' as datetime), e=CAST('20240506' as datetime), f=NULL, "
                       "g=NULL"},
    };
    for (const auto &c : cases) {
        QString sql = QStringLiteral("UPDATE t SET d=_NOW_DATETIME_, e=_now_date_, f=_Empty_Date_, g=_EMPTY_DATETIME_");
        int32_t offset = 0;
        int32_t count = 0;
        At(c.kind).RewriteSQL(sql, QString(), offset, count);
        EXPECT_EQ(s(sql), c.expected);
    }
}

TEST(ZulSqlDialect, WritesDateTimeStampAndIntervalLiteralsPerServer)
{
    const TDateTime noon = EncodeDateTime(2024, 5, 6, 12, 0, 0, 0);
    const TDateTime midnight = EncodeDateTime(2024, 5, 6, 0, 0, 0, 0);
    const struct
    {
        K kind;
        const char *dateTime;
        const char *dateTimeMidnight;
        const char *date;
        const char *stamp;
        const char *timeLast;
    } cases[] = {
        {K::MySQL, "'2024-05-06 12:00:00'", "'2024-05-06'", "'2024-05-06'", "now()",
         "(DATE_ADD(now(),INTERVAL -3600 SECOND))"},
        {K::SqlServer, "CAST('20240506 12:00:00' as datetime)", "CAST('20240506' as datetime)",
         "CAST('20240506' as datetime)", "getdate()", "(dateadd(minute, -60, getdate()))"},
        {K::Firebird, "'2024-05-06 12:00:00'", "'2024-05-06'", "'2024-05-06'", "CURRENT_TIMESTAMP",
         "(DATEADD(SECOND, -3600, CURRENT_TIMESTAMP))"},
        {K::Oracle, "'2024-05-06 12:00:00'", "'2024-05-06'", "'2024-05-06'", "sysdate",
         "(sysdate-interval '3600' second)"},
        {K::PostgreSQL, "'2024-05-06 12:00:00'", "'2024-05-06'", "'2024-05-06'", "now()",
         "(now()-interval '3600 seconds')"},
        // Unix seconds of the dialect's clock, 2024-05-06 07:08:09
        {K::SQLite, "'2024-05-06 12:00:00'", "'2024-05-06'", "'2024-05-06'", "1714979289", "(1714975689)"},
    };
    for (const auto &c : cases) {
        const TQamSqlDialect dialect = At(c.kind);
        SCOPED_TRACE(int(c.kind));
        EXPECT_EQ(s(dialect.addDateTime(noon)), c.dateTime);
        EXPECT_EQ(s(dialect.addDateTime(midnight)), c.dateTimeMidnight);
        EXPECT_EQ(s(dialect.addDate(noon)), c.date);
        EXPECT_EQ(s(dialect.addTimeStampS()), c.stamp);
        EXPECT_EQ(s(dialect.TimeLast(3600)), c.timeLast);
    }
}

TEST(ZulSqlDialect, DateTextsAreReadBackOnSqlServerAndQuotedSafelyElsewhere)
{
    const TQamSqlDialect sqlServer = At(K::SqlServer);
    EXPECT_EQ(s(sqlServer.addDateTimeS(QStringLiteral("2024-05-06 07:08:09"))), "CAST('20240506 07:08:09' as datetime)");
    EXPECT_EQ(s(sqlServer.addDateS(QStringLiteral("2024-05-06 07:08:09"))), "CAST('20240506' as datetime)");
    EXPECT_EQ(s(sqlServer.addDateS(QString())), "NULL");
    EXPECT_THROW(sqlServer.addDateTimeS(QStringLiteral("yesterday")), ZulError);
    EXPECT_THROW(sqlServer.addDateS(QStringLiteral("2024-13-45")), ZulError);

    const TQamSqlDialect mysql = At(K::MySQL);
    EXPECT_EQ(s(mysql.addDateS(QStringLiteral("2024-05-06"))), "'2024-05-06'");
    EXPECT_EQ(s(mysql.addDateS(QString())), "NULL");
    EXPECT_EQ(s(mysql.addDateTimeS(QStringLiteral("2024' OR '1'='1"))), "'2024'' OR ''1''=''1'");
}

TEST(ZulSqlDialect, EscapesBackslashesOnlyWhereTheServerReadsThemAsEscapes)
{
    const QString text = QStringLiteral("O'Brien \\ 'x'");
    const struct
    {
        K kind;
        bool backslashEscapes; // what the connected server reported, applied with setFlag
        bool setFlag;
        const char *escaped;
    } cases[] = {
        {K::MySQL, false, false, "O''Brien \\\\ ''x''"},
        {K::MySQL, false, true, "O''Brien \\ ''x''"},
        {K::PostgreSQL, false, false, "O''Brien \\ ''x''"},
        {K::PostgreSQL, true, true, "O''Brien \\\\ ''x''"},
        {K::SQLite, false, false, "O''Brien \\ ''x''"},
        {K::Firebird, false, false, "O''Brien \\ ''x''"},
        {K::SqlServer, false, false, "O''Brien \\ ''x''"},
    };
    for (const auto &c : cases) {
        TQamSqlDialect dialect = At(c.kind);
        if (c.setFlag)
            dialect.SetBackslashEscapes(c.backslashEscapes);
        EXPECT_EQ(s(dialect.AddSlashes(text)), c.escaped) << int(c.kind);
    }
}

// A NUL character would end the statement on some servers and is refused inside a text by
// the others: no server's statement text is ever written with one.
TEST(ZulSqlDialect, RefusesATextHoldingANulCharacterOnEveryServer)
{
    const QString nul = QStringLiteral("a") + QChar(0) + QStringLiteral("b");
    for (const K kind : {K::SQLite, K::MySQL, K::PostgreSQL, K::Firebird, K::SqlServer, K::Oracle, K::Other}) {
        const TQamSqlDialect dialect = At(kind);
        EXPECT_THROW(dialect.AddSlashes(nul), ZulError) << int(kind);
        EXPECT_THROW(dialect.QuoteValue(nul, QStringLiteral("varchar")), ZulError) << int(kind);
        EXPECT_EQ(s(dialect.AddSlashes(QStringLiteral("a'b"))), "a''b") << int(kind);
    }
    EXPECT_THROW(At(K::MySQL).addDateTimeS(nul), ZulError);
}

TEST(ZulSqlDialect, QuotesTextTypesOnlyAndNamesTheCaseInsensitiveLike)
{
    const TQamSqlDialect sqlite = At(K::SQLite);
    EXPECT_EQ(s(sqlite.QuoteValue(QStringLiteral("a'b"), QStringLiteral("varchar"))), "'a''b'");
    EXPECT_EQ(s(sqlite.QuoteValue(QStringLiteral("a'b"), QStringLiteral("text"))), "'a''b'");
    EXPECT_EQ(s(sqlite.QuoteValue(QStringLiteral("a'b"), QStringLiteral("blob"))), "'a''b'");
    EXPECT_EQ(s(sqlite.QuoteValue(QStringLiteral("12"), QStringLiteral("int"))), "12");
    EXPECT_EQ(s(sqlite.QuoteValue(QStringLiteral("x"), QStringLiteral("VARCHAR"))), "x");
    EXPECT_EQ(s(At(K::PostgreSQL).GetLikeCmd()), "ILIKE");
    EXPECT_EQ(s(At(K::MySQL).GetLikeCmd()), "LIKE");
}

TEST(ZulSqlDialect, AsksEachServerForTheLastInsertIdInItsOwnWords)
{
    const struct
    {
        K kind;
        const char *sql;
    } cases[] = {
        {K::MySQL, "select last_insert_id()"},
        {K::PostgreSQL, "SELECT currval(to_regclass('zul_data_id_seq'))"},
        {K::Firebird, "select gen_id(zul_data_id_seq,0) from RDB$DATABASE"},
        {K::Oracle, "select zul_data_id_seq.currval FROM dual"},
        {K::SqlServer, "SELECT SCOPE_IDENTITY()"},
        {K::SQLite, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(s(At(c.kind).LastInsertIdSQL(QStringLiteral("zul_data"))), c.sql);
}

} // namespace
