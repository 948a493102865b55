// The Posnet driver against the test printer over loopback TCP and a pseudo-terminal: the
// connection and its set-up, each operation's frame byte for byte, refusals, cut, late and
// foreign replies, time-outs on the driver's clock, and one exchange at a time across threads.
#include "devices/fiscal/posnet/ZulFiscalPrinterPosnet.h"

#include "tests/peers/PosnetPeer.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "core/ZulError.h"

#include <gtest/gtest.h>

#include <QDate>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using namespace std::chrono_literals;
using A = PosnetPeer::Answer;
using Driver = TZulFiscalPrinterPosnet;

const QString NoReplyText = QString::fromUtf8("Brak odpowiedzi z drukarki Kod:9988");
const QString UnknownCodeHint = QString::fromUtf8("Niewykryty kod błędu");

PosnetPeer::Rule rule(A answer, int32_t errorCode = 0, int times = 0, const QByteArray &prefix = {},
                      const QByteArray &suffix = {})
{
    return {answer, errorCode, 3, times, prefix, suffix};
}

PosnetPeer::Rule split(int pieces)
{
    PosnetPeer::Rule r;
    r.answer = A::Split;
    r.pieces = pieces;
    return r;
}

// The front as far as the driver sees it; the log is read while a driver thread writes it.
class TestOwner : public ZulFiscalPrinterOwner
{
public:
    bool Blocking() const override { return true; }
    const TCOMSettings &COMSettings() const override { return settings; }
    QString BluetoothDevice() const override { return bluetoothDevice; }
    ILink *BluetoothSocket() override { return bluetoothSocket; }
    bool ConnectBluetoothSocket(int timeoutMs) override { return connectBluetooth && connectBluetooth(timeoutMs); }
    void LowLogs(TObject *, const QString &S) override
    {
        std::lock_guard lock(fMutex);
        fLogs.append(S);
    }
    void ProcessMessages() override
    {
        if (onPump)
            onPump();
    }
    void Wait(int32_t ATimeOut) override
    {
        std::lock_guard lock(fMutex);
        fWaits.append(ATimeOut);
    }

    QStringList logs() const
    {
        std::lock_guard lock(fMutex);
        return fLogs;
    }
    QList<int32_t> waits() const
    {
        std::lock_guard lock(fMutex);
        return fWaits;
    }
    bool logged(const QString &lLine) const { return logs().contains(lLine); }
    bool loggedStart(const QString &lStart) const
    {
        for (const QString &line : logs())
            if (line.startsWith(lStart))
                return true;
        return false;
    }

    TCOMSettings settings;
    std::function<void()> onPump;
    QString bluetoothDevice;
    ILink *bluetoothSocket = nullptr;
    std::function<bool(int)> connectBluetooth;

private:
    mutable std::mutex fMutex;
    QStringList fLogs;
    QList<int32_t> fWaits;
};

// A clock on which every look comes ten seconds later: a wait of many seconds ends after a
// few short reads of the link.
ZulDriverClock fastClock()
{
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    ZulDriverClock clock;
    clock.nowMs = [now] { return now->fetch_add(10000); };
    clock.sleepMs = [now](int32_t ms) { now->fetch_add(std::max(ms, 0)); };
    return clock;
}

enum class LinkType
{
    Tcp,
    Pty,
};

class PosnetDriverTest : public ::testing::Test
{
protected:
    void startPeer(LinkType lType)
    {
        fType = lType;
        ASSERT_TRUE(lType == LinkType::Tcp ? fPeer.startTcp() : fPeer.startPty());
        fDriver = std::make_unique<Driver>(&fOwner, QStringLiteral("Posnet"));
    }

    // Connects and forgets the set-up traffic.
    void connect()
    {
        ASSERT_TRUE(connectDriver());
        fPeer.clearJournal();
    }

    bool connectDriver()
    {
        if (fType == LinkType::Tcp)
            return fDriver->Connect(QString(), QStringLiteral("127.0.0.1"), fPeer.port(), false);
        return fDriver->Connect(fPeer.devicePath(), QString(), 0, false);
    }

    // The message the operation raises; empty when it raises nothing.
    static QString raised(const std::function<void()> &lOperation)
    {
        try {
            lOperation();
        } catch (const ZulError &error) {
            return error.message();
        }
        return {};
    }

    PosnetPeer fPeer;
    TestOwner fOwner;
    std::unique_ptr<Driver> fDriver;
    LinkType fType = LinkType::Tcp;
};

class ZulFiscalPrinterPosnet : public PosnetDriverTest
{
protected:
    void SetUp() override { startPeer(LinkType::Tcp); }
};

class ZulFiscalPrinterPosnetLinks : public PosnetDriverTest, public ::testing::WithParamInterface<LinkType>
{
protected:
    void SetUp() override { startPeer(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(OverTcpAndPty, ZulFiscalPrinterPosnetLinks, ::testing::Values(LinkType::Tcp, LinkType::Pty),
                         [](const auto &info) { return info.param == LinkType::Tcp ? "Tcp" : "Pty"; });

// ---- Connection and set-up ------------------------------------------------------------------

TEST_P(ZulFiscalPrinterPosnetLinks, ConnectsAndReadsTheDeviceSetUp)
{
    ASSERT_TRUE(connectDriver()) << fDriver->LastErrorStr().toStdString();
    EXPECT_EQ(fDriver->LastErrorCode(), 0);
    EXPECT_EQ(fPeer.journal(), (QStringList{"sid\t", "vatget\t", "rtcget\t", "scomm\t", "hdrget\t", "trcancel\t",
                                            "sprn\t"}));
    ASSERT_FALSE(fPeer.rawJournal().isEmpty());
    EXPECT_EQ(fPeer.rawJournal().first(), QByteArray("\x02sid\t#8A94\x03"));

    QString name;
    ASSERT_TRUE(fDriver->GetVersionName(name));
    EXPECT_EQ(name, "Posnet Thermal HD v2.01");
    const TVATRates &rates = fDriver->VATRates();
    EXPECT_EQ((QList<int32_t>{rates.PTU_A, rates.PTU_B, rates.PTU_C, rates.PTU_D, rates.PTU_E, rates.PTU_F,
                              rates.PTU_G}),
              (QList<int32_t>{2300, 800, 500, 0, 10000, 10100, 10100}));
    EXPECT_TRUE(fDriver->InFiscalization());
    EXPECT_EQ(fDriver->CharSet(), "UTF-8");
    EXPECT_EQ(fDriver->MaxLenProductName(), 40);
    EXPECT_TRUE(fDriver->FastConnected());

    EXPECT_TRUE(fOwner.logged("  Name:Posnet Thermal HD v2.01"));
    EXPECT_TRUE(fOwner.logged("  Date:2020-10-08 14:05:00"));
    EXPECT_TRUE(fOwner.logged(QString::fromUtf8("  Nagłówek:Sklep Żółw\nul. Łąkowa 5, Gdańsk")));
    EXPECT_TRUE(fOwner.logged("<- STX sid TAB #8A94 ETX "));
    EXPECT_TRUE(fOwner.loggedStart("-> STX sid TAB nmPosnet$20 Thermal$20 HD TAB vr2.01 TAB #"));
}

TEST_F(ZulFiscalPrinterPosnet, FrontMakesThisDriverForItsKeyword)
{
    TZulFiscalPrinter front;
    front.setBlocking(false);
    ASSERT_TRUE(front.Connect("posnet", QString(), "127.0.0.1", fPeer.port(), QString(), false, false, false))
        << front.LastErrorStr().toStdString();
    EXPECT_NE(dynamic_cast<Driver *>(front.Printer()), nullptr);
    EXPECT_EQ(front.Printer()->Protocol(), "Posnet");
    EXPECT_TRUE(front.Blocking());
    EXPECT_FALSE(front.Printer()->ReceiveThreadRunning());
    EXPECT_EQ(fPeer.journal().value(0), "sid\t");
}

TEST_F(ZulFiscalPrinterPosnet, ConnectOnAnAnsweringLinkOnlyChecksTheClock)
{
    connect();
    ASSERT_TRUE(fDriver->Connect(QString(), "127.0.0.1", fPeer.port(), false));
    EXPECT_EQ(fPeer.journal(), QStringList{"rtcget\t"});

    ASSERT_TRUE(fDriver->Connect(QString(), "127.0.0.1", fPeer.port(), true));
    EXPECT_EQ(fPeer.journal().mid(1, 2), (QStringList{"sid\t", "vatget\t"}));
}

TEST_F(ZulFiscalPrinterPosnet, ConnectReportsALinkThatCannotBeOpened)
{
    PosnetPeer closed; // a port nobody listens on any more
    ASSERT_TRUE(closed.startTcp());
    const uint16_t port = closed.port();
    closed.stop();

    EXPECT_FALSE(fDriver->Connect(QString(), "127.0.0.1", port, false));
    EXPECT_EQ(fDriver->LastErrorCode(), 1);
    EXPECT_TRUE(fDriver->LastErrorStr().contains("refused")) << fDriver->LastErrorStr().toStdString();
    EXPECT_TRUE(fOwner.logged(QStringLiteral("LANConnection:IP=127.0.0.1, Port=%1").arg(port)));
    EXPECT_TRUE(fOwner.logged("LANConnection:Error[" + fDriver->LastErrorStr() + "]"));
    EXPECT_FALSE(fDriver->FastConnected());
}

TEST_F(ZulFiscalPrinterPosnet, TcpDeviceAnsweringTheGreetingWronglyIsNotKept)
{
    fPeer.setRule("sid", rule(A::Error, 1));
    EXPECT_FALSE(connectDriver());
    EXPECT_EQ(fDriver->LastErrorCode(), 1);
    EXPECT_EQ(fDriver->LastErrorStr(), QString::fromUtf8("Urządzenie nie odpowiedziało prawidłowo!"));
    EXPECT_EQ(fPeer.journal(), QStringList{"sid\t"});
    EXPECT_FALSE(fDriver->FastConnected());
}

// A device that answers its greeting with bytes that are no answer: the cause of the failed
// connect shows them as the device log prints them, at most 80 characters of them.
TEST_F(ZulFiscalPrinterPosnet, TcpDeviceAnsweringTheGreetingWithGarbageShowsItInTheCause)
{
    const QByteArray garbage("\x15#?!\xff no frame\r\n");
    struct Case
    {
        const char *name;
        PosnetPeer::Rule rule;
        QString causeEnd; // empty: the cause shows no answer
    };
    const Case cases[] = {
        {"garbage, then the link closed", rule(A::Close, 0, 1, garbage), ", odebrano: $15 #?!$FF $20 no$20 frame$0D $0A"},
        {"a flood past any answer's length", rule(A::Flood, 0, 1),
         NoReplyText + ", odebrano: " + QString(80, u'x') + "..."},
        {"the link closed, nothing sent", rule(A::Close, 0, 1), QString()},
    };
    for (const Case &c : cases) {
        fPeer.setRule("sid", c.rule);
        EXPECT_FALSE(connectDriver()) << c.name;
        EXPECT_EQ(fDriver->LastErrorStr(), QString::fromUtf8("Urządzenie nie odpowiedziało prawidłowo!")) << c.name;
        const QString cause = fDriver->ConnectCause();
        if (c.causeEnd.isEmpty())
            EXPECT_FALSE(cause.contains("odebrano")) << c.name << ": " << cause.toStdString();
        else
            EXPECT_TRUE(cause.endsWith(c.causeEnd)) << c.name << ": " << cause.toStdString();
    }
}

TEST_F(ZulFiscalPrinterPosnet, SetUpLogsWhatTheDeviceReports)
{
    struct Case
    {
        const char *name;
        const char *state;
        const char *line;
        bool logged;
    };
    const Case cases[] = {
        {"Posnet Online HD", "hr1", "  OSTRZEŻENIE: Czy to nie jest drukarka ONLINE??", true},
        {"Posnet ONLINE", "hr1", "  OSTRZEŻENIE: Czy to nie jest drukarka ONLINE??", true},
        {"Online Thermal", "hr1", "  OSTRZEŻENIE: Czy to nie jest drukarka ONLINE??", false},
        {"Posnet Thermal", "hr0", "  BRAK ZAPROGRAMOWANEGO NAGŁÓWKA!!", true},
        {"Posnet Thermal", "hr1", "  BRAK ZAPROGRAMOWANEGO NAGŁÓWKA!!", false},
    };
    for (const Case &c : cases) {
        TestOwner owner;
        Driver driver(&owner, "Posnet");
        fPeer.setReply("sid", {QStringLiteral("nm") + c.name, "vr1"});
        fPeer.setReply("scomm", {"fs0", "tz0", "ts0", c.state, "nu0"});
        ASSERT_TRUE(driver.Connect(QString(), "127.0.0.1", fPeer.port(), true)) << c.name;
        EXPECT_EQ(owner.logged(QString::fromUtf8(c.line)), c.logged) << c.name << " " << c.state;
        EXPECT_FALSE(driver.InFiscalization());
    }
}

TEST_F(ZulFiscalPrinterPosnet, ConnectedAsksTheClockAndDisconnectsWhenNobodyAnswers)
{
    connect();
    EXPECT_TRUE(fDriver->Connected());
    EXPECT_EQ(fPeer.journal(), QStringList{"rtcget\t"});

    fPeer.setRule("rtcget", rule(A::Close));
    EXPECT_FALSE(fDriver->Connected());
    EXPECT_FALSE(fDriver->FastConnected());
}

TEST_F(ZulFiscalPrinterPosnet, SerialPortThatCannotBeOpenedIsTriedThreeTimes)
{
    fOwner.settings.f_BaudRate = 19200;
    fOwner.settings.f_Parity = 2;
    fOwner.settings.f_StopBits = 2;
    fOwner.settings.f_ByteSize = 7;
    Driver driver(&fOwner, "Posnet");
    EXPECT_FALSE(driver.Connect("/dev/zul-no-such-port", QString(), 0, false));
    EXPECT_EQ(driver.LastErrorCode(), 1);

    const QStringList expected = {
        "RSConf:Import settings",
        "RSConf(1):BaudRate=19200,Parity=Even,StopBits=Two,ByteSize=7,RSMode=No,Stream=None",
        "Connect:/dev/zul-no-such-port / Protocol: Posnet",
        "RSConf(2):BaudRate=19200,Parity=Even,StopBits=Two,ByteSize=7,RSMode=Yes,Stream=None",
        "Connect:/dev/zul-no-such-port / Protocol: Posnet",
        "RSConf(3):BaudRate=19200,Parity=Even,StopBits=Two,ByteSize=7,RSMode=Yes,Stream=Hardware",
        "Connect:/dev/zul-no-such-port / Protocol: Posnet",
        "Error[" + driver.LastErrorStr() + "]",
    };
    EXPECT_EQ(fOwner.logs(), expected);
    EXPECT_EQ(fOwner.waits(), (QList<int32_t>{500, 500}));
}

TEST(ZulFiscalPrinterPosnetSerial, DeviceFailingTheGreetingTwiceRaisesItsError)
{
    struct Case
    {
        const char *name;
        PosnetPeer::Rule rule;
        QString error;
        QString cause; // how the cause, what the device answered, starts
    };
    const Case cases[] = {
        {"refused", rule(A::Error, 4), QString::fromUtf8("Błędny token Kod:4"), "odebrano: STX ERR TAB ?4 TAB #"},
        {"silent", rule(A::Silent), NoReplyText, ""},
        {"refused after garbage", rule(A::Error, 4, 0, "\x15#?!"), QString::fromUtf8("Błędny token Kod:4"),
         "odebrano: $15 #?! STX ERR TAB ?4 TAB #"},
    };
    for (const Case &c : cases) {
        PosnetPeer peer;
        ASSERT_TRUE(peer.startPty());
        peer.setRule("sid", c.rule);
        TestOwner owner;
        Driver driver(&owner, "Posnet");
        driver.SetClock(fastClock());
        try {
            (void)driver.Connect(peer.devicePath(), QString(), 0, false);
            ADD_FAILURE() << c.name << ": Connect did not raise";
        } catch (const ZulError &error) {
            EXPECT_EQ(error.message(), c.error) << c.name;
        }
        EXPECT_EQ(peer.journal(), (QStringList{"sid\t", "sid\t"})) << c.name;
        EXPECT_EQ(owner.logs().count("ERROR - Failed answer! Disconnect..."), 2) << c.name;
        // The error raised says what failed; the cause, what the device answered.
        if (c.cause.isEmpty())
            EXPECT_TRUE(driver.ConnectCause().isEmpty()) << c.name << ": " << driver.ConnectCause().toStdString();
        else
            EXPECT_TRUE(driver.ConnectCause().startsWith(c.cause)) << c.name << ": " << driver.ConnectCause().toStdString();
        EXPECT_TRUE(
            owner.logged("RSConf(4):BaudRate=9600,Parity=None,StopBits=One,ByteSize=8,RSMode=Yes,Stream=Hardware"))
            << c.name;
        EXPECT_FALSE(driver.FastConnected()) << c.name;
    }
}

TEST(ZulFiscalPrinterPosnetSerial, DeviceAnsweringTheSecondGreetingIsConnected)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startPty());
    peer.setRule("sid", rule(A::Error, 4, 1));
    TestOwner owner;
    Driver driver(&owner, "Posnet");
    EXPECT_TRUE(driver.Connect(peer.devicePath(), QString(), 0, false));
    EXPECT_EQ(driver.LastErrorCode(), 0);
    EXPECT_EQ(peer.journal().mid(0, 3), (QStringList{"sid\t", "sid\t", "vatget\t"}));
    EXPECT_EQ(driver.COMSettings().f_RSMode, 1);
    EXPECT_EQ(driver.COMSettings().f_Stream, 2);
}

// ---- Frames ------------------------------------------------------------------------------

TEST_P(ZulFiscalPrinterPosnetLinks, SendsEachCommandAsExpectedBytes)
{
    connect();
    const TDateTime march4 = EncodeDateTime(2021, 3, 4, 5, 6, 7, 0);
    struct Case
    {
        const char *name;
        std::function<bool(Driver &)> operation;
        QByteArray frame;
    };
    const Case cases[] = {
        {"GetDateTime", [](Driver &d) { TDateTime t = 0; return d.GetDateTime(t); }, "\x02rtcget\t#7D61\x03"},
        {"SetDateTime", [&](Driver &d) { return d.SetDateTime(march4); }, "\x02rtcset\tda2021-03-04;05:06\t#0B9E\x03"},
        {"GetVAT", [](Driver &d) { QStringList l; return d.GetVAT(l); }, "\x02vatget\t#86AC\x03"},
        {"GetHeader", [](Driver &d) { QString h; return d.GetHeader(h); }, "\x02hdrget\t#0DDB\x03"},
        {"SetHeader", [](Driver &d) { return d.SetHeader("A|B\r"); }, "\x02hdrset\ttxA\nB\t#D505\x03"},
        {"GetFooter", [](Driver &d) { QString f; return d.GetFooter(f); }, "\x02" "ftrinfoget\t#D67C\x03"},
        {"SetFooter", [](Driver &d) { return d.SetFooter(QString::fromUtf8("Dziękujemy")); },
         "\x02" "ftrinfoset\ttxDzi\xEA" "kujemy\tlb1\t#2698\x03"},
        {"DeviceStatusCode", [](Driver &d) { int32_t c = 0; return d.DeviceStatusCode(c); }, "\x02sprn\t#BE45\x03"},
        {"OpenDrawer", [](Driver &d) { return d.OpenDrawer(); }, "\x02opendrwr\t#5836\x03"},
        {"Feed 300 lines", [](Driver &d) { return d.Feed(300); }, "\x02papfeed\tln20\t#7474\x03"},
        {"Feed 256 lines", [](Driver &d) { return d.Feed(256); }, "\x02papfeed\tln0\t#3332\x03"},
        {"PaperFeed", [](Driver &d) { return d.PaperFeed(); }, "\x02papfeed\tln1\t#0003\x03"},
        {"ReceiptCopy", [](Driver &d) { return d.ReceiptCopy(true); }, "\x02nfbill\tbn1\t#E125\x03"},
        {"CashIn", [](Driver &d) { return d.CashIn(12.3); }, "\x02" "cash\tkw1230\twp1\t#E952\x03"},
        {"CashOut", [](Driver &d) { return d.CashOut(0.5); }, "\x02" "cash\tkw50\twp0\t#92B4\x03"},
        {"CashBack", [](Driver &d) { return d.CashBack(10); }, "\x02stocash\tkw1000\t#E9D9\x03"},
        {"ReportCash", [](Driver &d) { return d.ReportCash(); }, "\x02" "cashstaterep\t#C779\x03"},
        {"ReportDay today", [](Driver &d) { return d.ReportDay(0); }, "\x02" "dailyrep\t#9180\x03"},
        {"ReportDay", [&](Driver &d) { return d.ReportDay(march4); }, "\x02" "dailyrep\tda2021-03-04\t#950A\x03"},
        {"ReportMonthly", [](Driver &d) { return d.ReportMonthly(EncodeDate(2021, 2, 15)); },
         "\x02monthlyrep\tda2021-02-15\t#F798\x03"},
        {"ReportByDate",
         [](Driver &d) { return d.ReportByDate(true, EncodeDate(2021, 1, 1), EncodeDate(2021, 1, 31)); },
         "\x02periodicrepbydates\t" "fd2021-01-01\ttd2021-01-31\t#6CA3\x03"},
        {"Login", [](Driver &d) { return d.Login("anna", "Anna Kowalska"); }, "\x02login\tnaanna\tnkAnna Kow\t#FD40\x03"},
        {"LogoutExt", [](Driver &d) { return d.LogoutExt("anna", ""); }, "\x02logout\tnaanna\t#41D8\x03"},
        {"ChangeProtocolTo", [](Driver &d) { return d.ChangeProtocolTo(" Thermal "); }, "\x02protoswitch\t#D8F2\x03"},
        {"TransactionCancel", [](Driver &d) { return d.TransactionCancel(); }, "\x02trcancel\t#C231\x03"},
    };
    for (const Case &c : cases) {
        fPeer.clearJournal();
        EXPECT_TRUE(c.operation(*fDriver)) << c.name;
        EXPECT_EQ(fPeer.rawJournal(), QList<QByteArray>{c.frame}) << c.name;
    }
}

TEST_F(ZulFiscalPrinterPosnet, DatedCommandsCarryTodayOrLastMonth)
{
    connect();
    ASSERT_TRUE(fDriver->SetVAT({"23", "8", " 5 ", "0"}));
    ASSERT_TRUE(fDriver->ReportMonthly(0));
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    const QString lastMonth = QDate::currentDate().addMonths(-1).toString("yyyy-MM-dd");
    EXPECT_EQ(fPeer.journal(), (QStringList{"vatset\tva23.00\tvb8.00\tvc5.00\tvd0.00\tda" + today + "\t",
                                            "monthlyrep\tda" + lastMonth + "\t"}));
}

TEST_F(ZulFiscalPrinterPosnet, PolishLettersInTheHeaderTravelAsWindows1250)
{
    connect();
    ASSERT_TRUE(fDriver->SetHeader(QString::fromUtf8("Sklep Żółw|ul. Łąkowa 5")));
    EXPECT_EQ(fPeer.rawJournal(),
              QList<QByteArray>{"\x02hdrset\ttxSklep \xAF\xF3\xB3w\nul. \xA3\xB9kowa 5\t#6D4D\x03"});

    QString header;
    ASSERT_TRUE(fDriver->GetHeader(header));
    EXPECT_EQ(header, QString::fromUtf8("Sklep Żółw\nul. Łąkowa 5"));
}

TEST_F(ZulFiscalPrinterPosnet, BluetoothLinkCarriesTheSameWindows1250Bytes)
{
    // The owner's Bluetooth socket, played by a TCP link to the test printer.
    ZulLinkTcp socket;
    fOwner.bluetoothDevice = "00:11:22:33:44:55";
    fOwner.bluetoothSocket = &socket;
    fOwner.connectBluetooth = [&](int timeoutMs) { return socket.open("127.0.0.1", fPeer.port(), timeoutMs); };
    Driver driver(&fOwner, "Posnet");
    ASSERT_TRUE(driver.Connect("@00-11-22-33-44-55/Printer", QString(), 0, false));
    EXPECT_EQ(driver.Link(), &socket);
    fPeer.clearJournal();

    ASSERT_TRUE(driver.SetHeader(QString::fromUtf8("Sklep Żółw|ul. Łąkowa 5")));
    EXPECT_EQ(fPeer.rawJournal(),
              QList<QByteArray>{"\x02hdrset\ttxSklep \xAF\xF3\xB3w\nul. \xA3\xB9kowa 5\t#6D4D\x03"});
    QString header;
    ASSERT_TRUE(driver.GetHeader(header));
    EXPECT_EQ(header, QString::fromUtf8("Sklep Żółw\nul. Łąkowa 5"));
}

// ---- Replies -----------------------------------------------------------------------------

TEST_F(ZulFiscalPrinterPosnet, QueriesReadTheirFields)
{
    fPeer.setReply("hdrget", {"txLine 1\rLine 2"});
    fPeer.setReply("ftrinfoget", {"txThanks\r"});
    fPeer.setReply("sprn", {"pr7"});
    connect();

    TDateTime date = 0;
    ASSERT_TRUE(fDriver->GetDateTime(date));
    EXPECT_EQ(DateTimeToStr(date), "2020-10-08 14:05:00");
    QStringList rates{"kept"};
    ASSERT_TRUE(fDriver->GetVAT(rates));
    EXPECT_EQ(rates, (QStringList{"kept", "23.00", "8.00", "5.00", "0.00", "100.00", "101.00", "101.00"}));
    QString header, footer;
    ASSERT_TRUE(fDriver->GetHeader(header));
    EXPECT_EQ(header, "Line 1\r\nLine 2");
    ASSERT_TRUE(fDriver->GetFooter(footer));
    EXPECT_EQ(footer, "Thanks\r\n");
    int32_t status = 0;
    ASSERT_TRUE(fDriver->DeviceStatusCode(status));
    EXPECT_EQ(status, 7);
}

TEST_F(ZulFiscalPrinterPosnet, ClockFieldThatIsNoDateIsAnError)
{
    fPeer.setReply("rtcget", {"daxx"});
    connect();
    TDateTime date = 1;
    EXPECT_EQ(raised([&] { (void)fDriver->GetDateTime(date); }), "'xx' is not a valid date and time");
    EXPECT_EQ(date, 1);

    fPeer.setReply("rtcget", {"da"});
    ASSERT_TRUE(fDriver->GetDateTime(date));
    EXPECT_EQ(date, 1);
}

TEST_P(ZulFiscalPrinterPosnetLinks, RefusalsBecomeTheDeviceMessageWithItsCode)
{
    connect();
    struct Case
    {
        const char *mnemonic;
        std::function<bool(Driver &)> operation;
        int32_t code;
        const char *text;
    };
    const Case cases[] = {
        {"sprn", [](Driver &d) { int32_t c = 0; return d.DeviceStatusCode(c); }, 1, "Nierozpoznana komenda Kod:1"},
        {"opendrwr", [](Driver &d) { return d.OpenDrawer(); }, 14, "Zapełniona kolejka wejściowa Kod:14"},
        {"hdrset", [](Driver &d) { return d.SetHeader("x"); }, 382, "Próba wykonania raportu zerowego Kod:382"},
        {"cash", [](Driver &d) { return d.CashIn(1); }, 50, "Błąd wykonywania operacji przez kasę. Kod:50"},
    };
    for (const Case &c : cases) {
        fPeer.setRule(c.mnemonic, rule(A::Error, c.code, 1));
        const QString expected = QString::fromUtf8(c.text);
        EXPECT_EQ(raised([&] { (void)c.operation(*fDriver); }), expected) << c.mnemonic;
        EXPECT_EQ(fDriver->LastErrorCode(), c.code) << c.mnemonic;
        EXPECT_EQ(fDriver->LastErrorStr(), expected) << c.mnemonic;
        // Beep raises the last command's error again.
        EXPECT_EQ(raised([&] { (void)fDriver->Beep(); }), expected) << c.mnemonic;
    }
    int32_t status = -5;
    fPeer.setRule("sprn", rule(A::Error, 1, 1));
    EXPECT_FALSE(raised([&] { (void)fDriver->DeviceStatusCode(status); }).isEmpty());
    EXPECT_EQ(status, -1);
    ASSERT_TRUE(fDriver->OpenDrawer());
    EXPECT_TRUE(fDriver->Beep());
}

TEST_P(ZulFiscalPrinterPosnetLinks, CutOrUncheckableRepliesAreNeverSuccess)
{
    connect();
    fDriver->SetClock(fastClock());
    struct Case
    {
        const char *name;
        PosnetPeer::Rule rule;
    };
    const Case cases[] = {
        {"seven bytes", rule(A::Short, 0, 1)},
        {"no ETX", rule(A::Truncated, 0, 1)},
        {"no checksum", rule(A::NoChecksum, 0, 1)},
        {"only another command's answer", rule(A::Silent, 0, 1, "\x02sprn\tpr0\t#C577\x03")},
        {"nothing at all", rule(A::Silent, 0, 1)},
    };
    for (const Case &c : cases) {
        fPeer.setRule("opendrwr", c.rule);
        EXPECT_EQ(raised([&] { (void)fDriver->OpenDrawer(); }), NoReplyText) << c.name;
        EXPECT_EQ(fDriver->LastErrorCode(), 9988) << c.name;
    }
    EXPECT_TRUE(fDriver->OpenDrawer());
}

TEST_P(ZulFiscalPrinterPosnetLinks, ReplyInPiecesIsReassembled)
{
    connect();
    fPeer.setRule("hdrget", split(4));
    QString header;
    ASSERT_TRUE(fDriver->GetHeader(header));
    EXPECT_EQ(header, QString::fromUtf8("Sklep Żółw\nul. Łąkowa 5, Gdańsk"));
}

TEST_P(ZulFiscalPrinterPosnetLinks, LinkClosedMidReplyReportsTheLinkFailure)
{
    connect();
    fPeer.setRule("hdrget", rule(A::CloseMidReply));
    QString header = "kept";
    const QString error = raised([&] { (void)fDriver->GetHeader(header); });
    EXPECT_EQ(fDriver->LastErrorCode(), 998);
    EXPECT_EQ(error, fDriver->LastErrorStr());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(error.contains(UnknownCodeHint)) << error.toStdString();
    EXPECT_EQ(header, "kept");
}

TEST_F(ZulFiscalPrinterPosnet, CommandWithoutConnectionSaysSo)
{
    const QString expected = QString::fromUtf8("Brak połączenia z drukarką fiskalną!");
    EXPECT_EQ(raised([&] { (void)fDriver->OpenDrawer(); }), expected);
    EXPECT_EQ(fDriver->LastErrorCode(), 998);
    EXPECT_EQ(fDriver->LastErrorStr(), expected);
}

TEST_P(ZulFiscalPrinterPosnetLinks, SilentDeviceTimesOutOnTheDriversClock)
{
    connect();
    fDriver->SetClock(fastClock());
    fPeer.setRule("rtcget", rule(A::Silent, 0, 1));
    TDateTime date = 0;
    EXPECT_EQ(raised([&] { (void)fDriver->GetDateTime(date); }), NoReplyText);
    EXPECT_EQ(fPeer.journal(), QStringList{"rtcget\t"});
}

TEST_F(ZulFiscalPrinterPosnet, SilentDeviceTimesOutInRealTime)
{
    connect();
    fPeer.setRule("sprn", rule(A::Silent, 0, 1));
    int32_t status = 0;
    EXPECT_EQ(raised([&] { (void)fDriver->DeviceStatusCode(status); }), NoReplyText);
    EXPECT_EQ(fDriver->LastErrorCode(), 9988);
}

// Bytes that never make a frame end the exchange once the driver took in its bound, while the
// printer is still sending: the driver holds no more of them.
TEST_F(ZulFiscalPrinterPosnet, AReplyThatNeverEndsEndsTheExchangeAtTheBound)
{
    connect();
    fPeer.setRule("opendrwr", rule(A::Flood, 0, 1));
    EXPECT_EQ(raised([&] { (void)fDriver->OpenDrawer(); }), NoReplyText);
    EXPECT_EQ(fDriver->LastErrorCode(), 9988);
    EXPECT_TRUE(fPeer.flooding());
}

TEST_P(ZulFiscalPrinterPosnetLinks, LateReplyIsDrainedBeforeTheNextCommand)
{
    connect();
    // A stale clock answer arrives after the status answer was taken.
    fPeer.setRule("sprn", rule(A::Normal, 0, 1, {}, "\x02rtcget\tda1999-01-01,00:00\t#57AA\x03"));
    int32_t status = -1;
    ASSERT_TRUE(fDriver->DeviceStatusCode(status));
    ASSERT_TRUE(fPeer.waitForAnswers(fPeer.journal().size(), 60s));
    ASSERT_TRUE(fPeer.waitForDelivery(60s));
    TDateTime date = 0;
    ASSERT_TRUE(fDriver->GetDateTime(date));
    EXPECT_EQ(DateTimeToStr(date), "2020-10-08 14:05:00");
}

TEST_P(ZulFiscalPrinterPosnetLinks, AnswerToAnotherCommandIsPassedOver)
{
    connect();
    fPeer.setRule("sprn", rule(A::Normal, 0, 1, "noise\x02rtcget\tda1999-01-01,00:00\t#57AA\x03"));
    fPeer.setReply("sprn", {"pr7"});
    int32_t status = -1;
    ASSERT_TRUE(fDriver->DeviceStatusCode(status));
    EXPECT_EQ(status, 7);
}

// ---- Settings and options ------------------------------------------------------------------

TEST_F(ZulFiscalPrinterPosnet, SetVATRefusesARateThatIsNoNumber)
{
    connect();
    for (const QStringList &rates : {QStringList{"23", "abc"}, QStringList{"23", ""}, QStringList{"23,5"},
                                     QStringList{"zw"}, QStringList{"1,000"}}) {
        EXPECT_EQ(raised([&] { (void)fDriver->SetVAT(rates); }),
                  QString::fromUtf8("Nieprawidłowa stawka VAT: ") + rates.last())
            << rates.join('|').toStdString();
    }
    EXPECT_FALSE(fDriver->SetVAT({}));
    EXPECT_TRUE(fPeer.journal().isEmpty());

    ASSERT_TRUE(fDriver->SetVAT({"23", "-1", "8.5", "0", "100", "101", "101", "7"}));
    const QString sent = fPeer.journal().value(0);
    EXPECT_TRUE(sent.startsWith("vatset\tva23.00\tvc8.50\tvd0.00\tve100.00\tvf101.00\tvg101.00\tda")) << sent.toStdString();
}

TEST_F(ZulFiscalPrinterPosnet, AnswersWithoutTheDevice)
{
    connect();
    EXPECT_EQ(raised([&] { (void)fDriver->ChangeProtocolTo("posnet"); }),
              QString::fromUtf8("Nieobsługiwany protokół komunikacyjny. Dostępne protokoły: Thermal"));
    double cash = 12.5;
    EXPECT_FALSE(fDriver->Cash(cash));
    EXPECT_EQ(cash, 12.5);
    struct Case
    {
        const char *option;
        bool offered;
    };
    const Case options[] = {{"Receipt", true}, {"RECEIPTCOPY", true}, {"roolback", true},
                            {"multiplepayments", true}, {"plu", false}, {"receipt ", false}};
    for (const Case &c : options)
        EXPECT_EQ(fDriver->CheckOptions(c.option), c.offered) << c.option;
    EXPECT_TRUE(fPeer.journal().isEmpty());
}

TEST_F(ZulFiscalPrinterPosnet, SendCmdHandsOverTheRawAnswer)
{
    connect();
    QString result;
    ASSERT_TRUE(fDriver->sendCMD("sid", true, result));
    EXPECT_EQ(result, "\x02sid\tnmPosnet Thermal HD\tvr2.01\t#7606\x03");
    ASSERT_TRUE(fDriver->sendCMD("\x02sprn\t#BE45\x03", false, result));
    EXPECT_EQ(result, "\x02sprn\tpr0\t#C577\x03");
    fPeer.setRule("sprn", rule(A::Error, 1, 1));
    ASSERT_TRUE(fDriver->sendCMD("sprn\t", true, result));
    EXPECT_EQ(result, "\x02" "ERR\t?1\t#B340\x03");
    EXPECT_EQ(fPeer.rawJournal(), (QList<QByteArray>{"\x02sid\t#8A94\x03", "\x02sprn\t#BE45\x03",
                                                     "\x02sprn\t#BE45\x03"}));

    (void)fDriver->Disconnect();
    EXPECT_FALSE(fDriver->sendCMD("sid", true, result));
    EXPECT_EQ(result, QString::fromUtf8("###ERROR:Brak połączenia z drukarką fiskalną!"));
}

// A driver that closes a document the way receipts do: on a refusal, cancel, then raise.
class DocumentDriver : public Driver
{
public:
    using Driver::Driver;
    void endDocument()
    {
        TZulPosnetCommand end(u"trend");
        const TZulPosnetOutcome outcome = tryCommand(end, QueryLimit);
        if (!outcome.ok())
            cancelAndRaise(outcome);
    }
};

TEST_F(ZulFiscalPrinterPosnet, RefusalSurvivesTheCancelThatFollowsIt)
{
    struct Case
    {
        const char *name;
        PosnetPeer::Rule cancel;
    };
    const Case cases[] = {{"cancel accepted", rule(A::Normal)}, {"cancel refused", rule(A::Error, 1, 1)}};
    for (const Case &c : cases) {
        DocumentDriver driver(&fOwner, "Posnet");
        ASSERT_TRUE(driver.Connect(QString(), "127.0.0.1", fPeer.port(), true));
        fPeer.clearJournal();
        fPeer.setRule("trend", rule(A::Error, 30, 1));
        fPeer.setRule("trcancel", c.cancel);
        const QString expected = QString::fromUtf8("Błąd nietypowy - rezygnacja, przerwanie funkcji Kod:30");
        EXPECT_EQ(raised([&] { driver.endDocument(); }), expected) << c.name;
        EXPECT_EQ(driver.LastErrorCode(), 30) << c.name;
        EXPECT_EQ(driver.LastErrorStr(), expected) << c.name;
        EXPECT_EQ(fPeer.journal(), (QStringList{"trend\t", "trcancel\t"})) << c.name;
    }
}

// ---- Threads -------------------------------------------------------------------------------

TEST_F(ZulFiscalPrinterPosnet, TwoThreadsAreServedOneExchangeAtATime)
{
    connect();
    fPeer.setRule("hdrget", split(3));
    fPeer.setRule("sprn", split(3));
    fPeer.setReply("sprn", {"pr3"});
    constexpr int Rounds = 10;
    std::atomic<int> wrong = 0;
    std::thread headers([&] {
        for (int i = 0; i < Rounds; ++i) {
            QString header;
            try {
                if (!fDriver->GetHeader(header) || !header.startsWith("Sklep"))
                    ++wrong;
            } catch (const ZulError &) {
                ++wrong;
            }
        }
    });
    std::thread statuses([&] {
        for (int i = 0; i < Rounds; ++i) {
            int32_t status = 0;
            try {
                if (!fDriver->DeviceStatusCode(status) || status != 3)
                    ++wrong;
            } catch (const ZulError &) {
                ++wrong;
            }
        }
    });
    headers.join();
    statuses.join();
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(fPeer.journal().size(), 2 * Rounds);
}

TEST_F(ZulFiscalPrinterPosnet, KeepAliveNeverStartsInsideARunningExchange)
{
    connect();
    // The owner's timer fires while the driver pumps messages during its own exchange.
    fOwner.onPump = [this] { fDriver->Ping(); };
    fPeer.setRule("hdrget", split(3));
    QString header;
    ASSERT_TRUE(fDriver->GetHeader(header));
    EXPECT_EQ(fPeer.journal(), QStringList{"hdrget\t"});
    fOwner.onPump = nullptr;

    // A keep-alive from another thread while an exchange runs goes away too.
    fPeer.clearJournal();
    fPeer.setRule("hdrget", split(20));
    std::atomic<bool> readerFailed = false;
    std::thread reader([&] { readerFailed = !raised([&] { (void)fDriver->GetHeader(header); }).isEmpty(); });
    const bool started = fPeer.waitForFrames(1, 2s);
    fDriver->Ping();
    reader.join();
    ASSERT_TRUE(started);
    EXPECT_FALSE(readerFailed);
    EXPECT_EQ(fPeer.journal(), QStringList{"hdrget\t"});

    fDriver->Ping();
    EXPECT_EQ(fPeer.journal(), (QStringList{"hdrget\t", "sprn\t"}));
}

TEST_F(ZulFiscalPrinterPosnet, CommandFromAMessagePumpedInsideAnExchangeFailsAtOnce)
{
    connect();
    QString nestedError;
    fOwner.onPump = [&] {
        fOwner.onPump = nullptr;
        nestedError = raised([&] { (void)fDriver->OpenDrawer(); });
    };
    QString header;
    ASSERT_TRUE(fDriver->GetHeader(header));
    EXPECT_EQ(nestedError, QString::fromUtf8("Drukarka fiskalna jest zajęta"));
    EXPECT_EQ(fPeer.journal(), QStringList{"hdrget\t"});
    EXPECT_EQ(fDriver->LastErrorCode(), 0);
}

TEST_F(ZulFiscalPrinterPosnet, ExchangesRestartTheKeepAliveCountdown)
{
    connect();
    fDriver->SetPingInterval(30);
    fDriver->SetPingStep(2);
    ASSERT_TRUE(fDriver->OpenDrawer());
    EXPECT_EQ(fDriver->PingStep(), 30);
}

} // namespace
