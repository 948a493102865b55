#include "tests/devices/fiscal/front/CloseReceipts.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"

#include "tests/devices/fiscal/front/OutOfRangeAmounts.h"
#include "devices/fiscal/farex/ZulFiscalPrinterFarex.h"

#include "core/ZulDateTime.h"

#include <gtest/gtest.h>

#include <iterator>

#include <QLibrary>
#include <QTemporaryDir>

#include <fstream>
#include <string>

// The Farex driver through the front, against the simulated printer library the settings name:
// the library's journal shows each call the driver made, with its arguments.
namespace {

const QString kSimulator = QStringLiteral(ZUL_FPRNUSER_SIM);

// The simulator's test controls, reached through the same loaded library the driver uses.
class Simulator
{
public:
    Simulator() : fLibrary(kSimulator)
    {
        fControl = reinterpret_cast<Control>(fLibrary.resolve("FprnSimControl"));
        fJournal = reinterpret_cast<Journal>(fLibrary.resolve("FprnSimJournal"));
    }
    bool ready() const { return fControl && fJournal; }
    void set(const char *setting) { ASSERT_EQ(fControl(setting), 0) << setting; }
    // The calls since the last clear, one per line.
    QStringList journal() const
    {
        QByteArray text(fJournal(nullptr, 0) + 1, '\0');
        fJournal(text.data(), static_cast<int32_t>(text.size()));
        return QString::fromLatin1(text.constData()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // The journal without the status reads.
    QStringList commands() const
    {
        QStringList lines = journal();
        lines.removeIf([](const QString &l) { return l.startsWith(QLatin1String("cm")) && l.endsWith(QLatin1String("Status")); });
        return lines;
    }

private:
    using Control = int32_t (*)(const char *);
    using Journal = int32_t (*)(char *, int32_t);
    QLibrary fLibrary;
    Control fControl = nullptr;
    Journal fJournal = nullptr;
};

class FarexPrinter : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ready()) << kSimulator.toStdString();
        sim.set("reset");
        front.setLowLog([this](TObject *, const QString &S) { device.append(S); });
        useLibrary(kSimulator);
        ASSERT_TRUE(connect()) << front.LastErrorStr().toStdString();
        sim.set("journal");
    }

    void useLibrary(const QString &path)
    {
        const QString ini = dir.filePath(QStringLiteral("farex.ini"));
        std::ofstream(ini.toStdString()) << "[Settings]\nFarexLibrary=" << path.toStdString() << "\n";
        ASSERT_TRUE(front.LoadSettings(ini));
    }

    bool connect()
    {
        return front.Connect(QStringLiteral("Farex"), QStringLiteral("com1"), QString(), 0, QString(), false, true,
                             false);
    }

    bool line(const QString &lName, double lQuantity, double lPrice, const QString &lVAT,
              const QString &lUnit = QString())
    {
        return front.TransactionLine(lName, lQuantity, lPrice, lQuantity * lPrice, lVAT, 1, lUnit, QString(), 0,
                                     QString(), 0, 0, QString());
    }

    bool end(double lTotal, double lCash, double lCard = 0, double lOther = 0)
    {
        return front.TransactionEnd(lTotal, lCash, lCard, lOther, QStringLiteral(" Bon "), true, QString(), 0, 0);
    }

    QTemporaryDir dir;
    Simulator sim;
    TZulFiscalPrinter front;
    QStringList device;
};

TEST_F(FarexPrinter, ConnectOpensThePortAndReadsStatusAndRates)
{
    ASSERT_TRUE(connect());
    const QStringList expected = {
        QStringLiteral("CloseFPrn"),        QStringLiteral("OpenFPrn COM1|9600"),
        QStringLiteral("cmSoftwareStatus"), QStringLiteral("cmHardwareStatus"),
        QStringLiteral("cmSoftwareStatus"), QStringLiteral("cmUploadTaxRate"),
    };
    const QStringList journal = sim.journal();
    ASSERT_GE(journal.size(), expected.size());
    EXPECT_EQ(journal.mid(0, expected.size()), expected);
    QString version;
    ASSERT_TRUE(front.GetVersionName(version));
    EXPECT_EQ(version, QStringLiteral("Farex v1.07"));
    EXPECT_TRUE(device.contains(QStringLiteral("  Name:Farex v1.07")));
    QStringList rates;
    ASSERT_TRUE(front.GetVAT(rates));
    EXPECT_EQ(rates, (QStringList{"23.00", "8.00", "5.00", "0.00", "0.00", "0.00", "-0.01"}));
}

TEST_F(FarexPrinter, ConnectCancelsAReceiptLeftOpen)
{
    sim.set("receipt=1");
    ASSERT_TRUE(connect());
    EXPECT_TRUE(sim.commands().contains(QStringLiteral("cmReceiptCancel")));
    EXPECT_FALSE(front.InTransaction());
}

TEST_F(FarexPrinter, StatusReadsAlternateSoftwareAndHardware)
{
    static_cast<void>(front.InTransaction());
    static_cast<void>(front.InTransaction());
    const QStringList journal = sim.journal();
    ASSERT_GE(journal.size(), 3);
    EXPECT_EQ(journal.mid(journal.size() - 3),
              (QStringList{"cmSoftwareStatus", "cmHardwareStatus", "cmSoftwareStatus"}));
}

TEST_F(FarexPrinter, StatusGivesClockReceiptNumberAndFiscalMode)
{
    sim.set("clock=03042026091508");
    sim.set("number=1234");
    TDateTime when = 0;
    ASSERT_TRUE(front.GetDateTime(when));
    EXPECT_EQ(FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), when), QStringLiteral("2026-04-03 09:15:08"));
    int32_t number = 0;
    ASSERT_TRUE(front.LastDocNumber(number, false));
    EXPECT_EQ(number, 1234);
    EXPECT_TRUE(front.Printer()->InFiscalization());
    sim.set("fiscal=0");
    EXPECT_FALSE(front.Printer()->InFiscalization());
}

TEST_F(FarexPrinter, AReceiptSellsItsLinesAndPaysTheTotal)
{
    ASSERT_TRUE(front.TransactionStart(QStringLiteral("SYS-1"), QString()));
    ASSERT_TRUE(line(QStringLiteral("Chleb żytni"), 2, 2.5, QStringLiteral("23")));
    ASSERT_TRUE(line(QStringLiteral("Mleko"), 1, 3.2, QStringLiteral("c"), QStringLiteral("l")));
    EXPECT_TRUE(front.InTransaction());
    ASSERT_TRUE(end(8.2, 10)) << front.LastErrorStr().toStdString();

    const QStringList expected = {
        QString::fromLatin1("cmSaleItem 2.0000|szt.|2.5000|01|Chleb \xbfytni|0|0|0"),
        QStringLiteral("cmSaleItem 1.0000|l|3.2000|03|Mleko|0|0|0"),
        QStringLiteral("cmSetSysNum [SYS-1           ]"),
        QStringLiteral("cmPayment 0||10.0000"),
    };
    EXPECT_EQ(sim.commands(), expected);
    EXPECT_FALSE(front.InTransaction());
    int32_t number = 0;
    ASSERT_TRUE(front.LastDocNumber(number, false));
    EXPECT_EQ(number, 42);
}

TEST_F(FarexPrinter, RatesAreFoundByLetterOrByValueAndOtherTextsAreRefused)
{
    sim.set("rates=800,2300,500,0,-1,-1,-1");
    ASSERT_TRUE(connect()) << front.LastErrorStr().toStdString();
    struct Case
    {
        const char *vat;
        const char *index;  // nullptr: refused
    };
    const Case cases[] = {
        {"23", "02"},  {"23.5", "02"}, {"8,0", "01"}, {"c", "03"},  {"PTUG", "07"}, {"0", "04"},
        {"abc", nullptr}, {"", nullptr},  {"7", nullptr},  {"zw", nullptr}, {"-1", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vat);
        sim.set("journal");
        const bool sold = line(QStringLiteral("Towar"), 1, 1, QString::fromLatin1(c.vat));
        const QStringList sales = sim.commands().filter(QStringLiteral("cmSaleItem"));
        if (c.index) {
            ASSERT_TRUE(sold) << front.LastErrorStr().toStdString();
            ASSERT_EQ(sales.size(), 1);
            EXPECT_EQ(sales[0].section(QLatin1Char('|'), 3, 3), QString::fromLatin1(c.index));
        } else {
            EXPECT_FALSE(sold);
            EXPECT_EQ(front.LastErrorStr(),
                      QStringLiteral("Drukarka nie obsługuje tej stawki VAT: ") + QString::fromLatin1(c.vat));
            EXPECT_TRUE(sales.isEmpty());
        }
    }
}

TEST_F(FarexPrinter, AZeroQuantityIsRefusedBeforeTheDevice)
{
    ASSERT_TRUE(front.TransactionStart(QString(), QString()));
    EXPECT_FALSE(front.TransactionLine(QStringLiteral("Woda"), 0, 2, 2, QStringLiteral("A"), 1, QString(), QString(), 1,
                                       QString(), 10, 0, QString()));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Nieprawidłowa ilość: 0"));
    EXPECT_TRUE(sim.commands().filter(QStringLiteral("cmSaleItem")).isEmpty());
}

// An amount no receipt can carry stops the operation with the driver's text before the
// library gets the sale or a payment.
TEST_F(FarexPrinter, AmountsOutOfRangeAreRefusedBeforeTheDevice)
{
    const QStringList saleCalls = {"cmSaleItem"};
    const QStringList endCalls = {"cmSetSysNum", "cmPayment"};
    for (const OutOfRangeAmount &c : kOutOfRangeAmounts) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(front.TransactionStart(QStringLiteral("SYS-1"), QString()));
        sim.set("journal");
        EXPECT_FALSE(offer(front, c));
        EXPECT_EQ(front.LastErrorStr(), QString::fromUtf8(c.error));
        for (const QString &call : c.refusedAtTheEnd() ? endCalls : saleCalls)
            EXPECT_TRUE(sim.commands().filter(call).isEmpty()) << call.toStdString();
        static_cast<void>(front.TransactionCancel());
    }
}

TEST_F(FarexPrinter, ALineDiscountOrMarkUpGoesInTheUnitPrice)
{
    struct Case
    {
        double quantity, price, total, percent, value;
        int32_t kind;
        const char *sent;  // quantity, unit and unit price
    };
    // The line is the price times the quantity, whatever total is given (a command gives it
    // after its adjustment); the adjustment is the one its document's sum counts.
    const Case cases[] = {
        {3, 10, 30, 0, 3, 1, "3.0000|szt.|9.0000"},
        {2, 5, 10, 10, 0, 1, "2.0000|szt.|4.5000"},
        {2, 5, 9, 0, 1, 1, "2.0000|szt.|4.5000"},
        {2, 5, 10, 10, 0, 2, "2.0000|szt.|5.5000"},
        {2, 5, 11, 0, 1, 2, "2.0000|szt.|5.5000"},
        {1, 0.15, 0.15, 10, 0, 1, "1.0000|szt.|0.1300"},
    };
    ASSERT_TRUE(front.TransactionStart(QString(), QString()));
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.sent << " kind " << c.kind);
        sim.set("journal");
        ASSERT_TRUE(front.TransactionLine(QStringLiteral("Kawa"), c.quantity, c.price, c.total, QStringLiteral("A"), 1,
                                          QString(), QString(), c.kind, QString(), c.percent, c.value, QString()))
            << front.LastErrorStr().toStdString();
        EXPECT_EQ(sim.commands(), QStringList{QStringLiteral("cmSaleItem ") + c.sent + QStringLiteral("|01|Kawa|0|0|0")});
    }
}

TEST_F(FarexPrinter, SplitPaymentsPayEveryPart)
{
    struct Case
    {
        double cash, card, other;
        QStringList payments;
    };
    const Case cases[] = {
        {50, 50, 0, {"cmPayment 1|VISA|50.0000", "cmPayment 0||50.0000"}},
        {0, 0, 0, {"cmPayment 0||100.0000"}},
        {0, 60, 40, {"cmPayment 1|VISA|60.0000", "cmPayment 1|Bon|40.0000"}},
        {120, 0, 0, {"cmPayment 0||120.0000"}},
        // Cash makes up what card and other leave unpaid; a payment of -1 is none.
        {30, 50, 0, {"cmPayment 1|VISA|50.0000", "cmPayment 0||50.0000"}},
        {1, 20, 30, {"cmPayment 1|VISA|20.0000", "cmPayment 1|Bon|30.0000", "cmPayment 0||50.0000"}},
        {-1, 0, 0, {"cmPayment 0||100.0000"}},
        {50, -1, 0, {"cmPayment 0||100.0000"}},
        {0, -1, 100, {"cmPayment 1|Bon|100.0000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.payments.join(QLatin1Char(',')).toStdString());
        ASSERT_TRUE(front.TransactionStart(QString(), QString()));
        ASSERT_TRUE(line(QStringLiteral("Buty"), 1, 100, QStringLiteral("A")));
        sim.set("journal");
        ASSERT_TRUE(end(100, c.cash, c.card, c.other)) << front.LastErrorStr().toStdString();
        EXPECT_EQ(sim.commands(), c.payments);
        EXPECT_FALSE(front.InTransaction());
    }
}

TEST_F(FarexPrinter, LinesAboveTheTotalOrPaymentsWithoutCashBelowItCancelTheReceipt)
{
    struct Case
    {
        double lines, total, cash, card, other;
    };
    const Case cases[] = {{10.01, 10, 10, 0, 0}, {10, 10, 0, 5, 0}, {10, 10, 0, 4, 5}, {10, 10, -1, 5, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.lines << " " << c.cash << " " << c.card << " " << c.other);
        ASSERT_TRUE(front.TransactionStart(QString(), QString()));
        ASSERT_TRUE(line(QStringLiteral("Ser"), 1, c.lines, QStringLiteral("A")));
        sim.set("journal");
        EXPECT_FALSE(end(c.total, c.cash, c.card, c.other));
        EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Wpłata nie może być mniejsza niż wartość paragonu"));
        EXPECT_EQ(sim.commands(), QStringList{"cmReceiptCancel"});
    }
    ASSERT_TRUE(front.TransactionStart(QString(), QString()));
    ASSERT_TRUE(line(QStringLiteral("Ser"), 1, 9.99, QStringLiteral("A")));
    sim.set("journal");
    ASSERT_TRUE(end(10, 10));
    EXPECT_EQ(sim.commands(), QStringList{"cmPayment 0||10.0000"});
}

TEST_F(FarexPrinter, TheSystemNumberIsCutOrPaddedToSixteen)
{
    const struct
    {
        const char *number, *sent;
    } cases[] = {{"ABCDEFGHIJKLMNOPQRST", "cmSetSysNum [ABCDEFGHIJKLMNOP]"}, {"A12", "cmSetSysNum [A12             ]"}};
    for (const auto &c : cases) {
        ASSERT_TRUE(front.TransactionStart(QString::fromLatin1(c.number), QString()));
        ASSERT_TRUE(line(QStringLiteral("Ser"), 1, 1, QStringLiteral("A")));
        sim.set("journal");
        ASSERT_TRUE(end(1, 1));
        EXPECT_EQ(sim.commands().value(0), QString::fromLatin1(c.sent));
    }
}

TEST_F(FarexPrinter, ADeviceErrorInAReceiptCancelsItAndNamesTheError)
{
    ASSERT_TRUE(front.TransactionStart(QString(), QString()));
    ASSERT_TRUE(line(QStringLiteral("Ser"), 1, 1, QStringLiteral("A")));
    sim.set("fail=cmSaleItem,-4,20");
    sim.set("journal");
    EXPECT_FALSE(line(QStringLiteral("Masło"), 1, 1, QStringLiteral("A")));
    EXPECT_EQ(front.LastErrorStr(),
              QStringLiteral("Błąd drukari fiskalnej: Kod - 20, Treść: tax rate which is expected to sale is not programmed"));
    EXPECT_EQ(sim.commands().last(), QStringLiteral("cmReceiptCancel"));
    EXPECT_FALSE(front.InTransaction());
}

TEST_F(FarexPrinter, ADeviceErrorIsReportedWithThePrintersTextForItsClassAndCode)
{
    struct Case
    {
        int32_t p0, p1;
        const char *text; // the printer's text; empty for a result its table lacks
    };
    const Case cases[] = {
        {-4, 1, "operation code is wrong"},
        {-4, 89, "plu in nand flash full"},
        {-4, 90, ""},
        {-5, 1, "Printer error, printer is busy."},
        {-5, 2, ""},
        {-6, 7, "microprocessor ROM checksum error (software is damaged)"},
        {-3, 12, "Time Out"},
        {-1, 0, "Comm Port not Opened "},
        {-2, 5, "Comm Port not Opened "},
        {-7, 1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.p0) + "/" + std::to_string(c.p1));
        sim.set(QStringLiteral("fail=cmOpenDrawer,%1,%2").arg(c.p0).arg(c.p1).toLatin1().constData());
        EXPECT_FALSE(front.OpenDrawer());
        EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Błąd drukari fiskalnej: Kod - %1, Treść: ").arg(c.p1)
                                            + QString::fromLatin1(c.text));
    }
}

TEST_F(FarexPrinter, ReportsAndCashGoToTheirCalls)
{
    ASSERT_TRUE(front.ReportDay(EncodeDate(2026, 3, 15)));
    ASSERT_TRUE(front.ReportMonthly(EncodeDate(2026, 3, 15)));
    ASSERT_TRUE(front.ReportByDate(true, EncodeDate(2026, 1, 2), EncodeDate(2026, 2, 3)));
    ASSERT_TRUE(front.ReportByDate(false, EncodeDate(2026, 1, 2), EncodeDate(2026, 2, 3)));
    ASSERT_TRUE(front.ReportCash());
    ASSERT_TRUE(front.CashIn(12.5));
    ASSERT_TRUE(front.CashOut(2.25));
    ASSERT_TRUE(front.OpenDrawer());
    const QStringList expected = {
        "cmZReport",
        "cmMemReportMonthly 1|3|2026",
        "cmMemReportByDate 0|2|1|2026|3|2|2026",
        "cmMemReportByDate 1|2|1|2026|3|2|2026",
        "cmCashInDrawer",
        "cmReceiveCash 12.5000",
        "cmPaidOut 2.2500",
        "cmOpenDrawer",
    };
    EXPECT_EQ(sim.commands(), expected);
}

TEST_F(FarexPrinter, ReportsAndCashAreRefusedWhileAReceiptIsOpen)
{
    sim.set("receipt=1");
    sim.set("journal");
    EXPECT_FALSE(front.ReportDay(EncodeDate(2026, 3, 15)));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Paragon niezamknięty"));
    EXPECT_FALSE(front.CashIn(1));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Paragon niezamknięty"));
    EXPECT_FALSE(front.TransactionStart(QString(), QString()));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Paragon jest już otwarty"));
    EXPECT_TRUE(sim.commands().isEmpty());
}

TEST_F(FarexPrinter, AStatusReplyBelowTenBytesIsAskedOnceMoreAndAShortOneIsAnError)
{
    sim.set("short=cmSoftwareStatus,5");
    int32_t number = 0;
    ASSERT_TRUE(front.LastDocNumber(number, false)) << front.LastErrorStr().toStdString();
    EXPECT_EQ(number, 41);
    const QStringList journal = sim.journal();
    ASSERT_GE(journal.size(), 3);
    EXPECT_EQ(journal.mid(journal.size() - 3),
              (QStringList{"cmSoftwareStatus", "cmHardwareStatus", "cmSoftwareStatus"}));

    for (const char *cut : {"short=cmSoftwareStatus,47", "short=cmUploadTaxRate,26"}) {
        SCOPED_TRACE(cut);
        sim.set(cut);
        EXPECT_FALSE(QString::fromLatin1(cut).contains(QLatin1String("Status")) ? front.LastDocNumber(number, false)
                                                                                  : connect());
        EXPECT_EQ(front.LastErrorStr(),
                  QStringLiteral("Błąd drukarki: Drukarka zwróciła nieprawidłowe dane. Spróbuj ponownie"));
    }
}

TEST_F(FarexPrinter, AReceiptDiscountIsRefused)
{
    ASSERT_TRUE(front.TransactionStart(QString(), QString()));
    ASSERT_TRUE(line(QStringLiteral("Ser"), 1, 10, QStringLiteral("A")));
    EXPECT_FALSE(front.TransactionEnd(10, 10, 0, 0, QString(), true, QString(), 1, 2));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Błąd drukarki: Funkcja rabatów na paragon nie jest dostępna!"));
    EXPECT_FALSE(front.InTransaction());
}

TEST(FarexLibrary, AMissingLibraryIsTheDriversErrorNotAFallback)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("libnofprn.so"));
    const QString ini = dir.filePath(QStringLiteral("farex.ini"));
    std::ofstream(ini.toStdString()) << "[Settings]\nFarexLibrary=" << missing.toStdString() << "\n";
    for (const bool named : {true, false}) {
        SCOPED_TRACE(named);
        TZulFiscalPrinter front;
        if (named) {
            ASSERT_TRUE(front.LoadSettings(ini));
        }
        EXPECT_FALSE(front.Connect(QStringLiteral("farex"), QStringLiteral("COM1"), QString(), 0, QString(), false,
                                   false, false));
        EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Nie można załadować biblioteki ")
                                            + (named ? missing : QStringLiteral("fprnuser")));
    }
}

TEST(FarexLibrary, APortIsOpenedOnceMoreAndOneThatStaysClosedGivesFalseWithoutAnError)
{
    Simulator sim;
    ASSERT_TRUE(sim.ready());
    struct Case
    {
        const char *failures;
        bool connected;
    };
    const Case cases[] = {{"fail=OpenFPrn,-1,0,1", true}, {"fail=OpenFPrn,-1,0,2", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failures);
        sim.set("reset");
        sim.set(c.failures);
        TZulFiscalPrinterFarex driver(nullptr, QStringLiteral("Farex"), kSimulator);
        EXPECT_EQ(driver.Connect(QStringLiteral(" com2 "), QString(), 0, false), c.connected);
        EXPECT_EQ(driver.Connected(), c.connected);
        EXPECT_EQ(driver.LastErrorCode(), 0);
        EXPECT_TRUE(driver.LastErrorStr().isEmpty());
        EXPECT_EQ(sim.journal().filter(QStringLiteral("OpenFPrn")),
                  (QStringList{"OpenFPrn COM2|9600", "OpenFPrn COM2|9600"}));
    }
}

TEST_F(FarexPrinter, PaysEveryCloseAsTheSplitGivesIt)
{
    // The payments, cash last; the library takes no document discount, so those receipts are
    // refused.
    const char *const expected[] = {
        R"(cmPayment 0||20.0000)",
        R"(cmPayment 0||12.2000)",
        R"(cmPayment 1|VISA|12.2000)",
        R"(cmPayment 1|VISA|7.2000 | cmPayment 0||5.0000)",
        R"(cmPayment 1|VISA|5.0000 | cmPayment 1|Talon|5.2000 | cmPayment 0||2.0000)",
        R"(cmPayment 0||12.2000)",
        R"(cmPayment 0||12.2000)",
        R"(cmPayment 0||12.2000)",
        R"(cmPayment 0||10.0100)",
        R"(Błąd drukarki: Funkcja rabatów na paragon nie jest dostępna!)",
        R"(Błąd drukarki: Funkcja rabatów na paragon nie jest dostępna!)",
    };
    static_assert(std::size(expected) == std::size(CloseReceipts));
    int i = 0;
    for (const CloseReceipt &c : CloseReceipts) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(front.TransactionStart(QString(), QString()));
        sim.set("journal");
        const bool closed = front.TransactionEnd(c.total, c.cash, c.card, c.other, QStringLiteral("Talon"), true,
                                                 QStringLiteral("Rabat"), closeDiscountKind(c), closeDiscount(c));
        QStringList close = sim.commands();
        if (!closed)
            close.append(front.LastErrorStr());
        EXPECT_EQ(close.join(QLatin1String(" | ")), QString::fromUtf8(expected[i++]));
    }
}

} // namespace
