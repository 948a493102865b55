// The Novitus XML emulator: reading a request packet, its elements in document order, the
// receipt on the paper roll and the one answer packet.
#include "emulators/ZulFiscalEmulatorNovitusXML.h"

#include "core/ZulCodePages.h"
#include "emulators/ZulFiscalEmulator.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "core/ZulUtils.h"
#include "core/ZulXMLReader.h"

#include <cmath>
#include <exception>
#include <memory>

namespace {

const QString kSection = QStringLiteral("EmulatorNovitusXML");
const QByteArray kOpen = "<pakiet";
const QByteArray kClose = "</pakiet>";
constexpr qsizetype kMaxName = 80;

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

QString through8Bit(const QString &lText)
{
    return TZulCodePages::Decode(TZulCodePages::Encode(lText, TZulCodePage::Windows1250), TZulCodePage::Windows1250);
}

// Bytes 33 to 126 as they are, STX, ETX and TAB by name, every other byte as "$" and two hex digits.
QString dump(const QByteArray &lBytes)
{
    QString text;
    for (const char c : lBytes) {
        const auto b = static_cast<uint8_t>(c);
        if (b >= 33 && b <= 126)
            text += QLatin1Char(c);
        else if (b == 2)
            text += QStringLiteral(" STX ");
        else if (b == 3)
            text += QStringLiteral(" ETX ");
        else if (b == 9)
            text += QStringLiteral(" TAB ");
        else
            text += QLatin1Char('$') + TZulFiscalPrinterUtils::B2H(b) + QLatin1Char(' ');
    }
    return text;
}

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

TZulFiscalEmulatorNovitusXML::TZulFiscalEmulatorNovitusXML(TZulFiscalEmulator &AOwner)
    : TZulFiscalEmulatorBase(AOwner, QStringLiteral("NovitusXML"))
{
    fState.PRINTER_NAME = QStringLiteral("zulNovitusXMLEmulator");
    fStateAsRead = fState;
}

void TZulFiscalEmulatorNovitusXML::LoadState(const QString &lConfigFile)
{
    fState.Load(lConfigFile, kSection);
    fStateAsRead = fState;
}

void TZulFiscalEmulatorNovitusXML::SaveState(const QString &lConfigFile) const
{
    fState.Save(lConfigFile, kSection, fStateAsRead);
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
        document.LoadFromCode(TZulCodePages::Decode(lRequest, TZulCodePage::Windows1250));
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
    else if (name == u"informacja")
        information(action);
    else if (name == u"info_urzadzenie" && action == u"ogolne")
        fAnswers.append(kDeviceGeneral);
    else if (name == u"stawki_ptu" && action == u"odczytaj")
        rates();
    else if (name == u"naglowek" && action == u"odczytaj")
        fAnswers << QStringLiteral("<naglowek>") << QStringLiteral(" <linia>") + fState.PRINTER_HEADER + QStringLiteral("</linia>")
                 << QStringLiteral("</naglowek>");
    else if (name == u"blad" && action == u"odczytaj")
        fAnswers.append(QStringLiteral("<blad akcja=\"odczytaj\" wartosc=\"%1\" />").arg(fLastError));
    return true;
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
// receipt open and stops the request.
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
        printLeftRight(QString::fromUtf8("Błąd"), QStringLiteral(" 2005"));
        printFooter(QString(), true);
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

void TZulFiscalEmulatorNovitusXML::item(const IXMLNode &lElement)
{
    const QString name = lElement.getAttrS(QStringLiteral("nazwa")).left(kMaxName);
    const double price = TZulUtils::CorrectS2D(lElement.getAttrS(QStringLiteral("cena")), 0);
    const int32_t quantity = lElement.getAttr(QStringLiteral("ilosc"), int32_t(1));
    QString unit = lElement.getAttrS(QStringLiteral("jednostka"));
    if (unit.isEmpty())
        unit = QStringLiteral("szt.");
    const double amount = round2(price * quantity);
    const QString text = through8Bit(QLatin1Char(' ') + quantityText(quantity) + unit + QStringLiteral(" x") +
                                     amountText(price) + QLatin1Char(' ') + amountText(amount));
    if (name.size() + text.size() <= PAPIER_WIDTH) {
        printLeftRight(name, text);
    } else {
        printLine(name);
        printLeftRight(QString(), text);
    }
    const int index = rateIndex(lElement.getAttrS(QStringLiteral("stawka")));
    if (index >= 0)
        fState.PAR[std::size_t(index)] = round2(fState.PAR[std::size_t(index)] + amount);
    ++fState.LICZNIK_POZYCJI;
}

// ---- Answers -----------------------------------------------------------------------------------

void TZulFiscalEmulatorNovitusXML::information(const QString &lAction)
{
    if (lAction == u"data") {
        fAnswers.append(QStringLiteral("<informacja akcja=\"data\" wersja=\"\" data=\"%1 %2\"/>")
                            .arg(dateText(), timeText()));
    } else if (lAction == u"wersja") {
        fAnswers.append(QStringLiteral("<informacja akcja=\"wersja\" wersja=\"%1 v%2\" data=\"\"/>")
                            .arg(fState.PRINTER_NAME, fState.PRINTER_VERSION));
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
    QString text = QStringLiteral("<pakiet>");
    for (const QString &line : fAnswers)
        text += line + QStringLiteral("\r\n");
    text += QStringLiteral("</pakiet>");
    sendAnswer(TZulCodePages::Encode(text, TZulCodePage::Windows1250));
}

void TZulFiscalEmulatorNovitusXML::sendAnswer(const QByteArray &lPacket) const
{
    Owner().LowLogs(QStringLiteral("<-") + dump(lPacket));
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
    printThreeColumns(QLatin1Char('#') + TZulFiscalEmulator::FillS(fState.NUMER_KASY, 3, 0, QStringLiteral("0")),
                      fState.KASJER, timeText());
    printCentered(QStringLiteral("1234567890"));
    printSeparator();
    if (lBlank)
        printLine(QStringLiteral("@empty@"));
}
