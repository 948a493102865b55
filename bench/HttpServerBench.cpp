// The HTTP command server under load: wrk keeps its connections busy with the command line
// "#DATE" (GET /?cmd=%23DATE&password=...), then with the status page (GET /), against the
// built program running on the simulated printer in a temporary tree; and in the same run
// against a bare QHttpServer in this process that answers every request with one constant
// JSON line, as the baseline. The three runs take turns for a few rounds, so a change of the
// machine's load falls on all of them alike.
// Prints requests per second, the 50th and 99th latency percentile of each run, and the ratios of
// the medians.
//
//   http_server_bench [--duration seconds] [--connections n] [--rounds n] [program]
#include "bench/ZulBenchProgram.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QEventLoop>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpSocket>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QByteArray kPassword = "wrk-bench-7Qx";
const QByteArray kBaselineAnswer = "{\"result\":\"+OK#2024-01-01\"}\r\n";

struct TSettings
{
    int Seconds = 5;
    int Connections = 50;
    int Rounds = 3;
    QString Program;
};

// What wrk measured against one server.
struct TWrkResult
{
    double RequestsPerSecond = 0;
    double P50Ms = 0;
    double P99Ms = 0;
    qint64 Requests = 0;
    qint64 Non2xx = 0;
    qint64 SocketErrors = 0;
};

TSettings settingsOf(const QCoreApplication &lApp)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("wrk against the HTTP command server and a bare QHttpServer"));
    parser.addHelpOption();
    const QCommandLineOption duration(QStringLiteral("duration"), QStringLiteral("Seconds of each run (5)."),
                                      QStringLiteral("seconds"), QStringLiteral("5"));
    const QCommandLineOption rounds(QStringLiteral("rounds"), QStringLiteral("Rounds of the three runs (3)."),
                                    QStringLiteral("n"), QStringLiteral("3"));
    const QCommandLineOption connections(QStringLiteral("connections"), QStringLiteral("Open connections (50)."),
                                         QStringLiteral("n"), QStringLiteral("50"));
    parser.addOption(duration);
    parser.addOption(connections);
    parser.addOption(rounds);
    parser.addPositionalArgument(QStringLiteral("program"), QStringLiteral("The zulprinter program (the built one)."));
    parser.process(lApp);
    TSettings settings;
    settings.Seconds = parser.value(duration).toInt();
    settings.Connections = parser.value(connections).toInt();
    settings.Rounds = parser.value(rounds).toInt();
    settings.Program = parser.positionalArguments().value(0, QStringLiteral(ZUL_PROGRAM));
    if (settings.Seconds <= 0 || settings.Connections <= 0 || settings.Rounds <= 0)
        ZulBenchFail(QStringLiteral("duration, connections and rounds must be above 0"));
    return settings;
}

// One plain request and its whole answer, to see that the server answers what the run asks.
QByteArray exchange(uint16_t lPort, const QByteArray &lTarget)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, lPort);
    if (!socket.waitForConnected(ZulBenchProgram::kTimeoutMs))
        return {};
    socket.write("GET " + lTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.waitForReadyRead(ZulBenchProgram::kTimeoutMs) || socket.bytesAvailable() > 0)
        answer += socket.readAll();
    return answer;
}

double millisecondsOf(const QString &lNumber, const QString &lUnit)
{
    const double value = lNumber.toDouble();
    if (lUnit == u"us")
        return value / 1000.0;
    if (lUnit == u"s")
        return value * 1000.0;
    if (lUnit == u"m")
        return value * 60000.0;
    return value;
}

// The figures of wrk's report with --latency.
TWrkResult parseWrk(const QString &lReport)
{
    TWrkResult result;
    const QRegularExpression percentile(QStringLiteral(R"(^\s*(50|99)%\s+([\d.]+)(us|ms|s|m)\s*$)"),
                                        QRegularExpression::MultilineOption);
    for (auto it = percentile.globalMatch(lReport); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        (m.captured(1) == u"50" ? result.P50Ms : result.P99Ms) = millisecondsOf(m.captured(2), m.captured(3));
    }
    const auto number = [&](const QString &lPattern) {
        const QRegularExpressionMatch m = QRegularExpression(lPattern).match(lReport);
        return m.hasMatch() ? m.captured(1) : QString();
    };
    result.RequestsPerSecond = number(QStringLiteral(R"(Requests/sec:\s+([\d.]+))")).toDouble();
    result.Requests = number(QStringLiteral(R"((\d+) requests in)")).toLongLong();
    result.Non2xx = number(QStringLiteral(R"(Non-2xx or 3xx responses:\s+(\d+))")).toLongLong();
    const QRegularExpressionMatch errors = QRegularExpression(
        QStringLiteral(R"(Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+))")).match(lReport);
    for (int i = 1; errors.hasMatch() && i <= 4; ++i)
        result.SocketErrors += errors.captured(i).toLongLong();
    if (result.Requests == 0 || result.P99Ms == 0)
        ZulBenchFail(QStringLiteral("cannot read wrk's report:\n") + lReport);
    return result;
}

// wrk against lUrl while this thread serves its events (the baseline lives on them).
TWrkResult runWrk(const TSettings &lSettings, const QString &lUrl)
{
    QProcess wrk;
    wrk.setProcessChannelMode(QProcess::MergedChannels);
    QEventLoop loop;
    QObject::connect(&wrk, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&wrk, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    wrk.start(QStringLiteral("wrk"), {QStringLiteral("-t2"), QStringLiteral("-c%1").arg(lSettings.Connections),
                                      QStringLiteral("-d%1s").arg(lSettings.Seconds), QStringLiteral("--latency"), lUrl});
    loop.exec();
    const QString report = QString::fromUtf8(wrk.readAll());
    if (wrk.exitStatus() != QProcess::NormalExit || wrk.exitCode() != 0)
        ZulBenchFail(QStringLiteral("wrk failed: ") + wrk.errorString() + QLatin1Char('\n') + report);
    return parseWrk(report);
}

void print(const char *lName, const TWrkResult &lResult)
{
    std::printf("%-24s %12.0f %9.3f %9.3f %10lld %9lld %13lld\n", lName, lResult.RequestsPerSecond, lResult.P50Ms,
                lResult.P99Ms, lResult.Requests, lResult.Non2xx, lResult.SocketErrors);
}

void run(const TSettings &lSettings)
{
    if (QStandardPaths::findExecutable(QStringLiteral("wrk")).isEmpty())
        ZulBenchFail(QStringLiteral("wrk is not installed"));

    QHttpServer baseline;
    baseline.route(QStringLiteral("/"), [] { return QHttpServerResponse("application/json", kBaselineAnswer); });
    const uint16_t baselinePort = baseline.listen(QHostAddress::LocalHost, 0);
    if (baselinePort == 0)
        ZulBenchFail(QStringLiteral("the baseline does not listen"));

    const uint16_t programPort = ZulBenchFreePort();
    ZulBenchProgram program(lSettings.Program, "[Settings]\r\nHTTPServer=1\r\nHTTPServerPort=" +
                                                   QByteArray::number(programPort) + "\r\nHTTPServerPass=" + kPassword +
                                                   "\r\n[FiscalPrinter1]\r\nName=kasa\r\nProtocol=simulation\r\nDefault=1\r\n");
    program.start();
    program.waitForPort(programPort);
    const QByteArray target = "/?cmd=%23DATE&password=" + kPassword;
    const QByteArray answer = exchange(programPort, target);
    if (!answer.startsWith("HTTP/1.1 200") || !answer.contains("\"result\":\"+OK#"))
        ZulBenchFail(QStringLiteral("the program does not answer the command:\n") + QString::fromUtf8(answer));

    std::printf("wrk -t2 -c%d -d%ds --latency, %d rounds; the program: GET %s on the simulated printer\n\n",
                lSettings.Connections, lSettings.Seconds, lSettings.Rounds, target.constData());
    std::printf("%-24s %12s %9s %9s %10s %9s %13s\n", "server", "requests/s", "p50 ms", "p99 ms", "requests",
                "non-2xx", "socket errors");
    const QString urls[] = {QStringLiteral("http://127.0.0.1:%1/").arg(baselinePort),
                            QStringLiteral("http://127.0.0.1:%1").arg(programPort) + QString::fromLatin1(target),
                            QStringLiteral("http://127.0.0.1:%1/").arg(programPort)};
    const char *names[] = {"bare QHttpServer", "HTTP command server", "status page"};
    std::vector<double> rates[3];
    for (int round = 0; round < lSettings.Rounds; ++round) {
        for (int i = 0; i < 3; ++i) {
            const TWrkResult result = runWrk(lSettings, urls[i]);
            print(names[i], result);
            rates[i].push_back(result.RequestsPerSecond);
        }
    }
    const auto median = [](std::vector<double> lValues) {
        std::sort(lValues.begin(), lValues.end());
        return lValues[lValues.size() / 2];
    };
    const double bare = median(rates[0]);
    std::printf("\nmedians (requests/s): bare %.0f, command server %.0f, status page %.0f\n", bare,
                median(rates[1]), median(rates[2]));
    std::printf("command server / baseline: %.0f %% of the requests per second; status page / baseline: %.0f %%\n",
                100.0 * median(rates[1]) / bare, 100.0 * median(rates[2]) / bare);
    program.stop();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication qtApp(argc, argv);
    try {
        run(settingsOf(qtApp));
    } catch (const std::exception &lError) {
        std::fprintf(stderr, "http_server_bench: %s\n", lError.what());
        return 1;
    }
    return 0;
}
