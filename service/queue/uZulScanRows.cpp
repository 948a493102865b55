#include "service/queue/uZulScanRows.h"

#include "core/ZulDateTime.h"
#include "core/ZulError.h"
#include "database/ZulDatabases.h"
#include "service/queue/uZulPrinterTables.h"

namespace {

// Runs a statement on the job table; raises when it did not run.
void execOrRaise(TQamDatabase &lDb, const QString &lSql)
{
    if (lDb.ExecSQL(lSql) < 0)
        throw ZulError(QStringLiteral("Nie wykonano: %1").arg(lSql));
}

// The statement's condition: the scan's own row, and only while it is still scanning.
QString scanningRow(int64_t lId)
{
    return QStringLiteral("id=%1 AND pstatus=%2").arg(lId).arg(ZulDocumentStatus::Scanning);
}

} // namespace

TQamDatabase &TZulScanRows::database() const
{
    TQamDatabase *db = fDatabase ? fDatabase() : nullptr;
    if (!db)
        throw ZulError(QStringLiteral("No service database!"));
    return *db;
}

int64_t TZulScanRows::ScanStarted(int32_t lSource, const QString &lScanner, const QDateTime &lNow)
{
    TQamDatabase &db = database();
    const QString cutOff = db.addDateTime(QDateTimeToDateTime(lNow.addSecs(-StaleSeconds)));
    execOrRaise(db, QStringLiteral("UPDATE zul_receipts SET pstatus=%1, perrorcode=%2, perrorstr='%3' WHERE "
                                   "pstatus=%4 AND pdate<%5")
                        .arg(ZulDocumentStatus::Failed)
                        .arg(ZulDocumentError::ScanTimeout)
                        .arg(ZulDocumentError::ScanTimeoutText)
                        .arg(ZulDocumentStatus::Scanning)
                        .arg(cutOff));
    const auto row = db.InsertUpdateRow(QStringLiteral("zul_receipts"));
    row->AddS(QStringLiteral("pdate"), QStringLiteral("datetime"), lNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    row->AddL(QStringLiteral("pstatus"), QStringLiteral("int"), ZulDocumentStatus::Scanning);
    row->AddL(QStringLiteral("psource"), QStringLiteral("int"), lSource);
    row->AddL(QStringLiteral("psend"), QStringLiteral("int"), ZulReportFlag::NotReported);
    row->AddS(QStringLiteral("pdata"), QStringLiteral("text"), QString());
    row->AddL(QStringLiteral("ptype"), QStringLiteral("int"), ZulDocumentType::Scan);
    row->AddS(QStringLiteral("pprinter"), QStringLiteral("varchar"), lScanner);
    return row->Execute(0);
}

void TZulScanRows::ScanDone(int64_t lId, const QByteArray &lBase64Bitmap)
{
    TQamDatabase &db = database();
    db.UpdateBlobSQL(QStringLiteral("zul_receipts"), QStringLiteral("pdata"), scanningRow(lId), QString(),
                     lBase64Bitmap, QString(), QString(), false);
    execOrRaise(db, QStringLiteral("UPDATE zul_receipts SET pstatus=%1, perrorcode=0, perrorstr='' WHERE %2")
                        .arg(ZulDocumentStatus::Scanned)
                        .arg(scanningRow(lId)));
}

void TZulScanRows::ScanCancelled(int64_t lId)
{
    execOrRaise(database(), QStringLiteral("UPDATE zul_receipts SET pstatus=%1, pdata='' WHERE %2")
                                .arg(ZulDocumentStatus::ScanCancelled)
                                .arg(scanningRow(lId)));
}

void TZulScanRows::ScanFailed(int64_t lId, int32_t lCode, const QString &lError)
{
    execOrRaise(database(), QStringLiteral("UPDATE zul_receipts SET pstatus=%1, perrorcode=%2, perrorstr='%3', pdata='' "
                                           "WHERE %4")
                                .arg(ZulDocumentStatus::Failed)
                                .arg(lCode)
                                .arg(lError, scanningRow(lId)));
}
