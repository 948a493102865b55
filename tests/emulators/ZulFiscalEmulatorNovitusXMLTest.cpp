// The Novitus XML emulator over loopback TCP, packet by packet with the bytes written out here:
// the answers, refused requests and the error number they leave, input that no printer would
// send, and the paper roll of receipts.
#include "tests/emulators/ZulEmulatorTestHost.h"
#include "emulators/ZulFiscalEmulatorNovitusXML.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <random>

namespace {

using zultest::EmulatorClient;
using zultest::EmulatorTest;

const QByteArray kErrorQuery = "<pakiet><blad akcja=\"odczytaj\"/></pakiet>";
const QByteArray kNoError = "<pakiet><blad akcja=\"odczytaj\" wartosc=\"0\" />\r\n</pakiet>";
const QByteArray kRefused = "<pakiet><blad akcja=\"odczytaj\" wartosc=\"1046\" />\r\n</pakiet>";
const QByteArray kWrongTotal = "<pakiet><blad akcja=\"odczytaj\" wartosc=\"2005\" />\r\n</pakiet>";
const QByteArray kVersion = "<pakiet><informacja akcja=\"wersja\"/></pakiet>";
const QByteArray kVersionAnswer =
    "<pakiet><informacja akcja=\"wersja\" wersja=\"zulNovitusXMLEmulator v1.0\" data=\"\"/>\r\n</pakiet>";

// The receipt's header: the first printout of a fresh emulator.
const QStringList kReceiptHeader = {
    "EMU:|----------------------------------------|",
    "EMU:|              N O V I T U S             |",
    "EMU:|    D R U K A R K A  F I S K A L N A    |",
    "EMU:|          My Company Sp. z o.o.         |",
    "EMU:|              123-123-12-12             |",
    "EMU:|2024-05-17                             1|",
    "EMU:|     P A R A G O N   F I S K A L N Y    |",
};

// The totalizers of a fresh emulator, each rate's line of the transaction answer.
const QByteArray kZeroTotals =
    " <kwota nazwa=\"A\" wartosc_podatku=\"0,00\" wartosc_netto_totalizera=\"0,00\" wartosc_brutto_totalizera=\"0,00\"></kwota>\r\n"
    " <kwota nazwa=\"B\" wartosc_podatku=\"0,00\" wartosc_netto_totalizera=\"0,00\" wartosc_brutto_totalizera=\"0,00\"></kwota>\r\n"
    " <kwota nazwa=\"C\" wartosc_podatku=\"0,00\" wartosc_netto_totalizera=\"0,00\" wartosc_brutto_totalizera=\"0,00\"></kwota>\r\n"
    " <kwota nazwa=\"D\" wartosc_podatku=\"0,00\" wartosc_netto_totalizera=\"0,00\" wartosc_brutto_totalizera=\"0,00\"></kwota>\r\n"
    " <kwota nazwa=\"E\" wartosc_podatku=\"0,00\" wartosc_netto_totalizera=\"0,00\" wartosc_brutto_totalizera=\"0,00\"></kwota>\r\n"
    " <kwota nazwa=\"F\" wartosc_podatku=\"0,00\" wartosc_netto_totalizera=\"0,00\" wartosc_brutto_totalizera=\"0,00\"></kwota>\r\n"
    " <kwota nazwa=\"G\" wartosc_podatku=\"0,00\" wartosc_netto_totalizera=\"0,00\" wartosc_brutto_totalizera=\"0,00\"></kwota>\r\n";

QByteArray transactionAnswer(const char *lType)
{
    return QByteArray("<pakiet><informacja akcja=\"transakcja\" suma_totalizerow_netto=\"0\" suma_totalizerow_brutto=\"0\" "
                      "typ=\"") +
           lType + "\" tryb=\"online\">\r\n" + kZeroTotals + "</informacja>\r\n</pakiet>";
}

const QStringList kFooter = {
    "EMU:|         #000  KIEROWNIK           09:05|",
    "EMU:|               1234567890               |",
    "EMU:|----------------------------------------|",
};

class NovitusXMLEmulator : public EmulatorTest
{
protected:
    void SetUp() override
    {
        EmulatorTest::SetUp();
        fHost->setProtocol(QStringLiteral(" novitusxml "));
        fClient = std::make_unique<EmulatorClient>(listen());
    }

    const TZulFiscalEmulatorNovitusXML &novitus() const
    {
        return dynamic_cast<const TZulFiscalEmulatorNovitusXML &>(emulator());
    }

    // What came until lCount answer packets ended, the connection closed or the time ran out.
    QByteArray exchange(const QByteArray &lRequest, int lCount = 1)
    {
        fClient->Send(lRequest);
        return fClient->Packets(lCount);
    }

    // Sends a request that gets no answer; the error query after it shows it was handled.
    QByteArray unanswered(const QByteArray &lRequest) { return exchange(lRequest + kErrorQuery); }

    std::unique_ptr<EmulatorClient> fClient;
};

TEST_F(NovitusXMLEmulator, AnswersQueriesInOnePacketInTheOrderAsked)
{
    struct Case
    {
        const char *what;
        QByteArray request;
        QByteArray answer;
    };
    const Case cases[] = {
        {"status and state", "<pakiet><dle_pl/><enq_pl/></pakiet>",
         "<pakiet><dle_pl online=\"tak\" brak_papieru=\"nie\" blad_urzadzenia=\"nie\" />\r\n"
         "<enq_pl fiskalna=\"tak\" ostatni_rozkaz_ok=\"nie\" tryb_transakcji=\"nie\" ostatnia_transakcja_ok=\"tak\" />"
         "\r\n</pakiet>"},
        {"the version", "<pakiet><informacja akcja=\"wersja\"/></pakiet>",
         "<pakiet><informacja akcja=\"wersja\" wersja=\"zulNovitusXMLEmulator v1.0\" data=\"\"/>\r\n</pakiet>"},
        {"the clock twice", "<pakiet><informacja akcja=\"data\"/><informacja akcja=\"data\"/></pakiet>",
         "<pakiet><informacja akcja=\"data\" wersja=\"\" data=\"2024-05-17 09:05\"/>\r\n"
         "<informacja akcja=\"data\" wersja=\"\" data=\"2024-05-17 09:05\"/>\r\n</pakiet>"},
        {"the rates", "<pakiet><stawki_ptu akcja=\"odczytaj\"/></pakiet>",
         "<pakiet><stawki_ptu>\r\n <stawka nazwa=\"A\">23,00%</stawka>\r\n <stawka nazwa=\"B\">8,00%</stawka>\r\n"
         " <stawka nazwa=\"C\">nieaktywny</stawka>\r\n <stawka nazwa=\"D\">nieaktywny</stawka>\r\n"
         " <stawka nazwa=\"E\">nieaktywny</stawka>\r\n <stawka nazwa=\"F\">nieaktywny</stawka>\r\n"
         " <stawka nazwa=\"G\">wolny</stawka>\r\n</stawki_ptu>\r\n</pakiet>"},
        {"the header, in the code page of the link", "<pakiet><naglowek akcja=\"odczytaj\"/></pakiet>",
         "<pakiet><naglowek>\r\n <linia>My Company Sp. z o.o.</linia>\r\n</naglowek>\r\n</pakiet>"},
        {"no receipt open", "<pakiet><informacja akcja=\"transakcja\"/></pakiet>", transactionAnswer("brak")},
        {"elements without an answer around one with", "<pakiet><platnosc/><faktura/><blad akcja=\"odczytaj\"/>"
                                                        "<zegar/><informacja akcja=\"inna\"/></pakiet>",
         kNoError},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(exchange(c.request), c.answer);
    }
    EXPECT_EQ(roll(), QStringList()) << "none of them prints";
}

// The error query answers the error of the last request refused since the previous query, and 0
// when every request since then was good.
TEST_F(NovitusXMLEmulator, TheErrorQueryAnswersTheLastRefusalSinceThePreviousQuery)
{
    EXPECT_EQ(exchange(kErrorQuery), kNoError);
    // Bytes that are no packet are not answered; the next packet is.
    fClient->Send(" " + kErrorQuery);
    EXPECT_EQ(exchange(kErrorQuery), kRefused);
    EXPECT_EQ(exchange(kErrorQuery), kNoError) << "the query took it";

    // A malformed request, then good ones: the refusal is still the last one since the query.
    fClient->Send("<pakiet><dle_pl></pakiet>");
    fClient->Send("<pakiet><paragon akcja=\"poczatek\"/><pozycja nazwa=\"Chleb\" stawka=\"A\" cena=\"2\"/></pakiet>");
    EXPECT_EQ(exchange(kErrorQuery), kRefused);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(exchange("<pakiet><dle_pl/></pakiet>" + kErrorQuery, 2).right(kNoError.size()), kNoError);
    EXPECT_EQ(unanswered("<pakiet><paragon akcja=\"zamknij\" kwota=\"2.00\"/></pakiet>"), kNoError);

    // A refusal after a query in the same packet waits for the next query.
    EXPECT_EQ(exchange("<pakiet><blad akcja=\"odczytaj\"/><pozycja nazwa=\"X\" cena=\"1\" ilosc=\"abc\"/>"
                       "<dle_pl/></pakiet>"),
              kNoError);
    EXPECT_EQ(exchange(kErrorQuery), kRefused);
    EXPECT_EQ(novitus().LastError(), 0);
}

// A close that does not add up is refused with the error its printout shows.
TEST_F(NovitusXMLEmulator, AFailedCloseIsTheErrorTheQueryAnswers)
{
    EXPECT_EQ(exchange("<pakiet><paragon akcja=\"poczatek\"/>"
                       "<pozycja nazwa=\"Chleb\" ilosc=\"2\" stawka=\"A\" cena=\"3.50\"/>"
                       "<paragon akcja=\"zamknij\" kwota=\"7.01\"/><blad akcja=\"odczytaj\"/></pakiet>" +
                       kErrorQuery),
              kWrongTotal);
    EXPECT_TRUE(roll().contains(QStringLiteral("EMU:|B\u0142\u0105d                                2005|")));
    EXPECT_EQ(novitus().State().TRYB_TRANSAKCJI, TZulEmulatorState::kReceipt);
    EXPECT_EQ(exchange(kErrorQuery), kNoError);
}

// Every value of an answer is escaped, and the answer is in the packet's code page.
TEST_F(NovitusXMLEmulator, EscapesTheValuesOfItsAnswers)
{
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config.ini"));
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[EmulatorNovitusXML]\r\nHEADER=Kowalski & Syn <\"\xc5\x81\xc3\xb3\x64\xc5\xba\">\r\nNAME=A&B\r\n");
    file.close();
    fHost->setConfigFile(config);

    EXPECT_EQ(exchange("<pakiet><naglowek akcja=\"odczytaj\"/></pakiet>"),
              "<pakiet><naglowek>\r\n <linia>Kowalski &amp; Syn &lt;&quot;\xa3\xf3\x64\x9f&quot;&gt;</linia>\r\n"
              "</naglowek>\r\n</pakiet>");
    EXPECT_EQ(exchange(kVersion),
              "<pakiet><informacja akcja=\"wersja\" wersja=\"A&amp;B v1.0\" data=\"\"/>\r\n</pakiet>");
}

// A packet cut short ends its connection at the time the host allows; the next connection is
// served, and the packet given up is no refused request.
TEST_F(NovitusXMLEmulator, GivesUpAPacketCutShort)
{
    fHost->setUnfinishedLimit(std::chrono::milliseconds(200));
    fClient->Send("<pakiet><dle_pl/>");
    EXPECT_TRUE(fClient->ClosedByServer());
    fClient = std::make_unique<EmulatorClient>(fHost->ListeningPort());
    EXPECT_EQ(exchange(kVersion), kVersionAnswer);
    EXPECT_EQ(exchange(kErrorQuery), kNoError);
}

// Quantities to five decimals, and discounts and surcharges of lines and of the receipt, count in
// the sums and print on the roll.
TEST_F(NovitusXMLEmulator, CountsFractionalQuantitiesAndDiscounts)
{
    EXPECT_EQ(unanswered("<pakiet><paragon akcja=\"poczatek\"/>"
                         "<pozycja nazwa=\"Woda\" stawka=\"A\" cena=\"4.00\" ilosc=\"1.5\"/>"
                         "<pozycja nazwa=\"Ser\" stawka=\"B\" cena=\"10.00\">"
                         "<rabat wartosc=\"10.00%\" nazwa=\"Promocja\" akcja=\"rabat\"></rabat></pozycja>"
                         "<pozycja nazwa=\"Kawa\" stawka=\"A\" cena=\"20.00\">"
                         "<rabat wartosc=\"2.50\" nazwa=\"\" akcja=\"narzut\"></rabat></pozycja>"
                         "<rabat wartosc=\"3.50\" nazwa=\"Karta\" akcja=\"rabat\"></rabat>"
                         "<paragon akcja=\"zamknij\" kwota=\"34.00\"/></pakiet>"),
              kNoError);
    EXPECT_EQ(roll(), (kReceiptHeader + QStringList{
                                           "EMU:|Woda                  1,5szt. x4,00 6,00|",
                                           "EMU:|Ser                   1szt. x10,00 10,00|",
                                           "EMU:|  Rabat Promocja 10,00 %           -1,00|",
                                           "EMU:|                                    9,00|",
                                           "EMU:|Kawa                  1szt. x20,00 20,00|",
                                           "EMU:|  Narzut                           +2,50|",
                                           "EMU:|                                   22,50|",
                                           "EMU:|----------------------------------------|",
                                           "EMU:|Pdsuma:                            37,50|",
                                           "EMU:|  Rabat Karta                      -3,50|",
                                           "EMU:|                                   34,00|",
                                           "EMU:|----------------------------------------|",
                                           "EMU:|SPRZEDAŻ OPODATK. A                25,84|",
                                           "EMU:|PTU A 23,00 %                       4,83|",
                                           "EMU:|SPRZEDAŻ OPODATK. B                 8,16|",
                                           "EMU:|PTU B 8,00 %                        0,60|",
                                           "EMU:|SUMA PTU                            5,43|",
                                           "EMU:|SUMA PLN                           34,00|",
                                       } + kFooter));

    // A quantity that is no number, or a discount above the line, refuses the request there.
    const QByteArray refused[] = {
        "<pakiet><paragon akcja=\"poczatek\"/><pozycja nazwa=\"A\" stawka=\"A\" cena=\"1\" ilosc=\"dwa\"/></pakiet>",
        "<pakiet><paragon akcja=\"poczatek\"/><pozycja nazwa=\"A\" stawka=\"A\" cena=\"1\">"
        "<rabat wartosc=\"1.01\" akcja=\"rabat\"></rabat></pozycja></pakiet>",
    };
    for (const QByteArray &request : refused) {
        SCOPED_TRACE(request.toStdString());
        EXPECT_EQ(unanswered(request), kRefused);
        EXPECT_EQ(novitus().State().PAR, TZulRates{});
    }
}

TEST_F(NovitusXMLEmulator, RefusesPacketsThatAreNoXml)
{
    const QByteArray refused[] = {
        "<pakiet><dle_pl></pakiet>",   // an element left open
        "<pakiet></pakiet></pakiet>",  // ends twice: the second end is bytes of their own
    };
    for (const QByteArray &request : refused) {
        SCOPED_TRACE(request.toStdString());
        fClient->Send(request);
        EXPECT_EQ(exchange(kErrorQuery), kRefused);
    }
}

TEST_F(NovitusXMLEmulator, SurvivesInputNoPrinterWouldSend)
{
    // A packet without an end is taken as it is once it reaches the bound, not gathered for ever;
    // the bytes after the bound are a request of their own.
    const QByteArray endless = "<pakiet>" + QByteArray(TZulFiscalEmulatorBase::kMaxCommandBytes + 1000, 'A');
    fClient->Send(endless + "</pakiet>");
    EXPECT_EQ(exchange(kErrorQuery), kRefused);

    // Noise of every byte value, then a packet: the packet is still answered.
    std::mt19937 random(7);
    QByteArray noise;
    for (int i = 0; i < 20000; ++i)
        noise.append(char(random() & 0xFF));
    fClient->Send(noise + "</pakiet>");
    EXPECT_EQ(exchange(kVersion), kVersionAnswer);

    // A client gone in the middle of a packet leaves nothing behind for the others.
    EmulatorClient gone(fHost->ListeningPort());
    gone.Send("<pakiet><paragon akcja=\"pocz");
    gone.Close();
    EmulatorClient next(fHost->ListeningPort());
    next.Send(kErrorQuery);
    EXPECT_EQ(next.Packets(1), kRefused);
    EXPECT_EQ(roll(), QStringList());
}

TEST_F(NovitusXMLEmulator, PrintsAReceiptAndCountsIt)
{
    EXPECT_EQ(unanswered("<pakiet><paragon akcja=\"poczatek\"/>"
                         "<pozycja nazwa=\"Chleb\" stawka=\"A\" cena=\"3,50\" ilosc=\"2\"/>"
                         "<pozycja nazwa=\"Bardzo d\xb3" "uga nazwa towaru do chleba\" stawka=\"E\" cena=\"1.5\"/>"
                         "<pozycja nazwa=\"Woda\" stawka=\"a\" cena=\"2\" ilosc=\"1.5\" jednostka=\"l\"/>"
                         "<platnosc typ=\"gotowka\" kwota=\"10\"/>"
                         "<paragon akcja=\"zamknij\" kwota=\"8.50\"/></pakiet>"),
              kNoError);
    EXPECT_EQ(roll(), (kReceiptHeader + QStringList{
                                           "EMU:|Chleb                   2szt. x3,50 7,00|",
                                           "EMU:|Bardzo długa nazwa towaru do chleba     |",
                                           "EMU:|                        1szt. x1,50 1,50|",
                                           "EMU:|Woda                     1,5l x2,00 3,00|",
                                           "EMU:|----------------------------------------|",
                                           "EMU:|SPRZEDAŻ OPODATK. A                 7,00|",
                                           "EMU:|PTU A 23,00 %                       1,31|",
                                           "EMU:|SPRZEDAŻ OPODATK. E                 1,50|",
                                           "EMU:|PTU E 101,00 %                      0,75|",
                                           "EMU:|SUMA PTU                            2,06|",
                                           "EMU:|SUMA PLN                            8,50|",
                                       } + kFooter));
    EXPECT_EQ(novitus().State().NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU, 1);
    EXPECT_EQ(novitus().State().TRYB_TRANSAKCJI, TZulEmulatorState::kNoDocument);
    EXPECT_EQ(novitus().State().PAR, TZulRates{});
}

TEST_F(NovitusXMLEmulator, AWrongSumKeepsTheReceiptOpenAndStopsTheRequest)
{
    EXPECT_EQ(exchange("<pakiet><paragon akcja=\"poczatek\"/>"
                       "<pozycja nazwa=\"Chleb\" stawka=\"A\" cena=\"3,50\" ilosc=\"2\"/>"
                       "<informacja akcja=\"transakcja\"/>"
                       "<paragon akcja=\"zamknij\" kwota=\"7,01\"/>"
                       "<dle_pl/></pakiet>"),
              transactionAnswer("paragon"));
    EXPECT_EQ(novitus().State().TRYB_TRANSAKCJI, TZulEmulatorState::kReceipt);
    EXPECT_EQ(novitus().State().PAR[0], 7.0);
    EXPECT_EQ(exchange(kErrorQuery), kWrongTotal);
    EXPECT_EQ(unanswered("<pakiet><paragon akcja=\"zamknij\"/></pakiet>"), kNoError);
    EXPECT_EQ(unanswered("<pakiet><paragon akcja=\"anuluj\"/></pakiet>"), kNoError) << "no receipt open: no printout";

    const QStringList rateA = {
        "EMU:|----------------------------------------|",
        "EMU:|SPRZEDAŻ OPODATK. A                 7,00|",
        "EMU:|PTU A 23,00 %                       1,31|",
    };
    EXPECT_EQ(roll(), (kReceiptHeader + QStringList{"EMU:|Chleb                   2szt. x3,50 7,00|"} + rateA +
                          QStringList{
                              "EMU:|         *** BŁĄD INTERFEJSU ***        |",
                              "EMU:|Błąd                                2005|",
                          } +
                          kFooter + QStringList{"EMU:"} + rateA +
                          QStringList{
                              "EMU:|SUMA PTU                            1,31|",
                              "EMU:|SUMA PLN                            7,00|",
                          } +
                          kFooter));
    EXPECT_EQ(novitus().State().NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU, 1);
}

// A document's lines wait for its end, but never more of them than the bound: a long receipt is
// written in pieces of that many lines while it is open.
TEST_F(NovitusXMLEmulator, WritesALongOpenReceiptInPiecesOfTheBound)
{
    QByteArray request = "<pakiet><paragon akcja=\"poczatek\"/>";
    for (int i = 0; i < 1200; ++i)
        request += "<pozycja nazwa=\"Chleb\" stawka=\"A\" cena=\"1\"/>";
    EXPECT_EQ(unanswered(request + "</pakiet>"), kNoError);
    ASSERT_EQ(rollPieces().size(), 1);
    EXPECT_EQ(roll().size(), TZulFiscalEmulatorBase::kMaxPendingLines);
    EXPECT_EQ(roll().mid(0, kReceiptHeader.size()), kReceiptHeader);

    EXPECT_EQ(unanswered("<pakiet><paragon akcja=\"anuluj\"/></pakiet>"), kNoError);
    ASSERT_EQ(rollPieces().size(), 2);
    EXPECT_EQ(roll().size(), kReceiptHeader.size() + 1200 + 1 + kFooter.size() + 1);
}

TEST_F(NovitusXMLEmulator, CancelsAnOpenReceipt)
{
    EXPECT_EQ(unanswered("<pakiet><paragon akcja=\"poczatek\"/><pozycja nazwa=\"Chleb\" stawka=\"B\" cena=\"2\"/>"
                         "<paragon akcja=\"anuluj\"/></pakiet>"),
              kNoError);
    EXPECT_EQ(roll(), (kReceiptHeader +
                          QStringList{
                              "EMU:|Chleb                   1szt. x2,00 2,00|",
                              "EMU:|            A N U L O W A N Y           |",
                          } +
                          kFooter + QStringList{"EMU:"}));
    EXPECT_EQ(novitus().State().TRYB_TRANSAKCJI, TZulEmulatorState::kNoDocument);
    EXPECT_EQ(novitus().State().NUMER_OSTATNIO_WYDRUKOWANEGO_PARAGONU, 0);
    EXPECT_EQ(novitus().State().NUMER_OSTATNIO_WYDRUKOWANEGO_NAGLOWKA, 1);
}

} // namespace
