// The Posnet error texts as the user gets them: the test printer refuses a command with a
// code, and the front reports the printer's own text for it, as each generation words it,
// followed by " Kod:" and the code.
#include "tests/devices/fiscal/posnet/PosnetFrontTest.h"

#include <string>
#include <vector>

namespace {

const char16_t *const Default = u"Niewykryty kod błędu. (Przyczyną błędu może być nieprawidłowo podana stawka VAT "
                                u"lub przekroczony limit dozwolonej ilości znaków w polu Nazwa.)";

class ZulPosnetErrors : public PosnetFront
{
protected:
    ZulPosnetErrors() : PosnetFront("posnet") {}

    struct Case
    {
        const char *keyword;
        int32_t code;
        QString text; // the message, without " Kod:" and the code
    };

    // Each case on the printer its keyword chooses: the drawer command refused with the
    // case's code fails with the case's text.
    void expectTexts(const std::vector<Case> &lCases)
    {
        for (const Case &c : lCases) {
            SCOPED_TRACE(std::string(c.keyword) + " " + std::to_string(c.code));
            if (QLatin1String(c.keyword) != QLatin1String(fKeyword)) {
                fKeyword = c.keyword;
                ASSERT_TRUE(connect(fKeyword)) << error();
            }
            PosnetPeer::Rule rule = refuse(c.code);
            rule.times = 1;
            fPeer.setRule(QStringLiteral("opendrwr"), rule);
            EXPECT_FALSE(fFront.OpenDrawer());
            EXPECT_EQ(fFront.LastErrorStr(), c.text + QStringLiteral(" Kod:") + QString::number(c.code));
        }
    }
};

TEST_F(ZulPosnetErrors, ARefusalIsReportedWithThePrintersTextAsWorded)
{
    expectTexts({
        {"posnet", 1, QString::fromUtf16(u"Nierozpoznana komenda")},
        {"posnet", 3,
         QString::fromUtf16(u"Błąd konwersji pola (np.: przesłana została wartość z przecinkiem w polu którego wartość "
                            u"przesyła się w częściach setnych np.: 12,34 zamiast 1234, lubprzekroczony zakres danych)")},
        {"posnet", 12, QString::fromUtf16(u"Nie można wykonać rozkazu w  trybie natychmiastowym")},
        {"posnet", 14, QString::fromUtf16(u"Zapełniona kolejka wejściowa")},
        {"posnet", 1001, QString::fromUtf16(u"Wypięta pamięć fiskalna")},
        {"posnet", 1036, QString::fromUtf16(u"Niezgodność danych kopii elektonicznej.")},
        {"posnet", 1990, QString::fromUtf16(u"Niedozwolone stornowanie towaru.Błędny stan transakcji.")},
        {"posnet", 2067, QString::fromUtf16(u"Błąd ustawień konfiguracyjnych wydruków / drukark")},
        {"posnet", 9988, QString::fromUtf16(u"Brak odpowiedzi z drukarki")},
    });
}

TEST_F(ZulPosnetErrors, CodesFiftyToFiftySixShareOneText)
{
    std::vector<Case> cases;
    for (int32_t code = 50; code <= 56; ++code)
        cases.push_back({"posnet", code, QString::fromUtf16(u"Błąd wykonywania operacji przez kasę.")});
    cases.push_back({"posnet", 49, QString::fromUtf16(Default)});
    cases.push_back({"posnet", 57, QString::fromUtf16(Default)});
    expectTexts(cases);
}

TEST_F(ZulPosnetErrors, ACodeThePrinterDoesNotListGetsTheDefaultText)
{
    // 255 and 998 are the driver's own codes; 3207 is known to the online printers only.
    expectTexts({
        {"posnet", 255, QString::fromUtf16(Default)},
        {"posnet", 998, QString::fromUtf16(Default)},
        {"posnet", 3207, QString::fromUtf16(Default)},
        {"posnet online", 998, QString::fromUtf16(Default)},
        {"posnet online", 16, QString::fromUtf16(Default)},
    });
}

TEST_F(ZulPosnetErrors, TheOnlinePrintersUseTheirOwnWordingAndKnowMoreCodes)
{
    expectTexts({
        {"posnet online", 1, QString::fromUtf16(u"Nierozpoznana komenda")},
        {"posnet online", 3,
         QString::fromUtf16(u"Błąd konwersji pola (np.: przesłana została wartość z przecinkiem w polu którego wartość "
                            u"przesyła się w częściach setnych np.: 12,34 zamiast 1234, lub przekroczony zakres danych)")},
        {"posnet online", 6, QString::fromUtf16(u"Błąd budowy ramki, brak mnemonika parametru")},
        {"posnet online", 12, QString::fromUtf16(u"Nie można wykonać rozkazu w trybie natychmiastowym")},
        {"posnet online", 15, QString::fromUtf16(u"Błąd budowy ramki, brak sumy kontrolnej")},
        {"posnet online", 1001, QString::fromUtf16(u"Wypięta pamięć fiskalna")},
        {"posnet online", 3207, QString::fromUtf16(u"Liczba kolumn poza zakresem")},
        {"posnet online", 3470, QString::fromUtf16(u"nterfejs Bluetooth niedostępny")},
        {"posnet online", 4255, QString::fromUtf16(u"Nieprawidłowy adres url")},
        {"posnet online", 9988, QString::fromUtf16(u"Brak odpowiedzi z drukarki")},
        {"posnet", 15, QString::fromUtf16(u"Błąd budowy ramki")},
    });
}

} // namespace
