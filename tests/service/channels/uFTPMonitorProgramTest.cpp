// The FTP channel of the running program against a server that trickles a job file for ever:
// the command server answers meanwhile, and an ordinary end (SIGTERM) gives the transfer up
// and ends the program.
#include "tests/service/ZulRunningService.h"

#include "tests/peers/FtpPeer.h"
#include "tests/ZulTestPorts.h"
#include "tests/service/channels/ZulHttpTestClient.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include <gtest/gtest.h>

namespace {

using zultest::RunningService;

TEST(FTPMonitorProgram, AHungTransferHoldsNeitherTheCommandServerNorTheEnd)
{
    FtpPeer peer;
    ASSERT_TRUE(peer.start());
    FtpPeer::File endless;
    endless.trickle = true;
    peer.addFile(QStringLiteral("slow.xml"), endless);
    const quint16 port = zultest::ReservedPort();
    RunningService service("FTPMonitor=1\r\nFTPMonitorHost=127.0.0.1\r\nFTPMonitorPort=" +
                           QByteArray::number(peer.port()) +
                           "\r\nFTPMonitorLogin=u\r\nFTPMonitorPass=p\r\nFTPMonitorMode=1\r\n"
                           "TCPServer=1\r\nTCPServerPort=" + QByteArray::number(port) + "\r\n");
    service.start();
    QElapsedTimer clock;
    clock.start();
    while (!peer.sendingFile() && clock.elapsed() < zultest::kLongWaitMs)
        QThread::msleep(20);
    ASSERT_TRUE(peer.sendingFile()) << qPrintable(service.mainLog());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(zultest::AskTcp(port, "DATE\r\n").startsWith("+OK#")) << i;
    // The transfer would hold the end for ever: the program ends within the wait only when it
    // gives the transfer up.
    service.stop();
}

}  // namespace
