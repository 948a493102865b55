// The job tables' descriptions, their creation, and the marking of interrupted work.
#include "uZulPrinterTables.h"

#include "ZulDatabases.h"
#include "ZulError.h"
#include "ZulTableDescription.h"

namespace {

// One table description: columns "name;type;size" joined by "@" (no size: the database
// layer's default).
struct TableRow
{
    const char *name;
    const char *description;
};

const TableRow kTables[] = {
    {"zul_data", "id;INT@psource;int@pdate;datetime@pstatus;INT@pdata;TEXT@ptitle;VARCHAR@pmd5;VARCHAR@"
                 "perrorcode;INT@perrorstr;VARCHAR;245@pfilename;VARCHAR@pxmlsource;INT@pprintername;VARCHAR@pkind;INT"},
    {"zul_receipts", "id;INT@iddoc;INT@psource;int@ptype;int@pdate;datetime@pstatus;INT@perrorcode;INT@"
                     "perrorstr;VARCHAR;245@prnodoc;VARCHAR@pridn;VARCHAR@pridng;VARCHAR@premoteid;VARCHAR@"
                     "premotestep;VARCHAR@pdata;BLOB@psend;INT@pprintdate;DATETIME@pxmlsource;INT@pcmdres;TEXT@"
                     "pprinter;VARCHAR@idtrans;INT"},
    {"zul_history", "id;INT@psource;int@pdate;datetime@pstatus;INT@pdata;TEXT@ptitle;VARCHAR@pmd5;VARCHAR@"
                    "perrorcode;INT@perrorstr;VARCHAR@pfilename;VARCHAR@pxmlsource;INT"},
    {"zul_trans", "id;INT@termstatus;INT@tdate;DATETIME@brandcard;VARCHAR@maskednbr;VARCHAR@nodocsale;VARCHAR@"
                  "trnumber;VARCHAR@trcode;VARCHAR@traid;VARCHAR@trmid;VARCHAR@trtc;VARCHAR@trsale;VARCHAR@"
                  "trsalecurrency;VARCHAR@traac;VARCHAR@trpin;VARCHAR@trdate;VARCHAR@trtime;VARCHAR@trtype;INT@"
                  "trheader;INT"},
};

// A connection that is gone runs nothing and raises nothing: every described column must
// be there once the table was made or extended.
void CheckColumns(TQamDatabase &lDb, const QString &lTable, const QString &lDescription)
{
    for (const TQamColumnDescription &column : ParseTableDescription(lDescription))
        if (!lDb.FieldExists(column.Name, lTable))
            throw ZulError(QStringLiteral("Brak kolumny %1 w tabeli %2").arg(column.Name, lTable));
}

// Rows stored before the column pkind was added: a ".in" file was a command script.
void fillMissingJobKinds(TQamDatabase &lDb)
{
    TZulPrinterTables::Update(lDb, QStringLiteral("UPDATE zul_data SET pkind=%1 WHERE pkind IS NULL AND "
                                                  "lower(pfilename) LIKE '%.in'")
                                       .arg(ZulJobKind::Script));
    TZulPrinterTables::Update(
        lDb, QStringLiteral("UPDATE zul_data SET pkind=%1 WHERE pkind IS NULL").arg(ZulJobKind::Document));
}

} // namespace

void TZulPrinterTables::Update(TQamDatabase &lDb, const QString &SQL)
{
    if (lDb.ExecSQL(SQL) < 0)
        throw ZulError(QStringLiteral("Nie wykonano: %1").arg(SQL));
}

void TZulPrinterTables::CreateOrExtend(TQamDatabase &lDb)
{
    for (const TableRow &table : kTables) {
        const QString name = QLatin1String(table.name);
        const QString description = QLatin1String(table.description);
        lDb.AlterTable(name, description);
        CheckColumns(lDb, name, description);
    }
    fillMissingJobKinds(lDb);
}

void TZulPrinterTables::MarkInterrupted(TQamDatabase &lDb)
{
    Update(lDb, QStringLiteral("UPDATE zul_data SET pstatus=%1, perrorcode=%2, perrorstr='%3' WHERE pstatus=%4")
                    .arg(ZulJobStatus::Interrupted)
                    .arg(ZulJobError::Interrupted)
                    .arg(lDb.AddSlashes(ZulJobError::InterruptedText))
                    .arg(ZulJobStatus::Taken));
    Update(lDb, QStringLiteral("UPDATE zul_receipts SET pstatus=%1, perrorcode=%2, perrorstr='%3', psend=%4 "
                               "WHERE pstatus=%5")
                    .arg(ZulDocumentStatus::Failed)
                    .arg(ZulDocumentError::Interrupted)
                    .arg(lDb.AddSlashes(ZulDocumentError::InterruptedText))
                    .arg(ZulReportFlag::NotReported)
                    .arg(ZulDocumentStatus::Taken));
}
