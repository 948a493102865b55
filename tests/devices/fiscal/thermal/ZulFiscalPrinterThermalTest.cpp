// The Thermal driver through the front against the test printer, every frame written out:
// the connect sequence over TCP and a pseudo-terminal, receipts with discounts and payments,
// invoices, lines after the receipt, refusals, a printer that is off, split and cut replies,
// the raw pass-through, the family modes, cash, reports and feeds.
#include "tests/devices/fiscal/front/CloseReceipts.h"
#include "tests/devices/fiscal/thermal/ThermalFrontTest.h"

#include "core/ZulError.h"
#include "devices/fiscal/thermal/ZulFiscalPrinterThermal.h"
#include "platform/ZulLinkTcp.h"
#include "devices/fiscal/thermal/ZulThermalErrors.h"

#include <gtest/gtest.h>

#include <iterator>

#include <QDate>
#include <QDateTime>

#include <functional>

namespace {

using A = ThermalPeer::Answer;

QString u8(const char *lText)
{
    return QString::fromUtf8(lText);
}

const QByteArray Enq(1, '\x05');

class ThermalReceipts : public ThermalFront
{
protected:
    bool line(const QString &lName, double lQuantity, double lPrice, const QString &lVAT, int32_t lDiscount = 0,
              const QString &lDiscountName = {}, double lPercent = 0, double lValue = 0, const QString &lUnit = {})
    {
        return fFront.TransactionLine(lName, lQuantity, lPrice, lQuantity * lPrice, lVAT, -1, lUnit, QString(),
                                      lDiscount, lDiscountName, lPercent, lValue, QString());
    }
};

TEST_F(ThermalReceipts, PrintsAReceiptWithADiscountPaidByCardAndCash)
{
    ASSERT_TRUE(fFront.TransactionStart(u8("5901234123457"), QString())) << error();
    ASSERT_TRUE(line(u8("Chleb żytni"), 2, 4.5, u8("23"))) << error();
    ASSERT_TRUE(line(u8("Ser żółty"), 0.5, 31.99, u8("ptub"), 1, u8("Promocja"), 10, 0, u8("kg"))) << error();
    // 25.00 less 5.00 is paid with 10.00 by card and 10.00 in cash: no change, never a negative one.
    ASSERT_TRUE(fFront.TransactionEnd(25, 10, 10, 0, QString(), true, u8("Rabat"), 1, 5)) << error();
    EXPECT_FRAMES(sent(), "\x1bP0;3$h##5901234123457#\rA\rB\r98\x1b\\",
                  "\x1bP1$lChleb \xA7ytni\r2\rA/4.50/9.00/1F\x1b\\",
                  "\x1bP2;2$lSer \xA7\xA2\x92ty\r0.5 kg\rB/31.99/16.00/10.00/Promocja3A\x1b\\",
                  "\x1bP0;0;0;3;1;1;0;0;0;0;0$x\r\r\r\r\r\rPlatnicza\rCzek\rBon\r"
                  "25.00/5.00/10.00/10.00/0.00/0.00/0.0/0.0/0.00/BC\x1b\\");
    EXPECT_EQ(fPeer.transaction(), ThermalPeer::Transaction::None);
    EXPECT_EQ(fPeer.receiptCount(), 13);
    // Every frame is followed by the status byte that says whether it was accepted (the front
    // asks ENQ and DLE of its own before operations).
    const QStringList journal = fPeer.journal();
    for (qsizetype i = 0; i < journal.size(); ++i)
        if (journal[i] != QLatin1String("ENQ") && journal[i] != QLatin1String("DLE")) {
            ASSERT_LT(i + 1, journal.size());
            EXPECT_EQ(journal[i + 1], QStringLiteral("ENQ")) << journal.join(QLatin1Char('|')).replace(QLatin1Char('\r'), QLatin1Char('~')).toStdString();
        }
}

// A percentage off the receipt is rounded once, on its amount: 10 % of 0.15 is 0.02, and cash
// short of the 0.13 left is raised to it.
TEST_F(ThermalReceipts, RaisesCashToTheTotalLessAPercentRoundedOnItsAmount)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line(u8("Woda"), 1, 0.15, u8("23"))) << error();
    ASSERT_TRUE(fFront.TransactionEnd(0.15, 0.05, 0, 0, QString(), true, u8("Rabat"), 0, 10)) << error();
    EXPECT_FRAMES(sent(), "\x1bP0$h83\x1b\\", "\x1bP1$lWoda\r1\rA/0.15/0.15/E4\x1b\\",
                  "\x1bP1;0;0;0;1$e\r0.13/0.15/10.00/85\x1b\\");
}

TEST_F(ThermalReceipts, PrintsAnInvoiceWithTheBuyersAddressLines)
{
    ASSERT_TRUE(fFront.TransactionStartInvoice(u8("FV 1/2024"), u8("5260250995"), u8(" Łąkowa 5 |00-001 Warszawa"),
                                               u8("7 dni"), u8("przelew"), u8("Jan Kowalski"), QString(), 0))
        << error();
    EXPECT_TRUE(fFront.InvoiceComments(u8("uwagi")));
    ASSERT_TRUE(line(u8("Śruba"), 3, 4, u8("A"))) << error();
    ASSERT_TRUE(fFront.TransactionEnd(12, 0, 0, 0, QString(), true, QString(), 0, 0)) << error();
    EXPECT_FRAMES(sent(),
                  "\x1bP1;0;1;0;0;0;0;0;0;$hFV 1/2024\r\x9C\x86kowa 5\r00-001 Warszawa\r\r5260250995\r7 dni\r"
                  "przelew\rJan Kowalski\rD7\x1b\\",
                  "\x1bP1$l\x98ruba\r3\rA/4.00/12.00/70\x1b\\", "\x1bP1;0;0;0;0$e\r12.00/12.00/82\x1b\\");
    EXPECT_EQ(fPeer.lastDocument(), 42);
}

TEST_F(ThermalReceipts, KeepsTheReceiptOpenForLinesAfterIt)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line(u8("Woda"), 1, 10, u8("23"))) << error();
    ASSERT_TRUE(fFront.TransactionEnd(10, 0, 0, 0, QString(), false, QString(), 0, 0)) << error();
    ASSERT_TRUE(fFront.LineAfterTransaction(0, u8("[dblheight] Dziękujemy  za zakupy"))) << error();
    ASSERT_TRUE(fFront.LineAfterTransaction(1, u8("12345"))) << error();
    // A line break inside the text is no field separator.
    ASSERT_TRUE(fFront.LineAfterTransaction(7, u8("Raz\r\nDwa\rTrzy"))) << error();
    ASSERT_TRUE(fFront.EndLinesAfterTransaction()) << error();
    EXPECT_FRAMES(sent(), "\x1bP0$h83\x1b\\", "\x1bP1$lWoda\r1\rA/10.00/10.00/E4\x1b\\",
                  "\x1bP0;3;0;0;0;0;0;0;0;0;1;$y\r\r\r10.00/10.00/0.0/10.00/0.00/96\x1b\\",
                  "\x1bP20;33$zDzi\x91kujemy za zakupy\r41\x1b\\", "\x1bP20;1$z12345\r95\x1b\\",
                  "\x1bP20;7$zRaz Dwa Trzy\r9C\x1b\\", "\x1bP28;0$zA0\x1b\\");
}

TEST_F(ThermalReceipts, ATextCannotSmuggleInAField)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line(u8("Kawa\r1\rA/0.01/0.01/"), 1, 10, u8("23"))) << error();
    const QList<QByteArray> frames = sent();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_TRUE(frames[1].startsWith("\x1bP1$lKawa 1 A/0.01/0.01/\r1\rA/10.00/10.00/")) << frames[1].toStdString();
}

TEST_F(ThermalReceipts, AMissingRateIsRefusedBeforeAnythingIsSent)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    fPeer.clearJournal();
    EXPECT_FALSE(line(u8("Woda"), 1, 10, u8("7")));
    EXPECT_EQ(fFront.LastErrorStr(), u8("Drukarka nie obsługuje tej stawki VAT: 7"));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(ThermalReceipts, ARefusedCommandGivesTheDevicesErrorText)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    fPeer.setRule(QStringLiteral("$l"), thermalRule(A::Refuse, 4));
    EXPECT_FALSE(line(u8("Woda"), 1, 10, u8("23")));
    // The text of the device's error number (the texts are the error table's).
    EXPECT_EQ(fFront.LastErrorStr(), TZulThermalErrors::errorText(4, false));
    EXPECT_TRUE(fFront.LastErrorStr().endsWith(QStringLiteral(" Kod:4")));
    // The error number was asked for after the status byte said no.
    const QStringList journal = fPeer.journal();
    ASSERT_GE(journal.size(), 3);
    EXPECT_EQ(journal.mid(journal.size() - 3),
              (QStringList{QStringLiteral("1$lWoda\r1\rA/10.00/10.00/"), QStringLiteral("ENQ"), QStringLiteral("#n")}));
}

TEST_F(ThermalReceipts, ARefusedStartGivesItsCodeInFront)
{
    fPeer.setRule(QStringLiteral("$h"), thermalRule(A::Refuse, 4));
    EXPECT_FALSE(fFront.TransactionStart(QString(), QString()));
    // The front reads the code from the "#E4#" in front of the text.
    EXPECT_EQ(fFront.LastErrorCode(), 4);
    EXPECT_EQ(fFront.LastErrorStr(), TZulThermalErrors::errorText(4, false));
}

TEST_F(ThermalReceipts, ARefusalWithoutANumberIs254)
{
    fPeer.setRule(QStringLiteral("#l"), thermalRule(A::Refuse, 0));
    EXPECT_FALSE(fFront.PaperFeed());
    EXPECT_EQ(fFront.Printer()->LastErrorCode(), 254);
}

TEST_F(ThermalReceipts, WithThePrinterOffNoCommandCountsAsAcceptedAndNoReceiptAsPrinted)
{
    useFastClock();
    TZulFiscalPrinterBase &driver = *fFront.Printer();
    fPeer.setStatusSilent(true);
    EXPECT_THROW((void)driver.TransactionStart(QString(), QString()), ZulError);
    EXPECT_EQ(driver.LastErrorCode(), 998);
    EXPECT_THROW((void)driver.TransactionEnd(10, 10, 0, 0, QString(), true, QString(), 0, 0), ZulError);
    int32_t code = -1;
    EXPECT_THROW((void)driver.DeviceStatusCode(code), ZulError);
    EXPECT_THROW((void)driver.InTransaction(), ZulError);
    EXPECT_FALSE(driver.Connected());
    EXPECT_FALSE(fFront.FastConnected());
}

TEST_F(ThermalReceipts, ReadsRepliesThatComeInPiecesAndFailsOnCutOnes)
{
    fPeer.setRule(QStringLiteral("1#c"), thermalRule(A::Split));
    TDateTime clock = 0;
    ASSERT_TRUE(fFront.GetDateTime(clock)) << error();
    EXPECT_EQ(DateTimeToQDateTime(clock), QDateTime(QDate(2024, 5, 17), QTime(9, 5)));
    useFastClock();
    fPeer.setRule(QStringLiteral("1#c"), thermalRule(A::Cut));
    EXPECT_FALSE(fFront.GetDateTime(clock));
    EXPECT_EQ(fFront.Printer()->LastErrorCode(), 998);
}

// Bytes that never make a frame fail the exchange once the driver took in its bound, while the
// printer is still sending: the driver holds no more of them.
TEST_F(ThermalReceipts, AReplyThatNeverEndsFailsAtTheBound)
{
    fPeer.setRule(QStringLiteral("1#c"), thermalRule(A::Flood, 4, 1));
    TDateTime clock = 0;
    EXPECT_FALSE(fFront.GetDateTime(clock));
    EXPECT_EQ(fFront.Printer()->LastErrorCode(), 998);
    EXPECT_EQ(fFront.LastErrorStr(), u8("###ERROR:Odpowiedź drukarki dłuższa niż 65536 bajtów"));
    // The flood's bytes would pass for status bytes: the printer reads as gone, not as one that
    // answers, and the next use connects again.
    EXPECT_FALSE(fFront.Connected());
    EXPECT_TRUE(fFront.AutoConnect()) << error();
    EXPECT_TRUE(fFront.GetDateTime(clock)) << error();
}

TEST_F(ThermalReceipts, PassesRawCommandsAndWaitsForTheAnswersOfQueries)
{
    QString result;
    ASSERT_TRUE(fFront.sendCMD(Enq, false, result)) << error();
    EXPECT_EQ(result, QStringLiteral("m"));
    // The item check has an answer.
    ASSERT_TRUE(fFront.sendCMD("$gChleb\rA/", true, result)) << error();
    EXPECT_EQ(result, QStringLiteral("\x1bP1#X1/\x1b\\"));
    ASSERT_TRUE(fFront.sendCMD("\x1bP#v\x1b\\", false, result)) << error();
    EXPECT_EQ(result, QStringLiteral("\x1bP1#XTHERMAL HD/2.01\x1b\\"));
    EXPECT_FRAMES(sent(), "\x1bP$gChleb\rA/9F\x1b\\", "\x1bP#v\x1b\\");
    fPeer.clearJournal();
    // "#s" inside a name is no query: the sale line has no answer to wait for.
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(fFront.sendCMD("1$lKawa #s\r1\rA/1.00/1.00/", false, result)) << error();
    EXPECT_EQ(result, QString());
    QString empty = QStringLiteral("x");
    EXPECT_FALSE(fFront.sendCMD(QByteArray(), true, empty));
}

TEST_F(ThermalReceipts, CashIsTheDrawersAmountAsTheDeviceReportsIt)
{
    fPeer.setCash(QStringLiteral("150.50"));
    double cash = 0;
    ASSERT_TRUE(fFront.Cash(cash)) << error();
    EXPECT_DOUBLE_EQ(cash, 150.5);
    EXPECT_FRAMES(sent(), "\x1bP23#sAE\x1b\\");
}

TEST_F(ThermalReceipts, ReportsFeedsAndTheirFrames)
{
    ASSERT_TRUE(fFront.ReportDay(0)) << error();
    ASSERT_TRUE(fFront.ReportDay(EncodeDate(2024, 5, 17))) << error();
    ASSERT_TRUE(fFront.Feed(3)) << error();
    ASSERT_TRUE(fFront.Feed(-2)) << error();
    EXPECT_FRAMES(sent(), "\x1bP#rAE\x1b\\", "\x1bP1;24;5;17#r91\x1b\\", "\x1bP3#l83\x1b\\");
}

TEST_F(ThermalReceipts, SendsEachSimpleCommandAsItsFrame)
{
    struct Case
    {
        const char *what;
        std::function<bool(TZulFiscalPrinter &)> call;
        QByteArray frame;
    };
    const Case cases[] = {
        {"ReportMonthly", [](TZulFiscalPrinter &f) { return f.ReportMonthly(EncodeDate(2024, 2, 10)); },
         "\x1bP24;2;1;24;2;29;6#oBF\x1b\\"},
        {"CashIn", [](TZulFiscalPrinter &f) { return f.CashIn(12.5); }, "\x1bP0#i12.50/82\x1b\\"},
        {"CashOut", [](TZulFiscalPrinter &f) { return f.CashOut(3); }, "\x1bP0#d3.00/BA\x1b\\"},
        {"CashBack", [](TZulFiscalPrinter &f) { return f.CashBack(1); }, "\x1bP0#z1.00/A6\x1b\\"},
        {"ReportCash", [](TZulFiscalPrinter &f) { return f.ReportCash(); }, "\x1bP0#t98\x1b\\"},
        {"FormStart -1", [](TZulFiscalPrinter &f) { return f.FormStart(-1, 5); }, "\x1bP0;42$wA1\x1b\\"},
        {"FormStart 22", [](TZulFiscalPrinter &f) { return f.FormStart(22, 5); }, "\x1bP0;22;5$wA9\x1b\\"},
        {"FormLine -1", [](TZulFiscalPrinter &f) { return f.FormLine(QString::fromUtf8("Linia ł"), -1, 3); },
         "\x1bP42;19$wLinia \x92""68\x1b\\"},
        {"FormEnd -1", [](TZulFiscalPrinter &f) { return f.FormEnd(-1); }, "\x1bP1;42;0;0$wA0\x1b\\"},
        {"SetDateTime", [](TZulFiscalPrinter &f) { return f.SetDateTime(EncodeDateTime(2024, 5, 17, 9, 5, 7, 0)); },
         "\x1bP24;5;17;9;5;7$c8D\x1b\\"},
        {"Login", [](TZulFiscalPrinter &f) { return f.Login(QStringLiteral("Jan"), QStringLiteral("Jan Kowalski")); },
         "\x1bP0#pJan\rJan Kowalski\r93\x1b\\"},
        {"ChangeProtocolTo", [](TZulFiscalPrinter &f) { return f.ChangeProtocolTo(QStringLiteral(" Posnet ")); },
         "\x1bP#A9D\x1b\\"},
        {"OpenDrawer", [](TZulFiscalPrinter &f) { return f.OpenDrawer(); }, "\x1bP1$d\x1b\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fPeer.clearJournal();
        ASSERT_TRUE(c.call(fFront)) << error();
        EXPECT_FRAMES(sent(), c.frame);
    }
}

TEST_F(ThermalReceipts, WritesTheHeaderEndedByItsByteAndReadsItBack)
{
    ASSERT_TRUE(fFront.SetHeader(u8(" Sklep Żółw|ul. Nowa 1 "))) << error();
    EXPECT_FRAMES(sent(), "\x1bP0$fSklep \xA1\xA2\x92w\nul. Nowa 1\xFF""CE\x1b\\");
    QString header;
    ASSERT_TRUE(fFront.GetHeader(header)) << error();
    EXPECT_EQ(header, u8("Sklep Żółw\r\nul. Nowa 1"));
}

TEST_F(ThermalReceipts, ReadsRatesAndDocumentNumbersFromTheStatusReply)
{
    QStringList rates;
    ASSERT_TRUE(fFront.GetVAT(rates)) << error();
    EXPECT_EQ(rates, (QStringList{"23.00", "8.00", "5.00", "0.00", "100.00", "101.00", "101.00"}));
    int32_t number = 0;
    ASSERT_TRUE(fFront.LastDocNumber(number, true)) << error();
    EXPECT_EQ(number, 12);
    ASSERT_TRUE(fFront.LastDocNumber(number, false)) << error();
    EXPECT_EQ(number, 41);
    bool locked = true;
    ASSERT_TRUE(fFront.CheckTransactionItem(u8("Chleb"), u8("23"), locked)) << error();
    EXPECT_FALSE(locked);
}

// ---- The connect sequence ---------------------------------------------------------------------

class ThermalConnect : public ::testing::Test
{
protected:
    ThermalPeer fPeer;
    TZulFiscalPrinter fFront;
    QStringList fLowLog;

    void SetUp() override
    {
        fFront.setLowLog([this](TObject *, const QString &S) { fLowLog.append(S); });
    }
};

TEST_F(ThermalConnect, ProbesReadsTheStateAndNamesTheDeviceOverTcp)
{
    ASSERT_TRUE(fPeer.startTcp());
    fPeer.setTransaction(ThermalPeer::Transaction::Receipt);
    ASSERT_TRUE(fFront.Connect("thermal", QString(), "127.0.0.1", fPeer.port(), QString(), false, false, false))
        << fFront.LastErrorStr().toStdString();
    const QStringList journal = fPeer.journal();
    const QStringList start{"ENQ", "ENQ", "ENQ", "ENQ", "1#e", "ENQ", "ENQ", "DLE", "23#s", "ENQ", "0;0;0$e",
                            "ENQ", "#v",  "ENQ", "1#c", "ENQ"};
    ASSERT_GE(journal.size(), start.size());
    EXPECT_EQ(journal.mid(0, start.size()), start);
    // The open receipt was cancelled.
    EXPECT_EQ(fPeer.transaction(), ThermalPeer::Transaction::None);
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("LANConnection:IP=127.0.0.1, Port=%1").arg(fPeer.port())));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("<- ENQ ")));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("->o [01101111]: TRF(1),PAR(1),CMD(1),FSK(1)")));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("->t [01110100]: ERR(0),PEAKK(0),ONL(1)")));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("<- ESC P1#e88 ESC \\")));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("  Name:THERMAL HD v2.01")));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("  Mode: Posnet")));
    QString name;
    ASSERT_TRUE(fFront.GetVersionName(name));
    EXPECT_EQ(name, QStringLiteral("THERMAL HD v2.01"));
}

TEST_F(ThermalConnect, OpensTheSerialPortWithTheThermalDefaults)
{
    ASSERT_TRUE(fPeer.startPty());
    ASSERT_TRUE(fFront.Connect("thermal", fPeer.devicePath(), QString(), 0, QString(), false, false, false))
        << fFront.LastErrorStr().toStdString();
    EXPECT_TRUE(fLowLog.contains(
        QStringLiteral("RSConf(1):BaudRate=9600,Parity=None,StopBits=One,ByteSize=8,RSMode=No,Stream=XonXoff")));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("Connect:") + fPeer.devicePath() + QStringLiteral(" / Protocol: Thermal")));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("Connected.")));
    fPeer.clearJournal();
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << fFront.LastErrorStr().toStdString();
    ASSERT_TRUE(fFront.TransactionLine(u8("Chleb żytni"), 2, 4.5, 9, u8("23"), -1, QString(), QString(), 0,
                                       QString(), 0, 0, QString()))
        << fFront.LastErrorStr().toStdString();
    QList<QByteArray> frames;
    for (const ThermalPeer::Frame &frame : fPeer.frames())
        if (frame.raw.startsWith('\x1b'))
            frames.append(frame.raw);
    EXPECT_FRAMES(frames, "\x1bP0$h83\x1b\\", "\x1bP1$lChleb \xA7ytni\r2\rA/4.50/9.00/1F\x1b\\");
}

// ---- Family modes -----------------------------------------------------------------------------

class ThermalInnova : public ThermalReceipts
{
protected:
    ThermalInnova() { fKeyword = "innova"; }
};

TEST_F(ThermalInnova, SendsTheTerminalCodeAndNoDiscountName)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line(u8("Ser żółty"), 0.5, 31.99, u8("ptub"), 1, u8("Promocja"), 10, 0, u8("kg"))) << error();
    ASSERT_TRUE(fFront.TransactionEnd(16, 0, 0, 0, QString(), true, QString(), 0, 0)) << error();
    const QList<QByteArray> frames = sent();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_FRAMES(frames.mid(1), "\x1bP1;2$lSer \xA7\xA2\x92ty\r0.5 kg\rB/31.99/16.00/10.00/1E\x1b\\",
                  "\x1bP1;0;0;0;0$e000\r16.00/16.00/B2\x1b\\");
    EXPECT_EQ(fFront.Printer()->DiscountMode(), 1);
}

} // namespace

namespace {

// Each family by its keyword: the mode it logs, its discount mode and its buyer VAT ID command.
TEST(ThermalModes, EachFamilyKeepsItsOwnCommands)
{
    struct Case
    {
        const char *keyword;
        const char *modeLine;
        int32_t discountMode;
        QByteArray vatId;
    };
    const Case cases[] = {
        {"thermal", "  Mode: Posnet", 0, "\x1bP1$N5260250995\rAA\x1b\\"},
        {"epson (thermal)", "  Mode: Posnet", 0, "\x1bP1$N5260250995\rAA\x1b\\"},
        {"innova", "  Mode: Innova", 1, "\x1bP100;1$z5260250995\r94\x1b\\"},
        {"novitus", "  Mode: Novitus", 1, "\x1bP100;1$z5260250995\r94\x1b\\"},
        {"emar (thermal)", "  Mode: Emar", 0, "\x1bP100;1$z5260250995\r94\x1b\\"},
        {"elzab (thermal)", "  Mode: Elzab", 0, "\x1bP100;1$z5260250995\r94\x1b\\"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyword);
        ThermalPeer peer;
        ASSERT_TRUE(peer.startTcp());
        TZulFiscalPrinter front;
        QStringList lowLog;
        front.setLowLog([&lowLog](TObject *, const QString &S) { lowLog.append(S); });
        ASSERT_TRUE(front.Connect(c.keyword, QString(), "127.0.0.1", peer.port(), QString(), true, false, false))
            << front.LastErrorStr().toStdString();
        EXPECT_TRUE(lowLog.contains(QString::fromLatin1(c.modeLine)));
        EXPECT_EQ(front.Printer()->DiscountMode(), c.discountMode);
        peer.clearJournal();
        ASSERT_TRUE(front.TransactionStart(QString(), QStringLiteral("5260250995")))
            << front.LastErrorStr().toStdString();
        QList<QByteArray> frames;
        for (const ThermalPeer::Frame &frame : peer.frames())
            if (frame.raw.startsWith('\x1b'))
                frames.append(frame.raw);
        EXPECT_FRAMES(frames, "\x1bP0$h83\x1b\\", c.vatId);
    }
}

// A device set to Windows-1250 gets the whole frame in that code page.
class ThermalWindows1250 : public ThermalReceipts
{
protected:
    void SetUp() override
    {
        ThermalReceipts::SetUp();
        fPeer.setCodePage(ThermalPeer::CodePage::Windows1250);
        fFront.Printer()->SetCharSet(QStringLiteral("win1250"));
    }
};

TEST_F(ThermalWindows1250, SendsTheFrameInTheDevicesCodePage)
{
    ASSERT_TRUE(fFront.TransactionStart(QString(), QString())) << error();
    ASSERT_TRUE(line(u8("Chleb żytni"), 2, 4.5, u8("23"))) << error();
    const QList<QByteArray> frames = sent();
    ASSERT_EQ(frames.size(), 2);
    EXPECT_FRAMES(frames.mid(1), "\x1bP1$lChleb \xBFytni\r2\rA/4.50/9.00/07\x1b\\");
    EXPECT_EQ(fPeer.journal().contains(u8("1$lChleb żytni\r2\rA/4.50/9.00/")), true);
}

// A serial device that does not answer a query: the wait ends on the driver's clock and is logged.
class ThermalSerial : public ThermalReceipts
{
protected:
    ThermalSerial() { fLink = ThermalLink::Pty; }
};

TEST_F(ThermalSerial, LogsTheWaitForAnAnswerThatDidNotCome)
{
    useFastClock();
    fPeer.setRule(QStringLiteral("1#c"), thermalRule(A::Silent));
    TDateTime clock = 0;
    EXPECT_FALSE(fFront.GetDateTime(clock));
    EXPECT_TRUE(fLowLog.contains(QStringLiteral("Waiting: Step=100, Delay=0, Result= [999]")))
        << fLowLog.join(QLatin1Char('\n')).toStdString();
}

} // namespace

namespace {

// The driver's owner handing it a Bluetooth socket (here a TCP link to the test printer).
class BluetoothOwner : public ZulFiscalPrinterOwner
{
public:
    bool Blocking() const override { return true; }
    const TCOMSettings &COMSettings() const override { return fSettings; }
    QString BluetoothDevice() const override { return QStringLiteral("AA:BB:CC:DD:EE:FF"); }
    ILink *BluetoothSocket() override { return &socket; }
    bool ConnectBluetoothSocket(int timeoutMs) override
    {
        return socket.open(QStringLiteral("127.0.0.1"), port, timeoutMs);
    }
    void LowLogs(TObject *, const QString &S) override { logs.append(S); }
    void ProcessMessages() override {}
    void Wait(int32_t) override {}

    QStringList logs;
    ZulLinkTcp socket;
    uint16_t port = 0;

private:
    TCOMSettings fSettings;
};

TEST(ThermalBluetooth, SendsTheSameBytesTheChecksumWasComputedOn)
{
    ThermalPeer peer;
    ASSERT_TRUE(peer.startTcp());
    BluetoothOwner owner;
    owner.port = peer.port();
    TZulFiscalPrinterThermal driver(&owner, QStringLiteral("Thermal"));
    ASSERT_TRUE(driver.Connect(QStringLiteral("@AA-BB-CC-DD-EE-FF/Thermal"), QString(), 0, false))
        << driver.LastErrorStr().toStdString();
    peer.clearJournal();
    ASSERT_TRUE(driver.TransactionStart(QString(), QString())) << driver.LastErrorStr().toStdString();
    ASSERT_TRUE(driver.TransactionLine(u8("Chleb żytni"), 2, 4.5, 9, u8("23"), -1, QString(), QString(), 0,
                                       QString(), 0, 0, QString()))
        << driver.LastErrorStr().toStdString();
    QList<QByteArray> frames;
    for (const ThermalPeer::Frame &frame : peer.frames())
        if (frame.raw.startsWith('\x1b'))
            frames.append(frame.raw);
    EXPECT_FRAMES(frames, "\x1bP0$h83\x1b\\", "\x1bP1$lChleb \xA7ytni\r2\rA/4.50/9.00/1F\x1b\\");
}

TEST_F(ThermalReceipts, PaysEveryCloseAsTheSplitGivesIt)
{
    // Cash alone closes with "$e": the cash, the total before the discount, the discount; card
    // with "$x" and other with "$y", each amount in a place of its own.
    const char *const expected[] = {
        R"(1;0;0;0;0$e|20.00/12.20/)",
        R"(1;0;0;0;0$e|12.20/12.20/)",
        R"(0;0;0;0;0;1;0;0;0;0;0$x||||||Platnicza|Czek|Bon|12.20/0.0/0.00/12.20/0.00/0.00/0.0/0.0/0.00/)",
        R"(0;0;0;0;1;1;0;0;0;0;0$x||||||Platnicza|Czek|Bon|12.20/0.0/5.00/7.20/0.00/0.00/0.0/0.0/0.00/)",
        R"(0;0;0;0;0;0;0;0;2;0;1;1;4$y|||Platnicza|Talon|12.20/2.00/0.0/2.00/5.00/5.20/0.00/)",
        R"(1;0;0;0;0$e|12.20/12.20/)",
        R"(1;0;0;0;0$e|12.20/12.20/)",
        R"(1;0;0;0;0$e|12.20/12.20/)",
        R"(1;0;0;0;0$e|10.01/10.01/)",
        R"(1;0;0;0;1$e|11.02/12.25/10.00/)",
        R"(0;0;0;3;1;1;0;0;0;0;0$x||||||Platnicza|Czek|Bon|12.20/1.20/6.00/5.00/0.00/0.00/0.0/0.0/0.00/)",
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
        QStringList close;
        for (const ThermalPeer::Frame &frame : fPeer.frames())
            if (!frame.command.isEmpty() && frame.command != QLatin1String("#n"))
                close.append(QString(frame.text).replace(QLatin1Char('\r'), QLatin1Char('|')));
        EXPECT_EQ(close.join(QLatin1String(" | ")), QString::fromUtf8(expected[i++]));
    }
}

} // namespace
