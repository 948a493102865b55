#include "devices/ZulMainThreadTimer.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "devices/terminal/ZulPaymentTerminal.h"

#include "tests/peers/PeerLink.h"
#include "tests/peers/PosnetPeer.h"
#include "tests/ZulTestDeviceEnds.h"
#include "core/ZulError.h"
#include "core/ZulFormatSettings.h"
#include "core/ZulIniFiles.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

// A driver whose answers the test sets: it records each call it gets and raises failWith
// in the operation named failOn ("*" for every one).
class ScriptedPrinter : public TZulFiscalPrinterBase
{
public:
    using TZulFiscalPrinterBase::TZulFiscalPrinterBase;

    QString failOn;
    QString failWith;
    QString pumpDuring;  // the operation that lets the owner pump its messages midway
    bool connected = true;
    int32_t connectErrorCode = 0;
    QString connectErrorText;
    int32_t status = 0;
    bool documentOpen = false;
    QString version = QStringLiteral("Scripted");
    QString pingFails;
    int pings = 0;
    std::thread::id pingThread;
    QStringList calls;

    bool Connect(const QString &lCom, const QString &lIP, uint16_t lPort, bool) override
    {
        step(QStringLiteral("Connect"));
        fCOM = lCom;
        fIP = lIP;
        fPort = lPort;
        if (connectErrorCode > 0)
            SetLastError(connectErrorCode, connectErrorText);
        return connectErrorCode == 0;
    }
    bool Connected() override { return step(QStringLiteral("Connected")), connected; }
    bool FastConnected() override { return step(QStringLiteral("FastConnected")), connected; }
    bool Disconnect() override
    {
        step(QStringLiteral("Disconnect"));
        connected = false;
        return true;
    }
    bool DeviceStatusCode(int32_t &lCode) override
    {
        step(QStringLiteral("DeviceStatusCode"));
        lCode = status;
        return true;
    }
    bool Beep() override { return step(QStringLiteral("Beep")), true; }
    bool CheckOptions(const QString &lOpt) override { return step(QStringLiteral("CheckOptions ") + lOpt), true; }
    bool GetVersionName(QString &lName) override
    {
        step(QStringLiteral("GetVersionName"));
        lName = version;
        return true;
    }
    bool GetDateTime(TDateTime &lDate) override
    {
        step(QStringLiteral("GetDateTime"));
        lDate = EncodeDateTime(2024, 5, 6, 7, 8, 9, 0);
        return true;
    }
    bool GetVAT(QStringList &L) override
    {
        L = {QStringLiteral("23"), QStringLiteral("8")};
        return step(QStringLiteral("GetVAT")), true;
    }
    bool TransactionStart(const QString &, const QString &lVATID) override
    {
        step(QStringLiteral("TransactionStart"));
        fVATID = lVATID;
        documentOpen = true;
        return true;
    }
    bool TransactionCancel() override
    {
        step(QStringLiteral("TransactionCancel"));
        documentOpen = false;
        return true;
    }
    bool TransactionLine(const QString &lName, double, double, double, const QString &, int32_t, const QString &,
                         const QString &, int32_t, const QString &, double, double, const QString &) override
    {
        return step(QStringLiteral("TransactionLine ") + lName), true;
    }
    bool InTransaction() override { return step(QStringLiteral("InTransaction")), documentOpen; }
    bool TransactionEnd(double, double, double, double, const QString &, bool lEndTransaction, const QString &,
                        double lDiscountProc, double lDiscountValue) override
    {
        return step(QStringLiteral("TransactionEnd proc=%1 value=%2 end=%3")
                        .arg(lDiscountProc)
                        .arg(lDiscountValue)
                        .arg(lEndTransaction)),
               true;
    }
    bool LineAfterTransaction(int32_t lID, const QString &lLine) override
    {
        return step(QStringLiteral("Line %1 %2").arg(lID).arg(lLine)), true;
    }
    bool EndLinesAfterTransaction() override
    {
        step(QStringLiteral("EndLines"));
        documentOpen = false;
        return true;
    }
    bool LogoutExt(const QString &lUserName, const QString &lName) override
    {
        return step(QStringLiteral("LogoutExt ") + lUserName + QLatin1Char(' ') + lName), true;
    }
    bool Login(const QString &lUserName, const QString &lName) override
    {
        return step(QStringLiteral("Login ") + lUserName + QLatin1Char(' ') + lName), true;
    }
    bool FormPrint(const QString &S) override { return step(QStringLiteral("FormPrint ") + S), true; }
    void Ping() override
    {
        ++pings;
        pingThread = std::this_thread::get_id();
        if (!pingFails.isEmpty())
            throw ZulError(pingFails);
    }

private:
    void step(const QString &lCall)
    {
        calls.append(lCall);
        const QString operation = lCall.section(QLatin1Char(' '), 0, 0);
        if (failOn == QLatin1String("*") || failOn == operation)
            throw ZulError(failWith);
        if (pumpDuring == operation) {
            fOwner->ProcessMessages();
            calls.append(QStringLiteral("pumped"));
        }
    }
};

// A discovery service with a fixed list of devices; a discovery ends at once.
class FakeBluetooth : public ZulBluetoothService
{
public:
    QList<ZulBluetoothDeviceInfo> devices;
    int discoveries = 0;

    bool startDiscovery(int) override
    {
        ++discoveries;
        if (fHandler)
            fHandler();
        return true;
    }
    QString errorString() const override { return {}; }
    QList<ZulBluetoothDeviceInfo> discoveredDevices() const override { return devices; }
    void setFinishedHandler(std::function<void()> handler) override { fHandler = std::move(handler); }

private:
    std::function<void()> fHandler;
};

class FakePairing : public ZulBluetoothPairing
{
public:
    bool paired = true;
    bool pairingWorks = true;
    QString servicesFail;
    QList<Service> list = {{QStringLiteral("OBEX"), QStringLiteral("{00001105-0000-1000-8000-00805f9b34fb}"), 9},
                           {QStringLiteral("SPP"), QStringLiteral("{00001101-0000-1000-8000-00805f9b34fb}"), 1}};

    bool isPaired(const QString &) override { return paired; }
    bool pair(const QString &, int) override { return paired = pairingWorks; }
    QList<Service> services(const QString &, int) override
    {
        if (!servicesFail.isEmpty())
            throw ZulError(servicesFail);
        return list;
    }
};

class FiscalFront : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TZulFiscalPrinter::SetBluetoothService(nullptr);
        front.setLog([this](TObject *sender, const QString &S) {
            EXPECT_EQ(sender, &front);
            main.append(S);
        });
        front.setDriverFactory([this](TZulFiscalPrinter *owner, const TZulFiscalDriverChoice &lChoice) {
            auto driver = std::make_unique<ScriptedPrinter>(owner, lChoice.Protocol);
            if (prepare)
                prepare(*driver);
            printer = driver.get();
            return driver;
        });
    }
    void TearDown() override
    {
        TZulFiscalPrinter::SetBluetoothService(nullptr);
        TZulFiscalPrinter::SetBluetoothPairing(nullptr);
    }

    // Connects a scripted driver and forgets what the connect logged.
    void connectScripted(bool lPrintVATID = false, bool lPrintVATIDLine = false,
                         const QString &lProtocol = QStringLiteral("Posnet"))
    {
        ASSERT_TRUE(front.Connect(lProtocol, QStringLiteral("COM1"), QString(), 0, QString(), lPrintVATID, false,
                                  lPrintVATIDLine));
        ASSERT_NE(printer, nullptr);
        main.clear();
        printer->calls.clear();
    }

    TZulFiscalPrinter front;
    QStringList main;
    ScriptedPrinter *printer = nullptr;
    std::function<void(ScriptedPrinter &)> prepare;
};

// ---- Without a driver ----------------------------------------------------------------------------

struct NoDriverCase
{
    const char *name;  // as logged
    std::function<bool(TZulFiscalPrinter &)> call;
    bool needsConnection;
};

const NoDriverCase kNoDriverCases[] = {
    {"Beep", [](TZulFiscalPrinter &f) { return f.Beep(); }, true},
    {"Feed", [](TZulFiscalPrinter &f) { return f.Feed(1); }, true},
    {"GetVATRates", [](TZulFiscalPrinter &f) { QString v; return f.GetVATRates(v); }, true},
    {"TransactionStart", [](TZulFiscalPrinter &f) { return f.TransactionStart(QString(), QString()); }, true},
    {"TransactionLine",
     [](TZulFiscalPrinter &f) {
         return f.TransactionLine(QStringLiteral("X"), 1, 1, 1, QStringLiteral("A"), 1, QString(), QString(), 0,
                                  QString(), 0, 0, QString());
     },
     true},
    {"TransactionEnd",
     [](TZulFiscalPrinter &f) { return f.TransactionEnd(1, 1, 0, 0, QString(), true, QString(), 0, 0); }, true},
    {"EndLines", [](TZulFiscalPrinter &f) { return f.EndLinesAfterTransaction(); }, true},
    {"LogoutExt", [](TZulFiscalPrinter &f) { return f.Logout(); }, true},
    {"FormPrint", [](TZulFiscalPrinter &f) { return f.FormPrint(QStringLiteral("a"), 40); }, true},
    {"CashIn", [](TZulFiscalPrinter &f) { return f.CashIn(1); }, true},
    {"ReportDay", [](TZulFiscalPrinter &f) { return f.ReportDay(45000); }, true},
    {"CardTransactionPrint", [](TZulFiscalPrinter &f) { return f.CardTransactionPrint(1, 0, {}); }, true},
    {"CheckOptions", [](TZulFiscalPrinter &f) { return f.CheckOptions(QStringLiteral("receipt")); }, false},
    {"SetContext", [](TZulFiscalPrinter &f) { return f.SetContext(QStringLiteral("x")); }, false},
    {"GetPLU", [](TZulFiscalPrinter &f) { QStringList l; return f.GetPLU(QStringLiteral("1"), l); }, false},
    {"DelUSER", [](TZulFiscalPrinter &f) { return f.DelUSER(QStringLiteral("1")); }, false},
    {"DeviceStatusCode", [](TZulFiscalPrinter &f) { int32_t c = 0; return f.DeviceStatusCode(c, true); }, false},
    {"Disconnect", [](TZulFiscalPrinter &f) { return f.Disconnect(); }, false},
};

TEST_F(FiscalFront, WithoutADriverOperationsFailWithTheFrontsTextAndOneLogLine)
{
    for (const NoDriverCase &c : kNoDriverCases) {
        SCOPED_TRACE(c.name);
        main.clear();
        EXPECT_FALSE(c.call(front));
        const QString text = c.needsConnection ? QStringLiteral("Brak połączenia z drukarką fiskalną!")
                                               : QStringLiteral("Protokół nie jest obsługiwany!");
        EXPECT_EQ(front.LastErrorStr(), text);
        ASSERT_EQ(main.size(), 1);
        EXPECT_EQ(main[0], QStringLiteral("Fiskal: ") + QLatin1String(c.name) + QStringLiteral(" - FAIL ") + text);
    }

    main.clear();
    EXPECT_FALSE(front.Connected());
    EXPECT_FALSE(front.FastConnected());
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Protokół nie jest obsługiwany!"));
    EXPECT_FALSE(front.InTransaction());
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Brak połączenia z drukarką fiskalną!"));
    EXPECT_TRUE(main.isEmpty());
}

TEST_F(FiscalFront, WithoutADriverAndRaiseErrorEveryOperationRaisesTheProtocolText)
{
    front.setRaiseError(true);
    for (const NoDriverCase &c : kNoDriverCases) {
        SCOPED_TRACE(c.name);
        main.clear();
        try {
            c.call(front);
            ADD_FAILURE() << "no error raised";
        } catch (const ZulError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Protokół nie jest obsługiwany!"));
        }
        ASSERT_EQ(main.size(), 1);
        EXPECT_EQ(main[0], QStringLiteral("Fiskal: ") + QLatin1String(c.name)
                               + QStringLiteral(" - FAIL Protokół nie jest obsługiwany!"));
    }
}

TEST_F(FiscalFront, PropertiesWithoutADriverAnswerTheirDefaults)
{
    EXPECT_EQ(front.COM(), QStringLiteral("Nieznany"));
    EXPECT_EQ(front.Protocol(), QStringLiteral("Nieznany"));
    EXPECT_EQ(front.IP(), QStringLiteral("Nieznany"));
    EXPECT_EQ(front.Port(), 0);
    EXPECT_EQ(front.PingInterval(), 0);
    EXPECT_EQ(front.MaxLenProductName(), 0);
    EXPECT_EQ(front.CharSet(), QStringLiteral("UTF8"));
    EXPECT_EQ(front.DiscountMode(), 0);
    front.setPingInterval(30);  // dropped: there is no driver
    EXPECT_EQ(front.PingInterval(), 0);
    front.setDelay(250);
    EXPECT_EQ(front.Delay(), 250);
    front.setTerminalCode(QStringLiteral("K1"));
    EXPECT_EQ(front.TerminalCode(), QStringLiteral("K1"));
    EXPECT_TRUE(front.Blocking());
    EXPECT_TRUE(front.Buffeing());
    EXPECT_FALSE(front.RaiseError());
}

TEST_F(FiscalFront, LockTransactionWithoutADriverRaisesWhateverRaiseErrorSays)
{
    try {
        front.LockTransaction();
        FAIL() << "no error raised";
    } catch (const ZulError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Protokół nie jest obsługiwany!"));
    }
}

// ---- The guarded pattern ------------------------------------------------------------------------

TEST_F(FiscalFront, ADriverErrorBecomesFalseItsTextAndOneLogLine)
{
    connectScripted();
    printer->failOn = QStringLiteral("Beep");
    printer->failWith = QStringLiteral("Awaria mechanizmu Kod:5");

    EXPECT_FALSE(front.Beep());
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Awaria mechanizmu Kod:5"));
    EXPECT_TRUE(front.isLastError());
    const QStringList expected = {QStringLiteral("Fiskal: Beep - FAIL Awaria mechanizmu Kod:5")};
    EXPECT_EQ(main, expected);

    printer->failOn.clear();
    EXPECT_TRUE(front.Beep());
    EXPECT_FALSE(front.isLastError());
    EXPECT_EQ(front.LastErrorCode(), 0);
    EXPECT_EQ(main.last(), QStringLiteral("Fiskal: Beep - SUCCESS"));
}

TEST_F(FiscalFront, RaiseErrorReraisesTheRecordedErrorAfterLoggingIt)
{
    connectScripted();
    front.setRaiseError(true);
    printer->failOn = QStringLiteral("CheckOptions");
    printer->failWith = QStringLiteral("Brak odpowiedzi z drukarki Kod:9988");

    try {
        front.CheckOptions(QStringLiteral("receipt"));
        FAIL() << "no error raised";
    } catch (const ZulError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Brak odpowiedzi z drukarki Kod:9988"));
    }
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Brak odpowiedzi z drukarki Kod:9988"));
    const QStringList expected = {QStringLiteral("Fiskal: CheckOptions - FAIL Brak odpowiedzi z drukarki Kod:9988")};
    EXPECT_EQ(main, expected);
}

TEST_F(FiscalFront, SplitsACodedErrorIntoCodeAndMessage)
{
    struct Case
    {
        const char *raised;
        int32_t code;
        const char *message;
    };
    const Case cases[] = {
        {"#E123#Brak papieru", 123, "Brak papieru"},
        {"#Eabc#Błąd drukarki", 250, "Błąd drukarki"},
        {"Zwykły błąd", 250, "Zwykły błąd"},
        {"#E77", 77, "77"},
        {"#E5#", 5, ""},
        {"#E#Pusty kod", 250, "Pusty kod"},
    };
    connectScripted();
    printer->failOn = QStringLiteral("Beep");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.raised);
        main.clear();
        printer->failWith = QString::fromUtf8(c.raised);
        EXPECT_FALSE(front.Beep());
        EXPECT_EQ(front.LastErrorCode(), c.code);
        EXPECT_EQ(front.LastErrorStr(), QString::fromUtf8(c.message));
        ASSERT_EQ(main.size(), 1);
        EXPECT_EQ(main[0], QStringLiteral("Fiskal: Beep - FAIL ") + QString::fromUtf8(c.message));
    }
}

TEST_F(FiscalFront, ACodedErrorWithAnEmptyMessageIsStillRaised)
{
    connectScripted();
    front.setRaiseError(true);
    printer->failOn = QStringLiteral("Beep");
    printer->failWith = QStringLiteral("#E5#");
    EXPECT_THROW(front.Beep(), ZulError);
    EXPECT_EQ(front.LastErrorCode(), 5);
}

// ---- Connect ------------------------------------------------------------------------------------

TEST(FiscalFrontDriverChoice, TheTrimmedKeywordInAnyCaseConnectsTheDriverItNames)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("farex.ini"));
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Settings]\nFarexLibrary=" ZUL_FPRNUSER_SIM "\n");
    }
    TZulFiscalPrinter front;
    ASSERT_TRUE(front.LoadSettings(ini));

    struct Case
    {
        const char *keyword;
        bool onThePosnetPeer; // otherwise on COM1
        const char *protocol; // as the connected driver reports it
    };
    const Case cases[] = {
        {"Symulacja", false, "ZulSimulate"},  {"simulate", false, "ZulSimulate"},
        {"SIMULATION", false, "ZulSimulate"}, {"Farex", false, "Farex"},
        {"  Posnet ", true, "Posnet"},       {"PosnetOnline", true, "PosnetOnline"},
        {"Posnet Online", true, "PosnetOnline"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keyword);
        const QString ip = c.onThePosnetPeer ? QStringLiteral("127.0.0.1") : QString();
        ASSERT_TRUE(front.Connect(QString::fromUtf8(c.keyword), QStringLiteral("COM1"), ip,
                                  c.onThePosnetPeer ? peer.port() : 0, QString(), false, false, false))
            << front.LastErrorStr().toStdString();
        EXPECT_EQ(front.Protocol(), QString::fromUtf8(c.protocol));
    }
}

// A device that takes the connection and hangs up at the first request fails the connect of
// every protocol that reads its own replies; the failure's line says why, not only that the
// device did not answer as it should.
TEST(FiscalFrontDriverChoice, AConnectThatFailsAtTheGreetingLogsWhy)
{
    PeerLink *link = nullptr;
    PeerLink hangsUp([&link](const QByteArray &) { link->closeClient(); }, [] {});
    link = &hangsUp;
    ASSERT_TRUE(hangsUp.startTcp());
    const char *const protocols[] = {"posnet", "novitus (xml)", "thermal"};
    for (const char *protocol : protocols) {
        SCOPED_TRACE(protocol);
        TZulFiscalPrinter front;
        QStringList log;
        front.setLog([&log](TObject *, const QString &S) { log.append(S); });
        EXPECT_FALSE(front.Connect(QString::fromLatin1(protocol), QString(), QStringLiteral("127.0.0.1"),
                                   hangsUp.port(), QString(), false, false, false));
        const QStringList failed = log.filter(QStringLiteral("Fiskal: Błąd połączenia z 127.0.0.1:"));
        ASSERT_EQ(failed.size(), 1) << qPrintable(log.join(QLatin1Char('\n')));
        EXPECT_TRUE(failed[0].endsWith(QStringLiteral("The link was closed by the other end)"))) << qPrintable(failed[0]);
    }
}

// A printer that refuses the connection: after the attempt, one line with the link, the
// protocol and the link's message.
TEST(FiscalFrontDriverChoice, ARefusedConnectIsOneLogLineWithTheLinksMessage)
{
    uint16_t port = 0;
    {
        const zultest::Listener closedSoon;
        port = closedSoon.port();
    }
    TZulFiscalPrinter front;
    QStringList log;
    front.setLog([&log](TObject *, const QString &S) { log.append(S); });
    EXPECT_FALSE(front.Connect(QStringLiteral("posnet"), QString(), QStringLiteral("127.0.0.1"), port, QString(),
                               false, false, false));
    const QString where = QStringLiteral("127.0.0.1:%1").arg(port);
    const QStringList expected = {
        QStringLiteral("Fiskal: Nawiązywanie połączenia... [%1]").arg(where),
        QStringLiteral("Fiskal: Błąd połączenia z %1, protokół: Posnet: %1: Connection refused").arg(where),
    };
    EXPECT_EQ(log, expected);
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("%1: Connection refused").arg(where));
}

TEST(FiscalFrontDriverChoice, UnknownProtocolsAndThoseWithoutADriverYetAnswerAsUnknown)
{
    const char *const keywords[] = {
        "epson", "", "posnet xml",
    };
    TZulFiscalPrinter front;
    QStringList log;
    front.setLog([&log](TObject *, const QString &S) { log.append(S); });
    for (const char *keyword : keywords) {
        SCOPED_TRACE(keyword);
        ASSERT_TRUE(front.Connect(QStringLiteral("simulate"), QStringLiteral("COM1"), QString(), 0, QString(), false,
                                  false, false));
        log.clear();
        EXPECT_FALSE(front.Connect(QString::fromUtf8(keyword), QStringLiteral("COM1"), QString(), 0, QString(), false,
                                   false, false));
        EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Wybrany protokół nie jest obsługiwany!"));
        EXPECT_EQ(front.Printer(), nullptr);
        const QStringList expected = {QStringLiteral("Fiskal: Nawiązywanie połączenia... [COM1]"),
                                      QStringLiteral("Error: Wybrany protokół nie jest obsługiwany!")};
        EXPECT_EQ(log, expected);
    }
}

TEST_F(FiscalFront, ConnectHandsTheDriverTheSettingsAndLogsWhatItFound)
{
    front.COMSettings().f_BaudRate = 19200;
    front.setDelay(250);
    front.setTerminalCode(QStringLiteral("K7"));
    prepare = [](ScriptedPrinter &p) { p.version = QStringLiteral("Posnet Thermal HD"); };

    ASSERT_TRUE(front.Connect(QStringLiteral(" POSNET "), QStringLiteral("COM2"), QString(), 0,
                              QStringLiteral("mazovia"), true, false, true));
    const QStringList expected = {
        QStringLiteral("Fiskal: Nawiązywanie połączenia... [COM2]"),
        QStringLiteral("Fiskal: Nawiązano połączenie na porcie COM2, protokół: Posnet"),
        QStringLiteral("  Name: Posnet Thermal HD"),
        QStringLiteral("  Date: 2024-05-06 07:08:09"),
    };
    EXPECT_EQ(main, expected);
    EXPECT_EQ(printer->COMSettings().f_BaudRate, 19200);
    EXPECT_EQ(printer->COMSettings().fDelay, 250);
    EXPECT_EQ(front.TerminalCode(), QStringLiteral("K7"));
    EXPECT_EQ(front.CharSet(), QStringLiteral("Mazovia"));
    EXPECT_TRUE(printer->PrintVATID());
    EXPECT_TRUE(printer->PrintVATIDLine());
    EXPECT_EQ(front.lastProtocol(), QStringLiteral(" POSNET "));
    EXPECT_EQ(front.lastCom(), QStringLiteral("COM2"));
    EXPECT_EQ(front.lastCharset(), QStringLiteral("mazovia"));
}

TEST_F(FiscalFront, WarnsWhenThePrinterNameContradictsTheOnlineChoice)
{
    struct Case
    {
        const char *keyword;
        const char *version;
        const char *warning;  // "" for none
    };
    const Case cases[] = {
        {"posnet", "Posnet Thermal HD ONLINE", "  OSTRZEŻENIE: Czy to nie jest drukarka ONLINE??"},
        {"posnet", "Posnet Thermal HD", ""},
        {"posnet online", "Posnet Thermal HD", "  OSTRZEŻENIE: Czy to na pewno drukarka ONLINE??"},
        {"posnetonline", "Posnet Thermal HD", "  OSTRZEŻENIE: Czy to na pewno drukarka ONLINE??"},
        {"posnetonline", "Posnet Temo Online", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.keyword << " / " << c.version);
        main.clear();
        prepare = [&c](ScriptedPrinter &p) { p.version = QString::fromUtf8(c.version); };
        ASSERT_TRUE(front.Connect(QString::fromUtf8(c.keyword), QStringLiteral("COM1"), QString(), 0, QString(), false,
                                  false, false));
        if (*c.warning) {
            ASSERT_EQ(main.size(), 5);
            EXPECT_EQ(main[4], QString::fromUtf8(c.warning));
        } else {
            EXPECT_EQ(main.size(), 4);
        }
    }
}

// A failed connect is one line after the attempt: the link, the protocol and the error.
TEST_F(FiscalFront, ADriverConnectErrorIsLoggedInOneLineWithTheLinkAndKeepsTheDriver)
{
    struct Case
    {
        const char *ip;
        int32_t port;
        const char *attempt;
        const char *failure;
    };
    const Case cases[] = {
        {"", 0, "Fiskal: Nawiązywanie połączenia... [COM4]",
         "Fiskal: Błąd połączenia na porcie COM4, protokół: Posnet: Urządzenie nie odpowiedziało prawidłowo!"},
        {"10.1.1.1", 6666, "Fiskal: Nawiązywanie połączenia... [10.1.1.1:6666]",
         "Fiskal: Błąd połączenia z 10.1.1.1:6666, protokół: Posnet: Urządzenie nie odpowiedziało prawidłowo!"},
    };
    prepare = [](ScriptedPrinter &p) {
        p.connectErrorCode = 3;
        p.connectErrorText = QStringLiteral("Urządzenie nie odpowiedziało prawidłowo!");
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure);
        main.clear();
        EXPECT_FALSE(front.Connect(QStringLiteral("posnet"), QStringLiteral("COM4"), QString::fromUtf8(c.ip), c.port,
                                   QString(), false, false, false));
        EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Urządzenie nie odpowiedziało prawidłowo!"));
        const QStringList expected = {QString::fromUtf8(c.attempt), QString::fromUtf8(c.failure)};
        EXPECT_EQ(main, expected);
        EXPECT_NE(front.Printer(), nullptr);
    }

    front.setRaiseError(true);
    EXPECT_THROW(front.Connect(QStringLiteral("posnet"), QStringLiteral("COM4"), QString(), 0, QString(), false, false,
                               false),
                 ZulError);
}

TEST_F(FiscalFront, ADriverThatEndsNotConnectedFailsTheConnectWithAText)
{
    prepare = [](ScriptedPrinter &p) { p.connected = false; };
    EXPECT_FALSE(front.Connect(QStringLiteral("posnet"), QStringLiteral("COM1"), QString(), 0, QString(), false, false,
                               false));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Brak połączenia z drukarką fiskalną!"));
    EXPECT_EQ(front.Printer(), nullptr);
    EXPECT_EQ(main.last(), QStringLiteral("Error: Brak połączenia z drukarką fiskalną!"));
}

TEST_F(FiscalFront, ASecondConnectWhileOneRunsFailsAndLeavesTheFirstAlone)
{
    bool inner = true;
    QString innerError;
    front.setLog([&](TObject *, const QString &S) {
        main.append(S);
        if (S.startsWith(QStringLiteral("Fiskal: Nawiązano"))) {
            inner = front.Connect(QStringLiteral("simulate"), QStringLiteral("COM9"), QString(), 0, QString(), false,
                                  false, false);
            innerError = front.LastErrorStr();
        }
    });
    ASSERT_TRUE(front.Connect(QStringLiteral("posnet"), QStringLiteral("COM1"), QString(), 0, QString(), false, false,
                              false));
    EXPECT_FALSE(inner);
    EXPECT_EQ(innerError, QStringLiteral("Trwa już próba nawiązania połączenia!"));
    EXPECT_TRUE(main.contains(QStringLiteral("Error: Trwa już próba nawiązania połączenia!")));
    EXPECT_EQ(front.COM(), QStringLiteral("COM1"));
    EXPECT_EQ(front.lastCom(), QStringLiteral("COM1"));

    // Once the first has ended, a connect runs again.
    EXPECT_TRUE(front.Connect(QStringLiteral("simulate"), QStringLiteral("COM9"), QString(), 0, QString(), false, false,
                              false));
}

TEST_F(FiscalFront, AutoConnectReconnectsWithTheLastArgumentsAlsoUnderRaiseError)
{
    connectScripted();
    ASSERT_TRUE(front.Disconnect());
    ASSERT_EQ(front.Printer(), nullptr);
    front.setRaiseError(true);
    printer = nullptr;
    EXPECT_TRUE(front.AutoConnect());
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->COM(), QStringLiteral("COM1"));
    EXPECT_EQ(printer->calls.count(QStringLiteral("Connect")), 1);
    EXPECT_TRUE(front.AutoConnect());  // connected: no new driver
    EXPECT_EQ(printer->calls.count(QStringLiteral("Connect")), 1);
}

TEST_F(FiscalFront, ADriverDisconnectedByAPumpedCommandLivesUntilItsOperationReturns)
{
    connectScripted();
    printer->pumpDuring = QStringLiteral("Beep");
    bool inner = false;
    front.setProcEvent([&] { inner = front.Disconnect(); });
    EXPECT_TRUE(front.Beep());
    EXPECT_TRUE(inner);
    EXPECT_EQ(front.Printer(), nullptr);
    const QStringList expected = {QStringLiteral("Fiskal: Disconnect - SUCCESS"),
                                  QStringLiteral("Fiskal: Beep - SUCCESS")};
    EXPECT_EQ(main, expected);
}

TEST_F(FiscalFront, DisconnectFreesTheDriverAndKeepsItsTerminalCode)
{
    connectScripted();
    printer->SetTerminalCode(QStringLiteral("T9"));
    ASSERT_TRUE(front.Disconnect());
    EXPECT_EQ(front.Printer(), nullptr);
    EXPECT_EQ(front.TerminalCode(), QStringLiteral("T9"));
    const QStringList expected = {QStringLiteral("Fiskal: Disconnect - SUCCESS")};
    EXPECT_EQ(main, expected);
}

// ---- The front's own logic ------------------------------------------------------------------------

TEST(FiscalFrontDeviceStatus, AStatusThePrinterReportsAboveZeroBecomesItsText)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    TZulFiscalPrinter front;
    ASSERT_TRUE(front.Connect(QStringLiteral("posnet"), QString(), QStringLiteral("127.0.0.1"), peer.port(), QString(),
                              false, false, false))
        << front.LastErrorStr().toStdString();
    struct Case
    {
        int32_t code;
        const char *text;
    };
    const Case cases[] = {
        {1, "Podniesiona dźwignia"},
        {2, "Brak dostępu do mechanizmu"},
        {3, "Podniesiona pokrywa"},
        {4, "Brak papieru kopia"},
        {5, "Brak papieru oryginał"},
        {6, "Nieodpowiednia temperatura lub zasilanie"},
        {7, "Chwilowy zanik zasilania"},
        {8, "Błąd obcinacza"},
        {9, "Błąd zasilacza"},
        {10, "Podniesiona pokrywa przy zasilaniu"},
        {11, "Nieznany błąd statusu drukarki: 11"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        peer.setReply(QStringLiteral("sprn"), {QStringLiteral("pr") + QString::number(c.code)});
        int32_t code = 0;
        EXPECT_FALSE(front.DeviceStatusCode(code, true));
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(front.LastErrorStr(), QString::fromUtf8(c.text));
        EXPECT_TRUE(front.DeviceStatusCode(code, false));
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(front.isLastError());
    }
}

TEST_F(FiscalFront, ASaleLineAsksTheStatusFirstAndGoesOnDespiteIt)
{
    connectScripted();
    printer->status = 3;
    EXPECT_TRUE(front.TransactionLine(QStringLiteral("Chleb"), 1, 3.5, 3.5, QStringLiteral("A"), 1, QString(),
                                      QString(), 0, QString(), 0, 0, QString()));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Podniesiona pokrywa"));
    const QStringList expected = {QStringLiteral("Fiskal: DeviceStatusCode - FAIL Podniesiona pokrywa"),
                                  QStringLiteral("Fiskal: TransactionLine - SUCCESS")};
    EXPECT_EQ(main, expected);
    const QStringList calls = {QStringLiteral("FastConnected"), QStringLiteral("DeviceStatusCode"),
                               QStringLiteral("TransactionLine Chleb")};
    EXPECT_EQ(printer->calls, calls);
}

TEST_F(FiscalFront, TheTransactionLockRefusesASecondDocument)
{
    connectScripted();
    ASSERT_TRUE(front.LockTransaction());
    EXPECT_EQ(main, QStringList{QStringLiteral("Fiskal: DeviceStatusCode - SUCCESS")});

    struct Case
    {
        bool documentOpen;
        bool locked;
        const char *letters;
    };
    const Case cases[] = {{false, true, "(A)"}, {true, true, "(AB)"}, {true, false, "(B)"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.letters);
        main.clear();
        printer->documentOpen = c.documentOpen;
        if (!c.locked) {
            ASSERT_TRUE(front.UnlockTransaction());
        }
        EXPECT_FALSE(front.LockTransaction());
        const QString text = QStringLiteral("Drukarka fiskalna zablokowana! Trwa wydruk! ") + QLatin1String(c.letters);
        EXPECT_EQ(front.LastErrorStr(), text);
        EXPECT_EQ(main, QStringList{QStringLiteral("Fiskal: LockTransaction - FAIL ") + text});
    }

    ASSERT_TRUE(front.TransactionCancel());
    EXPECT_TRUE(front.LockTransaction());
    ASSERT_TRUE(front.UnlockTransaction());
    EXPECT_TRUE(front.LockTransaction());
}

TEST_F(FiscalFront, TheTransactionLockFailsOnADeviceProblem)
{
    connectScripted();
    printer->status = 5;
    EXPECT_FALSE(front.LockTransaction());
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Brak papieru oryginał"));
    const QStringList expected = {QStringLiteral("Fiskal: DeviceStatusCode - FAIL Brak papieru oryginał"),
                                  QStringLiteral("Fiskal: LockTransaction - FAIL Brak papieru oryginał")};
    EXPECT_EQ(main, expected);

    main.clear();
    printer->status = 0;
    printer->failOn = QStringLiteral("InTransaction");
    printer->failWith = QStringLiteral("Brak odpowiedzi z drukarki Kod:9988");
    EXPECT_FALSE(front.LockTransaction());
    EXPECT_EQ(main, QStringList{QStringLiteral("Fiskal: LockTransaction - FAIL Brak odpowiedzi z drukarki Kod:9988")});
    front.setRaiseError(true);
    EXPECT_THROW(front.LockTransaction(), ZulError);
}

TEST_F(FiscalFront, TransactionEndSendsADiscountAsPercentOrAmount)
{
    struct Case
    {
        int32_t type;
        const char *sent;
    };
    const Case cases[] = {
        {0, "TransactionEnd proc=10 value=0 end=1"},
        {1, "TransactionEnd proc=0 value=10 end=1"},
        {2, "TransactionEnd proc=0 value=10 end=1"},
    };
    connectScripted();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        printer->calls.clear();
        ASSERT_TRUE(front.TransactionEnd(100, 100, 0, 0, QString(), true, QStringLiteral("Rabat"), c.type, 10));
        EXPECT_EQ(printer->calls.last(), QString::fromUtf8(c.sent));
    }
}

TEST_F(FiscalFront, AnEmarPrinterGetsTheBuyerNumberOnTwoLines)
{
    connectScripted(true, true, QStringLiteral("Emar (Thermal)"));
    ASSERT_TRUE(front.TransactionStart(QString(), QStringLiteral("5252248481")));
    ASSERT_TRUE(front.TransactionEnd(10, 10, 0, 0, QString(), true, QString(), 0, 0));
    const QStringList sent = {
        QStringLiteral("TransactionEnd proc=0 value=0 end=0"),
        QStringLiteral("Line 33 NIP Nabywcy:"),
        QStringLiteral("Line 25 5252248481"),
        QStringLiteral("EndLines"),
    };
    EXPECT_EQ(printer->calls.filter(QRegularExpression(QStringLiteral("^(TransactionEnd|Line|EndLines)"))), sent);
}

// The end before the buyer's lines failed: the receipt was not closed, and the close says why.
TEST_F(FiscalFront, ABuyerLineReceiptReportsTheEndThatLeftItUnfinished)
{
    connectScripted(true, true);
    ASSERT_TRUE(front.TransactionStart(QString(), QStringLiteral("5252248481")));
    printer->failOn = QStringLiteral("TransactionEnd");
    printer->failWith = QStringLiteral("Błąd sumy Kod:7");
    main.clear();
    EXPECT_FALSE(front.TransactionEnd(10, 10, 0, 0, QString(), true, QString(), 0, 0));
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Błąd sumy Kod:7"));
    EXPECT_EQ(main.last(), QStringLiteral("Fiskal: TransactionEnd - FAIL Błąd sumy Kod:7"));
    EXPECT_EQ(main.size(), 3);  // the buyer line, the end of the lines and the close
}

// The printer closed and counted the receipt at its end: a buyer line or the end of the lines
// that fails after it is logged with its reason and leaves the receipt printed.
TEST_F(FiscalFront, ABuyerLineThatFailsDoesNotFailAClosedReceipt)
{
    struct Case
    {
        const char *failOn;
        const char *error;
        QStringList log;
    };
    const Case cases[] = {
        {"Line", "Za długa linia",
         {QStringLiteral("Fiskal: LineAfterTransaction - FAIL Za długa linia"), QStringLiteral("Fiskal: EndLines - SUCCESS"),
          QStringLiteral("Fiskal: TransactionEnd - SUCCESS")}},
        {"EndLines", "Brak odpowiedzi Kod:9",
         {QStringLiteral("Fiskal: LineAfterTransaction - SUCCESS"), QStringLiteral("Fiskal: EndLines - FAIL Brak odpowiedzi Kod:9"),
          QStringLiteral("Fiskal: TransactionEnd - SUCCESS")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failOn);
        connectScripted(true, true);
        ASSERT_TRUE(front.TransactionStart(QString(), QStringLiteral("5252248481")));
        printer->failOn = QString::fromUtf8(c.failOn);
        printer->failWith = QString::fromUtf8(c.error);
        main.clear();
        EXPECT_TRUE(front.TransactionEnd(10, 10, 0, 0, QString(), true, QString(), 0, 0));
        EXPECT_FALSE(front.isLastError());
        EXPECT_EQ(main, c.log);
    }
}

TEST_F(FiscalFront, LogoutLogsOutTheRememberedCashier)
{
    connectScripted();
    ASSERT_TRUE(front.Login(QStringLiteral("1"), QStringLiteral("A")));
    ASSERT_TRUE(front.Logout());
    ASSERT_TRUE(front.LogoutExt(QStringLiteral("2"), QString()));
    const QStringList calls = {QStringLiteral("Connected"), QStringLiteral("Login 1 A"), QStringLiteral("Connected"),
                               QStringLiteral("LogoutExt 1 A"), QStringLiteral("Connected"),
                               QStringLiteral("LogoutExt 2 A")};
    EXPECT_EQ(printer->calls, calls);
    const QStringList expected = {QStringLiteral("Fiskal: Login - SUCCESS"),
                                  QStringLiteral("Fiskal: LogoutExt - SUCCESS"),
                                  QStringLiteral("Fiskal: LogoutExt - SUCCESS")};
    EXPECT_EQ(main, expected);
}

TEST_F(FiscalFront, FormPrintSendsLinesSeparatedByBars)
{
    struct Case
    {
        const char *text;
        const char *sent;
    };
    const Case cases[] = {
        {"a<br>b\n", "a|b"},
        {"  <b>Tytuł</b><br/>linia 1\r\nlinia 2\rlinia 3<BR />||", "Tytuł|linia 1|linia 2|linia 3"},
        {"<p>jeden</p><p>dwa</p>", "jeden|dwa"},
        {"x &amp; y", "x & y"},
        {"\r\n\r\n", ""},
    };
    connectScripted();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        printer->calls.clear();
        ASSERT_TRUE(front.FormPrint(QString::fromUtf8(c.text), 40));
        EXPECT_EQ(printer->calls.last(), QStringLiteral("FormPrint ") + QString::fromUtf8(c.sent));
    }
}

TEST_F(FiscalFront, GetVATRatesHandsOverTheRatesAlsoWhenTheDriverFails)
{
    connectScripted();
    QString rates;
    ASSERT_TRUE(front.GetVATRates(rates));
    EXPECT_EQ(rates, QStringLiteral("23#8#"));
    printer->failOn = QStringLiteral("GetVAT");
    printer->failWith = QStringLiteral("Przerwany odczyt");
    EXPECT_FALSE(front.GetVATRates(rates));
    EXPECT_EQ(rates, QStringLiteral("23#8#"));
}

TEST_F(FiscalFront, LoadSettingsReadsTheSerialKeysOfTheSettingsSection)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("printer.ini"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Settings]\nBaudRate=19200\nParity=2\nStopBits=abc\n");
    file.close();
    front.COMSettings().f_StopBits = 2;
    QStringList low;
    front.setLowLog([&low](TObject *, const QString &S) { low.append(S); });

    ASSERT_TRUE(front.LoadSettings(path));
    EXPECT_EQ(front.COMSettings().f_BaudRate, 19200);
    EXPECT_EQ(front.COMSettings().f_Parity, 2);
    EXPECT_EQ(front.COMSettings().f_StopBits, 2);
    EXPECT_EQ(low, QStringList{QStringLiteral("Fiskal: Load settings from file [") + path + QLatin1Char(']')});

    EXPECT_FALSE(front.LoadSettings(QString()));
    EXPECT_FALSE(front.LoadSettings(dir.filePath(QStringLiteral("missing.ini"))));
    const TIniFile ini(path);
    EXPECT_FALSE(front.LoadSettings(&ini, QString()));
    EXPECT_FALSE(front.LoadSettings(nullptr, QStringLiteral("Settings")));
}

TEST_F(FiscalFront, WaitPumpsOncePerHundredMilliseconds)
{
    struct Case
    {
        int32_t timeout;
        int pumps;
    };
    const Case cases[] = {{250, 3}, {50, 1}, {0, 0}, {-100, 0}};
    int pumps = 0;
    front.setProcEvent([&pumps] { ++pumps; });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.timeout);
        pumps = 0;
        front.Wait(c.timeout);
        EXPECT_EQ(pumps, c.pumps);
    }
}

TEST_F(FiscalFront, TheClassFunctionsAreReachableThroughTheFront)
{
    EXPECT_EQ(TZulFiscalPrinter::CorrectD2S(1.005, 2), QStringLiteral("1.01"));
    EXPECT_EQ(TZulFiscalPrinter::W2H(6699), QStringLiteral("1A2B"));
    const QString protocols = front.getSupportedProtocols();
    EXPECT_TRUE(protocols.startsWith(QStringLiteral("Posnet\r\nPosnet Online\r\nThermal\r\n")));
    EXPECT_TRUE(protocols.endsWith(QStringLiteral("Farex\r\nzulPrinter\r\n")));
    EXPECT_EQ(protocols.count(QStringLiteral("\r\n")), 13);
}

TEST(FiscalFrontCreation, SetsTheProcessDecimalSeparatorToAPoint)
{
    const TZulFormatSettings saved = ZulFormatSettings();
    TZulFormatSettings comma = saved;
    comma.DecimalSeparator = QLatin1Char(',');
    SetZulFormatSettings(comma);
    {
        TZulFiscalPrinter front;
        EXPECT_EQ(ZulFormatSettings().DecimalSeparator, QLatin1Char('.'));
    }
    SetZulFormatSettings(saved);
}

// ---- Bluetooth ----------------------------------------------------------------------------------

TEST_F(FiscalFront, WithoutABluetoothAdapterTheDeviceIsNotFound)
{
    struct Case
    {
        const char *port;
        const char *device;
        const char *name;
    };
    const Case cases[] = {
        {"@00-11-22-33-44-55/P", "00:11:22:33:44:55", "P"},
        {"@P", "@", "P"},
        {"@/P", "@", "/P"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port);
        main.clear();
        EXPECT_FALSE(front.Connect(QStringLiteral("simulate"), QString::fromUtf8(c.port), QString(), 0, QString(),
                                   false, false, false));
        EXPECT_EQ(front.BluetoothDevice(), QString::fromUtf8(c.device));
        EXPECT_EQ(front.BluetoothName(), QString::fromUtf8(c.name));
        const QString notFound = QStringLiteral("Bluetooth: Device not found!... [") + QString::fromUtf8(c.device)
                                 + QLatin1Char(']');
        EXPECT_EQ(front.LastErrorStr(), notFound);
        const QStringList expected = {
            QStringLiteral("Bluetooth: Nawiązywanie połączenia... [") + QString::fromUtf8(c.name) + QLatin1Char(']'),
            notFound};
        EXPECT_EQ(main, expected);
        EXPECT_EQ(front.Printer(), nullptr);
        EXPECT_EQ(front.BluetoothSocket(), nullptr);
    }
}

class FiscalFrontBluetooth : public FiscalFront
{
protected:
    void SetUp() override
    {
        FiscalFront::SetUp();
        bluetooth = std::make_shared<FakeBluetooth>();
        pairing = std::make_shared<FakePairing>();
        TZulFiscalPrinter::SetBluetoothService(bluetooth);
        TZulFiscalPrinter::SetBluetoothPairing(pairing);
    }

    bool connect()
    {
        return front.Connect(QStringLiteral("simulate"), QStringLiteral("@00-11-22-33-44-55/Drukarka"), QString(), 0,
                             QString(), false, false, false);
    }

    std::shared_ptr<FakeBluetooth> bluetooth;
    std::shared_ptr<FakePairing> pairing;
};

TEST_F(FiscalFrontBluetooth, AFoundPairedDeviceGetsASocketToItsLastService)
{
    bluetooth->devices = {{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Drukarka")}};
    ASSERT_TRUE(connect());
    ASSERT_GE(main.size(), 3);
    EXPECT_EQ(main[0], QStringLiteral("Bluetooth: Nawiązywanie połączenia... [Drukarka]"));
    EXPECT_EQ(main[1], QStringLiteral("Bluetooth: Service(SPP/{00001101-0000-1000-8000-00805f9b34fb})!"));
    EXPECT_EQ(main[2], QStringLiteral("Fiskal: Nawiązano połączenie z Drukarka, protokół: Simulation"));
    EXPECT_EQ(bluetooth->discoveries, 0);
    ASSERT_NE(front.BluetoothSocket(), nullptr);

    // No adapter here: the socket cannot connect, and says why at once.
    EXPECT_FALSE(front.ConnectBluetoothSocket(2000));
    EXPECT_FALSE(front.BluetoothSocket()->lastError().isEmpty());
}

TEST_F(FiscalFrontBluetooth, ADeviceMissingFromTheLastDiscoveryIsLookedForOnce)
{
    bluetooth->devices = {{QStringLiteral("AA:BB:CC:DD:EE:FF"), QStringLiteral("Inna")}};
    EXPECT_FALSE(connect());
    EXPECT_EQ(bluetooth->discoveries, 1);
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Bluetooth: Device not found!... [00:11:22:33:44:55]"));
}

TEST_F(FiscalFrontBluetooth, AnUnpairedDeviceIsPairedFirst)
{
    bluetooth->devices = {{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Drukarka")}};
    pairing->paired = false;
    ASSERT_TRUE(connect());
    ASSERT_GE(main.size(), 4);
    EXPECT_EQ(main[1], QStringLiteral("Bluetooth: Pairing... [Drukarka]"));
    EXPECT_EQ(main[2], QStringLiteral("Bluetooth: Success!"));
    EXPECT_TRUE(main[3].startsWith(QStringLiteral("Bluetooth: Service(SPP/")));
}

TEST_F(FiscalFrontBluetooth, AFailedPairingEndsTheConnect)
{
    bluetooth->devices = {{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Drukarka")}};
    pairing->paired = false;
    pairing->pairingWorks = false;
    EXPECT_FALSE(connect());
    EXPECT_EQ(front.LastErrorStr(), QStringLiteral("Bluetooth: Fail!"));
    const QStringList expected = {QStringLiteral("Bluetooth: Nawiązywanie połączenia... [Drukarka]"),
                                  QStringLiteral("Bluetooth: Pairing... [Drukarka]"),
                                  QStringLiteral("Bluetooth: Fail!")};
    EXPECT_EQ(main, expected);
    EXPECT_EQ(front.Printer(), nullptr);
}

TEST_F(FiscalFrontBluetooth, AServiceListErrorIsLoggedAndTheConnectGoesOn)
{
    bluetooth->devices = {{QStringLiteral("00:11:22:33:44:55"), QStringLiteral("Drukarka")}};
    pairing->servicesFail = QStringLiteral("Host is down");
    ASSERT_TRUE(connect());
    EXPECT_EQ(main[1], QStringLiteral("Bluetooth: Error! Host is down"));
    EXPECT_EQ(front.BluetoothSocket(), nullptr);
}

// ---- Keep-alive ---------------------------------------------------------------------------------

TEST_F(FiscalFront, TheKeepAlivePingsAfterPingIntervalTicksWithoutTraffic)
{
    connectScripted();
    for (int i = 0; i < 4; ++i)
        front.KeepAliveTick();
    EXPECT_EQ(printer->pings, 0);  // PingInterval 0: no keep-alive

    front.setPingInterval(3);
    for (int i = 0; i < 4; ++i)
        front.KeepAliveTick();
    EXPECT_EQ(printer->pings, 2);  // at once (PingStep was 0), then after three ticks
    EXPECT_EQ(printer->PingStep(), 3);

    printer->pingFails = QStringLiteral("Zerwane połączenie");
    printer->SetPingStep(1);
    EXPECT_NO_THROW(front.KeepAliveTick());
    EXPECT_EQ(main.last(), QStringLiteral("Error: Zerwane połączenie"));
    EXPECT_EQ(printer->PingStep(), 3);
}

// The timer needs the application's event loop on the main thread.
class FiscalFrontTimer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance())
            sApp = new QCoreApplication(sArgc, sArgv);
    }
    static void TearDownTestSuite()
    {
        delete sApp;
        sApp = nullptr;
    }

    // Pumps the main thread's events until done says so or timeoutMs pass.
    static bool pumpUntil(const std::function<bool()> &done, int timeoutMs)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!done() && std::chrono::steady_clock::now() < end) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return done();
    }

    static inline QCoreApplication *sApp = nullptr;
    static inline int sArgc = 1;
    static inline char sName[] = "devices_tests";
    static inline char *sArgv[] = {sName, nullptr};
};

// With its owner's serving step (as the service gives it) a device front's wait serves each
// event as it comes through that step, and never pumps on a period: an event posted during the
// wait is served inside it, and the pump that does not wait is never run.
template <class TFront>
void expectAWaitServedThroughTheOwnersStep()
{
    TFront front;
    int pumps = 0;
    int served = 0;
    bool serving = false;
    bool timerServedInStep = false;
    front.setProcEvent([&pumps] { ++pumps; });
    front.setWaitEvent([&] {
        ++served;
        serving = true;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        serving = false;
    });
    QTimer::singleShot(0, [&] { timerServedInStep = serving; });
    front.Wait(250);
    EXPECT_EQ(pumps, 0);
    EXPECT_GE(served, 1);
    EXPECT_TRUE(timerServedInStep);
}

TEST_F(FiscalFrontTimer, AWaitServesEventsAsTheyComeThroughTheOwnersServingStep)
{
    {
        SCOPED_TRACE("fiscal printer");
        expectAWaitServedThroughTheOwnersStep<TZulFiscalPrinter>();
    }
    {
        SCOPED_TRACE("payment terminal");
        expectAWaitServedThroughTheOwnersStep<TZulPaymentTerminal>();
    }
}

// A device timer with nothing to do stays still; started or stopped from any thread.
TEST_F(FiscalFrontTimer, ADeviceTimerTicksOnlyWhileActive)
{
    std::atomic<int> ticks = 0;
    ZulMainThreadTimer timer(5, [&ticks] { ++ticks; }, false);
    EXPECT_FALSE(pumpUntil([&] { return ticks > 0; }, 100));

    std::thread([&] { timer.setActive(true); }).join();
    ASSERT_TRUE(pumpUntil([&] { return ticks > 1; }, 5000));

    std::thread([&] { timer.setActive(false); }).join();
    QCoreApplication::processEvents();
    const int stopped = ticks;
    EXPECT_FALSE(pumpUntil([&] { return ticks > stopped; }, 100));
}

TEST_F(FiscalFrontTimer, AFrontMadeOnAWorkerThreadPingsOnTheMainThread)
{
    std::unique_ptr<TZulFiscalPrinter> front;
    std::atomic<bool> made = false;
    std::thread worker([&] {
        front = std::make_unique<TZulFiscalPrinter>();
        made = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return made.load(); }, 5000));
    worker.join();

    ScriptedPrinter *printer = nullptr;
    front->setDriverFactory([&printer](TZulFiscalPrinter *owner, const TZulFiscalDriverChoice &lChoice) {
        auto driver = std::make_unique<ScriptedPrinter>(owner, lChoice.Protocol);
        printer = driver.get();
        return driver;
    });
    ASSERT_TRUE(front->Connect(QStringLiteral("posnet"), QStringLiteral("COM1"), QString(), 0, QString(), false, false,
                               false));
    // Set on a worker thread, as the service does when it reads its settings.
    std::thread([&] { front->setPingInterval(1); }).join();
    ASSERT_TRUE(pumpUntil([&] { return printer->pings > 0; }, 5000));
    EXPECT_EQ(printer->pingThread, std::this_thread::get_id());

    // Freed on another thread: the timer goes with the main thread's next events.
    std::thread([&] { front.reset(); }).join();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
