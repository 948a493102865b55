// The Novitus XML elements: every query and command text, and the readers of the answers.
#include "devices/fiscal/novitusxml/ZulNovitusElements.h"

#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "devices/fiscal/novitusxml/ZulNovitusPacket.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace {

using Utils = TZulFiscalPrinterUtils;
using E = TZulNovitusElement;

constexpr qsizetype HeaderLength = 500;
constexpr qsizetype CashierNumberLength = 8;
constexpr qsizetype CashierNameLength = 32;
constexpr qsizetype UnitLength = 4;
constexpr qsizetype DiscountNameLength = 25;
constexpr qsizetype PaymentNameLength = 25;
constexpr qsizetype InvoiceNumberLength = 15;
constexpr qsizetype VatIdLength = 20;
constexpr qsizetype PaymentTermLength = 16;
constexpr qsizetype PaymentFormLength = 20;
constexpr qsizetype SellerLength = 26;
constexpr int MaxFeedLines = 20;
constexpr int32_t ExemptRate = 10000;

// A line identifier the device prints as an ordinary text line.
constexpr int32_t TextLineId = 33;
constexpr int32_t NumberLineId = 25;
const QLatin1String DoubleHeight("[DBLHEIGHT]");

// An amount written into a buffer of its own, so that a packet gets its numbers without a
// text allocated for each: ten-thousandths with two decimals, halves up ("12.51"), with an
// optional sign after it ("12.50%").
class AmountText
{
public:
    explicit AmountText(int64_t lTenThousandths, char lSuffix = 0)
    {
        const bool negative = lTenThousandths < 0;
        const uint64_t hundredths = (static_cast<uint64_t>(negative ? -lTenThousandths : lTenThousandths) + 50) / 100;
        char digits[24];
        int count = 0;
        uint64_t rest = hundredths;
        do {
            digits[count++] = static_cast<char>('0' + rest % 10);
            rest /= 10;
        } while (rest > 0 || count < 3);
        if (negative && hundredths > 0)
            fText[fLength++] = '-';
        while (count > 2)
            fText[fLength++] = digits[--count];
        fText[fLength++] = '.';
        fText[fLength++] = digits[1];
        fText[fLength++] = digits[0];
        if (lSuffix)
            fText[fLength++] = lSuffix;
    }

    QLatin1String view() const { return QLatin1String(fText, fLength); }

private:
    char fText[32];
    qsizetype fLength = 0;
};

// The quantity with up to five decimals, trailing zeros and a bare point removed: 2 gives
// "2", 1.5 gives "1.5".
QString quantityText(double lQuantity)
{
    constexpr double WholeLimit = 1e15;
    if (lQuantity == std::trunc(lQuantity) && std::fabs(lQuantity) < WholeLimit)
        return QString::number(static_cast<int64_t>(lQuantity));
    return Utils::FloatToStrD(lQuantity, 5, true);
}

QDate dayOf(TDateTime lDay)
{
    return DateTimeToQDateTime(lDay).date();
}

QString dateTime(TDateTime lMoment)
{
    return DateTimeToQDateTime(lMoment).toString(QStringLiteral("dd-MM-yyyy hh:mm"));
}

QString paymentKind(int32_t lKind)
{
    switch (lKind) {
    case 0: return QStringLiteral("gotowka");
    case 2: return QStringLiteral("karta");
    case 3: return QStringLiteral("czek");
    case 4: return QStringLiteral("bon");
    case 5: return QStringLiteral("kredyt");
    case 6: return QStringLiteral("przelew");
    case 7: return QStringLiteral("voucher");
    case 8: return QStringLiteral("konto");
    default: return {};
    }
}

// The buyer's address as lines: CR, "|" and "," end a line, empty lines dropped.
QStringList addressLines(const QString &lAddress)
{
    QString address = lAddress;
    address.replace(QLatin1Char('\r'), QLatin1Char('\n'))
        .replace(QLatin1Char('|'), QLatin1Char('\n'))
        .replace(QLatin1Char(','), QLatin1Char('\n'));
    return address.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The payment date: "<N> dni" is N days after lToday; otherwise the term read as a date.
QString paymentDate(const QString &lTerm, TDateTime lToday)
{
    const qsizetype days = lTerm.indexOf(QLatin1String("dni"));
    TDateTime day = 0;
    if (days >= 0)
        day = DateOf(lToday) + Utils::StrToIntD(lTerm.left(days).trimmed(), 0);
    else
        day = TZulUtils::detectDate(lTerm);
    return day > 0 ? TZulNovitusElements::date(day) : QString();
}

QLatin1String rateLetter(int32_t lRate)
{
    static const char Letters[] = "ABCDEFG";
    return QLatin1String(Letters + std::clamp(lRate, 0, 6), 1);
}

// The line's identifier and text as the device takes them: "[DBLHEIGHT]" in front is dropped,
// and a text that is not a number goes on a text line where 0..2 or 25 asked for a number line.
TZulNovitusLine deviceLine(const TZulNovitusLine &lLine)
{
    TZulNovitusLine line = lLine;
    if (line.text.left(DoubleHeight.size()).compare(DoubleHeight, Qt::CaseInsensitive) == 0)
        line.text = line.text.mid(DoubleHeight.size()).trimmed();
    const bool digits = TZulUtils::isDigits(line.text);
    if (line.id >= 0 && line.id <= 2 && !digits)
        line.id = NumberLineId;
    if (line.id == NumberLineId && !digits)
        line.id = TextLineId;
    return line;
}

} // namespace

// ---- Queries ------------------------------------------------------------------------------------

const QString &TZulNovitusElements::VersionQuery()
{
    static const QString q = QStringLiteral(R"(<informacja akcja="wersja" wersja="" data=""></informacja>)");
    return q;
}

const QString &TZulNovitusElements::ClockQuery()
{
    static const QString q = QStringLiteral(R"(<informacja akcja="data" wersja="" data=""></informacja>)");
    return q;
}

const QString &TZulNovitusElements::RatesQuery()
{
    static const QString q = QStringLiteral(R"(<stawki_ptu akcja="odczytaj" />)");
    return q;
}

QString TZulNovitusElements::HeaderName(bool lOnline)
{
    return lOnline ? QStringLiteral("naglowek_online") : QStringLiteral("naglowek");
}

QString TZulNovitusElements::HeaderQuery(bool lOnline)
{
    return QLatin1Char('<') + HeaderName(lOnline) + QStringLiteral(R"( akcja="odczytaj" />)");
}

const QString &TZulNovitusElements::DeviceInfoQuery()
{
    static const QString q = QStringLiteral(
        R"(<informacja akcja="urzadzenie" typ="paragon" numer_ostatniego_paragonu="" numer_ostatniej_faktury="" )"
        R"(numer_unikatowy="" ilosc_paragonow=""></informacja>)");
    return q;
}

const QString &TZulNovitusElements::StatusQuery()
{
    static const QString q = QStringLiteral("<dle_pl/>");
    return q;
}

const QString &TZulNovitusElements::CashQuery()
{
    static const QString q = QStringLiteral(R"(<gotowka akcja="odczyt" wartosc=""></gotowka>)");
    return q;
}

const QString &TZulNovitusElements::TransactionQuery()
{
    static const QString q = QStringLiteral(R"(<informacja akcja="transakcja" typ=""></informacja>)");
    return q;
}

const QString &TZulNovitusElements::FiscalQuery()
{
    static const QString q = QStringLiteral("<enq_pl />");
    return q;
}

// ---- Commands -----------------------------------------------------------------------------------

QString TZulNovitusElements::setClock(TDateTime lMoment)
{
    return E(u"zegar").attr(u"data", dateTime(lMoment)).str();
}

QString TZulNovitusElements::writeHeader(bool lOnline, const QString &lText)
{
    QString text = lText.left(HeaderLength);
    text.replace(QLatin1String("#13#10"), QLatin1String("|"))
        .replace(QLatin1Char('\r'), QLatin1Char('|'))
        .replace(QLatin1Char('\n'), QLatin1Char('|'));
    QStringList lines = text.split(QLatin1Char('|'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    QString content;
    for (const QString &line : lines)
        content += E(u"linia").text(line).str();
    return E(HeaderName(lOnline)).attr(u"akcja", u"ustaw").elements(content).str();
}

QString TZulNovitusElements::openDrawer()
{
    return E(u"sterowanie").attr(u"akcja", u"szuflada").str();
}

QString TZulNovitusElements::feedPaper(int32_t lLines)
{
    const int lines = std::min<int>(static_cast<uint8_t>(lLines), MaxFeedLines);
    return E(u"sterowanie")
        .attr(u"akcja", u"wysuniecie_papieru")
        .attr(u"wartosc", QString::number(lines))
        .attr(u"obcinacz", u"tak")
        .str();
}

QString TZulNovitusElements::beep()
{
    return E(u"sterowanie").attr(u"akcja", u"dzwiek").str();
}

QString TZulNovitusElements::cashier(bool lLogin, const QString &lUserName, const QString &lName)
{
    return E(u"kasjer")
        .attr(u"akcja", lLogin ? u"zalogowany" : u"wylogowany")
        .attr(u"numer", lName.left(CashierNumberLength))
        .attr(u"nazwa", lUserName.left(CashierNameLength))
        .str();
}

QString TZulNovitusElements::cashMove(bool lIn, int64_t lAmount)
{
    return E(u"gotowka")
        .attr(u"akcja", lIn ? u"wplata" : u"wyplata")
        .attr(u"wartosc", AmountText(lAmount).view())
        .str();
}

QString TZulNovitusElements::periodicReport(TDateTime lFrom, TDateTime lTo)
{
    return E(u"raport").attr(u"typ", u"okresowy").attr(u"od", date(lFrom)).attr(u"do", date(lTo)).str();
}

QString TZulNovitusElements::monthlyReport(TDateTime lMonth, TDateTime lToday)
{
    const QDate day = lMonth > 0 ? dayOf(lMonth) : dayOf(lToday).addMonths(-1);
    const QDate first(day.year(), day.month(), 1);
    const QDate last(day.year(), day.month(), day.daysInMonth());
    const QString format = QStringLiteral("dd-MM-yyyy");
    return E(u"raport")
        .attr(u"typ", u"okresowy")
        .attr(u"rodzaj", u"pelny_miesiac")
        .attr(u"od", first.toString(format))
        .attr(u"do", last.toString(format))
        .str();
}

QString TZulNovitusElements::dailyReport(TDateTime lDay)
{
    E report(u"raport");
    report.attr(u"typ", u"dobowy");
    if (lDay > 0)
        report.attr(u"data", date(lDay));
    return report.str();
}

QString TZulNovitusElements::receiptOpen()
{
    return E(u"paragon").attr(u"akcja", u"poczatek").attr(u"tryb", u"online").attr(u"apteczny", u"nie").str();
}

QString TZulNovitusElements::invoiceOpen(const TZulNovitusInvoice &lInvoice, bool lOnline, TDateTime lToday,
                                         QString &lBuyer)
{
    QStringList lines = addressLines(lInvoice.buyerAddress);
    lBuyer.clear();
    if (lOnline && !lines.isEmpty())
        lBuyer = lines.takeFirst();
    QString clients;
    for (const QString &line : lines)
        clients += E(u"klient").text(line).str();
    return E(u"faktura")
        .attr(u"akcja", u"poczatek")
        .attr(u"numer", lInvoice.number.left(InvoiceNumberLength))
        .attr(u"nip", lInvoice.vatId.left(VatIdLength))
        .attr(u"nazwa_platnosci", lInvoice.paymentForm.left(PaymentFormLength))
        .attr(u"data_platnosci", paymentDate(lInvoice.paymentTerm.left(PaymentTermLength), lToday))
        .attr(u"odbiorca", lInvoice.buyer)
        .attr(u"wystawiajacy", lInvoice.seller.left(SellerLength))
        .attr(u"marginesy", u"tak")
        .attr(u"miejsca_na_podpis", u"tak")
        .attr(u"opcje_nazwy_kupujacego", u"informacja")
        .attr(u"opcje_nazwy_sprzedajacego", u"brak")
        .elements(clients)
        .str();
}

QString TZulNovitusElements::itemLine(const TZulNovitusItem &lItem, int32_t lMaxName)
{
    const int64_t total = std::llround(lItem.quantity * static_cast<double>(lItem.price));
    E line(u"pozycja");
    line.attr(u"nazwa", QStringView(lItem.name).left(std::max(lMaxName, 0)))
        .attr(u"ilosc", quantityText(lItem.quantity))
        .attr(u"stawka", rateLetter(lItem.rate))
        .attr(u"cena", AmountText(lItem.price).view())
        .attr(u"kwota", AmountText(total).view())
        .attr(u"akcja", u"sprzedaz");
    const QStringView unit = QStringView(lItem.unit).left(UnitLength);
    if (unit != QLatin1String("@"))
        line.attr(u"jednostka", unit);
    if (lItem.discountKind == 1 || lItem.discountKind == 2) {
        const AmountText value = lItem.discountPercent > 0 ? AmountText(lItem.discountPercent * 100, '%')
                                                           : AmountText(lItem.discountValue);
        line.elements(E(u"rabat")
                          .attr(u"wartosc", value.view())
                          .attr(u"nazwa", QStringView(lItem.discountName).left(DiscountNameLength))
                          .attr(u"akcja", lItem.discountKind == 1 ? u"rabat" : u"narzut")
                          .str());
    }
    return line.str();
}

QString TZulNovitusElements::paymentAdd(int32_t lKind, const QString &lName, int64_t lAmount)
{
    QString name = lName.left(PaymentNameLength);
    if (name.compare(QLatin1String("przelew"), Qt::CaseInsensitive) == 0)
        name = QStringLiteral("@");
    E payment(u"platnosc");
    payment.attr(u"typ", paymentKind(lKind)).attr(u"akcja", u"dodaj").attr(u"wartosc", AmountText(lAmount).view());
    if (name != QLatin1String("@"))
        payment.attr(u"nazwa", name);
    return payment.str();
}

QString TZulNovitusElements::documentDiscount(const QString &lName, int64_t lPercent, int64_t lValue)
{
    if (lPercent <= 0 && lValue <= 0)
        return {};
    const AmountText value = lPercent > 0 ? AmountText(lPercent * 100, '%') : AmountText(lValue);
    return E(u"rabat").attr(u"wartosc", value.view()).attr(u"nazwa", lName).attr(u"akcja", u"rabat").str();
}

QString TZulNovitusElements::afterLines(const QList<TZulNovitusLine> &lLines)
{
    QString elements;
    for (const TZulNovitusLine &given : lLines) {
        const TZulNovitusLine line = deviceLine(given);
        elements += E(u"linia_niefiskalna")
                        .attr(u"typ", u"linia")
                        .attr(u"identyfikator", QString::number(line.id))
                        .attr(u"wartosc", line.text)
                        .str();
    }
    return elements;
}

QString TZulNovitusElements::receiptClose(const QString &lVatId, const QString &lBarCode, int64_t lTotal,
                                          const QString &lLines)
{
    E close(u"paragon");
    close.attr(u"akcja", u"zamknij");
    if (!lVatId.isEmpty())
        close.attr(u"nip", lVatId);
    if (!lBarCode.isEmpty())
        close.attr(u"numer_systemowy", QLatin1Char('#') + lBarCode);
    return close.attr(u"kwota", AmountText(lTotal).view()).elements(lLines).str();
}

QString TZulNovitusElements::invoiceClose(bool lOnline, const QString &lBuyer, int64_t lTotal, const QString &lLines)
{
    E close(u"faktura");
    close.attr(u"akcja", u"zamknij");
    if (lOnline)
        close.attr(u"nabywca", lBuyer);
    return close.attr(u"kwota", AmountText(lTotal).view()).elements(lLines).str();
}

QString TZulNovitusElements::cancel(bool lInvoice)
{
    return E(lInvoice ? u"faktura" : u"paragon").attr(u"akcja", u"anuluj").str();
}

// ---- Value formats ------------------------------------------------------------------------------

QString TZulNovitusElements::date(TDateTime lDay)
{
    return dayOf(lDay).toString(QStringLiteral("dd-MM-yyyy"));
}

// ---- Readers ------------------------------------------------------------------------------------

bool TZulNovitusElements::version(const IXMLNode &lAnswer, QString &lVersion)
{
    if (lAnswer.getAttrS(QStringLiteral("akcja")) != QLatin1String("wersja"))
        return false;
    lVersion = lAnswer.getAttrS(QStringLiteral("wersja"));
    return true;
}

bool TZulNovitusElements::clock(const IXMLNode &lAnswer, TDateTime &lMoment)
{
    const QString field = lAnswer.getAttrS(QStringLiteral("data"));
    if (lAnswer.getAttrS(QStringLiteral("akcja")) != QLatin1String("data") || field.isEmpty())
        return false;
    lMoment = TZulUtils::detectDateTime(field);
    return true;
}

void TZulNovitusElements::rates(const IXMLNode &lAnswer, TVATRates &lRates)
{
    int32_t *const slots[] = {&lRates.PTU_A, &lRates.PTU_B, &lRates.PTU_C, &lRates.PTU_D,
                              &lRates.PTU_E, &lRates.PTU_F, &lRates.PTU_G};
    for (IXMLNode *rate = lAnswer.FindNode(QStringLiteral("stawka")); rate; rate = rate->Next()) {
        const QString letter = rate->getAttrS(QStringLiteral("nazwa"));
        if (letter.size() != 1 || letter[0] < u'A' || letter[0] > u'G')
            continue;
        QString text = rate->getText();
        if (text.endsWith(QLatin1Char('%')))
            text.chop(1);
        *slots[letter[0].unicode() - u'A'] =
            text == QLatin1String("wolny") ? ExemptRate : Utils::StrToIntD(text, 0) * 100;
    }
}

QString TZulNovitusElements::headerText(const IXMLNode &lAnswer)
{
    QString header;
    for (IXMLNode *line = lAnswer.FirstChild(); line; line = line->Next())
        header += line->getText() + QStringLiteral("\r\n");
    return header;
}

TZulNovitusDeviceInfo TZulNovitusElements::deviceInfo(const IXMLNode &lAnswer)
{
    TZulNovitusDeviceInfo info;
    info.receiptCount = lAnswer.getAttr(QStringLiteral("ilosc_paragonow"), int32_t(0));
    info.lastReceipt = lAnswer.getAttr(QStringLiteral("numer_ostatniego_paragonu"), int32_t(0));
    info.lastInvoice = lAnswer.getAttr(QStringLiteral("numer_ostatniej_faktury"), int32_t(0));
    info.uniqueNumber = lAnswer.getAttrS(QStringLiteral("numer_unikatowy"));
    return info;
}

int32_t TZulNovitusElements::status(const IXMLNode &lAnswer)
{
    if (lAnswer.getAttrS(QStringLiteral("brak_papieru")) == QLatin1String("tak"))
        return 5;
    if (lAnswer.getAttrS(QStringLiteral("blad_urzadzenia")) == QLatin1String("tak"))
        return 2;
    return -1;
}

double TZulNovitusElements::cash(const IXMLNode &lAnswer)
{
    return Utils::StrToFloatD(lAnswer.getAttrS(QStringLiteral("wartosc")));
}

TZulNovitusDocument TZulNovitusElements::document(const IXMLNode &lAnswer)
{
    if (lAnswer.getAttrS(QStringLiteral("akcja")) != QLatin1String("transakcja"))
        return TZulNovitusDocument::None;
    const QString type = lAnswer.getAttrS(QStringLiteral("typ"));
    if (type == QLatin1String("paragon"))
        return TZulNovitusDocument::Receipt;
    if (type == QLatin1String("faktura"))
        return TZulNovitusDocument::Invoice;
    return TZulNovitusDocument::None;
}

bool TZulNovitusElements::fiscal(const IXMLNode &lAnswer)
{
    return lAnswer.getAttrS(QStringLiteral("fiskalna")) == QLatin1String("tak");
}
