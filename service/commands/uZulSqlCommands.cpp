// The SQL forms: statements on the service database written as command lines.
#include "uZulCommandCall.h"

bool ZulIsSqlLine(const QString &lFullLine)
{
    static const QLatin1StringView kPrefixes[] = {
        QLatin1StringView("SELECT "), QLatin1StringView("DELETE "), QLatin1StringView("INSERT "),
        QLatin1StringView("UPDATE "), QLatin1StringView("ALTER "),  QLatin1StringView("TABLES"),
    };
    for (const QLatin1StringView prefix : kPrefixes) {
        if (lFullLine.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

bool ZulRunSqlLine(TZulCommandCall &lCall)
{
    lCall.ErrorText(QStringLiteral("SQL"));
    return false;
}
