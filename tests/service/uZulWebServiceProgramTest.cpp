// The running program and the maker's web service: a loopback HTTP peer named by the program
// definition stands in for the service. The program checks in at start and carries out the
// reply's actions on its main thread: a settings change followed by a reload and a restart
// of the channels moves the TCP server to a new port, the printer list is rebuilt while the
// document pool prints, an action word in capitals does nothing, and a script runs.
#include "tests/framework/ZulHttpTestPeer.h"
#include "tests/service/ZulRunningService.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using zultest::RunningService;
using zultest::posnetOn;
using zultest::receipt;

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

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
    const quint16 oldPort = freePort();
    const quint16 newPort = freePort();
    RunningService service(posnetOn(printer) + "[Settings]\r\nTCPServer=1\r\nTCPServerPort=" +
                           QByteArray::number(oldPort) + "\r\n");
    constexpr int kJobs = 8;
    for (int i = 0; i < kJobs; ++i)
        service.drop(QStringLiteral("w%1.xml").arg(i), receipt(QStringLiteral("W%1").arg(i), QStringLiteral("Chleb")));

    ZulTest::HttpPeer web;
    web.handler = [&](const ZulTest::HttpPeer::Request &) {
        // The printer list is rebuilt while the document pool prints.
        zultest::serveEventsUntil([&] { return !printer.journal().filter("trline").isEmpty(); }, 2500);
        ZulTest::HttpPeer::Reply reply;
        reply.headers = "Content-Type: text/xml; charset=utf-8\r\n";
        reply.body = "<root><result>1</result>"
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
    ASSERT_TRUE(web.listen());
    service.tree().write(QStringLiteral("bin/zulprinter.xml"),
                         "<root><program><title>zulPrinter</title><dir>zulPrinter</dir><version>1.0</version>"
                         "<webapi>" + web.url() + "/api/</webapi></program></root>");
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
    const QString config = service.tree().read(service.tree().configFile());
    EXPECT_TRUE(config.contains(QStringLiteral("TCPServerPort=%1").arg(newPort))) << qPrintable(config);
    EXPECT_FALSE(config.contains(QStringLiteral("x.dat"))) << qPrintable(config);
    EXPECT_TRUE(service.mainLog().contains(QStringLiteral("[Settings] DatabaseURL nie może być zmienione zdalnie")));
    service.stop();
}

} // namespace
