// The running program and the maker's web service: a loopback HTTPS peer with a certificate
// authority of its own, both named by the program definition, stands in for the service. The
// program checks in at start and carries out the reply's actions on its main thread: a
// settings change followed by a reload and a restart of the channels moves the TCP server to
// a new port, the printer list is rebuilt while the document pool prints (every receipt
// printed once), an action word in capitals does nothing, a script runs, and of the files
// the reply saves only those of its own arrive. A service whose certificate that authority
// did not sign is never talked to.
#include "tests/framework/ZulHttpTestPeer.h"
#include "tests/ZulTestPorts.h"
#include "tests/service/ZulRunningService.h"

#include <QFile>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using zultest::RunningService;
using zultest::posnetOn;
using zultest::receipt;

QByteArray action(const char *lWord)
{
    return QByteArray("<command name=\"zulprinter\"><param name=\"name\">") + lWord + "</param></command>";
}

bool listensOn(quint16 lPort)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, lPort);
    return socket.waitForConnected(500);
}

TEST(WebServiceProgram, TheProgramChecksInAndCarriesOutTheReplysActionsOnItsMainThread)
{
    PosnetPeer printer;
    ASSERT_TRUE(printer.startTcp());
    const quint16 oldPort = zultest::ReservedPort();
    const quint16 newPort = zultest::ReservedPort();
    RunningService service(posnetOn(printer) + "[Settings]\r\nTCPServer=1\r\nTCPServerPort=" +
                           QByteArray::number(oldPort) + "\r\n");
    constexpr int kJobs = 8;
    for (int i = 0; i < kJobs; ++i)
        service.drop(QStringLiteral("w%1.xml").arg(i), receipt(QStringLiteral("W%1").arg(i), QStringLiteral("Chleb%1").arg(i)));

    ZulTest::TestCertificate authority;
    ASSERT_TRUE(authority.make());
    ZulTest::HttpPeer web;
    web.handler = [&](const ZulTest::HttpPeer::Request &) {
        // The printer list is rebuilt while the document pool prints.
        zultest::serveEventsUntil([&] { return !printer.journal().filter("trline").isEmpty(); }, 2500);
        ZulTest::HttpPeer::Reply reply;
        reply.headers = "Content-Type: text/xml; charset=utf-8\r\n";
        reply.body = "<root><result>1</result>"
                     "<save><file name=\"config.ini\"/><file name=\"database.dat\"/>[Settings]\r\n"
                     "DatabaseURL=sqlite:/tmp/x.dat\r\n</save>"
                     "<save><file name=\"{@pathdata}own.txt\"/>Plik serwisu</save>"
                     "<command name=\"config\"><param name=\"section\">Settings</param>"
                     "<param name=\"name\">TCPServerPort</param><param name=\"value\">" +
                     QByteArray::number(newPort) + "</param></command>"
                     "<command name=\"config\"><param name=\"section\">Settings</param>"
                     "<param name=\"name\">DatabaseURL</param><param name=\"value\">sqlite:/tmp/x.dat</param></command>" +
                     action("reloadsettings") + action("inittasks") + action("InitPrinters") + action("initprinters") +
                     "<command name=\"runpascal\"><param name=\"p1\">begin Main.LogPrinter('Skrypt serwisu'); end."
                     "</param></command></root>";
        return reply;
    };
    ASSERT_TRUE(web.listenTls(authority.cert(), authority.key()));
    ASSERT_TRUE(QFile::copy(authority.cert(), service.tree().path(QStringLiteral("bin/webca.pem"))));
    service.tree().write(QStringLiteral("bin/zulprinter.xml"),
                         "<root><program><title>zulPrinter</title><dir>zulPrinter</dir><version>1.0</version>"
                         "<webapi>" + web.url("https") + "/api/</webapi><webapicafile>webca.pem</webapicafile>"
                         "</program></root>");
    service.start();

    ASSERT_TRUE(zultest::serveEventsUntil([&] { return !web.requests().isEmpty(); }, zultest::kWaitMs));
    EXPECT_EQ(web.requests().first().target, "/api/ZulAPIv2/check");
    ASSERT_TRUE(zultest::serveEventsUntil([&] { return listensOn(newPort); }, zultest::kWaitMs))
        << qPrintable(service.mainLog());
    EXPECT_FALSE(listensOn(oldPort));
    ASSERT_TRUE(service.waitUntil([&] {
        for (int i = 0; i < kJobs; ++i)
            if (!service.settled(QStringLiteral("W%1").arg(i)))
                return false;
        return service.mainLog().contains(QStringLiteral("Skrypt serwisu"));
    })) << qPrintable(service.mainLog());
    const QStringList frames = zultest::receiptFrames(printer);
    EXPECT_EQ(frames.filter(QStringLiteral("trinit")).size(), kJobs) << qPrintable(frames.join('|'));
    EXPECT_EQ(frames.filter(QStringLiteral("trend")).size(), kJobs) << qPrintable(frames.join('|'));
    for (int i = 0; i < kJobs; ++i)
        EXPECT_EQ(frames.count(QStringLiteral("trline Chleb%1").arg(i)), 1) << i << qPrintable(frames.join('|'));
    const QString config = service.tree().read(service.tree().configFile());
    EXPECT_TRUE(config.contains(QStringLiteral("TCPServerPort=%1").arg(newPort))) << qPrintable(config);
    EXPECT_FALSE(config.contains(QStringLiteral("x.dat"))) << qPrintable(config);
    EXPECT_TRUE(service.mainLog().contains(QStringLiteral("[Settings] DatabaseURL nie może być zmienione zdalnie")));
    // Files of its own arrive; the settings file and the database are the program's.
    EXPECT_TRUE(service.tree().read(service.tree().dataFolder() + QStringLiteral("own.txt")).contains(u"Plik serwisu"));
    for (const char *kept : {"config.ini", "database.dat"})
        EXPECT_EQ(service.mainLog().count(QStringLiteral("plik %1 nie może być zapisany zdalnie")
                                              .arg(service.tree().dataFolder() + QLatin1String(kept))),
                  1)
            << kept;
    service.stop();
}

// The worker tries the addresses in order: the second one is asked only once the first, whose
// certificate the named authority did not sign, has failed without a request reaching it.
TEST(WebServiceProgram, AServiceWhoseCertificateTheNamedAuthorityDidNotSignIsNotTalkedTo)
{
    ZulTest::TestCertificate serverCertificate, otherAuthority;
    ASSERT_TRUE(serverCertificate.make());
    ASSERT_TRUE(otherAuthority.make());
    ZulTest::HttpPeer impostor, fallback;
    ASSERT_TRUE(impostor.listenTls(serverCertificate.cert(), serverCertificate.key()));
    ASSERT_TRUE(fallback.listen());
    fallback.handler = [](const ZulTest::HttpPeer::Request &) {
        return ZulTest::HttpPeer::Reply{200, "Content-Type: text/xml\r\n", "<root><result>1</result></root>", -1, false};
    };
    RunningService service(QByteArray{});
    service.tree().write(QStringLiteral("bin/zulprinter.xml"),
                         "<root><program><title>zulPrinter</title><dir>zulPrinter</dir><version>1.0</version>"
                         "<webapi>" + impostor.url("https") + "/api/</webapi><webapi>" + fallback.url() +
                         "/api/</webapi><webapicafile>" + otherAuthority.cert().toUtf8() +
                         "</webapicafile></program></root>");
    service.start();
    ASSERT_TRUE(zultest::serveEventsUntil([&] { return !fallback.requests().isEmpty(); }, zultest::kWaitMs))
        << qPrintable(service.mainLog());
    EXPECT_TRUE(impostor.requests().isEmpty());
    service.stop();
}

} // namespace

// A script the service asks for that never ends does not take the program with it: the
// command server answers while it runs, and an ordinary end (SIGTERM) stops it and ends the
// program, the stop logged.
TEST(WebServiceProgram, AServiceScriptThatNeverEndsLeavesTheProgramReachableAndEndable)
{
    const quint16 port = zultest::ReservedPort();
    RunningService service("[Settings]\r\nTCPServer=1\r\nTCPServerPort=" + QByteArray::number(port) + "\r\n");
    const QString started = service.tree().path(QStringLiteral("started.txt"));
    ZulTest::HttpPeer web;
    web.handler = [&](const ZulTest::HttpPeer::Request &) {
        ZulTest::HttpPeer::Reply reply;
        reply.headers = "Content-Type: text/xml; charset=utf-8\r\n";
        reply.body = "<root><result>1</result><command name=\"runpascal\"><param name=\"p1\">begin "
                     "TZulUtils.SaveTextToUTF8File('x', '" + started.toUtf8() + "'); while True do ; end."
                     "</param></command></root>";
        return reply;
    };
    ASSERT_TRUE(web.listen());
    service.tree().write(QStringLiteral("bin/zulprinter.xml"),
                         "<root><program><title>zulPrinter</title><dir>zulPrinter</dir><version>1.0</version>"
                         "<webapi>" + web.url() + "/api/</webapi></program></root>");
    service.start();
    ASSERT_TRUE(zultest::serveEventsUntil([&] { return QFileInfo::exists(started); }, zultest::kWaitMs))
        << qPrintable(service.mainLog());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(zultest::AskTcp(port, "DATE\r\n").startsWith("+OK#")) << i;
    service.stop();
    EXPECT_TRUE(service.errorOutput().contains(QStringLiteral("A script of the web service was stopped: the program is ending")));
}
