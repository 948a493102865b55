// The records the commands answer from the service database: the values of a row joined by
// "|", rows joined by ";". Both separators are taken out of every value, so that no value
// breaks a record or the list apart.
#pragma once

#include <QString>

class TQamTable;

// The current row of lRows as one record: each column's text form, in the result's order.
QString ZulRowRecord(const TQamTable &lRows);
// The records of lRows from the current row to the last, joined by ";"; empty for none.
QString ZulRowRecords(TQamTable &lRows);
