// The Posnet emulator: reading and checking a frame, the command table and the commands.
#include "emulators/ZulFiscalEmulatorPosnet.h"

#include "devices/fiscal/front/ZulLineAdjustment.h"
#include "devices/fiscal/posnet/ZulPosnetFrame.h"
#include "core/ZulUtils.h"

#include <QMap>

#include <cmath>

namespace {

constexpr int32_t kWideRoll = 56;
constexpr int32_t kDiscountOutOfRange = 2601;

double round2(double lValue)
{
    return TZulUtils::CorrectD2D(lValue, 0);
}

// Amounts are compared in grosze, free of the binary fractions' noise.
long long grosze(double lValue)
{
    return std::llround(lValue * 100);
}

bool sameAmount(double lA, double lB)
{
    return grosze(lA) == grosze(lB);
}

// "12,50" for 12.5.
QString amountText(double lValue)
{
    return TZulUtils::CorrectD2S(lValue, 0).replace(QLatin1Char('.'), QLatin1Char(','));
}

// "1,5" for 1.5, "2" for 2.
QString quantityText(double lValue)
{
    return TZulUtils::CleanDDInt(lValue).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString rateText(double lRate)
{
    if (sameAmount(lRate, TZulEmulatorState::kExempt))
        return QStringLiteral("SPRZED.ZW.PTU");
    if (sameAmount(lRate, TZulEmulatorState::kInactive))
        return QStringLiteral("NIEAKTYWNA");
    return amountText(lRate);
}

QString countText(int32_t lValue)
{
    return QString::number(lValue);
}

QString vatLetter(int32_t lIndex)
{
    return lIndex >= 0 && lIndex <= 6 ? QString(QLatin1Char(char('A' + lIndex))) : QString();
}

QString spaces(qsizetype lCount)
{
    return lCount > 0 ? QString(lCount, QLatin1Char(' ')) : QString();
}

double sumOf(const TZulRates &lRates)
{
    double sum = 0;
    for (const double value : lRates)
        sum += value;
    return round2(sum);
}

// The labels of the document's closing lines, by id.
const char *const kFooterLabels[] = {
    "Nr transakcji:", "Punkty:", "Suma punktów:", "Nr rejestracyjny:", "Nazwisko:", "Karta:", "Numer karty:",
    "Ważna do:", "Kasjer:", "Nazw. kasjera:", "Zaliczka:", "Waluta:", "Przelicznik:", "Nr zamówienia:",
    "Nr pracownika:", "Nazw. Pracownika:", "Konto przed tr.:", "Przyznano:", "Wykorzystano:", "Konto po trans.:",
    "Klient stały:", "Voucher:", "Wartość Voucher:", "Zapłata Voucher:", "", "               ",
    "Ilość sprzedanych towarów:", "Numer pracownika:", "Numer klienta:", "Udzielono łącznie rabatów:", "Numer:",
    "Kod:", "Nazwa:", "Opis:", "Liczba:", "Klient:", "Kwota:", "Promocja:", "Info:", "Do faktury:", "Ad.:",
};

// The names of payment types printed when a payment has none.
QString paymentName(const QString &lType)
{
    static const QMap<QString, QString> names = {
        {QStringLiteral("0"), QString::fromUtf8("GOTÓWKA")}, {QStringLiteral("3"), QStringLiteral("CZEK")},
        {QStringLiteral("4"), QStringLiteral("BON")},        {QStringLiteral("5"), QStringLiteral("KREDYT")},
        {QStringLiteral("6"), QStringLiteral("INNA")},       {QStringLiteral("7"), QStringLiteral("VOUCHER")},
        {QStringLiteral("8"), QStringLiteral("Konto klienta")},
    };
    return names.value(lType);
}

} // namespace

struct TZulFiscalEmulatorPosnet::TCommand
{
    const char *Mnemonic;
    const char *Required; // the tags that must be present, in the order they are named when missing
    void (TZulFiscalEmulatorPosnet::*Run)();
};

// In the order the mnemonic is compared.
const TZulFiscalEmulatorPosnet::TCommand TZulFiscalEmulatorPosnet::kCommands[] = {
    {"rtcset", "da", &TZulFiscalEmulatorPosnet::rtcset},
    {"rtcget", "", &TZulFiscalEmulatorPosnet::rtcget},
    {"vatset", "", &TZulFiscalEmulatorPosnet::vatset},
    {"vatget", "", &TZulFiscalEmulatorPosnet::vatget},
    {"vatautoset", "", &TZulFiscalEmulatorPosnet::notImplementedLine},
    {"vatautoget", "", &TZulFiscalEmulatorPosnet::notImplementedLine},
    {"hdrset", "tx", &TZulFiscalEmulatorPosnet::hdrset},
    {"hdrget", "", &TZulFiscalEmulatorPosnet::hdrget},
    {"ftrinfoset", "tx", &TZulFiscalEmulatorPosnet::ftrinfoset},
    {"ftrinfoget", "", &TZulFiscalEmulatorPosnet::ftrinfoget},
    {"fiscalize", "ni", &TZulFiscalEmulatorPosnet::acknowledge},
    {"auth", "co", &TZulFiscalEmulatorPosnet::acknowledge},
    {"authcodereset", "co", &TZulFiscalEmulatorPosnet::acknowledge},
    {"authstateget", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"maintenance", "da", &TZulFiscalEmulatorPosnet::acknowledge},
    {"opendrwr", "", &TZulFiscalEmulatorPosnet::opendrwr},
    {"drwparamset", "im", &TZulFiscalEmulatorPosnet::acknowledge},
    {"drwparamget", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"powerindset", "in", &TZulFiscalEmulatorPosnet::acknowledge},
    {"powerindget", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"ftrcfg", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"papfeed", "ln", &TZulFiscalEmulatorPosnet::papfeed},
    {"prncfgset", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"prncfgget", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"prnparamset", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"prnparamget", "", &TZulFiscalEmulatorPosnet::prnparamget},
    {"prnwidthset", "wd", &TZulFiscalEmulatorPosnet::prnwidthset},
    {"prnwidthget", "", &TZulFiscalEmulatorPosnet::prnwidthget},
    {"dspcfgget", "id", &TZulFiscalEmulatorPosnet::dspcfgget},
    {"beep", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"currget", "", &TZulFiscalEmulatorPosnet::currget},
    {"cashrep", "", &TZulFiscalEmulatorPosnet::notImplemented},
    {"dailyrep", "", &TZulFiscalEmulatorPosnet::notImplemented},
    {"monthlyrep", "", &TZulFiscalEmulatorPosnet::notImplemented},
    {"cashstaterep", "", &TZulFiscalEmulatorPosnet::cashstaterep},
    {"nfbill", "", &TZulFiscalEmulatorPosnet::notImplemented},
    {"formstart", "fn", &TZulFiscalEmulatorPosnet::formstart},
    {"formline", "fn fl", &TZulFiscalEmulatorPosnet::formline},
    {"formbarcode", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"formbarcode2d", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"formcmd", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"formend", "", &TZulFiscalEmulatorPosnet::formend},
    {"trinit", "", &TZulFiscalEmulatorPosnet::trinit},
    {"trfvinit", "nb ni na pd pt", &TZulFiscalEmulatorPosnet::trfvinit},
    {"trfvhdrexp", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trfvcomment", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trfvwz", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trfvcustomblock1", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trfvcustomblock2", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trfvfreeinit", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trfvfreedata", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trline", "na vt pr", &TZulFiscalEmulatorPosnet::trline},
    {"trnipset", "ni", &TZulFiscalEmulatorPosnet::trnipset},
    {"trdiscntvat", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trdiscntline", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trdiscntpromo", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trdiscntsubtot", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trdiscntbill", "", &TZulFiscalEmulatorPosnet::trdiscntbill},
    {"trpackinit", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trpack", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trpayment", "ty wa", &TZulFiscalEmulatorPosnet::trpayment},
    {"trpaymentcurr", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trpaymentcanc", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"showsubtotal", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trsubtotcanc", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"trend", "", &TZulFiscalEmulatorPosnet::trend},
    {"prncancel", "", &TZulFiscalEmulatorPosnet::trcancel},
    {"trcancel", "", &TZulFiscalEmulatorPosnet::trcancel},
    {"trftrln", "id", &TZulFiscalEmulatorPosnet::trftrln},
    {"trftrend", "", &TZulFiscalEmulatorPosnet::trftrend},
    {"stocash", "kw", &TZulFiscalEmulatorPosnet::stocash},
    {"packret", "", &TZulFiscalEmulatorPosnet::notImplemented},
    {"login", "na", &TZulFiscalEmulatorPosnet::login},
    {"logout", "", &TZulFiscalEmulatorPosnet::logout},
    {"cash", "kw wp", &TZulFiscalEmulatorPosnet::cash},
    {"scomm", "", &TZulFiscalEmulatorPosnet::scomm},
    {"strns", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"sfsk", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"stot", "", &TZulFiscalEmulatorPosnet::stot},
    {"scnt", "", &TZulFiscalEmulatorPosnet::scnt},
    {"!scnt", "", &TZulFiscalEmulatorPosnet::scnt},
    {"sprn", "", &TZulFiscalEmulatorPosnet::sprn},
    {"sdev", "", &TZulFiscalEmulatorPosnet::sdev},
    {"!sdev", "", &TZulFiscalEmulatorPosnet::sdev},
    {"sdrwr", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"!sdrwr", "", &TZulFiscalEmulatorPosnet::acknowledge},
    {"sid", "", &TZulFiscalEmulatorPosnet::sid},
};

TZulFiscalEmulatorPosnet::TZulFiscalEmulatorPosnet(TZulEmulatorHost &AOwner)
    : TZulFiscalEmulatorBase(AOwner, QStringLiteral("Posnet"))
{
}

// ---- Frames ------------------------------------------------------------------------------------

bool TZulFiscalEmulatorPosnet::emulateCommand(TZulEmulatorIO &IO)
{
    QByteArray &input = IO.Input();
    const qsizetype etx = input.indexOf(TZulPosnetFrame::ETX);
    if (input.isEmpty() || (etx < 0 && input.size() < kMaxCommandBytes))
        return false;
    const qsizetype length = etx < 0 ? input.size() : etx + 1;
    const QByteArray frame = input.left(length);
    input.remove(0, length);
    fIO = &IO;
    handleFrame(frame);
    fIO = nullptr;
    fFields.clear();
    return true;
}

void TZulFiscalEmulatorPosnet::handleFrame(const QByteArray &lFrame)
{
    if (lFrame.size() < 2 || lFrame.front() != TZulPosnetFrame::STX || lFrame.back() != TZulPosnetFrame::ETX) {
        sendReply(QStringLiteral("ERR\t?6"));
        return;
    }
    QByteArray body = lFrame.mid(1, lFrame.size() - 2);
    const qsizetype hash = body.lastIndexOf('#');
    if (hash < 0 || hash == body.size() - 1) {
        sendReply(QStringLiteral("ERR\t?6"));
        return;
    }
    const QByteArray check = body.mid(hash + 1, 4);
    body.truncate(hash);
    if (TZulPosnetFrame::calcCRC(body) != '#' + check) {
        sendReply(QStringLiteral("ERR\t?5"));
        return;
    }
    QStringList parts = TZulPosnetFrame::FromDevice(body).split(QLatin1Char('\t'));
    if (parts.last().isEmpty())
        parts.removeLast();
    fMnemonic = parts.value(0);
    fFields = parts.mid(1);
    for (const TCommand &command : kCommands) {
        if (fMnemonic != QLatin1String(command.Mnemonic))
            continue;
        if (!missingField(command.Required))
            (this->*command.Run)();
        return;
    }
    sendReply(QStringLiteral("ERR\t?1"));
}

// Answers the first missing tag of the space-separated list.
bool TZulFiscalEmulatorPosnet::missingField(const char *lRequired) const
{
    for (const QString &tag : QString::fromLatin1(lRequired).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!hasParam(tag.toLatin1().constData())) {
            sendReply(QStringLiteral("ERR\t?2\t") + fMnemonic + QLatin1Char('\t') + tag);
            return true;
        }
    }
    return false;
}

void TZulFiscalEmulatorPosnet::sendReply(const QString &lText) const
{
    if (!lText.isEmpty() && fIO)
        Owner().ServerSendTXT(TZulPosnetFrame::Frame(TZulPosnetFrame::ToDevice(lText)), *fIO);
}

void TZulFiscalEmulatorPosnet::answer() const
{
    sendReply(fMnemonic);
}

void TZulFiscalEmulatorPosnet::answerWith(const QStringList &lFields) const
{
    sendReply(fMnemonic + QLatin1Char('\t') + lFields.join(QLatin1Char('\t')));
}

// ---- Fields ------------------------------------------------------------------------------------

bool TZulFiscalEmulatorPosnet::hasParam(const char *lTag) const
{
    const QLatin1String tag(lTag);
    for (const QString &field : fFields)
        if (field.startsWith(tag))
            return true;
    return false;
}

QString TZulFiscalEmulatorPosnet::getParam(const char *lTag) const
{
    const QLatin1String tag(lTag);
    for (const QString &field : fFields)
        if (field.startsWith(tag))
            return field.mid(tag.size());
    return QString();
}

bool TZulFiscalEmulatorPosnet::getParamBool(const char *lTag) const
{
    const QString value = getParam(lTag).toUpper();
    return value == u"1" || value == u"T" || value == u"Y";
}

double TZulFiscalEmulatorPosnet::getParamFloat(const char *lTag, double lDefault) const
{
    const QString value = getParam(lTag);
    return value.isEmpty() ? lDefault : TZulUtils::CorrectS2D(value, 0);
}

int32_t TZulFiscalEmulatorPosnet::getParamInt(const char *lTag) const
{
    return S2I(getParam(lTag));
}

// YYYY-MM-DD;hh:mm by its separators; the digits are not checked.
bool TZulFiscalEmulatorPosnet::isParamDate(const char *lTag) const
{
    const QString value = getParam(lTag);
    return value.size() == 16 && value[4] == u'-' && value[7] == u'-' && value[10] == u';' && value[13] == u':';
}

double TZulFiscalEmulatorPosnet::hundredths(const char *lTag) const
{
    return round2(getParamFloat(lTag) / 100);
}

// ---- Settings and clock ------------------------------------------------------------------------

void TZulFiscalEmulatorPosnet::acknowledge()
{
    answer();
}

void TZulFiscalEmulatorPosnet::rtcset()
{
    if (!isParamDate("da")) {
        sendReply(QStringLiteral("ERR\t?400\t") + fMnemonic + QStringLiteral("\tda"));
        return;
    }
    printHeader(2);
    printCentered(QStringLiteral("PROGRAMOWANIE ZEGARA"));
    const QString now = dateText() + QLatin1Char(' ') + timeText(Owner().Now());
    printLeftRight(QString::fromUtf8("Zegar przed zmianą:"), now);
    printLeftRight(QString::fromUtf8("Zegar po zmianą:"), now);
    printFooter(2, true);
    answer();
}

void TZulFiscalEmulatorPosnet::rtcget()
{
    answerWith({QStringLiteral("da") + dateText() + QLatin1Char(';') + timeText(Owner().Now())});
}

void TZulFiscalEmulatorPosnet::vatset()
{
    printHeader(2);
    printCentered(QStringLiteral("Zmiana stawek PTU"));
    printLine(QStringLiteral("Stare PTU:"));
    printRates();
    printSeparator();
    printLine(QStringLiteral("Nowe PTU:"));
    const char *const tags[] = {"va", "vb", "vc", "vd", "ve", "vf", "vg"};
    for (std::size_t i = 0; i < fState.PTU.size(); ++i)
        if (hasParam(tags[i]))
            fState.PTU[i] = getParamFloat(tags[i]);
    printRates();
    printFooter(2, true);
    answer();
}

void TZulFiscalEmulatorPosnet::printRates() const
{
    for (std::size_t i = 0; i < fState.PTU.size(); ++i)
        printLeftRight(QStringLiteral("PTU ") + vatLetter(int32_t(i)), rateText(fState.PTU[i]) + QStringLiteral(" %"));
}

void TZulFiscalEmulatorPosnet::vatget()
{
    QStringList fields;
    for (std::size_t i = 0; i < fState.PTU.size(); ++i)
        fields.append(QLatin1Char('v') + vatLetter(int32_t(i)).toLower() + amountText(fState.PTU[i]));
    answerWith(fields);
}

void TZulFiscalEmulatorPosnet::notImplementedLine()
{
    printCentered(QStringLiteral("NOT IMPLEMENTED"));
    answer();
}

void TZulFiscalEmulatorPosnet::notImplemented()
{
    printHeader(2);
    printCentered(QStringLiteral("NOT IMPLEMENTED"));
    printFooter(2, true);
    answer();
}

void TZulFiscalEmulatorPosnet::hdrset()
{
    printHeader(2);
    fState.PRINTER_HEADER = getParam("tx");
    answer();
    printHeader(4);
    printFooter(2, true);
}

void TZulFiscalEmulatorPosnet::hdrget()
{
    answerWith({QStringLiteral("tx") + fState.PRINTER_HEADER});
}

void TZulFiscalEmulatorPosnet::ftrinfoset()
{
    fState.PRINTER_FOOTER = getParam("tx");
    answer();
}

void TZulFiscalEmulatorPosnet::ftrinfoget()
{
    answerWith({QStringLiteral("tx") + fState.PRINTER_FOOTER});
}

void TZulFiscalEmulatorPosnet::opendrwr()
{
    answer();
    printSeparator();
    printCentered(QStringLiteral("***** OTWARCIE SZUFLADY *****"));
    printSeparator();
    printLine(QStringLiteral("@empty@"));
}

void TZulFiscalEmulatorPosnet::papfeed()
{
    for (int32_t i = 0; i < getParamInt("ln"); ++i)
        printLine(QStringLiteral("@empty@"));
    answer();
}

void TZulFiscalEmulatorPosnet::prnparamget()
{
    answerWith({QStringLiteral("ps2"), QStringLiteral("p0")});
}

void TZulFiscalEmulatorPosnet::prnwidthset()
{
    const int32_t width = getParamInt("wd");
    if (width == 0)
        PAPIER_WIDTH = kWideRoll;
    else if (width == 1 || width == 2)
        PAPIER_WIDTH = kPaperWidth;
    answer();
}

void TZulFiscalEmulatorPosnet::prnwidthget()
{
    answerWith({PAPIER_WIDTH == kWideRoll ? QStringLiteral("wd0") : QStringLiteral("wd1")});
}

void TZulFiscalEmulatorPosnet::dspcfgget()
{
    answerWith({QStringLiteral("id") + getParam("id"), QStringLiteral("co8"), QStringLiteral("lu16"),
                QStringLiteral("od100")});
}

void TZulFiscalEmulatorPosnet::currget()
{
    answerWith({QStringLiteral("na") + fState.WALUTA});
}

void TZulFiscalEmulatorPosnet::cashstaterep()
{
    printHeader(2);
    printTwoColumns(QStringLiteral("STAN KASY"), amountText(fState.STAN_KASY));
    printFooter(2, true);
    answer();
}

// ---- Forms ---------------------------------------------------------------------------------------

void TZulFiscalEmulatorPosnet::formstart()
{
    answer();
    printFormHeader(getParamInt("fn"), getParamInt("fh"));
}

void TZulFiscalEmulatorPosnet::formline()
{
    printFormLine(getParamInt("fn"), getParamInt("fl"), getParam("s1"));
    answer();
}

void TZulFiscalEmulatorPosnet::formend()
{
    answer();
    printFormFooter();
}

// ---- Documents -------------------------------------------------------------------------------------

// A new receipt or invoice: nothing of the last document stays.
void TZulFiscalEmulatorPosnet::startDocument(int32_t lMode)
{
    fState.TRYB_TRANSAKCJI = lMode;
    fState.PAR_NIP_NABYWCY.clear();
    fState.LICZNIK_POZYCJI = 0;
    fState.Payments.clear();
    printHeader(3);
    fState.PAR = {};
}

void TZulFiscalEmulatorPosnet::trinit()
{
    answer();
    startDocument(TZulEmulatorState::kReceipt);
}

void TZulFiscalEmulatorPosnet::trfvinit()
{
    answer();
    startDocument(TZulEmulatorState::kInvoice);
    const QString date = dateText();
    printSeparator();
    printCentered(QStringLiteral("F A K T U R A  V A T"));
    printLeftRight(QStringLiteral("nr: ") + getParam("nb"), countText(fState.NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA));
    printCentered(QString::fromUtf8("O R Y G I N A Ł"));
    printLeftRight(QString::fromUtf8("Data sprzedaży:"), date);
    printLeftRight(QStringLiteral("Data wystawienia:"), date);
    printLine(QString());
    printLine(QStringLiteral("Sprzedawca:"));
    if (!fState.PRINTER_HEADER.isEmpty())
        printCentered(fState.PRINTER_HEADER);
    printLine(QString());
    printLine(QStringLiteral("Nabywca:"));
    printLine(getParam("na"));
    printLine(getParam("ni"));
    printLine(QString());
    printLine(QString::fromUtf8("Forma płatności: ") + getParam("pt"));
    printLine(QString::fromUtf8("Termin płatności: ") + getParam("pd"));
    printLine(QString());
    ++fState.NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA;
}

// The line's adjustment: with the flag set a discount, with "0" a mark-up, without it none.
TZulLineAdjustment TZulFiscalEmulatorPosnet::lineAdjustment() const
{
    if (!hasParam("rd"))
        return TZulLineAdjustment(TZulLineAdjustment::None, 0, 0);
    return TZulLineAdjustment(getParamBool("rd") ? TZulLineAdjustment::Discount : TZulLineAdjustment::MarkUp,
                              hundredths("rp"), hundredths("rw"));
}

void TZulFiscalEmulatorPosnet::trline()
{
    const QString name = getParam("na").left(80);
    const int32_t rate = getParamInt("vt");
    const double price = hundredths("pr");
    const double quantity = getParamFloat("il", 1);
    const QString unit = getParam("jm").isEmpty() ? QStringLiteral("szt.") : getParam("jm");
    const TZulLineAdjustment adjustment = lineAdjustment();
    const QString letter = vatLetter(rate);
    const bool invoice = fState.TRYB_TRANSAKCJI == TZulEmulatorState::kInvoice;
    double total = round2(price * quantity);
    if (outOfRange(adjustment, total))
        return;

    if (invoice) {
        printLine(FillS(QStringLiteral("LP ") + countText(fState.LICZNIK_POZYCJI + 1),
                                            PAPIER_WIDTH, 0, QStringLiteral("-")));
        printLine(name);
        printLeftRight(QStringLiteral("    ") + quantityText(quantity) + QLatin1Char(' ') + unit + QStringLiteral(" x ") +
                           amountText(price),
                       amountText(total));
    } else {
        const QString rest = QLatin1Char(' ') + quantityText(quantity) + unit + QStringLiteral(" x") +
                             amountText(price) + QLatin1Char(' ') + amountText(total) + letter;
        if (name.size() + rest.size() > PAPIER_WIDTH) {
            printLine(name);
            printLine(spaces(PAPIER_WIDTH - rest.size()) + rest);
        } else {
            printLine(name + spaces(PAPIER_WIDTH - name.size() - rest.size()) + rest);
        }
    }
    if (adjustment.Kind() != TZulLineAdjustment::None) {
        const bool markUp = adjustment.Kind() == TZulLineAdjustment::MarkUp;
        const double change = double(adjustment.ChangeOf(grosze(total))) / 100;
        QString label = (markUp ? QStringLiteral("  Narzut ") : QStringLiteral("  Rabat ")) + getParam("rn");
        if (adjustment.Percent() > 0)
            label += QLatin1Char(' ') + amountText(adjustment.Percent()) + QStringLiteral(" %");
        printLeftRight(label, (markUp ? QLatin1Char('+') : QLatin1Char('-')) + amountText(std::fabs(change)) +
                                  QLatin1Char(' '));
        total = round2(total + change);
        printLeftRight(QString(), amountText(total) + letter);
    }
    if (rate >= 0 && rate <= 6)
        fState.PAR[rate] = round2(fState.PAR[rate] + total);
    if (invoice)
        printSeparator();
    ++fState.LICZNIK_POZYCJI;
    answer();
}

void TZulFiscalEmulatorPosnet::trnipset()
{
    fState.PAR_NIP_NABYWCY = getParam("ni");
    answer();
}

void TZulFiscalEmulatorPosnet::trdiscntbill()
{
    const bool discounted = getParamBool("rd");
    const double percent = hundredths("rp");
    const double value = hundredths("rw");
    const TZulLineAdjustment discount(TZulLineAdjustment::Discount, discounted ? percent : 0,
                                      discounted ? value : 0);
    const double subtotal = sumOf(fState.PAR);
    // A document with no sum yet has nothing to take an amount off: that amount is let be.
    if (subtotal > 0 && outOfRange(discount, subtotal))
        return;
    printSeparator();
    printLeftRight(QStringLiteral("Pdsuma:"), amountText(subtotal) + QLatin1Char(' '));
    if (discount.Kind() != TZulLineAdjustment::None) {
        if (discount.Percent() > 0)
            printLine(QStringLiteral("  Rabat ") + amountText(discount.Percent()) + QStringLiteral(" %"));
        else
            printLeftRight(QStringLiteral("  Rabat "), QLatin1Char('-') + amountText(value) + QLatin1Char(' '));
        // The sum falls by exactly the discount, rounded once on the whole sum, however it is
        // shared out over the rates; nothing is taken off a document that has no sum yet.
        fState.ShareOut(-double(discount.ChangeOf(grosze(subtotal))) / 100);
    }
    answer();
}

void TZulFiscalEmulatorPosnet::trpayment()
{
    const QString amount = TZulUtils::CorrectD2S(getParamFloat("wa") / 100, 0);
    fState.Payments.append(QStringList{getParam("ty"), amount, getParam("na"), getParam("re")}.join(QLatin1Char('|')));
    answer();
}

void TZulFiscalEmulatorPosnet::trend()
{
    const bool cut = getParamBool("fe");
    const bool invoice = fState.TRYB_TRANSAKCJI == TZulEmulatorState::kInvoice;
    if (!invoice)
        printSeparator();
    TZulRates vat = {};
    for (std::size_t i = 0; i < vat.size(); ++i)
        vat[i] = round2(fState.PAR[i] * fState.PTU[i] / (fState.PTU[i] + 100));
    for (std::size_t i = 0; i < vat.size(); ++i) {
        if (fState.PAR[i] <= 0)
            continue;
        const QString letter = vatLetter(int32_t(i));
        printLeftRight(QString::fromUtf8("SPRZEDAŻ OPODATK. ") + letter, amountText(fState.PAR[i]));
        printLeftRight(QStringLiteral("PTU ") + letter + QLatin1Char(' ') + amountText(fState.PTU[i]) + QStringLiteral(" %"),
                       amountText(vat[i]));
    }
    const double total = sumOf(fState.PAR);
    const double vatTotal = sumOf(vat);
    if (hasParam("to") && !sameAmount(hundredths("to"), total)) {
        trendFailed(2005);
        return;
    }
    double paid = 0;
    for (const QString &entry : std::as_const(fState.Payments)) {
        const QStringList parts = entry.split(QLatin1Char('|'));
        if (parts.value(3) == u"0")
            paid = round2(paid + TZulUtils::CorrectS2D(parts.value(1), 0));
    }
    if (grosze(total) > grosze(paid) && !invoice) {
        trendFailed(2804);
        return;
    }
    const double change = round2(paid - total);
    if (hasParam("re") && !sameAmount(hundredths("re"), change)) {
        trendFailed(2009);
        return;
    }
    printLeftRight(QStringLiteral("SUMA PTU"), amountText(vatTotal));
    printLeftRight(QStringLiteral("SUMA ") + fState.WALUTA, amountText(total));
    if (!fState.PAR_NIP_NABYWCY.isEmpty()) {
        printSeparator();
        printCentered(QStringLiteral("NIP NABYWCY"));
        printCentered(fState.PAR_NIP_NABYWCY);
        printSeparator();
    }
    printFooter(0, false);
    for (const QString &entry : std::as_const(fState.Payments))
        printPayment(entry);
    if (grosze(change) > 0)
        printLeftRight(QStringLiteral("RESZTA"), amountText(change) + QLatin1Char(' ') + fState.WALUTA);
    if (cut) {
        printSeparator();
        printLine(QStringLiteral("@empty@"));
    } else {
        printLine(QString());
    }
    fState.TRYB_TRANSAKCJI = TZulEmulatorState::kNoDocument;
    fState.PAR = {};
    fState.PAR_NIP_NABYWCY.clear();
    ++fState.NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU;
    answer();
}

// A payment that counts is printed with its name (or its type's), its amount and the currency.
void TZulFiscalEmulatorPosnet::printPayment(const QString &lEntry) const
{
    const QStringList parts = lEntry.split(QLatin1Char('|'));
    if (parts.value(3) != u"0")
        return;
    const QString type = parts.value(0);
    QString name = parts.value(2);
    if (type == u"2")
        name = (QStringLiteral("Karta ") + name).trimmed();
    else if (name.isEmpty())
        name = paymentName(type);
    // The client's name is text, never a template: its "#", "<" and ">" print as they are.
    const QString space = QStringLiteral(" ");
    printLine(FillS(name, PAPIER_WIDTH - 14, 0, space) +
              FillS(amountText(TZulUtils::CorrectS2D(parts.value(1), 0)), 10, 1, space) + space +
              fState.WALUTA);
}

void TZulFiscalEmulatorPosnet::refuse(int32_t lCode) const
{
    sendReply(QStringLiteral("ERR\t?%1\t").arg(lCode) + fMnemonic);
}

// A discount of more than all or an amount above its base is refused with the printer's
// "Wartość rabatu/narzutu spoza zakresu"; nothing is printed or counted.
bool TZulFiscalEmulatorPosnet::outOfRange(const TZulLineAdjustment &lAdjustment, double lBase) const
{
    if (lAdjustment.Fits(lBase))
        return false;
    refuse(kDiscountOutOfRange);
    return true;
}

// The document stays open as it was, so the client can put it right and end it again.
void TZulFiscalEmulatorPosnet::trendFailed(int32_t lCode)
{
    refuse(lCode);
    printCentered(QString::fromUtf8("*** BŁĄD INTERFEJSU ***"));
    printLeftRight(QString::fromUtf8("Błąd"), fMnemonic + QStringLiteral(" %1").arg(lCode));
    printFooter(0, true);
    endPrintout();
}

void TZulFiscalEmulatorPosnet::trcancel()
{
    if (fState.TRYB_TRANSAKCJI != TZulEmulatorState::kNoDocument) {
        printFooter(3, true);
        fState.TRYB_TRANSAKCJI = TZulEmulatorState::kNoDocument;
        fState.PAR = {};
        fState.PAR_NIP_NABYWCY.clear();
    }
    answer();
}

void TZulFiscalEmulatorPosnet::trftrln()
{
    const int32_t id = getParamInt("id");
    if (id >= 0 && id < int32_t(std::size(kFooterLabels)))
        printLeftRight(QString::fromUtf8(kFooterLabels[id]), getParam("na"));
    answer();
}

void TZulFiscalEmulatorPosnet::trftrend()
{
    printSeparator();
    printLine(QStringLiteral("@empty@"));
    answer();
}

// ---- Cash and cashiers ---------------------------------------------------------------------------

void TZulFiscalEmulatorPosnet::stocash()
{
    const double amount = hundredths("kw");
    printHeader(2);
    printTwoColumns(QStringLiteral("Zwrot towaru"), amountText(amount));
    printFooter(2, true);
    fState.STAN_KASY = round2(fState.STAN_KASY - amount);
    answer();
}

void TZulFiscalEmulatorPosnet::login()
{
    fState.KASJER = getParam("na");
    if (hasParam("nk"))
        fState.KASJER = getParam("nk");
    cashierPrintout(QString::fromUtf8("Rozpoczęcie pracy kasjera"));
}

void TZulFiscalEmulatorPosnet::logout()
{
    if (hasParam("na"))
        fState.KASJER = getParam("na");
    if (hasParam("nk"))
        fState.KASJER = getParam("nk");
    cashierPrintout(QString::fromUtf8("Zakończenie pracy kasjera"));
}

void TZulFiscalEmulatorPosnet::cashierPrintout(const QString &lTitle)
{
    printHeader(2);
    printCentered(lTitle);
    printSeparator();
    printTwoColumns(QStringLiteral("Kasjer:"), fState.KASJER);
    printTwoColumns(QStringLiteral("Numer kasy:"), fState.NUMER_KASY);
    printSeparator();
    printFooter(2, true);
    answer();
}

void TZulFiscalEmulatorPosnet::cash()
{
    const double amount = hundredths("kw");
    const bool payIn = getParamBool("wp");
    printHeader(2);
    printTwoColumns(payIn ? QString::fromUtf8("Wpłata do kasy") : QString::fromUtf8("Wypłata z kasy"), amountText(amount));
    printFooter(2, true);
    fState.STAN_KASY = round2(payIn ? fState.STAN_KASY + amount : fState.STAN_KASY - amount);
    answer();
}

// ---- Status ---------------------------------------------------------------------------------------

void TZulFiscalEmulatorPosnet::scomm()
{
    answerWith({QStringLiteral("fs1"), QStringLiteral("tz0"), QStringLiteral("ts") + countText(fState.TRYB_TRANSAKCJI),
                QStringLiteral("hr1"), QStringLiteral("nu") + fState.NUMER_IDENTYFIKACYJNY});
}

void TZulFiscalEmulatorPosnet::stot()
{
    QStringList fields{QStringLiteral("no") + countText(fState.LICZNIK_RAPORTOW_DOBOWYCH + 1)};
    const auto rates = [&](QChar lPrefix, const TZulRates &lValues) {
        for (std::size_t i = 0; i < lValues.size(); ++i)
            fields.append(lPrefix + vatLetter(int32_t(i)).toLower() + amountText(lValues[i]));
    };
    rates(u'f', fState.TOTF);
    fields.append(QStringLiteral("fn") + amountText(fState.LICZNIK_FAKTUR));
    rates(u'p', fState.TOT);
    fields.append(QStringLiteral("pn") + amountText(fState.LICZNIK_PARAGONOW));
    fields << QStringLiteral("ct0") << QStringLiteral("cn0") << QStringLiteral("cc0");
    rates(u'v', fState.PTU);
    answerWith(fields);
}

void TZulFiscalEmulatorPosnet::scnt()
{
    answerWith({QStringLiteral("rd") + countText(fState.LICZNIK_RAPORTOW_DOBOWYCH),
                QStringLiteral("hn") + countText(fState.NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA),
                QStringLiteral("bn") + countText(fState.NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU),
                QStringLiteral("fn") + countText(fState.NUMER_OSTATNIO_WYDRUKOWANEJ_FAKTURY),
                QStringLiteral("nu") + fState.NUMER_IDENTYFIKACYJNY});
}

void TZulFiscalEmulatorPosnet::sprn()
{
    answerWith({QStringLiteral("pr") + countText(fState.STATUS_MECHANIZMU)});
}

void TZulFiscalEmulatorPosnet::sdev()
{
    answerWith({QStringLiteral("ds") + countText(fState.STATUS_URZADZENIA), QStringLiteral("cp1"), QStringLiteral("qe1"),
                QStringLiteral("pe0")});
}

void TZulFiscalEmulatorPosnet::sid()
{
    answerWith({QStringLiteral("nm") + fState.PRINTER_NAME, QStringLiteral("vr") + fState.PRINTER_VERSION});
}
