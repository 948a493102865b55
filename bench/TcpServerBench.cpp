// The TCP command server under load: 50 loopback clients, each sending the status command
// "INTRANSACTION" a fixed number of times and waiting for each answer, to the service on
// the simulated printer; and in the same run the same clients against a bare QTcpServer that
// echoes each line on the same event loop, as the baseline. Then a few clients that send at a
// shop's pace, alone and while one greedy client pipelines 100 000 "DATE" lines and reads none
// of its answers. Prints commands per second, the 50th and 99th percentile of the time from
// a command sent to its answer read and the serving thread's CPU time per command (in the
// program + in the system); for the loaded runs, taken in turns for a few rounds, the medians
// of the 99th percentiles and their ratio too.
#include "bench/ZulBenchServiceTree.h"
#include "platform/ZulEventLoop.h"
#include "framework/ZulApp.h"
#include "service/channels/uTCPMonitor.h"
#include "service/uZulPrinter.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <sys/resource.h>

namespace {

// How many clients run at once, and how many commands each sends.
struct TLoad
{
    int Clients;
    int Commands;
};
constexpr TLoad kLoad{50, 400};
// The loaded runs alternate between the two servers this many times.
constexpr int kRounds = 5;
// Beside the greedy client: a few clients, each waiting a moment between its commands, as
// the tills of a shop would.
constexpr TLoad kProbes{4, 150};
constexpr int kProbePauseMs = 5;
const QByteArray kCommand = "INTRANSACTION\r\n";

using TClock = std::chrono::steady_clock;

enum class Side
{
    Both,
    Echo,
    Server,
};

// The CPU time the calling thread has used, in microseconds: in the program and in the system.
struct TCpuUs
{
    double User = 0;
    double System = 0;
};
TCpuUs threadCpuUs()
{
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    const auto us = [](const timeval &lTime) { return double(lTime.tv_sec) * 1e6 + double(lTime.tv_usec); };
    return {us(usage.ru_utime), us(usage.ru_stime)};
}

struct TRunResult
{
    double CommandsPerSecond = 0;
    double P50Ms = 0;
    double P99Ms = 0;
    TCpuUs ServingPerCommand;  // the serving (main) thread's CPU time per command
    int Failed = 0;
};

// One client: connects, then sends the command and waits for its answer line, over and
// over; the microseconds of each exchange go to lLatencies. False when an answer failed.
bool runClient(uint16_t lPort, int lCommands, int lPauseMs, std::vector<int64_t> &lLatencies)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, lPort);
    if (!socket.waitForConnected(10000))
        return false;
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    for (int i = 0; i < lCommands; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(lPauseMs));
        const TClock::time_point sent = TClock::now();
        socket.write(kCommand);
        socket.flush();
        while (!socket.canReadLine()) {
            if (!socket.waitForReadyRead(10000))
                return false;
        }
        socket.readLine();
        lLatencies.push_back(std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - sent).count());
    }
    return true;
}

// The clients on threads of their own while the main thread serves its event loop.
TRunResult runClients(uint16_t lPort, TLoad lLoad = kLoad, int lPauseMs = 0)
{
    std::vector<std::vector<int64_t>> latencies(lLoad.Clients);
    std::atomic<int> finished{0};
    std::atomic<int> failed{0};
    std::vector<std::thread> clients;
    const TClock::time_point start = TClock::now();
    const TCpuUs cpuStart = threadCpuUs();
    for (int c = 0; c < lLoad.Clients; ++c) {
        clients.emplace_back([&, c] {
            latencies[c].reserve(lLoad.Commands);
            if (!runClient(lPort, lLoad.Commands, lPauseMs, latencies[c]))
                ++failed;
            ++finished;
        });
    }
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (finished == lLoad.Clients)
            loop.quit();
    });
    check.start(1);
    loop.exec();
    const TCpuUs cpuEnd = threadCpuUs();
    const double seconds = std::chrono::duration<double>(TClock::now() - start).count();
    for (std::thread &client : clients)
        client.join();

    std::vector<int64_t> all;
    for (const std::vector<int64_t> &one : latencies)
        all.insert(all.end(), one.begin(), one.end());
    std::sort(all.begin(), all.end());
    TRunResult result;
    result.Failed = failed;
    if (all.empty())
        return result;
    result.CommandsPerSecond = double(all.size()) / seconds;
    result.ServingPerCommand = {(cpuEnd.User - cpuStart.User) / double(all.size()),
                                (cpuEnd.System - cpuStart.System) / double(all.size())};
    result.P50Ms = double(all[all.size() / 2]) / 1000.0;
    result.P99Ms = double(all[std::min(all.size() - 1, all.size() * 99 / 100)]) / 1000.0;
    return result;
}

// The baseline: every line read is written back at once.
class EchoServer
{
public:
    EchoServer()
    {
        QObject::connect(&fServer, &QTcpServer::newConnection, &fServer, [this] {
            while (QTcpSocket *socket = fServer.nextPendingConnection()) {
                QObject::connect(socket, &QIODevice::readyRead, socket, [socket] {
                    while (socket->canReadLine())
                        socket->write(socket->readLine());
                });
                QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        fServer.listen(QHostAddress::LocalHost);
    }
    uint16_t port() const { return fServer.serverPort(); }

private:
    QTcpServer fServer;
};

// A client that sends its lines all at once and never reads; it ends when told.
class GreedyClient
{
public:
    explicit GreedyClient(uint16_t lPort)
        : fThread([this, lPort] {
              QTcpSocket socket;
              socket.connectToHost(QHostAddress::LocalHost, lPort);
              if (!socket.waitForConnected(10000))
                  return;
              socket.write(QByteArray("DATE\r\n").repeated(kGreedyLines));
              while (!stopped() && socket.bytesToWrite() > 0)
                  socket.waitForBytesWritten(10);
              // All sent: the connection stays open, unread, until the end, without spinning.
              std::unique_lock<std::mutex> lock(fLock);
              fStopped.wait(lock, [this] { return fStop; });
          })
    {
    }
    ~GreedyClient()
    {
        {
            const std::lock_guard<std::mutex> lock(fLock);
            fStop = true;
        }
        fStopped.notify_all();
        fThread.join();
    }

private:
    bool stopped()
    {
        const std::lock_guard<std::mutex> lock(fLock);
        return fStop;
    }

    static constexpr int kGreedyLines = 100000;
    std::mutex fLock;
    std::condition_variable fStopped;
    bool fStop = false;
    std::thread fThread;
};

double median(std::vector<double> lValues)
{
    std::sort(lValues.begin(), lValues.end());
    return lValues[lValues.size() / 2];
}

void print(const char *lName, const TRunResult &lResult)
{
    std::printf("%-28s %8.0f commands/s   p50 %6.3f ms   p99 %6.3f ms   serving %5.2f + %5.2f us/command   "
                "failed clients %d\n",
                lName, lResult.CommandsPerSecond, lResult.P50Ms, lResult.P99Ms, lResult.ServingPerCommand.User,
                lResult.ServingPerCommand.System, lResult.Failed);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ZulUsePlainEventLoop();
    const ZulBenchServiceTree tree("[Settings]\r\nTCPServer=1\r\nTCPServerPort=0\r\nTCPServerPass=\r\n");
    QApplication qtApp(argc, argv);
    TZulApp app(ZulAppClassOf<TQamFiscalPrinter>(), tree.program(), {});
    auto &service = *dynamic_cast<TQamFiscalPrinter *>(app.MainApp());
    service.InitPrinters();
    service.InitPrinter();
    service.InitTasks();
    auto *monitor = dynamic_cast<TTCPMonitor *>(service.Channel(QStringLiteral("TCPServer")));
    if (!monitor || monitor->ListeningPort() == 0)
        qFatal("the TCP server does not listen");

    // "echo" or "server" as the argument runs that side alone, to profile it.
    const QString side = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    const Side only = side == u"echo" ? Side::Echo : side == u"server" ? Side::Server : Side::Both;
    std::printf("%d clients x %d commands \"INTRANSACTION\" each, simulated printer, %d rounds\n", kLoad.Clients,
                kLoad.Commands, kRounds);
    EchoServer echo;
    std::vector<double> echoP99;
    std::vector<double> serverP99;
    for (int round = 0; round < kRounds; ++round) {
        const TRunResult bare = only != Side::Server ? runClients(echo.port()) : TRunResult{};
        print("bare QTcpServer line echo", bare);
        const TRunResult server = only != Side::Echo ? runClients(monitor->ListeningPort()) : TRunResult{};
        print("TCP command server", server);
        echoP99.push_back(bare.P99Ms);
        serverP99.push_back(server.P99Ms);
    }
    if (only != Side::Both)
        return 0;
    std::printf("medians: p99 %.3f ms (bare %.3f ms), %.2fx the bare server's\n", median(serverP99), median(echoP99),
                median(serverP99) / median(echoP99));
    std::printf("%d clients x %d commands, %d ms apart, alone and beside a client that pipelines 100 000 \"DATE\"\n",
                kProbes.Clients, kProbes.Commands, kProbePauseMs);
    print("TCP command server", runClients(monitor->ListeningPort(), kProbes, kProbePauseMs));
    const GreedyClient greedy(monitor->ListeningPort());
    print("... beside a greedy client", runClients(monitor->ListeningPort(), kProbes, kProbePauseMs));
    return 0;
}
