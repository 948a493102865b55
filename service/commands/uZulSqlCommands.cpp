// The SQL forms: statements on the service database written as command lines.
#include "service/commands/uZulCommandCall.h"
#include "service/commands/uZulCommandRecords.h"

#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "core/ZulTranslate.h"

#include <exception>

namespace {

const QString kNotRunText = QStringLiteral("Nie wykonano polecenia SQL!");

bool startsWith(const QString &lStatement, const char *lPrefix)
{
    return lStatement.startsWith(QLatin1StringView(lPrefix), Qt::CaseInsensitive);
}

// Every table name followed by ";".
void answerTables(TZulCommandCall &lCall, TQamDatabase *lDb)
{
    if (lDb)
        lCall.Ok(lDb->TablesAsString());
    else
        lCall.NoDatabase();
}

// Every row as a record.
void answerQuery(TZulCommandCall &lCall, TQamDatabase *lDb, const QString &lStatement)
{
    if (!lDb) {
        lCall.NoDatabase();
        return;
    }
    const std::unique_ptr<TQamTable> rows = lDb->GetRows(lStatement);
    lCall.Ok(rows ? ZulRowRecords(*rows) : QString());
}

// A statement the server refused raises its error text; one that did not run for another
// reason (no connection, a broken transaction, the trigger hook's veto) answers -1. Neither
// is answered "+OK".
void answerStatement(TZulCommandCall &lCall, TQamDatabase *lDb, const QString &lStatement)
{
    if (!lDb)
        lCall.NoDatabase();
    else if (lDb->ExecSQL(lStatement) < 0)
        lCall.ErrorText(ZulTTL(kNotRunText));
    else
        lCall.Ok();
}

} // namespace

bool ZulIsSqlLine(const QString &lFullLine)
{
    static const char *const kPrefixes[] = {"SELECT ", "DELETE ", "INSERT ", "UPDATE ", "ALTER ", "TABLES"};
    if (lFullLine.isEmpty())
        return false;
    // The first character, folded as the comparison folds it, rules out most prefixes at once:
    // every command line comes this way.
    const char16_t first = lFullLine.front().toCaseFolded().unicode();
    for (const char *prefix : kPrefixes) {
        if (first == char16_t(prefix[0] - 'A' + 'a') && startsWith(lFullLine, prefix))
            return true;
    }
    return false;
}

// The statement is the whole line, case kept and "#" included. Any failure of the database
// layer is answered with its text; the line never breaks off a script.
bool ZulRunSqlLine(TZulCommandCall &lCall)
{
    const QString &statement = lCall.Line.FullLine;
    TQamDatabase *db = lCall.Host.Database();
    try {
        if (startsWith(statement, "TABLES"))
            answerTables(lCall, db);
        else if (startsWith(statement, "SELECT "))
            answerQuery(lCall, db, statement);
        else
            answerStatement(lCall, db, statement);
    } catch (const std::exception &e) {
        lCall.ErrorText(ZulErrorText(e));
    }
    return false;
}
