// Novitus XML receipts and invoices through the front against the test printer, every packet
// written out: items with discounts, payments, the document discount, lines below the
// document and the deferred close, invoices in both models, refusals that cancel, rates,
// escaping and document numbers.
#include "tests/devices/fiscal/front/CloseReceipts.h"
#include "tests/devices/fiscal/novitusxml/NovitusFrontTest.h"

#include <gtest/gtest.h>

#include <iterator>

#include <QDate>

namespace {

using A = NovitusPeer::Answer;

QString u8(const char *lText)
{
    return QString::fromUtf8(lText);
}

const QString ReceiptOpen = u8(R"(<paragon akcja="poczatek" tryb="online" apteczny="nie"></paragon>)");

class NovitusReceipts : public NovitusFront
{
protected:
    bool line(const QString &lName, double lQuantity, double lPrice, const QString &lVAT, int32_t lDiscount = 0,
              const QString &lDiscountName = {}, double lPercent = 0, double lValue = 0,
              const QString &lUnit = u8("szt."))
    {
        return fFront.TransactionLine(lName, lQuantity, lPrice, lQuantity * lPrice, lVAT, 1, lUnit, QString(),
                                      lDiscount, lDiscountName, lPercent, lValue, QString());
    }

    // The packets from the close's payments on: what TransactionEnd sent for a receipt of lTotal.
    QStringList endOfReceipt(double lTotal, double lCash, double lCard, double lOther, const QString &lOtherName)
    {
        EXPECT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
        EXPECT_TRUE(line(u8("Towar"), 1, lTotal, u8("A"))) << error();
        fPeer.clearJournal();
        EXPECT_TRUE(fFront.TransactionEnd(lTotal, lCash, lCard, lOther, lOtherName, true, QString(), 0, 0)) << error();
        return sent();
    }
};

TEST_F(NovitusReceipts, PrintsAReceiptWithItemsDiscountsPaymentsAndLinesAfterItPacketByPacket)
{
    ASSERT_TRUE(fFront.TransactionStart(u8("5901234123457"), u8("PL5260250995"))) << error();
    ASSERT_TRUE(line(u8("Chleb żytni"), 2, 4.5, u8("23"))) << error();
    ASSERT_TRUE(line(u8("Ser żółty"), 0.5, 31.99, u8("ptub"), 1, u8("Promocja"), 10, 0, u8("kg"))) << error();
    ASSERT_TRUE(line(u8("Woda"), 6, 1.99, u8("zw"), 2, u8("Kaucja"), 0, 0.5, u8("@"))) << error();
    // A total of 34.79 after a document discount of 5.00, paid with 20.00 by card and cash.
    ASSERT_TRUE(fFront.TransactionEnd(39.79, 14.79, 20, 0, QString(), false, u8("Rabat stały"), 1, 5)) << error();
    ASSERT_TRUE(fFront.LineAfterTransaction(0, u8("Dziękujemy & zapraszamy"))) << error();
    ASSERT_TRUE(fFront.LineAfterTransaction(1, u8("12345"))) << error();
    ASSERT_TRUE(fFront.LineAfterTransaction(7, u8("[DBLHEIGHT] Uwaga"))) << error();
    const QStringList beforeClose = sent();
    ASSERT_TRUE(fFront.EndLinesAfterTransaction()) << error();
    EXPECT_PACKETS(
        sent(), ReceiptOpen,
        u8(R"(<pozycja nazwa="Chleb żytni" ilosc="2" stawka="A" cena="4.50" kwota="9.00" akcja="sprzedaz" )"
           R"(jednostka="szt."></pozycja>)"),
        u8(R"(<pozycja nazwa="Ser żółty" ilosc="0.5" stawka="B" cena="31.99" kwota="16.00" akcja="sprzedaz" )"
           R"(jednostka="kg"><rabat wartosc="10.00%" nazwa="Promocja" akcja="rabat"></rabat></pozycja>)"),
        u8(R"(<pozycja nazwa="Woda" ilosc="6" stawka="E" cena="1.99" kwota="11.94" akcja="sprzedaz">)"
           R"(<rabat wartosc="0.50" nazwa="Kaucja" akcja="narzut"></rabat></pozycja>)"),
        u8(R"(<platnosc typ="karta" akcja="dodaj" wartosc="20.00" nazwa="Platnicza"></platnosc>)"),
        u8(R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="14.79"></platnosc>)"),
        u8(R"(<rabat wartosc="5.00" nazwa="Rabat stały" akcja="rabat"></rabat>)"),
        u8(R"(<paragon akcja="zamknij" nip="PL5260250995" numer_systemowy="#5901234123457" kwota="34.79">)"
           R"(<linia_niefiskalna typ="linia" identyfikator="33" wartosc="Dziękujemy &amp; zapraszamy"></linia_niefiskalna>)"
           R"(<linia_niefiskalna typ="linia" identyfikator="1" wartosc="12345"></linia_niefiskalna>)"
           R"(<linia_niefiskalna typ="linia" identyfikator="7" wartosc="Uwaga"></linia_niefiskalna></paragon>)"));
    // Nothing of the close went out before EndLinesAfterTransaction.
    EXPECT_EQ(beforeClose.size(), 4);
    EXPECT_EQ(fPeer.document(), u8("brak"));
    EXPECT_FALSE(fFront.InTransaction());
}

TEST_F(NovitusReceipts, DocumentDiscountPercentAndTheClosingTotalAgree)
{
    // 12.5 % of 99.99: the printer takes 12.50 % and comes to 87.49, as the close says.
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line(u8("Zestaw"), 1, 99.99, u8("A"))) << error();
    fPeer.clearJournal();
    ASSERT_TRUE(fFront.TransactionEnd(99.99, 0, 0, 0, QString(), true, u8("Rabat"), 0, 12.5)) << error();
    EXPECT_PACKETS(sent(), u8(R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="87.49"></platnosc>)"),
                   u8(R"(<rabat wartosc="12.50%" nazwa="Rabat" akcja="rabat"></rabat>)"),
                   u8(R"(<paragon akcja="zamknij" kwota="87.49"></paragon>)"));
}

TEST_F(NovitusReceipts, PaysWhatTheTotalNeedsInTheDevicesOrder)
{
    struct Case
    {
        const char *what;
        double total, cash, card, other;
        const char *otherName;
        QStringList payments;
    };
    const Case cases[] = {
        {"no payment given", 100, 0, 0, 0, "",
         {u8(R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="100.00"></platnosc>)")}},
        {"cash short of the total", 100, 50, 30, 0, "",
         {u8(R"(<platnosc typ="karta" akcja="dodaj" wartosc="30.00" nazwa="Platnicza"></platnosc>)"),
          u8(R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="70.00"></platnosc>)")}},
        {"cash above the total", 50, 100, 0, 0, "",
         {u8(R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="100.00"></platnosc>)")}},
        {"other named @", 100, 60, 0, 40, "@",
         {u8(R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="60.00"></platnosc>)")}},
        {"other without a name", 100, 0, 0, 100, "",
         {u8(R"(<platnosc typ="przelew" akcja="dodaj" wartosc="100.00" nazwa="Inna"></platnosc>)")}},
        {"card named by the other name", 100, 0, 100, 0, "Visa",
         {u8(R"(<platnosc typ="karta" akcja="dodaj" wartosc="100.00" nazwa="Visa"></platnosc>)")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QStringList expected = c.payments;
        expected.append(u8(R"(<paragon akcja="zamknij" kwota=")") + QString::number(c.total, 'f', 2) +
                        u8(R"("></paragon>)"));
        EXPECT_PACKETS(endOfReceipt(c.total, c.cash, c.card, c.other, u8(c.otherName)), expected);
    }
}

TEST_F(NovitusReceipts, ARefusedPaymentCancelsTheReceiptAndRaisesTheRefusal)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line(u8("Towar"), 1, 10, u8("A"))) << error();
    fPeer.clearJournal();
    fPeer.setRule(u8("platnosc"), peerRule(A::Error, 1001, 1));
    EXPECT_FALSE(fFront.TransactionEnd(10, 10, 0, 0, QString(), true, QString(), 0, 0));
    EXPECT_TEXT(fFront.LastErrorStr(), u8("Wypięta pamięć fiskalna Kod:1001"));
    EXPECT_PACKETS(sent(), u8(R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="10.00"></platnosc>)"),
                   u8(R"(<paragon akcja="anuluj"></paragon>)"));
    EXPECT_EQ(fPeer.document(), u8("brak"));
}

TEST_F(NovitusReceipts, SendsPolishLettersInTheDevicesCodePageWhateverCharsetTheSettingsName)
{
    // The code page is the link's, applied once at the packet: a charset from the settings
    // must not convert the texts a second time.
    ASSERT_TRUE(fFront.Connect(fKeyword, QString(), "127.0.0.1", fPeer.port(), u8("mazovia"), false, true, false))
        << error();
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    fPeer.clearJournal();
    ASSERT_TRUE(line(u8("Żółw ćma"), 1, 2, u8("A"), 1, u8("Zniżka ąę"), 5)) << error();
    EXPECT_PACKETS(sent(), u8(R"(<pozycja nazwa="Żółw ćma" ilosc="1" stawka="A" cena="2.00" kwota="2.00" )"
                              R"(akcja="sprzedaz" jednostka="szt."><rabat wartosc="5.00%" nazwa="Zniżka ąę" )"
                              R"(akcja="rabat"></rabat></pozycja>)"));
}

TEST_F(NovitusReceipts, ChoosesTheRateLetterAndRefusesARateThePrinterLacks)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    fPeer.clearJournal();
    struct Case
    {
        const char *vat;
        const char *letter;
    };
    const Case cases[] = {{"23", "A"}, {"8", "B"}, {"ptuc", "C"}, {"G", "G"}, {"zw", "E"}, {"0", "D"}};
    for (const Case &c : cases) {
        ASSERT_TRUE(line(u8("X"), 1, 1, u8(c.vat), 0, QString(), 0, 0, u8("@"))) << error();
        EXPECT_TEXT(sent().last(), u8(R"(<pozycja nazwa="X" ilosc="1" stawka=")") + u8(c.letter) +
                                       u8(R"(" cena="1.00" kwota="1.00" akcja="sprzedaz"></pozycja>)"));
    }
    const qsizetype before = sent().size();
    EXPECT_FALSE(line(u8("X"), 1, 1, u8("7")));
    EXPECT_TEXT(fFront.LastErrorStr(), u8("Drukarka nie obsługuje tej stawki VAT: 7"));
    EXPECT_EQ(sent().size(), before);
}

TEST_F(NovitusReceipts, AProductNameCannotSmuggleAnElementIntoTheReceipt)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    fPeer.clearJournal();
    ASSERT_TRUE(line(u8(R"(Ser"/><raport typ="dobowy"/><x a=")"), 1, 3, u8("A"))) << error();
    EXPECT_PACKETS(sent(), u8(R"(<pozycja nazwa="Ser&quot;/&gt;&lt;raport typ=&quot;dobowy&quot;/&gt;&lt;x a=&quot;" )"
                              R"(ilosc="1" stawka="A" cena="3.00" kwota="3.00" akcja="sprzedaz" jednostka="szt."></pozycja>)"));
    // The printer read one sale line: the line it took is not refused.
    EXPECT_EQ(fPeer.document(), u8("paragon"));
    ASSERT_TRUE(fFront.TransactionEnd(3, 0, 0, 0, QString(), true, QString(), 0, 0)) << error();
}

TEST_F(NovitusReceipts, PrintsAnOfflineInvoiceWithClientLinesAndNoPayments)
{
    ASSERT_TRUE(fFront.TransactionStartInvoice(u8("FV/12/2026"), u8("5260250995"), u8("Firma Łoś|ul. Polna 1,00-950 Warszawa"),
                                               u8("2026-12-31"), u8("przelew"), u8("Jan Nowak"), u8("Anna Kowalska"), 0))
        << error();
    ASSERT_TRUE(line(u8("Usługa"), 1, 100, u8("A"), 0, QString(), 0, 0, u8("usł."))) << error();
    ASSERT_TRUE(fFront.TransactionEnd(100, 100, 0, 0, QString(), true, QString(), 0, 0)) << error();
    EXPECT_PACKETS(sent(),
                   u8(R"(<faktura akcja="poczatek" numer="FV/12/2026" nip="5260250995" nazwa_platnosci="przelew" )"
                      R"(data_platnosci="31-12-2026" odbiorca="Jan Nowak" wystawiajacy="Anna Kowalska" marginesy="tak" )"
                      R"(miejsca_na_podpis="tak" opcje_nazwy_kupujacego="informacja" opcje_nazwy_sprzedajacego="brak">)"
                      R"(<klient>Firma Łoś</klient><klient>ul. Polna 1</klient><klient>00-950 Warszawa</klient></faktura>)"),
                   u8(R"(<pozycja nazwa="Usługa" ilosc="1" stawka="A" cena="100.00" kwota="100.00" akcja="sprzedaz" )"
                      R"(jednostka="usł."></pozycja>)"),
                   u8(R"(<faktura akcja="zamknij" kwota="100.00"></faktura>)"));
    int32_t number = 0;
    ASSERT_TRUE(fFront.LastDocNumber(number, true)) << error();
    EXPECT_EQ(number, 8);
}

class NovitusOnlineReceipts : public NovitusReceipts
{
protected:
    NovitusOnlineReceipts() { fKeyword = "novitus online (xml)"; }
};

TEST_F(NovitusOnlineReceipts, NamesTheInvoiceBuyerAtTheCloseAndCancelsARefusedCloseAsAnInvoice)
{
    ASSERT_TRUE(fFront.TransactionStartInvoice(u8("FV/13"), QString(), u8("Firma Łoś\r\nul. Polna 1"), u8("7 dni"),
                                               u8("gotówka"), QString(), QString(), 0))
        << error();
    const QString term = QDate::currentDate().addDays(7).toString(u8("dd-MM-yyyy"));
    ASSERT_TRUE(line(u8("Usługa"), 1, 50, u8("A"))) << error();
    ASSERT_TRUE(fFront.TransactionEnd(50, 0, 0, 0, QString(), true, QString(), 0, 0)) << error();
    EXPECT_PACKETS(sent(),
                   u8(R"(<faktura akcja="poczatek" numer="FV/13" nip="" nazwa_platnosci="gotówka" data_platnosci=")") +
                       term +
                       u8(R"(" odbiorca="" wystawiajacy="" marginesy="tak" miejsca_na_podpis="tak" )"
                          R"(opcje_nazwy_kupujacego="informacja" opcje_nazwy_sprzedajacego="brak">)"
                          R"(<klient>ul. Polna 1</klient></faktura>)"),
                   u8(R"(<pozycja nazwa="Usługa" ilosc="1" stawka="A" cena="50.00" kwota="50.00" akcja="sprzedaz" )"
                      R"(jednostka="szt."></pozycja>)"),
                   u8(R"(<faktura akcja="zamknij" nabywca="Firma Łoś" kwota="50.00"></faktura>)"));

    ASSERT_TRUE(fFront.TransactionStartInvoice(u8("FV/14"), QString(), u8("Firma"), QString(), QString(), QString(),
                                               QString(), 0))
        << error();
    fPeer.clearJournal();
    fPeer.setRule(u8("faktura"), peerRule(A::Error, 1001, 1));
    EXPECT_FALSE(fFront.TransactionEnd(10, 0, 0, 0, QString(), true, QString(), 0, 0));
    EXPECT_TEXT(fFront.LastErrorStr(), u8("Wypięta pamięć fiskalna Kod:1001"));
    EXPECT_PACKETS(sent(), u8(R"(<faktura akcja="zamknij" nabywca="Firma" kwota="10.00"></faktura>)"),
                   u8(R"(<faktura akcja="anuluj"></faktura>)"));
    EXPECT_EQ(fPeer.document(), u8("brak"));
}

TEST_F(NovitusReceipts, CancelsTheOpenDocument)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(fFront.InTransaction());
    ASSERT_TRUE(fFront.TransactionCancel()) << error();
    EXPECT_EQ(fPeer.document(), u8("brak"));
    EXPECT_EQ(sent().last(), u8(R"(<paragon akcja="anuluj"></paragon>)"));
    EXPECT_FALSE(fFront.InTransaction());
}

TEST_F(NovitusReceipts, GivesTheNumbersOfTheLastDocument)
{
    fPeer.setNumbers(41, 7, 12);
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line(u8("Towar"), 1, 5, u8("A"))) << error();
    ASSERT_TRUE(fFront.TransactionEnd(5, 5, 0, 0, QString(), true, QString(), 0, 0)) << error();
    int32_t forDay = 0;
    int32_t running = 0;
    QString identifier;
    ASSERT_TRUE(fFront.LastDocNumber(forDay, true)) << error();
    ASSERT_TRUE(fFront.LastDocNumber(running, false)) << error();
    ASSERT_TRUE(fFront.LastDocIdn(identifier)) << error();
    EXPECT_EQ(forDay, 42);
    EXPECT_EQ(running, 13);
    EXPECT_TEXT(identifier, u8("42/") + QDate::currentDate().toString(u8("yyyy-MM-dd")) + u8("/13"));

}

TEST_F(NovitusReceipts, PaysEveryCloseAsTheSplitGivesIt)
{
    // The payments, the document discount and the close with the total due.
    const char *const expected[] = {
        R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="20.00"></platnosc> | <paragon akcja="zamknij" kwota="12.20"></paragon>)",
        R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="12.20"></platnosc> | <paragon akcja="zamknij" kwota="12.20"></paragon>)",
        R"(<platnosc typ="karta" akcja="dodaj" wartosc="12.20" nazwa="Talon"></platnosc> | <paragon akcja="zamknij" kwota="12.20"></paragon>)",
        R"(<platnosc typ="karta" akcja="dodaj" wartosc="7.20" nazwa="Talon"></platnosc> | <platnosc typ="gotowka" akcja="dodaj" wartosc="5.00"></platnosc> | <paragon akcja="zamknij" kwota="12.20"></paragon>)",
        R"(<platnosc typ="karta" akcja="dodaj" wartosc="5.00" nazwa="Platnicza"></platnosc> | <platnosc typ="gotowka" akcja="dodaj" wartosc="2.00"></platnosc> | <platnosc typ="przelew" akcja="dodaj" wartosc="5.20" nazwa="Talon"></platnosc> | <paragon akcja="zamknij" kwota="12.20"></paragon>)",
        R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="12.20"></platnosc> | <paragon akcja="zamknij" kwota="12.20"></paragon>)",
        R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="12.20"></platnosc> | <paragon akcja="zamknij" kwota="12.20"></paragon>)",
        R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="12.20"></platnosc> | <paragon akcja="zamknij" kwota="12.20"></paragon>)",
        R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="10.01"></platnosc> | <paragon akcja="zamknij" kwota="10.01"></paragon>)",
        R"(<platnosc typ="gotowka" akcja="dodaj" wartosc="11.02"></platnosc> | <rabat wartosc="10.00%" nazwa="Rabat" akcja="rabat"></rabat> | <paragon akcja="zamknij" kwota="11.02"></paragon>)",
        R"(<platnosc typ="karta" akcja="dodaj" wartosc="5.00" nazwa="Talon"></platnosc> | <platnosc typ="gotowka" akcja="dodaj" wartosc="6.00"></platnosc> | <rabat wartosc="1.20" nazwa="Rabat" akcja="rabat"></rabat> | <paragon akcja="zamknij" kwota="11.00"></paragon>)",
    };
    static_assert(std::size(expected) == std::size(CloseReceipts));
    int i = 0;
    for (const CloseReceipt &c : CloseReceipts) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
        fPeer.clearJournal();
        ASSERT_TRUE(fFront.TransactionEnd(c.total, c.cash, c.card, c.other, QStringLiteral("Talon"), true,
                                          QStringLiteral("Rabat"), closeDiscountKind(c), closeDiscount(c)))
            << error();
        const QStringList close = sent();
        EXPECT_EQ(close.join(QLatin1String(" | ")), QString::fromUtf8(expected[i++]));
    }
}

} // namespace
