#include "emulators/ZulPosnetEmulatorForms.h"

#include <QMap>

#include <utility>

namespace {

using TTitles = QList<QStringList>; // one entry per header variant

// Titles of one line each.
TTitles oneLine(std::initializer_list<const char *> lTitles)
{
    TTitles titles;
    for (const char *title : lTitles)
        titles.append(QStringList{QString::fromUtf8(title)});
    return titles;
}

const TTitles &form22Titles()
{
    static const TTitles titles = oneLine(
        {"Potwierdzenie zapłaty kartą", "Potwierdzenie zapłaty rachunku", "Pokwitowanie",
         "Pokwitowanie transakcji uznania", "Potwierdzenie unieważnienia", "Potwierdzenie odmowy autoryzacji",
         "Potwierdzenie pre-autoryzacji", "Potwierdzenie odmowy", "Transaction confirmation",
         "Cancellation confirmation", "Pre-authorization confirmation", "Declination confirmation"});
    return titles;
}

const TTitles &form23Titles()
{
    static const TTitles titles = [] {
        TTitles t = oneLine({"Potwierdzenie doładowania numeru GSM", "Potwierdzenie poprawności numeru",
                             "Potwierdzenie realizacji doładowania", "Kupon elektroniczny"});
        t.append(QStringList{QString::fromUtf8("DOŁADOWANIE"), QStringLiteral("ENERGETYCZNE")});
        return t;
    }();
    return titles;
}

const TTitles &form27Titles()
{
    static const TTitles titles =
        oneLine({"Rozliczenie konta", "Saldo karty upominkowej", "Karta upominkowa", "Potwierdzenie płatności kartą",
                 "Wymiana środków płatności", "Saldo karty iCard", "Potwierdzenie transakcji iCard"});
    return titles;
}

// Form 200 gathers the titles of the other forms, and some of its own, in one list.
TTitles form200Titles()
{
    TTitles t = oneLine({"TRANSAKCJE ODŁOŻONE", "POTWIERDZENIE DOKONANIA TRANSAKCJI", "RAPORT FUNKCJI OPERATORA",
                         "RAPORT KASJERA X", "RAPORT KASJERA Z", "RAPORT KASY X", "RAPORT KASY Z", "OFFLINE KASJERA",
                         "ONLINE KASJERA", "RAPORT ŚRODKÓW PŁATNOŚCI", "SPRZEDAŻ ZAREJ. W KASIE", "POKWITOWANIE",
                         "POTWIERDZENIE WPŁATY", "BON UPOMINKOWY", "NOTA KREDYTOWA", "NOTA KREDYTOWA",
                         "KUPON RABATOWY", "PŁATNOŚĆ 'ZA POBRANIEM'", "PRZELEW BANKOWY",
                         "Potw. sprzedaży bonu upominkowego", "RABAT DLA PRACOWNIKA", "WYMIANA ŚRODKÓW PŁATNOŚCI",
                         "OPERACJE KASOWE", "BŁĘDY KASY", "CENNIK", "ZMIANY CEN", "STATYSTYKA SPRZEDAŻY",
                         "POTWIERDZENIE DOKONANIA TRANSAKCJI", "WYDANIE BONU UPOMINKOWEGO"});
    t += form22Titles();
    t += form23Titles().mid(0, 4);
    t += oneLine({"Potwierdzenie skupu waluty", "BON RABATOWY", "LISTA TOWARÓW", "RAPORT ZMIANOWY"});
    t += form27Titles();
    t += oneLine({"RAPORT KASJERA", "RAPORT SKRÓCONY", "POKWITOWANIE WPŁATY", "POKWITOWANIE WYPŁATY",
                  "STANY LICZNIKÓW", "RAPORT TANKOWANIA", "KARTA KREDYTOWA", "WALUTA W SEJFIE",
                  "RAPORT ALARMU PALIWA", "BILET DO MYJNI", "STAN ZBIORNIKÓW RAPORT", "RAPORT DOSTAWY PALIW",
                  "BP partnerclub", "Klub LifeStyle", "BP partnerclub", "Klub LifeStyle", "BP partnerclub",
                  "Klub LifeStyle", "ZAMÓWIENIE", "P O T W I E R D Z E N I E", "R A P O R T", "B O N", "B I L E T"});
    t.append(QStringList{QString::fromUtf8("D O Ł A D O W A N I E"), QStringLiteral("E N E R G E T Y C Z N E")});
    t += oneLine({"L I C Z E N I E  K A S Y", "W Y P Ł A T A  K A S J E R A", "W P Ł A T A  K A S J E R A",
                  "R O Z L I C Z E N I E  K A S J E R A", "DOKUMENT NIEFISKALNY"});
    return t;
}

const QMap<int32_t, TTitles> &titles()
{
    static const QMap<int32_t, TTitles> table = [] {
        QMap<int32_t, TTitles> m;
        m[2] = oneLine({"TRANSAKCJE ODŁOŻONE", "POTWIERDZENIE DOKONANIA TRANSAKCJI"});
        m[3] = oneLine({"RAPORT FUNKCJI OPERATORA"});
        m[4] = oneLine({"RAPORT KASJERA X", "RAPORT KASJERA Z", "RAPORT KASY X", "RAPORT KASY Z", "OFFLINE KASJERA",
                        "ONLINE KASJERA", "LICZENIE KASY", "WYPŁATA KASJERA", "WPŁATA KASJERA",
                        "ROZLICZENIE KASJERA"});
        m[5] = oneLine({"RAPORT ŚRODKÓW PŁATNOŚCI"});
        m[6] = oneLine({"SPRZEDAŻ ZAREJ. W KASIE"});
        m[7] = oneLine({"POKWITOWANIE"});
        m[8] = oneLine({"POTWIERDZENIE WPŁATY"});
        m[9] = oneLine({"BON UPOMINKOWY"});
        m[10] = m[11] = oneLine({"NOTA KREDYTOWA"});
        m[12] = oneLine({"KUPON RABATOWY"});
        m[13] = oneLine({"PŁATNOŚĆ 'ZA POBRANIEM'"});
        m[14] = oneLine({"PRZELEW BANKOWY"});
        m[15] = oneLine({"Potw. sprzedaży bonu upominkowego"});
        m[16] = oneLine({"RABAT DLA PRACOWNIKA"});
        m[17] = oneLine({"WYMIANA ŚRODKÓW PŁATNOŚCI"});
        m[18] = oneLine({"OPERACJE KASOWE"});
        m[19] = oneLine({"BŁĘDY KASY"});
        m[20] = oneLine({"CENNIK", "ZMIANY CEN", "STATYSTYKA SPRZEDAŻY", "POTWIERDZENIE DOKONANIA TRANSAKCJI"});
        m[21] = oneLine({"WYDANIE BONU UPOMINKOWEGO"});
        m[22] = form22Titles();
        m[23] = form23Titles();
        m[24] = oneLine({"Potwierdzenie skupu waluty"});
        m[25] = oneLine({"BON RABATOWY", "LISTA TOWARÓW"});
        m[26] = oneLine({"RAPORT ZMIANOWY"});
        m[27] = form27Titles();
        m[28] = oneLine({"RAPORT KASJERA", "RAPORT SKRÓCONY"});
        m[29] = oneLine({"POKWITOWANIE WPŁATY", "POKWITOWANIE WYPŁATY"});
        m[30] = oneLine({"STANY LICZNIKÓW"});
        m[31] = oneLine({"RAPORT TANKOWANIA"});
        m[32] = oneLine({"KARTA KREDYTOWA"});
        m[33] = oneLine({"WALUTA W SEJFIE"});
        m[34] = oneLine({"RAPORT ALARMU PALIWA"});
        m[35] = oneLine({"BILET DO MYJNI"});
        m[36] = oneLine({"STAN ZBIORNIKÓW RAPORT"});
        m[37] = oneLine({"RAPORT DOSTAWY PALIW"});
        m[38] = m[39] = m[40] = oneLine({"BP partnerclub", "Klub LifeStyle"});
        m[41] = oneLine({"ZAMÓWIENIE"});
        m[42] = oneLine({"P O T W I E R D Z E N I E", "R A P O R T"});
        m[43] = TTitles{QStringList{QString()}};
        m[199] = oneLine({"LOTTO", "MULTI MULTI", "JOKER", "MINI LOTTO", "KUPON LOTTO"});
        m[200] = form200Titles();
        return m;
    }();
    return table;
}

// How many lines each form has, numbered from 0 (form 200 lacks line 20).
const QMap<int32_t, int32_t> &lineCounts()
{
    static const QMap<int32_t, int32_t> counts = {
        {2, 3},   {3, 1},   {4, 90},  {5, 7},   {6, 6},   {7, 5},   {8, 6},   {9, 4},   {10, 4},  {11, 5},
        {12, 4},  {13, 5},  {14, 6},  {15, 4},  {16, 4},  {17, 2},  {18, 1},  {19, 9},  {20, 6},  {21, 7},
        {22, 134}, {23, 32}, {24, 7}, {25, 10}, {26, 25}, {27, 18}, {28, 78}, {29, 19}, {30, 3},  {31, 2},
        {32, 18}, {33, 6},  {34, 8},  {35, 7},  {36, 16}, {37, 21}, {38, 18}, {39, 15}, {40, 5},  {41, 6},
        {42, 70}, {43, 25}, {199, 34}, {200, 712},
    };
    return counts;
}

TZulPosnetFormLine templates(QStringList lTexts, QList<int32_t> lFirstValues)
{
    return {TZulPosnetFormLine::TKind::Templates, std::move(lTexts), std::move(lFirstValues)};
}

TZulPosnetFormLine one(const char *lTemplate)
{
    return templates({QString::fromUtf8(lTemplate)}, {0});
}

QString padded(const char *lText)
{
    return QString::fromUtf8(lText).leftJustified(40, QLatin1Char(' '));
}

constexpr int32_t key(int32_t lForm, int32_t lLine)
{
    return lForm * 1000 + lLine;
}

// The lines whose texts differ from the form's common line.
const QMap<int32_t, TZulPosnetFormLine> &ownLines()
{
    static const QMap<int32_t, TZulPosnetFormLine> lines = [] {
        QMap<int32_t, TZulPosnetFormLine> m;
        const char *dateTime = "Data: ########## Godz.: ################";
        const char *shop = "Sklep: ################################<";
        m[key(2, 0)] = one("Kasa: ##################################");
        m[key(3, 0)] = one("Funkcja ####  <#########################");
        m[key(4, 1)] = one("NUMER KASY # <##########################");
        m[key(4, 3)] = one("SUMA BIEŻĄCA DODATNIA    ###############");
        m[key(9, 3)] = one(dateTime);
        m[key(22, 0)] = {TZulPosnetFormLine::TKind::Pair, {QStringLiteral("Kasa: ###"), QStringLiteral("Kasjer: #######")}, {}};
        m[key(22, 1)] = {TZulPosnetFormLine::TKind::Label, {QString::fromUtf8("Nr dowodu sprzedaży:")}, {}};
        m[key(22, 9)] = one("<#####################   Ważna do: <#/<#");
        m[key(22, 97)] = templates({padded("Numer płatności:"), QString(40, QLatin1Char('#'))}, {0, 0});
        m[key(199, 0)] = templates({padded("<grafika Lotto: Joker>")}, {0});
        m[key(199, 4)] = templates({QStringLiteral("          K u p o n  L o t t o          "),
                                    QStringLiteral("    Z a c h o w a j  g o  w  c e l u    "),
                                    QStringLiteral("      o d b i o r u  w y g r a n e j    ")},
                                   {0, 0, 0});
        for (const int32_t line : {111, 115, 120, 129, 135, 139})
            m[key(200, line)] = templates({QString::fromLatin1(dateTime), QString::fromLatin1(shop)}, {0, 2});
        m[key(200, 124)] = templates({QString::fromLatin1(dateTime), QString::fromLatin1(shop)}, {0, 3});
        return m;
    }();
    return lines;
}

// Every other line: its first value at the left, its second at the right.
const char *const kCommonLine = "<################### ###################";

} // namespace

std::optional<QStringList> TZulPosnetEmulatorForms::Title(int32_t lForm, int32_t lVariant)
{
    const auto form = titles().constFind(lForm);
    if (form == titles().constEnd() || lVariant < 0 || lVariant >= form->size())
        return std::nullopt;
    return form->at(lVariant);
}

std::optional<TZulPosnetFormLine> TZulPosnetEmulatorForms::Line(int32_t lForm, int32_t lLine)
{
    const int32_t count = lineCounts().value(lForm, 0);
    if (lLine < 0 || lLine >= count || (lForm == 200 && lLine == 20))
        return std::nullopt;
    const auto own = ownLines().constFind(key(lForm, lLine));
    return own != ownLines().constEnd() ? *own : one(kCommonLine);
}
