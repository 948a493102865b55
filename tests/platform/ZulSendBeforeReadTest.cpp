// What waits in a TCP socket's buffer is sent before the socket is read again, and the peer's
// end of input leaves the socket open: a peer that closed its sending side still gets what
// was written and the answers to what it sent before, and a peer that reset the connection
// leaves the socket aborted, nothing else.
#include "platform/ZulSendBeforeRead.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

#include <sys/socket.h>

namespace {

// Takes one connection.
class Server : public QTcpServer
{
public:
    std::unique_ptr<QTcpSocket> Taken;

protected:
    void incomingConnection(qintptr lDescriptor) override
    {
        Taken = std::make_unique<QTcpSocket>();
        Taken->setSocketDescriptor(lDescriptor);
    }
};

// A connection on loopback: the writing end taken by a server, and its peer; on a Qt
// application, which the sockets' notifiers need.
class SocketPair
{
public:
    SocketPair() : fApplication(QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(fArgc, fArgv))
    {
        fServer.listen(QHostAddress::LocalHost);
        fPeer.connectToHost(QHostAddress::LocalHost, fServer.serverPort());
        fServer.waitForNewConnection(5000);
        fPeer.waitForConnected(5000);
    }

    QTcpSocket &writer() { return *fServer.Taken; }
    QTcpSocket &peer() { return fPeer; }

private:
    int fArgc = 1;
    char fName[15] = "platform_tests";
    char *fArgv[2] = {fName, nullptr};
    std::unique_ptr<QCoreApplication> fApplication;
    Server fServer;
    QTcpSocket fPeer;
};

// Serves the writer's events until it is no longer connected, or five seconds passed.
void serveUntilClosed(QTcpSocket &lWriter)
{
    const QDeadlineTimer deadline(5000);
    while (lWriter.state() == QAbstractSocket::ConnectedState && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
}

} // namespace

TEST(SendBeforeReadTest, APeerThatClosedItsSendingSideGetsWhatWasWrittenBeforeItsEndWasSeen)
{
    SocketPair pair;
    ASSERT_TRUE(ZulSendBeforeRead(pair.writer(), [&] { pair.writer().disconnectFromHost(); }));
    // Answered as a server answers: into the socket's buffer, left for the loop to send.
    QObject::connect(&pair.writer(), &QIODevice::readyRead,
                     [&] { pair.writer().write("+OK#" + pair.writer().readAll() + "\r\n"); });
    pair.peer().write("HELLO");
    ASSERT_TRUE(pair.peer().waitForBytesWritten(5000));
    ASSERT_EQ(::shutdown(int(pair.peer().socketDescriptor()), SHUT_WR), 0);
    serveUntilClosed(pair.writer());
    EXPECT_EQ(pair.writer().state(), QAbstractSocket::UnconnectedState);
    // The peer, served on the same loop, has taken what came.
    EXPECT_EQ(pair.peer().readAll(), "+OK#HELLO\r\n");
}

// What the socket read before the peer's end is still there to be answered when the end is
// found, however much of it is left untaken; the end is told once.
TEST(SendBeforeReadTest, WhatCameBeforeThePeersEndIsAnsweredAfterIt)
{
    SocketPair pair;
    int ends = 0;
    ASSERT_TRUE(ZulSendBeforeRead(pair.writer(), [&] { ++ends; }));
    const QByteArray sent = QByteArray("DATE\r\n").repeated(20000);
    pair.peer().write(sent);
    ASSERT_TRUE(pair.peer().waitForBytesWritten(5000));
    ASSERT_EQ(::shutdown(int(pair.peer().socketDescriptor()), SHUT_WR), 0);
    QByteArray taken;
    const QDeadlineTimer deadline(20000);
    while (ends == 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        taken += pair.writer().read(100);  // a little at a time, as a busy server takes it
    }
    ASSERT_EQ(ends, 1);
    ASSERT_EQ(pair.writer().state(), QAbstractSocket::ConnectedState);
    taken += pair.writer().readAll();
    EXPECT_EQ(taken, sent);
    pair.writer().write("+OK#" + QByteArray::number(taken.size()) + "\r\n");
    pair.writer().disconnectFromHost();
    serveUntilClosed(pair.writer());
    EXPECT_EQ(ends, 1);
    const QByteArray answer = "+OK#120000\r\n";
    const QDeadlineTimer answered(5000);
    while (pair.peer().bytesAvailable() < answer.size() && !answered.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    EXPECT_EQ(pair.peer().readAll(), answer);
}

TEST(SendBeforeReadTest, APeerThatResetTheConnectionLeavesTheSocketAborted)
{
    SocketPair pair;
    ASSERT_TRUE(ZulSendBeforeRead(pair.writer(), [] {}));
    pair.writer().write("never taken");
    // Closed with no time to linger: the peer's system answers with a reset, and the send
    // before the next read fails.
    const linger none{1, 0};
    ASSERT_EQ(::setsockopt(int(pair.peer().socketDescriptor()), SOL_SOCKET, SO_LINGER, &none, sizeof none), 0);
    pair.peer().abort();
    serveUntilClosed(pair.writer());
    EXPECT_EQ(pair.writer().state(), QAbstractSocket::UnconnectedState);
    EXPECT_EQ(pair.writer().bytesToWrite(), 0);
}
