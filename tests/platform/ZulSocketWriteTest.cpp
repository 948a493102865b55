// Writing to a TCP socket on loopback past Qt's buffer: the bytes a peer reads are the bytes
// written, in order, however much the system would not take at once.
#include "platform/ZulSocketWrite.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Takes one connection on a socket of the kind asked for.
class Server : public QTcpServer
{
public:
    explicit Server(bool lEncrypted) : fEncrypted(lEncrypted) {}
    std::unique_ptr<QTcpSocket> Taken;

protected:
    void incomingConnection(qintptr lDescriptor) override
    {
        Taken = fEncrypted ? std::make_unique<QSslSocket>() : std::make_unique<QTcpSocket>();
        Taken->setSocketDescriptor(lDescriptor);
    }

private:
    bool fEncrypted;
};

// A connection on loopback: the writing end taken by a server, and its peer; on a Qt
// application, which the sockets' notifiers need.
class SocketPair
{
public:
    explicit SocketPair(bool lEncrypted = false)
        : fApplication(QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(fArgc, fArgv)),
          fServer(lEncrypted)
    {
        fServer.listen(QHostAddress::LocalHost);
        fPeer.connectToHost(QHostAddress::LocalHost, fServer.serverPort());
        fServer.waitForNewConnection(5000);
        fPeer.waitForConnected(5000);
    }

    QTcpSocket &writer() { return *fServer.Taken; }

    // What the peer reads until lSize bytes came, nothing more comes or ten seconds passed;
    // the writer's buffer is emptied meanwhile.
    QByteArray readAll(qsizetype lSize)
    {
        QByteArray read;
        const QDeadlineTimer deadline(10000);
        while (read.size() < lSize && !deadline.hasExpired()) {
            writer().waitForBytesWritten(10);
            if (!fPeer.waitForReadyRead(100) && writer().bytesToWrite() == 0)
                break;
            read += fPeer.readAll();
        }
        return read;
    }

private:
    int fArgc = 1;
    char fName[15] = "platform_tests";
    char *fArgv[2] = {fName, nullptr};
    std::unique_ptr<QCoreApplication> fApplication;
    Server fServer;
    QTcpSocket fPeer;
};

} // namespace

TEST(SocketWriteTest, ThePeerReadsEveryByteInOrderThoughTheSystemTookOnlyPart)
{
    SocketPair pair;
    // Far more than the system holds for a peer that does not read: the rest waits in the
    // socket's buffer, and later writes after it.
    pair.writer().setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 64 * 1024);
    QByteArray written;
    for (int i = 0; i < 64; ++i) {
        const QByteArray piece = QByteArray(64 * 1024, char('a' + i % 26)) + QByteArray::number(i);
        ZulSocketWrite(pair.writer(), piece);
        written += piece;
    }
    EXPECT_GT(pair.writer().bytesToWrite(), 0);
    const QByteArray read = pair.readAll(written.size());
    EXPECT_EQ(read.size(), written.size());
    EXPECT_TRUE(read == written);
}

TEST(SocketWriteTest, OnlyAPlainSocketWithNothingWaitingIsWrittenStraight)
{
    struct Case
    {
        const char *name;
        bool encrypted;
        QByteArray waiting;  // in the socket's buffer before the write
        qint64 buffered;     // left in the socket's buffer after it
    };
    const Case cases[] = {
        {"plain", false, {}, 0},
        {"plain behind bytes waiting", false, "first ", 11},
        {"encrypted", true, {}, 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SocketPair pair(c.encrypted);
        pair.writer().write(c.waiting);
        ZulSocketWrite(pair.writer(), "hello");
        EXPECT_EQ(pair.writer().bytesToWrite(), c.buffered);
        EXPECT_EQ(pair.readAll(c.waiting.size() + 5), c.waiting + "hello");
    }
}
