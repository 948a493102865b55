// The eService status, result and error tables.
#include "devices/terminal/ZulEServiceTexts.h"

#include "devices/fiscal/front/ZulErrorTable.h"

namespace {

constexpr TZulErrorEntry StatusTable[] = {
    {0, u"Gotowy do transakcji"},
    {1, u"Oczekiwanie na kartę"},
    {2, u"Oczekiwanie na PIN"},
    {3, u"Oczekiwanie na wybór EMV"},
    {4, u"Komunikacja z serwerem"},
    {5, u"Oczekiwanie na podpis"},
    {6, u"Oczekiwanie na zakończenie"},
    {7, u"Oczekiwanie na wyjęcie karty"},
    {8, u"Terminal zajęty"},
    {9, u"W trakcie transakcji"},
    {10, u"Oczekiwanie na kopię"},
    {11, u"Oczekiwanie na wpowadzenie kodu"},
    {12, u"Oczekiwanie na użytkownika"},
    {13, u"Oczekiwanie na pobranie danych"},
    {14, u"Oczekiwanie na wybór waluty"},
    {15, u"Oczekiwanie na wprowadzenie kwoty do zwrotu"},
    {18, u"Transakcja zaakceptowana"},
    {20, u"Oczekiwanie na kwotę"},
    {21, u"Oczekiwanie na wybór"},
    {22, u"Pytanie o wydruk"},
    {25, u"Oczekiwanie na dane"},
};
static_assert(ZulSortedByCode(StatusTable));

constexpr TZulErrorEntry EndResultTable[] = {
    {0, u"Zaakceptowano"},
    {1, u"Odrzucona"},
    {2, u"Brak połączenia"},
    {7, u"Przerwane przez użytkownika"},
};
static_assert(ZulSortedByCode(EndResultTable));

// The terminal's own result codes, then the codes the driver sets itself.
constexpr TZulErrorEntry ErrorTable[] = {
    {0, u"Funkcja wykonana poprawnie"},
    {1, u"Generic error"},
    {2, u"Function code unknown"},
    {3, u"Wrong function arguments"},
    {4, u"Security breach"},
    {5, u"Try again"},
    {6, u"Incorrect cash register number"},
    {7, u"Wrong order of calls (function not possible to call in current terminal state)"},
    {8, u"Requested data not available"},
    {9, u"Not enough memory to process request"},
    {10, u"Application choice unsuccessful"},
    {11, u"Low battery level, transaction denied"},
    {64, u"Transaction of different type in progress (wrong order of calls)"},
    {9980, u"Terminal jest zajęty innym poleceniem"},
    {9981, u"Błędna suma kontrolna odpowiedzi terminala"},
    {9982, u"Odpowiedź terminala nie dotyczy wysłanego polecenia"},
    {9983, u"Odpowiedź terminala bez pola wyniku"},
    {9984, u"Niepełna odpowiedź terminala"},
    {9985, u"Tekst dla terminala zawiera niedozwolony znak sterujący"},
    {9987, u"Odpowiedź terminala przekracza dopuszczalny rozmiar"},
    {9988, u"Brak odpowiedzi z terminala"},
};
static_assert(ZulSortedByCode(ErrorTable));

constexpr char16_t UnrecognisedText[] = u"Nierozpoznany";
constexpr char16_t UnlistedErrorText[] = u"Niewykryty kod błędu.";

int32_t readHex(const QString &lField)
{
    bool ok = false;
    const int32_t value = lField.trimmed().toInt(&ok, 16);
    return ok ? value : 0;
}

template <std::size_t N>
TZulEServiceCoded lookUp(const TZulErrorEntry (&lTable)[N], int32_t lCode)
{
    if (const char16_t *text = ZulFindErrorText(lTable, lCode))
        return {lCode, QString::fromUtf16(text)};
    return {ZulEServiceTexts::Unrecognised, QString::fromUtf16(UnrecognisedText)};
}

} // namespace

namespace ZulEServiceTexts {

TZulEServiceCoded Status(const QString &lField)
{
    return lookUp(StatusTable, readHex(lField));
}

TZulEServiceCoded EndResult(const QString &lField)
{
    return lookUp(EndResultTable, readHex(lField));
}

QString ErrorText(int32_t lCode)
{
    const char16_t *text = ZulFindErrorText(ErrorTable, lCode);
    return QString::fromUtf16(text ? text : UnlistedErrorText) + QStringLiteral(" Kod:") + QString::number(lCode);
}

} // namespace ZulEServiceTexts
