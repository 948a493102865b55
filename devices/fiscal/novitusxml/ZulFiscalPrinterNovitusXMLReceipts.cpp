// The Novitus XML driver's receipts and invoices: start, lines, payments, the document
// discount, the close with the lines below it (at once or deferred), and document numbers.
#include "devices/fiscal/novitusxml/ZulFiscalPrinterNovitusXML.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "devices/fiscal/front/ZulPaymentSplit.h"

#include <cmath>

namespace {

using Elements = TZulNovitusElements;
using Utils = TZulFiscalPrinterUtils;

constexpr int32_t ExemptRate = 10000;
constexpr int32_t VATSlots = 7;

// Payment kinds of the device.
constexpr int32_t CashPayment = 0;
constexpr int32_t CardPayment = 2;
constexpr int32_t TransferPayment = 6;

int64_t tenThousandths(double lValue)
{
    return TZulFiscalAmounts::TenThousandths(lValue);
}

int64_t inTenThousandths(int64_t lHundredths)
{
    return lHundredths * 100;
}

// A percent in whole hundredths of a percent: 12.345 gives 1235.
int64_t percentHundredths(double lPercent)
{
    return std::llround(TZulFiscalAmounts::Checked(lPercent) * 100);
}

} // namespace

void TZulFiscalPrinterNovitusXML::ensureRates()
{
    if (fVATRates.PTU_A != 0)
        return;
    const TZulNovitusOutcome outcome = readRates();
    if (!outcome.ok())
        raise(outcome);
}

bool TZulFiscalPrinterNovitusXML::TransactionStart(const QString &lBarCode, const QString &lVATID)
{
    fLines.clear();
    fLastDocumentType = 0;
    ensureRates();
    fVATID = lVATID;
    fLastBarCode = lBarCode;
    fLastVATID = lVATID;
    run(Elements::receiptOpen());
    fInTransaction = 1;
    return true;
}

bool TZulFiscalPrinterNovitusXML::TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID,
                                                          const QString &lBuyerAddress, const QString &lPaymentTerm,
                                                          const QString &lPaymentForm, const QString &lBuyer,
                                                          const QString &lSeller, int32_t)
{
    fLines.clear();
    fLastDocumentType = 1;
    ensureRates();
    const TZulNovitusInvoice invoice{lInvoiceNumber, lVATID, lBuyerAddress, lPaymentTerm,
                                     lPaymentForm,   lBuyer, lSeller};
    run(Elements::invoiceOpen(invoice, fMode == 1, Now(), fInvoiceBuyer));
    fInTransaction = 2;
    return true;
}

bool TZulFiscalPrinterNovitusXML::TransactionCancel()
{
    const TZulNovitusOutcome outcome = command(Elements::cancel(fInTransaction == 2));
    fInTransaction = 0;
    fTransport.flushInput();
    if (!outcome.ok())
        raise(outcome);
    return true;
}

int32_t TZulFiscalPrinterNovitusXML::rateSlot(const QString &lVAT) const
{
    const QString vat = lVAT.toLower();
    for (int32_t slot = 0; slot < VATSlots; ++slot) {
        const QString letter(QChar(u'a' + slot));
        if (vat == letter || vat == QLatin1String("ptu") + letter)
            return slot;
    }
    const int32_t wanted = vat.startsWith(QLatin1String("zw")) ? ExemptRate : Utils::StrToIntD(vat, -100) * 100;
    const int32_t rates[VATSlots] = {fVATRates.PTU_A, fVATRates.PTU_B, fVATRates.PTU_C, fVATRates.PTU_D,
                                     fVATRates.PTU_E, fVATRates.PTU_F, fVATRates.PTU_G};
    for (int32_t slot = 0; slot < VATSlots; ++slot)
        if (rates[slot] == wanted)
            return slot;
    return -1;
}

bool TZulFiscalPrinterNovitusXML::TransactionLine(const QString &lName, double lQuantity, double lPrice, double,
                                                  const QString &lVAT, int32_t, const QString &lUnit, const QString &,
                                                  int32_t lDiscount, const QString &lDiscountName,
                                                  double lDiscountValueProc, double lDiscountValue, const QString &)
{
    const int32_t slot = rateSlot(lVAT);
    if (slot < 0)
        throw ZulError(QString::fromUtf8("Drukarka nie obsługuje tej stawki VAT: ") + lVAT);
    TZulNovitusItem item;
    item.name = lName;
    item.rate = slot;
    item.price = tenThousandths(lPrice);
    item.quantity = TZulFiscalAmounts::CheckedQuantity(lQuantity);
    item.unit = lUnit.isEmpty() ? QStringLiteral("szt.") : lUnit;
    item.discountKind = lDiscount;
    item.discountName = lDiscountName;
    item.discountPercent = percentHundredths(lDiscountValueProc);
    item.discountValue = tenThousandths(lDiscountValue);
    run(Elements::itemLine(item, fMaxLenProductName));
    return true;
}

bool TZulFiscalPrinterNovitusXML::InTransaction()
{
    const DeviceState state = readState();
    return state.outcome.ok() && state.document != TZulNovitusDocument::None;
}

bool TZulFiscalPrinterNovitusXML::TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO,
                                                 const QString &lPayOName, bool lEndTransaction,
                                                 const QString &lDiscountName, double lDiscountProc,
                                                 double lDiscountValue)
{
    TZulFiscalAmounts::CheckAll({lTotal, lPayG, lPayC, lPayO, lDiscountProc, lDiscountValue});
    if (!lEndTransaction) {
        fDeferred = {lTotal, lPayG, lPayC, lPayO, lPayOName, lDiscountName, lDiscountProc, lDiscountValue};
        return true;
    }
    const bool invoice = fInTransaction == 2;
    // The percent goes to the device with two decimals; the total is computed from exactly that
    // value, its amount rounded once as the device rounds it, so the device's sum and the close's
    // total agree. A percent wins over a value.
    const int64_t percent = lDiscountProc > 0 ? percentHundredths(lDiscountProc) : 0;
    const int64_t value = percent > 0 ? 0 : tenThousandths(std::max(lDiscountValue, 0.0));
    const TZulPaymentSplit split(lTotal, lPayG, lPayC, lPayO, double(percent) / 100, double(value) / 10000);

    if (fInTransaction == 1) {
        QList<QString> payments;
        if (split.Card() > 0) {
            const bool namedCard = split.Other() <= 0 && !lPayOName.isEmpty();
            payments.append(Elements::paymentAdd(CardPayment, namedCard ? lPayOName : QStringLiteral("Platnicza"),
                                                 inTenThousandths(split.Card())));
        }
        if (split.Cash() > 0)
            payments.append(Elements::paymentAdd(CashPayment, QStringLiteral("@"), inTenThousandths(split.Cash())));
        if (split.Other() > 0 && lPayOName != QLatin1String("@"))
            payments.append(Elements::paymentAdd(TransferPayment,
                                                 lPayOName.isEmpty() ? QStringLiteral("Inna") : lPayOName,
                                                 inTenThousandths(split.Other())));
        for (const QString &payment : payments) {
            const TZulNovitusOutcome outcome = command(payment);
            if (!outcome.ok())
                cancelAndRaise(outcome, invoice);
        }
    }

    const TZulNovitusOutcome discount = command(Elements::documentDiscount(lDiscountName, percent, value));
    if (!discount.ok())
        cancelAndRaise(discount, invoice);
    const QString lines = Elements::afterLines(fLines);
    const int64_t closeTotal = inTenThousandths(split.Due());
    const QString close = invoice ? Elements::invoiceClose(fMode == 1, fInvoiceBuyer, closeTotal, lines)
                                  : Elements::receiptClose(fLastVATID, fLastBarCode, closeTotal, lines);
    const TZulNovitusOutcome closed = command(close);
    fLines.clear();
    fInTransaction = 0;
    if (!closed.ok())
        cancelAndRaise(closed, invoice);
    return true;
}

void TZulFiscalPrinterNovitusXML::cancelAndRaise(const TZulNovitusOutcome &lFailure, bool lInvoice)
{
    (void)command(Elements::cancel(lInvoice));
    fInTransaction = 0;
    fTransport.flushInput();
    record(lFailure);
    raise(lFailure);
}

bool TZulFiscalPrinterNovitusXML::LineAfterTransaction(int32_t lID, const QString &lLine)
{
    fLines.append({lID, lLine});
    return true;
}

bool TZulFiscalPrinterNovitusXML::EndLinesAfterTransaction()
{
    const DeferredEnd end = fDeferred;
    const bool result = TransactionEnd(end.total, end.cash, end.card, end.other, end.otherName, true,
                                       end.discountName, end.discountPercent, end.discountValue);
    fInTransaction = 0;
    return result;
}

TZulNovitusDeviceInfo TZulFiscalPrinterNovitusXML::readDeviceInfo()
{
    const TZulNovitusOutcome outcome = query(Elements::DeviceInfoQuery(), u"informacja");
    fTransport.flushInput();
    if (!outcome.ok())
        raise(outcome);
    return Elements::deviceInfo(*outcome.answer);
}

bool TZulFiscalPrinterNovitusXML::LastDocNumber(int32_t &lNumber, bool lForDay)
{
    const TZulNovitusDeviceInfo info = readDeviceInfo();
    if (fLastDocumentType == 1)
        lNumber = info.lastInvoice;
    else
        lNumber = lForDay ? info.lastReceipt : info.receiptCount;
    return true;
}

bool TZulFiscalPrinterNovitusXML::DocumentCount(int32_t &lCount, bool lInvoice)
{
    const TZulNovitusDeviceInfo info = readDeviceInfo();
    lCount = lInvoice ? info.lastInvoice : info.receiptCount;
    return true;
}

bool TZulFiscalPrinterNovitusXML::AnswerLost() const
{
    return fLastErrorCode == TZulNovitusTransport::LinkErrorCode || fLastErrorCode == TZulNovitusReply::UnreadableCode;
}

bool TZulFiscalPrinterNovitusXML::LastDocIdn(QString &lNumber)
{
    const TZulNovitusDeviceInfo info = readDeviceInfo();
    const int32_t number = fLastDocumentType == 1 ? info.lastInvoice : info.lastReceipt;
    lNumber = QString::number(number) + QLatin1Char('/') + DateToStr(Date()) +
              QLatin1Char('/') + QString::number(info.receiptCount);
    return true;
}
