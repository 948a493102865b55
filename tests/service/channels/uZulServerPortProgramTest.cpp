// The command servers of the running program under a low limit of open files: idle clients
// may take a share of the descriptors, never all of them, so the program goes on printing
// meanwhile and both servers answer again once the clients are gone.
#include "tests/service/ZulRunningService.h"
#include "tests/ZulTestPorts.h"
#include "tests/service/channels/ZulHttpTestClient.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

namespace {

using zultest::kWaitMs;

// The most descriptors the program may open: a few dozen past what it holds at rest.
constexpr rlim_t kOpenFiles = 160;

// Idle connections to a port of this machine; closed when this goes.
class IdleConnections
{
public:
    ~IdleConnections() { closeAll(); }
    // Opens lCount connections one after the other; one the server's queue has no room for
    // is given up after a few seconds.
    void open(uint16_t lPort, int lCount)
    {
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_port = htons(lPort);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        for (int i = 0; i < lCount; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ASSERT_GE(fd, 0);
            ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address);
            fDescriptors.push_back(fd);
            pollfd connecting = {fd, POLLOUT, 0};
            ASSERT_EQ(::poll(&connecting, 1, 3500), 1) << i;
        }
    }
    void closeAll()
    {
        for (const int fd : fDescriptors)
            ::close(fd);
        fDescriptors.clear();
    }

private:
    std::vector<int> fDescriptors;
};

// The line a server answers after lAfter to lRequest, or what came before the time ran out.
QByteArray answerLine(uint16_t lPort, const QByteArray &lRequest, const QByteArray &lAfter)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, lPort);
    if (!socket.waitForConnected(kWaitMs))
        return {};
    socket.write(lRequest);
    QByteArray answer;
    while (socket.waitForReadyRead(kWaitMs)) {
        answer += socket.readAll();
        const qsizetype at = answer.indexOf(lAfter);
        const qsizetype end = at >= 0 ? answer.indexOf("\r\n", at + lAfter.size()) : -1;
        if (end >= 0)
            return answer.mid(at + lAfter.size(), end - at - lAfter.size());
    }
    return answer;
}

bool tcpAnswers(uint16_t lPort)
{
    return answerLine(lPort, "PASSWORD#tajne\r\nDATE\r\n", "+OK\r\n").startsWith("+OK#");
}

bool httpAnswers(uint16_t lPort)
{
    return answerLine(lPort, "GET /?cmd=%23DATE&password=tajne HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n", "\r\n\r\n")
        .startsWith("{\"result\":\"+OK#");
}

TEST(ServerPortProgram, IdleClientsTakeAShareOfTheDescriptorsAndBothServersAnswerOnceTheyAreGone)
{
    const uint16_t tcpPort = zultest::ReservedPort();
    const uint16_t httpPort = zultest::ReservedPort();
    zultest::RunningService service(
        "TCPServer=1\r\nTCPServerPort=" + QByteArray::number(tcpPort) +
        "\r\nTCPServerPass=tajne\r\nHTTPServer=1\r\nHTTPServerPort=" + QByteArray::number(httpPort) +
        "\r\nHTTPServerPass=tajne\r\n[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n");
    service.start({}, [] {
        const struct rlimit limit = {kOpenFiles, kOpenFiles};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    });
    ASSERT_TRUE(service.waitUntil([&] { return tcpAnswers(tcpPort); }));
    ASSERT_TRUE(httpAnswers(httpPort));

    // More clients than the limit lets the program open, on each server.
    IdleConnections idle;
    idle.open(httpPort, int(kOpenFiles));
    idle.open(tcpPort, int(kOpenFiles));
    const QString httpFull = QStringLiteral("HTTPServer: Too many connections (%1)").arg(kOpenFiles / 4);
    const QString tcpFull = QStringLiteral("TCPServer: Too many connections (%1)").arg(kOpenFiles / 4);
    ASSERT_TRUE(service.waitUntil(
        [&] { return service.mainLog().contains(httpFull) && service.mainLog().contains(tcpFull); }))
        << qPrintable(service.mainLog());
    // The program still opens what it needs: a job file, its database, the printer.
    service.drop(QStringLiteral("flood.xml"), zultest::receipt(QStringLiteral("F1"), QStringLiteral("Chleb")));
    EXPECT_TRUE(service.waitUntil([&] { return service.settled(QStringLiteral("F1")); }));
    idle.closeAll();

    EXPECT_TRUE(service.waitUntil([&] { return tcpAnswers(tcpPort); }));
    EXPECT_TRUE(httpAnswers(httpPort));
    service.stop();
    EXPECT_EQ(service.document(QStringLiteral("F1")).value(QStringLiteral("pstatus")), QStringLiteral("2"));
}

} // namespace
