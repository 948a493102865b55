// The Thermal driver's documents: status 23, receipt and invoice start, sale lines, the three
// closing commands, lines after the receipt, the item check and the document numbers.
#include "devices/fiscal/thermal/ZulFiscalPrinterThermal.h"

#include "core/ZulError.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "devices/fiscal/front/ZulPaymentSplit.h"
#include "devices/fiscal/thermal/ZulThermalFrame.h"

#include <algorithm>

namespace {

using Frame = TZulThermalFrame;
using Utils = TZulFiscalPrinterUtils;

constexpr QChar CR = QLatin1Char('\r');
constexpr uint8_t TransactionBit = 0x02;
constexpr int32_t UnknownItemState = 255;

const char RateText[] = "Drukarka nie obsługuje tej stawki VAT: ";

QString amount(double lValue)
{
    return Utils::CorrectD2S(lValue, 0);
}

bool digitsOnly(const QString &lText)
{
    return !lText.isEmpty() && std::all_of(lText.begin(), lText.end(), [](QChar c) { return c.isDigit(); });
}

// The quantity with up to five decimals, trailing zeros dropped; with a unit, "2. kg".
QString quantityText(double lQuantity, const QString &lUnit)
{
    QString text = QString::number(lQuantity, 'f', 5);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    if (lUnit.isEmpty())
        return text;
    if (!text.contains(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text + QLatin1Char(' ') + lUnit;
}

} // namespace

void TZulThermalState23::Read(const QString &lData)
{
    const QStringList pieces = lData.split(QLatin1Char('/'));
    int rates = 0;
    while (rates < 7 && 1 + rates < pieces.size()) {
        const QString &piece = pieces[1 + rates];
        if (!piece.contains(QLatin1Char('.')) && piece != QLatin1String("100") && piece != QLatin1String("101"))
            break;
        ++rates;
    }
    PAR_NUM = 0;
    TOT.fill(0);
    CACH = 0;
    SERIAL.clear();
    const auto piece = [&pieces](qsizetype lIndex) { return lIndex < pieces.size() ? pieces[lIndex] : QString(); };
    const int count = std::max(rates, 1);
    for (int rate = 0; rate < count; ++rate)
        PTU[rate] = Utils::StrToIntD(piece(1 + rate), 0);
    PAR_NUM = Utils::StrToIntD(piece(1 + count), 0);
    for (int rate = 0; rate < count; ++rate)
        TOT[rate] = Utils::StrToFloatD(piece(2 + count + rate));
    CACH = Utils::StrToFloatD(piece(2 + 2 * count));
    SERIAL = piece(3 + 2 * count);
}

bool TZulFiscalPrinterThermal::loadState23()
{
    try {
        fStan23.Read(ask(QStringLiteral("23#s")));
        return true;
    } catch (const ZulError &) {
        return false;
    }
}

void TZulFiscalPrinterThermal::readState23()
{
    if (!loadState23())
        raise();
}

void TZulFiscalPrinterThermal::ensureState23()
{
    if (fStan23.PTU[0] == 0 && !loadState23())
        raiseStartError();
}

QString TZulFiscalPrinterThermal::rateLetter(const QString &lVAT, bool lLettersToo) const
{
    const QString vat = lVAT.trimmed().toLower();
    if (lLettersToo) {
        for (int slot = 0; slot < 7; ++slot) {
            const QString letter = QChar(u'a' + slot);
            if (vat == letter || vat == QStringLiteral("ptu") + letter)
                return letter.toUpper();
        }
    }
    const int32_t rate = vat.startsWith(QLatin1String("zw")) ? 100 : Utils::StrToIntD(vat, lLettersToo ? -100 : 0);
    for (int slot = 0; slot < 7; ++slot)
        if (fStan23.PTU[slot] == rate)
            return QChar(u'A' + slot);
    return {};
}

bool TZulFiscalPrinterThermal::TransactionStart(const QString &lBarCode, const QString &lVATID)
{
    fLastDocumentType = 0;
    ensureState23();
    fLP = 1;
    QString code = Frame::Field(lBarCode);
    if (!code.isEmpty() && !code.startsWith(QLatin1Char('#'))) {
        code = code.rightJustified(3, QLatin1Char('0'));
        if (digitsOnly(code))
            code = code.left(30);
        else if (code.size() > 13)
            code.clear();
        if (!code.isEmpty())
            code = QStringLiteral("##") + code + QLatin1Char('#');
    }
    const QString body = code.isEmpty() ? QStringLiteral("0$h")
                                        : QStringLiteral("0;3$h") + code + CR + QLatin1Char('A') + CR +
                                              QLatin1Char('B') + CR;
    (void)send(body, TZulThermalTransport::Expect::Nothing, true, true);
    raiseStartError();
    fVATID = lVATID;
    if (!lVATID.isEmpty() && fPrintVATID && !fPrintVATIDLine) {
        const QString id = Frame::Field(lVATID.left(20)) + CR;
        (void)send(fThermalMode == Family::Posnet ? QStringLiteral("1$N") + id : QStringLiteral("100;1$z") + id,
                   TZulThermalTransport::Expect::Nothing, true, true);
    }
    return true;
}

bool TZulFiscalPrinterThermal::TransactionStartInvoice(const QString &lInvoiceNumber, const QString &lVATID,
                                                       const QString &lBuyerAddress, const QString &lPaymentTerm,
                                                       const QString &lPaymentForm, const QString &lBuyer,
                                                       const QString &lSeller, int32_t)
{
    fLastDocumentType = 1;
    ensureState23();
    fLP = 1;
    const QStringList address = lBuyerAddress.trimmed().left(120).split(QLatin1Char('|'));
    QString body = QStringLiteral("1;0;1;0;0;0;0;0;0;$h") + Frame::Field(lInvoiceNumber.left(15)) + CR;
    for (int line = 0; line < 3; ++line)
        body += Frame::Field(line < address.size() ? address[line].trimmed() : QString()) + CR;
    body += Frame::Field(lVATID.left(20)) + CR + Frame::Field(lPaymentTerm.left(16)) + CR +
            Frame::Field(lPaymentForm.left(20)) + CR;
    if (!lSeller.isEmpty())
        body += Frame::Field(lSeller.left(26)) + CR;
    else if (!lBuyer.isEmpty())
        body += Frame::Field(lBuyer) + CR;
    (void)send(body, TZulThermalTransport::Expect::Nothing, true, true);
    raiseStartError();
    return true;
}

bool TZulFiscalPrinterThermal::TransactionCancel()
{
    if (statusByte(TZulThermalFrame::ENQ) & TransactionBit)
        run(QStringLiteral("0;0;0$e"));
    return true;
}

bool TZulFiscalPrinterThermal::TransactionLine(const QString &lName, double lQuantity, double lPrice, double,
                                               const QString &lVAT, int32_t LP, const QString &lUnit,
                                               const QString &, int32_t lDiscount, const QString &lDiscountName,
                                               double lDiscountValueProc, double lDiscountValue,
                                               const QString &lDesc)
{
    const int32_t number = LP == -1 ? fLP : LP;
    ++fLP;
    const QString letter = rateLetter(lVAT, true);
    if (letter.isEmpty())
        throw ZulError(QString::fromUtf8(RateText) + lVAT);
    const QString name = Frame::Field(lName).left(fMaxLenProductName);
    const QString unit = Frame::Field(lUnit).left(4);
    const QString discountName = fThermalMode == Family::Posnet ? Frame::Field(lDiscountName).left(20) : QString();
    const QString desc = fThermalMode == Family::Posnet ? Frame::Field(lDesc).left(35) : QString();

    int kind = 0;
    if (lDiscount == 1 || lDiscount == 2) {
        if (lDiscountValue > 0)
            kind = lDiscount == 1 ? 1 : 3;
        else if (lDiscountValueProc > 0)
            kind = lDiscount == 1 ? 2 : 4;
    }
    const double discount = lDiscountValue > 0 ? lDiscountValue : lDiscountValueProc;
    const QString head = QString::number(number & 0xFF);
    const QString values = name + CR + quantityText(lQuantity, unit) + CR + letter + QLatin1Char('/') +
                           amount(lPrice) + QLatin1Char('/') + amount(lPrice * lQuantity) + QLatin1Char('/');
    QString body;
    if (fThermalMode == Family::Posnet && (kind != 0 || !desc.isEmpty())) {
        QString flags;
        QString tail;
        if (!discountName.isEmpty() && !desc.isEmpty()) {
            flags = QStringLiteral(";16;1");
            tail = discountName + CR + desc;
        } else if (!discountName.isEmpty()) {
            tail = discountName;
        } else if (!desc.isEmpty()) {
            flags = QStringLiteral(";0;1");
            tail = desc;
        }
        body = head + QLatin1Char(';') + QString::number(kind) + flags + QStringLiteral("$l") + values +
               amount(discount) + QLatin1Char('/') + tail;
    } else if (kind != 0) {
        body = head + QLatin1Char(';') + QString::number(kind) + QStringLiteral("$l") + values + amount(discount) +
               QLatin1Char('/');
    } else {
        body = head + QStringLiteral("$l") + values;
    }
    run(body);
    return true;
}

bool TZulFiscalPrinterThermal::InTransaction()
{
    return (statusByte(TZulThermalFrame::ENQ) & TransactionBit) != 0;
}

bool TZulFiscalPrinterThermal::InvoiceComments(const QString &)
{
    return fLastDocumentType == 1;
}

bool TZulFiscalPrinterThermal::TransactionEnd(double lTotal, double lPayG, double lPayC, double lPayO,
                                              const QString &lPayOName, bool lEndTransaction, const QString &,
                                              double lDiscountProc, double lDiscountValue)
{
    const TZulPaymentSplit split(lTotal, lPayG, lPayC, lPayO, lDiscountProc, lDiscountValue);
    run(closeBody(split, lPayOName, lEndTransaction, lDiscountProc, lDiscountValue));
    return true;
}

QString TZulFiscalPrinterThermal::closeBody(const TZulPaymentSplit &lSplit, const QString &lOtherName, bool lEnd,
                                            double lDiscountProc, double lDiscountValue) const
{
    const auto money = [](int64_t lHundredths) { return amount(TZulPaymentSplit::Amount(lHundredths)); };
    const QString end = lEnd ? QStringLiteral("0") : QStringLiteral("3");
    const QString cashFlag = lSplit.Cash() > 0 ? QStringLiteral("1") : QStringLiteral("0");
    if (lSplit.Other() <= 0 && lEnd && lSplit.Card() <= 0) {
        const int pr = lDiscountValue > 0 ? 3 : lDiscountProc > 0 ? 1 : 0;
        QString terminal = fTerminalCode.left(3);
        if (terminal.isEmpty() && fThermalMode == Family::Innova)
            terminal = QStringLiteral("000");
        QString body = QStringLiteral("1;0;0;") + end + QLatin1Char(';') + QString::number(pr) + QStringLiteral("$e") +
                       Frame::Field(terminal) + CR + money(lSplit.Cash()) + QLatin1Char('/') +
                       money(lSplit.Total()) + QLatin1Char('/');
        if (pr != 0)
            body += amount(pr == 3 ? lDiscountValue : lDiscountProc) + QLatin1Char('/');
        return body;
    }
    const int pr = lDiscountProc > 0 ? 1 : lDiscountValue > 0 ? 3 : 0;
    const int64_t change = std::max<int64_t>(0, lSplit.Change());
    if (lSplit.Other() <= 0 && lEnd) {
        const QString discount = pr == 1   ? amount(lDiscountProc / 100)
                                 : pr == 3 ? amount(lDiscountValue)
                                           : QStringLiteral("0.0");
        return QStringLiteral("0;") + end + QStringLiteral(";0;") + QString::number(pr) + QLatin1Char(';') + cashFlag +
               QLatin1Char(';') + (lSplit.Card() > 0 ? QStringLiteral("1") : QStringLiteral("0")) +
               QStringLiteral(";0;0;0;0;0$x") + QString(6, CR) + QStringLiteral("Platnicza") + CR +
               QStringLiteral("Czek") + CR + QStringLiteral("Bon") + CR + money(lSplit.Total()) + QLatin1Char('/') +
               discount + QLatin1Char('/') + money(lSplit.Cash()) + QLatin1Char('/') + money(lSplit.Card()) +
               QLatin1Char('/') + amount(0) + QLatin1Char('/') + amount(0) + QStringLiteral("/0.0/0.0/") +
               money(change) + QLatin1Char('/');
    }
    QStringList types;
    QStringList names;
    QStringList amounts;
    if (lSplit.Card() > 0) {
        types << QStringLiteral("1");
        names << QStringLiteral("Platnicza");
        amounts << money(lSplit.Card());
    }
    if (lSplit.Other() > 0) {
        types << QStringLiteral("4");
        names << (lOtherName.isEmpty() ? QStringLiteral("PRZELEW") : Frame::Field(lOtherName));
        amounts << money(lSplit.Other());
    }
    const QString discount = pr == 3   ? amount(lDiscountValue)
                             : pr == 1 ? amount(lDiscountProc)
                                       : QStringLiteral("0.0");
    QString body = QStringLiteral("0;") + end + QStringLiteral(";0;0;") + QString::number(pr) +
                   QStringLiteral(";0;0;0;") + QString::number(types.size()) + QStringLiteral(";0;") + cashFlag +
                   QLatin1Char(';') + types.join(QLatin1Char(';')) + QStringLiteral("$y") + QString(3, CR);
    for (const QString &name : names)
        body += name + CR;
    body += money(lSplit.Total()) + QLatin1Char('/') + money(change > 0 ? change : lSplit.Cash()) + QLatin1Char('/') +
            discount + QLatin1Char('/') + money(lSplit.Cash()) + QLatin1Char('/');
    for (const QString &value : amounts)
        body += value + QLatin1Char('/');
    return body + money(change) + QLatin1Char('/');
}

bool TZulFiscalPrinterThermal::LineAfterTransaction(int32_t lID, const QString &lLine)
{
    int32_t type = lID;
    QString line = lLine;
    if ((type == 0 || type == 1 || type == 2) && !digitsOnly(line))
        type = 25;
    if (line.startsWith(QLatin1String("[DBLHEIGHT]"), Qt::CaseInsensitive))
        line = line.mid(11).trimmed();
    if (type == 25 && !digitsOnly(line))
        type = 33;
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    line = Frame::Field(line);
    while (line.contains(QStringLiteral("  ")))
        line.replace(QStringLiteral("  "), QStringLiteral(" "));
    line = line.trimmed().left(25);
    run(QStringLiteral("20;") + QString::number(type) + QStringLiteral("$z") + line + CR);
    return true;
}

bool TZulFiscalPrinterThermal::EndLinesAfterTransaction()
{
    run(QStringLiteral("28;0$z"));
    return true;
}

bool TZulFiscalPrinterThermal::CheckTransactionItem(const QString &lName, const QString &lVAT, bool &lIsLocked)
{
    const QString letter = rateLetter(lVAT, false);
    if (letter.isEmpty())
        throw ZulError(QString::fromUtf8(RateText) + lVAT);
    const QString reply = ask(QStringLiteral("$g") + Frame::Field(lName).left(40) + CR + letter + QLatin1Char('/'));
    const int32_t state = Utils::StrToIntD(reply.section(QLatin1Char('/'), 0, 0), UnknownItemState);
    lIsLocked = state != 1;
    return true;
}

bool TZulFiscalPrinterThermal::LastDocNumber(int32_t &lNumber, bool lForDay)
{
    (void)statusByte(TZulThermalFrame::ENQ);
    if (lForDay) {
        readState23();
        lNumber = fStan23.PAR_NUM;
        return true;
    }
    lNumber = Utils::StrToIntD(ask(QStringLiteral("50#s")).section(QLatin1Char('/'), 0, 0), 0);
    return true;
}

bool TZulFiscalPrinterThermal::DocumentCount(int32_t &lCount, bool)
{
    return LastDocNumber(lCount, false);
}

bool TZulFiscalPrinterThermal::AnswerLost() const
{
    return fLastErrorCode == TZulThermalTransport::LinkErrorCode;
}

bool TZulFiscalPrinterThermal::LastDocIdn(QString &lNumber)
{
    (void)statusByte(TZulThermalFrame::ENQ);
    readState23();
    (void)statusByte(TZulThermalFrame::ENQ);
    const int32_t last = Utils::StrToIntD(ask(QStringLiteral("50#s")).section(QLatin1Char('/'), 0, 0), 0);
    lNumber = QString::number(fStan23.PAR_NUM) + QLatin1Char('/') + DateToStr(Date()) +
              QLatin1Char('/') + QString::number(last);
    return true;
}
