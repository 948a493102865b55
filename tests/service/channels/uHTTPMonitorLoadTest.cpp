// The HTTP command server under load and bad input, over HTTPS, and in the running program:
// keep-alive clients in numbers, requests that are malformed, too large, too slow or stop in
// the middle of their TLS handshake, each answered with its status and a JSON error while the
// others are served; a certificate made here for HTTPS; and curl printing a receipt on a
// Posnet test printer through the built program.
#include "tests/peers/PosnetPeer.h"
#include "tests/ZulTestPorts.h"
#include "tests/service/channels/ZulHttpTestClient.h"
#include "tests/service/channels/ZulOwnServer.h"
#include "tests/service/ZulRunningService.h"
#include "tests/service/ZulServiceTestTree.h"
#include "service/channels/uHTTPMonitor.h"
#include "service/commands/uZulCommandLine.h"
#include "service/uZulPrinter.h"

#include <QDate>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <atomic>
#include <optional>
#include <thread>
#include <vector>

namespace {

using zultest::HttpClient;
using zultest::kLongWaitMs;
using zultest::kWaitMs;
using zultest::query;
using zultest::serveEventsUntil;

const QByteArray kPrinter = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n";
const QByteArray kJson = "Content-Type: application/json; charset=utf-8\r\n";
const QByteArray kHtml = "Content-Type: text/html; charset=utf-8\r\n";
// A wait that ends well before the 10 s a refused connection is read at most.
constexpr int kBeforeTenSecondsMs = 5000;

// The certificate of the test program's HTTPS cases, made once.
const zultest::TestCertificate &certificate()
{
    static QTemporaryDir folder;
    static const zultest::TestCertificate made = zultest::makeCertificate(folder.path());
    return made;
}

// One answer as it came on the wire: its status, its head (status line and header fields)
// and its body of the length the head gives.
struct WireAnswer
{
    int Status = 0;
    QByteArray Head;
    QByteArray Body;
};

// The first whole answer at the front of lBytes, taken off them; none while it is not whole.
std::optional<WireAnswer> takeAnswer(QByteArray &lBytes)
{
    const qsizetype headEnd = lBytes.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return std::nullopt;
    WireAnswer answer;
    answer.Head = lBytes.left(headEnd + 2);
    answer.Status = answer.Head.mid(9, 3).toInt();
    qsizetype length = 0;
    for (const QByteArray &line : answer.Head.split('\n'))
        if (line.toLower().startsWith("content-length:"))
            length = line.mid(15).trimmed().toLongLong();
    if (lBytes.size() < headEnd + 4 + length)
        return std::nullopt;
    answer.Body = lBytes.mid(headEnd + 4, length);
    lBytes.remove(0, headEnd + 4 + length);
    return answer;
}

// A client that writes requests as bytes and reads answers as they come, plain or over TLS.
// On the main thread it serves the main thread's events while it waits (the server's among
// them); on a thread of its own it waits in blocking calls.
class WireClient
{
public:
    enum Where
    {
        MainThread,
        OwnThread,
    };

    // With lTrusted, the connection speaks TLS and trusts those certificates alone.
    WireClient(uint16_t lPort, Where lWhere, const QList<QSslCertificate> &lTrusted = {}) : fOwnThread(lWhere == OwnThread)
    {
        if (lTrusted.isEmpty()) {
            fSocket.connectToHost(QHostAddress::LocalHost, lPort);
        } else {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates(lTrusted);
            fSocket.setSslConfiguration(tls);
            fSocket.connectToHostEncrypted(QStringLiteral("localhost"), lPort);
        }
        if (fOwnThread)
            lTrusted.isEmpty() ? fSocket.waitForConnected(kWaitMs) : fSocket.waitForEncrypted(kWaitMs);
    }

    // Writes lBytes; on its own thread, returns once they are sent (encrypted ones too) or the
    // connection broke.
    void send(const QByteArray &lBytes)
    {
        fSocket.write(lBytes);
        while (fOwnThread && fSocket.bytesToWrite() + fSocket.encryptedBytesToWrite() > 0 &&
               fSocket.waitForBytesWritten(kWaitMs)) {
        }
    }
    // The next whole answer; none when the connection closed or the time ran out first.
    std::optional<WireAnswer> answer()
    {
        std::optional<WireAnswer> taken;
        waitUntil([&] { return (taken = takeAnswer(fIn)).has_value(); });
        return taken;
    }
    // Whether a whole answer has come, without waiting for one.
    bool answered()
    {
        if (fOwnThread)
            fSocket.waitForReadyRead(0);
        fIn += fSocket.readAll();
        QByteArray copy = fIn;
        return takeAnswer(copy).has_value();
    }
    // Waits until the server has closed the connection; false when the time ran out first.
    bool closedByServer(int lTimeoutMs = kWaitMs)
    {
        return waitUntil([&] { return fSocket.state() == QAbstractSocket::UnconnectedState; }, lTimeoutMs);
    }
    // The bytes that came and no answer took.
    QByteArray rest() const { return fIn; }
    QSslSocket &socket() { return fSocket; }

private:
    bool waitUntil(const std::function<bool()> &lDone, int lTimeoutMs = kWaitMs)
    {
        // lDone may take what it waits for, so it is asked no more once it held.
        bool done = false;
        const auto pulled = [&] {
            fIn += fSocket.readAll();
            return done = done || lDone();
        };
        if (!fOwnThread) {
            serveEventsUntil([&] { return pulled() || fSocket.state() == QAbstractSocket::UnconnectedState; }, lTimeoutMs);
            return pulled();
        }
        QElapsedTimer clock;
        clock.start();
        while (!pulled()) {
            if (fSocket.state() == QAbstractSocket::UnconnectedState || clock.elapsed() > lTimeoutMs)
                return false;
            fSocket.waitForReadyRead(int(std::max<qint64>(1, lTimeoutMs - clock.elapsed())));
        }
        return true;
    }

    bool fOwnThread;
    QSslSocket fSocket;
    QByteArray fIn;
};

// #DATE with the password "tajne", on a connection kept open.
QByteArray dateRequest(uint16_t lPort)
{
    return "GET /?cmd=%23DATE&password=tajne HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(lPort) + "\r\n\r\n";
}

// The answer to #DATE on one of the days the test ran.
bool isDateAnswer(const QByteArray &lBody, const QDate &lFirstDay)
{
    for (const QDate &day : {lFirstDay, QDate::currentDate()})
        if (lBody == "{\"result\":\"+OK#" + day.toString(QStringLiteral("yyyy-MM-dd")).toLatin1() + "\"}\r\n")
            return true;
    return false;
}

class HttpLoad : public zultest::ServiceTest
{
protected:
    // The service with the HTTP server on fPort (a free port unless set) and the password
    // "tajne"; lSettings adds to its settings.
    THTTPMonitor &startServer(const QByteArray &lSettings = {})
    {
        if (fPort == 0)
            fPort = zultest::ReservedPort();
        fService = &startOn("[Settings]\r\nHTTPServer=1\r\nHTTPServerPort=" + QByteArray::number(fPort) +
                            "\r\nHTTPServerPass=tajne\r\n" + lSettings + kPrinter);
        tick(*fService, 1, 4);
        auto *monitor = dynamic_cast<THTTPMonitor *>(fService->Channel(QStringLiteral("HTTPServer")));
        EXPECT_NE(monitor, nullptr);
        return *monitor;
    }
    // The service as startServer makes it, with HTTPS on a port of its own from the
    // certificate and key in the data folder's "cert.pem".
    THTTPMonitor &startTlsServer()
    {
        fTree.write(QStringLiteral("bin/zulPrinter/data/cert.pem"), certificate().Certificate + certificate().Key);
        fSSLPort = zultest::ReservedPort();
        return startServer("HTTPServerSSLPort=" + QByteArray::number(fSSLPort) + "\r\n");
    }
    // Nothing of any request was stored: no job, no document, no import file.
    void expectNothingStored() const
    {
        EXPECT_EQ(fService->Database()->CountSQL(QStringLiteral("SELECT count(*) FROM zul_data")), 0);
        EXPECT_EQ(fService->Database()->CountSQL(QStringLiteral("SELECT count(*) FROM zul_receipts")), 0);
        EXPECT_EQ(QDir(fTree.dataFolder() + QStringLiteral("xml")).entryList(QDir::Files), QStringList());
    }
    QString mainLog() const { return fTree.read(fTree.logFile("logsA-")); }

    TQamFiscalPrinter *fService = nullptr;
    uint16_t fPort = 0;
    uint16_t fSSLPort = 0;
};

// ---- Load -------------------------------------------------------------------------------------

// Fifty clients at once, each with its requests over one kept connection: half send them
// one after another, half all at once before reading. Each request is answered once and in
// order, and the connection ends after the one that asks for it.
TEST_F(HttpLoad, FiftyKeptConnectionsGetEveryAnswerOnceAndInOrder)
{
    startServer();
    constexpr int kClients = 50;
    constexpr int kRequests = 40;
    const QDate firstDay = QDate::currentDate();
    const QByteArray host = "Host: 127.0.0.1:" + QByteArray::number(fPort) + "\r\n";
    const QByteArray status = "GET / HTTP/1.1\r\n" + host + "\r\n";
    const QByteArray last = "GET / HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n";
    struct Outcome
    {
        std::vector<WireAnswer> Answers;
        bool Closed = false;
        QByteArray Rest;
    };
    std::vector<Outcome> outcomes(kClients);
    std::atomic<int> finished{0};
    std::vector<std::thread> clients;
    const uint16_t port = fPort;
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            WireClient client(port, WireClient::OwnThread);
            std::vector<QByteArray> requests;
            for (int i = 0; i < kRequests; ++i)
                requests.push_back(i == kRequests - 1 ? last : i % 2 == 0 ? dateRequest(port) : status);
            Outcome &outcome = outcomes[c];
            if (c % 2 == 0) {
                QByteArray all;
                for (const QByteArray &request : requests)
                    all += request;
                client.send(all);
            }
            for (const QByteArray &request : requests) {
                if (c % 2 == 1)
                    client.send(request);
                if (const std::optional<WireAnswer> answer = client.answer())
                    outcome.Answers.push_back(*answer);
            }
            outcome.Closed = client.closedByServer();
            outcome.Rest = client.rest();
            ++finished;
        });
    }
    EXPECT_TRUE(serveEventsUntil([&] { return finished == kClients; }, kLongWaitMs));
    for (std::thread &client : clients)
        client.join();
    for (int c = 0; c < kClients; ++c) {
        const Outcome &outcome = outcomes[c];
        ASSERT_EQ(outcome.Answers.size(), size_t(kRequests)) << "client " << c;
        for (int i = 0; i < kRequests; ++i) {
            const WireAnswer &answer = outcome.Answers[i];
            EXPECT_EQ(answer.Status, 200) << c << " " << i;
            if (i % 2 == 0) {
                EXPECT_TRUE(answer.Head.contains(kJson));
                EXPECT_TRUE(isDateAnswer(answer.Body, firstDay)) << c << " " << i << ": " << answer.Body.constData();
            } else {
                EXPECT_TRUE(answer.Head.contains(kHtml));
                EXPECT_TRUE(answer.Body.startsWith("<!DOCTYPE html>\r\n")) << c << " " << i;
                EXPECT_TRUE(answer.Body.contains("<title>zulPrinter v1.2</title>"));
            }
        }
        EXPECT_TRUE(outcome.Answers.back().Head.contains("Connection: close\r\n"));
        EXPECT_TRUE(outcome.Closed) << c;
        EXPECT_EQ(outcome.Rest, QByteArray()) << c;
    }
}

// A client that sends its requests in one go and then closes its sending side gets the answer
// to every one, in order, and then the end of the connection, over plain HTTP and over HTTPS
// alike (there the client shuts the sending side of its TCP connection, as Python's
// SSLSocket.shutdown does).
TEST_F(HttpLoad, EveryRequestSentBeforeAHalfCloseIsAnsweredInOrder)
{
    startTlsServer();
    fService->CONFIG().fLogFile = false;
    constexpr int kRequests = 300;
    const QDate firstDay = QDate::currentDate();
    for (const bool tls : {false, true}) {
        std::vector<WireAnswer> answers;
        bool closed = false;
        std::atomic<bool> done{false};
        const uint16_t port = tls ? fSSLPort : fPort;
        const QList<QSslCertificate> trusted = tls ? certificate().trusted() : QList<QSslCertificate>();
        std::thread client([&] {
            WireClient wire(port, WireClient::OwnThread, trusted);
            wire.send(dateRequest(port).repeated(kRequests));
            ::shutdown(int(wire.socket().socketDescriptor()), SHUT_WR);
            while (const std::optional<WireAnswer> answer = wire.answer())
                answers.push_back(*answer);
            closed = wire.closedByServer();
            done = true;
        });
        EXPECT_TRUE(serveEventsUntil([&] { return done.load(); }, kLongWaitMs));
        client.join();
        ASSERT_EQ(answers.size(), size_t(kRequests)) << (tls ? "HTTPS" : "HTTP");
        for (const WireAnswer &answer : answers)
            EXPECT_TRUE(isDateAnswer(answer.Body, firstDay)) << answer.Body.constData();
        EXPECT_TRUE(closed);
    }
}

// socat ends its TLS stream with the alert that says so once its input has ended, and waits
// for the rest of the answers: every request it sent is answered, in order, and the server
// then closes the connection.
TEST_F(HttpLoad, EveryRequestSentBeforeTheClientEndsItsTlsStreamIsAnswered)
{
    if (QStandardPaths::findExecutable(QStringLiteral("socat")).isEmpty())
        GTEST_SKIP() << "socat is not installed";
    startTlsServer();
    fService->CONFIG().fLogFile = false;
    constexpr int kRequests = 300;
    QProcess socat;
    socat.start(QStringLiteral("socat"),
                {QStringLiteral("-t"), QString::number(2 * kLongWaitMs / 1000), QStringLiteral("-"),
                 QStringLiteral("OPENSSL:localhost:%1,cafile=%2").arg(fSSLPort).arg(certificate().CertificateFile)});
    socat.write(dateRequest(fSSLPort).repeated(kRequests));
    socat.closeWriteChannel();
    QByteArray out;
    EXPECT_TRUE(serveEventsUntil(
        [&] {
            out += socat.readAllStandardOutput();
            return socat.state() == QProcess::NotRunning;
        },
        kLongWaitMs));
    out += socat.readAllStandardOutput();
    EXPECT_EQ(socat.exitCode(), 0) << socat.readAllStandardError().constData();
    const QDate firstDay = QDate::currentDate();
    int answered = 0;
    while (const std::optional<WireAnswer> answer = takeAnswer(out)) {
        EXPECT_TRUE(isDateAnswer(answer->Body, firstDay)) << answer->Body.constData();
        ++answered;
    }
    EXPECT_EQ(answered, kRequests);
    EXPECT_EQ(out, QByteArray());
}

// A client that sends its requests and reads none of the answers is answered only until its
// unsent answers pass a bound, so its answers never pile up in the server's memory: of answers
// larger together than what the system's socket buffers hold, not all are made while it reads
// none. Once it reads, every answer comes, whole.
// Past the bound on connections the newest is refused, once logged, while those held are
// served; a port another program holds at start is tried again until it is free.
TEST_F(HttpLoad, ConnectionsPastTheBoundAreRefusedAndATakenPortIsTriedAgain)
{
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any));
    fPort = holder.serverPort();
    THTTPMonitor &monitor = startServer();
    monitor.setListenRetry(50);
    monitor.setMaxConnections(1);
    serveEventsUntil([] { return false; }, 300);
    holder.close();
    const QString listening = QStringLiteral("HTTPServer: Status: Listening on port %1").arg(fPort);
    ASSERT_TRUE(serveEventsUntil([&] { return mainLog().contains(listening); }));
    const QString log = mainLog();
    EXPECT_EQ(log.count(QStringLiteral(" *** HTTPServer: Error: ")), 1) << qPrintable(log);
    EXPECT_EQ(log.count(listening), 1);

    WireClient held(fPort, WireClient::MainThread);
    held.send(dateRequest(fPort));
    ASSERT_TRUE(held.answer());
    WireClient refused(fPort, WireClient::MainThread);
    EXPECT_TRUE(refused.closedByServer());
    held.send(dateRequest(fPort));
    const std::optional<WireAnswer> again = held.answer();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Status, 200);
    EXPECT_EQ(mainLog().count(QStringLiteral("HTTPServer: Too many connections (1)")), 1);
}

TEST_F(HttpLoad, AnswersNotReadByTheirClientDoNotPileUp)
{
    startServer();
    const QByteArray data(1 << 20, 'x');
    fService->Database()->ExecSQL(QStringLiteral("INSERT INTO zul_receipts (id, pstatus, pdata) VALUES (1, 2, '") +
                                  QString::fromLatin1(data) + QStringLiteral("')"));
    constexpr int kRequests = 16;
    WireClient client(fPort, WireClient::MainThread);
    client.socket().setReadBufferSize(16 * 1024);
    client.socket().setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 64 * 1024);
    client.send(QByteArray("GET /?cmd=getdocument&id=1&password=tajne HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n")
                    .repeated(kRequests));
    serveEventsUntil([] { return false; }, 500);
    EXPECT_LT(mainLog().count(QStringLiteral("cmd=getdocument")), kRequests);

    client.socket().setReadBufferSize(64 << 20);
    for (int i = 0; i < kRequests; ++i) {
        const std::optional<WireAnswer> answer = client.answer();
        ASSERT_TRUE(answer) << i;
        EXPECT_EQ(answer->Status, 200);
        EXPECT_TRUE(answer->Body.startsWith("{\"id\":\"1\",\"status\":\"2\","));
        EXPECT_TRUE(answer->Body.endsWith(",\"dat\":\"" + data + "\"}\r\n")) << i;
    }
    EXPECT_EQ(mainLog().count(QStringLiteral("cmd=getdocument")), kRequests);
}

// ---- Bad input ---------------------------------------------------------------------------------

// Requests the server cannot take are answered with their status and a JSON error, and their
// connections end; nothing of them is stored and the next client is served.
TEST_F(HttpLoad, MalformedRequestsAreRefusedWithAJsonErrorAndNothingIsStored)
{
    THTTPMonitor &monitor = startServer();
    monitor.Connections().setRequestTimeout(300);
    const QByteArray host = "Host: 127.0.0.1\r\n";
    const QByteArray form = "Content-Type: application/x-www-form-urlencoded\r\n";
    const QByteArray badRequestLine = "{\"error\":\"Bad request line\"}\r\n";
    const QByteArray badText = "{\"error\":\"Bad percent-encoding or text that is not UTF-8\"}\r\n";
    struct Case
    {
        QByteArray Request;
        int Status;
        QByteArray Body;
    };
    const Case cases[] = {
        {"HELLO\r\n\r\n", 400, badRequestLine},
        {"GET /\r\n\r\n", 400, badRequestLine},
        {"GET  / HTTP/1.1\r\n" + host + "\r\n", 400, badRequestLine},
        {"GET /?cmd=%23DATE\x01 HTTP/1.1\r\n" + host + "\r\n", 400, badRequestLine},
        {"GET / HTTP/2.0\r\n" + host + "\r\n", 505, "{\"error\":\"HTTP version not supported\"}\r\n"},
        {"GET / HTTP/1.1\r\nHost 127.0.0.1\r\n\r\n", 400, "{\"error\":\"Bad header line\"}\r\n"},
        {"POST / HTTP/1.1\r\n" + host + "Content-Length: 1x\r\n\r\n", 400, "{\"error\":\"Bad Content-Length\"}\r\n"},
        {"POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 411,
         "{\"error\":\"Chunked bodies are not accepted\"}\r\n"},
        // Bad escapes and bytes that are not UTF-8, in the query and in a form body.
        {"GET /?cmd=%23DATE&password=tajne%2 HTTP/1.1\r\n" + host + "\r\n", 400, badText},
        {"GET /?cmd=%23DATE%ZZ&password=tajne HTTP/1.1\r\n" + host + "\r\n", 400, badText},
        {"GET /?cmd=parsexml&password=tajne&data=%3Croot%3E%FF%3C%2Froot%3E HTTP/1.1\r\n" + host + "\r\n", 400, badText},
        {"GET /?cmd=parsexml&password=tajne&data=\xC5\xBC\xC3 HTTP/1.1\r\n" + host + "\r\n", 400, badText},
        {"POST /?cmd=parsein&password=tajne HTTP/1.1\r\n" + host + form + "Content-Length: 19\r\n\r\ndata=%23DATE%C3%28x", 400,
         badText},
        {"POST / HTTP/1.1\r\n" + host + form + "Content-Length: 33\r\n\r\ncmd=parsein&password=tajne&data=%", 400, badText},
    };
    // All at once: each answered, then each connection closed by the server.
    std::vector<std::unique_ptr<WireClient>> clients;
    for (const Case &c : cases) {
        clients.push_back(std::make_unique<WireClient>(fPort, WireClient::MainThread));
        clients.back()->send(c.Request);
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        const std::optional<WireAnswer> answer = clients[i]->answer();
        ASSERT_TRUE(answer) << cases[i].Request.constData();
        EXPECT_EQ(answer->Status, cases[i].Status) << cases[i].Request.constData();
        EXPECT_EQ(answer->Body, cases[i].Body) << cases[i].Request.constData();
        EXPECT_TRUE(answer->Head.contains(kJson));
        EXPECT_TRUE(answer->Head.contains("Connection: close\r\n"));
    }
    for (size_t i = 0; i < clients.size(); ++i)
        EXPECT_TRUE(clients[i]->closedByServer(kBeforeTenSecondsMs)) << cases[i].Request.constData();
    expectNothingStored();

    WireClient next(fPort, WireClient::MainThread);
    next.send(dateRequest(fPort));
    const std::optional<WireAnswer> answer = next.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Status, 200);
    EXPECT_TRUE(answer->Body.startsWith("{\"result\":\"+OK#"));
}

// A body of 100 MiB is refused from its header on: the answer comes while the client is
// still sending (the server holds none of it), the connection then ends, and nothing is
// stored. A client that waits for "100 Continue" gets the refusal instead.
TEST_F(HttpLoad, AHundredMebibyteBodyIsRefusedBeforeItComes)
{
    THTTPMonitor &monitor = startServer();
    monitor.Connections().setRequestTimeout(300);
    constexpr qint64 kBody = 100 << 20;
    const QByteArray head = "POST /?cmd=parsexml&password=tajne HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: text/xml\r\n"
                            "Content-Length: 104857600\r\n";
    const QByteArray refusal = "{\"error\":\"Request body too large\"}\r\n";
    for (const bool expectContinue : {false, true}) {
        std::optional<WireAnswer> answer;
        qint64 sent = 0;
        bool closed = false;
        std::atomic<bool> done{false};
        const uint16_t port = fPort;
        std::thread client([&] {
            WireClient sender(port, WireClient::OwnThread);
            sender.send(head + (expectContinue ? "Expect: 100-continue\r\n\r\n" : "\r\n"));
            const QByteArray chunk(1 << 20, 'x');
            while (!expectContinue && sent < kBody && !sender.answered() &&
                   sender.socket().state() == QAbstractSocket::ConnectedState) {
                sender.send(chunk);
                sent += chunk.size();
            }
            answer = sender.answer();
            closed = sender.closedByServer(kBeforeTenSecondsMs);
            done = true;
        });
        EXPECT_TRUE(serveEventsUntil([&] { return done.load(); }, kLongWaitMs));
        client.join();
        ASSERT_TRUE(answer) << expectContinue;
        EXPECT_EQ(answer->Status, 413);
        EXPECT_TRUE(answer->Head.startsWith("HTTP/1.1 413 Payload Too Large\r\n")) << answer->Head.constData();
        EXPECT_EQ(answer->Body, refusal);
        EXPECT_LT(sent, kBody);
        EXPECT_TRUE(closed);
    }
    expectNothingStored();
}

// A client that sends its request a byte at a time is answered 408 once the time for a
// request has run out, and its connection ends; another client is served meanwhile.
TEST_F(HttpLoad, ASlowClientIsAnsweredRequestTimeoutWhileAnotherIsServed)
{
    THTTPMonitor &monitor = startServer();
    monitor.Connections().setRequestTimeout(300);
    const QByteArray request = dateRequest(fPort);
    WireClient slow(fPort, WireClient::MainThread);
    qsizetype sent = 0;
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        if (sent < request.size() && slow.socket().state() == QAbstractSocket::ConnectedState)
            slow.send(request.mid(sent++, 1));
    });
    trickle.start(40);

    WireClient other(fPort, WireClient::MainThread);
    for (int i = 0; i < 3; ++i) {
        other.send(dateRequest(fPort));
        const std::optional<WireAnswer> answer = other.answer();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->Status, 200);
    }
    const std::optional<WireAnswer> refused = slow.answer();
    const qsizetype sentBeforeTheAnswer = sent;
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->Status, 408);
    EXPECT_TRUE(refused->Head.contains(kJson));
    EXPECT_EQ(refused->Body, "{\"error\":\"Request not finished within 300 ms\"}\r\n");
    // Its bytes are dropped for no longer than a request may take, not the 10 s a refused
    // connection is read at most.
    EXPECT_TRUE(slow.closedByServer(kBeforeTenSecondsMs));
    EXPECT_LT(sentBeforeTheAnswer, request.size());
}

// A request that comes while another client's command runs long (its device wait serving
// events) waits for it and is answered then, however long past the time for a request: its
// connection is not taken for an idle one and closed.
TEST_F(HttpLoad, ARequestWaitingForAnotherClientsLongCommandIsAnswered)
{
    fPort = zultest::ReservedPort();
    fService = &startOn("[Settings]\r\nHTTPServerPass=tajne\r\n" + kPrinter);
    std::unique_ptr<WireClient> waiting;
    THTTPMonitor server(fService, fService->JobIntake(), zultest::ownServerHooks(*fService),
                        [&](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &lLine) {
                            if (lLine.Text == u"#SLOW") {
                                waiting->send(dateRequest(fPort));
                                serveEventsUntil([] { return false; }, 800);
                            }
                            lAnswers.append(QStringLiteral("+OK") + lLine.Text);
                            return false;
                        },
                        fTree.dataFolder() + QStringLiteral("xml/"), true);
    server.Connections().setRequestTimeout(200);
    server.setPort(fPort);
    server.setEnabled(true);
    WireClient slow(fPort, WireClient::MainThread);
    waiting = std::make_unique<WireClient>(fPort, WireClient::MainThread);
    slow.send("GET /?cmd=%23SLOW&password=tajne HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");

    const std::optional<WireAnswer> first = slow.answer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Body, "{\"result\":\"+OK#SLOW\"}\r\n");
    const std::optional<WireAnswer> second = waiting->answer();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->Status, 200);
    EXPECT_EQ(second->Body, "{\"result\":\"+OK#DATE\"}\r\n");
}

// A GET whose query holds a document above the intake's size limit is refused while it
// comes, once its request line has passed that bound; nothing of it is stored.
TEST_F(HttpLoad, ADocumentAboveTheSizeLimitInAQueryIsRefusedWhileItComes)
{
    startServer();
    std::optional<WireAnswer> answer;
    qint64 sent = 0;
    std::atomic<bool> done{false};
    const uint16_t port = fPort;
    std::thread client([&] {
        WireClient sender(port, WireClient::OwnThread);
        sender.send("GET /?cmd=parsexml&password=tajne&data=%3Croot%3E");
        const QByteArray chunk(1 << 20, 'A');
        while (sent <= ZulMaxJobBytes && !sender.answered() && sender.socket().state() == QAbstractSocket::ConnectedState) {
            sender.send(chunk);
            sent += chunk.size();
        }
        answer = sender.answer();
        done = true;
    });
    EXPECT_TRUE(serveEventsUntil([&] { return done.load(); }, kLongWaitMs));
    client.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Status, 414);
    EXPECT_TRUE(answer->Head.startsWith("HTTP/1.1 414 URI Too Long\r\n"));
    EXPECT_EQ(answer->Body, "{\"error\":\"Request line too long\"}\r\n");
    expectNothingStored();
}

// ---- HTTPS ------------------------------------------------------------------------------------------

// With "cert.pem" in the data folder, HTTPS is served on SSLPort and plain HTTP on Port; a
// TLS handshake that stops half way is closed after the time for a request, and the others
// are served meanwhile.
TEST_F(HttpLoad, HttpsIsServedBesidePlainHttpAndAHalfHandshakeIsClosedInTime)
{
    THTTPMonitor &monitor = startTlsServer();
    EXPECT_TRUE(monitor.HasTls());
    // Long enough for a whole handshake on a loaded machine, short for the test.
    monitor.Connections().setRequestTimeout(2000);
    WireClient silent(fSSLPort, WireClient::MainThread);
    WireClient halfHello(fSSLPort, WireClient::MainThread);
    // A TLS record header announcing a ClientHello of 512 bytes, and the first few of them.
    halfHello.send(QByteArray::fromHex("160301020001000200fc0303") + QByteArray(20, '\x11'));

    HttpClient https(QStringLiteral("https://localhost:%1/").arg(fSSLPort));
    https.trust(certificate().trusted());
    const zultest::HttpReply secure =
        https.get(query({{QStringLiteral("cmd"), QStringLiteral("#HELLO")}, {QStringLiteral("password"), QStringLiteral("tajne")}}));
    EXPECT_EQ(secure.Status, 200) << int(https.lastError());
    EXPECT_EQ(secure.Body, "{\"result\":\"+OK#zulPrinter v1.2\"}\r\n");
    HttpClient plain(QStringLiteral("http://127.0.0.1:%1/").arg(fPort));
    EXPECT_EQ(plain.get(query({{QStringLiteral("cmd"), QStringLiteral("#HELLO")}, {QStringLiteral("password"), QStringLiteral("tajne")}}))
                  .Body,
              "{\"result\":\"+OK#zulPrinter v1.2\"}\r\n");

    EXPECT_TRUE(silent.closedByServer());
    EXPECT_TRUE(halfHello.closedByServer());
    EXPECT_EQ(silent.rest(), QByteArray());
    EXPECT_TRUE(mainLog().contains(QStringLiteral(" *** HTTPServerSSL: Enabled (Port: %1)").arg(fSSLPort)));
}

// A page of another site open in a real browser (headless Chromium) aims an image, a script
// and a form at the server with the built-in password: each request comes, none is run, and
// the log shows them refused.
TEST_F(HttpLoad, APageOfAnotherSiteInABrowserCannotUseTheBuiltInPassword)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed";
    fPort = zultest::ReservedPort();
    fService = &startOn("[Settings]\r\nLogFile=1\r\n" + kPrinter);
    int ran = 0;
    THTTPMonitor server(fService, fService->JobIntake(), zultest::ownServerHooks(*fService),
                        [&](TZulCommandSession &, QStringList &lAnswers, const TZulCommandLine &) {
                            ++ran;
                            lAnswers.append(QStringLiteral("+OK"));
                            return false;
                        },
                        fTree.dataFolder() + QStringLiteral("xml/"), true);
    server.setPort(fPort);
    server.setEnabled(true);
    const QByteArray target = "http://127.0.0.1:" + QByteArray::number(fPort) + "/?password=QormaTelix&cmd=%23";
    const QByteArray page = "<html><body><img src=\"" + target + "DRAWER\"><script src=\"" + target +
                            "BEEP\"></script><iframe name=\"sink\"></iframe>"
                            "<form id=\"f\" method=\"POST\" target=\"sink\" action=\"http://127.0.0.1:" +
                            QByteArray::number(fPort) +
                            "/\"><input name=\"password\" value=\"QormaTelix\"><input name=\"cmd\" value=\"#PAPERFEED\">"
                            "</form><script>document.getElementById('f').submit();</script></body></html>";
    QTcpServer site;
    QObject::connect(&site, &QTcpServer::newConnection, &site, [&] {
        while (QTcpSocket *socket = site.nextPendingConnection()) {
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket, &page] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                              QByteArray::number(page.size()) + "\r\nConnection: close\r\n\r\n" + page);
                socket->disconnectFromHost();
            });
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    ASSERT_TRUE(site.listen(QHostAddress::LocalHost));

    const QString log = fTree.logFile("logsA-");
    const auto seen = [&](const char *lCommand) {
        return fTree.read(log).contains(QStringLiteral("cmd=#") + QLatin1String(lCommand));
    };
    QProcess browser;
    const QTemporaryDir profile;
    browser.start(chromium, {QStringLiteral("--headless"), QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                             QStringLiteral("--user-data-dir=") + profile.path(),
                             QStringLiteral("--virtual-time-budget=5000"), QStringLiteral("--dump-dom"),
                             QStringLiteral("http://127.0.0.1:%1/page.html").arg(site.serverPort())});
    EXPECT_TRUE(serveEventsUntil([&] { return seen("DRAWER") && seen("BEEP") && seen("PAPERFEED"); }, kLongWaitMs))
        << qPrintable(fTree.read(log)) << browser.readAllStandardError().constData();
    browser.kill();
    browser.waitForFinished(kWaitMs);
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(fTree.read(log).count(QStringLiteral("HTTP:< 403 Forbidden")), 3) << qPrintable(fTree.read(log));
}

// curl, told to trust the certificate made here, gets the JSON answer over HTTPS.
TEST_F(HttpLoad, CurlWithTheCertificateGetsTheAnswerOverHttps)
{
    startTlsServer();
    QProcess curl;
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--cacert"), certificate().CertificateFile,
                                        QStringLiteral("https://localhost:%1/?cmd=%23HELLO&password=tajne").arg(fSSLPort)});
    EXPECT_TRUE(serveEventsUntil([&] { return curl.state() == QProcess::NotRunning; }));
    EXPECT_EQ(curl.exitCode(), 0) << curl.readAllStandardError().constData();
    EXPECT_EQ(curl.readAllStandardOutput(), "{\"result\":\"+OK#zulPrinter v1.2\"}\r\n");
}

// SSLPort equal to Port: one binding, and every connection on it speaks TLS.
TEST_F(HttpLoad, OnePortForBothSpeaksOnlyTls)
{
    fTree.write(QStringLiteral("bin/zulPrinter/data/cert.pem"), certificate().Certificate + certificate().Key);
    fPort = zultest::ReservedPort();
    THTTPMonitor &monitor = startServer("HTTPServerSSLPort=" + QByteArray::number(fPort) + "\r\n");
    EXPECT_TRUE(monitor.HasTls());

    WireClient secure(fPort, WireClient::MainThread, certificate().trusted());
    secure.send(dateRequest(fPort));
    const std::optional<WireAnswer> answer = secure.answer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->Status, 200);
    EXPECT_TRUE(answer->Body.startsWith("{\"result\":\"+OK#"));

    WireClient plain(fPort, WireClient::MainThread);
    plain.send(dateRequest(fPort));
    EXPECT_TRUE(plain.closedByServer());
    EXPECT_FALSE(plain.rest().startsWith("HTTP/")) << plain.rest().constData();

    const QString log = mainLog();
    EXPECT_TRUE(log.contains(QStringLiteral(" *** HTTPServer: Enabled (Port: %1)").arg(fPort)));
    EXPECT_FALSE(log.contains(QStringLiteral("HTTPServerSSL")));
    EXPECT_FALSE(log.contains(QStringLiteral(" *** HTTPServer: Error")));
}

// Without "cert.pem" the server has no TLS layer and does not listen on SSLPort.
TEST_F(HttpLoad, WithoutACertificateThereIsNoHttps)
{
    fSSLPort = zultest::ReservedPort();
    THTTPMonitor &monitor = startServer("HTTPServerSSLPort=" + QByteArray::number(fSSLPort) + "\r\n");
    EXPECT_FALSE(monitor.HasTls());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, fSSLPort);
    EXPECT_FALSE(probe.waitForConnected(kWaitMs));
    EXPECT_EQ(probe.error(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_FALSE(mainLog().contains(QStringLiteral("HTTPServerSSL")));
    HttpClient plain(QStringLiteral("http://127.0.0.1:%1/").arg(fPort));
    EXPECT_EQ(plain.get({}).Status, 200);
}

// ---- The running program ------------------------------------------------------------------------------

// The built program with the HTTP server on, a password of its own and a Posnet test
// printer: curl prints a receipt with one POST of its command lines (the form the README
// shows), and asks for the greeting with a GET. The printer gets the receipt once.
TEST(HttpServerProgram, CurlPrintsAReceiptOnThePrinterOnce)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    const QByteArray port = QByteArray::number(zultest::ReservedPort());
    zultest::RunningService service("HTTPServer=1\r\nHTTPServerPort=" + port + "\r\nHTTPServerPass=Sklep-7f3\r\n" +
                                    zultest::posnetOn(peer));
    service.start();
    ASSERT_TRUE(service.waitUntil([&] {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, quint16(port.toUInt()));
        return socket.waitForConnected(1000);
    })) << qPrintable(service.mainLog());
    const auto curl = [](const QStringList &lArguments) {
        QProcess process;
        process.start(QStringLiteral("curl"), lArguments);
        EXPECT_TRUE(process.waitForFinished(kLongWaitMs));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().constData();
        return process.readAllStandardOutput();
    };
    EXPECT_EQ(curl({QStringLiteral("-sS"), QStringLiteral("--data-urlencode"), QStringLiteral("password=Sklep-7f3"),
                    QStringLiteral("--data-urlencode"), QStringLiteral("cmd=#RECEIPT#\n#ITEM#Chleb#2.50#2\n#COMMIT#"),
                    QStringLiteral("http://127.0.0.1:") + port + QLatin1Char('/')}),
              "{\"result\":\"+OK\\r\\n+OK\\r\\n+OK\"}\r\n");
    const QByteArray hello = curl({QStringLiteral("-sS"), QStringLiteral("http://127.0.0.1:") + port +
                                                              QStringLiteral("/?cmd=%23HELLO&password=Sklep-7f3")});
    EXPECT_TRUE(hello.startsWith("{\"result\":\"+OK#zulPrinter v")) << hello.constData();
    EXPECT_TRUE(hello.endsWith("\"}\r\n"));
    EXPECT_TRUE(service.waitUntil(
        [&] { return service.count(QStringLiteral("SELECT count(*) FROM zul_receipts WHERE pstatus=2")) == 1; }));
    service.stop();

    // The driver cancels what a previous run may have left open when it connects.
    EXPECT_EQ(zultest::receiptFrames(peer), (QStringList{"trcancel", "trinit", "trline Chleb", "trpayment", "trend"}));
    const QStringList journal = peer.journal();
    EXPECT_EQ(journal.filter(QRegularExpression(QStringLiteral("^tr(line|end)\t"))),
              (QStringList{"trline\tnaChleb\tvt0\tpr250\til2\tjmszt.\top\t", "trend\tto500\tfp500\tre0\tfe1\t"}));
    EXPECT_FALSE(service.mainLog().contains(QStringLiteral("Sklep-7f3")));
}

} // namespace
