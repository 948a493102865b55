#include "service/queue/uZulDocumentPool.h"

#include "framework/ZulApp.h"
#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "core/ZulXMLReader.h"
#include "service/queue/uZulCommandScript.h"
#include "service/queue/uZulExclusiveTransaction.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/queue/uZulQueueContext.h"
#include "service/queue/uZulReceiptDocument.h"
#include "service/uZulServiceText.h"
#include "service/queue/uZulSingleRun.h"
#include "devices/gprinter/uGPrinter.h"
#include "service/queue/uZulTransactionLog.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "platform/ZulProgramEnd.h"

#include <algorithm>
#include <exception>
#include <optional>

namespace {

constexpr int32_t kSymbolLine = 25;

// The stored document's text; its column holds UTF-8 bytes.
QString documentText(const TQamTable &lRow)
{
    return QString::fromUtf8(lRow.GetAnsiFieldByName(QStringLiteral("pdata")));
}

// What follows the page printer's error when a page document stopped after some of its files
// had printed: " (wydrukowane pliki: 1, 2 z 3)".
QString partlyPrintedText(const QStringList &lPrinted, int32_t lFiles)
{
    return QStringLiteral(" (wydrukowane pliki: ") + lPrinted.join(QStringLiteral(", ")) + QStringLiteral(" z ") +
           QString::number(lFiles) + QLatin1Char(')');
}

// The main log's line of a document that pauses the queue for lReason.
QString pauseLine(const QString &lReason)
{
    return ZulTTL(QStringLiteral("Błąd:")) + QLatin1Char(' ') + lReason + QStringLiteral(" / ") +
           ZulTTL(QStringLiteral("Wstrzymuję przetwarzanie kolejki!"));
}

} // namespace

// How a document ended when it did not print.
struct TZulDocumentPool::TOutcome
{
    TOutcome(int32_t lStatus, int32_t lCode, QString lText, bool lPausePool = false, QString lLogLine = {})
        : Status(lStatus), Code(lCode), Text(std::move(lText)), PausePool(lPausePool), LogLine(std::move(lLogLine))
    {
    }
    int32_t Status;
    int32_t Code;
    QString Text;
    bool PausePool;
    QString LogLine;  // the main log's line; none when empty
    // Unknown: the printer's document count before the document, and the printer, to settle
    // it when the printer answers again.
    std::optional<int32_t> DocumentCount;
    QString Printer;
};

// One document on its device: the device marked as used while the document runs, the fiscal
// printer's transaction lock (when taken) released in every case.
class TZulDocumentPool::TDocumentRun
{
public:
    TDocumentRun(IZulQueueContext &lContext, std::shared_ptr<TZulFiscalPrinter> lPrinter)
        : fContext(lContext), fPrinter(std::move(lPrinter))
    {
        fContext.setAutoDisconnectTimer(IZulQueueContext::kIdleTicks);
    }
    ~TDocumentRun()
    {
        if (fLocked)
            static_cast<void>(fPrinter->UnlockTransaction());
        fContext.setAutoDisconnectTimer(IZulQueueContext::kIdleTicks);
    }
    TDocumentRun(const TDocumentRun &) = delete;
    TDocumentRun &operator=(const TDocumentRun &) = delete;

    bool Lock() { return fLocked = fPrinter->LockTransaction(); }

private:
    IZulQueueContext &fContext;
    std::shared_ptr<TZulFiscalPrinter> fPrinter;
    bool fLocked = false;
};

TZulDocumentPool::TZulDocumentPool(IZulQueueContext &lContext) : fContext(lContext) {}

// ---- The pool -------------------------------------------------------------------------------

bool TZulDocumentPool::RunPool(int32_t lID, bool lMust)
{
    if (lMust)
        fContext.setDisablePool(false);
    TQamDatabase *db = fContext.Database();
    if (!db)
        return false;
    int32_t printed = 0;
    {
        const TZulSingleRun run(fLockRunPool);
        if (!run.Held())
            return false;
        if (!fUnstored.empty()) {
            if (!storeKept())
                return false;
            db->SyncToDisk();
        }
        if (fContext.DisablePool())
            return false;
        if (lID <= 0 && fWaiting.Unchanged(*db, fContext.ChangeMarks()))
            return true;
        // Scan rows belong to their scanner: the pool never takes one, not even by its id.
        QString sql = QStringLiteral("SELECT id, pstatus, pdata, pprinter FROM zul_receipts WHERE (ptype IS NULL OR "
                                     "ptype<>%1) AND ")
                          .arg(ZulDocumentType::Scan);
        sql += lID > 0 ? QStringLiteral("id=%1").arg(lID)
                       : QStringLiteral("pstatus IN (%1,%2) ORDER BY id")
                             .arg(ZulDocumentStatus::Waiting)
                             .arg(ZulDocumentStatus::Retry);
        const auto rows = db->GetAll(sql);
        if (lID <= 0)
            fWaiting.Saw(!rows || rows->GetEOF());
        if (rows && !rows->GetEOF()) {
            printed = runRows(*rows);
            db->SyncToDisk();
        }
    }
    if (printed > 0)
        fContext.RunLoop();
    return true;
}

// Once the program's end is asked for, the rows not taken yet wait for the next start. The
// outcomes still waiting for a take are written when the rows end, or an error stops them.
int32_t TZulDocumentPool::runRows(TQamTable &lRows)
{
    int32_t printed = 0;
    fRunThread = std::this_thread::get_id();
    try {
        for (; !lRows.GetEOF() && !outcomeRefused() && !ZulProgramEndAsked(); lRows.Next())
            printed += runRow(lRows.GetFieldValueL(QStringLiteral("id")), lRows.GetFieldValueL(QStringLiteral("pstatus")),
                              documentText(lRows), lRows.GetFieldValueS(QStringLiteral("pprinter")));
    } catch (...) {
        fRunThread = std::thread::id();
        storeKept();
        throw;
    }
    fRunThread = std::thread::id();
    storeKept();
    return printed;
}

// A document is taken from the status the pool read by one conditional statement, so of the
// runs sharing the database only one prints it; one Taken already is being printed and is
// passed over. Taken is on the disk before the device is driven: not even a power cut can
// leave the document waiting to print again. On a server, a document another run split at
// the same time under the same id is refused as the duplicate it is (SQLite lets the splits
// of two programs only take turns, so the split itself finds every duplicate there).
int32_t TZulDocumentPool::runRow(int32_t lID, int32_t lStatus, const QString &lData, const QString &lPrinter)
{
    TQamDatabase &db = *fContext.Database();
    if (lStatus == ZulDocumentStatus::Taken || !take(db, lID, lStatus))
        return 0;
    db.SyncToDisk();
    if (db.Dialect().Kind() != TQamServerKind::SQLite && TZulPrinterTables::HeldByEarlierDocument(db, lID)) {
        fContext.LogPrinter(QStringLiteral(" *** XML ::: ") + ZulJobError::DuplicateText);
        TZulPrinterTables::WriteOutcome(db, TZulJobTable::Documents, lID,
                                        {ZulDocumentStatus::Failed, ZulJobError::Processing, ZulJobError::DuplicateText},
                                        ZulDocumentStatus::Taken);
        return 0;
    }
    if (lData.isEmpty()) {
        const QString reason = QStringLiteral("brak danych dokumentu");
        logFailed(lID, QString(), ZulJobError::ProcessingText + reason, ZulJobError::Processing);
        failTakenRow(lID, reason);
        return 0;
    }
    if (ZulIsCommandScript(QString(), lData)) {
        TZulCommandSession session(ZulJobSource::FileSwitch, ZulQueuePrinter(fContext, lPrinter));
        session.setRecordId(lID);
        ZulRunCommandScript(fContext, session, lData);
        failTakenRow(lID, QStringLiteral("transakcja nie została zakończona"));
        return 0;
    }
    try {
        TXMLDocument xml;
        xml.LoadFromCode(lData);
        xml.setActive(true);
        return ProcessRecipents(xml.DocumentElement(), lID, lPrinter);
    } catch (const std::exception &e) {
        fContext.LogPrinter(QStringLiteral("ERROR:Incorrect XML data in pool data! - ") + ZulErrorText(e));
        failTakenRow(lID, ZulErrorText(e));
    }
    return 0;
}

// A row still Taken after its processing has no outcome: it is stored as Failed, which the
// pool never takes again (the device may have printed part of it).
void TZulDocumentPool::failTakenRow(int32_t lID, const QString &lReason)
{
    store(lID, [lID, lReason](TQamDatabase &lDb) {
        TZulPrinterTables::WriteOutcome(lDb, TZulJobTable::Documents, lID,
                                        {ZulDocumentStatus::Failed, ZulJobError::Processing,
                                         ZulJobError::ProcessingText + lReason},
                                        ZulDocumentStatus::Taken);
    });
}

// The outcomes kept since the last take are written in the transaction that takes row lID:
// one commit for both. When that transaction fails they are written alone first, and the row
// is taken only once they are stored.
bool TZulDocumentPool::take(TQamDatabase &lDb, int32_t lID, int32_t lStatus)
{
    const auto takeRow = [&] {
        return TZulPrinterTables::TakeRow(lDb, TZulJobTable::Documents, lID, lStatus, fContext.RunOwner());
    };
    if (fUnstored.empty())
        return takeRow();
    try {
        TZulExclusiveTransaction transaction(lDb);
        for (const TUnstored &kept : fUnstored)
            kept.Write(lDb);
        const bool taken = takeRow();
        transaction.Commit();
        for (const TUnstored &kept : fUnstored)
            if (kept.Refused)
                fContext.LogPrinter(QStringLiteral(" *** Zapisano wynik dokumentu %1").arg(kept.ID));
        fUnstored.clear();
        return taken;
    } catch (const std::exception &) {
    }
    return storeKept() && takeRow();
}

// Inside a run, on its thread, an outcome waits for the next take; elsewhere it is written at
// once. One the database refuses is kept.
void TZulDocumentPool::store(int32_t lID, std::function<void(TQamDatabase &)> lWrite)
{
    fUnstored.push_back({lID, std::move(lWrite)});
    if (fRunThread.load() != std::this_thread::get_id())
        storeKept();
}

// Writes the kept outcomes in order, each on its own; false while the database still refuses
// one. A refusal is logged once; a kept outcome that was refused is logged when stored.
bool TZulDocumentPool::storeKept()
{
    TQamDatabase &db = *fContext.Database();
    while (!fUnstored.empty()) {
        TUnstored &kept = fUnstored.front();
        try {
            kept.Write(db);
        } catch (const std::exception &e) {
            if (!kept.Refused)
                fContext.LogPrinter(QStringLiteral(" *** Nie zapisano wyniku dokumentu %1 (%2): zapis zostanie ponowiony")
                                        .arg(kept.ID)
                                        .arg(ZulErrorText(e)));
            kept.Refused = true;
            return false;
        }
        if (kept.Refused)
            fContext.LogPrinter(QStringLiteral(" *** Zapisano wynik dokumentu %1").arg(kept.ID));
        fUnstored.erase(fUnstored.begin());
    }
    return true;
}

bool TZulDocumentPool::outcomeRefused() const
{
    return std::any_of(fUnstored.begin(), fUnstored.end(), [](const TUnstored &lKept) { return lKept.Refused; });
}

int32_t TZulDocumentPool::ProcessRecipents(const IXMLNode *lRoot, int32_t lID, const QString &lPrinterName)
{
    if (!fContext.Database() || !lRoot)
        return 0;
    TZulApp::resetRegionalSettings();
    int32_t printed = 0;
    int32_t number = 0;
    ZulForEachReceipt(*lRoot, [&](const IXMLNode &lReceipt) {
        // A further receipt drives the device again: the outcome so far is written first.
        if (number > 0)
            storeKept();
        if (!processReceipt(lReceipt, ++number, lID, lPrinterName))
            return false;
        ++printed;
        return true;
    });
    return printed;
}

// ---- One document ---------------------------------------------------------------------------

bool TZulDocumentPool::processReceipt(const IXMLNode &lNode, int32_t lNumber, int32_t lID,
                                      const QString &lPrinterName)
{
    const auto fail = [&](const TOutcome &lOutcome) {
        writeOutcome(lID, lOutcome, lNode.getAttrS(QStringLiteral("id")));
        return false;
    };
    TZulReceipt doc;
    QString readError;
    if (!TZulReceiptReader::ReadReceipt(lNode, lNumber, lPrinterName, doc, readError))
        return fail(TOutcome{ZulDocumentStatus::Failed, ZulJobError::BadXml, readError});
    if (doc.Kind() == TZulReceiptKind::Page)
        return processPage(doc, lID);
    // The document's session holds its printer from the start to its last command.
    TZulCommandSession session(ZulJobSource::DocumentCommands, chooseDevice(doc));
    TZulFiscalPrinter *printer = session.Printer().get();
    if (!printer) {
        const QString text = ZulDocumentError::PrinterNotFoundText + doc.Printer;
        return fail(TOutcome{retryStatus(), ZulDocumentError::PrinterNotFound, text, true, pauseLine(text)});
    }
    TDocumentNumbers numbers;
    {
        TDocumentRun run(fContext, session.Printer());
        if (const std::optional<TOutcome> stopped = connect(doc, *printer, run))
            return fail(*stopped);
        if (doc.Kind() == TZulReceiptKind::Fiscal) {
            SettleUnknown(*printer);
            if (const std::optional<TOutcome> stopped = printFiscal(doc, lID, *printer, numbers))
                return fail(*stopped);
        }
    }
    writePrinted(lID, doc, numbers, runCommands(session, doc));
    return true;
}

// A document goes to the fiscal printer it names, or the current one.
std::shared_ptr<TZulFiscalPrinter> TZulDocumentPool::chooseDevice(const TZulReceipt &lDoc)
{
    return ZulQueuePrinter(fContext, lDoc.Printer);
}

// A page document: its files on the page printer it names, or the current one; its commands
// then run on the current fiscal printer.
bool TZulDocumentPool::processPage(const TZulReceipt &lDoc, int32_t lID)
{
    const auto fail = [&](const TOutcome &lOutcome) {
        writeOutcome(lID, lOutcome, lDoc.Id);
        return false;
    };
    const std::shared_ptr<TZulGPrinter> printer = ZulQueueGPrinter(fContext, lDoc.Printer);
    if (!printer) {
        const QString text = ZulDocumentError::PrinterNotFoundText + lDoc.Printer;
        return fail(TOutcome{retryStatus(), ZulDocumentError::PrinterNotFound, text, true, pauseLine(text)});
    }
    {
        const TDocumentRun run(fContext, nullptr);
        if (!printer->AutoConnect() || !printer->Connected())
            return fail(TOutcome{retryStatus(), ZulDocumentError::NotConnected, ZulDocumentError::NotConnectedText, true,
                                 ZulTTL(QStringLiteral("Błąd: Nie udało się połączyć z drukarką! / Wstrzymuję "
                                                       "przetwarzanie kolejki!"))});
        if (const std::optional<TOutcome> stopped = printFiles(lDoc, *printer))
            return fail(*stopped);
    }
    TZulCommandSession session(ZulJobSource::DocumentCommands, lDoc.Commands.empty() ? nullptr : fContext.Printer());
    writePrinted(lID, lDoc, TDocumentNumbers{}, runCommands(session, lDoc));
    return true;
}

// Each file in document order. When nothing printed yet the document waits for a retry; once
// a file came out, printing the document again would repeat it, so it fails for good and
// says which files printed. A file refused for what it is (an HTML text beyond the bounds of
// laying it out) would be refused again: the document fails for good and the pool goes on.
std::optional<TZulDocumentPool::TOutcome> TZulDocumentPool::printFiles(const TZulReceipt &lDoc,
                                                                        TZulGPrinter &lPrinter)
{
    QStringList printed;
    for (const TZulReceiptFile &file : lDoc.Files) {
        if (lPrinter.PrintFileData(file.Data, file.Type, file.Width, file.Height, file.Rotate)) {
            printed << QString::number(printed.size() + 1);
            continue;
        }
        QString text = lPrinter.LastErrorStr();
        if (!printed.isEmpty())
            text += partlyPrintedText(printed, static_cast<int32_t>(lDoc.Files.size()));
        const bool retry = printed.isEmpty() && !lPrinter.LastDocumentRefused();
        return TOutcome{retry ? retryStatus() : ZulDocumentStatus::Failed, ZulDocumentError::PagePrinterOrTerminal,
                        text, !lPrinter.LastDocumentRefused(),
                        ZulTTL(QStringLiteral("Błąd: Nie udało się wydrukować dokumentu! Msg: ")) + text};
    }
    return std::nullopt;
}

// The printer connected and, for a document with items, its transaction lock taken.
std::optional<TZulDocumentPool::TOutcome> TZulDocumentPool::connect(const TZulReceipt &lDoc,
                                                                     TZulFiscalPrinter &lPrinter, TDocumentRun &lRun)
{
    if (!lPrinter.AutoConnect() || !lPrinter.Connected())
        return TOutcome{retryStatus(), ZulDocumentError::NotConnected, ZulDocumentError::NotConnectedText, true,
                        ZulTTL(QStringLiteral("Błąd: Nie udało się połączyć z drukarką! / Wstrzymuję przetwarzanie kolejki!"))};
    if (lDoc.Kind() == TZulReceiptKind::Fiscal && !lRun.Lock())
        return TOutcome{retryStatus(), lPrinter.LastErrorCode(), lPrinter.LastErrorStr(), true,
                        pauseLine(lPrinter.LastErrorStr())};
    return std::nullopt;
}

// The receipt or invoice: its card payment (the payment rules applied first, so that a card
// payment of -1 charges the whole total), then the receipt itself. A document whose sale was
// accepted and whose receipt did not print keeps its transaction.
std::optional<TZulDocumentPool::TOutcome> TZulDocumentPool::printFiscal(const TZulReceipt &lDoc, int32_t lID,
                                                                         TZulFiscalPrinter &lPrinter,
                                                                         TDocumentNumbers &lNumbers)
{
    // A document of any other kind is refused before anything is charged.
    if (lDoc.Type != TZulReceiptType::Receipt && lDoc.Type != TZulReceiptType::Invoice)
        return TOutcome{ZulDocumentStatus::Failed, ZulDocumentError::UnknownType, ZulDocumentError::UnknownTypeText};
    const TZulReceiptPayments pay = lDoc.Payments();
    int32_t charge = 0;
    if (pay.Card > 0 && lDoc.Terminal) {
        if (std::optional<TOutcome> stopped = takeCardPayment(lDoc, lID, pay.Card, charge))
            return stopped;
    }
    if (charge > 0 && ZulProgramEndAsked())
        return paidNotPrinted(charge, QStringLiteral("Program kończy pracę"));
    bool started = false;
    std::optional<TOutcome> stopped = printReceipt(lDoc, lID, lPrinter, pay, lNumbers, started);
    // A receipt whose close nobody knows stays as it is.
    if (stopped && charge > 0 && stopped->Status == ZulDocumentStatus::Failed) {
        if (!started)
            return paidNotPrinted(charge, stopped->Text);
        stopped->Text += QStringLiteral(" - ") + ZulDocumentError::CardPaidText.arg(charge);
    }
    return stopped;
}

// A document whose sale lCharge was accepted and whose receipt the printer never started waits
// to print with that payment: the terminal is not asked again. One the printer started and
// cancelled is for a person, told of the payment.
TZulDocumentPool::TOutcome TZulDocumentPool::paidNotPrinted(int32_t lCharge, const QString &lReason)
{
    return TOutcome{ZulDocumentStatus::Retry, ZulDocumentError::CardPaidNotPrinted,
                    ZulDocumentError::CardPaidText.arg(lCharge) + ZulDocumentError::CardPaidNotPrintedText + lReason};
}

// Start, lines, end, the lines after it, then its numbers; lStarted once the printer started
// the receipt. A failure before the close cancels the transaction; one the program's end caused
// leaves the document waiting for the next start, since nothing of it was closed.
std::optional<TZulDocumentPool::TOutcome> TZulDocumentPool::printReceipt(const TZulReceipt &lDoc, int32_t lID,
                                                                          TZulFiscalPrinter &lPrinter,
                                                                          const TZulReceiptPayments &lPay,
                                                                          TDocumentNumbers &lNumbers, bool &lStarted)
{
    const auto printerFailed = [&](bool lCancel) {
        const int32_t status = ZulProgramEndAsked() ? ZulDocumentStatus::Retry : ZulDocumentStatus::Failed;
        const TOutcome outcome{status, lPrinter.LastErrorCode(), lPrinter.LastErrorStr()};
        if (lCancel)
            static_cast<void>(lPrinter.TransactionCancel());
        return outcome;
    };
    lPrinter.NoteDocumentCount(lDoc.Type == TZulReceiptType::Invoice);
    if (lDoc.Type == TZulReceiptType::Invoice)
        lStarted = lPrinter.TransactionStartInvoice(lDoc.NoDoc, lDoc.VatId, lDoc.Buyer, lDoc.PaymentDate,
                                                    lDoc.PaymentForm, lDoc.Person1, lDoc.Person2, lDoc.InvoiceType);
    else
        lStarted = lPrinter.TransactionStart(lDoc.Barcode, lDoc.VatId);
    if (!lStarted)
        return printerFailed(false);
    for (const TZulReceiptItem &item : lDoc.Items) {
        if (!lPrinter.TransactionLine(item.Name, item.Quantity, item.Price, item.Total, item.VatRate, -1, item.Unit,
                                      item.Pkwiu, item.Discount, item.DiscountName, item.DiscountValueProc,
                                      item.DiscountValue, item.Desc))
            return printerFailed(true);
    }
    const bool closeByEnd = lDoc.Lines.empty() && lDoc.Symbol.isEmpty();
    if (!lPrinter.TransactionEnd(lDoc.DocumentTotal(), lPay.Cash, lPay.Card, lPay.Other, lDoc.OtherName, closeByEnd,
                                 lDoc.DiscountName, lDoc.DiscountType, lDoc.DiscountValue))
        return closeFailed(lDoc, lID, lPrinter, lNumbers);
    if (!closeByEnd) {
        printLinesBelow(lDoc, lPrinter);
        // The end of the lines of a document the printer counted at its close answers true.
        if (!lPrinter.EndLinesAfterTransaction())
            return closeFailed(lDoc, lID, lPrinter, lNumbers);
    }
    readNumbers(lPrinter, lNumbers);
    return std::nullopt;
}

// The symbol and the captioned lines below the document, up to the first the printer fails:
// each failure is in the main log with its reason. Most printers have closed and counted the
// document by now, so a failed line never fails it; the others take the lines with the close.
void TZulDocumentPool::printLinesBelow(const TZulReceipt &lDoc, TZulFiscalPrinter &lPrinter)
{
    if (!lDoc.Symbol.isEmpty() && !lPrinter.LineAfterTransaction(kSymbolLine, lDoc.Symbol))
        return;
    for (const TZulReceiptLine &line : lDoc.Lines)
        if (!line.Caption.isEmpty() && !lPrinter.LineAfterTransaction(line.Code, line.PrintedText()))
            return;
}

// A close that answered false. The printer's answer settles it; a lost answer is settled by
// the printer's document count: printed, not printed, or Unknown when the count does not tell,
// never to be printed again by the pool.
std::optional<TZulDocumentPool::TOutcome> TZulDocumentPool::closeFailed(const TZulReceipt &lDoc, int32_t lID,
                                                                         TZulFiscalPrinter &lPrinter,
                                                                         TDocumentNumbers &lNumbers)
{
    const int32_t code = lPrinter.LastErrorCode();
    const QString text = lPrinter.LastErrorStr();
    const TZulCloseOutcome closed = lPrinter.CheckClose();
    if (closed == TZulCloseOutcome::Printed) {
        logSettled(lID, lDoc.Id);
        readNumbers(lPrinter, lNumbers);
        return std::nullopt;
    }
    if (closed == TZulCloseOutcome::Refused || closed == TZulCloseOutcome::NotPrinted) {
        static_cast<void>(lPrinter.TransactionCancel());
        return TOutcome{ZulDocumentStatus::Failed, code, text};
    }
    TOutcome unknown{ZulDocumentStatus::Unknown, ZulDocumentError::CloseUnanswered,
                     ZulDocumentError::UnknownText + QStringLiteral(" (") + text + QLatin1Char(')'), false,
                     ZulDocumentLog::Unknown(lID, lDoc.Id)};
    // A count that says nothing now will say nothing later either.
    if (closed == TZulCloseOutcome::NoCount) {
        unknown.DocumentCount = lPrinter.NotedDocumentCount();
        unknown.Printer = lDoc.Printer;
    }
    return unknown;
}

void TZulDocumentPool::SettleUnknown(TZulFiscalPrinter &lPrinter)
{
    if (!fContext.Database())
        return;
    TQamDatabase &db = *fContext.Database();
    const auto rows = db.GetAll(QStringLiteral("SELECT id, ptype, pdoccount, premoteid, pprinter FROM zul_receipts "
                                               "WHERE pstatus=%1 AND pdoccount IS NOT NULL ORDER BY id")
                                    .arg(ZulDocumentStatus::Unknown));
    for (; rows && !rows->GetEOF(); rows->Next()) {
        const QString printerName = rows->GetFieldValueS(QStringLiteral("pprinter"));
        if (ZulQueuePrinter(fContext, printerName).get() != &lPrinter)
            continue;
        const int32_t id = rows->GetFieldValueL(QStringLiteral("id"));
        const QString remoteId = rows->GetFieldValueS(QStringLiteral("premoteid"));
        const bool invoice = rows->GetFieldValueL(QStringLiteral("ptype")) == ZulDocumentType::Invoice;
        const TZulCloseOutcome settled =
            lPrinter.CompareDocumentCount(rows->GetFieldValueL(QStringLiteral("pdoccount")), invoice);
        if (settled == TZulCloseOutcome::NoCount)
            continue;
        if (settled == TZulCloseOutcome::Printed) {
            logSettled(id, remoteId);
            TDocumentNumbers numbers;
            readNumbers(lPrinter, numbers);
            const int32_t type = fContext.LastDataTCPType();
            const QString now = ZulNowText();
            store(id, [id, type, now, printerName, numbers](TQamDatabase &lDb) {
                writePrintedRow(lDb, id, type, now, printerName, numbers, QString());
            });
        } else if (settled == TZulCloseOutcome::NotPrinted) {
            logFailed(id, remoteId, ZulDocumentError::NotPrintedText, ZulDocumentError::CloseUnanswered);
            store(id, [id](TQamDatabase &lDb) {
                TZulPrinterTables::WriteOutcome(lDb, TZulJobTable::Documents, id,
                                                {ZulDocumentStatus::Failed, ZulDocumentError::CloseUnanswered,
                                                 ZulDocumentError::NotPrintedText},
                                                ZulDocumentStatus::Unknown);
            });
        }
        // Settled, or beyond the count's telling: it is not compared again.
        store(id, [id](TQamDatabase &lDb) {
            TZulPrinterTables::Update(lDb, QStringLiteral("UPDATE zul_receipts SET pdoccount=NULL WHERE id=%1").arg(id));
        });
    }
}

// The main log names a document whose lost close the printer's count settled.
void TZulDocumentPool::logSettled(int32_t lID, const QString &lRemoteId) const
{
    fContext.LogPrinter(ZulDocumentLog::CountPrinted(lID, lRemoteId));
}

// The card payment of lAmount before the receipt: the terminal connected, then the dialog,
// waited for; lCharge the accepted sale's row. A document is charged once: a sale of it that
// is still open or whose outcome nobody knows leaves it for a person, and an accepted one pays
// it again when it is printed again, with no terminal asked. The transaction's row is linked to
// the document before anything else happens to it. A document none of whose sale went to the
// terminal waits for a retry.
std::optional<TZulDocumentPool::TOutcome> TZulDocumentPool::takeCardPayment(const TZulReceipt &lDoc, int32_t lID,
                                                                             double lAmount, int32_t &lCharge)
{
    if (TZulTransactionLog *log = fContext.TransactionLog()) {
        if (const int32_t earlier = log->OpenOrPaidFor(lID)) {
            linkTransaction(lID, earlier);
            if (log->State(earlier) == ZulCardState::Ended)
                return acceptedCharge(earlier, lCharge);
            return TOutcome{ZulDocumentStatus::Failed, ZulDocumentError::CardPaymentUnsettled,
                            ZulDocumentError::CardPaymentUnsettledText.arg(earlier)};
        }
    }
    std::shared_ptr<TZulPaymentTerminal> terminal = fContext.Terminal();
    if (!terminal) {
        static_cast<void>(fContext.InitTerminals());
        terminal = fContext.Terminal();
    }
    if (!terminal)
        return TOutcome{retryStatus(), ZulDocumentError::PagePrinterOrTerminal, ZulDocumentError::NoTerminalText, true,
                        ZulTTL(QStringLiteral("Błąd: Brak zainicjowanego terminala płatniczego! / Wstrzymuję "
                                              "przetwarzanie kolejki!"))};
    if (!terminal->Connected()) {
        static_cast<void>(fContext.InitTerminals());
        terminal = fContext.Terminal();
    }
    if (!terminal || !terminal->Connected())
        return TOutcome{retryStatus(), ZulDocumentError::TerminalNotConnected,
                        ZulDocumentError::TerminalNotConnectedText};
    const TOutcome busy{ZulDocumentStatus::Retry, ZulDocumentError::CardPaymentBusy,
                        ZulDocumentError::CardPaymentBusyText};
    if (paymentRunsOn(*terminal))
        return busy;
    const TZulCardOutcome paid = fContext.PayByCard(terminal, lID, lAmount, lDoc.PrintConfirm);
    if (!paid.Opened)
        return busy;
    linkTransaction(lID, paid.Transaction);
    if (paid.Status == 0)
        return acceptedCharge(paid.Transaction, lCharge);
    if (paid.Transaction <= 0)
        return paid.Busy ? busy
                         : TOutcome{ZulDocumentStatus::Retry, ZulDocumentError::CardPaymentNotStarted,
                                    ZulDocumentError::CardPaymentNotStartedText};
    QString text = QStringLiteral("Terminal: ") + TZulCardPayments::StatusText(paid.Status) + QLatin1Char('!');
    const TZulTransactionLog *log = fContext.TransactionLog();
    if (log && log->State(paid.Transaction) == ZulCardState::Unknown)
        text += QLatin1Char(' ') + ZulDocumentError::CardPaymentUnsettledText.arg(paid.Transaction);
    return TOutcome{ZulDocumentStatus::Failed, ZulDocumentError::TerminalDialogBase - paid.Status, text};
}

// A payment another caller began on lTerminal (a command's sale) runs until the terminal
// reports itself ready: its status is asked once to find out.
bool TZulDocumentPool::paymentRunsOn(TZulPaymentTerminal &lTerminal)
{
    if (!lTerminal.PaymentRunning())
        return false;
    int32_t status = -1;
    QString desc;
    QString seq;
    return !lTerminal.fncStatus(status, desc, seq, nullptr) || lTerminal.PaymentRunning();
}

// The accepted sale lTransaction pays the document, unless the terminal accepted another
// amount than it was asked for: then no receipt says what the card paid, and a person decides.
std::optional<TZulDocumentPool::TOutcome> TZulDocumentPool::acceptedCharge(int32_t lTransaction, int32_t &lCharge)
{
    lCharge = lTransaction;
    const TZulTransactionLog *log = fContext.TransactionLog();
    const TZulCardAmounts amounts = log ? log->Amounts(lTransaction) : TZulCardAmounts{};
    if (!amounts.Differ())
        return std::nullopt;
    return TOutcome{ZulDocumentStatus::Failed, ZulDocumentError::CardAmountDiffers,
                    ZulDocumentError::CardAmountDiffersText.arg(amounts.Approved, amounts.Asked).arg(lTransaction)};
}

// The document's own card transaction, on the disk at once.
void TZulDocumentPool::linkTransaction(int32_t lID, int32_t lTransaction)
{
    if (lTransaction <= 0)
        return;
    TQamDatabase &db = *fContext.Database();
    TZulPrinterTables::Update(db, QStringLiteral("UPDATE zul_receipts SET idtrans=%1 WHERE id=%2").arg(lTransaction).arg(lID));
    db.SyncToDisk();
}

// The document printed: a number the printer does not give keeps its starting value, even
// when the front raises, so a printed document is never stored as failed.
void TZulDocumentPool::readNumbers(TZulFiscalPrinter &lPrinter, TDocumentNumbers &lNumbers)
{
    // A printer that leaves one of them unanswered is not asked the others: each would wait
    // as long again.
    const auto answered = [&](bool lRead) { return lRead || !lPrinter.AnswerLost(); };
    try {
        if (answered(lPrinter.LastDocNumber(lNumbers.IdnDay, true)) &&
            answered(lPrinter.LastDocNumber(lNumbers.IdnAll, false)))
            static_cast<void>(lPrinter.LastDocIdn(lNumbers.NoDoc));
    } catch (const std::exception &e) {
        fContext.LogPrinter(QStringLiteral("Error: ") + ZulErrorText(e));
    }
}

// Under NoProbeOnError a document whose device was missing fails for good; never for the
// program's end, which stops the device's work whatever it was.
int32_t TZulDocumentPool::retryStatus() const
{
    if (fContext.NoProbeOnError() && !ZulProgramEndAsked())
        return ZulDocumentStatus::Failed;
    return ZulDocumentStatus::Retry;
}

// The document's commands, in the document's session; their answers as one trimmed text.
QString TZulDocumentPool::runCommands(TZulCommandSession &lSession, const TZulReceipt &lReceipt)
{
    QStringList answers;
    for (const TZulReceiptCommand &command : lReceipt.Commands) {
        if (command.Action == TZulReceiptCommandAction::ClearResults) {
            answers.clear();
        } else if (command.Action == TZulReceiptCommandAction::Run &&
                   fContext.RunCmd(lSession, answers, command.Name)) {
            break;
        }
    }
    return answers.join(QStringLiteral("\r\n")).trimmed();
}

// ---- Outcomes -------------------------------------------------------------------------------

// A document that fails for good is named in the main log with its reason, unless the outcome
// brings a line of its own; one that waits for a retry is not, as it is tried again.
void TZulDocumentPool::writeOutcome(int32_t lID, const TOutcome &lOutcome, const QString &lRemoteId)
{
    store(lID, [lID, outcome = TZulRowOutcome{lOutcome.Status, lOutcome.Code, lOutcome.Text, lOutcome.DocumentCount,
                                              lOutcome.Printer}](TQamDatabase &lDb) {
        TZulPrinterTables::WriteOutcome(lDb, TZulJobTable::Documents, lID, outcome);
    });
    if (!lOutcome.LogLine.isEmpty())
        fContext.LogPrinter(lOutcome.LogLine);
    else if (lOutcome.Status == ZulDocumentStatus::Failed)
        logFailed(lID, lRemoteId, lOutcome.Text, lOutcome.Code);
    if (lOutcome.PausePool)
        fContext.setDisablePool(true);
}

void TZulDocumentPool::logFailed(int32_t lID, const QString &lRemoteId, const QString &lText, int32_t lCode) const
{
    fContext.LogPrinter(ZulDocumentLog::Failed(lID, lRemoteId, lText, lCode));
}

void TZulDocumentPool::writePrinted(int32_t lID, const TZulReceipt &lReceipt, const TDocumentNumbers &lNumbers,
                                    const QString &lCmdRes)
{
    const int32_t type = fContext.LastDataTCPType();
    const QString now = ZulNowText();
    store(lID, [lID, type, now, printer = lReceipt.Printer, lNumbers, lCmdRes](TQamDatabase &lDb) {
        writePrintedRow(lDb, lID, type, now, printer, lNumbers, lCmdRes);
    });
}

void TZulDocumentPool::writePrintedRow(TQamDatabase &lDb, int32_t lID, int32_t lType, const QString &lNow,
                                       const QString &lPrinter, const TDocumentNumbers &lNumbers,
                                       const QString &lCmdRes)
{
    const auto row = lDb.InsertUpdateRow(QStringLiteral("zul_receipts"));
    if (lType > 0)
        row->AddL(QStringLiteral("ptype"), QStringLiteral("int"), lType);
    row->AddS(QStringLiteral("pdate"), QStringLiteral("datetime"), lNow);
    row->AddS(QStringLiteral("pprintdate"), QStringLiteral("datetime"), lNow);
    TZulPrinterTables::AddOutcome(*row, TZulJobTable::Documents, {ZulDocumentStatus::Done});
    row->AddS(QStringLiteral("prnodoc"), QStringLiteral("varchar"), lNumbers.NoDoc);
    row->AddS(QStringLiteral("pridn"), QStringLiteral("varchar"), QString::number(lNumbers.IdnDay));
    row->AddS(QStringLiteral("pridng"), QStringLiteral("varchar"), QString::number(lNumbers.IdnAll));
    row->AddS(QStringLiteral("pcmdres"), QStringLiteral("text"), lCmdRes);
    row->AddS(QStringLiteral("pprinter"), QStringLiteral("varchar"), lPrinter);
    if (row->Execute(lID) != lID)
        throw ZulError(QStringLiteral("Nie zapisano wyniku dokumentu %1").arg(lID));
}
