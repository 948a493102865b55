// The Novitus XML element texts the driver sends, written out in full, and the readers of the
// printer's answers.
#include "devices/fiscal/novitusxml/ZulNovitusElements.h"

#include "tests/devices/fiscal/novitusxml/NovitusTestText.h"
#include "devices/fiscal/novitusxml/ZulNovitusPacket.h"
#include "core/ZulXMLReader.h"

#include <gtest/gtest.h>

namespace {

using E = TZulNovitusElements;

QString u8(const char *lText)
{
    return QString::fromUtf8(lText);
}

TEST(ZulNovitusElements, WritesHeaderLinesSplitAtEveryLineBreakForm)
{
    struct Case
    {
        const char *text;
        bool online;
        const char *element;
    };
    const Case cases[] = {
        {"A|B||", false, R"(<naglowek akcja="ustaw"><linia>A</linia><linia>B</linia><linia></linia></naglowek>)"},
        {"Sklep#13#10ul. Długa\r\nTel.\n", true,
         R"(<naglowek_online akcja="ustaw"><linia>Sklep</linia><linia>ul. Długa</linia><linia></linia>)"
         R"(<linia>Tel.</linia></naglowek_online>)"},
        {"A & <B>", false, R"(<naglowek akcja="ustaw"><linia>A &amp; &lt;B&gt;</linia></naglowek>)"},
    };
    for (const Case &c : cases)
        EXPECT_TEXT(E::writeHeader(c.online, u8(c.text)), u8(c.element)) << c.text;
}

TEST(ZulNovitusElements, OpensInvoicesWithClientLinesAndTheBuyerOfTheOnlineModel)
{
    const TZulNovitusInvoice invoice{u8("FV/1234567890/2026/X"), u8("PL1234567890123456789"),
                                     u8("Firma \"Łoś\" sp. z o.o.|ul. Leśna 5\r\n00-001 Warszawa,,"),
                                     u8("14 dni"), u8("przelew bankowy na konto"), u8("Jan & Syn"),
                                     u8("Anna Kowalska-Wiśniewska z Gdańska")};
    const TDateTime today = EncodeDate(2026, 12, 20);
    QString buyer;
    EXPECT_TEXT(E::invoiceOpen(invoice, false, today, buyer),
              u8(R"(<faktura akcja="poczatek" numer="FV/1234567890/2" nip="PL123456789012345678" )"
                 R"(nazwa_platnosci="przelew bankowy na k" data_platnosci="03-01-2027" odbiorca="Jan &amp; Syn" )"
                 R"(wystawiajacy="Anna Kowalska-Wiśniewska z" marginesy="tak" miejsca_na_podpis="tak" )"
                 R"(opcje_nazwy_kupujacego="informacja" opcje_nazwy_sprzedajacego="brak">)"
                 R"(<klient>Firma &quot;Łoś&quot; sp. z o.o.</klient><klient>ul. Leśna 5</klient>)"
                 R"(<klient>00-001 Warszawa</klient></faktura>)"));
    EXPECT_TRUE(buyer.isEmpty());

    TZulNovitusInvoice dated = invoice;
    dated.paymentTerm = u8("2024-05-31");
    dated.buyerAddress = u8("Firma|Adres");
    const QString online = E::invoiceOpen(dated, true, today, buyer);
    EXPECT_EQ(buyer, u8("Firma"));
    EXPECT_TRUE(online.contains(u8(R"(data_platnosci="31-05-2024")"))) << online.toStdString();
    EXPECT_TRUE(online.endsWith(u8("<klient>Adres</klient></faktura>"))) << online.toStdString();
    // A term that is no date goes empty, never as the zero date 30-12-1899.
    dated.paymentTerm = u8("wkrótce");
    EXPECT_TRUE(E::invoiceOpen(dated, true, today, buyer).contains(u8(R"(data_platnosci="")")));
}

TEST(ZulNovitusElements, WritesSaleLinesWithUnitAndDiscount)
{
    struct Case
    {
        TZulNovitusItem item;
        const char *element;
    };
    const Case cases[] = {
        {{u8("Chleb żytni"), 0, 45000, 2, u8("szt."), 0, {}, 0, 0},
         R"(<pozycja nazwa="Chleb żytni" ilosc="2" stawka="A" cena="4.50" kwota="9.00" akcja="sprzedaz" )"
         R"(jednostka="szt."></pozycja>)"},
        {{u8("Ser"), 1, 123450, 1.5, u8("@"), 1, u8("Promocja"), 1250, 0},
         R"(<pozycja nazwa="Ser" ilosc="1.5" stawka="B" cena="12.35" kwota="18.52" akcja="sprzedaz">)"
         R"(<rabat wartosc="12.50%" nazwa="Promocja" akcja="rabat"></rabat></pozycja>)"},
        {{u8("Woda"), 6, 19900, 0.333, u8("butelka"), 2, u8("Kaucja za butelki zwrotne szklane"), 0, 5000},
         R"(<pozycja nazwa="Woda" ilosc="0.333" stawka="G" cena="1.99" kwota="0.66" akcja="sprzedaz" )"
         R"(jednostka="bute"><rabat wartosc="0.50" nazwa="Kaucja za butelki zwrotne" akcja="narzut"></rabat></pozycja>)"},
        {{u8("Ciastka \"Mamy\" <raport typ=\"dobowy\"/>"), 2, 10000, 1, u8("kg"), 3, u8("x"), 0, 0},
         R"(<pozycja nazwa="Ciastka &quot;Mamy&quot; &lt;raport typ=&quot;dobowy&quot;/&gt;" ilosc="1" stawka="C" cena="1.00" )"
         R"(kwota="1.00" akcja="sprzedaz" jednostka="kg"></pozycja>)"},
    };
    for (const Case &c : cases)
        EXPECT_TEXT(E::itemLine(c.item, 40), u8(c.element)) << c.element;
}

TEST(ZulNovitusElements, NamesPaymentsByKindAndLeavesTransfersUnnamed)
{
    struct Case
    {
        int32_t kind;
        const char *name;
        int64_t amount;
        const char *element;
    };
    const Case cases[] = {
        {0, "@", 1000000, R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="100.00"></platnosc>)"},
        {2, "Platnicza", 300000, R"(<platnosc typ="karta" akcja="dodaj" wartosc="30.00" nazwa="Platnicza"></platnosc>)"},
        {6, "Przelew", 55, R"(<platnosc typ="przelew" akcja="dodaj" wartosc="0.01"></platnosc>)"},
        {8, "Konto klienta stałego numer 7", 10, R"(<platnosc typ="konto" akcja="dodaj" wartosc="0.00" )"
                                                 R"(nazwa="Konto klienta stałego num"></platnosc>)"},
        {1, "Inna", 10000, R"(<platnosc typ="" akcja="dodaj" wartosc="1.00" nazwa="Inna"></platnosc>)"},
    };
    for (const Case &c : cases)
        EXPECT_TEXT(E::paymentAdd(c.kind, u8(c.name), c.amount), u8(c.element)) << c.element;
}

TEST(ZulNovitusElements, SendsLinesBelowTheDocumentOnTheDevicesLineKinds)
{
    const QList<TZulNovitusLine> lines = {
        {0, u8("Dziękujemy")}, {1, u8("12345")}, {25, u8("NIP Nabywcy: 123")}, {7, u8("[dblheight] Uwaga")},
        {2, u8("")},           {3, u8("A \"B\"")},
    };
    EXPECT_TEXT(E::afterLines(lines),
              u8(R"(<linia_niefiskalna typ="linia" identyfikator="33" wartosc="Dziękujemy"></linia_niefiskalna>)"
                 R"(<linia_niefiskalna typ="linia" identyfikator="1" wartosc="12345"></linia_niefiskalna>)"
                 R"(<linia_niefiskalna typ="linia" identyfikator="33" wartosc="NIP Nabywcy: 123"></linia_niefiskalna>)"
                 R"(<linia_niefiskalna typ="linia" identyfikator="7" wartosc="Uwaga"></linia_niefiskalna>)"
                 R"(<linia_niefiskalna typ="linia" identyfikator="33" wartosc=""></linia_niefiskalna>)"
                 R"(<linia_niefiskalna typ="linia" identyfikator="3" wartosc="A &quot;B&quot;"></linia_niefiskalna>)"));
}

TEST(ZulNovitusElements, WritesDatesAmountsAndReports)
{
    EXPECT_TEXT(E::cashMove(true, 125050), u8(R"(<gotowka akcja="wplata" wartosc="12.51"></gotowka>)"));
    EXPECT_TEXT(E::cashMove(false, 125049), u8(R"(<gotowka akcja="wyplata" wartosc="12.50"></gotowka>)"));
    EXPECT_TEXT(E::paymentAdd(0, u8("@"), -125050), u8(R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="-12.51"></platnosc>)"));
    EXPECT_TEXT(E::documentDiscount(u8("R"), 0, 40), u8(R"(<rabat wartosc="0.00" nazwa="R" akcja="rabat"></rabat>)"));
    EXPECT_TEXT(E::documentDiscount(u8("R"), 1250, 40), u8(R"(<rabat wartosc="12.50%" nazwa="R" akcja="rabat"></rabat>)"));
    EXPECT_TEXT(E::documentDiscount(u8("R"), 0, 0), QString());
    EXPECT_EQ(E::setClock(EncodeDateTime(2026, 3, 7, 9, 5, 59, 0)), u8(R"(<zegar data="07-03-2026 09:05"></zegar>)"));
    EXPECT_EQ(E::monthlyReport(EncodeDate(2024, 2, 10), 0),
              u8(R"(<raport typ="okresowy" rodzaj="pelny_miesiac" od="01-02-2024" do="29-02-2024"></raport>)"));
    EXPECT_EQ(E::monthlyReport(0, EncodeDate(2026, 1, 15)),
              u8(R"(<raport typ="okresowy" rodzaj="pelny_miesiac" od="01-12-2025" do="31-12-2025"></raport>)"));
    EXPECT_EQ(E::dailyReport(0), u8(R"(<raport typ="dobowy"></raport>)"));
    EXPECT_EQ(E::feedPaper(260), u8(R"(<sterowanie akcja="wysuniecie_papieru" wartosc="4" obcinacz="tak"></sterowanie>)"));
    EXPECT_EQ(E::feedPaper(50), u8(R"(<sterowanie akcja="wysuniecie_papieru" wartosc="20" obcinacz="tak"></sterowanie>)"));
}

// The answer element of a reply text.
struct Answer
{
    explicit Answer(const char *lReply) : reply(u8(lReply)) {}
    const IXMLNode &node() const { return *reply.answer(); }
    TZulNovitusReply reply;
};

TEST(ZulNovitusElements, ReadsRatesByCapitalLetterWithTheExemptRate)
{
    const Answer answer(R"(<pakiet><stawki_ptu><stawka nazwa="A">23%</stawka><stawka nazwa="B">8</stawka>)"
                        R"(<stawka nazwa="b">5%</stawka><stawka nazwa="C">5,5%</stawka><stawka nazwa="G">wolny</stawka>)"
                        R"(<stawka nazwa="H">7%</stawka></stawki_ptu></pakiet>)");
    TVATRates rates;
    rates.PTU_D = 1;
    E::rates(answer.node(), rates);
    EXPECT_EQ(rates.PTU_A, 2300);
    EXPECT_EQ(rates.PTU_B, 800);
    EXPECT_EQ(rates.PTU_C, 500);
    EXPECT_EQ(rates.PTU_D, 1);
    EXPECT_EQ(rates.PTU_G, 10000);
}

TEST(ZulNovitusElements, ReadsHeaderNumbersStatusAndTheOpenDocument)
{
    EXPECT_EQ(E::headerText(Answer(R"(<pakiet><naglowek><linia>Sklep &amp; Bar</linia><linia>Łódź</linia>)"
                                   R"(</naglowek></pakiet>)").node()),
              u8("Sklep & Bar\r\nŁódź\r\n"));
    const TZulNovitusDeviceInfo info = E::deviceInfo(
        Answer(R"(<pakiet><informacja akcja="urzadzenie" numer_ostatniego_paragonu="67" numer_ostatniej_faktury="x" )"
               R"(numer_unikatowy="ABC123" ilosc_paragonow="345"/></pakiet>)").node());
    EXPECT_EQ(info.lastReceipt, 67);
    EXPECT_EQ(info.lastInvoice, 0);
    EXPECT_EQ(info.receiptCount, 345);
    EXPECT_EQ(info.uniqueNumber, u8("ABC123"));
    EXPECT_EQ(E::status(Answer(R"(<pakiet><dle_pl brak_papieru="tak" blad_urzadzenia="tak"/></pakiet>)").node()), 5);
    EXPECT_EQ(E::status(Answer(R"(<pakiet><dle_pl brak_papieru="nie" blad_urzadzenia="tak"/></pakiet>)").node()), 2);
    EXPECT_EQ(E::status(Answer(R"(<pakiet><dle_pl/></pakiet>)").node()), -1);
    EXPECT_EQ(E::document(Answer(R"(<pakiet><informacja akcja="transakcja" typ="faktura"/></pakiet>)").node()),
              TZulNovitusDocument::Invoice);
    EXPECT_EQ(E::document(Answer(R"(<pakiet><informacja akcja="transakcja" typ="paragon"/></pakiet>)").node()),
              TZulNovitusDocument::Receipt);
    EXPECT_EQ(E::document(Answer(R"(<pakiet><informacja akcja="transakcja" typ="brak"/></pakiet>)").node()),
              TZulNovitusDocument::None);
}

} // namespace
