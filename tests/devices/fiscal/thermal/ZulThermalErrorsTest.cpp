// The Thermal error texts as the driver stores them: the printer's own wording, odd spacing and
// spelling kept, followed by " Kod:" and the code; the Emar printers' further codes only in the
// Emar mode; the default text for any other code.
#include "devices/fiscal/thermal/ZulThermalErrors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const QString Default = QString::fromUtf16(u"Niewykryty kod błędu. (Przyczyną błędu może być nieprawidłowo podana "
                                           u"stawka VAT lub przekroczony limit dozwolonej ilości znaków w polu Nazwa.)");

struct Case
{
    int32_t code;
    const char16_t *expected; // the whole stored text
};

void expectTexts(const std::initializer_list<Case> &lCases, bool lEmar)
{
    for (const Case &c : lCases) {
        SCOPED_TRACE(std::to_string(c.code) + (lEmar ? " emar" : ""));
        EXPECT_EQ(TZulThermalErrors::errorText(c.code, lEmar), QString::fromUtf16(c.expected));
    }
}

TEST(TZulThermalErrors, ARefusalGetsThePrintersTextAsWordedAndItsCode)
{
    const std::initializer_list<Case> cases = {
        {4, u"Błąd danych Kod:4"},
        {8, u"Błąd operacji – niezerowe totalizery ! Kod:8"}, // en dash
        {11, u"Zła ilość wartości PTU, błąd liczby lub próba zdefiniowania takich samych stawek, jakie są "
             u"w\u00A0pamięci fiskalnej drukarki Kod:11"}, // no-break space after "w"
        {13, u"Próba fiskalizacji  urządzenia w trybie fiskalnym Kod:13"},
        {18, u"Błędne oznaczenie stawki PTU (lub brak),  próba sprzedaży w stawce nieaktywnej lub próba sprzedaży "
             u"towaru zablokowanego. Prawdopdobnie produkt był już wcześniej drukowany w innej stawce PTU. Kod:18"},
        {21, u"Sekwencja odebrana przez drukarkę przy wyłączonym trybie transakcji, Kod:21"},
        {26, u"Błąd kwoty WPŁATA (syntaktyka; jeżeli różnica WPŁATA-TOTAL <0 to napisy ‘gotówka’, ‘reszta’ nie "
             u"będą drukowane !), ‘PRZYJĘCIE’  przesłana w LBTRXEND nie jest zgodna z sumą wartości otrzymanych "
             u"w sekwencjach LBDSPDEP Kod:26"},
        {82, u"Przekroczna liczba programowania kodów autoryzacyjnych przez RS/2. Niedozwolony rozkaz w "
             u"sekwencji $z Kod:82"},
        {1033, u"*Pamięć fiskalna jest zajęta Kod:1033"},
        {1022, u"Nierozpoznany rozkaz Kod:1022"},
        {1023, u"Nierozpoznany rozkaz Kod:1023"},
        {1056, u"Błąd pamięci podręcznej Kod:1056"},
        {9999, u"Błąd fatalny Kod:9999"},
    };
    expectTexts(cases, false);
    expectTexts(cases, true); // the Emar mode keeps every text of the common table
}

TEST(TZulThermalErrors, TheEmarCodesHaveTheirTextOnlyInTheEmarMode)
{
    expectTexts({
                    {135, u"Błędny format daty. Należy skorygować datę. Kod:135"},
                    {156, u"Nastąpiło przepełnienie totalizera. Należy wykonać raport dobowy. Kod:156"},
                    {254, u"Rozkaz nie został rozpoznany Kod:254"},
                    {255, u"Rozkaz nierozpoznany. Kod:255"},
                },
                true);
    for (int32_t code : {135, 153, 154, 155, 156, 255}) {
        SCOPED_TRACE(code);
        EXPECT_EQ(TZulThermalErrors::errorText(code, false), Default + QStringLiteral(" Kod:") + QString::number(code));
    }
    EXPECT_EQ(TZulThermalErrors::errorText(254, false), QString::fromUtf16(u"Rozkaz nie został rozpoznany Kod:254"));
}

TEST(TZulThermalErrors, ACodeNoTableListsGetsTheDefaultTextAndItsCode)
{
    // 10, 15 and 52 are gaps between listed codes; 996 and 998 are codes the driver sets with a text
    // of its own; 0 and negatives are never a printer's error number.
    for (bool emar : {false, true})
        for (int32_t code : {10, 15, 52, 99, 253, 996, 998, 1035, 1059, 9998, 10000, 0, -1, -4}) {
            SCOPED_TRACE(std::to_string(code) + (emar ? " emar" : ""));
            EXPECT_EQ(TZulThermalErrors::errorText(code, emar),
                      Default + QStringLiteral(" Kod:") + QString::number(code));
            EXPECT_EQ(TZulThermalErrors::Message(code, emar), Default);
        }
    EXPECT_EQ(TZulThermalErrors::errorText(-1, false), Default + QStringLiteral(" Kod:-1"));
    EXPECT_EQ(TZulThermalErrors::DefaultMessage(), Default);
}

} // namespace
