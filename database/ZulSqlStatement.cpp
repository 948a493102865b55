// Statement classification and server message classification.
#include "database/ZulSqlStatement.h"

namespace {

// The first word of SQL from lFrom on: up to a blank, a line break or "(". Read through a
// view: the rest of a long statement is not copied.
QString WordAt(const QString &SQL, qsizetype lFrom)
{
    const QStringView rest = QStringView(SQL).mid(lFrom).trimmed();
    qsizetype end = 0;
    while (end < rest.size() && rest.at(end) != QLatin1Char(' ') && rest.at(end) != QLatin1Char('(')
           && rest.at(end) != QLatin1Char('\t') && rest.at(end) != QLatin1Char('\r') && rest.at(end) != QLatin1Char('\n'))
        ++end;
    return rest.left(end).toString();
}

} // namespace

TQamStatementInfo ClassifyStatement(const QString &SQL)
{
    static const struct
    {
        const char *prefix;
        TQamStatementType type;
        qsizetype tableFrom;
    } kKinds[] = {
        {"update", stUpdate, 7},           {"delete from", stDelete, 12},    {"insert into", stInsert, 12},
        {"alter table", stAlterTable, 12}, {"create table", stCreateTable, 13}, {"drop table", stDropTable, 11},
    };
    // Only a prefix of the statement's first letter is compared: every statement passes here.
    // No other character than the ASCII letter itself folds to one of these first letters.
    const char16_t first = SQL.isEmpty() ? 0 : char16_t(SQL.at(0).unicode() | 0x20);
    for (const auto &kind : kKinds) {
        if (first == char16_t(kind.prefix[0]) && SQL.startsWith(QLatin1String(kind.prefix), Qt::CaseInsensitive))
            return {kind.type, WordAt(SQL, kind.tableFrom)};
    }
    return {};
}

int32_t StatementRowId(const QString &SQL, const QString &lKeyColumn)
{
    const qsizetype where = SQL.indexOf(QLatin1String(" where "), 0, Qt::CaseInsensitive);
    if (where < 1)
        return 0;
    const QString condition = SQL.mid(where + 7).trimmed();
    const QString prefix = lKeyColumn + QLatin1Char('=');
    if (!condition.startsWith(prefix, Qt::CaseInsensitive))
        return 0;
    const QString value = condition.mid(prefix.size());
    qsizetype end = 0;
    while (end < value.size() && !value.at(end).isSpace())
        ++end;
    bool ok = false;
    const int32_t id = value.left(end).toInt(&ok);
    return ok ? id : 0;
}

TQamServerFault ClassifyServerMessage(const QString &lMessage)
{
    const QString text = lMessage.toLower();
    if (text.contains(QLatin1String("internal server")))
        return TQamServerFault::Repeat;
    if (text.isEmpty() || text.contains(QLatin1String("net packets")) || text.contains(QLatin1String("received")))
        return TQamServerFault::Reopen;
    // The texts MySQL/MariaDB, PostgreSQL and Firebird clients give for a connection that is gone.
    static const char *const kLost[] = {
        "lost connection",   "cannot connect",           "shutdown",
        "can't connect",     "gone away",                "server closed the connection",
        "no connection to the server", "could not receive data", "terminating connection",
        "error reading data from the connection", "error writing data to the connection", "connection lost",
        "connection was killed", "connection refused", "unable to complete network request",
    };
    for (const char *marker : kLost)
        if (text.contains(QLatin1String(marker)))
            return TQamServerFault::ConnectionLost;
    return TQamServerFault::SqlError;
}
