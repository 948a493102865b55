// The listening side of the command servers on a real loopback port: clients that connect all
// at once while the server is busy elsewhere wait in the system's queue, none is turned away.
#include "service/channels/uZulServerPort.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Far more than the 50 connections Qt would have the system keep waiting.
constexpr int kClients = 300;

TEST(ZulServerPort, ClientsConnectingTogetherWhileTheServerIsBusyAreAllTakenLater)
{
    QTcpServer server;
    int taken = 0;
    TZulServerPort port(server, QStringLiteral("TCPServer"), {[](const QString &) {}, [](const QString &) {}},
                        [&taken](qintptr) {
                            ++taken;
                            return false;
                        });
    port.Start(0);
    ASSERT_TRUE(server.isListening());

    // The server's event loop does not run meanwhile: every connection waits in the queue.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    int connected = 0;
    for (bool up = true; up && connected < kClients; connected += up ? 1 : 0) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, server.serverPort());
        up = clients.back()->waitForConnected(500);
    }
    ASSERT_EQ(connected, kClients);

    QElapsedTimer clock;
    clock.start();
    while (taken < kClients && clock.elapsed() < 5000)
        QCoreApplication::processEvents();
    EXPECT_EQ(taken, kClients);
}

} // namespace
