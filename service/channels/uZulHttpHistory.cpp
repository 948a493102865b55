#include "service/channels/uZulHttpHistory.h"

#include "database/ZulDatabases.h"
#include "database/ZulQamTable.h"
#include "service/channels/uZulJsonText.h"

#include <functional>

namespace {

using TRowObject = std::function<QString(const TQamTable &)>;

QString intText(const TQamTable &lRow, const QString &lColumn)
{
    return QString::number(lRow.GetFieldValueL(lColumn));
}

QString jobObject(const TQamTable &lRow)
{
    return ZulJsonObject({
        {QLatin1StringView("id"), lRow.GetFieldValueS(QStringLiteral("id"))},
        {QLatin1StringView("status"), lRow.GetFieldValueS(QStringLiteral("pstatus"))},
        {QLatin1StringView("date"), lRow.GetFieldValueS(QStringLiteral("pdate"))},
        {QLatin1StringView("errorcode"), intText(lRow, QStringLiteral("perrorcode"))},
        {QLatin1StringView("errorstr"), lRow.GetFieldValueS(QStringLiteral("perrorstr"))},
    });
}

// The document's members; with lData its data as "dat" after them.
QString documentObject(const TQamTable &lRow, bool lData)
{
    QString object = ZulJsonObject({
        {QLatin1StringView("id"), lRow.GetFieldValueS(QStringLiteral("id"))},
        {QLatin1StringView("status"), lRow.GetFieldValueS(QStringLiteral("pstatus"))},
        {QLatin1StringView("date"), lRow.GetFieldValueS(QStringLiteral("pdate"))},
        {QLatin1StringView("source"), lRow.GetFieldValueS(QStringLiteral("psource"))},
        {QLatin1StringView("type"), lRow.GetFieldValueS(QStringLiteral("ptype"))},
        {QLatin1StringView("send"), lRow.GetFieldValueS(QStringLiteral("psend"))},
        {QLatin1StringView("errorcode"), intText(lRow, QStringLiteral("perrorcode"))},
        {QLatin1StringView("errorstr"), lRow.GetFieldValueS(QStringLiteral("perrorstr"))},
        {QLatin1StringView("nodoc"), lRow.GetFieldValueS(QStringLiteral("prnodoc"))},
        {QLatin1StringView("rid"), lRow.GetFieldValueS(QStringLiteral("pridn"))},
        {QLatin1StringView("ridg"), lRow.GetFieldValueS(QStringLiteral("pridng"))},
        {QLatin1StringView("remoteid"), lRow.GetFieldValueS(QStringLiteral("premoteid"))},
        {QLatin1StringView("printdate"), lRow.GetFieldValueS(QStringLiteral("pprintdate"))},
    });
    if (lData) {
        object.chop(1);
        object += QStringLiteral(",\"dat\":") + ZulJsonString(lRow.GetFieldValueS(QStringLiteral("pdata"))) +
                  QLatin1Char('}');
    }
    return object;
}

QString oneRow(TQamDatabase &lDb, const QString &lSql, const TRowObject &lObject)
{
    const auto row = lDb.GetRow(lSql);
    return row && !row->GetEOF() ? lObject(*row) : QStringLiteral("{}");
}

QString rowArray(TQamDatabase &lDb, const QString &lSql, const TRowObject &lObject)
{
    QStringList objects;
    const auto rows = lDb.GetRows(lSql);
    for (; rows && !rows->GetEOF(); rows->Next())
        objects.append(lObject(*rows));
    return QLatin1Char('[') + objects.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString page(const TZulHttpHistoryQuery &lQuery)
{
    const int32_t limit = lQuery.Limit < 1 ? 10 : lQuery.Limit;
    const int32_t start = lQuery.Start < 0 ? 0 : lQuery.Start;
    return QStringLiteral(" ORDER BY id DESC LIMIT %1,%2").arg(start).arg(limit);
}

} // namespace

QStringList ZulHttpHistory(TQamDatabase &lDb, const TZulHttpHistoryQuery &lQuery)
{
    const TRowObject document = [](const TQamTable &lRow) { return documentObject(lRow, false); };
    if (lQuery.Type.isEmpty() || lQuery.Type == u"files") {
        if (lQuery.ID > 0)
            return {oneRow(lDb, QStringLiteral("SELECT * FROM zul_data WHERE id=%1").arg(lQuery.ID), &jobObject)};
        return {rowArray(lDb, QStringLiteral("SELECT * FROM zul_data") + page(lQuery), &jobObject)};
    }
    if (lQuery.Type != u"documents")
        return {};
    if (lQuery.ID > 0)
        return {oneRow(lDb, QStringLiteral("SELECT * FROM zul_receipts WHERE id=%1").arg(lQuery.ID), document)};
    const QString where = lQuery.IDDoc > 0 ? QStringLiteral(" WHERE iddoc=%1").arg(lQuery.IDDoc) : QString();
    return {rowArray(lDb, QStringLiteral("SELECT * FROM zul_receipts") + where + page(lQuery), document)};
}

QString ZulHttpDocument(TQamDatabase &lDb, int32_t lID)
{
    return oneRow(lDb, QStringLiteral("SELECT * FROM zul_receipts WHERE id=%1").arg(lID < 1 ? 0 : lID),
                  [](const TQamTable &lRow) { return documentObject(lRow, true); });
}
