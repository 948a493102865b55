// The Posnet driver's documents: receipts and invoices with their lines, discounts,
// payments and counters, the numbered non-fiscal forms and the card payment printout.
#include "devices/fiscal/posnet/ZulFiscalPrinterPosnet.h"

#include "core/ZulDateTime.h"
#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalAmounts.h"
#include "devices/fiscal/front/ZulPaymentSplit.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "core/ZulUtils.h"

#include <cmath>
#include <vector>

namespace {

using Utils = TZulFiscalPrinterUtils;

// The reply limits of the document commands.
constexpr int StartLimit = 180;
constexpr int InvoiceStartLimit = 250;
constexpr int LineLimit = 150;
constexpr int DocumentLimit = 200;
constexpr int EndLimit = 999;
constexpr int AfterLimit = 100;
constexpr int FormLimit = 100;

// An invoice's end is printed at length: its answer may take this many read tries.
constexpr int InvoiceEndTries = 10000;
// The counters are asked up to this many times while nothing at all comes back; the sends
// share the read tries of one exchange, so a silent device holds the link no longer than any
// other query does.
constexpr int CounterSends = 10;
constexpr int CounterTries = TZulPosnetTransport::DefaultTries / CounterSends;
constexpr int32_t CounterPauseMs = 50;

constexpr int32_t FreeForm = 200;
constexpr int32_t FreeFormHeader = 11;
constexpr int32_t FreeFormLine = 144;
constexpr int32_t FormLineOfDefault = 206;
constexpr int32_t CardForm = 22;

constexpr int32_t PaymentCash = 0;
constexpr int32_t PaymentCard = 2;
constexpr int32_t PaymentOther = 6;

const QString NoValue = QStringLiteral("@");

QString text(const char *lUtf8)
{
    return QString::fromUtf8(lUtf8);
}

// An amount as the device takes it: held at four decimals, then taken to whole hundredths,
// halves up ("12.30" gives 1230, 0.125 gives 13). An amount out of range raises.
int64_t hundredths(double lValue)
{
    const int64_t tenThousandths = TZulFiscalAmounts::TenThousandths(lValue);
    const int64_t raised = tenThousandths + 50;
    return raised >= 0 ? raised / 100 : -((-raised + 99) / 100);
}

QString amount(int64_t lHundredths)
{
    return QString::number(lHundredths);
}

// The device's own kind of payment a name stands for ("bon" 4 ...), -1 for none. The online
// printers also know a transfer.
int32_t namedPaymentType(const QString &lName, bool lTransfer)
{
    static const struct
    {
        const char *name;
        int32_t type;
        bool onlineOnly;
    } Kinds[] = {{"czek", 3, false}, {"bon", 4, false}, {"kredyt", 5, false}, {"voucher", 7, false},
                 {"przelew", 8, true}};
    for (const auto &kind : Kinds)
        if ((lTransfer || !kind.onlineOnly) && lName.compare(QLatin1String(kind.name), Qt::CaseInsensitive) == 0)
            return kind.type;
    return -1;
}

// The command that marks an online invoice of lType, with its fields; empty for a plain one.
struct InvoiceKind
{
    const char16_t *mnemonic;
    const char *tag;
    const char *procedure; // the margin procedure, or null
};

InvoiceKind invoiceKind(int32_t lType)
{
    switch (lType) {
    case 1: return {u"trfvcashmet", "cm", nullptr};
    case 2: return {u"trfvselfbill", "sb", nullptr};
    case 3: return {u"trfvreverse", "re", nullptr};
    case 4: return {u"trfvtoursrv", "ts", nullptr};
    case 5: return {u"trfvothergoods", "og", "Procedura marży - towary używane"};
    case 6: return {u"trfvothergoods", "og", "Procedura marży - dzieła sztuki"};
    case 7: return {u"trfvothergoods", "og", "Procedura marży - przedmioty kolekcjonerskie i antyki"};
    default: return {nullptr, nullptr, nullptr};
    }
}

// A buyer text for the online invoice commands: "|" starts a new line.
QString buyerLines(QString lText)
{
    return lText.replace(QLatin1Char('|'), QLatin1Char('\n')).remove(QLatin1Char('\r')).left(255);
}

// A line after the document on one printed line: line breaks and doubled blanks become one
// blank.
QString oneLine(QString lLine)
{
    lLine.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    lLine.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    lLine.replace(QStringLiteral("  "), QStringLiteral(" "));
    return lLine.trimmed().left(40);
}

// The ready fields "[<bl1#T#sh2>]" carries, cut out of lText; empty ones are dropped, as
// the device refuses an empty field.
QStringList cutExtraFields(QString &lText)
{
    const qsizetype open = lText.indexOf(QStringLiteral("[<"));
    const qsizetype close = open < 0 ? -1 : lText.indexOf(QStringLiteral(">]"), open + 2);
    if (close < 0)
        return {};
    const QString part = lText.mid(open + 2, close - open - 2).trimmed();
    lText = (lText.left(open) + lText.mid(close + 2)).trimmed();
    QStringList fields;
    for (const QString &field : part.split(QStringLiteral("#T#")))
        if (!field.trimmed().isEmpty())
            fields.append(field.trimmed());
    return fields;
}

} // namespace

// ---- Receipts and invoices ---------------------------------------------------------------

void TZulFiscalPrinterPosnet::ensureVATRates()
{
    if (fVATRates.PTU_A == 0 && !queryVAT())
        throw ZulError(fLastErrorStr);
}

int32_t TZulFiscalPrinterPosnet::vatSlot(const QString &lVAT, int32_t lNoNumberRate) const
{
    static const char *const Letters[] = {"a", "b", "c", "d", "e", "f", "g"};
    const QString vat = lVAT.toLower();
    for (int32_t slot = 0; slot < 7; ++slot)
        if (vat == QLatin1String(Letters[slot]) || vat == QStringLiteral("ptu") + QLatin1String(Letters[slot]))
            return slot;
    int32_t rate = Utils::StrToIntD(vat, lNoNumberRate / 100) * 100;
    if (vat.startsWith(QStringLiteral("zw")))
        rate = 10000;
    const int32_t rates[] = {fVATRates.PTU_A, fVATRates.PTU_B, fVATRates.PTU_C, fVATRates.PTU_D,
                             fVATRates.PTU_E, fVATRates.PTU_F, fVATRates.PTU_G};
    for (int32_t slot = 0; slot < 7; ++slot)
        if (rates[slot] == rate)
            return slot;
    throw ZulError(text("Drukarka nie obsługuje tej stawki VAT: ") + lVAT);
}

bool TZulFiscalPrinterPosnet::TransactionStart(const QString &lBarCode, const QString &lVATID)
{
    fLastDocumentType = 0;
    ensureVATRates();
    TZulPosnetCommand start(u"trinit");
    (void)command(start, StartLimit);
    fInTransaction = 1;
    if (!lBarCode.isEmpty()) {
        TZulPosnetCommand barcode(u"ftrcfg");
        barcode.add("bc", lBarCode.left(30));
        (void)command(barcode, QueryLimit);
    }
    fVATID = lVATID;
    if (!lVATID.isEmpty() && fPrintVATID && !fPrintVATIDLine) {
        TZulPosnetCommand buyer(u"trnipset");
        buyer.add("ni", lVATID.left(20));
        (void)tryCommand(buyer, QueryLimit); // a device without the field still prints the receipt
    }
    return true;
}

bool TZulFiscalPrinterPosnet::TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID,
                                                      const QString &lBuyerAddress, const QString &lPaymentTerm,
                                                      const QString &lPaymentForm, const QString &lBuyer,
                                                      const QString &lSeller, int32_t lInvoiceType)
{
    // An invoice without its buyer could only be printed wrongly; nothing is opened for it.
    if (QString(lBuyerAddress).remove(QLatin1Char('|')).trimmed().isEmpty() ||
        (fModel.invoiceInSteps && lBuyerAddress.section(QLatin1Char('|'), 0, 0).trimmed().isEmpty()))
        throw ZulError(text("Brak danych nabywcy faktury!"));
    fLastDocumentType = 1;
    ensureVATRates();
    if (fModel.invoiceInSteps)
        return startOnlineInvoice(lInvoiceNumber, lVATID, lBuyerAddress, lInvoiceType);

    QString buyer = lBuyerAddress;
    buyer.replace(QLatin1Char('|'), QLatin1Char('\n')).remove(QLatin1Char('\r'));
    buyer = Utils::WordWrap(buyer, 38, QStringLiteral("\r")).left(120);

    TZulPosnetCommand start(u"trfvinit");
    start.add("nb", lInvoiceNumber.left(15))
        .add("ni", lVATID.left(20))
        .add("na", buyer)
        .add("pd", lPaymentTerm.left(16))
        .add("pt", lPaymentForm.left(20));
    if (!lBuyer.isEmpty())
        start.add("sc", lBuyer);
    if (!lSeller.isEmpty())
        start.add("ss", lSeller.left(26));
    (void)command(start, InvoiceStartLimit);
    fInTransaction = 2;
    return true;
}

bool TZulFiscalPrinterPosnet::startOnlineInvoice(const QString &lInvoiceNumber, const QString &lVATID,
                                                 const QString &lBuyerAddress, int32_t lInvoiceType)
{
    TZulPosnetCommand start(u"trfvinit");
    (void)command(start, InvoiceStartLimit);
    fInTransaction = 2;

    // The first part names the buyer, the rest is the address.
    const QString name = lBuyerAddress.section(QLatin1Char('|'), 0, 0);
    const QString address = lBuyerAddress.section(QLatin1Char('|'), 1);
    TZulPosnetCommand buyer(u"trfvbuyer");
    buyer.add("na", buyerLines(name))
        .add("ni", lVATID.isEmpty() ? QStringLiteral(" ") : lVATID)
        .add("sc", u"0");
    if (!address.isEmpty())
        buyer.add("ad", buyerLines(address));
    TZulPosnetCommand number(u"trfvnumber");
    number.add("nb", lInvoiceNumber.left(40)).add("sc", u"0");
    for (TZulPosnetCommand *step : {&buyer, &number}) {
        const TZulPosnetOutcome outcome = tryCommand(*step, InvoiceStartLimit);
        if (!outcome.ok())
            cancelAndRaise(outcome);
    }
    const InvoiceKind kind = invoiceKind(lInvoiceType);
    if (kind.mnemonic) {
        TZulPosnetCommand mark(kind.mnemonic);
        mark.add(kind.tag, u"1").add("sc", u"0");
        if (kind.procedure)
            mark.add("gd", text(kind.procedure));
        const TZulPosnetOutcome outcome = tryCommand(mark, InvoiceStartLimit);
        if (!outcome.ok())
            cancelAndRaise(outcome);
    }
    return true;
}

bool TZulFiscalPrinterPosnet::TransactionLine(const QString &lName, double lQuantity, double lPrice, double,
                                              const QString &lVAT, int32_t, const QString &lUnit,
                                              const QString &lPKWiU, int32_t lDiscount, const QString &lDiscountName,
                                              double lDiscountValueProc, double lDiscountValue, const QString &lDesc)
{
    const int32_t slot = vatSlot(lVAT, -10000);
    const QString unit = lUnit.isEmpty() ? QStringLiteral("szt.") : lUnit;

    TZulPosnetCommand line(u"trline");
    line.add("na", lName.left(fMaxLenProductName))
        .add("vt", QString::number(slot))
        .add("pr", amount(hundredths(lPrice)))
        .add("il", Utils::FloatToStrD(TZulFiscalAmounts::CheckedQuantity(lQuantity), 5, true));
    if (unit != NoValue)
        line.add("jm", unit.left(4));
    if (lDesc != NoValue)
        line.add("op", lDesc.left(50));
    if (fInTransaction == 2 && !lPKWiU.isEmpty() && lPKWiU != NoValue)
        line.add("np", lPKWiU.left(34));
    if (lDiscount == 1 || lDiscount == 2) {
        line.add("rd", lDiscount == 1 ? u"1" : u"0");
        if (!lDiscountName.isEmpty() && lDiscountName != NoValue)
            line.add("rn", lDiscountName.left(25));
        if (lDiscountValueProc > 0)
            line.add("rp", QString::number(
                               static_cast<int64_t>(std::nearbyint(TZulFiscalAmounts::Checked(lDiscountValueProc) * 100))));
        if (lDiscountValue > 0)
            line.add("rw", amount(hundredths(lDiscountValue)));
    }
    const TZulPosnetOutcome outcome = tryCommand(line, LineLimit);
    if (!outcome.ok()) {
        if (fModel.cancelsRefusedLine)
            cancelAndRaise(outcome); // an online printer keeps no half-built document
        raise(outcome);
    }
    return true;
}

bool TZulFiscalPrinterPosnet::InTransaction()
{
    TZulPosnetCommand state(u"scomm");
    const TZulPosnetOutcome outcome = tryCommand(state, QueryLimit);
    return outcome.ok() && outcome.reply.mnemonic() == QLatin1String("scomm") &&
           Utils::StrToIntD(outcome.reply.resultParam(u"ts"), 0) > 0;
}

bool TZulFiscalPrinterPosnet::InvoiceComments(const QString &lComments)
{
    if (fInTransaction != 2)
        return false;
    TZulPosnetCommand comment(u"trfvcomment");
    comment.add("nc", QString(lComments).remove(QLatin1Char('\r')).left(240));
    (void)command(comment, DocumentLimit);
    return true;
}

void TZulFiscalPrinterPosnet::payment(int32_t lType, int64_t lHundredths, const QString &lName, bool lChange)
{
    // A payment named after one of the device's kinds goes as that kind, whatever it was
    // given as (a card payment named "Bon" is a voucher).
    const int32_t named = namedPaymentType(lName, fModel.transferPayment);
    TZulPosnetCommand pay(u"trpayment");
    pay.add("ty", QString::number(named >= 0 ? named : lType)).add("wa", amount(lHundredths));
    if (named >= 0)
        pay.add("na", QString());
    else if (lName != NoValue)
        pay.add("na", lName.left(25));
    pay.add("re", lChange ? u"1" : u"0");
    const TZulPosnetOutcome outcome = tryCommand(pay, DocumentLimit);
    if (!outcome.ok())
        cancelAndRaise(outcome);
}

bool TZulFiscalPrinterPosnet::TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO,
                                             const QString &lPayOName, bool lEndTransaction,
                                             const QString &lDiscountName, double lDiscountProc,
                                             double lDiscountValue)
{
    TZulFiscalAmounts::CheckAll({lTotal, lPayG, lPayC, lPayO, lDiscountProc, lDiscountValue});
    const bool receipt = fInTransaction == 1;
    // Payments without cash go as given, and the device refuses a receipt they do not cover.
    const TZulPaymentSplit split(lTotal, lPayG, lPayC, lPayO, lDiscountProc, lDiscountValue);
    const int64_t total = split.Due();
    const int64_t cash = split.Cash();
    const int64_t card = split.Card();
    const int64_t other = split.Other();
    const int64_t paid = split.Paid();

    if (lDiscountProc > 0 || lDiscountValue > 0) {
        TZulPosnetCommand discount(u"trdiscntbill");
        discount.add("na", lDiscountName).add("rd", u"1");
        if (lDiscountProc > 0)
            discount.add("rp", amount(hundredths(lDiscountProc)));
        if (lDiscountValue > 0)
            discount.add("rw", amount(hundredths(lDiscountValue)));
        (void)command(discount, DocumentLimit);
    }

    if (receipt) {
        if (card > 0) {
            const bool ownName = other <= 0 && !lPayOName.isEmpty();
            payment(PaymentCard, card, ownName ? lPayOName : QStringLiteral("Platnicza"), false);
        }
        if (cash > 0)
            payment(PaymentCash, cash, NoValue, false);
        if (other > 0 && lPayOName != NoValue)
            payment(PaymentOther, other, lPayOName.isEmpty() ? QStringLiteral("Inna") : lPayOName, false);
        if (lPayOName != NoValue && paid > total)
            payment(PaymentCash, paid - total, NoValue, true);
    }

    TZulPosnetCommand end(u"trend");
    end.add("to", amount(total));
    if (receipt) {
        end.add("fp", amount(paid));
        if (paid >= total)
            end.add("re", amount(paid - total));
        end.add("fe", lEndTransaction ? u"1" : u"0");
    }
    const TZulPosnetOutcome outcome =
        tryCommand(end, EndLimit, fLastDocumentType == 1 ? InvoiceEndTries : TZulPosnetTransport::DefaultTries);
    if (!outcome.ok())
        cancelAndRaise(outcome);
    if (lEndTransaction)
        fInTransaction = 0;
    return true;
}

bool TZulFiscalPrinterPosnet::LineAfterTransaction(int32_t lID, const QString &lLine)
{
    static const QString DoubleHeight = QStringLiteral("[DBLHEIGHT]");
    QString line = lLine;
    const bool doubleHeight = line.left(DoubleHeight.size()).toUpper() == DoubleHeight;
    if (doubleHeight)
        line = line.mid(DoubleHeight.size()).trimmed();
    line = oneLine(line);

    int32_t kind = lID;
    const bool digits = TZulUtils::isDigits(line);
    if ((kind == 0 || kind == 1 || kind == 2) && !digits)
        kind = 25;
    if (kind == 25 && !digits)
        kind = 33;

    TZulPosnetCommand after(u"trftrln");
    after.add("id", QString::number(kind)).add("na", line);
    if (doubleHeight)
        after.add("sh", u"T");
    (void)command(after, AfterLimit);
    return true;
}

bool TZulFiscalPrinterPosnet::EndLinesAfterTransaction()
{
    TZulPosnetCommand end(u"trftrend");
    const TZulPosnetOutcome outcome = tryCommand(end, AfterLimit);
    fInTransaction = 0;
    if (!outcome.ok())
        raise(outcome);
    return true;
}

bool TZulFiscalPrinterPosnet::CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked)
{
    lIsLocked = true;
    TZulPosnetCommand check(u"dbchkplu");
    check.add("vt", QString::number(vatSlot(lVAT, 0))).add("na", lName);
    const TZulPosnetReply reply = command(check, QueryLimit);
    lIsLocked = reply.mnemonic() == QLatin1String("dbchkplu") && Utils::StrToBoolD(reply.resultParam(u"bl"));
    return true;
}

TZulFiscalPrinterPosnet::Counters TZulFiscalPrinterPosnet::readCounters()
{
    TZulPosnetOutcome outcome;
    for (int send = 1;; ++send) {
        TZulPosnetCommand counters(u"scnt");
        outcome = tryCommand(counters, QueryLimit, CounterTries);
        if (!outcome.received.isEmpty() || outcome.code == TZulPosnetTransport::TransportErrorCode ||
            send == CounterSends)
            break;
        Sleep(CounterPauseMs);
    }
    fTransport.flushInput();
    // A document number that was not read is an error, never a number of -1.
    if (outcome.ok() && outcome.reply.mnemonic() != QLatin1String("scnt")) {
        outcome.code = TZulPosnetReply::NoReplyCode;
        outcome.text = TZulPosnetErrors::errorText(outcome.code, TZulPosnetErrorTable::Posnet);
        record(outcome);
    }
    if (!outcome.ok())
        raise(outcome);
    const auto field = [&](QStringView lTag) { return Utils::StrToIntD(outcome.reply.resultParam(lTag), 0); };
    return {field(u"rd"), field(u"hn"), field(u"bn"), field(u"fn")};
}

bool TZulFiscalPrinterPosnet::LastDocNumber(int32_t &lNumber, bool lForDay)
{
    const Counters counters = readCounters();
    lNumber = fLastDocumentType == 1 ? counters.fn : (lForDay ? counters.bn : counters.hn);
    return true;
}

bool TZulFiscalPrinterPosnet::DocumentCount(int32_t &lCount, bool lInvoice)
{
    const Counters counters = readCounters();
    lCount = lInvoice ? counters.fn : counters.hn;
    return true;
}

bool TZulFiscalPrinterPosnet::AnswerLost() const
{
    return fLastErrorCode == TZulPosnetTransport::TransportErrorCode || fLastErrorCode == TZulPosnetReply::NoReplyCode;
}

bool TZulFiscalPrinterPosnet::LastDocIdn(QString &lNumber)
{
    const Counters counters = readCounters();
    lNumber = QString::number(fLastDocumentType == 1 ? counters.fn : counters.bn) + QLatin1Char('/') +
              DateToStr(Date()) + QLatin1Char('/') + QString::number(counters.hn);
    return true;
}

// ---- Non-fiscal forms ----------------------------------------------------------------------

bool TZulFiscalPrinterPosnet::form(TZulPosnetCommand &lCommand)
{
    return tryCommand(lCommand, FormLimit).ok();
}

bool TZulFiscalPrinterPosnet::formLine(int32_t fn, int32_t fl, const QString &lText, const QStringList &lExtra)
{
    TZulPosnetCommand line(u"formline");
    // A line without text goes without its text field: the device refuses an empty one.
    if (!lText.isEmpty())
        line.add("s1", lText);
    line.add("fn", QString::number(fn)).add("fl", QString::number(fl));
    for (const QString &field : lExtra)
        line.add(field.left(2).toLatin1().constData(), field.mid(2));
    return form(line);
}

bool TZulFiscalPrinterPosnet::FormPrint(const QString &S)
{
    QStringList parts;
    TZulUtils::ExplodeStr(parts, S, QStringLiteral("|"), true);
    if (parts.isEmpty())
        return false;
    if (!FormStart(-1, 0))
        return false;
    for (const QString &part : parts)
        if (!formLine(FreeForm, FreeFormLine, part.left(36)))
            break;
    return FormEnd(FreeForm);
}

bool TZulFiscalPrinterPosnet::FormStart(int32_t fn, int32_t fh)
{
    TZulPosnetCommand start(u"formstart");
    start.add("fn", QString::number(fn == -1 ? FreeForm : fn))
        .add("fh", QString::number(fn == -1 ? FreeFormHeader : fh));
    return form(start);
}

bool TZulFiscalPrinterPosnet::FormLine(const QString &s1, int32_t fn, int32_t fl)
{
    QString line = s1;
    const QStringList extra = cutExtraFields(line);
    line = fn <= 0 || fModel.shortFormLines ? line.left(36) : line.left(999);
    if (fn == -1)
        return formLine(FreeForm, FormLineOfDefault, line, extra);
    return formLine(fn, fl, line, extra);
}

bool TZulFiscalPrinterPosnet::FormEnd(int32_t fn)
{
    TZulPosnetCommand end(u"formend");
    end.add("fn", QString::number(fn == -1 ? FreeForm : fn));
    return form(end);
}

// ---- The card payment printout -------------------------------------------------------------

bool TZulFiscalPrinterPosnet::CardTransactionPrint(int32_t lTransactionType, int32_t lPrintType,
                                                   const TCardTransactionTexts &T)
{
    const bool refund = lTransactionType == 6;
    const bool type10 = lTransactionType == 10;
    const QString LF = QStringLiteral("\n");
    const auto yes = [](const QString &lFlag) { return lFlag == QLatin1String("1"); };
    const auto no = [](const QString &lFlag) { return lFlag == QLatin1String("0"); };

    int32_t header = refund ? 2 : type10 ? 4 : yes(T.TransactionRefusal) ? 7 : 0;
    if (lPrintType == 2)
        header = 2;

    struct Line
    {
        int32_t fl;
        QString s1;
    };
    std::vector<Line> lines;
    const auto add = [&](bool lWhen, int32_t lLine, const QString &lText = QString()) {
        if (lWhen)
            lines.push_back({lLine, lText});
    };
    add(lPrintType == 0, 29);
    add(lPrintType == 1, 30);
    add(!T.TransactionCash.isEmpty() || !T.TransactionCashier.isEmpty(), 0,
        T.TransactionCash.left(3) + LF + T.TransactionCashier.left(7));
    add(!refund && !T.TransactionNoDocSale.isEmpty(), 1, T.TransactionNoDocSale.left(15));
    add(!T.TransactionTID.isEmpty() || !T.TransactionUID.isEmpty(), 3,
        T.TransactionTID.left(8) + LF + T.TransactionUID.left(16));
    add(!T.TransactionNumber.isEmpty(), 2, T.TransactionNumber.left(15));
    if (!T.TransactionPrice.isEmpty()) {
        if (refund || type10)
            add(true, refund ? 58 : 57, QStringLiteral("PLN") + LF + T.TransactionPrice.left(18));
        else
            add(true, 16, T.TransactionPrice.left(18));
    }
    add(!T.TransactionMID.isEmpty(), 104, T.TransactionMID.left(35));
    const bool card = !T.TransactionNoCard.isEmpty() || !T.TransactionCardValidity.isEmpty();
    add(card, 8, T.TransactionNoCard.left(33));
    add(card, 9,
        T.TransactionNoCard.mid(33, 55) + LF + T.TransactionCardValidity.mid(0, 2) + LF +
            T.TransactionCardValidity.mid(2, 4));
    add(!T.TransactionAID.isEmpty(), 36, T.TransactionAID.left(33));
    add(yes(T.TransactionMasterContactless), 14, QStringLiteral("paypass Contactless"));
    add(yes(T.TransactionVISAContactless), 14, QStringLiteral("Visa payWave"));
    add(!T.TransactionSale.isEmpty() || !T.TransactionSaleCurrency.isEmpty(), refund ? 58 : type10 ? 57 : 31,
        T.TransactionSaleCurrency.left(3) + LF + T.TransactionSale.left(22));
    add(yes(T.TransactionCharge), refund ? 22 : 21);
    add(yes(T.TransactionSignatureNotRequired), 14, QStringLiteral("Podpis niewymagany"));
    add(no(T.TransactionSignatureNotRequired), 25);
    add(no(T.TransactionSignatureNotRequired), 26);
    add(yes(T.TransactionOriginal), 29);
    add(yes(T.TransactionCopy), 30);
    add(yes(T.TransactionPIN), 24);
    add(no(T.TransactionPIN), 14, text("Nieprawidłowy kod PIN"));
    add(yes(T.TransactionRefusal), 14, QStringLiteral("ODMOWA"));
    add(yes(T.TransactionAnnulled), 23);
    add(!T.TransactionCode.isEmpty(), 17, T.TransactionCode.left(16));
    add(!T.TransactionTC.isEmpty(), 37, T.TransactionTC.left(35));
    add(!T.TransactionAAC.isEmpty(), 38, T.TransactionAAC.left(35));
    add(!T.TransactionARQC.isEmpty() || !T.TransactionATC.isEmpty(), 133,
        QStringLiteral("ARQC:") + T.TransactionARQC.left(24) + LF + QStringLiteral("ATC:") + T.TransactionATC.left(6));
    add(!T.TransactionDate.isEmpty(), 130, QStringLiteral("DATA: ") + T.TransactionDate.left(15) + LF);
    add(!T.TransactionTime.isEmpty(), 130, QStringLiteral("GODZINA: ") + T.TransactionTime.left(15) + LF);

    if (!FormStart(CardForm, header))
        return false;
    for (const Line &line : lines)
        if (!formLine(CardForm, line.fl, line.s1))
            return false;
    return FormEnd(CardForm);
}
