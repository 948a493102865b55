// The TCP command server in the running service on the simulated printer, driven from real
// sockets on loopback with the bytes written out here: the server's own answers, the
// interpreter's marked answers, each connection's own authorisation, raw printer frames,
// and clients that misbehave or come in numbers.
#include "tests/ZulTestPorts.h"
#include "tests/peers/PosnetPeer.h"
#include "database/ZulDatabases.h"
#include "database/ZulQamTable.h"
#include "tests/service/ZulRunningService.h"
#include "tests/service/ZulServiceTestTree.h"
#include "tests/service/channels/ZulOwnServer.h"
#include "framework/script/ZulPascal.h"
#include "service/channels/uTCPMonitor.h"
#include "service/commands/uZulCommandLine.h"
#include "service/uZulPrinter.h"
#include "platform/ZulProgramEnd.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

namespace {

using zultest::kWaitMs;
using zultest::serveEventsUntil;

const QByteArray kPrinter = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n";
const QByteArray kHello = "+OK#zulPrinter 1.2 (64bit) (SERVER)\r\n";
const QByteArray kRefused = "\x01+ERR#3#Brak autoryzacji do wykonywania komend (1)!\r\n";

// A client on the main thread: bytes out, bytes in, as they are on the wire.
class Client
{
public:
    explicit Client(uint16_t lPort) { fSocket.connectToHost(QHostAddress::LocalHost, lPort); }

    void send(const QByteArray &lBytes) { fSocket.write(lBytes); }
    // The next lCount bytes, or what came before the connection closed or the time ran out.
    // The next line, its CR LF included, or what came before the connection closed or the time
    // ran out.
    QByteArray readLine()
    {
        serveEventsUntil([&] {
            return fSocket.canReadLine() || fSocket.state() == QAbstractSocket::UnconnectedState;
        });
        return fSocket.readLine();
    }
    QByteArray read(qsizetype lCount)
    {
        serveEventsUntil([&] {
            return fSocket.bytesAvailable() >= lCount || fSocket.state() == QAbstractSocket::UnconnectedState;
        });
        return fSocket.read(lCount);
    }
    // Sends lRequest and reads as many bytes as lExpected has.
    QByteArray exchange(const QByteArray &lRequest, const QByteArray &lExpected)
    {
        send(lRequest);
        return read(lExpected.size());
    }
    bool closedByServer()
    {
        return serveEventsUntil([&] { return fSocket.state() == QAbstractSocket::UnconnectedState; });
    }
    QTcpSocket &socket() { return fSocket; }

private:
    QTcpSocket fSocket;
};

// A client on a thread of its own with blocking calls: everything it sent before, then
// lRequest, and the bytes it read until lAnswerSize came or the connection closed.
QByteArray blockingExchange(QTcpSocket &lSocket, const QByteArray &lRequest, qsizetype lAnswerSize)
{
    lSocket.write(lRequest);
    while (lSocket.bytesToWrite() > 0 && lSocket.waitForBytesWritten(kWaitMs)) {
    }
    QByteArray answer;
    while (answer.size() < lAnswerSize) {
        if (lSocket.bytesAvailable() == 0 && !lSocket.waitForReadyRead(kWaitMs))
            break;
        answer += lSocket.read(lAnswerSize - answer.size());
    }
    return answer;
}

// Sends lRequest and expects lExpected back, byte for byte.
void expectAnswer(Client &lClient, const QByteArray &lRequest, const QByteArray &lExpected)
{
    EXPECT_EQ(lClient.exchange(lRequest, lExpected), lExpected) << lRequest.toHex(' ').constData();
}

class TcpServer : public zultest::ServiceTest
{
protected:
    // The service with the TCP server on a port the system chooses, its clock fixed at
    // 2024-05-17 09:05:07.
    TTCPMonitor &startServer(const QByteArray &lSettings = "TCPServerPass=tajne\r\n", const QByteArray &lPrinters = kPrinter)
    {
        fTree.writeConfig("[Settings]\r\nTCPServer=1\r\nTCPServerPort=0\r\n" + lSettings + lPrinters);
        fService = &start();
        tick(*fService, 1, 4);
        auto *monitor = dynamic_cast<TTCPMonitor *>(fService->Channel(QStringLiteral("TCPServer")));
        EXPECT_NE(monitor, nullptr);
        monitor->setClock([] { return QDateTime(QDate(2024, 5, 17), QTime(9, 5, 7)); });
        fPort = monitor->ListeningPort();
        EXPECT_NE(fPort, 0);
        return *monitor;
    }

    // The service with a TCP server of the test's own beside it, on a port the system chooses,
    // whose lines other than the server's own go to lRunner in place of the interpreter.
    TTCPMonitor &startServerWith(TZulCommandLineRunner lRunner)
    {
        fTree.writeConfig("[Settings]\r\nTCPServerPass=tajne\r\n" + kPrinter);
        fService = &start();
        fOwnServer =
            std::make_unique<TTCPMonitor>(fService, zultest::ownServerHooks(*fService), std::move(lRunner), true);
        fOwnServer->setPort(0);
        fOwnServer->setEnabled(true);
        fPort = fOwnServer->ListeningPort();
        EXPECT_NE(fPort, 0);
        return *fOwnServer;
    }
    // The test's own server goes before the service its hooks reach.
    void TearDown() override
    {
        fOwnServer.reset();
        ServiceTest::TearDown();
    }

    TQamFiscalPrinter *fService = nullptr;
    std::unique_ptr<TTCPMonitor> fOwnServer;
    uint16_t fPort = 0;
};

TEST_F(TcpServer, AnswersItsOwnCommandsFramedAsTheRequestCame)
{
    startServer();
    struct Case
    {
        QByteArray Request;
        QByteArray Answer;
    };
    const Case cases[] = {
        {"\x01HELLO\r\n", "\x01" + kHello},
        {"HELLO\r\n", kHello},
        {"hello\n", kHello},
        {"#DATE\r\n", "+OK#2024-05-17\r\n"},
        {"date#x\r\n", "+OK#2024-05-17\r\n"},
        {"\x01TIME\r\n", "\x01+OK#09:05:07\r\n"},
        {"DATETIME\r\n", "+OK#2024-05-17 09:05:07\r\n"},
        {"\x01   \r\n", "\x01+ERR#1#Nierozponana komenda\r\n"},
        {"#\r\n", "\x01+ERR#1#Nierozponana komenda: \r\n"},
        {" HELLO\r\n", "\x01+FAIL:32\r\n" + kHello},
        {"\xFF\xFD\x01HELLO\r\n", kHello},
        {"%", "\x01+FAIL:37\r\n"},
        // CLIENTSCORE is always marked; its line breaks travel escaped.
        {"CLIENTSCORE\r\n", "\x01+OK#Clients:1^13^^10^127.0.0.1^13^^10^\r\n"},
    };
    for (const Case &c : cases) {
        Client client(fPort);
        expectAnswer(client, c.Request, c.Answer);
    }
}

TEST_F(TcpServer, QuitAnswersByeAndClosesTheConnection)
{
    startServer();
    for (const QByteArray &quit : {QByteArray("QUIT\r\n"), QByteArray("\x01" "exit\r\n"), QByteArray("#Q\r\n")}) {
        Client client(fPort);
        const QByteArray bye = quit.startsWith('\x01') ? "\x01+OK#BYE\r\n" : "+OK#BYE\r\n";
        expectAnswer(client, quit + "HELLO\r\n", bye);
        EXPECT_TRUE(client.closedByServer());
        EXPECT_EQ(client.read(100), QByteArray()) << "nothing after the goodbye";
    }
}

// Reading the settings anew switches the server off and on in the middle of the request
// that asked for it: that request still gets its answer, then its connection closes, and
// the server serves on.
TEST_F(TcpServer, ARequestThatReloadsTheSettingsIsAnsweredAndTheServerServesOn)
{
    TTCPMonitor &monitor = startServer("TCPServerPass=\r\n");
    Client client(fPort);
    expectAnswer(client, "RELOADCONFIG#TAK\r\n", "\x01+OK\r\n");
    EXPECT_TRUE(client.closedByServer());
    ASSERT_NE(monitor.ListeningPort(), 0);
    Client next(monitor.ListeningPort());
    expectAnswer(next, "HELLO\r\n", kHello);
}

TEST_F(TcpServer, InterpreterAnswersAreMarkedAndTheirLineBreaksTravelEscaped)
{
    startServer("TCPServerPass=\r\n");
    Client client(fPort);
    // A line break comes in as "^13^^10^", reaches the command as CR LF and goes back out
    // escaped again, the answer marked whatever the request's framing.
    expectAnswer(client, "GET#Settings#NoSuchKey#a^13^^10^b\r\n", "\x01+OK#a^13^^10^b\r\n");
    expectAnswer(client, "\x01get#settings#tcpserverport\r\n", "\x01+OK#0\r\n");
    expectAnswer(client, "NOSUCH\r\n", "\x01+ERR#1#Nierozponana komenda: NOSUCH\r\n");
}

TEST_F(TcpServer, EachConnectionIsAuthorisedOnItsOwnAndOnlyWhileItLasts)
{
    startServer();
    Client first(fPort);
    Client second(fPort);
    expectAnswer(first, "INTRANSACTION\r\n", kRefused);
    expectAnswer(first, "PASSWORD#zle\r\n", "\x01+ERR#4#Niepoprawne hasło!\r\n");
    expectAnswer(first, "#PASSWORD#tajne\r\n", "\x01+OK\r\n");
    expectAnswer(first, "INTRANSACTION\r\n", "\x01+OK#0\r\n");
    expectAnswer(second, "INTRANSACTION\r\n", kRefused);
    expectAnswer(first, "QUIT\r\n", "+OK#BYE\r\n");
    Client third(fPort);
    expectAnswer(third, "\x01INTRANSACTION\r\n", kRefused);

    // The password given with a leading "#" never reaches the log.
    EXPECT_FALSE(fTree.read(fTree.logFile("logsA-")).contains(QStringLiteral("tajne")));
    EXPECT_TRUE(fTree.read(fTree.logFile("logsA-")).contains(QStringLiteral("TCP:<+OK#0")));
    EXPECT_TRUE(fTree.read(fTree.logFile("logsA-"))
                    .contains(QStringLiteral("TCP:TCPServer: Status: Listening on port %1").arg(fPort)));
}

TEST_F(TcpServer, APrinterAScriptChoosesThroughMainRunCmdLeavesTheConnectionsPrinter)
{
    startServer("TCPServerPass=tajne\r\n", kPrinter + "[FiscalPrinter2]\r\nName=kasa2\r\nProtocol=simulation\r\n");
    Client client(fPort);
    expectAnswer(client, "PASSWORD#tajne\r\n", "\x01+OK\r\n");
    expectAnswer(client, "PRINTER\r\n", "\x01+OK#kasa1||ZulSimulate|:0\r\n");
    TZulPascal pascal(fApp.get(), nullptr, fService->DB(), fService);
    ASSERT_TRUE(pascal.LoadFromCode(QStringLiteral("begin Result := Main.RunCmd('SETPRINTER#kasa2') + Main.RunCmd('PRINTER'); end."),
                                    QString()));
    ASSERT_TRUE(pascal.CompileAndRun(true));
    EXPECT_EQ(pascal.LastResult().toString().toStdString(), "+OK+OK#kasa2||ZulSimulate|:0");
    expectAnswer(client, "PRINTER\r\n", "\x01+OK#kasa1||ZulSimulate|:0\r\n");
}

TEST_F(TcpServer, TheBuiltInPasswordAuthorisesOnlyAPeerOnThisMachine)
{
    TTCPMonitor &monitor = startServer(QByteArray());
    const QByteArray refusal =
        QString::fromUtf8("\x01+ERR#4#Hasło domyślne działa tylko na tym komputerze: ustaw własne hasło "
                          "(TCPServerPass)!\r\n")
            .toUtf8();
    Client local(fPort);
    expectAnswer(local, "PASSWORDZUL#QormaTelix\r\n", "\x01+OK\r\n");
    expectAnswer(local, "INTRANSACTION\r\n", "\x01+OK#0\r\n");

    monitor.Connections().setLocalPeerTest([](const QHostAddress &) { return false; });
    Client remote(fPort);
    expectAnswer(remote, "PASSWORDZUL#QormaTelix\r\n", refusal);
    expectAnswer(remote, "PASSWORD#QormaTelix\r\n", refusal);
    expectAnswer(remote, "INTRANSACTION\r\n", kRefused);
    expectAnswer(remote, "\x05", kRefused);
}

TEST_F(TcpServer, APasswordOfTheUsersOwnWorksFromAnywhere)
{
    TTCPMonitor &monitor = startServer();
    monitor.Connections().setLocalPeerTest([](const QHostAddress &) { return false; });
    Client remote(fPort);
    expectAnswer(remote, "PASSWORD#tajne\r\n", "\x01+OK\r\n");
    expectAnswer(remote, "INTRANSACTION\r\n", "\x01+OK#0\r\n");
}

// A raw frame reaches the printer only for an authorised connection; the printer's reply
// comes back as its bytes, nothing added.
TEST_F(TcpServer, RawFramesNeedTheSameAuthorisationAsCommandLines)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    peer.setReply(QStringLiteral("sid"), {QStringLiteral("nmPosnet")});
    startServer("TCPServerPass=tajne\r\n", zultest::posnetOn(peer));
    peer.clearJournal();
    const QByteArray frame = "\x02sid\t#8A94\x03";

    Client client(fPort);
    expectAnswer(client, frame, kRefused);
    expectAnswer(client, "\x1B" "P\x1B\\", kRefused);
    EXPECT_EQ(peer.rawJournal().count(frame), 0);
    expectAnswer(client, "PASSWORD#tajne\r\nINTRANSACTION\r\n", "\x01+OK\r\n\x01+OK#0\r\n");

    client.send(frame);
    const QByteArray reply = client.read(20);
    EXPECT_TRUE(reply.startsWith("\x02sid\tnmPosnet\t#")) << reply.toHex(' ').constData();
    EXPECT_TRUE(reply.endsWith('\x03'));
    EXPECT_EQ(peer.rawJournal().count(frame), 1);
}

// A command whose answer has two lines (as RECEIPT and INVOICE answer) sends both to the
// client that asked, in order; the next command gets its own answer.
TEST_F(TcpServer, ATwoLineAnswerGoesWholeToTheClientThatAsked)
{
    startServerWith([](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &lLine) {
        if (lLine.Text.startsWith(QLatin1String("RECEIPT")))
            lAnswers << QStringLiteral("+OK#first") << QStringLiteral("+OK#second");
        else
            lAnswers << QStringLiteral("+OK#") + lLine.Text;
        return false;
    });
    Client asking(fPort);
    Client other(fPort);
    asking.send("RECEIPT#1\r\n");
    expectAnswer(other, "NEXT\r\n", "\x01+OK#NEXT\r\n");
    const QByteArray both = "\x01+OK#first\r\n\x01+OK#second\r\n";
    EXPECT_EQ(asking.read(both.size()), both);
    expectAnswer(asking, "LINE\r\n", "\x01+OK#LINE\r\n");
}

// An answer goes out in UTF-8 whatever its characters: Polish letters, a character beyond
// the basic plane, and a lone surrogate (a text cut between a pair's halves) as "?".
TEST_F(TcpServer, AnswersTravelInUtf8WhateverTheirCharacters)
{
    struct Case
    {
        QString Answer;
        QByteArray Bytes;
    };
    const Case cases[] = {
        {QStringLiteral("+OK#abc"), "\x01+OK#abc\r\n"},
        {QStringLiteral("+OK#zażółć"), "\x01+OK#za\xC5\xBC\xC3\xB3\xC5\x82\xC4\x87\r\n"},
        {QStringLiteral("+OK#\U0001F600ż"), "\x01+OK#\xF0\x9F\x98\x80\xC5\xBC\r\n"},
        {QStringLiteral("+OK#a") + QChar(0xD83D) + QStringLiteral("b"), "\x01+OK#a?b\r\n"},
    };
    startServerWith([&](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &lLine) {
        lAnswers << cases[lLine.Name.toInt()].Answer;
        return false;
    });
    Client client(fPort);
    for (int i = 0; i < int(std::size(cases)); ++i)
        expectAnswer(client, QByteArray::number(i) + "\r\n", cases[i].Bytes);
}

// While the service is in the middle of a device's exchange (the document pool printing)
// and serves events as its wait does, a client's request is held back; it is answered once
// the exchange ends.
TEST_F(TcpServer, ARequestWaitsWhileTheServiceIsInADevicesExchange)
{
    startServer("TCPServerPass=\r\n");
    Client client(fPort);
    expectAnswer(client, "CONNECTED\r\n", "\x01+OK#1\r\n");
    client.send("CONNECTED\r\n");
    QElapsedTimer exchange;
    exchange.start();
    while (exchange.elapsed() < 300)
        fService->ProcessMessages();
    EXPECT_EQ(client.socket().bytesAvailable(), 0);
    EXPECT_EQ(client.read(8), QByteArray("\x01+OK#1\r\n"));
}

// A receipt built line by line over one connection prints and is recorded with its journal;
// another connection meanwhile is kept out of it with the busy answer.
TEST_F(TcpServer, AReceiptSentLineByLinePrintsAndIsRecordedWhileAnotherClientIsKeptOut)
{
    startServer();
    Client cashier(fPort);
    Client other(fPort);
    const QByteArray ok = "\x01+OK\r\n";
    expectAnswer(cashier, "PASSWORD#tajne\r\n", ok);
    expectAnswer(other, "PASSWORD#tajne\r\n", ok);
    expectAnswer(cashier, "RECEIPT#\r\n", ok);
    expectAnswer(cashier, "ITEM#Chleb#2.50#2\r\n", ok);
    expectAnswer(other, "RECEIPT#\r\n", "\x01+ERR#Transaction in progress...\r\n");
    expectAnswer(other, "ITEM#Obce#1\r\n", "\x01+ERR#Transaction in progress...\r\n");
    expectAnswer(cashier, "COMMIT#\r\n", ok);
    // A receipt ended by the end of the lines below it is recorded then.
    expectAnswer(cashier, "RECEIPT#\r\n", ok);
    expectAnswer(cashier, "COMMIT#0#0#0#0\r\n", ok);
    expectAnswer(cashier, "ENDLINES\r\n", ok);

    const auto rows = fService->Database()->GetRows(QStringLiteral("SELECT pstatus, pdata, psource FROM zul_receipts"));
    ASSERT_TRUE(rows && !rows->GetEOF());
    EXPECT_EQ(rows->GetFields(0), QStringLiteral("2"));
    EXPECT_EQ(rows->GetFields(1), QStringLiteral("RECEIPT#\r\nITEM#Chleb#2.50#2\r\nCOMMIT#\r\n"));
    // The TCP server's documents are the command language's own: source 0.
    EXPECT_EQ(rows->GetFields(2), QStringLiteral("0"));
    rows->Next();
    ASSERT_FALSE(rows->GetEOF());
    EXPECT_EQ(rows->GetFields(1), QStringLiteral("RECEIPT#\r\nCOMMIT#0#0#0#0\r\nENDLINES#\r\n"));
    EXPECT_EQ(rows->GetFields(2), QStringLiteral("0"));
    rows->Next();
    EXPECT_TRUE(rows->GetEOF());
    expectAnswer(other, "RECEIPT#\r\n", ok);
}

// A client that goes away with its receipt open leaves nothing of it to the next client: the
// receipt is cancelled on the printer, and the next receipt carries only its own lines.
TEST_F(TcpServer, AReceiptLeftOpenByAClientThatGoesAwayIsCancelledBeforeTheNextOne)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    startServer("TCPServerPass=tajne\r\n", zultest::posnetOn(peer));
    const auto documentFrames = [&] {
        QStringList frames;
        for (const QString &frame : peer.journal()) {
            if (frame.startsWith("tr"))
                frames.append(frame);
        }
        return frames;
    };
    const QByteArray ok = "\x01+OK\r\n";
    {
        Client gone(fPort);
        expectAnswer(gone, "PASSWORD#tajne\r\n", ok);
        expectAnswer(gone, "RECEIPT#\r\n", ok);
        expectAnswer(gone, "ITEM#Obce#1#1#A\r\n", ok);
        ASSERT_TRUE(documentFrames().endsWith("trline\tnaObce\tvt0\tpr100\til1\tjmszt.\top\t"));
        peer.clearJournal();
    }
    ASSERT_TRUE(serveEventsUntil([&] { return documentFrames().contains("trcancel\t"); }))
        << qPrintable(peer.journal().join('|'));
    Client next(fPort);
    expectAnswer(next, "PASSWORD#tajne\r\n", ok);
    expectAnswer(next, "RECEIPT#\r\n", ok);
    expectAnswer(next, "ITEM#Chleb#2.50#1#A\r\n", ok);
    expectAnswer(next, "COMMIT#\r\n", ok);
    EXPECT_EQ(documentFrames(), (QStringList{
                                    "trcancel\t",
                                    "trinit\t",
                                    "trline\tnaChleb\tvt0\tpr250\til1\tjmszt.\top\t",
                                    "trpayment\tty0\twa250\tre0\t",
                                    "trend\tto250\tfp250\tre0\tfe1\t",
                                }))
        << qPrintable(peer.journal().join('|'));
    EXPECT_TRUE(fTree.read(fTree.logFile("logsA-")).contains(QStringLiteral("left open (the client disconnected)")));
}

// A client seen going away while the service is in the middle of a device's exchange (its wait
// serving events) has its receipt cancelled once that exchange has ended, never inside it: the
// printer gets no frame during the exchange, and the cancel right after it.
TEST_F(TcpServer, AReceiptLeftOpenDuringADevicesExchangeIsCancelledOnceTheExchangeHasEnded)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    TTCPMonitor &monitor = startServer("TCPServerPass=tajne\r\n", zultest::posnetOn(peer));
    const QString log = fTree.logFile("logsA-");
    const auto documentFrames = [&] {
        QStringList frames;
        for (const QString &frame : peer.journal()) {
            if (frame.startsWith("tr"))
                frames.append(frame);
        }
        return frames;
    };
    const QByteArray ok = "\x01+OK\r\n";
    {
        Client gone(fPort);
        expectAnswer(gone, "PASSWORD#tajne\r\n", ok);
        expectAnswer(gone, "RECEIPT#\r\n", ok);
        expectAnswer(gone, "ITEM#Obce#1#1#A\r\n", ok);
        peer.clearJournal();
        // Gone at once, as a till that is switched off: the connection is reset.
        const linger none{1, 0};
        ASSERT_EQ(::setsockopt(int(gone.socket().socketDescriptor()), SOL_SOCKET, SO_LINGER, &none, sizeof none), 0);
        gone.socket().abort();
    }
    // The exchange: the service serves events as a device's wait does, until it has seen the
    // client go and a while after.
    QElapsedTimer exchange;
    exchange.start();
    while (monitor.ClientCount() > 0 && exchange.elapsed() < kWaitMs) {
        fService->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(monitor.ClientCount(), 0);
    exchange.restart();
    while (exchange.elapsed() < 100) {
        fService->ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(documentFrames(), QStringList());
    EXPECT_FALSE(fTree.read(log).contains(QStringLiteral("left open")));

    ASSERT_TRUE(serveEventsUntil([&] { return !documentFrames().isEmpty(); }));
    EXPECT_EQ(documentFrames(), QStringList{"trcancel\t"});
    EXPECT_TRUE(fTree.read(log).contains(QStringLiteral("left open (the client disconnected)")));
}

// While one client's receipt waits for a slow printer (the peer holds its first frame until
// the other client is done), another client on its own connection gets its password and the
// clock at once; its receipt waits, and once the program's end is asked for it is refused in
// words rather than run or left unanswered.
TEST_F(TcpServer, AnotherClientIsAnsweredDuringASlowCommandAndItsWaitingLineAtTheEnd)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    startServer("TCPServerPass=tajne\r\n", zultest::posnetOn(peer));
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    int receiptsStarted = 0;
    peer.setOnFrame([&](const QString &lMnemonic) {
        if (lMnemonic != u"trinit")
            return;
        std::unique_lock lock(mutex);
        ++receiptsStarted;
        holding = true;
        changed.notify_all();
        changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return released; });
    });
    Client cashier(fPort);
    expectAnswer(cashier, "PASSWORD#tajne\r\n", "\x01+OK\r\n");

    QByteArray password;
    QByteArray date;
    QByteArray receipt;
    bool answeredWhileHeld = false;
    std::atomic<bool> done{false};
    std::thread other([&] {
        {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::milliseconds(kWaitMs), [&] { return holding; });
        }
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, fPort);
        if (socket.waitForConnected(kWaitMs)) {
            password = blockingExchange(socket, "PASSWORD#tajne\r\n", 6);
            date = blockingExchange(socket, "DATE\r\n", 16);
            {
                std::lock_guard lock(mutex);
                answeredWhileHeld = !released;
            }
            socket.write("RECEIPT#\r\n");
            socket.waitForBytesWritten(kWaitMs);
            // As the signal handler asks it, then the printer answers at last.
            ZulAskProgramEnd();
            {
                std::lock_guard lock(mutex);
                released = true;
            }
            changed.notify_all();
            receipt = blockingExchange(socket, {}, 34);
        }
        done = true;
    });
    cashier.send("RECEIPT#\r\n");
    serveEventsUntil([&] { return done.load(); });
    other.join();
    ZulForgetProgramEnd();

    EXPECT_EQ(password, "\x01+OK\r\n");
    EXPECT_EQ(date, "+OK#2024-05-17\r\n");
    EXPECT_TRUE(answeredWhileHeld) << "answered while the cashier's receipt still waited for the printer";
    EXPECT_EQ(receipt, "\x01+ERR#Transaction in progress...\r\n");
    std::lock_guard lock(mutex);
    EXPECT_EQ(receiptsStarted, 1) << "the waiting receipt never reached the printer";
}

// A command that serves the event loop while it waits for its device (as a driver's busy
// wait does) never lets another client's line run in its middle.
TEST_F(TcpServer, ALineWaitsUntilTheCommandRunningBeforeItEnds)
{
    QStringList order;
    std::unique_ptr<Client> second;
    startServerWith([&](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &lLine) {
        order << QStringLiteral("start ") + lLine.Text;
        if (lLine.Text == u"SLOW") {
            second->send("FAST\r\n");
            serveEventsUntil([&] { return second->socket().bytesToWrite() == 0; });
            serveEventsUntil([] { return false; }, 200);
        }
        order << QStringLiteral("end ") + lLine.Text;
        lAnswers << QStringLiteral("+OK#") + lLine.Text;
        return false;
    });
    Client first(fPort);
    second = std::make_unique<Client>(fPort);
    expectAnswer(first, "SLOW\r\n", "\x01+OK#SLOW\r\n");
    EXPECT_EQ(second->read(11), "\x01+OK#FAST\r\n");
    EXPECT_EQ(order, (QStringList{"start SLOW", "end SLOW", "start FAST", "end FAST"}));
}

// ---- Bad input and load ---------------------------------------------------------------------

TEST_F(TcpServer, ALineWithoutAnEndIsCutOffAndTheOthersAreServedMeanwhile)
{
    startServer();
    const QByteArray refusal = QString::fromUtf8("\x01+ERR#Zbyt długie polecenie (ponad 33554432 bajtów)!\r\n").toUtf8();
    std::atomic<bool> done{false};
    QByteArray answer;
    const uint16_t port = fPort;
    std::thread flood([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(kWaitMs)) {
            const QByteArray chunk(1 << 20, 'A');
            for (int i = 0; i < 63 && socket.state() == QAbstractSocket::ConnectedState; ++i)
                blockingExchange(socket, chunk, 0);
            answer = blockingExchange(socket, chunk, refusal.size());
        }
        done = true;
    });
    Client other(fPort);
    int served = 0;
    while (!done && served < 10000) {
        if (other.exchange("HELLO\r\n", kHello) == kHello)
            ++served;
        else
            break;
    }
    EXPECT_TRUE(serveEventsUntil([&] { return done.load(); }));
    flood.join();
    EXPECT_EQ(answer, refusal);
    EXPECT_GT(served, 0);
    expectAnswer(other, "HELLO\r\n", kHello);
}

// A client that sends a request byte by byte and never ends it is answered and closed once
// the time for a request has run out; the others are served meanwhile.
TEST_F(TcpServer, ARequestThatNeverComesWholeIsCutOffInTime)
{
    TTCPMonitor &monitor = startServer();
    monitor.Connections().setRequestTimeout(200);
    const QByteArray refusal = QString::fromUtf8("\x01+ERR#Polecenie nie zostało dokończone w czasie!\r\n").toUtf8();
    Client trickle(fPort);
    Client other(fPort);
    for (const char byte : QByteArray("HELL")) {
        trickle.send(QByteArray(1, byte));
        expectAnswer(other, "DATE\r\n", "+OK#2024-05-17\r\n");
    }
    EXPECT_EQ(trickle.read(refusal.size()), refusal);
    EXPECT_TRUE(trickle.closedByServer());
    // The other client has been quiet as long by now, so it may be closed as idle: the
    // server's serving goes on for a client that comes next.
    Client next(fPort);
    expectAnswer(next, "HELLO\r\n", kHello);
}

// A connection that never sends a byte is closed once the time for a request has run out,
// with a line in the log, while a client that keeps talking is served on.
TEST_F(TcpServer, AnIdleConnectionIsClosedInTime)
{
    TTCPMonitor &monitor = startServer();
    monitor.Connections().setRequestTimeout(300);
    Client idle(fPort);
    Client talking(fPort);
    for (int i = 0; i < 4; ++i) {
        serveEventsUntil([] { return false; }, 100);
        expectAnswer(talking, "DATE\r\n", "+OK#2024-05-17\r\n");
    }
    EXPECT_TRUE(idle.closedByServer());
    EXPECT_EQ(idle.socket().readAll(), QByteArray());
    expectAnswer(talking, "DATE\r\n", "+OK#2024-05-17\r\n");
    EXPECT_TRUE(fTree.read(fTree.logFile("logsA-")).contains(QStringLiteral("TCP:TCPServer: Idle for 300 ms, closed...")));
}

// Past the bound on connections the newest is refused, once logged, while those held are
// served; once one goes, a new one is taken again.
TEST_F(TcpServer, ConnectionsPastTheBoundAreRefusedAndTheHeldOnesServed)
{
    TTCPMonitor &monitor = startServer();
    monitor.setMaxConnections(2);
    Client first(fPort);
    Client second(fPort);
    expectAnswer(first, "DATE\r\n", "+OK#2024-05-17\r\n");
    expectAnswer(second, "DATE\r\n", "+OK#2024-05-17\r\n");
    Client third(fPort);
    Client fourth(fPort);
    EXPECT_TRUE(third.closedByServer());
    EXPECT_TRUE(fourth.closedByServer());
    expectAnswer(first, "DATE\r\n", "+OK#2024-05-17\r\n");
    expectAnswer(second, "QUIT\r\n", "+OK#BYE\r\n");
    EXPECT_TRUE(serveEventsUntil([&] { return monitor.ClientCount() == 1; }));
    Client fifth(fPort);
    expectAnswer(fifth, "DATE\r\n", "+OK#2024-05-17\r\n");
    EXPECT_EQ(fTree.read(fTree.logFile("logsA-")).count(QStringLiteral("TCPServer: Too many connections (2)")), 1);
}

// A port another program holds at start is tried again until it is free; the failure is
// logged once, however often it is tried.
TEST_F(TcpServer, APortTakenAtStartIsTriedAgainUntilItIsFree)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any));
    const uint16_t port = holder.serverPort();
    fTree.writeConfig("[Settings]\r\nTCPServer=1\r\nTCPServerPort=" + QByteArray::number(port) +
                      "\r\nTCPServerPass=tajne\r\n" + kPrinter);
    fService = &start();
    tick(*fService, 1, 4);
    auto *monitor = dynamic_cast<TTCPMonitor *>(fService->Channel(QStringLiteral("TCPServer")));
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->ListeningPort(), 0);
    monitor->setListenRetry(50);
    serveEventsUntil([] { return false; }, 300);
    EXPECT_EQ(monitor->ListeningPort(), 0);
    holder.close();
    EXPECT_TRUE(serveEventsUntil([&] { return monitor->ListeningPort() == port; }));
    Client client(port);
    expectAnswer(client, "HELLO\r\n", kHello);
    const QString log = fTree.read(fTree.logFile("logsA-"));
    EXPECT_EQ(log.count(QStringLiteral(" *** TCPServer: Error: ")), 1) << qPrintable(log);
    EXPECT_EQ(log.count(QStringLiteral("TCP:TCPServer: Status: Listening on port %1").arg(port)), 1);

    // Switched off while it waits for the port, it stops trying.
    monitor->Switch(false);
    ASSERT_TRUE(holder.listen(QHostAddress::Any, port));
    monitor->Switch(true);
    ASSERT_EQ(monitor->ListeningPort(), 0);
    monitor->Switch(false);
    holder.close();
    serveEventsUntil([] { return false; }, 200);
    EXPECT_EQ(monitor->ListeningPort(), 0);
}

// A client that sends its lines and reads none of the answers is answered only until its
// unsent answers pass a bound, so they never pile up in the server's memory; once it reads,
// every answer comes, whole and in order.
TEST_F(TcpServer, AnswersNotReadByTheirClientDoNotPileUp)
{
    const QString text(1 << 20, QLatin1Char('x'));
    int answered = 0;
    startServerWith([&](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &) {
        ++answered;
        lAnswers.append(QStringLiteral("+OK#") + text);
        return false;
    });
    fService->CONFIG().fLogFile = false;
    constexpr int kRequests = 8;
    Client client(fPort);
    client.socket().setReadBufferSize(16 * 1024);
    client.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    client.send(QByteArray("DOCUMENT#1\r\n").repeated(kRequests));
    serveEventsUntil([] { return false; }, 500);
    EXPECT_LT(answered, kRequests);

    client.socket().setReadBufferSize(0);
    for (int i = 0; i < kRequests; ++i)
        EXPECT_EQ(client.readLine(), "\x01+OK#" + text.toLatin1() + "\r\n") << i;
    EXPECT_EQ(answered, kRequests);
}

// A connection cut while requests of it wait unanswered (here the server is switched off while
// the client takes none of its answers) leaves a line in the main log saying how much.
TEST_F(TcpServer, RequestsLeftUnansweredWhenAConnectionEndsAreLogged)
{
    const QString text(1 << 20, QLatin1Char('x'));
    int answered = 0;
    startServerWith([&](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &) {
        ++answered;
        lAnswers.append(QStringLiteral("+OK#") + text);
        return false;
    });
    fService->CONFIG().fLogFile = false;
    Client client(fPort);
    client.socket().setReadBufferSize(16 * 1024);
    client.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    client.send(QByteArray("DOCUMENT#1\r\n").repeated(8));
    ASSERT_TRUE(serveEventsUntil([&] { return answered > 0; }));
    ASSERT_LT(answered, 8);
    fService->CONFIG().fLogFile = true;
    fOwnServer->setEnabled(false);
    const QString log = fTree.read(fTree.logFile("logsA-"));
    EXPECT_TRUE(log.contains(QStringLiteral("TCPServer: Connection ended with %1 bytes of requests unanswered")
                                 .arg(12 * (8 - answered))))
        << qPrintable(log.right(2000));
}

// A connection closed while its peer takes none of its answers (here one left unfinished in
// time) is cut once the time for a request has run out again: it holds no place for ever.
TEST_F(TcpServer, AClosedConnectionWhosePeerReadsNothingGoesInTime)
{
    const QString text(1 << 20, QLatin1Char('x'));
    startServerWith([&](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &) {
        lAnswers.append(QStringLiteral("+OK#") + text);
        return false;
    });
    fService->CONFIG().fLogFile = false;
    fOwnServer->Connections().setRequestTimeout(300);
    Client client(fPort);
    client.socket().setReadBufferSize(16 * 1024);
    client.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    client.send(QByteArray("DOCUMENT#1\r\n").repeated(8));
    ASSERT_TRUE(serveEventsUntil([&] { return fOwnServer->ClientCount() == 1; }));
    EXPECT_TRUE(serveEventsUntil([&] { return fOwnServer->ClientCount() == 0; }));
}

// One client pipelines a hundred thousand lines and reads none of the answers; the others,
// each on a connection of its own, are answered meanwhile without waiting for it. Each of its
// lines takes a millisecond: served before the others, they would hold them for minutes,
// while a turn of them holds them for a small part of a second (the bench measures the
// percentile with real commands).
TEST_F(TcpServer, OneGreedyClientDoesNotStallTheOthers)
{
    startServerWith([](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &lLine) {
        if (lLine.Text == u"SLOW")
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        lAnswers << QStringLiteral("+OK#") + lLine.Text;
        return false;
    });
    fService->CONFIG().fLogFile = false;
    const uint16_t port = fPort;
    std::atomic<bool> flooding{false};
    std::atomic<bool> done{false};
    std::thread greedy([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (!socket.waitForConnected(kWaitMs))
            return;
        socket.write(QByteArray("SLOW\r\n").repeated(100000));
        flooding = true;
        while (!done)
            socket.waitForBytesWritten(10);
    });
    constexpr int kProbes = 10;
    std::vector<qint64> waits;
    int answered = 0;
    std::thread probes([&] {
        while (!flooding && !done)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (int i = 0; i < kProbes; ++i) {
            QElapsedTimer clock;
            clock.start();
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(kWaitMs) && blockingExchange(socket, "PROBE\r\n", 12) == "\x01+OK#PROBE\r\n")
                ++answered;
            waits.push_back(clock.elapsed());
        }
        done = true;
    });
    EXPECT_TRUE(serveEventsUntil([&] { return done.load(); }, zultest::kLongWaitMs));
    done = true;
    probes.join();
    greedy.join();
    EXPECT_EQ(answered, kProbes);
    ASSERT_EQ(waits.size(), size_t(kProbes));
    EXPECT_LT(*std::max_element(waits.begin(), waits.end()), kWaitMs);
}

TEST_F(TcpServer, FiftyClientsGetEveryAnswerOnceAndInOrder)
{
    startServer("TCPServerPass=\r\n");
    constexpr int kClients = 50;
    constexpr int kCommands = 20;
    std::atomic<int> finished{0};
    std::vector<QByteArray> received(kClients);
    std::vector<std::thread> clients;
    const uint16_t port = fPort;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (socket.waitForConnected(kWaitMs)) {
                QByteArray requests;
                for (int i = 0; i < kCommands; ++i)
                    requests += QStringLiteral("GET#Settings#NoSuchKey#c%1-%2\r\n").arg(c).arg(i).toUtf8();
                received[c] = blockingExchange(socket, requests + "QUIT\r\n", 1 << 20);
            }
            ++finished;
        });
    }
    EXPECT_TRUE(serveEventsUntil([&] { return finished == kClients; }));
    for (std::thread &client : clients)
        client.join();
    for (int c = 0; c < kClients; ++c) {
        QByteArray expected;
        for (int i = 0; i < kCommands; ++i)
            expected += QStringLiteral("\x01+OK#c%1-%2\r\n").arg(c).arg(i).toUtf8();
        EXPECT_EQ(received[c], expected + "+OK#BYE\r\n") << c;
    }
}

TEST_F(TcpServer, AThousandConnectsAndDisconnectsLeaveNoConnectionBehind)
{
    TTCPMonitor &monitor = startServer();
    std::atomic<bool> done{false};
    std::atomic<int> unanswered{0};
    const uint16_t port = fPort;
    std::thread churn([&] {
        for (int i = 0; i < 1000; ++i) {
            QTcpSocket socket;
            socket.connectToHost(QHostAddress::LocalHost, port);
            if (!socket.waitForConnected(kWaitMs))
                break;
            // Every tenth waits for its answer, so the connects never run so far ahead of
            // the server that the system's queue of connections to accept overflows.
            if (i % 10 == 0 && blockingExchange(socket, "HELLO\r\n", kHello.size()) != kHello)
                ++unanswered;
            else if (i % 2)
                socket.write("HELLO\r\n#PASSWORD#tajne\r\n");
            socket.abort();
        }
        done = true;
    });
    EXPECT_TRUE(serveEventsUntil([&] { return done.load(); }, 60000));
    churn.join();
    EXPECT_EQ(unanswered, 0);
    EXPECT_TRUE(serveEventsUntil([&] { return monitor.ClientCount() == 0; }));
    Client last(fPort);
    expectAnswer(last, "CLIENTSCORE\r\n", "\x01+OK#Clients:1^13^^10^127.0.0.1^13^^10^\r\n");
    expectAnswer(last, "INTRANSACTION\r\n", kRefused);
}

TEST_F(TcpServer, RandomBytesAndHalfClosedSocketsLeaveTheServerServing)
{
    startServer();
    std::mt19937 random(20);
    for (int round = 0; round < 20; ++round) {
        Client noise(fPort);
        QByteArray bytes(4096, Qt::Uninitialized);
        for (char &byte : bytes)
            byte = char(random());
        noise.send(bytes);
        serveEventsUntil([&] { return noise.socket().bytesToWrite() == 0; });
    }
    // A client that says it will send no more still gets the answers to what it sent.
    Client halfClosed(fPort);
    halfClosed.send("HELLO\r\nDATE\r\n");
    serveEventsUntil([&] { return halfClosed.socket().bytesToWrite() == 0; });
    ASSERT_EQ(::shutdown(int(halfClosed.socket().socketDescriptor()), SHUT_WR), 0);
    EXPECT_EQ(halfClosed.read(kHello.size() + 16), kHello + "+OK#2024-05-17\r\n");

    Client after(fPort);
    expectAnswer(after, "HELLO\r\n", kHello);
}

// A client that sends its commands in one go and then closes its sending side, as a batch
// script or a till sending a whole receipt does, gets the answer to every one, in order.
TEST_F(TcpServer, EveryCommandSentBeforeAHalfCloseIsAnsweredInOrder)
{
    startServer("TCPServerPass=\r\n");
    fService->CONFIG().fLogFile = false;
    constexpr int kCommands = 20000;
    const uint16_t port = fPort;
    std::atomic<bool> done{false};
    QByteArray received;
    std::thread client([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(kWaitMs)) {
            socket.write(QByteArray("DATE\r\n").repeated(kCommands));
            while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(kWaitMs)) {
            }
            ::shutdown(int(socket.socketDescriptor()), SHUT_WR);
            while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(kWaitMs))
                received += socket.readAll();
            received += socket.readAll();
        }
        done = true;
    });
    EXPECT_TRUE(serveEventsUntil([&] { return done.load(); }, 120000));
    client.join();
    EXPECT_EQ(received.count("\r\n"), kCommands);
    EXPECT_EQ(received, QByteArray("+OK#2024-05-17\r\n").repeated(kCommands));
}

// ---- The running program ------------------------------------------------------------------------

// The built program with the TCP server switched on, driven by a client that knows only the
// bytes of the protocol.
// A job database some bytes of which were overwritten is found out at start: the reason goes
// to the main log and the error output, and the commands that read the job tables answer
// with it rather than as if the tables were empty.
TEST(TcpServerProgram, ADamagedJobDatabaseIsReportedAndItsTablesAreNotReadAsEmpty)
{
    const quint16 reserved = zultest::ReservedPort();
    ASSERT_NE(reserved, 0);
    const QByteArray port = QByteArray::number(reserved);
    zultest::RunningService service("TCPServer=1\r\nTCPServerPort=" + port + "\r\nTCPServerPass=tajne\r\n" + kPrinter);
    service.start();
    ASSERT_TRUE(service.waitUntil([&] { return service.mainLog().contains(QStringLiteral("TCPServer: Enabled")); }));
    service.stop();
    QFile file(service.tree().dataFolder() + QStringLiteral("database.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_GT(file.size(), 3 * 4096);
    // The pages after the first (which names the tables) overwritten.
    file.seek(4096);
    file.write(QByteArray(int(file.size()) - 4096, '\x55'));
    file.close();

    service.start();
    QTcpSocket socket;
    ASSERT_TRUE(service.waitUntil([&] {
        socket.abort();
        socket.connectToHost(QHostAddress::LocalHost, quint16(port.toUInt()));
        return socket.waitForConnected(1000);
    }));
    const QByteArray refusal = QString::fromUtf8("\x01+ERR#Brak połączenia z bazą danych! plik bazy danych jest uszkodzony")
                                   .toUtf8();
    EXPECT_EQ(blockingExchange(socket, "PASSWORD#tajne\r\n", 6), "\x01+OK\r\n");
    for (const QByteArray &line : {QByteArray("SELECT id FROM zul_data\r\n"), QByteArray("FILES\r\n")}) {
        socket.write(line);
        while (!socket.canReadLine() && socket.waitForReadyRead(kWaitMs)) {
        }
        EXPECT_TRUE(socket.readLine().startsWith(refusal)) << line.constData();
    }
    service.stop();
    const QString reason = QStringLiteral(" *** Baza danych zadań: plik bazy danych jest uszkodzony");
    EXPECT_TRUE(service.mainLog().contains(reason)) << qPrintable(service.mainLog());
    EXPECT_TRUE(service.errorOutput().contains(reason.trimmed()));
}

TEST(TcpServerProgram, AnswersAClientOverTheNetwork)
{
    const quint16 reserved = zultest::ReservedPort();
    ASSERT_NE(reserved, 0);
    const QByteArray port = QByteArray::number(reserved);
    zultest::RunningService service("TCPServer=1\r\nTCPServerPort=" + port + "\r\nTCPServerPass=tajne\r\n" + kPrinter);
    service.start();

    QTcpSocket socket;
    ASSERT_TRUE(service.waitUntil([&] {
        socket.abort();
        socket.connectToHost(QHostAddress::LocalHost, quint16(port.toUInt()));
        return socket.waitForConnected(1000);
    }));
    const QByteArray expected = "\x01+ERR#3#Brak autoryzacji do wykonywania komend (1)!\r\n"
                                "\x01+OK\r\n"
                                "\x01+OK#0\r\n"
                                "+OK#BYE\r\n";
    const QByteArray hello = blockingExchange(socket, "\x01HELLO\r\n", 5);
    EXPECT_EQ(hello, "\x01+OK#");
    while (!socket.canReadLine() && socket.waitForReadyRead(kWaitMs)) {
    }
    EXPECT_TRUE(socket.readLine().endsWith(" (SERVER)\r\n"));
    EXPECT_EQ(blockingExchange(socket, "INTRANSACTION\r\nPASSWORD#tajne\r\nINTRANSACTION\r\nQUIT\r\n", expected.size()),
              expected);
    EXPECT_TRUE(socket.state() == QAbstractSocket::UnconnectedState || socket.waitForDisconnected(kWaitMs));
    service.stop();
    EXPECT_FALSE(service.mainLog().contains(QStringLiteral("tajne")));
}

} // namespace
