#include "service/uZulPrinter.h"

#include "tests/framework/ZulHttpTestPeer.h"
#include "tests/service/ZulServiceTestTree.h"

#include "framework/ZulApp.h"
#include "framework/ZulThread.h"
#include "framework/script/ZulPascal.h"
#include "service/channels/uTCPMonitor.h"
#include "service/uZulCardPayments.h"

#include <QPointer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using zultest::ServiceTest;

const QByteArray kTwoPrinters = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\n"
                                "[FiscalPrinter2]\r\nName=Kasa2\r\nProtocol=simulation\r\nDefault=1\r\n";

// The main block's result of lCode in an interpreter of the service; the failure text when it fails.
QString runIn(TZulPascal &lPascal, const QString &lCode)
{
    QString shown;
    TZulPascal::setMessageSink([&shown](TZulPascal::TMessageKind, const QString &lText) { shown = lText; });
    lPascal.setUsePrecompile(false);
    const bool ran = lPascal.LoadFromCode(lCode, QString()) && lPascal.CompileAndRun(true);
    TZulPascal::setMessageSink({});
    return ran ? lPascal.LastResult().toString() : shown;
}

} // namespace

TEST_F(ServiceTest, AScriptReachesTheServiceAsMainWithItsDevicesAndSettings)
{
    TQamFiscalPrinter &service = startOn(kTwoPrinters);
    TZulPascal pascal(fApp.get(), nullptr, service.DB(), &service);
    const struct
    {
        const char *code;
        const char *result;
    } cases[] = {
        {"Result := (Main is TQamFiscalPrinter) and (Main is TZulBaseApp) and (Home is TZulApp) and (DB is TQamDatabase)",
         "True"},
        {"Result := I2S(Main.Printers.Count) + ':' + Main.Printers.Names[0] + ':' + Main.getActualPrinterName"
         " + ':' + Main.Printers.CurrentName",
         "2:kasa1:Kasa2:Kasa2"},
        {"Result := (Main.Printers[1] is TZulFiscalPrinter) and (Main.FindPrinter('KASA1') is TZulFiscalPrinter)"
         " and not Assigned(Main.FindPrinter('none'))",
         "True"},
        {"Result := I2S(Main.CONFIG.fTCPPort) + ' ' + Main.CONFIG.fEmulatorProtocol", "7361 Posnet"},
        {"Main.CONFIG.fKVGateMonitorFreq := 25; Result := Main.CONFIG.fKVGateMonitorFreq", "25"},
        {"Result := I2S(Main.Terminals.Count) + I2S(Main.GPrinters.Count) + I2S(Main.Scanners.Count)"
         " + BoolToStr(Assigned(Main.Terminal), True)",
         "000False"},
        {"Result := APP.PATH.REGISTRYKEY", "Software\\Kivomar\\zulPrinter"},
        {"Result := (_PATHAPPDATA = _PATHAPPHOME) and (_PATHAPPHOME = APP.PATH.APPHOME) and (_PATHDATA = APP.PATH.DATA)"
         " and (_PATHAPP <> '')",
         "True"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runIn(pascal, QString::fromUtf8(c.code)).toStdString(), c.result) << c.code;
    EXPECT_EQ(service.CONFIG().fKVGateMonitorFreq, 25);
}

TEST_F(ServiceTest, AFilterInterpreterWithoutTheApplicationObjectSeesNoServiceClasses)
{
    TQamFiscalPrinter &service = start();
    TZulPascal filter(nullptr, nullptr, service.DB(), nullptr);
    EXPECT_EQ(runIn(filter, QStringLiteral("Result := (Main is TZulBaseApp) and (Home is TNullObject)")).toStdString(),
              "True");
    EXPECT_TRUE(runIn(filter, QStringLiteral("Result := Main is TQamFiscalPrinter")).startsWith("CodeCompileError:"));
}

// ---- Main's channels, commands and posts -------------------------------------------------------

TEST_F(ServiceTest, AScriptReadsTheOfferedChannelsAndNoMemberOfTheOthers)
{
    TQamFiscalPrinter &service = startOn(kTwoPrinters + "[Settings]\r\nTCPServer=1\r\nTCPServerPort=0\r\n");
    service.InitTasks();
    TZulPascal pascal(fApp.get(), nullptr, service.DB(), &service);
    const struct
    {
        const char *code;
        const char *result;
    } cases[] = {
        {"Result := (Main.TCPMonitor is TTCPMonitor) and Main.TCPMonitor.Enabled", "True"},
        {"Result := I2S(Main.TCPMonitor.ClientCount) + ':' + I2S(Main.TCPMonitor.ClientList.Count)", "0:0"},
        {"Main.TCPMonitor.Password := 'Nowe-7'; Result := Main.CONFIG.fTCPPassword + ' ' + Main.TCPMonitor.Password",
         "Nowe-7 Nowe-7"},
        // The channels exist, switched off, once the service has made them.
        {"Result := (Main.HTTPMonitor is THTTPMonitor) and not Main.HTTPMonitor.Enabled"
         " and (Main.XMLMonitor is TXMLMonitor) and (Main.KVGateMonitor is TKVGateMonitor)",
         "True"},
        {"Main.XMLMonitor.URL2 := 'http://sklep/x'; Main.XMLMonitor.AuthMethod := 1;"
         " Result := Main.XMLMonitor.URL2 + ' ' + I2S(Main.XMLMonitor.AuthMethod) + Main.XMLMonitor.URL1",
         "http://sklep/x 1"},
        // The channels whose members are not offered are there as objects once made.
        {"Result := Assigned(Main.FolderMonitor) and Assigned(Main.FTPMonitor) and Assigned(Main.IntegrationMonitor)",
         "True"},
        {"Result := Main.FolderMonitor.ClassName + ' ' + Main.FTPMonitor.ClassName + ' ' + Main.IntegrationMonitor.ClassName",
         "TFolderMonitor TFTPMonitor TIntegrationMonitor"},
        {"Result := I2S(Main.LastTerminalFormStatus) + ' ' + Main.LastTerminalFormStatusStr", "-6 Nieznana"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runIn(pascal, QString::fromUtf8(c.code)).toStdString(), c.result) << c.code;
    EXPECT_TRUE(runIn(pascal, QStringLiteral("Result := Main.FolderMonitor.Folder")).startsWith("CodeRunError:"));
    EXPECT_TRUE(runIn(pascal, QStringLiteral("Result := Main.FolderMonitor is TFolderMonitor")).startsWith("CodeCompileError:"));
}

TEST_F(ServiceTest, TheMemberlessChannelsAreNilUntilTheServiceMadeThem)
{
    TQamFiscalPrinter &service = start();
    TZulPascal pascal(fApp.get(), nullptr, service.DB(), &service);
    const QString code = QStringLiteral("Result := BoolToStr(Assigned(Main.FolderMonitor), True) + BoolToStr("
                                        "Assigned(Main.FTPMonitor), True) + BoolToStr(Assigned(Main.IntegrationMonitor), True)");
    EXPECT_EQ(runIn(pascal, code).toStdString(), "FalseFalseFalse");
    service.InitTasks();
    EXPECT_EQ(runIn(pascal, code).toStdString(), "TrueTrueTrue");
}

TEST_F(ServiceTest, ACommandAScriptRunsChoosesThePrinterForThatScriptOnly)
{
    TQamFiscalPrinter &service = startOn(kTwoPrinters);
    TZulPascal first(fApp.get(), nullptr, service.DB(), &service);
    TZulPascal second(fApp.get(), nullptr, service.DB(), &service);
    EXPECT_EQ(runIn(first, QStringLiteral("Result := Main.RunCmd('SETPRINTER#kasa1') + '|' + Main.RunCmd('PRINTER')")).toStdString(),
              "+OK|+OK#kasa1||ZulSimulate|:0");
    EXPECT_EQ(runIn(first, QStringLiteral("Result := Main.RunCmd('PRINTER')")).toStdString(), "+OK#kasa1||ZulSimulate|:0");
    EXPECT_EQ(runIn(second, QStringLiteral("Result := Main.RunCmd('PRINTER')")).toStdString(), "+OK#Kasa2||ZulSimulate|:0");
    EXPECT_EQ(service.getActualPrinterName().toStdString(), "Kasa2");
}

TEST_F(ServiceTest, PostXMLAnswersTheReplyOrAnErrorAndLogsNeitherTheValueNorCredentials)
{
    TQamFiscalPrinter &service = start();
    ZulTest::HttpPeer peer;
    peer.handler = [](const ZulTest::HttpPeer::Request &lRequest) {
        ZulTest::HttpPeer::Reply reply;
        reply.status = lRequest.target.startsWith("/missing") ? 404 : 200;
        reply.body = "<ok/>";
        return reply;
    };
    ASSERT_TRUE(peer.listen());
    const QString base = QStringLiteral("http://jan:Sekret9@127.0.0.1:%1").arg(peer.port());
    const auto post = [&](const QString &lPath) {
        return ZulTest::RunAside([&] {
            TZulPascal pascal(fApp.get(), nullptr, service.DB(), &service);
            return runIn(pascal, QStringLiteral("Result := Main.PostXML('%1%2', 'xml', '<doc>TAJNE</doc>')").arg(base, lPath));
        });
    };
    EXPECT_EQ(post(QStringLiteral("/post?token=T0K3N")), "<ok/>");
    ASSERT_EQ(peer.requests().size(), 1);
    const ZulTest::HttpPeer::Request sent = peer.requests().first();
    EXPECT_EQ(sent.method, "POST");
    EXPECT_EQ(sent.headers.value("user-agent"), "zulPrinter");
    EXPECT_TRUE(sent.headers.value("content-type").startsWith("multipart/form-data"));
    EXPECT_TRUE(sent.body.contains("name=\"xml\"\r\nContent-Type: text/plain; charset=utf-8\r\n"
                                   "Content-Transfer-Encoding: 8bit\r\n\r\n<doc>TAJNE</doc>\r\n"))
        << sent.body.constData();
    EXPECT_TRUE(post(QStringLiteral("/missing")).startsWith("#ERROR:"));

    const QString log = fTree.read(fTree.logFile("logsA-"));
    EXPECT_TRUE(log.contains(QStringLiteral("POST http://127.0.0.1:%1/post [xml]").arg(peer.port()))) << qPrintable(log);
    EXPECT_TRUE(log.contains(QStringLiteral("ERROR:"))) << qPrintable(log);
    for (const char *secret : {"TAJNE", "Sekret9", "T0K3N", "jan:"})
        EXPECT_FALSE(log.contains(QString::fromLatin1(secret))) << secret;
}

// ---- Main's authorised connections and the TCP server's answers --------------------------------

namespace {

// A client of the TCP server on the main thread, the server served while it waits.
class TcpClient
{
public:
    explicit TcpClient(uint16_t lPort) { fSocket.connectToHost(QHostAddress::LocalHost, lPort); }
    QByteArray exchange(const QByteArray &lRequest, qsizetype lAnswerBytes)
    {
        fSocket.write(lRequest);
        return read(lAnswerBytes);
    }
    QByteArray read(qsizetype lCount)
    {
        zultest::serveEventsUntil([&] { return fSocket.bytesAvailable() >= lCount; });
        return fSocket.read(lCount);
    }
    // The name the server gives this connection.
    QString name() const { return QStringLiteral("127.0.0.1:%1").arg(fSocket.localPort()); }
    QTcpSocket &socket() { return fSocket; }

private:
    QTcpSocket fSocket;
};

} // namespace

TEST_F(ServiceTest, AScriptSeesTheConnectionsEachPasswordAuthorisedAndAnswersOne)
{
    TQamFiscalPrinter &service =
        startOn(kTwoPrinters + "[Settings]\r\nTCPServer=1\r\nTCPServerPort=0\r\nTCPServerPass=tajne\r\n");
    service.InitTasks();
    auto *server = dynamic_cast<TTCPMonitor *>(service.Channel(QStringLiteral("TCPServer")));
    ASSERT_NE(server, nullptr);
    TcpClient cashier(server->ListeningPort()), office(server->ListeningPort()), stranger(server->ListeningPort());
    EXPECT_EQ(cashier.exchange("PASSWORD#tajne\r\n", 6), "\x01+OK\r\n");
    EXPECT_EQ(office.exchange("PASSWORDZUL#tajne\r\n", 6), "\x01+OK\r\n");
    EXPECT_EQ(stranger.exchange("PASSWORD#zle\r\n", 3), "\x01+E");
    zultest::serveEventsUntil([&] { return server->ClientCount() == 3; });

    TZulPascal pascal(fApp.get(), nullptr, service.DB(), &service);
    const auto run = [&](const QString &lCode) {
        return runIn(pascal, QString(lCode)
                                 .replace(QStringLiteral("$C"), cashier.name())
                                 .replace(QStringLiteral("$O"), office.name())
                                 .replace(QStringLiteral("$S"), stranger.name()))
            .toStdString();
    };
    EXPECT_EQ(run(QStringLiteral("Result := I2S(Main.AuthorizedList.Count) + Main.AuthorizedList.Strings[0] + ' '"
                                 " + I2S(Main.AuthorizedListMP.Count) + Main.AuthorizedListMP.Strings[0]")),
              QStringLiteral("1%1 1%2").arg(cashier.name(), office.name()).toStdString());
    EXPECT_EQ(run(QStringLiteral("Result := BoolToStr(Main.checkAuthorized('$C', 1), True) + BoolToStr(Main.checkAuthorized('$C', 0), True)"
                                 " + BoolToStr(Main.checkAuthorized('$O', 0), True) + BoolToStr(Main.checkAuthorized('$S', 1), True)")),
              "TrueFalseTrueFalse");

    // Marked and plain lines with CR and LF written out, the raw bytes unchanged, nobody for an unknown name.
    EXPECT_EQ(run(QStringLiteral("Result := BoolToStr(Main.TCPMonitor.ServerSendTXT('$O', 'A'#13#10'b', 0), True)"
                                 " + BoolToStr(Main.TCPMonitor.ServerSendTXT('$O', 'C', 1), True)"
                                 " + BoolToStr(Main.TCPMonitor.ServerSendTXT('$O', 'RAW', 255), True)"
                                 " + BoolToStr(Main.TCPMonitor.ServerSendTXT('127.0.0.1:1', 'x', 0), True)")),
              "TrueTrueTrueFalse");
    EXPECT_EQ(office.read(19), QByteArray("\x01" "A^13^^10^b\r\nC\r\nRAW"));
    EXPECT_EQ(cashier.socket().bytesAvailable(), 0);

    // A connection that closes leaves its list.
    cashier.socket().disconnectFromHost();
    zultest::serveEventsUntil([&] { return server->ClientCount() == 2; });
    EXPECT_EQ(run(QStringLiteral("Result := I2S(Main.AuthorizedList.Count) + BoolToStr(Main.checkAuthorized('$C', 1), True)"
                                 " + I2S(Main.AuthorizedListMP.Count)")),
              "0False1");
}

// ---- Assignable channels, their database, the card-payment dialog ------------------------------

TEST_F(ServiceTest, AChannelAScriptLetsGoEndsAndTheNextStartUpMakesANewOne)
{
    TQamFiscalPrinter &service = startOn(kTwoPrinters);
    service.InitTasks();
    QPointer<TZulThread> oldGate = &service.Channel(QStringLiteral("KVGateMonitor"))->Worker();
    TZulPascal pascal(fApp.get(), nullptr, service.DB(), &service);
    const struct
    {
        const char *code;
        const char *result;
    } cases[] = {
        {"Result := (Main.XMLMonitor.DB is TQamDatabase) and (Main.KVGateMonitor.DB is TQamDatabase)", "True"},
        {"Main.XMLMonitor := Main.XMLMonitor; Result := Assigned(Main.XMLMonitor)", "True"},
        {"Main.KVGateMonitor := nil; Result := Assigned(Main.KVGateMonitor) or not Assigned(Main.XMLMonitor)", "False"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runIn(pascal, QString::fromUtf8(c.code)).toStdString(), c.result) << c.code;
    EXPECT_TRUE(runIn(pascal, QStringLiteral("Main.XMLMonitor := Main.HTTPMonitor")).startsWith("CodeRunError:"));
    EXPECT_TRUE(zultest::serveEventsUntil([&] { return oldGate.isNull(); }));
    EXPECT_NE(service.Channel(QStringLiteral("XMLMonitor")), nullptr);

    service.InitTasks();
    EXPECT_EQ(runIn(pascal, QStringLiteral("Result := Assigned(Main.KVGateMonitor)")).toStdString(), "True");
}

namespace {

// A dialog timer that never ticks: the dialog stays as it opened.
class StillTimer : public IZulFormTimer
{
public:
    void start() override { fActive = true; }
    void stop() override { fActive = false; }
    bool isActive() const override { return fActive; }

private:
    bool fActive = false;
};

} // namespace

TEST_F(ServiceTest, AScriptReachesTheOpenCardDialogAndClosesItByLettingItGo)
{
    TQamFiscalPrinter &service = startOn(kTwoPrinters);
    service.CardPayments().setTimers([](int32_t, std::function<void()>) { return std::make_unique<StillTimer>(); });
    TZulPascal pascal(fApp.get(), nullptr, service.DB(), &service);
    EXPECT_EQ(runIn(pascal, QStringLiteral("Result := Assigned(Main.TerminalForm)")).toStdString(), "False");
    ASSERT_TRUE(service.CardPayments().showTerminalForm(nullptr, 12.5, false, false, QString(), 0));
    EXPECT_EQ(runIn(pascal, QStringLiteral("Main.TerminalForm := Main.TerminalForm;"
                                           " Result := (Main.TerminalForm is TForm) and (Main.LastTerminalFormStatus = -1)"))
                  .toStdString(),
              "True");
    EXPECT_EQ(runIn(pascal, QStringLiteral("Main.TerminalForm := nil;"
                                           " Result := BoolToStr(Assigned(Main.TerminalForm), True) + I2S(Main.LastTerminalFormStatus)"))
                  .toStdString(),
              "False-5");
    EXPECT_FALSE(service.CardPayments().FormOpen());
    // The status is the script's to set, as the payment commands then read it.
    EXPECT_EQ(runIn(pascal, QStringLiteral("Main.LastTerminalFormStatus := 7; Result := Main.LastTerminalFormStatusStr"))
                  .toStdString(),
              "Przerwano");
    EXPECT_EQ(service.CardPayments().LastTerminalFormStatus(), 7);
}
