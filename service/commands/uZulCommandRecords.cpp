#include "service/commands/uZulCommandRecords.h"

#include "database/ZulQamTable.h"

#include <QStringList>

QString ZulRowRecord(const TQamTable &lRows)
{
    QStringList values;
    for (int32_t column = 0; column < lRows.GetColCount(); ++column)
        values.append(lRows.GetFields(column).remove(QLatin1Char('|')).remove(QLatin1Char(';')));
    return values.join(QLatin1Char('|'));
}

QString ZulRowRecords(TQamTable &lRows)
{
    QStringList records;
    for (; !lRows.GetEOF(); lRows.Next())
        records.append(ZulRowRecord(lRows));
    return records.join(QLatin1Char(';'));
}
