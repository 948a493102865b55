// The Novitus XML driver through the front against the test printer over loopback TCP and a
// pseudo-terminal: the connection and its set-up, every packet of receipts and invoices written
// out, refusals and their texts, silent, split, cut and garbage replies, Polish letters both
// ways, escaping, document numbers and reports.
#include "tests/devices/fiscal/novitusxml/NovitusFrontTest.h"

#include "core/ZulError.h"
#include "devices/fiscal/novitusxml/ZulFiscalPrinterNovitusXML.h"
#include "platform/ZulLinkTcp.h"

#include <gtest/gtest.h>

#include <QDate>

#include <algorithm>

namespace {

using A = NovitusPeer::Answer;

QString u8(const char *lText)
{
    return QString::fromUtf8(lText);
}

const char *const ConnectPackets[] = {
    R"(<informacja akcja="wersja" wersja="" data=""></informacja>)",
    R"(<stawki_ptu akcja="odczytaj" />)",
    R"(<informacja akcja="data" wersja="" data=""></informacja>)",
    R"(<informacja akcja="transakcja" typ=""></informacja>)",
    R"(<enq_pl />)",
    R"(<naglowek akcja="odczytaj" />)",
    R"(<dle_pl/>)",
    R"(<informacja akcja="data" wersja="" data=""></informacja>)",
    R"(<informacja akcja="data" wersja="" data=""></informacja>)",
};

class NovitusConnect : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fPeer.startTcp());
        fFront.setLowLog([this](TObject *, const QString &S) { fLowLog.append(S); });
    }

    bool connect(const char *lKeyword = "novitus (xml)")
    {
        return fFront.Connect(lKeyword, QString(), "127.0.0.1", fPeer.port(), QString(), false, false, false);
    }

    std::string error() const { return fFront.LastErrorStr().toStdString(); }

    NovitusPeer fPeer;
    TZulFiscalPrinter fFront;
    QStringList fLowLog;
};

TEST_F(NovitusConnect, IdentifiesTheDeviceReadsItsSetUpAndLogsIt)
{
    ASSERT_TRUE(connect()) << error();
    QStringList expected;
    for (const char *packet : ConnectPackets)
        expected.append(u8(packet));
    EXPECT_PACKETS(fPeer.journal(), expected);

    auto *driver = dynamic_cast<TZulFiscalPrinterNovitusXML *>(fFront.Printer());
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->Mode(), 0);
    EXPECT_EQ(driver->VATRates().PTU_A, 2300);
    EXPECT_EQ(driver->VATRates().PTU_B, 800);
    EXPECT_EQ(driver->VATRates().PTU_E, 10000);
    QString version;
    ASSERT_TRUE(fFront.GetVersionName(version));
    EXPECT_TEXT(version, u8("NOVITUS HD II ONLINE 2.02"));
    EXPECT_TRUE(fLowLog.contains(u8("LANConnection:IP=127.0.0.1, Port=") + QString::number(fPeer.port())));
    EXPECT_TRUE(fLowLog.contains(u8("  Name:NOVITUS HD II ONLINE 2.02")));
    EXPECT_TRUE(fLowLog.contains(u8("  Nagłówek:Sklep Żółw\r\nul. Łąkowa 5, Gdańsk\r\n")));
    EXPECT_TRUE(fLowLog.contains(u8("<-<pakiet><dle_pl/></pakiet>")));
}

} // namespace

namespace {

TEST_F(NovitusConnect, APrinterWithoutHeaderConnectsAndSaysSo)
{
    fPeer.setHeader({});
    fPeer.setFiscal(true);
    ASSERT_TRUE(connect()) << error();
    EXPECT_TRUE(fLowLog.contains(u8("  BRAK ZAPROGRAMOWANEGO NAGŁÓWKA!!")));
    EXPECT_TRUE(fLowLog.contains(u8("  Date:") + DateTimeToStr(EncodeDateTime(2024, 5, 17, 9, 5, 0, 0))));
    EXPECT_TRUE(fFront.InFiscalization());
}

TEST_F(NovitusConnect, OnlineKeywordMakesTheOnlineModelThatAsksItsOwnHeader)
{
    ASSERT_TRUE(connect("novitus online (xml)")) << error();
    auto *driver = dynamic_cast<TZulFiscalPrinterNovitusXML *>(fFront.Printer());
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(driver->Mode(), 1);
    EXPECT_TRUE(fPeer.journal().contains(u8(R"(<naglowek_online akcja="odczytaj" />)")));
    EXPECT_FALSE(fPeer.journal().contains(u8(R"(<naglowek akcja="odczytaj" />)")));
}

TEST_F(NovitusConnect, CancelsTheDocumentThePrinterStillHasOpen)
{
    struct Case
    {
        const char *open;
        const char *cancel;
    };
    const Case cases[] = {
        {"paragon", R"(<paragon akcja="anuluj"></paragon>)"},
        {"faktura", R"(<faktura akcja="anuluj"></faktura>)"},
        {"brak", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.open);
        fPeer.setDocument(u8(c.open));
        fPeer.clearJournal();
        ASSERT_TRUE(connect()) << error();
        EXPECT_EQ(fPeer.document(), u8("brak"));
        QStringList cancels;
        for (const QString &packet : fPeer.commands())
            if (packet.contains(u8("anuluj")))
                cancels.append(packet);
        EXPECT_PACKETS(cancels, c.cancel ? QStringList{u8(c.cancel)} : QStringList{});
    }
}

TEST_F(NovitusConnect, ARefusedCancelFailsTheConnectOnlyWhileTheDocumentStaysOpen)
{
    // The printer closes its receipt meanwhile and refuses the cancel: nothing is left open.
    fPeer.setDocument(u8("paragon"));
    fPeer.setRule(u8("paragon"), peerRule(A::Error, 2005, 1));
    fPeer.setOnPacket([this](const QString &lElement) {
        if (lElement == u8("paragon"))
            fPeer.setDocument(u8("brak"));
    });
    EXPECT_TRUE(connect()) << error();

    fPeer.setOnPacket({});
    fPeer.setDocument(u8("paragon"));
    fPeer.setRule(u8("paragon"), peerRule(A::Error, 1001, 1));
    EXPECT_FALSE(connect());
    EXPECT_TEXT(fFront.LastErrorStr(), u8("Wypięta pamięć fiskalna Kod:1001"));
}

TEST_F(NovitusConnect, ANetworkDeviceThatDoesNotIdentifyItselfIsRefused)
{
    for (const A answer : {A::Error, A::Close}) {
        fPeer.setRule(u8("informacja"), peerRule(answer, 1, 1));
        EXPECT_FALSE(connect());
        EXPECT_TEXT(fFront.LastErrorStr(), u8("Urządzenie nie odpowiedziało prawidłowo!"));
        EXPECT_TRUE(fLowLog.contains(u8("<-<pakiet><informacja akcja=\"wersja\" wersja=\"\" data=\"\"></informacja></pakiet>")));
    }
}

// A device that floods its greeting with bytes that are no packet: the connect's failure line
// shows them, at most 80 characters of them.
TEST_F(NovitusConnect, ANetworkDeviceAnsweringGarbageHasItShownInTheFailureLine)
{
    QStringList mainLog;
    fFront.setLog([&mainLog](TObject *, const QString &S) { mainLog.append(S); });
    fPeer.setRule(u8("informacja"), peerRule(A::Flood, 0, 1));
    EXPECT_FALSE(connect());
    EXPECT_TEXT(fFront.LastErrorStr(), u8("Urządzenie nie odpowiedziało prawidłowo!"));
    const QString shown = u8("(Nieczytelna odpowiedź drukarki Kod:985, odebrano: ") + QString(80, u'x') + "...)";
    EXPECT_TRUE(std::any_of(mainLog.begin(), mainLog.end(), [&](const QString &l) { return l.endsWith(shown); }))
        << mainLog.join('\n').toStdString();
}

TEST(NovitusSerialConnect, OpensThePortAsSetAndLogsItsSettings)
{
    NovitusPeer peer;
    ASSERT_TRUE(peer.startPty());
    TZulFiscalPrinter front;
    QStringList log;
    front.setLowLog([&log](TObject *, const QString &S) { log.append(S); });
    ASSERT_TRUE(front.Connect("novitus (xml)", peer.devicePath(), QString(), 0, QString(), false, false, false))
        << front.LastErrorStr().toStdString();
    const qsizetype settings =
        log.indexOf(u8("RSConf(1):BaudRate=9600,Parity=None,StopBits=One,ByteSize=8,RSMode=No,Stream=None"));
    ASSERT_GE(settings, 0) << log.join('\n').toStdString();
    EXPECT_EQ(log.indexOf(u8("Connect:") + peer.devicePath()), settings + 1);
    EXPECT_FALSE(log.contains(u8("RSConf:Import settings")));
}

// ---- The link, over TCP and a pseudo-terminal ---------------------------------------------------

class NovitusLinks : public NovitusFront, public ::testing::WithParamInterface<NovitusLink>
{
protected:
    NovitusLinks() : NovitusFront("novitus (xml)", GetParam()) {}
};

INSTANTIATE_TEST_SUITE_P(OverTcpAndPty, NovitusLinks, ::testing::Values(NovitusLink::Tcp, NovitusLink::Pty),
                         [](const auto &info) { return info.param == NovitusLink::Tcp ? "Tcp" : "Pty"; });

TEST_P(NovitusLinks, CarriesPolishLettersBothWaysInWindows1250)
{
    ASSERT_TRUE(fFront.SetHeader(u8("Sklep Żółć|Łódź, ul. Śląska"))) << error();
    EXPECT_PACKETS(sent(), u8(R"(<naglowek akcja="ustaw"><linia>Sklep Żółć</linia><linia>Łódź, ul. Śląska</linia></naglowek>)"));
    EXPECT_TRUE(fPeer.rawJournal().contains(
        QByteArray("<pakiet><naglowek akcja=\"ustaw\"><linia>Sklep \xAF\xF3\xB3\xE6</linia>"
                   "<linia>\xA3\xF3" "d\x9F, ul. \x8Cl\xB9ska</linia></naglowek></pakiet>")));
    QString header;
    ASSERT_TRUE(fFront.GetHeader(header)) << error();
    EXPECT_TEXT(header, u8("Sklep Żółć\r\nŁódź, ul. Śląska\r\n"));
}

TEST_P(NovitusLinks, JoinsRepliesSplitOverSeveralWrites)
{
    fPeer.setRule(u8("gotowka"), [] {
        NovitusPeer::Rule rule = peerRule(A::Split);
        rule.pieces = 6;
        return rule;
    }());
    fPeer.setCash(u8("1234.56"));
    double cash = 0;
    ASSERT_TRUE(fFront.Cash(cash)) << error();
    EXPECT_DOUBLE_EQ(cash, 1234.56);
    // The error query after a command is answered in pieces too.
    fPeer.setRule(u8("sterowanie"), peerRule(A::Split));
    EXPECT_TRUE(fFront.OpenDrawer()) << error();
}

TEST_P(NovitusLinks, TakesBrokenRepliesAsErrorsNeverAsSuccess)
{
    useFastClock();
    fPeer.setHeader({});
    struct Case
    {
        const char *element;
        NovitusPeer::Rule rule;
        std::function<bool()> operation;
        const char *text;  // what went wrong, never the table's guess at a VAT rate or a name
    };
    double cash = 0;
    QString header;
    const Case cases[] = {
        {"gotowka", peerRule(A::Silent, 0, 1), [&] { return fFront.Cash(cash); }, NoReply},
        {"gotowka", peerRule(A::Cut, 0, 1), [&] { return fFront.Cash(cash); }, Unreadable},
        {"gotowka", peerRule(A::Garbage, 0, 1), [&] { return fFront.Cash(cash); }, Unreadable},
        // The error number 0 in place of the answer asked for.
        {"gotowka", peerRule(A::Error, 0, 1), [&] { return fFront.Cash(cash); }, NoAnswer},
        // A packet without an answer: the printer has no header.
        {"naglowek", peerRule(A::Normal), [&] { return fFront.GetHeader(header); }, NoAnswer},
        {"sterowanie", peerRule(A::Silent, 0, 1), [&] { return fFront.OpenDrawer(); }, NoReply},
        {"sterowanie", peerRule(A::Cut, 0, 1), [&] { return fFront.OpenDrawer(); }, Unreadable},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.element + std::string(" ") + c.text);
        fPeer.setRule(u8(c.element), c.rule);
        EXPECT_FALSE(c.operation());
        EXPECT_TEXT(fFront.LastErrorStr(), u8(c.text));
    }
    // The link is still good for the next command.
    EXPECT_TRUE(fFront.Beep()) << error();
}

// Ends of packets whose start never came, each short, end the exchange once the driver took in
// its bound, while the printer is still sending: the driver holds no more of them.
TEST_F(NovitusFront, EndlessPacketEndsEndTheExchangeAtTheBound)
{
    fPeer.setRule(u8("gotowka"), peerRule(A::Flood, 0, 1));
    double cash = 0;
    EXPECT_FALSE(fFront.Cash(cash));
    EXPECT_TEXT(fFront.LastErrorStr(), u8(Unreadable));
    EXPECT_TRUE(fPeer.flooding());
}

TEST_P(NovitusLinks, PassesOverALateReplyToAnEarlierQuery)
{
    // The status reply comes in pieces long after the driver gave up on it; the next query
    // must get its own answer, not the tail of that one.
    useFastClock();
    NovitusPeer::Rule slow = peerRule(A::Split, 0, 1);
    slow.pieces = 20;
    fPeer.setRule(u8("dle_pl"), slow);
    fFront.Printer()->Ping();
    fFront.Printer()->SetClock(ZulDriverClock::system());
    fPeer.setCash(u8("77.70"));
    double cash = 0;
    ASSERT_TRUE(fFront.Cash(cash)) << error();
    EXPECT_DOUBLE_EQ(cash, 77.7);
}

TEST_F(NovitusFront, RaisesTheDevicesRefusalWithItsText)
{
    fPeer.setRule(u8("sterowanie"), peerRule(A::Error, 1001, 1));
    EXPECT_FALSE(fFront.OpenDrawer());
    EXPECT_TEXT(fFront.LastErrorStr(), u8("Wypięta pamięć fiskalna Kod:1001"));
    EXPECT_PACKETS(fPeer.journal(), ClockQuery, u8(R"(<sterowanie akcja="szuflada"></sterowanie>)"), ErrorQuery);

    fPeer.setRule(u8("gotowka"), peerRule(A::Error, 2005, 1));
    double cash = 5;
    EXPECT_FALSE(fFront.Cash(cash));
    EXPECT_TEXT(fFront.LastErrorStr(), u8("Brak trybu transakcji. Kod:2005"));
    EXPECT_EQ(cash, 5);

    // A link that fails is named as such. A query, as the driver sends nothing more before
    // its reply: the peer closes with nothing unread, so the link ends and is not reset.
    fPeer.setRule(u8("gotowka"), peerRule(A::Close, 0, 1));
    EXPECT_FALSE(fFront.Cash(cash));
    EXPECT_TEXT(fFront.LastErrorStr(), u8("###ERROR:The link was closed by the other end"));
}

TEST_F(NovitusFront, ACommandIsFollowedByTheErrorQueryWithoutWaitingForAReply)
{
    // The driver's clock moves a second at each look: waiting for a reply that never comes
    // would cost it the 21 s a reply may take on TCP.
    auto now = std::make_shared<std::atomic<int64_t>>(0);
    ZulDriverClock clock;
    clock.nowMs = [now] { return now->fetch_add(1000); };
    clock.sleepMs = [now](int32_t ms) { now->fetch_add(std::max(ms, 0)); };
    fFront.Printer()->SetClock(clock);
    const int64_t before = now->load();
    ASSERT_TRUE(fFront.Printer()->OpenDrawer()) << fFront.Printer()->LastErrorStr().toStdString();
    EXPECT_LT(now->load() - before, 21000);
    EXPECT_PACKETS(fPeer.journal(), u8(R"(<sterowanie akcja="szuflada"></sterowanie>)"), ErrorQuery);
}

TEST_F(NovitusFront, SendsTheDeviceSettingsAndReportsItsAnswers)
{
    ASSERT_TRUE(fFront.Feed(3)) << error();
    ASSERT_TRUE(fFront.PaperFeed()) << error();
    ASSERT_TRUE(fFront.Beep()) << error();
    ASSERT_TRUE(fFront.SetDateTime(EncodeDateTime(2026, 12, 24, 18, 30, 15, 0))) << error();
    ASSERT_TRUE(fFront.Login(u8("Anna Nowak"), u8("KASJER0012"))) << error();
    ASSERT_TRUE(fFront.LogoutExt(u8("Anna Nowak"), u8("K1"))) << error();
    ASSERT_TRUE(fFront.CashIn(150.005)) << error();
    ASSERT_TRUE(fFront.CashOut(20)) << error();
    ASSERT_TRUE(fFront.CashBack(5.5)) << error();
    ASSERT_TRUE(fFront.ReportDay(EncodeDate(2026, 12, 1))) << error();
    ASSERT_TRUE(fFront.ReportDay(0)) << error();
    ASSERT_TRUE(fFront.ReportMonthly(EncodeDate(2026, 11, 5))) << error();
    ASSERT_TRUE(fFront.ReportByDate(true, EncodeDate(2026, 1, 1), EncodeDate(2026, 1, 31))) << error();
    EXPECT_PACKETS(sent(),
                   u8(R"(<sterowanie akcja="wysuniecie_papieru" wartosc="3" obcinacz="tak"></sterowanie>)"),
                   u8(R"(<sterowanie akcja="wysuniecie_papieru" wartosc="1" obcinacz="tak"></sterowanie>)"),
                   u8(R"(<sterowanie akcja="dzwiek"></sterowanie>)"),
                   u8(R"(<zegar data="24-12-2026 18:30"></zegar>)"),
                   u8(R"(<kasjer akcja="zalogowany" numer="KASJER00" nazwa="Anna Nowak"></kasjer>)"),
                   u8(R"(<kasjer akcja="wylogowany" numer="K1" nazwa="Anna Nowak"></kasjer>)"),
                   u8(R"(<gotowka akcja="wplata" wartosc="150.01"></gotowka>)"),
                   u8(R"(<gotowka akcja="wyplata" wartosc="20.00"></gotowka>)"),
                   u8(R"(<gotowka akcja="wyplata" wartosc="5.50"></gotowka>)"),
                   u8(R"(<raport typ="dobowy" data="01-12-2026"></raport>)"),
                   u8(R"(<raport typ="dobowy"></raport>)"),
                   u8(R"(<raport typ="okresowy" rodzaj="pelny_miesiac" od="01-11-2026" do="30-11-2026"></raport>)"),
                   u8(R"(<raport typ="okresowy" od="01-01-2026" do="31-01-2026"></raport>)"));

    fPeer.setStatus(true, true);
    int32_t status = 0;
    ASSERT_TRUE(fFront.DeviceStatusCode(status, false)) << error();
    EXPECT_EQ(status, 5);
    TDateTime clock = 0;
    fPeer.setClock(QDateTime(QDate(2025, 2, 3), QTime(4, 5)));
    ASSERT_TRUE(fFront.GetDateTime(clock)) << error();
    EXPECT_EQ(clock, EncodeDateTime(2025, 2, 3, 4, 5, 0, 0));
    QStringList rates;
    ASSERT_TRUE(fFront.GetVAT(rates)) << error();
    EXPECT_EQ(rates, QStringList({"23.00", "8.00", "5.00", "0.00", "100.00", "0.00", "0.00"}));
    EXPECT_TRUE(fFront.CheckOptions(u8("MultiplePayments")));
    EXPECT_FALSE(fFront.CheckOptions(u8("formprint")));
}

// The front as far as the driver sees it: it records the driver's log and waits, and may
// hand it a Bluetooth socket (here a TCP link to the test printer).
class TestOwner : public ZulFiscalPrinterOwner
{
public:
    bool Blocking() const override { return true; }
    const TCOMSettings &COMSettings() const override { return fSettings; }
    QString BluetoothDevice() const override { return bluetoothDevice; }
    ILink *BluetoothSocket() override { return bluetoothDevice.isEmpty() ? nullptr : &socket; }
    bool ConnectBluetoothSocket(int timeoutMs) override
    {
        return connectRefusals-- <= 0 && socket.open(QStringLiteral("127.0.0.1"), port, timeoutMs);
    }
    void LowLogs(TObject *, const QString &S) override { logs.append(S); }
    void ProcessMessages() override {}
    void Wait(int32_t ATimeOut) override { waits.append(ATimeOut); }

    QStringList logs;
    QList<int32_t> waits;
    QString bluetoothDevice;
    ZulLinkTcp socket;
    uint16_t port = 0;
    int connectRefusals = 0;

private:
    TCOMSettings fSettings;
};

TEST(NovitusSerialConnect, TriesASilentPortAgainWithRs485AndHardwareFlowControl)
{
    const QString version = u8(R"(<informacja akcja="wersja" wersja="" data=""></informacja>)");
    const QString fallBack = u8("RSConf(4):BaudRate=9600,Parity=None,StopBits=One,ByteSize=8,RSMode=Yes,Stream=Hardware");
    {
        NovitusPeer peer;
        ASSERT_TRUE(peer.startPty());
        peer.setRule(u8("informacja"), peerRule(A::Error, 1001, 1));
        TestOwner owner;
        TZulFiscalPrinterNovitusXML driver(&owner, u8("NovitusXML"));
        EXPECT_TRUE(driver.Connect(peer.devicePath(), QString(), 0, false)) << driver.LastErrorStr().toStdString();
        EXPECT_EQ(peer.journal().mid(0, 3), (QStringList{version, version, u8(R"(<stawki_ptu akcja="odczytaj" />)")}));
        EXPECT_TRUE(owner.logs.contains(fallBack));
        EXPECT_EQ(owner.waits, (QList<int32_t>{500, 500, 500}));
        EXPECT_EQ(driver.COMSettings().f_RSMode, 1);
        EXPECT_EQ(driver.COMSettings().f_Stream, 2);
    }
    {
        NovitusPeer peer;
        ASSERT_TRUE(peer.startPty());
        peer.setRule(u8("informacja"), peerRule(A::Error, 1001, 2));
        TestOwner owner;
        TZulFiscalPrinterNovitusXML driver(&owner, u8("NovitusXML"));
        try {
            (void)driver.Connect(peer.devicePath(), QString(), 0, false);
            ADD_FAILURE() << "Connect did not raise";
        } catch (const ZulError &e) {
            EXPECT_TEXT(e.message(), u8("Wypięta pamięć fiskalna Kod:1001"));
        }
        EXPECT_EQ(peer.journal(), (QStringList{version, version}));
        EXPECT_FALSE(driver.FastConnected());
    }
}

TEST(NovitusBluetoothConnect, TriesTheSocketTwiceAndSpeaksUtf8)
{
    NovitusPeer peer;
    ASSERT_TRUE(peer.startTcp());
    peer.setUtf8(true);
    TestOwner owner;
    owner.bluetoothDevice = u8("00:11:22:33:44:55");
    owner.port = peer.port();
    owner.connectRefusals = 1;
    TZulFiscalPrinterNovitusXML driver(&owner, u8("NovitusXML"));
    driver.SetClock(novitusFastClock());
    ASSERT_TRUE(driver.Connect(u8("COM7"), QString(), 0, false)) << driver.LastErrorStr().toStdString();
    EXPECT_EQ(owner.logs.count(u8("Bluetooth: Connecting...")), 2);
    EXPECT_EQ(owner.logs.filter(u8("Bluetooth: Fail! [")).size(), 1);

    peer.clearJournal();
    ASSERT_TRUE(driver.SetHeader(u8("Żółw"))) << driver.LastErrorStr().toStdString();
    EXPECT_EQ(peer.rawJournal().value(0),
              QByteArray("<pakiet><naglowek akcja=\"ustaw\"><linia>\xC5\xBB\xC3\xB3\xC5\x82w</linia></naglowek></pakiet>"));
    QString header;
    ASSERT_TRUE(driver.GetHeader(header)) << driver.LastErrorStr().toStdString();
    EXPECT_TEXT(header, u8("Żółw\r\n"));
}

} // namespace
