#include "tests/devices/fiscal/front/CloseReceipts.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "devices/fiscal/elzab/ZulFiscalPrinterElzab.h"

#include "tests/devices/fiscal/front/OutOfRangeAmounts.h"
#include "devices/fiscal/front/ZulFiscalDriverRegistry.h"

#include "core/ZulDateTime.h"

#include <gtest/gtest.h>

#include <iterator>

#include <QDate>
#include <QLibrary>
#include <QTemporaryDir>

#include <fstream>
#include <functional>

// The Elzab driver through the front, against the simulated printer library the settings name:
// the library's journal shows each call the driver made, with its arguments as the library got
// them (texts in Windows-1250).
namespace {

const QString kSimulator = QStringLiteral(ZUL_ELZABDR_SIM);

// The simulator's test controls, reached through the same loaded library the driver uses.
class Simulator
{
public:
    Simulator() : fLibrary(kSimulator)
    {
        fControl = reinterpret_cast<Control>(fLibrary.resolve("ElzabSimControl"));
        fJournal = reinterpret_cast<Journal>(fLibrary.resolve("ElzabSimJournal"));
    }
    bool ready() const { return fControl && fJournal; }
    void set(const QByteArray &setting) { ASSERT_EQ(fControl(setting.constData()), 0) << setting.constData(); }
    // The calls since the last clear, one per line.
    QList<QByteArray> journal() const
    {
        QByteArray text(fJournal(nullptr, 0) + 1, '\0');
        fJournal(text.data(), static_cast<int32_t>(text.size()));
        text.chop(1);
        QList<QByteArray> lines = text.split('\n');
        lines.removeAll(QByteArray());
        return lines;
    }

private:
    using Control = int32_t (*)(const char *);
    using Journal = int32_t (*)(char *, int32_t);
    QLibrary fLibrary;
    Control fControl = nullptr;
    Journal fJournal = nullptr;
};

class ElzabPrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ready()) << kSimulator.toStdString();
        sim.set("reset");
        front.setLowLog([this](TObject *, const QString &S) { device.append(S); });
        useLibrary(kSimulator);
        // The driver the front makes, on a clock that records its sleeps.
        front.setDriverFactory([this](TZulFiscalPrinter *owner, const TZulFiscalDriverChoice &lChoice) {
            auto driver = TZulFiscalDriverRegistry::Make(lChoice.Driver, {owner, lChoice.Protocol, library, 0});
            ZulDriverClock clock;
            clock.nowMs = [] { return int64_t{0}; };
            clock.sleepMs = [this](int32_t ms) { sleeps.append(ms); };
            if (driver)
                driver->SetClock(clock);
            return driver;
        });
        ASSERT_TRUE(connect()) << error();
        sim.set("journal");
        device.clear();
    }

    void useLibrary(const QString &path)
    {
        library = path;
        const QString ini = dir.filePath(QStringLiteral("elzab.ini"));
        std::ofstream(ini.toStdString()) << "[Settings]\nElzabLibrary=" << path.toStdString() << "\n";
        ASSERT_TRUE(front.LoadSettings(ini));
    }

    bool connect(const QString &lCom = QStringLiteral("COM12"))
    {
        return front.Connect(QStringLiteral("Elzab"), lCom, QString(), 0, QString(), false, true, false);
    }

    bool line(const QString &lName, double lQuantity, double lPrice, const QString &lVAT, int32_t lDiscount = 0,
              double lPercent = 0, double lValue = 0)
    {
        return front.TransactionLine(lName, lQuantity, lPrice, lQuantity * lPrice, lVAT, 1, QString(), QString(),
                                     lDiscount, QString(), lPercent, lValue, QString());
    }

    std::string error() const { return front.LastErrorStr().toStdString(); }

    QTemporaryDir dir;
    Simulator sim;
    QString library;
    TZulFiscalPrinter front;
    QStringList device;
    QList<int32_t> sleeps;
};

TEST_F(ElzabPrinter, ConnectOpensThePortNamedAndReadsNameClockAndRates)
{
    ASSERT_TRUE(connect(QStringLiteral("COM3"))) << error();
    // The front reads the clock of every printer it connects.
    const QList<QByteArray> expected = {
        "CommunicationEnd", "pDllVersion", "ClearDebugMode", "CommunicationInit 3|9600|5",
        "pDeviceName",      "pReadClock",  "ReadVAT",        "pReadClock",
    };
    EXPECT_EQ(sim.journal(), expected) << sim.journal().join('\n').constData();
    // The driver the new one replaced leaves the port it took over open.
    EXPECT_TRUE(front.OpenDrawer()) << error();
    EXPECT_EQ(device, (QStringList{"  DLL:6.40", "  Name:ELZAB Mera", "  Date:2026-12-13 10:20:00"}));
    EXPECT_EQ(front.Protocol(), QStringLiteral("Elzab"));
    QString version;
    ASSERT_TRUE(front.GetVersionName(version));
    EXPECT_EQ(version, QStringLiteral("ELZAB Mera"));
    QStringList rates;
    ASSERT_TRUE(front.GetVAT(rates));
    EXPECT_EQ(rates, (QStringList{"23.00", "8.00", "5.00", "0.00", "100.00", "-0.01", "-0.01"}));
    EXPECT_TRUE(sleeps.isEmpty());
}

TEST(ElzabLibrary, TheFrontHandsTheDriverTheLibraryItsSettingsName)
{
    Simulator sim;
    ASSERT_TRUE(sim.ready()) << kSimulator.toStdString();
    sim.set("reset");
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("elzab.ini"));
    std::ofstream(ini.toStdString()) << "[Settings]\nElzabLibrary=" << kSimulator.toStdString() << "\n";
    TZulFiscalPrinter front;
    ASSERT_TRUE(front.LoadSettings(ini));
    ASSERT_TRUE(front.Connect(QStringLiteral(" ELZAB "), QStringLiteral("COM2"), QString(), 0, QString(), false, true,
                              false))
        << front.LastErrorStr().toStdString();
    EXPECT_TRUE(sim.journal().contains("CommunicationInit 2|9600|5"));
}

TEST_F(ElzabPrinter, APortThatDoesNotOpenIsTriedOnceMoreAfter200Ms)
{
    sim.set("fail=CommunicationInit,2");
    ASSERT_TRUE(connect()) << error();
    const QList<QByteArray> opening = sim.journal().mid(2, 4);
    EXPECT_EQ(opening, (QList<QByteArray>{"ClearDebugMode", "CommunicationInit 12|9600|5", "ClearDebugMode",
                                          "CommunicationInit 12|9600|5"}));
    EXPECT_EQ(sleeps, QList<int32_t>{200});

    sim.set("fail=CommunicationInit,2,2");
    sim.set("journal");
    EXPECT_FALSE(connect());
    EXPECT_FALSE(front.Connected());
    const QByteArray calls = sim.journal().join('\n');
    EXPECT_EQ(calls.count("CommunicationInit"), 2);
    EXPECT_FALSE(calls.contains("pDeviceName"));
}

TEST_F(ElzabPrinter, AMissingLibraryFailsTheConnectWithItsName)
{
    useLibrary(dir.filePath(QStringLiteral("none/elzabdr.so")));
    EXPECT_FALSE(connect());
    EXPECT_TRUE(front.LastErrorStr().startsWith(QStringLiteral("Nie można załadować biblioteki "))) << error();
    EXPECT_TRUE(front.LastErrorStr().contains(QStringLiteral("none/elzabdr"))) << error();
}

TEST_F(ElzabPrinter, AReceiptGoesAsLibraryCalls)
{
    ASSERT_TRUE(front.TransactionStart(QStringLiteral("5901234123457"), QStringLiteral("PL1234567890"))) << error();
    EXPECT_TRUE(front.InTransaction());
    ASSERT_TRUE(line(QStringLiteral("Masło"), 1, 7.99, QStringLiteral("23"))) << error();
    ASSERT_TRUE(front.TransactionLine(QStringLiteral("Woda"), 2, 5, 10, QStringLiteral("b"), 2, QStringLiteral("but."),
                                      QString(), 1, QString(), 0, 1, QString()))
        << error();
    ASSERT_TRUE(front.TransactionEnd(17.99, 20, 0, 0, QString(), true, QString(), 0, 0)) << error();
    EXPECT_FALSE(front.InTransaction());
    const QList<QByteArray> expected = {
        "ReceiptCancel",
        "ErasePayments",
        "EraseLines",
        "ReceiptBegin",
        "pReceiptItem 1|Mas\xb3o|1|0|10000|4|szt.|799",
        // 10.00 less 1.00 over two bottles
        "pReceiptItem 1|Woda|2|0|20000|4|but.|450",
        "pSendPayment 1|Gotowka|2000|201",
        "ReceiptEnd 0",
    };
    EXPECT_EQ(sim.journal(), expected);
}

TEST_F(ElzabPrinter, RatesAreFoundByLetterOrByValue)
{
    struct Case
    {
        const char *vat;
        const char *number;  // the rate number passed; empty: refused
    };
    // Rate G is not in use: the printer refuses it.
    const Case cases[] = {
        {"A", "1"},  {"ptub", "2"}, {"PTUE", "5"}, {"23", "1"}, {"8,00", "2"}, {"5.00", "3"},
        {"0", "4"},  {"zw", "5"},   {"ZW.", "5"},  {"7", ""},   {"x", ""},
    };
    ASSERT_TRUE(front.TransactionStart(QString(), QString())) << error();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vat);
        sim.set("journal");
        const bool sold = line(QStringLiteral("Chleb"), 1, 3, QString::fromUtf8(c.vat));
        if (*c.number == '\0') {
            EXPECT_FALSE(sold);
            EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Drukarka nie obsługuje tej stawki VAT: ") + c.vat);
            EXPECT_TRUE(sim.journal().isEmpty());
        } else {
            EXPECT_TRUE(sold) << error();
            EXPECT_EQ(sim.journal(), QList<QByteArray>{"pReceiptItem 1|Chleb|" + QByteArray(c.number) + "|0|10000|4|szt.|300"});
        }
    }
}

TEST_F(ElzabPrinter, ALineDiscountOrMarkUpGoesInTheUnitPrice)
{
    struct Case
    {
        double quantity, price, total, percent, value;
        int32_t kind;
        const char *sent;  // quantity and unit price
    };
    // The line is the price times the quantity, whatever total is given (a command gives it
    // after its adjustment); the adjustment is the one its document's sum counts.
    const Case cases[] = {
        {2, 5, 10, 0, 1, 1, "20000|4|szt.|450"},
        {2, 5, 10, 10, 0, 1, "20000|4|szt.|450"},
        {3, 0.33, 0.99, 0, 0.09, 1, "30000|4|szt.|30"},
        {2, 5, 9, 0, 1, 1, "20000|4|szt.|450"},
        {1.5, 2, 3, 0, 1, 2, "15000|4|szt.|267"},
        {2, 5, 10, 10, 0, 2, "20000|4|szt.|550"},
        {2, 5, 11, 0, 1, 2, "20000|4|szt.|550"},
        {1, 0.15, 0.15, 10, 0, 1, "10000|4|szt.|13"},
        {0.29, 1, 0.29, 0, 0, 0, "2900|4|szt.|100"},
    };
    ASSERT_TRUE(front.TransactionStart(QString(), QString())) << error();
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sent << " kind " << c.kind);
        sim.set("journal");
        ASSERT_TRUE(front.TransactionLine(QStringLiteral("Ser"), c.quantity, c.price, c.total, QStringLiteral("A"), 1,
                                          QString(), QString(), c.kind, QString(), c.percent, c.value, QString()))
            << error();
        EXPECT_EQ(sim.journal(), QList<QByteArray>{"pReceiptItem 1|Ser|1|0|" + QByteArray(c.sent)});
    }
}

TEST_F(ElzabPrinter, PaymentsAreSentInOrderWithTheChange)
{
    struct Case
    {
        double total, cash, card, other;
        const char *otherName;
        QList<QByteArray> payments;
    };
    const Case cases[] = {
        {10, 20, 0, 0, "", {"pSendPayment 1|Gotowka|2000|1000"}},
        {10, 0, 0, 0, "", {"pSendPayment 1|Gotowka|1000|0"}},
        {10, 5, 3, 0, "", {"pSendPayment 1|Gotowka|700|0", "pSendPayment 2|Karta|300|0"}},
        {10, 0, 4, 6, "Bon", {"pSendPayment 1|Karta|400|0", "pSendPayment 2|Bon|600|0"}},
        {10, 0, 4, 6, "", {"pSendPayment 1|Karta|400|0"}},
        {10, 0, 4, 6, "@", {"pSendPayment 1|Karta|400|0"}},
        {10, 2, 4, 6, "Bon żółty", {"pSendPayment 1|Gotowka|200|200", "pSendPayment 2|Karta|400|200",
                                     "pSendPayment 3|Bon \xbf\xf3\xb3ty|600|200"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payments.first().constData());
        ASSERT_TRUE(front.TransactionStart(QString(), QString())) << error();
        sim.set("journal");
        ASSERT_TRUE(front.TransactionEnd(c.total, c.cash, c.card, c.other, QString::fromUtf8(c.otherName), true,
                                         QString(), 0, 0))
            << error();
        EXPECT_EQ(sim.journal(), c.payments + QList<QByteArray>{"ReceiptEnd 0"});
    }
}

TEST_F(ElzabPrinter, ADocumentDiscountCancelsTheReceipt)
{
    ASSERT_TRUE(front.TransactionStart(QString(), QString())) << error();
    sim.set("journal");
    EXPECT_FALSE(front.TransactionEnd(10, 10, 0, 0, QString(), true, QStringLiteral("Rabat"), 0, 5));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("W tym protokole nieobsługiwane są rabaty na cały dokument Kod: 994"));
    EXPECT_EQ(sim.journal(), (QList<QByteArray>{"ReceiptCancel", "ErasePayments", "EraseLines"}));
    EXPECT_FALSE(front.InTransaction());
}

TEST_F(ElzabPrinter, AnInvoiceCarriesItsNumberAddressLinesAndVatId)
{
    ASSERT_TRUE(front.TransactionStartInvoice(QStringLiteral("FV 7/2026"), QStringLiteral("5261040828"),
                                              QStringLiteral(" Firma Żak| |ul. Polna 1 | 00-001 Warszawa|"),
                                              QStringLiteral("14 dni"), QStringLiteral("przelew"),
                                              QStringLiteral("Firma Żak"), QStringLiteral("Jan Nowak"), 1))
        << error();
    EXPECT_TRUE(front.InTransaction());
    EXPECT_EQ(sim.journal(), (QList<QByteArray>{
                                 "ReceiptCancel", "ErasePayments", "EraseLines",
                                 "pInvoiceBegin FV 7/2026|Firma \xaf" "ak|ul. Polna 1|00-001 Warszawa||||5261040828"}));

    sim.set("journal");
    const QString eight = QStringLiteral("a|b|c|d|e|f|g|h");
    ASSERT_TRUE(front.TransactionStartInvoice(QStringLiteral("FV 8"), QString(), eight, QString(), QString(),
                                              QString(), QString(), 1))
        << error();
    EXPECT_EQ(sim.journal().last(), QByteArray("pInvoiceBegin FV 8|a|b|c|d|e|f, g, h|"));
}

TEST_F(ElzabPrinter, InvoicesAreOfferedOnlyByAMeraEfv)
{
    struct Case
    {
        const char *name;
        bool invoice;
    };
    const Case cases[] = {{"ELZAB Mera", false}, {"ELZAB MERA EFV", true}, {"Mera eFv 2", true}, {"Zeta", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        sim.set(QByteArray("name=") + c.name);
        ASSERT_TRUE(connect()) << error();
        EXPECT_EQ(front.CheckOptions(QStringLiteral("invoice")), c.invoice);
        EXPECT_TRUE(front.CheckOptions(QStringLiteral("MultiplePayments")));
        EXPECT_FALSE(front.CheckOptions(QStringLiteral("cashin")));
    }
}

TEST_F(ElzabPrinter, ReportsLinesAfterAndPrinterActionsCallTheLibrary)
{
    const TDateTime from = QDateTimeToDateTime(QDateTime(QDate(2026, 11, 1), QTime(0, 0)));
    const TDateTime to = QDateTimeToDateTime(QDateTime(QDate(2026, 11, 30), QTime(18, 45)));
    struct Case
    {
        const char *call;
        std::function<bool(TZulFiscalPrinter &)> run;
    };
    const Case cases[] = {
        {"DailyReport 1", [to](TZulFiscalPrinter &f) { return f.ReportDay(to); }},
        {"MonthlyReport 1|2026|11", [to](TZulFiscalPrinter &f) { return f.ReportMonthly(to); }},
        {"PeriodReport 0|2026|11|1|2026|11|30", [from, to](TZulFiscalPrinter &f) { return f.ReportByDate(true, from, to); }},
        {"ChangeTime 18|45", [to](TZulFiscalPrinter &f) { return f.SetDateTime(to); }},
        {"WriteLineFeed 3", [](TZulFiscalPrinter &f) { return f.Feed(3); }},
        {"OpenDrawer 1", [](TZulFiscalPrinter &f) { return f.OpenDrawer(); }},
        {"pFillLines 12|Dzi\xeakujemy", [](TZulFiscalPrinter &f) {
             return f.LineAfterTransaction(25, QStringLiteral("[dblheight]  Dziękujemy "));
         }},
        {"pFillLines 3|[DBL]x", [](TZulFiscalPrinter &f) { return f.LineAfterTransaction(3, QStringLiteral("[DBL]x")); }},
        {"ReceiptEnd 0", [](TZulFiscalPrinter &f) { return f.EndLinesAfterTransaction(); }},
        {"SetVAT 2|2300|800|10000|10000|10000|10000|10000",
         [](TZulFiscalPrinter &f) { return f.SetVAT(QStringList{"23", "8.00"}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        sim.set("journal");
        EXPECT_TRUE(c.run(front)) << error();
        EXPECT_EQ(sim.journal(), QList<QByteArray>{QByteArray(c.call)});
    }
}

TEST_F(ElzabPrinter, TheDocumentNumberAndClockAreRead)
{
    sim.set("number=1234");
    sim.set("clock=27.01.05;07:08");
    int32_t number = 0;
    ASSERT_TRUE(front.LastDocNumber(number, true)) << error();
    EXPECT_EQ(number, 1234);
    QString idn;
    ASSERT_TRUE(front.LastDocIdn(idn)) << error();
    EXPECT_EQ(idn, QStringLiteral("1234/2027-01-05"));

    sim.set("clockresult=-1");
    TDateTime when = 1;
    EXPECT_FALSE(front.Printer()->GetDateTime(when));
    EXPECT_EQ(when, 0);
}

// Errors of the library come back with its message and code; a time-out of the printer is one
// of them.
TEST_F(ElzabPrinter, LibraryErrorsFailWithTheirMessageAndCode)
{
    struct Case
    {
        const char *function;
        int32_t code;
        const char *error;
        std::function<bool(TZulFiscalPrinter &)> run;
    };
    const Case cases[] = {
        {"OpenDrawer", 5, "Brak papieru Kod:5", [](TZulFiscalPrinter &f) { return f.OpenDrawer(); }},
        {"DailyReport", 6, "Zapełniona pamięć fiskalna Kod:6", [](TZulFiscalPrinter &f) { return f.ReportDay(0); }},
        {"ReceiptBegin", 2, "Przekroczony czas oczekiwania na odpowiedź drukarki Kod:2",
         [](TZulFiscalPrinter &f) { return f.TransactionStart(QString(), QString()); }},
        {"ReceiptNumber", 77, "Nieznany błąd Kod:77",
         [](TZulFiscalPrinter &f) {
             int32_t n = 0;
             return f.LastDocNumber(n, false);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.function);
        sim.set(QStringLiteral("fail=%1,%2").arg(QLatin1String(c.function)).arg(c.code).toLatin1());
        EXPECT_FALSE(c.run(front));
        EXPECT_EQ(front.LastErrorStr(), QString::fromUtf8(c.error));
        EXPECT_EQ(front.Printer()->LastErrorCode(), c.code);
    }
    EXPECT_FALSE(front.InTransaction());
}

TEST_F(ElzabPrinter, AmountsNoReceiptCanCarryAreRefusedBeforeTheLibraryGetsThem)
{
    for (const OutOfRangeAmount &c : kOutOfRangeAmounts) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(front.TransactionStart(QString(), QString())) << error();
        sim.set("journal");
        EXPECT_FALSE(offer(front, c));
        EXPECT_EQ(front.LastErrorStr(), QString::fromUtf8(c.error));
        EXPECT_FALSE(sim.journal().join('\n').contains(c.refusedAtTheEnd() ? "pSendPayment" : "pReceiptItem"));
    }
    // Within the range of a receipt but beyond the library's integers.
    ASSERT_TRUE(front.TransactionStart(QString(), QString())) << error();
    EXPECT_FALSE(line(QStringLiteral("Dom"), 1, 30000000, QStringLiteral("A")));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Nieprawidłowa kwota: 3e+07"));
}

TEST_F(ElzabPrinter, PaysEveryCloseAsTheSplitGivesIt)
{
    // The payments in hundredths, each with the change; the library takes no document discount,
    // so those receipts are refused.
    const char *const expected[] = {
        R"(pSendPayment 1|Gotowka|2000|780 | ReceiptEnd 0)",
        R"(pSendPayment 1|Gotowka|1220|0 | ReceiptEnd 0)",
        R"(pSendPayment 1|Karta|1220|0 | ReceiptEnd 0)",
        R"(pSendPayment 1|Gotowka|500|0 | pSendPayment 2|Karta|720|0 | ReceiptEnd 0)",
        R"(pSendPayment 1|Gotowka|200|0 | pSendPayment 2|Karta|500|0 | pSendPayment 3|Talon|520|0 | ReceiptEnd 0)",
        R"(pSendPayment 1|Gotowka|1220|0 | ReceiptEnd 0)",
        R"(pSendPayment 1|Gotowka|1220|0 | ReceiptEnd 0)",
        R"(pSendPayment 1|Gotowka|1220|0 | ReceiptEnd 0)",
        R"(pSendPayment 1|Gotowka|1001|0 | ReceiptEnd 0)",
        R"(ReceiptCancel | ErasePayments | EraseLines | W tym protokole nieobsługiwane są rabaty na cały dokument Kod: 994)",
        R"(ReceiptCancel | ErasePayments | EraseLines | W tym protokole nieobsługiwane są rabaty na cały dokument Kod: 994)",
    };
    static_assert(std::size(expected) == std::size(CloseReceipts));
    int i = 0;
    for (const CloseReceipt &c : CloseReceipts) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(front.TransactionStart(QString(), QString())) << error();
        sim.set("journal");
        const bool closed = front.TransactionEnd(c.total, c.cash, c.card, c.other, QStringLiteral("Talon"), true,
                                                 QStringLiteral("Rabat"), closeDiscountKind(c), closeDiscount(c));
        QStringList close;
        for (const QByteArray &call : sim.journal())
            close.append(QString::fromLatin1(call));
        if (!closed)
            close.append(front.LastErrorStr());
        EXPECT_EQ(close.join(QLatin1String(" | ")), QString::fromUtf8(expected[i++]));
    }
}

} // namespace
