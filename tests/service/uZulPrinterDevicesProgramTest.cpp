// A fiscal printer that takes the connection and never answers, met by the running program at
// its start: the command server listens and answers while the printer's connect waits, and
// SIGTERM ends the program at once.
#include "tests/ZulTestDeviceEnds.h"
#include "tests/service/ZulRunningService.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

using zultest::RunningService;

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

} // namespace
