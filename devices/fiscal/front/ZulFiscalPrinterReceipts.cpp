// The fiscal-printer front's documents: the transaction lock, the start, lines and end of a
// receipt or invoice, the buyer tax-number lines below it and the document numbers.
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "devices/fiscal/front/ZulFiscalPrinterGuarded.h"
#include "devices/fiscal/front/ZulLineAdjustment.h"

#include <utility>

// ---- Transaction lock --------------------------------------------------------------------------

bool TZulFiscalPrinter::LockTransaction()
{
    if (!fPrinter)
        throw ZulError(noProtocolText());
    const CallScope scope(*this);
    fLastErrorStr.clear();
    try {
        const bool documentOpen = fPrinter->InTransaction();
        if (fLockTransaction || documentOpen)
            fLastErrorStr = LockedText(fLockTransaction, documentOpen);
    } catch (const std::exception &e) {
        fLastErrorStr = ZulErrorText(e);
    }
    if (fLastErrorStr.isEmpty()) {
        int32_t code = 0;
        if (DeviceStatusCode(code, true)) {
            fLockTransaction = true;
            fCountUnanswered = false;
            return true;
        }
    }
    Logs(QStringLiteral("LockTransaction"), false);
    raiseIfError();
    return false;
}

QString TZulFiscalPrinter::LockedText(bool lLocked, bool lDocumentOpen)
{
    return TTL(QStringLiteral("Drukarka fiskalna zablokowana! Trwa wydruk!")) + QStringLiteral(" (") +
           (lLocked ? QStringLiteral("A") : QString()) + (lDocumentOpen ? QStringLiteral("B") : QString()) +
           QLatin1Char(')');
}

bool TZulFiscalPrinter::UnlockTransaction()
{
    fLockTransaction = false;
    return true;
}

// ---- The document under way --------------------------------------------------------------------

bool TZulFiscalPrinter::TransactionStart(const QString &lBarCode, const QString &lVATID)
{
    fDocumentCounted = false;
    return guarded(Check::Connected, QStringLiteral("TransactionStart"),
                   [&](TZulFiscalPrinterBase &p) { return p.TransactionStart(lBarCode, lVATID); });
}

bool TZulFiscalPrinter::TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID,
                                                const QString &lBuyerAddress, const QString &lPaymentTerm,
                                                const QString &lPaymentForm, const QString &lBuyer,
                                                const QString &lSeller, int32_t lInvoiceType)
{
    fDocumentCounted = false;
    return guarded(Check::Connected, QStringLiteral("TransactionStartInvoice"), [&](TZulFiscalPrinterBase &p) {
        return p.TransactionStartInvoice(lInvoiceNumber, lVATID, lBuyerAddress, lPaymentTerm, lPaymentForm, lBuyer,
                                         lSeller, lInvoiceType);
    });
}

bool TZulFiscalPrinter::TransactionCancel()
{
    fDocumentCounted = false;
    return guarded(Check::Connected, QStringLiteral("TransactionCancel"), [this](TZulFiscalPrinterBase &p) {
        const bool result = p.TransactionCancel();
        fLockTransaction = false;
        return result;
    });
}

bool TZulFiscalPrinter::TransactionLine(const QString &lName, double lQuantity, double lPrice, double lTotal,
                                        const QString &lVAT, int32_t LP, const QString &lUnit, const QString &lPKWiU,
                                        int32_t lDiscount, const QString &lDiscountName, double lDiscountValueProc,
                                        double lDiscountValue, const QString &lDesc)
{
    return guarded(Check::FastConnected, QStringLiteral("TransactionLine"), [&](TZulFiscalPrinterBase &) {
        // The line goes out with the one adjustment its document's sum counts, or not at all.
        const TZulLineAdjustment adjustment(lDiscount, lDiscountValueProc, lDiscountValue);
        // Taken of the price times the quantity, as the printer takes it, whatever lTotal a caller
        // gives (some give the line after its adjustment).
        adjustment.CheckFits(TZulUtils::CorrectD2D(lPrice * lQuantity, 2),
                             QStringLiteral("pozycja \"%1\"").arg(lName));
        int32_t code = 0;
        static_cast<void>(DeviceStatusCode(code, true));
        return requirePrinter().TransactionLine(lName, lQuantity, lPrice, lTotal, lVAT, LP, lUnit, lPKWiU,
                                                adjustment.Kind(), lDiscountName, adjustment.Percent(),
                                                adjustment.Value(), lDesc);
    });
}

bool TZulFiscalPrinter::InTransaction()
{
    return guarded(Check::Connected, QString(), [](TZulFiscalPrinterBase &p) { return p.InTransaction(); });
}

bool TZulFiscalPrinter::InvoiceComments(const QString &lComments)
{
    return guarded(Check::Connected, QStringLiteral("InvoiceComments"),
                   [&](TZulFiscalPrinterBase &p) { return p.InvoiceComments(lComments); });
}

bool TZulFiscalPrinter::buyerLinesDue() const
{
    return fPrinter && !fPrinter->VATID().isEmpty() && fPrinter->PrintVATID() && fPrinter->PrintVATIDLine();
}

void TZulFiscalPrinter::printBuyerLines()
{
    const QString vatID = fPrinter ? fPrinter->VATID() : QString();
    const bool emar =
        fPrinterChoice.Driver == TZulFiscalDriver::Thermal && fPrinterChoice.Protocol == QLatin1String("Emar");
    try {
        if (emar) {
            LineAfterTransaction(33, QStringLiteral("NIP Nabywcy:"));
            LineAfterTransaction(25, vatID);
        } else {
            LineAfterTransaction(25, QStringLiteral("NIP Nabywcy: ") + vatID);
        }
    } catch (const ZulError &) {
        // Raised under RaiseError; the line's own log line tells why.
    }
}

bool TZulFiscalPrinter::TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO,
                                       const QString &lPayOName, bool lEndTransaction, const QString &lDiscountName,
                                       int32_t lDiscountType, double lDiscountValue)
{
    const CallScope scope(*this);
    fLastErrorStr.clear();
    fDocumentCounted = false;
    fCloseBeforeLines = false;
    bool result = false;
    bool buyerLinesNow = false;
    try {
        requireConnection(Check::Connected);
        TZulFiscalPrinterBase &printer = requirePrinter();
        fAutoNIPNabywcyEndLines = false;
        bool endTransaction = lEndTransaction;
        if (buyerLinesDue()) {
            if (lEndTransaction) {
                buyerLinesNow = true;
                endTransaction = false;
            } else {
                fAutoNIPNabywcyEndLines = true;
            }
        }
        const bool percent = lDiscountType == 0;
        fCloseBeforeLines = !endTransaction && printer.ClosesBeforeLinesAfter();
        result = printer.TransactionEnd(lTotal, lPayG, lPayC, lPayO, lPayOName, endTransaction, lDiscountName,
                                        percent ? lDiscountValue : 0, percent ? 0 : lDiscountValue);
        fDocumentCounted = result && fCloseBeforeLines;
    } catch (const std::exception &e) {
        fLastErrorStr = ZulErrorText(e);
        result = false;
    }
    if (buyerLinesNow) {
        // The receipt was left open for the buyer line: it is finished only once closed.
        const QString endError = fLastErrorStr;
        printBuyerLines();
        bool closed = false;
        try {
            closed = EndLinesAfterTransaction();
        } catch (const ZulError &) {
            // Raised under RaiseError; its text is in fLastErrorStr.
        }
        if (!result)
            fLastErrorStr = endError;
        else if (closed)
            fLastErrorStr.clear();
        result = result && closed;
    }
    Logs(QStringLiteral("TransactionEnd"), result);
    raiseIfError();
    return result;
}

bool TZulFiscalPrinter::LineAfterTransaction(int32_t lID, const QString &lLine)
{
    return guarded(Check::Connected, QStringLiteral("LineAfterTransaction"),
                   [&](TZulFiscalPrinterBase &p) { return p.LineAfterTransaction(lID, lLine); });
}

bool TZulFiscalPrinter::EndLinesAfterTransaction()
{
    const bool counted = std::exchange(fDocumentCounted, false);
    fCloseBeforeLines = false;
    const bool ended = guarded(Check::Connected, QStringLiteral("EndLines"), [this](TZulFiscalPrinterBase &) {
        if (fAutoNIPNabywcyEndLines) {
            printBuyerLines();
            // A failed buyer line has its own log line; the close answers for itself.
            fLastErrorStr.clear();
        }
        return requirePrinter().EndLinesAfterTransaction();
    });
    // The printer counted the document at its end: a failed end of its lines, in the log line
    // above and in LastErrorStr, leaves it printed. A lost link is made again for its numbers.
    if (!ended && counted && AnswerLost()) {
        const QString endError = fLastErrorStr;
        try {
            static_cast<void>(AutoConnect());
        } catch (const ZulError &) {
        }
        fLastErrorStr = endError;
    }
    return ended || counted;
}

bool TZulFiscalPrinter::CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked)
{
    return guarded(Check::Connected, QStringLiteral("CheckTransactionItem"),
                   [&](TZulFiscalPrinterBase &p) { return p.CheckTransactionItem(lName, lVAT, lIsLocked); });
}

bool TZulFiscalPrinter::ReceiptCopy(bool lB)
{
    return guarded(Check::Connected, QStringLiteral("ReceiptCopy"),
                   [&](TZulFiscalPrinterBase &p) { return p.ReceiptCopy(lB); });
}

bool TZulFiscalPrinter::LastDocNumber(int32_t &lNumber, bool lForDay)
{
    return guarded(Check::Connected, QStringLiteral("LastDocNumber"),
                   [&](TZulFiscalPrinterBase &p) { return p.LastDocNumber(lNumber, lForDay); });
}

bool TZulFiscalPrinter::LastDocIdn(QString &lNumber)
{
    return guarded(Check::Connected, QStringLiteral("LastDocIdn"),
                   [&](TZulFiscalPrinterBase &p) { return p.LastDocIdn(lNumber); });
}
