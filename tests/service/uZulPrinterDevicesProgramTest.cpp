// Slow devices met by the running program: a fiscal printer that takes the connection and
// never answers, and one that never takes it. The command server answers meanwhile, the client
// that asked gets its answer when the connect ends, and SIGTERM ends the program at once.
#include "platform/ZulLinkTcp.h"
#include "tests/ZulTestDeviceEnds.h"
#include "tests/service/ZulRunningService.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using zultest::RunningService;

// A client of the command server that stays connected: lines out, answer lines in.
class Client
{
public:
    explicit Client(quint16 lPort)
    {
        fSocket.connectToHost(QHostAddress::LocalHost, lPort);
        fSocket.waitForConnected(zultest::kWaitMs);
    }
    void send(const QByteArray &lLine)
    {
        fSocket.write(lLine);
        fSocket.waitForBytesWritten(zultest::kWaitMs);
    }
    // The next answer line; empty when none came within lTimeoutMs.
    QByteArray answer(int lTimeoutMs = zultest::kLongWaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!fSocket.canReadLine() && clock.elapsed() < lTimeoutMs &&
               fSocket.waitForReadyRead(static_cast<int>(lTimeoutMs - clock.elapsed()))) {
        }
        return fSocket.readLine();
    }
    // Whether any answer came so far.
    bool answered()
    {
        fSocket.waitForReadyRead(0);
        return fSocket.bytesAvailable() > 0;
    }

private:
    QTcpSocket fSocket;
};

// The service's command server on lPort, its password "tajne".
QByteArray tcpServerOn(quint16 lPort)
{
    return "[Settings]\r\nTCPServer=1\r\nTCPServerPass=tajne\r\nTCPServerPort=" + QByteArray::number(lPort) + "\r\n";
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The Posnet driver waits 100 x 215 ms for the first answer over TCP: over 20 s held.
TEST(SlowDevicesProgram, AFiscalPrinterThatNeverAnswersHoldsNeitherTheServerNorTheEnd)
{
    const zultest::Listener silent;  // the system takes the connection; nobody ever answers
    ASSERT_NE(silent.port(), 0);
    const quint16 port = freePort();
    RunningService service("[FiscalPrinter1]\r\nName=posnet\r\nProtocol=posnet\r\nIP=127.0.0.1\r\nIPPort=" +
                           QByteArray::number(silent.port()) + "\r\n[Settings]\r\nTCPServer=1\r\nTCPServerPort=" +
                           QByteArray::number(port) + "\r\n");
    service.start();
    const QString connecting = QStringLiteral("Nawiązywanie połączenia...");
    const QString failed = QStringLiteral("Błąd połączenia");
    ASSERT_TRUE(service.waitUntil([&] { return service.mainLog().contains(connecting); })) << qPrintable(service.mainLog());

    EXPECT_TRUE(zultest::AskTcp(port, "DATE\r\n").startsWith("+OK#"));
    EXPECT_FALSE(service.mainLog().contains(failed)) << "answered while the printer's connect still waits";
    QElapsedTimer ending;
    ending.start();
    service.stop();
    EXPECT_LT(ending.elapsed(), 10000) << "the connect would have waited over 20 s";
}

// SETPRINTER chooses a printer whose address never takes the connection: the client that asked
// waits for the connect's end and gets its answer then, and another client's DATE is answered
// while the connect is still waiting.
TEST(SlowDevicesProgram, AConnectThatIsNeverTakenHoldsOnlyTheClientThatAskedForIt)
{
    // A listener with a backlog of 0 takes one connection; later attempts get no answer.
    const zultest::Listener full(0);
    ASSERT_NE(full.port(), 0);
    ZulLinkTcp fillers[8];
    for (ZulLinkTcp &filler : fillers) {
        if (!filler.open(QStringLiteral("127.0.0.1"), full.port(), 200))
            break;
    }
    const quint16 port = freePort();
    RunningService service("[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n"
                           "[FiscalPrinter2]\r\nName=cicha\r\nProtocol=posnet\r\nIP=127.0.0.1\r\nIPPort=" +
                           QByteArray::number(full.port()) + "\r\n" + tcpServerOn(port));
    service.start();
    ASSERT_TRUE(service.waitUntil([&] { return zultest::AskTcp(port, "DATE\r\n").startsWith("+OK#"); }));
    Client asking(port);
    asking.send("PASSWORD#tajne\r\n");
    ASSERT_EQ(asking.answer(), "\x01+OK\r\n");
    const QString connecting = QStringLiteral("[127.0.0.1:%1]").arg(full.port());
    const qsizetype connectsBefore = service.mainLog().count(connecting);
    asking.send("SETPRINTER#cicha\r\n");
    ASSERT_TRUE(service.waitUntil([&] { return service.mainLog().count(connecting) > connectsBefore; }))
        << qPrintable(service.mainLog());

    EXPECT_TRUE(zultest::AskTcp(port, "DATE\r\n").startsWith("+OK#"));
    EXPECT_FALSE(asking.answered()) << "answered while the printer's connect still waits";
    EXPECT_TRUE(asking.answer().startsWith("\x01+ERR#")) << qPrintable(service.mainLog());
}

} // namespace
