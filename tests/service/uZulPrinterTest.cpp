#include "service/uZulPrinter.h"

#include "tests/service/ZulServiceTestTree.h"

#include "framework/ZulApp.h"
#include "database/ZulDatabases.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "devices/fiscal/front/ZulFiscalPrinterUtils.h"
#include "devices/terminal/ZulPaymentTerminal.h"
#include "tests/peers/EServicePeer.h"
#include "service/channels/uFolderMonitor.h"
#include "devices/gprinter/uGPrinter.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSystemTrayIcon>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

namespace {

using zultest::ServiceTest;
using zultest::ServiceTree;
using zultest::kWaitMs;
using zultest::startProgram;
using zultest::waitForText;

const QByteArray kThreePrinters = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\n"
                                  "[FiscalPrinter2]\r\nProtocol=simulation\r\n"
                                  "[FiscalPrinter3]\r\nName=Kasa3\r\nProtocol=simulation\r\n"
                                  "[FiscalPrinter100]\r\nName=Sto\r\nProtocol=simulation\r\nDefault=1\r\n";

// ---- Start-up -----------------------------------------------------------------------------

TEST_F(ServiceTest, AFreshInstallGetsASimulatedPrinterAndTheFourJobTables)
{
    TQamFiscalPrinter &service = start();
    const QString config = fTree.read(fTree.configFile());
    EXPECT_TRUE(config.contains(QStringLiteral("[FiscalPrinter1]")));
    EXPECT_TRUE(config.contains(QStringLiteral("Protocol=simulation")));
    ASSERT_NE(service.DB(), nullptr);
    EXPECT_TRUE(QFileInfo::exists(fTree.dataFolder() + QStringLiteral("database.dat")));
    EXPECT_EQ(service.DB()->GetValueS(QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND "
                                                     "name IN ('zul_data', 'zul_receipts', 'zul_history', 'zul_trans')"),
                                      QString()),
              QStringLiteral("4"));
    EXPECT_EQ(fApp->PATH.REGISTRYKEY, QStringLiteral("Software\\Kivomar\\zulPrinter"));
}

TEST_F(ServiceTest, AJobLeftTakenByACrashIsMarkedInterruptedAtTheNextStart)
{
    start().DB()->ExecSQL(QStringLiteral("INSERT INTO zul_data (pstatus) VALUES (1)"));
    fApp.reset();
    TQamFiscalPrinter &service = start();
    EXPECT_EQ(service.DB()->GetValue(QStringLiteral("SELECT pstatus, perrorcode, perrorstr FROM zul_data"), QString(), 0),
              QStringLiteral("5"));
    EXPECT_EQ(service.DB()->GetValue(QStringLiteral("SELECT pstatus, perrorcode, perrorstr FROM zul_data"), QString(), 1),
              QStringLiteral("-498"));
    EXPECT_EQ(service.DB()->GetValue(QStringLiteral("SELECT pstatus, perrorcode, perrorstr FROM zul_data"), QString(), 2),
              QStringLiteral("Nie ukończono wydruku!"));
}

TEST_F(ServiceTest, ADatabaseThatCannotHoldTheTablesLeavesTheServiceRunningWithout)
{
    // A view where a job table belongs: the table can be neither made nor extended.
    TQamDatabase *db = start().DB();
    ASSERT_NE(db, nullptr);
    db->ExecSQLInline(QStringLiteral("DROP TABLE zul_history"));
    db->ExecSQLInline(QStringLiteral("CREATE VIEW zul_history AS SELECT 1 AS pid"));
    fApp.reset();
    testing::internal::CaptureStderr();
    TQamDatabase *restarted = start().DB();
    const QString errorOutput = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(restarted, nullptr);
    // The reason reaches the person starting it once, not once per output path.
    EXPECT_EQ(errorOutput.count(QStringLiteral("Baza danych zadań:")), 1) << qPrintable(errorOutput);
    EXPECT_EQ(errorOutput.count(QStringLiteral("program działa bez bazy danych zadań")), 1);
}

TEST_F(ServiceTest, ADatabaseFileThatCannotBeOpenedRefusesTheStart)
{
    fTree.write(QStringLiteral("bin/zulPrinter/data/database.dat"), QByteArray(4096, 'x'));
    fApp = std::make_unique<TZulApp>(ZulAppClassOf<TQamFiscalPrinter>(),
                                     fTree.programFolder() + QStringLiteral("zulprinter"), QStringList());
    EXPECT_FALSE(fApp->Initialized());
}

TEST_F(ServiceTest, TheStartBannerGoesToTheMainAndTheDeviceLog)
{
    TQamFiscalPrinter &service = start();
    TfHome home;
    fApp->RunGUI(&home);
    static_cast<void>(service);
    const QString mainLog = fTree.read(fTree.logFile("logsA-"));
    const QString deviceLog = fTree.read(fTree.logFile("logsB-"));
    EXPECT_TRUE(mainLog.contains(QStringLiteral(":    Program: zulPrinter v1.2\r\n"))) << qPrintable(mainLog);
    EXPECT_TRUE(mainLog.contains(QStringLiteral(": ") + QString(61, QLatin1Char('-')) + QStringLiteral("\r\n")));
    EXPECT_TRUE(deviceLog.contains(QStringLiteral(":    Program: zulPrinter v1.2\r\n"))) << qPrintable(deviceLog);
    EXPECT_TRUE(deviceLog.contains(QStringLiteral(": ") + QString(76, QLatin1Char('-')) + QStringLiteral("\r\n")));
}

// The maker's web service is called only at an address the definition names; without one
// the main log says so once at the start.
TEST_F(ServiceTest, TheMainLogSaysOnceThatNoWebServiceAddressIsSet)
{
    const QString line = QStringLiteral(": Info: Nie ustawiono adresu usługi sieciowej producenta (webapi w "
                                        "program.xml): program się z nią nie łączy\r\n");
    const struct Case
    {
        const char *what;
        QByteArray webapi;
        int lines;
    } cases[] = {
        {"none named", "", 1},
        {"the placeholder", "<webapi>https://ws.zulprinter.invalid/api/</webapi>", 1},
        {"an address", "<webapi>http://127.0.0.1:9/api/</webapi>", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fApp.reset();
        QFile::remove(fTree.logFile("logsA-"));
        fTree.write(QStringLiteral("bin/program.xml"),
                    "<root><program><title>zulPrinter</title><dir>zulPrinter</dir><version>1.2</version>" + c.webapi +
                        "</program><forms><form name=\"@Main\"/></forms></root>");
        start();
        TfHome home;
        fApp->RunGUI(&home);
        EXPECT_EQ(fTree.read(fTree.logFile("logsA-")).count(line), c.lines);
    }
}

TEST_F(ServiceTest, TheWindowSizeSavedAtCloseIsRestoredAtTheNextStart)
{
    start();
    {
        TfHome home;
        fApp->RunGUI(&home);
        home.resize(700, 500);
        fApp->CloseRun();
    }
    fApp.reset();
    start();
    TfHome home;
    fApp->RunGUI(&home);
    EXPECT_EQ(home.width(), 700);
    EXPECT_EQ(home.height(), 500);
}

// The switch "min" sends the shown home window to its tray icon once the loop runs; the icon
// shows where there is a tray to show it in.
TEST_F(ServiceTest, TheSwitchMinSendsTheHomeWindowToTheTray)
{
    for (const bool minimized : {false, true}) {
        SCOPED_TRACE(minimized);
        start(minimized ? QStringList{QStringLiteral("/min")} : QStringList{});
        QSystemTrayIcon tray;
        fApp->setTrayIcon(&tray, true);
        TfHome home;
        fApp->RunGUI(&home);
        home.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(home.isVisible(), !minimized);
        EXPECT_EQ(tray.isVisible(), minimized && QSystemTrayIcon::isSystemTrayAvailable());
        fApp.reset();
    }
}

// A Bluetooth service that records the discoveries asked of it; none can start.
class RecordingBluetooth : public ZulBluetoothService
{
public:
    bool startDiscovery(int timeoutMs) override
    {
        discoveries.push_back(timeoutMs);
        return false;
    }
    QString errorString() const override { return QStringLiteral("brak adaptera"); }
    QList<ZulBluetoothDeviceInfo> discoveredDevices() const override { return {}; }
    void setFinishedHandler(std::function<void()>) override {}

    std::vector<int> discoveries;
};

TEST_F(ServiceTest, TheStartLooksForBluetoothDevicesOnlyForAPrinterReachedOverBluetooth)
{
    const auto bluetooth = std::make_shared<RecordingBluetooth>();
    TZulFiscalPrinterUtils::SetBluetoothService(bluetooth);
    const auto noBluetooth = qScopeGuard([] { TZulFiscalPrinterUtils::SetBluetoothService(nullptr); });
    struct Case
    {
        const char *what;
        QByteArray printers;  // empty: a fresh install's simulated printer
        std::vector<int> discoveries;
    };
    const Case cases[] = {
        {"fresh install", {}, {}},
        {"serial and TCP",
         "[FiscalPrinter1]\r\nName=a\r\nProtocol=posnet\r\nPort=/dev/ttyS0\r\n"
         "[FiscalPrinter2]\r\nName=b\r\nProtocol=posnet\r\nIP=127.0.0.1\r\nIPPort=6666\r\n",
         {}},
        {"Bluetooth",
         "[FiscalPrinter1]\r\nName=a\r\nProtocol=simulation\r\n"
         "[FiscalPrinter2]\r\nName=bt\r\nProtocol=posnet\r\nPort=@00-11-22-33-44-55/Kasa\r\n",
         {5000}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (!c.printers.isEmpty())
            fTree.writeConfig(c.printers);
        bluetooth->discoveries.clear();
        start();
        EXPECT_EQ(bluetooth->discoveries, c.discoveries);
        fApp.reset();
    }
}

// ---- Devices ------------------------------------------------------------------------------

TEST_F(ServiceTest, DevicesComeUpAtTheFourthTickFromTheNumberedSections)
{
    fTree.writeConfig(kThreePrinters);
    TQamFiscalPrinter &service = start();
    tick(service, 1, 3);
    EXPECT_EQ(service.Printers().Count(), 0);
    tick(service, 4, 4);
    ASSERT_EQ(service.Printers().Count(), 2);
    EXPECT_EQ(service.Printers().Name(0), QStringLiteral("kasa1"));
    EXPECT_EQ(service.Printers().Name(1), QStringLiteral("Kasa3"));
    EXPECT_EQ(service.getActualPrinterName(), QStringLiteral("kasa1"));
    EXPECT_TRUE(service.Printer()->Connected());
    EXPECT_TRUE(fTree.read(fTree.logFile("logsA-")).contains(QStringLiteral("Fiskal: Nawiązywanie połączenia...")));
}

// Storing the run counter waits for the disk: the start counts its run after the devices
// and servers came up, not before.
TEST_F(ServiceTest, TheStartCountsItsRunOnceTheDevicesAreUp)
{
    fTree.writeConfig(kThreePrinters);
    TQamFiscalPrinter &service = start();
    tick(service, 1, 3);
    EXPECT_FALSE(fTree.read(fTree.configFile()).contains(QStringLiteral("Run=")));
    tick(service, 4, 4);
    EXPECT_TRUE(fTree.read(fTree.configFile()).contains(QStringLiteral("[Settings]\r\nRun=1\r\n")));
    tick(service, 5, 8);
    EXPECT_TRUE(fTree.read(fTree.configFile()).contains(QStringLiteral("Run=1\r\n"))) << "counted once";
}

// The first start's entry for the start at logon is the program's one entry: scripts see it
// and switch it off.
TEST_F(ServiceTest, TheFirstStartWritesTheAutostartEntryScriptsSwitchOff)
{
    TQamFiscalPrinter &service = start();
    tick(service, 1, 4);
    const QDir autostart(fTree.path(QStringLiteral("xdg/config/autostart")));
    ASSERT_EQ(autostart.entryList(QDir::Files), QStringList{QStringLiteral("zulPrinter.desktop")});
    EXPECT_TRUE(fTree.read(autostart.filePath(QStringLiteral("zulPrinter.desktop"))).contains(QStringLiteral("\"/min\"")));
    EXPECT_TRUE(fApp->isAutoStart());
    fApp->setAutoStart(false, QString());
    EXPECT_TRUE(autostart.entryList(QDir::Files).isEmpty());
}

TEST_F(ServiceTest, TheFirstDefaultSectionChoosesTheCurrentPrinter)
{
    fTree.writeConfig("[FiscalPrinter1]\r\nName=a\r\nProtocol=simulation\r\n"
                      "[FiscalPrinter2]\r\nName=b\r\nProtocol=simulation\r\nDefault=1\r\n"
                      "[FiscalPrinter3]\r\nName=c\r\nProtocol=simulation\r\nDefault=1\r\n");
    TQamFiscalPrinter &service = start();
    ASSERT_TRUE(service.InitPrinters());
    EXPECT_EQ(service.getActualPrinterName(), QStringLiteral("b"));
}

TEST_F(ServiceTest, ThePrinterLookupTrimsIgnoresCaseAndFallsBackOnlyWithTheAtSign)
{
    fTree.writeConfig(kThreePrinters);
    TQamFiscalPrinter &service = start();
    ASSERT_TRUE(service.InitPrinters());
    const struct Case
    {
        const char *name;
        int32_t expected;  // list index; -1 none
    } cases[] = {
        {" KASA3 ", 1}, {"kasa1", 0}, {"@kasa3", 1}, {"@", 0}, {"@nobody", 0}, {"nobody", -1}, {"Sto", -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service.FindPrinter(QString::fromUtf8(c.name)), service.Printers().Item(c.expected));
    }
}

TEST_F(ServiceTest, AFrontHeldElsewhereOutlivesARebuildAndStaysUsable)
{
    fTree.writeConfig(kThreePrinters);
    TQamFiscalPrinter &service = start();
    ASSERT_TRUE(service.InitPrinters());
    const std::shared_ptr<TZulFiscalPrinter> held = service.FindPrinter(QStringLiteral("kasa1"));
    ASSERT_TRUE(service.InitPrinters());
    EXPECT_NE(service.FindPrinter(QStringLiteral("kasa1")), held);
    EXPECT_TRUE(held->Connected());
    EXPECT_TRUE(held->Beep());
}

// Runs lWork on a worker thread while the main thread pumps its events; true when it ended.
template <class Work>
bool runOnWorker(Work &&lWork)
{
    auto worker = std::async(std::launch::async, std::forward<Work>(lWork));
    QElapsedTimer clock;
    clock.start();
    while (worker.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && clock.elapsed() < kWaitMs)
        QCoreApplication::processEvents();
    return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

TEST_F(ServiceTest, ARebuildAskedForOnAWorkerThreadReplacesTheList)
{
    fTree.writeConfig(kThreePrinters);
    TQamFiscalPrinter &service = start();
    ASSERT_TRUE(service.InitPrinters());
    std::shared_ptr<TZulFiscalPrinter> held = service.Printer();
    bool rebuilt = false;
    ASSERT_TRUE(runOnWorker([&] {
        // The worker drops the last hold of an old front: it is freed on the main thread.
        held.reset();
        rebuilt = service.InitPrinters();
    }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(rebuilt);
    EXPECT_EQ(service.Printers().Count(), 2);
}

TEST_F(ServiceTest, TerminalsOfTheSettingsAreBroughtUpOnTheTestTerminalAndFoundByName)
{
    EServicePeer peer;
    ASSERT_TRUE(peer.startTcp());
    fTree.writeConfig("[PaymentTerminal1]\r\nName=pinpad\r\nProtocol=eService\r\nIP=127.0.0.1\r\nIPPort="
                      + QByteArray::number(peer.port())
                      + "\r\n[PaymentTerminal3]\r\nName=Zapasowy\r\nProtocol=posnet\r\nDefault=1\r\n");
    TQamFiscalPrinter &service = start();
    ASSERT_TRUE(service.InitTerminals());
    const std::shared_ptr<TZulPaymentTerminal> pinpad = service.FindTerminal(QStringLiteral(" PINPAD "));
    ASSERT_NE(pinpad, nullptr);
    EXPECT_TRUE(pinpad->Connected());
    EXPECT_EQ(pinpad->Terminal()->TerminalInfo(), QStringLiteral("eService TEST 1.0"));
    // The unknown protocol's terminal stays listed, unconnected, and is the default one.
    EXPECT_EQ(service.Terminal(), service.FindTerminal(QStringLiteral("zapasowy")));
    EXPECT_FALSE(service.Terminal()->Connected());
    EXPECT_EQ(service.FindTerminal(QStringLiteral("nobody")), nullptr);
    EXPECT_TRUE(fTree.read(fTree.logFile("logsA-")).contains(QStringLiteral("Terminal: Nawiązano połączenie z 127.0.0.1:")));
    EXPECT_TRUE(fTree.read(fTree.logFile("logsTerm-")).contains(QStringLiteral("<- STX 20 FS 1")));
    service.DisconnectAll();
    ASSERT_TRUE(peer.waitForFrames(3, std::chrono::seconds(5)));
    EXPECT_EQ(peer.journal().last().fields, QStringList{QStringLiteral("EOT")});
}

// Each named "GPrinter" section is a page printer connected to the queue its "Port" names;
// the first "Default" one is current.
TEST_F(ServiceTest, PagePrintersAreBuiltFromTheirSectionsWithTheDefaultOneCurrent)
{
    fTree.writeConfig("[GPrinter1]\r\nName=biuro\r\nPort=Biuro_Laser\r\n"
                      "[GPrinter2]\r\nPort=BezNazwy\r\n"
                      "[GPrinter3]\r\nName=magazyn\r\nPort=Magazyn\r\nDefault=1\r\n"
                      "[GPrinter4]\r\nName=hala\r\nPort=Hala\r\nDefault=1\r\n");
    TQamFiscalPrinter &service = start();
    ASSERT_TRUE(service.InitGPrinters());
    ASSERT_EQ(service.GPrinters().Count(), 3);
    EXPECT_EQ(service.GPrinters().Name(1), QStringLiteral("magazyn"));
    ASSERT_TRUE(service.GPrinter());
    EXPECT_EQ(service.GPrinter()->LastCom(), QStringLiteral("Magazyn"));
    ASSERT_TRUE(service.FindGPrinter(QStringLiteral("BIURO")));
    EXPECT_EQ(service.FindGPrinter(QStringLiteral("BIURO"))->LastCom(), QStringLiteral("Biuro_Laser"));
    EXPECT_TRUE(service.FindGPrinter(QStringLiteral("BIURO"))->Connected());
    EXPECT_EQ(service.FindGPrinter(QStringLiteral("@brak")), service.GPrinter());
    EXPECT_FALSE(service.FindGPrinter(QStringLiteral("brak")));
    EXPECT_TRUE(service.InitGPrinter());
    const QString mainLog = fTree.read(fTree.logFile("logsA-"));
    EXPECT_TRUE(mainLog.contains(QStringLiteral("Drukarka: Nawiązano połączenie z Biuro_Laser"))) << qPrintable(mainLog);
    const QString deviceLog = fTree.read(fTree.logFile("logsB-"));
    EXPECT_TRUE(deviceLog.contains(QStringLiteral("Drukarka: Load settings from file [") + fTree.configFile() + "]"))
        << qPrintable(deviceLog);

    // A rebuild without sections leaves no page printer.
    fTree.writeConfig("[Settings]\r\n");
    ASSERT_TRUE(service.InitGPrinters());
    EXPECT_EQ(service.GPrinters().Count(), 0);
    EXPECT_FALSE(service.GPrinter());
    EXPECT_FALSE(service.InitGPrinter());
}

TEST_F(ServiceTest, ASectionPrintingTheBuyerLinesWarnsInTheMainLogAtEveryRebuild)
{
    fTree.writeConfig("[FiscalPrinter1]\r\nName=a\r\nProtocol=simulation\r\nPrintVATIDLine=1\r\n");
    TQamFiscalPrinter &service = start();
    ASSERT_TRUE(service.InitPrinters());
    ASSERT_TRUE(service.InitPrinters());
    const QString mainLog = fTree.read(fTree.logFile("logsA-"));
    EXPECT_EQ(mainLog.count(QStringLiteral(": ******************** UWAGA ********************\r\n")), 2);
    EXPECT_EQ(mainLog.count(QStringLiteral(": jest zgodny z obowiązującymi przepisami!\r\n")), 2);
}

// ---- Settings -----------------------------------------------------------------------------

TEST_F(ServiceTest, ReloadingTheSettingsReadsTheFileAndRebuildsTheDevicesOnlyWhenAsked)
{
    fTree.writeConfig(kThreePrinters);
    TQamFiscalPrinter &service = start();
    ASSERT_TRUE(service.InitPrinters());
    fTree.writeConfig("[Settings]\r\nFrequency=5\r\nAutoPing=1\r\n[FiscalPrinter7]\r\nName=nowa\r\nProtocol=simulation\r\n");
    EXPECT_TRUE(service.ReloadSettings(false));
    EXPECT_EQ(service.CONFIG().fFrequency, 5);
    EXPECT_EQ(service.Printers().Count(), 2);
    EXPECT_EQ(service.Printer()->PingInterval(), 30);
    EXPECT_TRUE(service.ReloadSettings(true));
    ASSERT_EQ(service.Printers().Count(), 1);
    EXPECT_EQ(service.getActualPrinterName(), QStringLiteral("nowa"));
}

// ---- Channels -----------------------------------------------------------------------------

// A channel's settings switch is written to a fresh install's file, read from it, overridden
// by its command-line switch and starts the channel, all from its one registry entry.
TEST_F(ServiceTest, TheFolderChannelIsWrittenReadAndStartedByItsSwitch)
{
    start();
    const QString fresh = fTree.read(fTree.configFile());
    for (const char *key : {"FolderMonitor", "FTPMonitor", "HTTPServer", "TCPServer", "XMLMonitor", "KVGateMonitor",
                            "AtomStoreMonitor"})
        EXPECT_TRUE(fresh.contains(QStringLiteral("\r\n%1=0\r\n").arg(QLatin1String(key)))) << key << qPrintable(fresh);
    fApp.reset();

    struct Case
    {
        QByteArray setting;
        QStringList arguments;
        bool on;
    };
    const Case cases[] = {
        {"FolderMonitor=1", {}, true},
        {"FolderMonitor=0", {}, false},
        {"FolderMonitor=0", {QStringLiteral("/foldermonitor"), QStringLiteral("1")}, true},
        {"FolderMonitor=1", {QStringLiteral("/foldermonitor"), QStringLiteral("0")}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setting.toStdString() + " " + c.arguments.join(QLatin1Char(' ')).toStdString());
        fTree.writeConfig("[Settings]\r\n" + c.setting + "\r\nFolderMonitorFolder=" + fTree.path("jobs").toUtf8() +
                          "\r\nFrequency=7\r\n");
        TQamFiscalPrinter &service = start(c.arguments);
        EXPECT_EQ(service.Channel(QStringLiteral("FolderMonitor")), nullptr);
        tick(service, 1, 4);
        IZulChannel *channel = service.Channel(QStringLiteral("FolderMonitor"));
        ASSERT_NE(channel, nullptr);
        EXPECT_EQ(channel->Worker().Enabled(), c.on);
        EXPECT_EQ(channel->Worker().Interval(), 7);
        EXPECT_EQ(dynamic_cast<TFolderMonitor &>(*channel).Folder(), fTree.path("jobs"));
        fApp.reset();
    }
}

TEST_F(ServiceTest, EveryChannelIsPartOfThisBuildAndStartsByItsSwitch)
{
    fTree.writeConfig("[Settings]\r\nFTPMonitor=1\r\nHTTPServer=1\r\nHTTPServerPort=0\r\nTCPServer=1\r\nTCPServerPort=0\r\n"
                      "XMLMonitor=1\r\nKVGateMonitor=1\r\nAtomStoreMonitor=1\r\n");
    TQamFiscalPrinter &service = start();
    tick(service, 1, 4);
    EXPECT_FALSE(fTree.read(fTree.logFile("logsA-")).contains(QStringLiteral("Uwaga: kanał")));
    EXPECT_FALSE(service.Channel(QStringLiteral("FolderMonitor"))->Worker().Enabled());
    for (const char *name : {"TCPServer", "HTTPServer", "KVGateMonitor", "FTPMonitor", "XMLMonitor", "AtomStoreMonitor"})
        EXPECT_TRUE(service.Channel(QString::fromLatin1(name))->Worker().Enabled()) << name;

    // The shop channel has no command-line switch: the others are switched off for a run.
    fApp.reset();
    QStringList arguments;
    for (const char *name : {"/tcpserver", "/httpserver", "/ftpmonitor", "/xmlmonitor", "/kvgatemonitor"})
        arguments << QString::fromLatin1(name) << QStringLiteral("0");
    TQamFiscalPrinter &again = start(arguments);
    tick(again, 1, 4);
    for (const char *name : {"TCPServer", "HTTPServer", "KVGateMonitor", "FTPMonitor", "XMLMonitor"})
        EXPECT_FALSE(again.Channel(QString::fromLatin1(name))->Worker().Enabled()) << name;
    EXPECT_TRUE(again.Channel(QStringLiteral("AtomStoreMonitor"))->Worker().Enabled());
}

// ---- The tick -----------------------------------------------------------------------------

TEST_F(ServiceTest, TheTickDrivesThePoolsAndTheFormTimersOnTheirSchedule)
{
    TQamFiscalPrinter &service = start();
    std::vector<int32_t> pool, filePool, formTimers;
    int32_t now = 0;
    service.setTickWork({[&] { pool.push_back(now); }, [&] { filePool.push_back(now); },
                         [&] { formTimers.push_back(now); }});
    for (now = 1; now <= 130; ++now)
        service.RunTimer(now);
    EXPECT_EQ(pool.size(), 32u);
    EXPECT_EQ(pool.front(), 4);
    EXPECT_EQ(filePool.size(), 13u);
    EXPECT_EQ(filePool.front(), 10);
    EXPECT_EQ(formTimers, (std::vector<int32_t>{60, 120}));  // Frequency 15 seconds
}

TEST_F(ServiceTest, APausedPoolResumesAtTheNextMultipleOf250WithALogLine)
{
    TQamFiscalPrinter &service = start();
    tick(service, 1, 99);
    service.setDisablePool(true);
    tick(service, 100, 249);
    EXPECT_TRUE(service.DisablePool());
    tick(service, 250, 250);
    EXPECT_FALSE(service.DisablePool());
    EXPECT_TRUE(fTree.read(fTree.logFile("logsA-")).contains(QStringLiteral(": Info: Wznawiam przetwarzanie kolejki...\r\n")));
}

TEST_F(ServiceTest, UnderAutoDisconnectDevicesWaitAndIdlePrintersAreDisconnectedOnce)
{
    fTree.writeConfig("[Settings]\r\nAutoDisconnect=1\r\n" + kThreePrinters +
                      "[FiscalPrinter4]\r\nName=kasa4\r\nProtocol=simulation\r\n");
    TQamFiscalPrinter &service = start();
    tick(service, 1, 4);
    EXPECT_EQ(service.Printers().Count(), 0);
    ASSERT_TRUE(service.InitPrinters());
    ASSERT_EQ(service.Printers().Count(), 3);
    tick(service, 5, 63);
    EXPECT_TRUE(service.Printers().Item(2)->Connected());
    tick(service, 64, 200);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_FALSE(service.Printers().Item(i)->Connected()) << i;
    EXPECT_EQ(fTree.read(fTree.logFile("logsA-")).count(QStringLiteral("Info: Automatyczne rozłączenie drukarek...")), 1);
}

// ---- The program --------------------------------------------------------------------------

TEST(ServiceProgram, StartsOnTheSimulatedPrinterAndStopsInOrderOnSigterm)
{
    const ServiceTree tree;
    const auto program = startProgram(tree, {QStringLiteral("/logfile"), QStringLiteral("1"),
                                             QStringLiteral("/lowlogfile"), QStringLiteral("1")});
    ASSERT_TRUE(program->waitForStarted(kWaitMs)) << program->errorString().toStdString();
    EXPECT_TRUE(waitForText(tree, tree.logFile("logsA-"), QStringLiteral("Fiskal: Nawiązano połączenie")))
        << qPrintable(tree.read(tree.logFile("logsA-"))) << program->readAllStandardError().constData();
    EXPECT_TRUE(tree.read(tree.logFile("logsA-")).contains(QStringLiteral("Program: zulPrinter v")));
    EXPECT_TRUE(QFileInfo::exists(tree.dataFolder() + QStringLiteral("database.dat")));

    program->terminate();
    ASSERT_TRUE(program->waitForFinished(kWaitMs));
    EXPECT_EQ(program->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program->exitCode(), 0) << program->readAllStandardError().constData();
    const QString config = tree.read(tree.configFile());
    EXPECT_TRUE(config.contains(QStringLiteral("[Window]"))) << qPrintable(config);
    EXPECT_TRUE(config.contains(QStringLiteral("Width=")));
}

// The program says nothing on its error output about features nobody configured: no
// Bluetooth discovery without a Bluetooth printer, and a runtime folder of its own where
// the user has none.
TEST(ServiceProgram, AFreshInstallStartsQuietly)
{
    const ServiceTree tree;
    const auto program = startProgram(tree, {QStringLiteral("/logfile"), QStringLiteral("1")},
                                      {QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("DISPLAY"),
                                       QStringLiteral("WAYLAND_DISPLAY")});
    ASSERT_TRUE(program->waitForStarted(kWaitMs)) << program->errorString().toStdString();
    EXPECT_TRUE(waitForText(tree, tree.logFile("logsA-"), QStringLiteral("Fiskal: Nawiązano połączenie")))
        << qPrintable(tree.read(tree.logFile("logsA-")));
    program->terminate();
    ASSERT_TRUE(program->waitForFinished(kWaitMs));
    EXPECT_EQ(program->exitCode(), 0);
    const QString errors = QString::fromLocal8Bit(program->readAllStandardError());
    for (const char *noise : {"Bluetooth", "Bluez", "XDG_RUNTIME_DIR", "QStandardPaths"})
        EXPECT_FALSE(errors.contains(QLatin1String(noise), Qt::CaseInsensitive)) << noise << ": " << qPrintable(errors);
}

// With no window to show the main log and its file off, a terminal still shows why the
// program does not serve: the main log's lines go to standard error as in the file.
TEST(ServiceProgram, SaysOnStandardErrorWhyItsTcpServerDoesNotServe)
{
    const ServiceTree tree;
    QTcpServer taken;
    ASSERT_TRUE(taken.listen(QHostAddress::Any, 0));
    tree.writeConfig("[Settings]\r\nTCPServer=1\r\nTCPServerPort=" + QByteArray::number(taken.serverPort()) +
                     "\r\n[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\n");
    const auto program = startProgram(tree, {});
    ASSERT_TRUE(program->waitForStarted(kWaitMs)) << program->errorString().toStdString();
    QByteArray errors;
    QElapsedTimer clock;
    clock.start();
    while (!errors.contains("already in use\n") && clock.elapsed() < kWaitMs) {
        program->waitForReadyRead(100);
        errors += program->readAllStandardError();
    }
    program->terminate();
    ASSERT_TRUE(program->waitForFinished(kWaitMs));
    errors += program->readAllStandardError();
    const QString text = QString::fromUtf8(errors);
    static const QRegularExpression line(
        QStringLiteral("(^|\n)\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:  \\*\\*\\* TCPServer: Error: "
                       "The bound address is already in use\n"));
    EXPECT_TRUE(text.contains(line)) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral(": Fiskal: Nawiązano połączenie, protokół: ZulSimulate\n"))) << qPrintable(text);
    EXPECT_FALSE(QFileInfo::exists(tree.logFile("logsA-"))) << "the file switch is off";
}

} // namespace
