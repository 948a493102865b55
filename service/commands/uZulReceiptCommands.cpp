// The document commands: a receipt or an invoice built line by line, the lines after it, its
// copy, and the non-fiscal forms. A document holds its printer's transaction lock from its
// start to its end, so neither the document pool nor another session writes into it. Every
// ended document is recorded as a zul_receipts row with the outcome the printer gave.
#include "service/commands/uZulCommandCall.h"

#include "core/ZulCodePages.h"
#include "database/ZulDatabases.h"
#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "devices/fiscal/front/ZulLineAdjustment.h"
#include "core/ZulUtils.h"
#include "service/commands/uZulCommandAmounts.h"
#include "service/commands/uZulCommandEscapes.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulServiceText.h"

#include <exception>
#include <optional>

namespace {

const QString kBusyAnswer = QStringLiteral("+ERR#Transaction in progress...");

TZulFiscalPrinter &printerOf(TZulCommandCall &lCall)
{
    return *lCall.Session.Printer();
}

// The lIndex-th argument (from 0), or lDefault when the line has fewer.
QString argument(const TZulCommandCall &lCall, qsizetype lIndex, const QString &lDefault = {})
{
    const QStringList &arguments = lCall.Line.Arguments;
    return lIndex < arguments.size() ? arguments.at(lIndex) : lDefault;
}

bool hasArgument(const TZulCommandCall &lCall, qsizetype lIndex)
{
    return lIndex < lCall.Line.Arguments.size();
}

// Argument lIndex as an amount at two places (ZulAmountArgument): raises when it is no number.
double amount(const TZulCommandCall &lCall, qsizetype lIndex, double lMissing = 0)
{
    return ZulAmountArgument(lCall.Line, lIndex, 2, lMissing);
}

double round2(double lValue)
{
    return TZulUtils::CorrectD2D(lValue, 2);
}

int32_t integer(const QString &lText)
{
    return TZulUtils::S2I(lText, 0);
}

// "+ERR#" and the printer's last error.
void answerPrinterError(TZulCommandCall &lCall)
{
    lCall.ErrorText(printerOf(lCall).LastErrorStr());
}

// "+OK" for lOk, else the printer's error. lOk.
bool answer(TZulCommandCall &lCall, bool lOk)
{
    if (lOk)
        lCall.Ok();
    else
        answerPrinterError(lCall);
    return lOk;
}

// True, with the busy answer, when another document holds the printer's transaction lock:
// the document pool's or another session's, which no line of this session may enter.
bool refusedBusy(TZulCommandCall &lCall)
{
    if (!lCall.Session.Document().LockedElsewhere(lCall.Session.Printer()))
        return false;
    lCall.Answers.append(kBusyAnswer);
    return true;
}

// True, with the printer's refusal for an open document, when the printer has a document open
// that this session did not start (it sent no start, or its start was refused): lines and
// ends go only into the session's own document, never into one another left open.
bool refusedForeignDocument(TZulCommandCall &lCall)
{
    if (refusedBusy(lCall))
        return true;
    if (lCall.Session.Document().HoldsLock(lCall.Session.Printer()) || !printerOf(lCall).InTransaction())
        return false;
    lCall.ErrorText(TZulFiscalPrinter::LockedText(false, true));
    return true;
}

// True, with the refusal, when the session has no document open on its printer: it started
// none (the printer's lock alone, TRANSACTIONLOCK's, is none), its start was refused, or the
// document ended or was cancelled. Whatever the printer would answer, nothing of a sale line,
// an end or a line below goes to it then and nothing is recorded.
bool refusedWithoutDocument(TZulCommandCall &lCall)
{
    if (refusedForeignDocument(lCall))
        return true;
    const TZulCommandSession &session = lCall.Session;
    if (lCall.Session.Document().HoldsLock(session.Printer()) && session.Journal().Type() != TZulCommandJournal::None)
        return false;
    lCall.Error(5, QStringLiteral("Brak otwartego dokumentu: "));
    lCall.Answers.last() += lCall.Line.Name;
    return true;
}

// The forms and reports print outside a document: refused while one is open or locked.
bool refusedInTransaction(TZulCommandCall &lCall)
{
    if (refusedBusy(lCall))
        return true;
    if (!printerOf(lCall).InTransaction())
        return false;
    lCall.Answers.append(kBusyAnswer);
    return true;
}

// Raises the reason when an amount is out of range: refused before anything goes to the printer.
void checkAmounts(std::initializer_list<double> lAmounts, double lQuantity = 1)
{
    static_cast<void>(TZulFiscalAmounts::CheckedQuantity(lQuantity));
    TZulFiscalAmounts::CheckAll(lAmounts);
}

// Gives the session's document up, as after a line the printer refused: the printer cancels
// it, its lock and its journal go. True: the script stops.
bool giveUpDocument(TZulCommandCall &lCall)
{
    lCall.Session.Document().ReleaseLock();
    static_cast<void>(printerOf(lCall).TransactionCancel());
    lCall.Session.Journal().Clear();
    return true;
}

// Answers "+ERR#" and lReason and gives the session's document up.
bool cancelDocument(TZulCommandCall &lCall, const QString &lReason)
{
    lCall.ErrorText(lReason);
    return giveUpDocument(lCall);
}

// ---- The document row ---------------------------------------------------------------------

// The printer's numbers of the document it ended last: "---" and 0 for what it does not give.
// A printer that leaves one of them unanswered is not asked the others: each would wait as
// long again.
struct TDocumentNumbers
{
    explicit TDocumentNumbers(TZulFiscalPrinter &lPrinter)
    {
        bool asking = true;  // until the printer leaves a query unanswered
        const auto ask = [&](auto lQuery) {
            const bool read = asking && lQuery();
            asking = asking && (read || !lPrinter.AnswerLost());
            return read;
        };
        if (!ask([&] { return lPrinter.LastDocIdn(NoDoc); }))
            NoDoc = QStringLiteral("---");
        if (!ask([&] { return lPrinter.LastDocNumber(IdnDay, true); }))
            IdnDay = 0;
        if (!ask([&] { return lPrinter.LastDocNumber(IdnAll, false); }))
            IdnAll = 0;
    }
    QString NoDoc;
    int32_t IdnDay = 0;
    int32_t IdnAll = 0;
};

// The journal's lines, each ended by CR LF.
QByteArray journalText(const TZulCommandJournal &lJournal)
{
    QString text;
    for (const QString &line : lJournal.Lines())
        text += line + QStringLiteral("\r\n");
    return text.toUtf8();
}

// How an ended document went: printed (CountPrinted: by the printer's document count, its
// close unanswered), failed with the printer's error, or Unknown with the printer's document
// count before it, by which the document pool settles it later.
struct TDocumentEnd
{
    int32_t Status = ZulDocumentStatus::Done;
    int32_t ErrorCode = 0;
    QString ErrorText;
    std::optional<int32_t> CountBefore;
    bool CountPrinted = false;
};

// The list name of the session's printer; empty when it has none.
QString printerName(TZulCommandCall &lCall)
{
    for (const auto &[name, printer] : lCall.Host.FiscalPrinters())
        if (printer == lCall.Session.Printer())
            return name;
    return QString();
}

// The ended document as a zul_receipts row: row lRecordId updated with the outcome when it is
// above 0, else a new row of channel lSource with the journal. A document the printer did not
// end is stored Failed with the printer's error, never as printed; either way its result is to
// be reported back, as any document's. The row's id; lRecordId (0 for none) without a database.
int32_t writeDocumentRow(TZulCommandCall &lCall, const TDocumentEnd &lEnd, int32_t lSource, int32_t lRecordId)
{
    TQamDatabase *db = lCall.Host.Database();
    if (!db)
        return std::max(lRecordId, 0);
    TZulFiscalPrinter &printer = printerOf(lCall);
    const TDocumentNumbers numbers(printer);
    const TZulCommandJournal &journal = lCall.Session.Journal();
    const auto row = db->InsertUpdateRow(QStringLiteral("zul_receipts"));
    if (lRecordId < 1) {
        row->AddL(QStringLiteral("psource"), QStringLiteral("int"), std::max(lSource, 0));
        row->AddL(QStringLiteral("ptype"), QStringLiteral("int"), journal.Type());
        row->Add(QStringLiteral("pdata"), QStringLiteral("blob"), QString(), false, journalText(journal));
        row->AddS(QStringLiteral("pdate"), QStringLiteral("datetime"), ZulNowText());
    }
    TZulPrinterTables::AddOutcome(*row, TZulJobTable::Documents,
                                  {lEnd.Status, lEnd.ErrorCode, lEnd.ErrorText, lEnd.CountBefore,
                                   lEnd.CountBefore ? printerName(lCall) : QString()});
    row->AddS(QStringLiteral("prnodoc"), QStringLiteral("varchar"), numbers.NoDoc);
    row->AddS(QStringLiteral("pridn"), QStringLiteral("varchar"), QString::number(numbers.IdnDay));
    row->AddS(QStringLiteral("pridng"), QStringLiteral("varchar"), QString::number(numbers.IdnAll));
    row->AddS(QStringLiteral("premoteid"), QStringLiteral("varchar"), QString());
    row->AddS(QStringLiteral("pprintdate"), QStringLiteral("datetime"), ZulNowText());
    const int32_t id = std::max(lRecordId, 0);
    const int32_t written = row->Execute(id);
    if (written < 0)
        throw ZulError(QStringLiteral("Nie zapisano wyniku dokumentu %1").arg(id));
    return written;
}

// The main log's line for a document that did not print, or printed as the printer's count
// said, as the document pool writes it; none for one whose close the printer answered.
void logDocumentEnd(TZulCommandCall &lCall, const TDocumentEnd &lEnd, int32_t lID)
{
    if (lEnd.CountPrinted)
        lCall.Host.LogPrinter(ZulDocumentLog::CountPrinted(lID, QString()));
    else if (lEnd.Status == ZulDocumentStatus::Unknown)
        lCall.Host.LogPrinter(ZulDocumentLog::Unknown(lID, QString()));
    else if (lEnd.Status == ZulDocumentStatus::Failed)
        lCall.Host.LogPrinter(ZulDocumentLog::Failed(lID, QString(), lEnd.ErrorText, lEnd.ErrorCode));
}

// Records the ended document and logs it, then empties the journal and lets the printer's lock
// go. A row the database refused answers its error after the command's own answer.
void recordDocument(TZulCommandCall &lCall, const TDocumentEnd &lEnd, int32_t lSource, int32_t lRecordId)
{
    int32_t id = std::max(lRecordId, 0);
    try {
        id = writeDocumentRow(lCall, lEnd, lSource, lRecordId);
    } catch (const std::exception &e) {
        lCall.ErrorText(ZulErrorText(e));
    }
    logDocumentEnd(lCall, lEnd, id);
    lCall.Session.Journal().Clear();
    lCall.Session.Document().ReleaseLock();
}

// The end of a document by lClosed, the answer of its close. A close the printer refused
// fails the document; one whose answer was lost is settled by the printer's document count:
// printed, failed, or Unknown ("+ERR#" and the reason) when the count does not tell yet.
TDocumentEnd documentEnd(TZulCommandCall &lCall, bool lClosed)
{
    TDocumentEnd end;
    if (lClosed) {
        lCall.Ok();
        return end;
    }
    TZulFiscalPrinter &printer = printerOf(lCall);
    end.ErrorCode = printer.LastErrorCode();
    end.ErrorText = printer.LastErrorStr();
    const TZulCloseOutcome closed = printer.CheckClose();
    if (closed == TZulCloseOutcome::Printed) {
        lCall.Ok();
        TDocumentEnd printed;
        printed.CountPrinted = true;
        return printed;
    }
    end.Status = ZulDocumentStatus::Failed;
    if (closed == TZulCloseOutcome::Unknown || closed == TZulCloseOutcome::NoCount) {
        end.Status = ZulDocumentStatus::Unknown;
        end.ErrorText = ZulDocumentError::UnknownText + QStringLiteral(" (") + end.ErrorText + QLatin1Char(')');
        end.ErrorCode = ZulDocumentError::CloseUnanswered;
        if (closed == TZulCloseOutcome::NoCount)
            end.CountBefore = printer.NotedDocumentCount();
    }
    lCall.ErrorText(end.ErrorText);
    return end;
}

// ---- Document start ------------------------------------------------------------------------

// The running total starts at 0; the printer's status is asked first and a failure answered,
// then the document takes the printer's transaction lock (a failed status has said why the
// lock failed) and lStart opens it. True when the script must stop.
template <typename TStart>
bool startDocument(TZulCommandCall &lCall, bool lInvoice, TStart lStart)
{
    if (refusedBusy(lCall))
        return true;
    TZulFiscalPrinter &printer = printerOf(lCall);
    TZulCommandDocument &document = lCall.Session.Document();
    document.setTotal(0);
    document.setCountPrinted(false);
    int32_t code = 0;
    const bool ready = printer.DeviceStatusCode(code, true);
    if (!ready)
        answerPrinterError(lCall);
    if (!document.TakeLock(lCall.Session.Printer())) {
        if (ready)
            answerPrinterError(lCall);
        return true;
    }
    printer.NoteDocumentCount(lInvoice);
    if (answer(lCall, lStart(printer)))
        return false;
    document.ReleaseLock();
    return true;
}

bool cmdReceipt(TZulCommandCall &lCall)
{
    TZulCommandDocument &document = lCall.Session.Document();
    document.setVATID(QString());
    return startDocument(lCall, false, [&](TZulFiscalPrinter &lPrinter) {
        document.setVATID(argument(lCall, 1));
        return lPrinter.TransactionStart(argument(lCall, 0), document.VATID());
    });
}

bool cmdInvoice(TZulCommandCall &lCall)
{
    return startDocument(lCall, true, [&](TZulFiscalPrinter &lPrinter) {
        return lPrinter.TransactionStartInvoice(argument(lCall, 0), argument(lCall, 1), argument(lCall, 2),
                                                argument(lCall, 3), argument(lCall, 4), argument(lCall, 5),
                                                argument(lCall, 6), integer(argument(lCall, 7)));
    });
}

// ---- Sale lines ----------------------------------------------------------------------------

struct TSaleLine
{
    QString Name;
    double Price = 1.0;
    double Quantity = 1;
    QString VAT = QStringLiteral("23");
    double Total = 0;
    QString Unit;
    QString PKWiU;
    int32_t Discount = 0;
    QString DiscountName;
    double DiscountPercent = 0;
    double DiscountValue = 0;
    QString Description;
};

// The line of the arguments present, its total after its discount or mark-up, counted as the
// printer counts it. Raises when an amount or the quantity is no number.
TSaleLine saleLine(const TZulCommandCall &lCall)
{
    TSaleLine line;
    line.Name = argument(lCall, 0);
    line.Price = amount(lCall, 1, line.Price);
    line.Quantity = ZulAmountArgument(lCall.Line, 2, 5, line.Quantity);
    line.VAT = argument(lCall, 3, line.VAT);
    line.Unit = argument(lCall, 5);
    line.PKWiU = argument(lCall, 6);
    line.Discount = integer(argument(lCall, 7));
    line.DiscountName = argument(lCall, 8);
    line.DiscountPercent = amount(lCall, 9);
    line.DiscountValue = amount(lCall, 10);
    line.Description = argument(lCall, 11);
    line.Total = round2(line.Price * line.Quantity);
    line.Total = TZulLineAdjustment(line.Discount, line.DiscountPercent, line.DiscountValue).Applied(line.Total);
    return line;
}

// The named values of the line replace what the arguments gave. Raises when an amount or the
// quantity is no number.
void applyNamed(const TZulCommandLine &lLine, TSaleLine &lSale)
{
    const auto text = [&](const char *lName, QString &lValue) {
        if (lLine.HasNamed(QLatin1StringView(lName)))
            lValue = lLine.Named(QLatin1StringView(lName));
    };
    const auto number = [&](const char *lName, double &lValue, int32_t lPlaces) {
        lValue = ZulNamedAmount(lLine, QLatin1StringView(lName), lPlaces, lValue);
    };
    text("name", lSale.Name);
    text("desc", lSale.Description);
    number("price", lSale.Price, 2);
    number("quantity", lSale.Quantity, 5);
    number("total", lSale.Total, 2);
    text("discountname", lSale.DiscountName);
    text("pkwiu", lSale.PKWiU);
    text("vat", lSale.VAT);
}

// A line refused, for missing arguments, an amount that is no number or out of range or by
// the printer, cancels the document and drops its journal.
bool cmdItem(TZulCommandCall &lCall)
{
    if (refusedWithoutDocument(lCall))
        return true;
    if (lCall.Line.ArgumentText.isEmpty()) {
        lCall.Error(6, QStringLiteral("Brak nazwy pozycji (argument 1 polecenia ITEM)"));
        return giveUpDocument(lCall);
    }
    TZulFiscalPrinter &printer = printerOf(lCall);
    TSaleLine line;
    double lineTotal = 0;
    try {
        line = saleLine(lCall);
        lineTotal = line.Total;
        applyNamed(lCall.Line, line);
        checkAmounts({line.Price, line.DiscountPercent, line.DiscountValue, line.Total, lineTotal}, line.Quantity);
    } catch (const std::exception &e) {
        return cancelDocument(lCall, ZulErrorText(e));
    }
    TZulCommandDocument &document = lCall.Session.Document();
    document.setTotal(round2(document.Total() + lineTotal));
    if (printer.TransactionLine(line.Name, line.Quantity, line.Price, line.Total, line.VAT, -1, line.Unit, line.PKWiU,
                                line.Discount, line.DiscountName, line.DiscountPercent, line.DiscountValue,
                                line.Description)) {
        lCall.Ok();
        return false;
    }
    return cancelDocument(lCall, printer.LastErrorStr());
}

// ---- Document end --------------------------------------------------------------------------

// The total is always the running total of the sale lines. With the end flag (the default)
// the document is recorded whatever the printer answered; without it it stays open for the
// lines after it, also when the close's answer was lost and the printer's count shows it
// printed. Without it a close the printer refused or did not print leaves the document open
// and unrecorded, one the count cannot settle is recorded Unknown. A payment that is no number
// or out of range cancels the document.
bool cmdCommit(TZulCommandCall &lCall)
{
    if (refusedWithoutDocument(lCall))
        return true;
    const bool end = !hasArgument(lCall, 3) || argument(lCall, 3) == QLatin1String("1");
    const double total = lCall.Session.Document().Total();
    double cash = 0;
    double card = 0;
    double other = 0;
    double discountValue = 0;
    try {
        cash = amount(lCall, 1);
        card = amount(lCall, 2);
        other = amount(lCall, 5);
        discountValue = amount(lCall, 9);
        checkAmounts({total, cash, card, other, discountValue});
        TZulFiscalAmounts::CheckOtherPayment(other, argument(lCall, 6),
                                             QStringLiteral("polecenie ") + lCall.Line.Name);
    } catch (const std::exception &e) {
        return cancelDocument(lCall, ZulErrorText(e));
    }
    const bool closed = printerOf(lCall).TransactionEnd(total, cash, card, other, argument(lCall, 6), end,
                                                        argument(lCall, 7), integer(argument(lCall, 8)), discountValue);
    const TDocumentEnd ended = documentEnd(lCall, closed);
    if (!end && ended.Status == ZulDocumentStatus::Done) {
        lCall.Session.Document().setCountPrinted(ended.CountPrinted);
        return false;
    }
    if (!end && ended.Status == ZulDocumentStatus::Failed)
        return true;
    recordDocument(lCall, ended, lCall.Session.Source(), lCall.Session.RecordId());
    return ended.Status != ZulDocumentStatus::Done;
}

// The lines below a document go only to the session's own: one open, or a receipt closed
// without its end flag that waits for them.
bool cmdLine(TZulCommandCall &lCall)
{
    if (refusedWithoutDocument(lCall))
        return true;
    answer(lCall, printerOf(lCall).LineAfterTransaction(integer(argument(lCall, 0)), argument(lCall, 1)));
    return false;
}

bool cmdEndLines(TZulCommandCall &lCall)
{
    if (refusedWithoutDocument(lCall))
        return true;
    TDocumentEnd ended = documentEnd(lCall, printerOf(lCall).EndLinesAfterTransaction());
    // A close whose answer was lost and which the count showed printed: the log says so now,
    // with the row.
    ended.CountPrinted = ended.CountPrinted || (ended.Status == ZulDocumentStatus::Done &&
                                                lCall.Session.Document().CountPrinted());
    recordDocument(lCall, ended, lCall.Session.Source(), lCall.Session.RecordId());
    return ended.Status != ZulDocumentStatus::Done;
}

// Gives the document up; the printer's cancel lets its lock go.
bool cmdRollback(TZulCommandCall &lCall)
{
    if (refusedBusy(lCall))
        return false;
    lCall.Session.Journal().Clear();
    answer(lCall, printerOf(lCall).TransactionCancel());
    lCall.Session.Document().ReleaseLock();
    return false;
}

bool cmdReceiptCopy(TZulCommandCall &lCall)
{
    if (!refusedBusy(lCall))
        answer(lCall, printerOf(lCall).ReceiptCopy(false));
    return false;
}

// ---- Non-fiscal forms ----------------------------------------------------------------------

bool cmdFormPrint(TZulCommandCall &lCall)
{
    if (!refusedInTransaction(lCall))
        answer(lCall, printerOf(lCall).FormPrint(argument(lCall, 0), integer(argument(lCall, 1))));
    return false;
}

bool cmdFormStart(TZulCommandCall &lCall)
{
    if (!refusedInTransaction(lCall))
        answer(lCall, printerOf(lCall).FormStart(integer(argument(lCall, 0, QStringLiteral("-1"))),
                                                 integer(argument(lCall, 1))));
    return false;
}

// The line's text may carry control bytes written "{ESC}" and the like; it goes through the
// printer's single-byte code page, so characters that page cannot hold do not survive.
bool cmdFormLine(TZulCommandCall &lCall)
{
    if (refusedInTransaction(lCall))
        return false;
    const QByteArray bytes =
        ZulDecodeBraceEscapes(TZulCodePages::Encode(lCall.Line.ArgumentText, TZulCodePage::Windows1250));
    QStringList parts = TZulCodePages::Decode(bytes, TZulCodePage::Windows1250).split(QLatin1Char('#'));
    if (parts.size() > 1 && parts.last().isEmpty())
        parts.removeLast();
    answer(lCall, printerOf(lCall).FormLine(parts.value(0), integer(parts.value(1, QStringLiteral("-1"))),
                                            integer(parts.value(2, QStringLiteral("0")))));
    return false;
}

bool cmdFormEnd(TZulCommandCall &lCall)
{
    if (!refusedInTransaction(lCall))
        answer(lCall, printerOf(lCall).FormEnd(integer(argument(lCall, 0, QStringLiteral("-1")))));
    return false;
}

constexpr auto kConnected = TZulCommandGuard::ConnectedPrinter;

const TZulCommandEntry kCommands[] = {
    {"RECEIPT", kConnected, &cmdReceipt, "starts a receipt: bar code, buyer tax number", false, false, true},
    {"START", kConnected, &cmdReceipt, "starts a receipt, as RECEIPT", false, false, true},
    {"INVOICE", kConnected, &cmdInvoice,
     "starts an invoice: number, buyer tax number, address, payment term, payment form, buyer, seller, type",
     false, true},
    {"ITEM", kConnected, &cmdItem,
     "a sale line: name, price, quantity, VAT, total, unit, PKWiU, discount, discount name, percent, value, "
     "description"},
    {"COMMIT", kConnected, &cmdCommit,
     "ends the document and records it: total, cash, card, end flag, -, other payment, its name, discount name, "
     "type, value"},
    {"END", kConnected, &cmdCommit, "ends the document, as COMMIT"},
    {"ROLLBACK", kConnected, &cmdRollback, "cancels the document"},
    {"CANCEL", kConnected, &cmdRollback, "cancels the document, as ROLLBACK"},
    {"LINE", kConnected, &cmdLine, "a line after the document: line id, text"},
    {"ENDLINES", kConnected, &cmdEndLines, "ends the lines after the document and records it"},
    {"RECEIPTCOPY", kConnected, &cmdReceiptCopy, "prints a copy of the last receipt"},
    {"FORMPRINT", kConnected, &cmdFormPrint, "prints a non-fiscal text: text, wrap"},
    {"FORMSTART", kConnected, &cmdFormStart, "starts a non-fiscal form: form number, header"},
    {"FORMLINE", kConnected, &cmdFormLine, "prints a line of a non-fiscal form: text, form number, line number"},
    {"FORMEND", kConnected, &cmdFormEnd, "ends a non-fiscal form: form number"},
};

} // namespace

std::span<const TZulCommandEntry> ZulReceiptCommands()
{
    return kCommands;
}
