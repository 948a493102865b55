// The program's start and idle: the built program on the simulated printer with its TCP and
// HTTP command servers on, in a temporary tree. Start: the time from starting the process to
// the first fiscal printer connected (its main log line on standard error) and both servers
// taking connections, beside the time a bare Qt widget program takes from its start to its
// event loop. Idle: over the given seconds after the start, the CPU time of the whole process
// (/proc/<pid>/stat, and finer the threads' run time in /proc/<pid>/task/*/schedstat) as a
// share of one core, and its threads' wake-ups per second (their time slices there). With
// --stored, the job tables hold that many printed documents and their done jobs while it
// idles, as a shop's database after a while.
//
//   start_idle_bench [--starts n] [--idle seconds] [--stored rows] [program]
//   start_idle_bench --bare      (the bare program: prints "ready" from its event loop)
#include "bench/ZulBenchProgram.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kTimeoutMs = 30000;

bool listening(uint16_t lPort)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, lPort);
    return probe.waitForConnected(100);
}

// The built program in a temporary tree of its own, started and timed to "serving".
class RunningProgram
{
public:
    explicit RunningProgram(const QString &lProgram)
        : fTcpPort(ZulBenchFreePort()), fHttpPort(ZulBenchFreePort()),
          fProgram(ZulBenchProgramTree(
              fTree, lProgram,
              "[Settings]\r\nTCPServer=1\r\nTCPServerPort=" + QByteArray::number(fTcpPort) +
                  "\r\nTCPServerPass=bench-7Qx\r\nHTTPServer=1\r\nHTTPServerPort=" + QByteArray::number(fHttpPort) +
                  "\r\nHTTPServerPass=bench-7Qx\r\n[FiscalPrinter1]\r\nName=kasa\r\nProtocol=simulation\r\n"))
    {
        fProcess.setProcessEnvironment(ZulBenchEnvironment(fTree));
    }
    ~RunningProgram()
    {
        if (fProcess.state() != QProcess::NotRunning) {
            fProcess.terminate();
            if (!fProcess.waitForFinished(kTimeoutMs))
                fProcess.kill();
            fProcess.waitForFinished();
        }
    }

    // Milliseconds from the start to the first printer connected and both servers listening.
    double startAndTime()
    {
        QElapsedTimer clock;
        clock.start();
        fProcess.start(fProgram, {});
        if (!fProcess.waitForStarted(kTimeoutMs))
            ZulBenchFail(QStringLiteral("the program does not start: ") + fProcess.errorString());
        QByteArray errors;
        bool printer = false;
        bool tcp = false;
        bool http = false;
        while (!(printer && tcp && http)) {
            if (clock.elapsed() > kTimeoutMs || fProcess.state() != QProcess::Running)
                ZulBenchFail(QStringLiteral("the program does not serve:\n") + QString::fromUtf8(errors));
            fProcess.waitForReadyRead(1);
            errors += fProcess.readAllStandardError();
            printer = printer || errors.contains("Fiskal: Nawi\xc4\x85zano po\xc5\x82\xc4\x85\x63zenie");
            tcp = tcp || listening(fTcpPort);
            http = http || listening(fHttpPort);
        }
        return double(clock.nsecsElapsed()) / 1e6;
    }
    // Ends the program as a service manager would.
    void stop()
    {
        fProcess.terminate();
        if (!fProcess.waitForFinished(kTimeoutMs))
            ZulBenchFail(QStringLiteral("the program does not end"));
    }
    // Adds lRows printed documents, each with its done job, to the tables the program made.
    void storeDone(int lRows) const
    {
        sqlite3 *db = nullptr;
        const QByteArray file = QFile::encodeName(fTree.filePath(QStringLiteral("bin/zulPrinter/data/database.dat")));
        if (sqlite3_open(file.constData(), &db) != SQLITE_OK)
            ZulBenchFail(QStringLiteral("cannot open the job database"));
        const QByteArray document = "<root><receipts><receipt id=\"B\"><item name=\"Towar\" price=\"1.99\"/>"
                                    "</receipt></receipts></root>";
        // Status 2: a done job, a printed document; kind 0 and type 1: a receipt document.
        const char *const kInsert =
            "INSERT INTO zul_data (id, pstatus, pkind, psource, pfilename, pdata) VALUES (?1, 2, 0, 1, 'j.xml', ?2);"
            "INSERT INTO zul_receipts (iddoc, pstatus, ptype, psource, premoteid, premotestep, pdata) "
            "VALUES (?1, 2, 1, 1, 'B' || ?1, '1', ?2)";
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int id = 1; id <= lRows; ++id) {
            const char *next = kInsert;
            while (*next) {
                sqlite3_stmt *insert = nullptr;
                if (sqlite3_prepare_v2(db, next, -1, &insert, &next) != SQLITE_OK || !insert)
                    ZulBenchFail(QString::fromUtf8(sqlite3_errmsg(db)));
                sqlite3_bind_int(insert, 1, id);
                sqlite3_bind_text(insert, 2, document.constData(), int(document.size()), SQLITE_STATIC);
                const int stepped = sqlite3_step(insert);
                sqlite3_finalize(insert);
                if (stepped != SQLITE_DONE)
                    ZulBenchFail(QString::fromUtf8(sqlite3_errmsg(db)));
            }
        }
        if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
            ZulBenchFail(QString::fromUtf8(sqlite3_errmsg(db)));
        sqlite3_close(db);
    }
    qint64 pid() const { return fProcess.processId(); }
    // Waits lMs, reading what the program writes meanwhile so its pipe never fills. It wakes
    // only when the program writes: a measuring process waking on a timer beside the program
    // (pinned to the same core) would add its own switches to every wake-up measured.
    void waitReading(qint64 lMs)
    {
        const QDeadlineTimer deadline(lMs);
        while (!deadline.hasExpired() && fProcess.state() == QProcess::Running) {
            fProcess.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
            fProcess.readAllStandardOutput();
            fProcess.readAllStandardError();
        }
    }

private:
    QTemporaryDir fTree;
    uint16_t fTcpPort;
    uint16_t fHttpPort;
    QString fProgram;
    QProcess fProcess;
};

double bareStart()
{
    QElapsedTimer clock;
    clock.start();
    QProcess bare;
    bare.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    bare.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--bare")});
    if (!bare.waitForReadyRead(kTimeoutMs) || !bare.readAllStandardOutput().startsWith("ready"))
        ZulBenchFail(QStringLiteral("the bare program does not start"));
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    bare.waitForFinished(kTimeoutMs);
    return ms;
}

// CPU time of the process in clock ticks, and of each of its threads the nanoseconds it ran
// and its time slices.
struct TUsage
{
    qint64 CpuTicks = 0;
    std::map<QString, qint64> RunNs;   // by thread id
    std::map<QString, qint64> Slices;  // by thread id
};

TUsage usageOf(qint64 lPid)
{
    TUsage usage;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(lPid));
    if (!stat.open(QIODevice::ReadOnly))
        ZulBenchFail(QStringLiteral("the program is gone"));
    const QByteArray text = stat.readAll();
    // The fields after the name in parentheses: utime and stime are the 14th and 15th.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    usage.CpuTicks = fields.value(11).toLongLong() + fields.value(12).toLongLong();
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(lPid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task) + QStringLiteral("/schedstat"));
        if (!schedstat.open(QIODevice::ReadOnly))
            continue;
        const QList<QByteArray> counts = schedstat.readAll().trimmed().split(' ');
        usage.RunNs[task] = counts.value(0).toLongLong();
        usage.Slices[task] = counts.value(2).toLongLong();
    }
    return usage;
}

// A per-thread count between two readings: of the threads in the second, what they ran since
// the first (all of it for a thread started between). A thread that ended between counts
// nothing: its last figures cannot be read any more.
qint64 threadsBetween(const std::map<QString, qint64> &lBefore, const std::map<QString, qint64> &lAfter)
{
    qint64 total = 0;
    for (const auto &[task, count] : lAfter) {
        const auto before = lBefore.find(task);
        total += count - (before == lBefore.end() ? 0 : before->second);
    }
    return total;
}

double median(std::vector<double> lValues)
{
    std::sort(lValues.begin(), lValues.end());
    return lValues[lValues.size() / 2];
}

int runBare(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    window.show();
    QTimer::singleShot(0, &app, [&app] {
        std::printf("ready\n");
        std::fflush(stdout);
        app.quit();
    });
    return QApplication::exec();
}

void run(const QCoreApplication &lApp)
{
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption starts(QStringLiteral("starts"), QStringLiteral("Starts timed (5)."), QStringLiteral("n"),
                                    QStringLiteral("5"));
    const QCommandLineOption idle(QStringLiteral("idle"), QStringLiteral("Seconds of idle measured (60)."),
                                  QStringLiteral("seconds"), QStringLiteral("60"));
    const QCommandLineOption stored(QStringLiteral("stored"),
                                    QStringLiteral("Printed documents in the job tables while idle (0)."),
                                    QStringLiteral("rows"), QStringLiteral("0"));
    parser.addOption(starts);
    parser.addOption(idle);
    parser.addOption(stored);
    parser.addPositionalArgument(QStringLiteral("program"), QStringLiteral("The zulprinter program (the built one)."));
    parser.process(lApp);
    const int count = std::max(1, parser.value(starts).toInt());
    const int idleSeconds = std::max(1, parser.value(idle).toInt());
    const QString program = parser.positionalArguments().value(0, QStringLiteral(ZUL_PROGRAM));

    std::vector<double> bare;
    std::vector<double> service;
    for (int i = 0; i < count; ++i) {
        bare.push_back(bareStart());
        RunningProgram running(program);
        service.push_back(running.startAndTime());
    }
    std::printf("start, median of %d (ms): bare Qt widget program %.0f, zulprinter to printer connected and "
                "servers listening %.0f\n",
                count, median(bare), median(service));

    RunningProgram running(program);
    running.startAndTime();
    const int rows = std::max(0, parser.value(stored).toInt());
    if (rows > 0) {
        running.stop();
        running.storeDone(rows);
        running.startAndTime();
    }
    QThread::sleep(2);
    const TUsage before = usageOf(running.pid());
    QElapsedTimer clock;
    clock.start();
    running.waitReading(qint64(idleSeconds) * 1000);
    const TUsage after = usageOf(running.pid());
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const double cpu = 100.0 * double(after.CpuTicks - before.CpuTicks) / double(::sysconf(_SC_CLK_TCK)) / seconds;
    // The clock ticks count in 10 ms steps; the threads' run time in nanoseconds.
    const double ran = 100.0 * double(threadsBetween(before.RunNs, after.RunNs)) / 1e9 / seconds;
    std::printf("idle over %.0f s with %d stored documents: %.3f %% of one core (%.4f %% by the threads' run "
                "time), %.1f wake-ups per second (all threads)\n",
                seconds, rows, cpu, ran, double(threadsBetween(before.Slices, after.Slices)) / seconds);
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--bare") == 0)
            return runBare(argc, argv);
    }
    QCoreApplication qtApp(argc, argv);
    try {
        run(qtApp);
    } catch (const std::exception &lError) {
        std::fprintf(stderr, "start_idle_bench: %s\n", lError.what());
        return 1;
    }
    return 0;
}
