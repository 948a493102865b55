// The Posnet error messages: the texts as the devices word them, the shared message of 50 to
// 56, the default for unknown codes, and the online printers' own wording.
#include "ZulPosnetErrors.h"

#include <gtest/gtest.h>

namespace {

using T = TZulPosnetErrorTable;

const char16_t *const Default = u"Niewykryty kod błędu. (Przyczyną błędu może być nieprawidłowo podana stawka VAT "
                                u"lub przekroczony limit dozwolonej ilości znaków w polu Nazwa.)";

TEST(ZulPosnetErrors, GivesMessageAndCode)
{
    struct Case
    {
        int32_t code;
        T table;
        const char16_t *text;
    };
    const Case cases[] = {
        {1, T::Posnet, u"Nierozpoznana komenda Kod:1"},
        {14, T::Posnet, u"Zapełniona kolejka wejściowa Kod:14"},
        {53, T::Posnet, u"Błąd wykonywania operacji przez kasę. Kod:53"},
        {1001, T::Posnet, u"Wypięta pamięć fiskalna Kod:1001"},
        {9988, T::Posnet, u"Brak odpowiedzi z drukarki Kod:9988"},
        {9988, T::PosnetOnline, u"Brak odpowiedzi z drukarki Kod:9988"},
        {1, T::PosnetOnline, u"Nierozpoznana komenda Kod:1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulPosnetErrors::errorText(c.code, c.table), QString::fromUtf16(c.text)) << c.code;
}

TEST(ZulPosnetErrors, KeepsDeviceTextsExactlyAsWorded)
{
    struct Case
    {
        int32_t code;
        T table;
        const char16_t *text;
    };
    const Case cases[] = {
        {3, T::Posnet,
         u"Błąd konwersji pola (np.: przesłana została wartość z przecinkiem w polu którego wartość przesyła się w "
         u"częściach setnych np.: 12,34 zamiast 1234, lubprzekroczony zakres danych)"},
        {12, T::Posnet, u"Nie można wykonać rozkazu w  trybie natychmiastowym"},
        {1036, T::Posnet, u"Niezgodność danych kopii elektonicznej."},
        {1990, T::Posnet, u"Niedozwolone stornowanie towaru.Błędny stan transakcji."},
        {2067, T::Posnet, u"Błąd ustawień konfiguracyjnych wydruków / drukark"},
        {3, T::PosnetOnline,
         u"Błąd konwersji pola (np.: przesłana została wartość z przecinkiem w polu którego wartość przesyła się w "
         u"częściach setnych np.: 12,34 zamiast 1234, lub przekroczony zakres danych)"},
        {6, T::PosnetOnline, u"Błąd budowy ramki, brak mnemonika parametru"},
        {12, T::PosnetOnline, u"Nie można wykonać rozkazu w trybie natychmiastowym"},
        {15, T::PosnetOnline, u"Błąd budowy ramki, brak sumy kontrolnej"},
        {3470, T::PosnetOnline, u"nterfejs Bluetooth niedostępny"},
        {4255, T::PosnetOnline, u"Nieprawidłowy adres url"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TZulPosnetErrors::Message(c.code, c.table), QString::fromUtf16(c.text)) << c.code;
}

TEST(ZulPosnetErrors, SharesOneMessageFromFiftyToFiftySix)
{
    for (int32_t code = 50; code <= 56; ++code)
        EXPECT_EQ(TZulPosnetErrors::Message(code), u"Błąd wykonywania operacji przez kasę.") << code;
    EXPECT_EQ(TZulPosnetErrors::Message(49), QString::fromUtf16(Default));
    EXPECT_EQ(TZulPosnetErrors::Message(57), QString::fromUtf16(Default));
}

TEST(ZulPosnetErrors, GivesDefaultMessageForCodesNotListed)
{
    struct Case
    {
        int32_t code;
        T table;
    };
    // 255 and 998 are the driver's own codes; 3207 is known to the online printers only.
    const Case cases[] = {{0, T::Posnet}, {255, T::Posnet}, {998, T::Posnet}, {3207, T::Posnet},
                          {-1, T::Posnet}, {998, T::PosnetOnline}, {16, T::PosnetOnline}};
    for (const Case &c : cases)
        EXPECT_EQ(TZulPosnetErrors::errorText(c.code, c.table),
                  QString::fromUtf16(Default) + QLatin1String(" Kod:") + QString::number(c.code))
            << c.code;
    EXPECT_EQ(TZulPosnetErrors::DefaultMessage(), QString::fromUtf16(Default));
}

TEST(ZulPosnetErrors, OnlineTableFallsBackToCommonCodes)
{
    EXPECT_EQ(TZulPosnetErrors::Message(3207, T::PosnetOnline), u"Liczba kolumn poza zakresem");
    EXPECT_EQ(TZulPosnetErrors::Message(1001, T::PosnetOnline), u"Wypięta pamięć fiskalna");
    EXPECT_EQ(TZulPosnetErrors::Message(15, T::Posnet), u"Błąd budowy ramki");
}

} // namespace
