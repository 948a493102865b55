#include "devices/fiscal/front/ZulFiscalPrinterBase.h"

#include "core/ZulError.h"
#include "core/ZulIniFiles.h"
#include "platform/ZulLinkBluetooth.h"
#include "tests/ZulTestDeviceEnds.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using zultest::Listener;
using zultest::PseudoTerminal;
using zultest::Socket;

// The front as far as a driver sees it.
class TestOwner : public ZulFiscalPrinterOwner
{
public:
    bool Blocking() const override
    {
        const bool answer = blocking;
        if (answer)
            ++blockingAnswers;
        return answer;
    }
    const TCOMSettings &COMSettings() const override { return settings; }
    QString BluetoothDevice() const override { return bluetoothDevice; }
    ILink *BluetoothSocket() override { return bluetoothSocket; }
    bool ConnectBluetoothSocket(int timeoutMs) override
    {
        return connectBluetooth && connectBluetooth(timeoutMs);
    }
    void LowLogs(TObject *, const QString &S) override { logs.append(S); }
    void ProcessMessages() override { ++pumps; }
    void Wait(int32_t) override {}

    std::atomic<bool> blocking = true;
    mutable std::atomic<int> blockingAnswers = 0;  // how often Blocking() answered true
    TCOMSettings settings;
    QString bluetoothDevice;
    ILink *bluetoothSocket = nullptr;
    std::function<bool(int)> connectBluetooth;
    QStringList logs;
    std::atomic<int> pumps = 0;
};

// ---- Loopback peer -------------------------------------------------------------------------



const QString kLoopback = QStringLiteral("127.0.0.1");

// ---- The operations ------------------------------------------------------------------------

TEST(TZulFiscalPrinterBase, EveryOperationADriverDoesNotOverrideFailsWithItsName)
{
    struct Case
    {
        const char *name;
        std::function<void(TZulFiscalPrinterBase &)> call;
    };
    int32_t i = 0;
    double d = 0;
    bool b = false;
    TDateTime t = 0;
    QString s;
    QStringList l;
    const Case cases[] = {
        {"Connect", [&](auto &p) { (void)p.Connect("COM1", "", 0, false); }},
        {"Connected", [&](auto &p) { (void)p.Connected(); }},
        {"FastConnected", [&](auto &p) { (void)p.FastConnected(); }},
        {"Disconnect", [&](auto &p) { (void)p.Disconnect(); }},
        {"DeviceStatusCode", [&](auto &p) { (void)p.DeviceStatusCode(i); }},
        {"InFiscalization", [&](auto &p) { (void)p.InFiscalization(); }},
        {"Feed", [&](auto &p) { (void)p.Feed(1); }},
        {"OpenDrawer", [&](auto &p) { (void)p.OpenDrawer(); }},
        {"PaperFeed", [&](auto &p) { (void)p.PaperFeed(); }},
        {"Beep", [&](auto &p) { (void)p.Beep(); }},
        {"GetDateTime", [&](auto &p) { (void)p.GetDateTime(t); }},
        {"SetDateTime", [&](auto &p) { (void)p.SetDateTime(t); }},
        {"GetVersionName", [&](auto &p) { (void)p.GetVersionName(s); }},
        {"GetVAT", [&](auto &p) { (void)p.GetVAT(l); }},
        {"SetVAT", [&](auto &p) { (void)p.SetVAT(l); }},
        {"GetHeader", [&](auto &p) { (void)p.GetHeader(s); }},
        {"SetHeader", [&](auto &p) { (void)p.SetHeader(s); }},
        {"GetFooter", [&](auto &p) { (void)p.GetFooter(s); }},
        {"SetFooter", [&](auto &p) { (void)p.SetFooter(s); }},
        {"ChangeProtocolTo", [&](auto &p) { (void)p.ChangeProtocolTo(s); }},
        {"CheckOptions", [&](auto &p) { (void)p.CheckOptions("receipt"); }},
        {"SetContext", [&](auto &p) { (void)p.SetContext(s); }},
        {"GetPLUMaxLen", [&](auto &p) { (void)p.GetPLUMaxLen(i); }},
        {"GetPLU", [&](auto &p) { (void)p.GetPLU("1", l); }},
        {"SetPLU", [&](auto &p) { (void)p.SetPLU("1", l); }},
        {"DelPLU", [&](auto &p) { (void)p.DelPLU("1"); }},
        {"GetUSER", [&](auto &p) { (void)p.GetUSER("1", l); }},
        {"SetUSER", [&](auto &p) { (void)p.SetUSER("1", l); }},
        {"DelUSER", [&](auto &p) { (void)p.DelUSER("1"); }},
        {"GetGROUP", [&](auto &p) { (void)p.GetGROUP("1", l); }},
        {"SetGROUP", [&](auto &p) { (void)p.SetGROUP("1", l); }},
        {"DelGROUP", [&](auto &p) { (void)p.DelGROUP("1"); }},
        {"sendCMD", [&](auto &p) { (void)p.sendCMD("\x02sid\t", true, s); }},
        {"TransactionStart", [&](auto &p) { (void)p.TransactionStart(s, s); }},
        {"TransactionStartInvoice", [&](auto &p) { (void)p.TransactionStartInvoice(s, s, s, s, s, s, s, 0); }},
        {"TransactionCancel", [&](auto &p) { (void)p.TransactionCancel(); }},
        {"TransactionLine",
         [&](auto &p) { (void)p.TransactionLine("Chleb", 1, 2.5, 2.5, "A", 1, "szt", s, 0, s, 0, 0, s); }},
        {"InTransaction", [&](auto &p) { (void)p.InTransaction(); }},
        {"InvoiceComments", [&](auto &p) { (void)p.InvoiceComments(s); }},
        {"TransactionEnd", [&](auto &p) { (void)p.TransactionEnd(2.5, 2.5, 0, 0, s, true, s, 0, 0); }},
        {"LineAfterTransaction", [&](auto &p) { (void)p.LineAfterTransaction(25, s); }},
        {"EndLinesAfterTransaction", [&](auto &p) { (void)p.EndLinesAfterTransaction(); }},
        {"CheckTransactionItem", [&](auto &p) { (void)p.CheckTransactionItem(s, "A", b); }},
        {"ReceiptCopy", [&](auto &p) { (void)p.ReceiptCopy(true); }},
        {"LastDocNumber", [&](auto &p) { (void)p.LastDocNumber(i, true); }},
        {"LastDocIdn", [&](auto &p) { (void)p.LastDocIdn(s); }},
        {"Login", [&](auto &p) { (void)p.Login("1", "Anna"); }},
        {"Logout", [&](auto &p) { (void)p.Logout(); }},
        {"LogoutExt", [&](auto &p) { (void)p.LogoutExt("1", "Anna"); }},
        {"Ping", [&](auto &p) { p.Ping(); }},
        {"CashIn", [&](auto &p) { (void)p.CashIn(10); }},
        {"CashOut", [&](auto &p) { (void)p.CashOut(10); }},
        {"CashBack", [&](auto &p) { (void)p.CashBack(10); }},
        {"Cash", [&](auto &p) { (void)p.Cash(d); }},
        {"ReportCash", [&](auto &p) { (void)p.ReportCash(); }},
        {"ReportDay", [&](auto &p) { (void)p.ReportDay(t); }},
        {"ReportMonthly", [&](auto &p) { (void)p.ReportMonthly(t); }},
        {"ReportDayNoFiscal", [&](auto &p) { (void)p.ReportDayNoFiscal(); }},
        {"ReportByDate", [&](auto &p) { (void)p.ReportByDate(true, t, t); }},
        {"ReportComm", [&](auto &p) { (void)p.ReportComm(); }},
        {"FormPrint", [&](auto &p) { (void)p.FormPrint("a|b"); }},
        {"FormStart", [&](auto &p) { (void)p.FormStart(22, 0); }},
        {"FormLine", [&](auto &p) { (void)p.FormLine(s, 22, 1); }},
        {"FormEnd", [&](auto &p) { (void)p.FormEnd(22); }},
        {"CardTransactionPrint", [&](auto &p) { (void)p.CardTransactionPrint(1, 0, TCardTransactionTexts()); }},
    };
    ASSERT_EQ(std::size(cases), 65u);
    TestOwner owner;
    TZulFiscalPrinterBase printer(&owner, QStringLiteral("Test"));

    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call(printer);
            ADD_FAILURE() << "no error raised";
        } catch (const ZulError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Funkcja nie jest obsługiwana!:") + QLatin1String(c.name));
        }
    }
}

// The count is asked before every fiscal document: a driver without one answers false and
// raises nothing, so that a document costs no error thrown and caught.
TEST(TZulFiscalPrinterBase, ADriverWithoutADocumentCountAnswersFalseWithoutAnError)
{
    TestOwner owner;
    TZulFiscalPrinterBase printer(&owner, QStringLiteral("Test"));
    for (const bool invoice : {false, true}) {
        int32_t count = 7;
        EXPECT_NO_THROW(EXPECT_FALSE(printer.DocumentCount(count, invoice)));
        EXPECT_EQ(count, 7);
    }
    EXPECT_FALSE(printer.AnswerLost());
}

// ---- State, settings and code pages --------------------------------------------------------

TEST(TZulFiscalPrinterBase, ANewDriverStartsWithTheOwnersSerialSettingsAndItsDefaults)
{
    TestOwner owner;
    owner.settings.f_BaudRate = 19200;
    owner.settings.f_Parity = 2;
    owner.settings.fDelay = 150;

    TZulFiscalPrinterBase printer(&owner, QStringLiteral("Posnet"));
    owner.settings.f_BaudRate = 4800;  // a copy, not a view

    EXPECT_EQ(printer.Owner(), &owner);
    EXPECT_EQ(printer.Protocol(), QStringLiteral("Posnet"));
    EXPECT_EQ(printer.CharSet(), QStringLiteral("UTF8"));
    EXPECT_EQ(printer.MaxLenProductName(), 40);
    EXPECT_EQ(printer.COMSettings().f_BaudRate, 19200);
    EXPECT_EQ(printer.COMSettings().f_Parity, 2);
    EXPECT_EQ(printer.COMSettings().fDelay, 150);
    EXPECT_EQ(printer.ConnectTimeout(), 3000);
    EXPECT_EQ(printer.ReadTimeout(), 1000);
    EXPECT_EQ(printer.LastErrorCode(), 0);
    EXPECT_EQ(printer.Link(), nullptr);
    EXPECT_NE(printer.Serial(), nullptr);
    EXPECT_NE(printer.TCPClient(), nullptr);
}

TEST(TZulFiscalPrinterBase, ADriverWithoutAnOwnerWorksWithDefaults)
{
    TZulFiscalPrinterBase printer(nullptr, QStringLiteral("Test"));
    const Listener device;
    ASSERT_NE(device.port(), 0);

    EXPECT_EQ(printer.COMSettings().f_BaudRate, 0);
    ASSERT_TRUE(printer.ConnectLink(QString(), kLoopback, device.port())) << printer.LastErrorStr().toStdString();
    EXPECT_EQ(printer.Link(), printer.TCPClient());
    EXPECT_FALSE(printer.ReceiveThreadRunning()) << "without an owner the driver reads its replies itself";
    QString result;
    EXPECT_FALSE(printer.WaitThreadResult(20, result));
}

TEST(TZulFiscalPrinterBase, CharSetStoresOnlyTheNamesItKnows)
{
    struct Case
    {
        const char *given;
        const char *stored;
    };
    const Case cases[] = {
        {" UTF8 ", "UTF-8"},           {"utf", "UTF-8"},          {"UTF-8", "UTF-8"},
        {"Win1250", "WINDOWS-1250"},   {"windows1250", "WINDOWS-1250"},
        {"MAZOVIA", "Mazovia"},        {"nopl", "NOPL"},
        {"iso88592", "ISO88592"},      {"ISO-88592", "ISO88592"},
        {"cp852", "UTF8"},             {"", "UTF8"},              {"windows-1250", "UTF8"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.given);
        TZulFiscalPrinterBase printer(nullptr, QStringLiteral("Test"));
        printer.SetCharSet(QString::fromUtf8(c.given));
        EXPECT_EQ(printer.CharSet(), QString::fromUtf8(c.stored));
    }
}

TEST(TZulFiscalPrinterBase, ConvertCharSetConvertsTowardsTheDeviceForTheDeviceCodePagesOnly)
{
    struct Case
    {
        const char *charSet;
        const char16_t *expected;
    };
    const QString text = QStringLiteral("Żółć\r\nĄś");
    const Case cases[] = {
        {"mazovia", u"\u02C7\u02D8\u2019\u0164\u0179\u017E"},  // Ż A1, ó A2, ł 92, ć 8D, Ą 8F, ś 9E
        {"iso88592", u"Żółć\u02C7\u00B6"},                    // Ą A1, ś B6; the rest as in Windows-1250
        {"nopl", u"ZolcAs"},
        {"utf8", u"Żółć\r\nĄś"},
        {"win1250", u"Żółć\r\nĄś"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.charSet);
        TZulFiscalPrinterBase printer(nullptr, QStringLiteral("Test"));
        printer.SetCharSet(QString::fromUtf8(c.charSet));
        EXPECT_EQ(printer.ConvertCharSet(text), QString::fromUtf16(c.expected));
    }
}

TEST(TZulFiscalPrinterBase, S2AGivesWindows1250Bytes)
{
    EXPECT_EQ(TZulFiscalPrinterBase::S2A(QStringLiteral("Zażółć gęślą €")),
              QByteArray("Za\xBF\xF3\xB3\xE6 g\xEA\x9Cl\xB9 \x80"));
    EXPECT_EQ(TZulFiscalPrinterBase::S2A(QStringLiteral("ж")), QByteArray("?"));
}

TEST(TZulFiscalPrinterBase, WithoutAnApplicationTTLPassesTheTextThrough)
{
    EXPECT_EQ(TZulFiscalPrinterBase::TTL(QStringLiteral("Funkcja nie jest obsługiwana!")),
              QStringLiteral("Funkcja nie jest obsługiwana!"));
}

class TCOMSettingsFromFile : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString write(const QString &section, const QStringList &lines)
    {
        const QString name = dir.filePath(QStringLiteral("device.ini"));
        QFile file(name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(("[" + section + "]\r\n" + lines.join(QStringLiteral("\r\n")) + "\r\n").toUtf8());
        return name;
    }

    QTemporaryDir dir;
};

TEST_F(TCOMSettingsFromFile, ReadKeepsWhatAnAbsentOrBadKeyWouldChange)
{
    const QString name = write(QStringLiteral("FiscalPrinter1"),
                               {"BaudRate=115200", "Parity=2", "StopBits=abc", "RSMode=1", "Stream=2", "Delay=99"});
    TCOMSettings settings;
    settings.f_StopBits = 2;
    settings.f_ByteSize = 7;
    settings.fDelay = 300;

    {
        const TIniFile ini(name);
        settings.Read(ini, QStringLiteral("fiscalprinter1"));
    }

    EXPECT_EQ(settings.f_BaudRate, 115200);
    EXPECT_EQ(settings.f_Parity, 2);
    EXPECT_EQ(settings.f_StopBits, 2) << "not a number: kept";
    EXPECT_EQ(settings.f_ByteSize, 7) << "absent: kept";
    EXPECT_EQ(settings.f_RSMode, 1);
    EXPECT_EQ(settings.f_Stream, 2);
    EXPECT_EQ(settings.fDelay, 300) << "the delay is no settings key";
}

TEST_F(TCOMSettingsFromFile, LoadSettingsReadsTheSectionSettingsOfAnExistingFile)
{
    const QString name = write(QStringLiteral("Settings"), {"BaudRate=38400", "ByteSize=7"});
    TZulFiscalPrinterBase printer(nullptr, QStringLiteral("Test"));
    printer.COMSettings().f_Parity = 1;

    printer.LoadSettings(dir.filePath(QStringLiteral("missing.ini")));
    EXPECT_EQ(printer.COMSettings().f_BaudRate, 0) << "a missing file changes nothing";

    printer.LoadSettings(name);
    EXPECT_EQ(printer.COMSettings().f_BaudRate, 38400);
    EXPECT_EQ(printer.COMSettings().f_ByteSize, 7);
    EXPECT_EQ(printer.COMSettings().f_Parity, 1);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.ini"))));
}

TEST(TCOMSettings, ImportCopiesAllSevenIntegers)
{
    TCOMSettings from;
    from.f_BaudRate = 1;
    from.f_Parity = 2;
    from.f_StopBits = 3;
    from.f_ByteSize = 4;
    from.f_RSMode = 5;
    from.f_Stream = 6;
    from.fDelay = 7;
    TCOMSettings to;

    to.Import(from);

    const int32_t got[] = {to.f_BaudRate, to.f_Parity, to.f_StopBits, to.f_ByteSize, to.f_RSMode, to.f_Stream, to.fDelay};
    const int32_t expected[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(expected)));
}

// ---- Serial link ---------------------------------------------------------------------------


// A pseudo-terminal keeps speed, stop bits, the parity kind and flow control as set (it
// always reports 8 data bits and no parity enabled, so those are not checked here).
TEST(TZulFiscalPrinterBaseSerial, ConnectLinkOpensThePortWithTheSerialSettingsApplied)
{
    struct Case
    {
        const char *what;
        TCOMSettings settings;  // BaudRate, Parity, StopBits, ByteSize, RSMode, Stream, Delay
        speed_t speed;
        tcflag_t cflag;  // PARODD, CMSPAR, CSTOPB, CRTSCTS
        tcflag_t iflag;  // IXON, IXOFF
    };
    const Case cases[] = {
        {"baud 0: 9600 8N1 whatever the rest says", {0, 1, 2, 7, 1, 2, 0}, B9600, 0, 0},
        {"odd parity, two stop bits, XON/XOFF", {19200, 1, 2, 8, 0, 1, 0}, B19200, PARODD | CSTOPB, IXON | IXOFF},
        {"hardware flow control", {115200, 0, 1, 8, 0, 2, 0}, B115200, CRTSCTS, 0},
        {"mark parity", {4800, 3, 1, 0, 0, 0, 0}, B4800, PARODD | CMSPAR, 0},
        {"space parity, one and a half stop bits", {2400, 4, 3, 8, 0, 0, 0}, B2400, CMSPAR | CSTOPB, 0},
        {"unknown parity, stop bits and stream leave the defaults", {57600, 7, 9, 0, 0, 5, 0}, B57600, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const PseudoTerminal device;
        ASSERT_FALSE(device.path().isEmpty()) << "no pseudo-terminal available";
        TestOwner owner;
        owner.settings = c.settings;
        TZulFiscalPrinterBase printer(&owner, QStringLiteral("Test"));

        ASSERT_TRUE(printer.ConnectLink(device.path(), QString(), 0)) << printer.LastErrorStr().toStdString();

        EXPECT_EQ(printer.Link(), printer.Serial());
        const termios tio = device.settings();
        EXPECT_EQ(::cfgetospeed(&tio), c.speed);
        EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR | CSTOPB | CRTSCTS), c.cflag);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), c.iflag);
    }
}

TEST(TZulFiscalPrinterBaseSerial, BytesWrittenOnTheLinkReachTheDevice)
{
    const PseudoTerminal device;
    ASSERT_FALSE(device.path().isEmpty()) << "no pseudo-terminal available";
    TZulFiscalPrinterBase printer(nullptr, QStringLiteral("Test"));
    ASSERT_TRUE(printer.ConnectLink(device.path(), QString(), 0));

    ASSERT_TRUE(printer.Link()->write(QByteArray("\x02sid\t#8A94\x03"), 800));

    EXPECT_EQ(device.receive(11), QByteArray("\x02sid\t#8A94\x03"));
}

TEST(TZulFiscalPrinterBaseSerial, APortThatCannotBeOpenedIsReportedAsALinkError)
{
    TZulFiscalPrinterBase printer(nullptr, QStringLiteral("Test"));

    EXPECT_FALSE(printer.ConnectLink(QStringLiteral("/nonexistent/ttyS7"), QString(), 0));

    EXPECT_EQ(printer.LastErrorCode(), TZulFiscalPrinterBase::LinkErrorCode);
    EXPECT_TRUE(printer.LastErrorStr().contains(QStringLiteral("/nonexistent/ttyS7")))
        << printer.LastErrorStr().toStdString();
    EXPECT_EQ(printer.Link(), nullptr);
}

// ---- Errors and waits ------------------------------------------------------------------------

// A driver that shows what the base keeps for its subclasses.
class WaitingDriver : public TZulFiscalPrinterBase
{
public:
    using TZulFiscalPrinterBase::TZulFiscalPrinterBase;
    void waitFor(int32_t ms) const { Sleep(ms); }
};

TEST(TZulFiscalPrinterBase, ADriversWaitsGoThroughItsClock)
{
    WaitingDriver printer(nullptr, QStringLiteral("Test"));
    QList<int32_t> slept;
    ZulDriverClock clock;
    clock.nowMs = [] { return int64_t(0); };
    clock.sleepMs = [&](int32_t ms) { slept.append(ms); };
    printer.SetClock(clock);

    printer.waitFor(100);
    printer.waitFor(30000);

    EXPECT_EQ(slept, QList<int32_t>({100, 30000}));
}

TEST(TZulFiscalPrinterBase, ASuccessfulConnectLinkClearsTheErrorOfAnEarlierAttempt)
{
    const Listener device;
    TZulFiscalPrinterBase printer(nullptr, QStringLiteral("Test"));
    ASSERT_FALSE(printer.ConnectLink(QStringLiteral("/nonexistent/ttyS7"), QString(), 0));
    ASSERT_EQ(printer.LastErrorCode(), TZulFiscalPrinterBase::LinkErrorCode);

    ASSERT_TRUE(printer.ConnectLink(QString(), kLoopback, device.port()));

    EXPECT_EQ(printer.LastErrorCode(), 0);
    EXPECT_EQ(printer.LastErrorStr(), QString());
}

// ---- TCP link and the receive thread -------------------------------------------------------

TEST(TZulFiscalPrinterBaseTcp, AConnectThatTimesOutPumpsTheOwnersMessagesAndIsReportedAsALinkError)
{
    // A listener with a backlog of 0 takes one connection; later attempts get no answer.
    const Listener full(0);
    ASSERT_NE(full.port(), 0);
    ZulLinkTcp fillers[8];
    for (ZulLinkTcp &filler : fillers) {
        if (!filler.open(kLoopback, full.port(), 200))
            break;
    }
    TestOwner owner;
    TZulFiscalPrinterBase printer(&owner, QStringLiteral("Test"));
    printer.SetConnectTimeout(200);

    const auto start = Clock::now();
    EXPECT_FALSE(printer.ConnectLink(QStringLiteral("COM1"), kLoopback, full.port()));
    const auto waited = Clock::now() - start;

    EXPECT_EQ(printer.LastErrorCode(), TZulFiscalPrinterBase::LinkErrorCode);
    EXPECT_EQ(printer.LastErrorStr(), QStringLiteral("127.0.0.1:%1: Connection timed out").arg(full.port()));
    EXPECT_GE(waited, std::chrono::milliseconds(200));
    EXPECT_LT(waited, std::chrono::seconds(10));
    EXPECT_EQ(printer.Link(), nullptr);
    EXPECT_GT(owner.pumps, 0) << "the owner's messages are pumped while the connect waits";
}

TEST(TZulFiscalPrinterBaseTcp, ARefusedConnectIsReportedAsALinkError)
{
    uint16_t port = 0;
    {
        const Listener closedSoon;
        port = closedSoon.port();
    }
    TZulFiscalPrinterBase printer(nullptr, QStringLiteral("Test"));

    EXPECT_FALSE(printer.ConnectLink(QString(), kLoopback, port));

    EXPECT_EQ(printer.LastErrorCode(), TZulFiscalPrinterBase::LinkErrorCode);
    EXPECT_EQ(printer.LastErrorStr(), QStringLiteral("127.0.0.1:%1: Connection refused").arg(port));
}

class TZulFiscalPrinterBaseThread : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(listener.port(), 0) << "no loopback port available";
        owner.blocking = false;
        ASSERT_TRUE(printer.ConnectLink(QString(), kLoopback, listener.port()))
            << printer.LastErrorStr().toStdString();
        peer = listener.accept();
        ASSERT_GE(peer.fd(), 0);
    }

    Listener listener;
    TestOwner owner;
    TZulFiscalPrinterBase printer{&owner, QStringLiteral("Test")};
    Socket peer;
};

TEST_F(TZulFiscalPrinterBaseThread, TheReceiveThreadHandsAReplyToAWaitingCallerAsWindows1250Text)
{
    ASSERT_TRUE(printer.ReceiveThreadRunning());
    printer.ClearThreadResult();
    ASSERT_TRUE(printer.Link()->write("\x02sid\t#8A94\x03", 1000));
    ASSERT_EQ(peer.receive(11), QByteArray("\x02sid\t#8A94\x03"));
    std::thread device([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        peer.send("\x02sid\tnmZa\xBF\xF3\xB3\xE6\t#1234\x03");
    });

    QString reply;
    const bool arrived = printer.WaitThreadResult(5000, reply);
    device.join();

    ASSERT_TRUE(arrived);
    EXPECT_EQ(reply, QStringLiteral("\x02sid\tnmZażółć\t#1234\x03"));
    EXPECT_EQ(printer.LastResultThreadTCP(), reply);
}

TEST_F(TZulFiscalPrinterBaseThread, OfTwoRepliesReadSeparatelyOnlyTheSecondIsKept)
{
    peer.send("first");
    QString reply;
    ASSERT_TRUE(printer.WaitThreadResult(5000, reply));
    ASSERT_EQ(reply, QStringLiteral("first"));

    peer.send("second");
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (printer.LastResultThreadTCP() == QStringLiteral("first") && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    EXPECT_EQ(printer.LastResultThreadTCP(), QStringLiteral("second"));
}

TEST_F(TZulFiscalPrinterBaseThread, AWaitWithoutAReplyEndsAtItsTimeOutPumpingMessages)
{
    printer.ClearThreadResult();
    QString reply = QStringLiteral("stale");

    const auto start = Clock::now();
    // Long enough that a loaded machine still pumps several times within it.
    EXPECT_FALSE(printer.WaitThreadResult(300, reply));
    const auto waited = Clock::now() - start;

    EXPECT_EQ(reply, QString());
    EXPECT_GE(waited, std::chrono::milliseconds(300));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_GE(owner.pumps.load(), 3) << "the owner pumps its messages every 10 ms of the wait";
}

TEST_F(TZulFiscalPrinterBaseThread, APeerThatClosesMidReplyLeavesThePartAndEndsTheThread)
{
    printer.ClearThreadResult();
    peer.send("\x02sid\tnmPart");
    peer.close();

    QString reply;
    ASSERT_TRUE(printer.WaitThreadResult(5000, reply));
    EXPECT_EQ(reply, QStringLiteral("\x02sid\tnmPart"));
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (printer.ReceiveThreadRunning() && Clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(printer.ReceiveThreadRunning());

    printer.ClearThreadResult();
    EXPECT_FALSE(printer.WaitThreadResult(50, reply)) << "nothing more arrives on a closed connection";
}

TEST_F(TZulFiscalPrinterBaseThread, WhileTheOwnerIsBlockingTheThreadLeavesTheSocketToTheDriver)
{
    owner.blocking = true;
    owner.blockingAnswers = 0;
    // The thread asks again only once a read under way has ended.
    const auto asked = Clock::now() + std::chrono::seconds(60);
    while (owner.blockingAnswers == 0 && Clock::now() < asked)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GT(owner.blockingAnswers.load(), 0);
    printer.ClearThreadResult();

    peer.send("\x02ok\x03");
    const ZulLinkRead read = printer.Link()->readUntil('\x03', 5000, 100);

    EXPECT_EQ(read.status, ZulLinkStatus::Ok);
    EXPECT_EQ(read.bytes, QByteArray("\x02ok\x03"));
    EXPECT_EQ(printer.LastResultThreadTCP(), QString());
    EXPECT_TRUE(printer.ReceiveThreadRunning());
}

TEST_F(TZulFiscalPrinterBaseThread, CloseLinkStopsTheThreadAndClosesTheConnection)
{
    printer.CloseLink();

    EXPECT_FALSE(printer.ReceiveThreadRunning());
    EXPECT_EQ(printer.Link(), nullptr);
    EXPECT_FALSE(printer.TCPClient()->isOpen());
    EXPECT_EQ(peer.receive(1), QByteArray()) << "the device sees the end of the connection";
}

TEST(TZulFiscalPrinterBaseTcp, ABlockingOwnerGetsNoReceiveThreadAndReadsItself)
{
    const Listener listener;
    ASSERT_NE(listener.port(), 0);
    TestOwner owner;
    TZulFiscalPrinterBase printer(&owner, QStringLiteral("Test"));
    ASSERT_TRUE(printer.ConnectLink(QString(), kLoopback, listener.port()));
    const Socket peer = listener.accept();

    peer.send("\x02half");
    ::shutdown(peer.fd(), SHUT_WR);
    const ZulLinkRead read = printer.Link()->readUntil('\x03', 5000, 100);

    EXPECT_FALSE(printer.ReceiveThreadRunning());
    EXPECT_EQ(read.status, ZulLinkStatus::Closed) << "the peer closed mid-reply";
    EXPECT_EQ(read.bytes, QByteArray("\x02half"));
}

TEST(TZulFiscalPrinterBaseTcp, AReconnectReplacesTheOldConnectionAndItsThread)
{
    const Listener first;
    const Listener second;
    TestOwner owner;
    owner.blocking = false;
    TZulFiscalPrinterBase printer(&owner, QStringLiteral("Test"));
    ASSERT_TRUE(printer.ConnectLink(QString(), kLoopback, first.port()));
    const Socket firstPeer = first.accept();

    ASSERT_TRUE(printer.ConnectLink(QString(), kLoopback, second.port()));
    const Socket secondPeer = second.accept();
    secondPeer.send("new");

    QString reply;
    ASSERT_TRUE(printer.WaitThreadResult(5000, reply));
    EXPECT_EQ(reply, QStringLiteral("new"));
    EXPECT_EQ(firstPeer.receive(1), QByteArray()) << "the first connection was closed";
}

// ---- Bluetooth link --------------------------------------------------------------------------

TEST(TZulFiscalPrinterBaseBluetooth, TheOwnersBluetoothSocketComesBeforeTcpAndSerial)
{
    const Listener device;  // the Bluetooth socket is played by a loopback connection
    ZulLinkTcp socket;
    TestOwner owner;
    owner.bluetoothDevice = QStringLiteral("00:11:22:33:44:55");
    owner.bluetoothSocket = &socket;
    int timeoutGiven = 0;
    owner.connectBluetooth = [&](int timeoutMs) {
        timeoutGiven = timeoutMs;
        return socket.open(kLoopback, device.port(), timeoutMs);
    };
    TZulFiscalPrinterBase printer(&owner, QStringLiteral("Test"));

    ASSERT_TRUE(printer.ConnectLink(QStringLiteral("COM1"), kLoopback, 1));

    EXPECT_EQ(printer.Link(), &socket);
    EXPECT_EQ(timeoutGiven, TZulFiscalPrinterBase::BluetoothConnectTimeoutMs);
    EXPECT_FALSE(printer.TCPClient()->isOpen());
    printer.CloseLink();
    EXPECT_FALSE(socket.isOpen());
}

TEST(TZulFiscalPrinterBaseBluetooth, ASocketThatDoesNotConnectIsReportedAsALinkError)
{
    ZulLinkBluetooth socket;
    TestOwner owner;
    owner.bluetoothDevice = QStringLiteral("00:11:22:33:44:55");
    owner.bluetoothSocket = &socket;
    owner.connectBluetooth = [&](int timeoutMs) { return socket.open(QStringLiteral("bad"), 1, timeoutMs); };
    TZulFiscalPrinterBase printer(&owner, QStringLiteral("Test"));

    EXPECT_FALSE(printer.ConnectLink(QString(), QString(), 0));

    EXPECT_EQ(printer.LastErrorCode(), TZulFiscalPrinterBase::LinkErrorCode);
    EXPECT_FALSE(printer.LastErrorStr().isEmpty());
    EXPECT_EQ(printer.Link(), nullptr);
}

TEST(TZulFiscalPrinterBaseBluetooth, ABluetoothDeviceWithoutASocketFallsBackToTheOtherLinks)
{
    const Listener device;
    TestOwner owner;
    owner.bluetoothDevice = QStringLiteral("00:11:22:33:44:55");
    TZulFiscalPrinterBase printer(&owner, QStringLiteral("Test"));

    ASSERT_TRUE(printer.ConnectLink(QString(), kLoopback, device.port()));

    EXPECT_EQ(printer.Link(), printer.TCPClient());
}

} // namespace
