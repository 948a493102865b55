// The Novitus XML emulator: reading a request packet, its elements in document order, the
// receipt on the paper roll and the one answer packet.
#include "emulators/ZulFiscalEmulatorNovitusXML.h"

#include "core/ZulError.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"
#include "devices/fiscal/novitusxml/ZulNovitusPacket.h"
#include "devices/fiscal/posnet/ZulPosnetFrame.h"

#include <cmath>
#include <exception>
#include <memory>
#include <optional>

namespace {

// A request may carry attributes in its start tag.
const QByteArray kOpen = "<pakiet";
const QByteArray kClose(TZulNovitusPacket::Close.data(), TZulNovitusPacket::Close.size());
// The link's code page: a TCP port.
constexpr TZulNovitusWire kWire = TZulNovitusWire::Windows1250;
constexpr qsizetype kMaxName = 80;
// The decimals of a quantity.
constexpr int32_t kQuantityDecimals = 5;

double round2(double lValue)
{
    return TZulUtils::CorrectD2D(lValue, 0);
}

// Amounts are compared in grosze, free of the binary fractions' noise.
bool sameAmount(double lA, double lB)
{
    return std::llround(lA * 100) == std::llround(lB * 100);
}

// "7,00" for 7.
QString amountText(double lValue)
{
    return TZulUtils::CorrectD2S(lValue, 0).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString rateText(double lRate)
{
    if (sameAmount(lRate, TZulEmulatorState::kExempt))
        return QStringLiteral("wolny");
    if (sameAmount(lRate, TZulEmulatorState::kInactive))
        return QStringLiteral("nieaktywny");
    return amountText(lRate) + QLatin1Char('%');
}

QString quantityText(double lValue)
{
    return TZulUtils::CleanDDInt(lValue).replace(QLatin1Char('.'), QLatin1Char(','));
}

QString letter(std::size_t lIndex)
{
    return QString(QLatin1Char(char('A' + lIndex)));
}

// The index of a rate letter "A" to "G" (capitals only); -1 for anything else.
int rateIndex(const QString &lLetter)
{
    if (lLetter.size() != 1 || lLetter[0] < u'A' || lLetter[0] > u'G')
        return -1;
    return lLetter[0].unicode() - u'A';
}

// The tax inside a gross amount at a rate in percent.
double taxOf(double lGross, double lRate)
{
    return lGross * lRate / (lRate + 100);
}

// The value ready for an attribute or a text of an answer.
QString escaped(QStringView lValue)
{
    QString text;
    TZulNovitusPacket::AppendEscaped(text, lValue);
    return text;
}

// A "rabat" element: a discount ("rabat") or a surcharge ("narzut") of a percentage ("10%") or
// an amount ("1.00").
struct TDiscount
{
    QString Name;
    double Percent = 0;
    double Amount = 0;
    bool Surcharge = false;

    explicit TDiscount(const IXMLNode &lElement)
        : Name(lElement.getAttrS(QStringLiteral("nazwa"))),
          Surcharge(lElement.getAttrS(QStringLiteral("akcja")) == u"narzut")
    {
        const QString value = lElement.getAttrS(QStringLiteral("wartosc")).trimmed();
        if (value.endsWith(QLatin1Char('%')))
            Percent = TZulUtils::CorrectS2D(value.chopped(1), 0);
        else
            Amount = TZulUtils::CorrectS2D(value, 0);
        if (Percent < 0 || Amount < 0 || (!Surcharge && Percent > 100))
            throw ZulError(QString::fromUtf8("Nieprawidłowy rabat"));
    }

    // What it takes off lBase (a surcharge adds: a negative amount).
    double Off(double lBase) const
    {
        const double off = Percent > 0 ? round2(lBase * Percent / 100) : Amount;
        return Surcharge ? -off : off;
    }

    // "  Rabat NAME 10,00 %" or "  Narzut NAME", and the amount off as "-1,00" or added as "+1,00".
    QString Label() const
    {
        QString label = (Surcharge ? QStringLiteral("  Narzut ") : QStringLiteral("  Rabat ")) + Name;
        if (Percent > 0)
            label += QLatin1Char(' ') + amountText(Percent) + QStringLiteral(" %");
        return label;
    }
    static QString OffText(double lOff)
    {
        return (lOff < 0 ? QLatin1Char('+') : QLatin1Char('-')) + amountText(std::abs(lOff));
    }
};

// The fixed rate lines of the device and fiscal memory answers.
const QStringList kFixedRates = {
    QStringLiteral("<stawka nazwa=\"A\">23</stawka>"),    QStringLiteral("<stawka nazwa=\"B\">18</stawka>"),
    QStringLiteral("<stawka nazwa=\"C\">12.50</stawka>"), QStringLiteral("<stawka nazwa=\"D\">12.50</stawka>"),
    QStringLiteral("<stawka nazwa=\"E\">12.50</stawka>"), QStringLiteral("<stawka nazwa=\"F\">12.50</stawka>"),
    QStringLiteral("<stawka nazwa=\"G\">12.50</stawka>"),
};

const QString kDeviceInformation = QStringLiteral(
    "<informacja akcja=\"urzadzenie\" typ=\"paragon\" ostatni_blad=\"0\" zafiskalizowana=\"tak\"  "
    "otwarta_transakcja=\"nie\" ostatnia_transakcja_bledna=\"nie\" ilosc_zerowan_pamieci=\"0\" "
    "data=\"08-10-2013\" ilosc_paragonow=\"11\" gotowka=\"444.76\" numer_unikatowy=\"ABC12345678\" "
    "numer_ostatniego_paragonu=\"11\" numer_ostatniej_faktury=\"1\" numer_ostatniego_wydruku=\"47\">");

const QString kMemoryInformation = QStringLiteral(
    "<informacja akcja=\"pamiec_fiskalna\" rozmiar_pamieci_fiskalnej=\"1048576\"  rozmiar_rekordu=\"464\" "
    "fiskalna=\"1\" numer_unikatowy=\"ABC12345678\" nip=\"123-456-78-90\" maksymalna_liczba_rekordow=\"2144\" "
    "liczba_rekordow=\"7\"  maksymalna_liczba_raportow_dobowych=\"1830\" liczba_raportow_dobowych=\"4\" "
    "maksymalna_ilosc_zerowan_ram=\"200\" ilosc_zerowan_pamieci=\"0\"  maksymalna_ilosc_zmian_stawek_ptu=\"30\" "
    "liczba_zmian_stawek_ptu=\"1\" maksymalna_ilosc_zmian_waluty=\"4\" liczba_zmian_waluty=\"0\"  "
    "data_fiskalizacji=\"dd-mm-yyyy hh:dd:ss\" data_zamkniecia_trybu_fiskalnego=\"dd-mm-yyyy hh:dd:ss\" "
    "nazwa_biezacej_waluty=\"PLN\">");

const QString kDeviceGeneral = QStringLiteral(
    "<info_urzadzenie akcja=\"ogolne\" nazwa_urzadzenia=\"HD Online\" wersja=\"1.00\"  "
    "wersja_modulu_drukujacego=\"CITIZ\" nazwa_systemu=\"OES\" wersja_systemu=\"1.00\" liczba_wyswietlaczy=\"2\" "
    "szerokosc_wydruku=\"64\" e_kopia=\"1\"  pamiec_fiskalna_rozmiar=\"1048576\"/>");

} // namespace

TZulFiscalEmulatorNovitusXML::TZulFiscalEmulatorNovitusXML(TZulEmulatorHost &AOwner)
    : TZulFiscalEmulatorBase(AOwner, QStringLiteral("NovitusXML"))
{
    fState.PRINTER_NAME = QStringLiteral("zulNovitusXMLEmulator");
    fStateAsRead = fState;
}

// ---- Requests ----------------------------------------------------------------------------------

bool TZulFiscalEmulatorNovitusXML::emulateCommand(TZulEmulatorIO &IO)
{
    QByteArray &input = IO.Input();
    if (input.isEmpty())
        return false;
    // A request ends with the first "</pakiet>"; bytes that cannot begin a packet and have no
    // end yet are taken as they are, as a packet that outgrew the bound is.
    const qsizetype close = input.indexOf(kClose);
    const bool packetStart = kOpen.startsWith(input.left(kOpen.size()));
    if (close < 0 && packetStart && input.size() < kMaxCommandBytes)
        return false;
    const qsizetype length = close < 0 ? input.size() : close + kClose.size();
    const QByteArray request = input.left(length);
    input.remove(0, length);
    fIO = &IO;
    handleRequest(request);
    fIO = nullptr;
    fAnswers.clear();
    return true;
}

void TZulFiscalEmulatorNovitusXML::handleRequest(const QByteArray &lRequest)
{
    if (!lRequest.startsWith(kOpen) || !lRequest.endsWith(kClose)) {
        fLastError = kRefused;
        return;
    }
    try {
        TXMLDocument document;
        document.LoadFromCode(TZulNovitusPacket::Decode(lRequest, kWire));
        document.setActive(true);
        const IXMLNode *root = document.DocumentElement();
        if (!root)
            fLastError = kRefused;
        for (const IXMLNode *element = root ? root->FirstChild() : nullptr; element;
             element = element->NextSibling())
            if (!handleElement(*element))
                break;
    } catch (const std::exception &) {
        fLastError = kRefused;
    }
    sendPacket();
}

bool TZulFiscalEmulatorNovitusXML::handleElement(const IXMLNode &lElement)
{
    const QString &name = lElement.NodeName();
    const QString action = lElement.getAttrS(QStringLiteral("akcja"));
    if (name == u"dle_pl")
        fAnswers.append(QStringLiteral("<dle_pl online=\"tak\" brak_papieru=\"nie\" blad_urzadzenia=\"nie\" />"));
    else if (name == u"enq_pl")
        fAnswers.append(QStringLiteral("<enq_pl fiskalna=\"tak\" ostatni_rozkaz_ok=\"nie\" tryb_transakcji=\"nie\" "
                                       "ostatnia_transakcja_ok=\"tak\" />"));
    else if (name == u"paragon" && action == u"zamknij")
        return closeReceipt(lElement);
    else if (name == u"paragon")
        receipt(lElement);
    else if (name == u"pozycja")
        item(lElement);
    else if (name == u"rabat")
        receiptDiscount(lElement);
    else if (name == u"informacja")
        information(action);
    else if (name == u"info_urzadzenie" && action == u"ogolne")
        fAnswers.append(kDeviceGeneral);
    else if (name == u"stawki_ptu" && action == u"odczytaj")
        rates();
    else if (name == u"naglowek" && action == u"odczytaj")
        fAnswers << QStringLiteral("<naglowek>")
                 << QStringLiteral(" <linia>") + escaped(fState.PRINTER_HEADER) + QStringLiteral("</linia>")
                 << QStringLiteral("</naglowek>");
    else if (name == u"blad" && action == u"odczytaj")
        errorQuery();
    return true;
}

// The error of the last request refused since the last query, which the query takes.
void TZulFiscalEmulatorNovitusXML::errorQuery()
{
    fAnswers.append(QStringLiteral("<blad akcja=\"odczytaj\" wartosc=\"%1\" />").arg(fLastError));
    fLastError = 0;
}

// ---- The receipt -------------------------------------------------------------------------------

void TZulFiscalEmulatorNovitusXML::clearReceipt()
{
    fState.PAR = {};
    fState.PAR_NIP_NABYWCY.clear();
}

void TZulFiscalEmulatorNovitusXML::receipt(const IXMLNode &lElement)
{
    const QString action = lElement.getAttrS(QStringLiteral("akcja"));
    if (action == u"poczatek") {
        fState.TRYB_TRANSAKCJI = TZulEmulatorState::kReceipt;
        fState.LICZNIK_POZYCJI = 0;
        fState.Payments.clear();
        printHeader();
        clearReceipt();
    } else if (action == u"anuluj") {
        cancelReceipt();
    }
}

void TZulFiscalEmulatorNovitusXML::cancelReceipt()
{
    if (fState.TRYB_TRANSAKCJI == TZulEmulatorState::kNoDocument)
        return;
    printFooter(QStringLiteral("A N U L O W A N Y"), true);
    fState.TRYB_TRANSAKCJI = TZulEmulatorState::kNoDocument;
    clearReceipt();
}

// A close whose amount differs from the receipt's sum prints the interface error, leaves the
// receipt open, refuses the request and stops it.
bool TZulFiscalEmulatorNovitusXML::closeReceipt(const IXMLNode &lElement)
{
    printSeparator();
    double sum = 0;
    double taxes = 0;
    for (std::size_t i = 0; i < fState.PAR.size(); ++i) {
        const double gross = fState.PAR[i];
        const double rate = fState.PTU[i];
        const double tax = round2(taxOf(gross, rate));
        if (gross > 0) {
            printLeftRight(QString::fromUtf8("SPRZEDAŻ OPODATK. ") + letter(i), amountText(gross));
            printLeftRight(QStringLiteral("PTU ") + letter(i) + QLatin1Char(' ') + amountText(rate) + QStringLiteral(" %"), amountText(tax));
        }
        sum += gross;
        taxes += tax;
    }
    sum = round2(sum);
    taxes = round2(taxes);
    const QString amount = QStringLiteral("kwota");
    if (lElement.isAttr(amount) && !sameAmount(TZulUtils::CorrectS2D(lElement.getAttrS(amount), 0), sum)) {
        printCentered(QString::fromUtf8("*** BŁĄD INTERFEJSU ***"));
        printLeftRight(QString::fromUtf8("Błąd"), QStringLiteral(" %1").arg(kWrongTotal));
        printFooter(QString(), true);
        endPrintout();
        fLastError = kWrongTotal;
        return false;
    }
    printLeftRight(QStringLiteral("SUMA PTU"), amountText(taxes));
    printLeftRight(QStringLiteral("SUMA ") + fState.WALUTA, amountText(sum));
    printFooter(QString(), false);
    fState.TRYB_TRANSAKCJI = TZulEmulatorState::kNoDocument;
    clearReceipt();
    ++fState.NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU;
    return true;
}

// An item: its quantity to five decimals, 1 when not given; its discount or surcharge inside it.
void TZulFiscalEmulatorNovitusXML::item(const IXMLNode &lElement)
{
    const QString name = lElement.getAttrS(QStringLiteral("nazwa")).left(kMaxName);
    const double price = TZulUtils::CorrectS2D(lElement.getAttrS(QStringLiteral("cena")), 0);
    const QString quantityAttr = QStringLiteral("ilosc");
    const double quantity = lElement.isAttr(quantityAttr)
                                ? TZulUtils::CorrectS2D(lElement.getAttrS(quantityAttr), kQuantityDecimals)
                                : 1;
    if (quantity <= 0)
        throw ZulError(QString::fromUtf8("Nieprawidłowa ilość"));
    const double gross = round2(price * quantity);
    const IXMLNode *discountElement = lElement.FindNode(QStringLiteral("rabat"));
    const std::optional<TDiscount> discount =
        discountElement ? std::optional<TDiscount>(TDiscount(*discountElement)) : std::nullopt;
    const double off = discount ? discount->Off(gross) : 0;
    const double amount = round2(gross - off);
    if (amount < 0)
        throw ZulError(QString::fromUtf8("Nieprawidłowy rabat"));

    QString unit = lElement.getAttrS(QStringLiteral("jednostka"));
    if (unit.isEmpty())
        unit = QStringLiteral("szt.");
    const QString text = QLatin1Char(' ') + quantityText(quantity) + unit + QStringLiteral(" x") + amountText(price) +
                         QLatin1Char(' ') + amountText(gross);
    if (name.size() + text.size() <= PAPIER_WIDTH) {
        printLeftRight(name, text);
    } else {
        printLine(name);
        printLeftRight(QString(), text);
    }
    if (discount) {
        printLeftRight(discount->Label(), TDiscount::OffText(off));
        printLeftRight(QString(), amountText(amount));
    }
    const int index = rateIndex(lElement.getAttrS(QStringLiteral("stawka")));
    if (index >= 0)
        fState.PAR[std::size_t(index)] = round2(fState.PAR[std::size_t(index)] + amount);
    ++fState.LICZNIK_POZYCJI;
}

// A discount or surcharge of the open receipt: the subtotal, the amount off and the new subtotal;
// the amount is shared out over the rates. Nothing without an open receipt.
void TZulFiscalEmulatorNovitusXML::receiptDiscount(const IXMLNode &lElement)
{
    if (fState.TRYB_TRANSAKCJI != TZulEmulatorState::kReceipt)
        return;
    const TDiscount discount(lElement);
    double subtotal = 0;
    for (const double sum : fState.PAR)
        subtotal += sum;
    subtotal = round2(subtotal);
    const double off = discount.Off(subtotal);
    if (round2(subtotal - off) < 0)
        throw ZulError(QString::fromUtf8("Nieprawidłowy rabat"));
    printSeparator();
    printLeftRight(QStringLiteral("Pdsuma:"), amountText(subtotal));
    printLeftRight(discount.Label(), TDiscount::OffText(off));
    printLeftRight(QString(), amountText(round2(subtotal - off)));
    fState.ShareOut(off);
}

// ---- Answers -----------------------------------------------------------------------------------

void TZulFiscalEmulatorNovitusXML::information(const QString &lAction)
{
    if (lAction == u"data") {
        fAnswers.append(QStringLiteral("<informacja akcja=\"data\" wersja=\"\" data=\"%1 %2\"/>")
                            .arg(dateText(), timeText()));
    } else if (lAction == u"wersja") {
        fAnswers.append(QStringLiteral("<informacja akcja=\"wersja\" wersja=\"%1\" data=\"\"/>")
                            .arg(escaped(fState.PRINTER_NAME + QStringLiteral(" v") + fState.PRINTER_VERSION)));
    } else if (lAction == u"transakcja") {
        transactionInformation();
    } else if (lAction == u"urzadzenie" || lAction == u"pamiec_fiskalna") {
        fAnswers << (lAction == u"urzadzenie" ? kDeviceInformation : kMemoryInformation) << kFixedRates
                 << QStringLiteral("</informacja>");
    }
}

void TZulFiscalEmulatorNovitusXML::transactionInformation()
{
    const bool open = fState.TRYB_TRANSAKCJI == TZulEmulatorState::kReceipt;
    fAnswers.append(QStringLiteral("<informacja akcja=\"transakcja\" suma_totalizerow_netto=\"0\" "
                                   "suma_totalizerow_brutto=\"0\" typ=\"%1\" tryb=\"online\">")
                        .arg(open ? QStringLiteral("paragon") : QStringLiteral("brak")));
    for (std::size_t i = 0; i < fState.TOT.size(); ++i) {
        const double gross = fState.TOT[i];
        const double tax = taxOf(gross, fState.PTU[i]);
        fAnswers.append(QStringLiteral(" <kwota nazwa=\"%1\" wartosc_podatku=\"%2\" wartosc_netto_totalizera=\"%3\" "
                                       "wartosc_brutto_totalizera=\"%4\"></kwota>")
                            .arg(letter(i), amountText(tax), amountText(gross - tax), amountText(gross)));
    }
    fAnswers.append(QStringLiteral("</informacja>"));
}

void TZulFiscalEmulatorNovitusXML::rates()
{
    fAnswers.append(QStringLiteral("<stawki_ptu>"));
    for (std::size_t i = 0; i < fState.PTU.size(); ++i)
        fAnswers.append(QStringLiteral(" <stawka nazwa=\"%1\">%2</stawka>").arg(letter(i), rateText(fState.PTU[i])));
    fAnswers.append(QStringLiteral("</stawki_ptu>"));
}

void TZulFiscalEmulatorNovitusXML::sendPacket() const
{
    if (fAnswers.isEmpty())
        return;
    QString text = TZulNovitusPacket::Open;
    for (const QString &line : fAnswers)
        text += line + QStringLiteral("\r\n");
    text += TZulNovitusPacket::Close;
    sendAnswer(TZulNovitusPacket::Encode(text, kWire));
}

void TZulFiscalEmulatorNovitusXML::sendAnswer(const QByteArray &lPacket) const
{
    // The device log's byte form: printable bytes as they are, control bytes by name or in hex.
    Owner().LowLogs(QStringLiteral("<-") + TZulPosnetFrame::frameToLog(lPacket));
    if (fIO)
        Owner().ServerSendTXT(lPacket, *fIO);
}

// ---- Printouts ---------------------------------------------------------------------------------

QString TZulFiscalEmulatorNovitusXML::dateText() const
{
    return Owner().Now().toString(QStringLiteral("yyyy-MM-dd"));
}

QString TZulFiscalEmulatorNovitusXML::timeText() const
{
    return Owner().Now().toString(QStringLiteral("HH:mm"));
}

void TZulFiscalEmulatorNovitusXML::printHeader()
{
    ++fState.NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA;
    printSeparator();
    printCentered(QStringLiteral("N O V I T U S"));
    printCentered(QStringLiteral("D R U K A R K A  F I S K A L N A"));
    if (!fState.PRINTER_HEADER.isEmpty())
        printCentered(fState.PRINTER_HEADER);
    printCentered(QStringLiteral("123-123-12-12"));
    printTwoColumns(dateText(), QString::number(fState.NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA));
    printCentered(QStringLiteral("P A R A G O N   F I S K A L N Y"));
}

void TZulFiscalEmulatorNovitusXML::printFooter(const QString &lTitle, bool lBlank) const
{
    if (!lTitle.isEmpty())
        printCentered(lTitle);
    printThreeColumns(QLatin1Char('#') + FillS(fState.NUMER_KASY, 3, 0, QStringLiteral("0")),
                      fState.KASJER, timeText());
    printCentered(QStringLiteral("1234567890"));
    printSeparator();
    if (lBlank)
        printLine(QStringLiteral("@empty@"));
}
