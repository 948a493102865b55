// What a statement is (its kind and table, as the trigger hook and the counters see it)
// and what a server's error message means for the connection (a lost connection, one to
// open again, or an ordinary SQL error).
#pragma once

#include <QString>
#include <cstdint>

// Statement kinds, as the trigger hook receives them.
enum TQamStatementType : int32_t
{
    stOther = 1,
    stUpdate = 2,
    stDelete = 3,
    stInsert = 4,
    stAlterTable = 5,
    stCreateTable = 6,
    stDropTable = 7,
    stBeginTransaction = 8,
    stCommit = 9,
    stRollback = 10,
};

struct TQamStatementInfo
{
    TQamStatementType Type = stOther;
    QString Table; // as written in the statement; empty when the statement names none
};

// The kind and table of a statement from its leading words (any case): "update t",
// "delete from t", "insert into t", "alter table t", "create table t", "drop table t";
// anything else is stOther with no table. A table name ends at a blank or "(".
TQamStatementInfo ClassifyStatement(const QString &SQL);

// The row id an UPDATE or DELETE names in the form "... WHERE key=17 ..." (lKeyColumn
// without regard to case, no blank around "=", the number ending at a blank or line
// break); 0 for any other condition.
int32_t StatementRowId(const QString &SQL, const QString &lKeyColumn);

// What a server's error message says about the connection.
enum class TQamServerFault
{
    Repeat,          // a passing server fault ("internal server"): the statement may be repeated
    Reopen,          // the link broke between statements: open it again, the statement is not repeated
    ConnectionLost,  // the connection is gone, with whatever transaction it had
    SqlError,        // an ordinary error of the statement
};

TQamServerFault ClassifyServerMessage(const QString &lMessage);
