// TQamResultData: a statement's answer, fully fetched on the connection's own thread and
// handed to the caller as plain values: column names and types, then the rows. The
// result set TQamTable reads its rows from it.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>

struct TQamResultData
{
    QStringList ColumnNames;        // as the server names them
    QList<QMetaType> ColumnTypes;   // parallel to ColumnNames; an unknown type where the server gives none
    QList<QVariantList> Rows;       // one value per column; a null QVariant for SQL NULL
    int64_t LastInsertId = 0;       // the row id an INSERT produced, 0 when the server reports none
    int64_t RowsAffected = -1;      // rows an INSERT, UPDATE or DELETE changed; -1 when unknown

    // The position of a column, compared without regard to case; -1 when there is none.
    qsizetype ColumnIndex(const QString &lName) const
    {
        // Case is folded a character at a time: a name of another length is never the same.
        for (qsizetype i = 0; i < ColumnNames.size(); ++i)
            if (ColumnNames.at(i).size() == lName.size() && ColumnNames.at(i).compare(lName, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};
