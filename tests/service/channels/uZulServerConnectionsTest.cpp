// The connections of a command server on a real loopback port.
#include "service/channels/uZulServerConnections.h"

#include <QDeadlineTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

class Connection : public TZulServerConnection
{
public:
    using TZulServerConnection::TZulServerConnection;

protected:
    qsizetype Buffered() const override { return 0; }
};

// An answer still waits in the socket's buffer, to go out when the loop next finds the socket
// writable, when the server is switched off: it goes before the connection is cut.
TEST(ZulServerConnections, ConnectionsClosedAllAtOnceStillGetWhatTheyWereAnswered)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(listener.waitForNewConnection(5000));
    ASSERT_TRUE(peer.waitForConnected(5000));
    QTcpSocket *socket = listener.nextPendingConnection();
    socket->setParent(nullptr);

    TZulServerConnections::TServer server;
    server.AnswerNext = [](TZulServerConnection &) { return false; };
    TZulServerConnections connections(server, 10000);
    connections.Add(std::make_shared<Connection>(socket));
    socket->write("+OK#answer\r\n");
    connections.CloseAll();

    QByteArray read;
    const QDeadlineTimer deadline(30000);
    while (read.size() < 12 && peer.waitForReadyRead(int(deadline.remainingTime())))
        read += peer.readAll();
    EXPECT_EQ(read, "+OK#answer\r\n");
}

} // namespace
