// Statement kinds and tables as the trigger hook sees them, the row id of a WHERE clause,
// and what a server's error message says about the connection.
#include "database/ZulSqlStatement.h"

#include <gtest/gtest.h>

namespace {

TEST(ZulSqlStatement, NamesTheKindAndTableOfAStatement)
{
    const struct
    {
        const char *sql;
        TQamStatementType type;
        const char *table;
    } cases[] = {
        {"UPDATE zul_receipts SET pstatus=2 WHERE id=17", stUpdate, "zul_receipts"},
        {"update  Zul_Data set a=1", stUpdate, "Zul_Data"},
        {"DELETE FROM zul_data WHERE id=3", stDelete, "zul_data"},
        {"delete from zul_data", stDelete, "zul_data"},
        {"INSERT INTO zul_data (a) VALUES (1)", stInsert, "zul_data"},
        {"insert into zul_data(a) values(1)", stInsert, "zul_data"},
        {"insert into `zul_data` (a) values (1)", stInsert, "`zul_data`"},
        {"ALTER TABLE t ADD c INT", stAlterTable, "t"},
        {"CREATE TABLE t (id INT)", stCreateTable, "t"},
        {"DROP TABLE t", stDropTable, "t"},
        {"SELECT * FROM t", stOther, ""},
        {"VACUUM", stOther, ""},
        {"replace into t values (1)", stOther, ""},
    };
    for (const auto &c : cases) {
        const TQamStatementInfo info = ClassifyStatement(QString::fromLatin1(c.sql));
        EXPECT_EQ(info.Type, c.type) << c.sql;
        EXPECT_EQ(info.Table.toStdString(), c.table) << c.sql;
    }
}

TEST(ZulSqlStatement, ReadsTheRowIdOfAKeyCondition)
{
    const struct
    {
        const char *sql;
        const char *key;
        int32_t id;
    } cases[] = {
        {"UPDATE zul_receipts SET pstatus=2 WHERE id=17", "id", 17},
        {"UPDATE t SET a=1 WHERE ID=5 AND b=2", "id", 5},
        {"DELETE FROM t WHERE  id=9", "id", 9},
        {"UPDATE t SET a=1 WHERE id=12\r\nAND b=1", "id", 12},
        {"UPDATE t SET a=1 WHERE nr=4", "nr", 4},
        {"UPDATE t SET a=1 WHERE id = 17", "id", 0},
        {"UPDATE t SET a=1 WHERE id=abc", "id", 0},
        {"UPDATE t SET a=1 WHERE b=1", "id", 0},
        {"UPDATE t SET a=1", "id", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(StatementRowId(QString::fromLatin1(c.sql), QString::fromLatin1(c.key)), c.id) << c.sql;
}

TEST(ZulSqlStatement, TellsLostConnectionsFromOrdinaryErrors)
{
    using F = TQamServerFault;
    const struct
    {
        const char *message;
        F fault;
    } cases[] = {
        {"Internal server error", F::Repeat},
        {"", F::Reopen},
        {"Got an error reading net packets", F::Reopen},
        {"Received an unexpected answer", F::Reopen},
        {"Lost connection to MySQL server during query", F::ConnectionLost},
        {"Lost connection to server during query", F::ConnectionLost},
        {"MySQL server has gone away", F::ConnectionLost},
        {"Can't connect to server on '127.0.0.1' (111)", F::ConnectionLost},
        {"Cannot connect to the database", F::ConnectionLost},
        {"connection shutdown", F::ConnectionLost},
        {"Error writing data to the connection.", F::ConnectionLost},
        {"FATAL:  terminating connection due to administrator command", F::ConnectionLost},
        {"server closed the connection unexpectedly", F::ConnectionLost},
        {"no connection to the server", F::ConnectionLost},
        {"Connection was killed", F::ConnectionLost},
        {"no such table: x", F::SqlError},
        {"database is locked", F::SqlError},
        {"Duplicate entry '1' for key 'PRIMARY'", F::SqlError},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ClassifyServerMessage(QString::fromLatin1(c.message)), c.fault) << c.message;
}

} // namespace
