#include "service/uZulPrinter.h"

#include "tests/framework/ZulHttpTestPeer.h"
#include "tests/service/ZulServiceTestTree.h"

#include "framework/ZulApp.h"
#include "framework/script/ZulPascal.h"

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
        {"Result := Assigned(Main.FolderMonitor) or Assigned(Main.FTPMonitor) or Assigned(Main.IntegrationMonitor)",
         "False"},
        {"Result := I2S(Main.LastTerminalFormStatus) + ' ' + Main.LastTerminalFormStatusStr", "-6 Nieznana"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(runIn(pascal, QString::fromUtf8(c.code)).toStdString(), c.result) << c.code;
    EXPECT_TRUE(runIn(pascal, QStringLiteral("Result := Main.FolderMonitor.Folder")).startsWith("CodeRunError:"));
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
