// A crowd of clients connecting all at once to the built program's TCP command server (on the
// simulated printer, in a temporary tree), each then sending the status command
// "INTRANSACTION" a number of times and waiting for each answer; in turns with the same crowd
// against a bare line-echo server in a process of its own (with the same listen queue as the
// program's servers), for a few rounds. Prints, for each run, the time until the last
// connection was up, the 50th and 99th percentile of the answers (the first one includes the
// wait for the server to take the connection), and the clients that failed;
// then the medians and their ratios. Then the program's resident memory: before the crowds,
// right after the last one left, and every 10 s for a minute after.
//
//   client_crowd_bench [--clients n] [--commands n] [--rounds n] [program]
//   client_crowd_bench --echo     (the bare server: prints its port, then serves)
#include "bench/ZulBenchProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

using TClock = std::chrono::steady_clock;

const QByteArray kCommand = "INTRANSACTION\r\n";
// The threads the clients run on, each with its own event loop.
constexpr int kClientThreads = 4;
// No crowd takes longer than this; the clients not done by then count as failed.
constexpr int kCrowdTimeoutMs = 120000;
constexpr int kListenQueue = 4096;

struct TSettings
{
    int Clients = 1000;
    int Commands = 50;
    int Rounds = 3;
    QString Program;
};

// What one client saw: the microseconds from the crowd's start to its connection, and of each
// exchange.
struct TClientResult
{
    int64_t UpUs = -1;
    std::vector<int64_t> AnswerUs;
    bool Failed = false;
};

struct TCrowdResult
{
    double AllUpMs = 0;
    double P50Ms = 0;
    double P99Ms = 0;
    int Failed = 0;
};

// lResults[i] for the clients lFirst .. lFirst + lCount - 1, on the calling thread's own loop.
void runClients(uint16_t lPort, int lCommands, TClock::time_point lStart, std::vector<TClientResult> &lResults,
                int lFirst, int lCount)
{
    QEventLoop loop;
    int left = lCount;
    std::vector<std::unique_ptr<QTcpSocket>> sockets;
    for (int i = lFirst; i < lFirst + lCount; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        QTcpSocket *s = socket.get();
        TClientResult &result = lResults[std::size_t(i)];
        result.AnswerUs.reserve(std::size_t(lCommands));
        auto sentAt = std::make_shared<TClock::time_point>();
        auto finished = std::make_shared<bool>(false);
        const auto finish = [&left, &loop, finished](bool lFailed, TClientResult &lResult) {
            if (*finished)
                return;
            *finished = true;
            lResult.Failed = lFailed;
            if (--left == 0)
                loop.quit();
        };
        QObject::connect(s, &QAbstractSocket::connected, s, [s, &result, sentAt, lStart] {
            *sentAt = TClock::now();
            result.UpUs = std::chrono::duration_cast<std::chrono::microseconds>(*sentAt - lStart).count();
            s->write(kCommand);
        });
        QObject::connect(s, &QIODevice::readyRead, s, [s, &result, sentAt, lCommands, finish] {
            while (s->canReadLine()) {
                s->readLine();
                result.AnswerUs.push_back(
                    std::chrono::duration_cast<std::chrono::microseconds>(TClock::now() - *sentAt).count());
                if (int(result.AnswerUs.size()) == lCommands) {
                    finish(false, result);
                    s->disconnectFromHost();
                    return;
                }
                *sentAt = TClock::now();
                s->write(kCommand);
            }
        });
        QObject::connect(s, &QAbstractSocket::errorOccurred, s, [&result, finish] { finish(true, result); });
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        s->connectToHost(QHostAddress::LocalHost, lPort);
        sockets.push_back(std::move(socket));
    }
    QTimer::singleShot(kCrowdTimeoutMs, &loop, &QEventLoop::quit);
    if (left > 0)
        loop.exec();
    for (int i = lFirst; i < lFirst + lCount; ++i) {
        TClientResult &result = lResults[std::size_t(i)];
        if (int(result.AnswerUs.size()) < lCommands)
            result.Failed = true;
    }
}

TCrowdResult runCrowd(uint16_t lPort, const TSettings &lSettings)
{
    std::vector<TClientResult> results(std::size_t(lSettings.Clients));
    const TClock::time_point start = TClock::now();
    std::vector<std::thread> threads;
    const int perThread = (lSettings.Clients + kClientThreads - 1) / kClientThreads;
    for (int first = 0; first < lSettings.Clients; first += perThread) {
        const int count = std::min(perThread, lSettings.Clients - first);
        threads.emplace_back([&, first, count] { runClients(lPort, lSettings.Commands, start, results, first, count); });
    }
    for (std::thread &thread : threads)
        thread.join();

    TCrowdResult crowd;
    std::vector<int64_t> answers;
    int64_t lastUp = 0;
    for (const TClientResult &result : results) {
        crowd.Failed += result.Failed ? 1 : 0;
        lastUp = std::max(lastUp, result.UpUs);
        answers.insert(answers.end(), result.AnswerUs.begin(), result.AnswerUs.end());
    }
    crowd.AllUpMs = double(lastUp) / 1000.0;
    if (answers.empty())
        return crowd;
    std::sort(answers.begin(), answers.end());
    crowd.P50Ms = double(answers[answers.size() / 2]) / 1000.0;
    crowd.P99Ms = double(answers[std::min(answers.size() - 1, answers.size() * 99 / 100)]) / 1000.0;
    return crowd;
}

// The bare server: every line read is written back.
int runEcho(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTcpServer server;
    server.setListenBacklogSize(kListenQueue);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&server] {
        while (QTcpSocket *socket = server.nextPendingConnection()) {
            socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            QObject::connect(socket, &QIODevice::readyRead, socket, [socket] {
                while (socket->canReadLine())
                    socket->write(socket->readLine());
            });
            QObject::connect(socket, &QAbstractSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    std::printf("%u\n", unsigned(server.serverPort()));
    std::fflush(stdout);
    return QCoreApplication::exec();
}

class EchoProcess
{
public:
    EchoProcess()
    {
        fProcess.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--echo")});
        if (!fProcess.waitForReadyRead(ZulBenchProgram::kTimeoutMs))
            ZulBenchFail(QStringLiteral("the bare server does not start"));
        fPort = uint16_t(fProcess.readAllStandardOutput().trimmed().toUInt());
    }
    ~EchoProcess()
    {
        fProcess.kill();
        fProcess.waitForFinished();
    }
    uint16_t port() const { return fPort; }

private:
    QProcess fProcess;
    uint16_t fPort = 0;
};

TSettings settingsOf(const QCoreApplication &lApp)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption clients(QStringLiteral("clients"), QStringLiteral("Clients connecting at once (1000)."),
                                     QStringLiteral("n"), QStringLiteral("1000"));
    const QCommandLineOption commands(QStringLiteral("commands"), QStringLiteral("Commands of each client (50)."),
                                      QStringLiteral("n"), QStringLiteral("50"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds of the two runs (3)."),
                                    QStringLiteral("n"), QStringLiteral("3"));
    parser.addOption(clients);
    parser.addOption(commands);
    parser.addOption(rounds);
    parser.addPositionalArgument(QStringLiteral("program"), QStringLiteral("The zulprinter program (the built one)."));
    parser.process(lApp);
    TSettings settings;
    settings.Clients = parser.value(clients).toInt();
    settings.Commands = parser.value(commands).toInt();
    settings.Rounds = parser.value(rounds).toInt();
    settings.Program = parser.positionalArguments().value(0, QStringLiteral(ZUL_PROGRAM));
    if (settings.Clients <= 0 || settings.Commands <= 0 || settings.Rounds <= 0)
        ZulBenchFail(QStringLiteral("clients, commands and rounds must be above 0"));
    return settings;
}

void print(const char *lName, const TCrowdResult &lResult)
{
    std::printf("%-22s all up in %8.1f ms   answers p50 %7.3f ms  p99 %8.3f ms   failed clients %d\n", lName,
                lResult.AllUpMs, lResult.P50Ms, lResult.P99Ms, lResult.Failed);
}

double median(std::vector<double> lValues)
{
    std::sort(lValues.begin(), lValues.end());
    return lValues[lValues.size() / 2];
}

void run(const QCoreApplication &lApp)
{
    const TSettings settings = settingsOf(lApp);
    const uint16_t port = ZulBenchFreePort();
    ZulBenchProgram program(settings.Program,
                            "[Settings]\r\nTCPServer=1\r\nTCPServerPort=" + QByteArray::number(port) +
                                "\r\nTCPServerPass=\r\n[FiscalPrinter1]\r\nName=kasa\r\nProtocol=simulation\r\n"
                                "Default=1\r\n");
    program.start();
    program.waitForPort(port);
    QThread::sleep(2);
    const double before = ZulBenchResidentMB(program.pid());
    const EchoProcess echo;

    std::printf("%d clients connecting at once, then %d commands \"INTRANSACTION\" each, %d rounds\n",
                settings.Clients, settings.Commands, settings.Rounds);
    std::vector<double> echoP99;
    std::vector<double> serverP99;
    std::vector<double> echoUp;
    std::vector<double> serverUp;
    for (int round = 0; round < settings.Rounds; ++round) {
        const TCrowdResult bare = runCrowd(echo.port(), settings);
        print("bare echo server", bare);
        const TCrowdResult server = runCrowd(port, settings);
        print("TCP command server", server);
        echoP99.push_back(bare.P99Ms);
        serverP99.push_back(server.P99Ms);
        echoUp.push_back(bare.AllUpMs);
        serverUp.push_back(server.AllUpMs);
    }
    std::printf("\nmedians: all up in %.1f ms (bare %.1f ms); p99 %.3f ms (bare %.3f ms), %.2fx the bare server's\n",
                median(serverUp), median(echoUp), median(serverP99), median(echoP99),
                median(serverP99) / median(echoP99));

    std::printf("\nthe program's resident memory (MB): %.1f before the crowds, after the last one left:", before);
    for (int second = 0; second <= 60; second += 10) {
        std::printf(" %ds %.1f%s", second, ZulBenchResidentMB(program.pid()), second < 60 ? "," : "\n");
        std::fflush(stdout);
        if (second < 60)
            QThread::sleep(10);
    }
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--echo") == 0)
            return runEcho(argc, argv);
    }
    QCoreApplication qtApp(argc, argv);
    try {
        run(qtApp);
    } catch (const std::exception &lError) {
        std::fprintf(stderr, "client_crowd_bench: %s\n", lError.what());
        return 1;
    }
    return 0;
}
