// The job tables read back over HTTP: "gethistory" lists jobs (zul_data) or documents
// (zul_receipts), newest first, a page at a time; "getdocument" gives one document with its
// data. Each answer is one line of JSON.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>

class TQamDatabase;

struct TZulHttpHistoryQuery
{
    QString Type;       // empty or "files": jobs; "documents": documents; else nothing
    int32_t Limit = 0;  // rows per page; below 1 means 10
    int32_t Start = 0;  // rows to skip; below 0 means 0
    int32_t ID = 0;     // one row; below 1 means a page
    int32_t IDDoc = 0;  // documents of that job only; below 1 means all
};

// The answer lines of "gethistory": a JSON array for a page, one object (or {}) for an id,
// nothing for another type.
QStringList ZulHttpHistory(TQamDatabase &lDb, const TZulHttpHistoryQuery &lQuery);
// The answer line of "getdocument": the document lID with its data as "dat"; {} for none.
QString ZulHttpDocument(TQamDatabase &lDb, int32_t lID);
