// The job tables' descriptions, their creation, and the marking of interrupted work.
#include "service/queue/uZulPrinterTables.h"

#include "database/ZulDatabases.h"
#include "database/ZulInsertUpdateRow.h"
#include "core/ZulError.h"
#include "database/ZulTableDescription.h"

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
                 "perrorcode;INT@perrorstr;VARCHAR;245@pfilename;VARCHAR@pxmlsource;INT@pprintername;VARCHAR@pkind;INT@"
                 "powner;VARCHAR"},
    {"zul_receipts", "id;INT@iddoc;INT@psource;int@ptype;int@pdate;datetime@pstatus;INT@perrorcode;INT@"
                     "perrorstr;VARCHAR;245@prnodoc;VARCHAR@pridn;VARCHAR@pridng;VARCHAR@premoteid;VARCHAR@"
                     "premotestep;VARCHAR@pdata;BLOB@psend;INT@pprintdate;DATETIME@pxmlsource;INT@pcmdres;TEXT@"
                     "pprinter;VARCHAR@idtrans;INT@powner;VARCHAR@pdoccount;INT"},
    {"zul_history", "id;INT@psource;int@pdate;datetime@pstatus;INT@pdata;TEXT@ptitle;VARCHAR@pmd5;VARCHAR@"
                    "perrorcode;INT@perrorstr;VARCHAR@pfilename;VARCHAR@pxmlsource;INT"},
    {"zul_trans", "id;INT@termstatus;INT@tdate;DATETIME@brandcard;VARCHAR@maskednbr;VARCHAR@nodocsale;VARCHAR@"
                  "trnumber;VARCHAR@trcode;VARCHAR@traid;VARCHAR@trmid;VARCHAR@trtc;VARCHAR@trsale;VARCHAR@"
                  "trsalecurrency;VARCHAR@traac;VARCHAR@trpin;VARCHAR@trdate;VARCHAR@trtime;VARCHAR@trtype;INT@"
                  "trheader;INT@trstate;INT@iddoc;INT@tamount;VARCHAR@powner;VARCHAR@trrequest;INT"},
    {"zul_instances", "id;INT@pinstance;VARCHAR@pbeat;INT"},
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

// The lookups of a document and of a poll, each through an index, so that their cost does not
// grow with the history the tables keep: a stored document by its id and step (duplicates);
// the rows waiting in a status (the pools, the unknown closes, what a start finds taken); a
// channel's rows not reported yet; a document's card transactions. Made at every start, for
// tables made before an index was: a server that has it already refuses quietly.
const char *const kIndexes[] = {
    "CREATE INDEX izul_receipts_remote ON zul_receipts (premoteid, premotestep)",
    "CREATE INDEX izul_receipts_status ON zul_receipts (pstatus)",
    "CREATE INDEX izul_receipts_report ON zul_receipts (psource, psend)",
    "CREATE INDEX izul_data_status ON zul_data (pstatus)",
    "CREATE INDEX izul_trans_doc ON zul_trans (iddoc)",
};

void createIndexes(TQamDatabase &lDb)
{
    for (const char *index : kIndexes) {
        try {
            lDb.ExecSQLInline(QLatin1Char('@') + QLatin1String(index));
        } catch (const ZulError &) {
        }
    }
}

bool isFailure(TZulJobTable lTable, int32_t lStatus)
{
    if (lTable == TZulJobTable::Jobs)
        return lStatus == ZulJobStatus::Failed || lStatus == ZulJobStatus::Interrupted;
    return lStatus == ZulDocumentStatus::Failed || lStatus == ZulDocumentStatus::Retry ||
           lStatus == ZulDocumentStatus::Unknown;
}

QString tableName(TZulJobTable lTable)
{
    return lTable == TZulJobTable::Documents ? QStringLiteral("zul_receipts") : QStringLiteral("zul_data");
}

// The condition on the taken rows of lTable.
QString takenCondition(TZulJobTable lTable)
{
    const int32_t taken = lTable == TZulJobTable::Documents ? ZulDocumentStatus::Taken : ZulJobStatus::Taken;
    return QStringLiteral("pstatus=%1").arg(taken);
}

} // namespace

void TZulPrinterTables::AddOutcome(TQamInsertUpdateRow &lRow, TZulJobTable lTable, const TZulRowOutcome &lOutcome)
{
    const bool documents = lTable == TZulJobTable::Documents;
    const bool printed = documents && lOutcome.Status == ZulDocumentStatus::Done;
    lRow.AddL(QStringLiteral("pstatus"), QStringLiteral("int"), lOutcome.Status);
    if (isFailure(lTable, lOutcome.Status) || printed) {
        lRow.AddL(QStringLiteral("perrorcode"), QStringLiteral("int"), printed ? 0 : lOutcome.ErrorCode);
        lRow.AddS(QStringLiteral("perrorstr"), QStringLiteral("varchar"),
                  printed ? QString() : lOutcome.ErrorText.left(ErrorTextSize));
        if (documents)
            lRow.AddL(QStringLiteral("psend"), QStringLiteral("int"), ZulReportFlag::NotReported);
    }
    if (documents && lOutcome.DocumentCount) {
        lRow.AddL(QStringLiteral("pdoccount"), QStringLiteral("int"), *lOutcome.DocumentCount);
        lRow.AddS(QStringLiteral("pprinter"), QStringLiteral("varchar"), lOutcome.Printer);
    }
}

void TZulPrinterTables::WriteOutcome(TQamDatabase &lDb, TZulJobTable lTable, int32_t lID,
                                     const TZulRowOutcome &lOutcome, int32_t lOnlyFromStatus)
{
    QString condition = QStringLiteral("id=") + QString::number(lID);
    if (lOnlyFromStatus >= 0)
        condition += QStringLiteral(" AND pstatus=") + QString::number(lOnlyFromStatus);
    writeOutcomeWhere(lDb, lTable, lOutcome, condition);
}

void TZulPrinterTables::writeOutcomeWhere(TQamDatabase &lDb, TZulJobTable lTable, const TZulRowOutcome &lOutcome,
                                          const QString &lCondition)
{
    const auto row = lDb.InsertUpdateRow(tableName(lTable));
    AddOutcome(*row, lTable, lOutcome);
    if (row->UpdateWhere(lCondition) < 0) {
        const QString statement = row->Query().isEmpty() ? tableName(lTable) + QStringLiteral(" WHERE ") + lCondition
                                                         : row->Query();
        throw ZulError(QStringLiteral("Nie wykonano: %1").arg(statement));
    }
}

bool TZulPrinterTables::TakeRow(TQamDatabase &lDb, TZulJobTable lTable, int32_t lID, int32_t lFromStatus,
                                const QString &lOwner, int32_t lAsStatus)
{
    const bool documents = lTable == TZulJobTable::Documents;
    const int32_t taken = documents ? ZulDocumentStatus::Taken : ZulJobStatus::Taken;
    // Every placeholder filled in one pass: the owner's text is never read for placeholders.
    const QString sql = QStringLiteral("UPDATE %1 SET pstatus=%2, powner='%3' WHERE id=%4 AND pstatus=%5")
                            .arg(tableName(lTable),
                                 QString::number(lAsStatus >= 0 ? lAsStatus : taken),
                                 lDb.AddSlashes(lOwner), QString::number(lID), QString::number(lFromStatus));
    return UpdateRows(lDb, sql) == 1;
}

bool TZulPrinterTables::HeldByEarlierDocument(TQamDatabase &lDb, int32_t lID)
{
    const QString sql = QStringLiteral("SELECT count(*) FROM zul_receipts e, zul_receipts d WHERE d.id=%1 AND "
                                       "d.premoteid<>'' AND e.premoteid=d.premoteid AND "
                                       "e.premotestep=d.premotestep AND e.id<d.id AND "
                                       "NOT (e.pstatus=%2 AND e.perrorcode=%3)")
                            .arg(lID)
                            .arg(ZulDocumentStatus::Failed)
                            .arg(ZulJobError::Processing);
    const TQamResultData found = lDb.RunQuery(sql);
    if (found.Rows.isEmpty())
        throw ZulError(QStringLiteral("Nie wykonano: %1").arg(sql));
    return found.Rows.first().value(0).toLongLong() > 0;
}

int64_t TZulPrinterTables::UpdateRows(TQamDatabase &lDb, const QString &SQL)
{
    const int64_t changed = lDb.ExecSQLRows(SQL);
    if (changed < 0)
        throw ZulError(QStringLiteral("Nie wykonano: %1").arg(SQL));
    return changed;
}

void TZulPrinterTables::Update(TQamDatabase &lDb, const QString &SQL)
{
    if (lDb.ExecSQL(SQL) < 0)
        throw ZulError(QStringLiteral("Nie wykonano: %1").arg(SQL));
}

// Each failed attempt means another program made what this one tried to make, so it finds
// that step done the next time; the attempts cover every table, column and index made here.
void TZulPrinterTables::CreateOrExtend(TQamDatabase &lDb)
{
    constexpr int kAttempts = 12;
    for (int attempt = 1;; ++attempt) {
        try {
            createOrExtendOnce(lDb);
            return;
        } catch (const std::exception &) {
            if (attempt == kAttempts)
                throw;
        }
    }
}

void TZulPrinterTables::createOrExtendOnce(TQamDatabase &lDb)
{
    for (const TableRow &table : kTables) {
        const QString name = QLatin1String(table.name);
        const QString description = QLatin1String(table.description);
        lDb.AlterTable(name, description);
        CheckColumns(lDb, name, description);
    }
    fillMissingJobKinds(lDb);
    createIndexes(lDb);
}

void TZulPrinterTables::MarkInterrupted(TQamDatabase &lDb, TZulJobTable lTable, const QString &lOwnerCondition)
{
    const TZulRowOutcome interrupted =
        lTable == TZulJobTable::Documents
            ? TZulRowOutcome{ZulDocumentStatus::Failed, ZulDocumentError::Interrupted, ZulDocumentError::InterruptedText}
            : TZulRowOutcome{ZulJobStatus::Interrupted, ZulJobError::Interrupted, ZulJobError::InterruptedText};
    writeOutcomeWhere(lDb, lTable, interrupted, takenCondition(lTable) + QStringLiteral(" AND ") + lOwnerCondition);
}

QString TZulPrinterTables::TakenRows(TZulJobTable lTable)
{
    return tableName(lTable) + QStringLiteral(" WHERE ") + takenCondition(lTable);
}

QString ZulDocumentLog::Failed(int32_t lID, const QString &lRemoteId, const QString &lText, int32_t lCode)
{
    return QStringLiteral(" *** Dokument %1 (id: %2) nie został wydrukowany: %3 (%4)")
        .arg(lID)
        .arg(lRemoteId, lText)
        .arg(lCode);
}

QString ZulDocumentLog::Unknown(int32_t lID, const QString &lRemoteId)
{
    return QStringLiteral(" *** Dokument %1 (id: %2): ").arg(lID).arg(lRemoteId) + ZulDocumentError::UnknownText;
}

QString ZulDocumentLog::CountPrinted(int32_t lID, const QString &lRemoteId)
{
    return QStringLiteral(" *** Dokument %1 (id: %2): brak odpowiedzi drukarki na zamknięcie; licznik dokumentów "
                          "drukarki wzrósł o 1 - dokument wydrukowany")
        .arg(lID)
        .arg(lRemoteId);
}
