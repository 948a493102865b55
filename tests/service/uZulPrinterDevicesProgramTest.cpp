// Slow devices met by the running program: a fiscal printer that takes the connection and
// never answers, one that never takes it, and a page document that takes long to lay out. The
// command server answers meanwhile, the client that asked gets its answer when the work ends,
// and SIGTERM ends the program at once.
#include "platform/ZulLinkTcp.h"
#include "tests/devices/gprinter/CupsTestQueues.h"
#include "tests/ZulTestDeviceEnds.h"
#include "tests/ZulTestPorts.h"
#include "tests/service/ZulRunningService.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>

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

// The id of the child of lParent named lName (as the system shortens it) whose command line
// holds lArgument (any when empty); 0 when none runs.
qint64 childNamed(qint64 lParent, const QByteArray &lName, const QByteArray &lArgument = {})
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...": the name may hold blanks and brackets, the last ")" ends it.
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('(');
        const qsizetype close = line.lastIndexOf(')');
        if (open < 0 || close < open)
            continue;
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.mid(open + 1, close - open - 1) != lName || rest.size() < 2 || rest[1].toLongLong() != lParent)
            continue;
        QFile command(QStringLiteral("/proc/") + entry + QStringLiteral("/cmdline"));
        if (lArgument.isEmpty() || (command.open(QIODevice::ReadOnly) && command.readAll().split('\0').contains(lArgument)))
            return entry.toLongLong();
    }
    return 0;
}

// The Posnet driver waits 100 x 215 ms for the first answer over TCP: over 20 s held.
TEST(SlowDevicesProgram, AFiscalPrinterThatNeverAnswersHoldsNeitherTheServerNorTheEnd)
{
    const zultest::Listener silent;  // the system takes the connection; nobody ever answers
    ASSERT_NE(silent.port(), 0);
    const quint16 port = zultest::ReservedPort();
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
    const quint16 port = zultest::ReservedPort();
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

// Floats nested in floats: the page program's time doubles with each one (far past the time
// limit for these) while the text is read at once.
QByteArray nestedFloats(int lCount)
{
    return QByteArray("<div style=\"float:left\">x").repeated(lCount);
}

// A page document whose layout takes longer than its time limit: the client that sent it
// waits, another client's DATE is answered while the page program works, and SIGTERM ends the
// program and the page program at once.
TEST(SlowDevicesProgram, APageDocumentBeingLaidOutHoldsOnlyTheClientThatSentItAndNotTheEnd)
{
    const quint16 port = zultest::ReservedPort();
    RunningService service("[GPrinter1]\r\nName=laser\r\nPort=ZulNoSuchQueue\r\n" + tcpServerOn(port));
    service.start();
    ASSERT_TRUE(service.waitUntil([&] { return zultest::AskTcp(port, "DATE\r\n").startsWith("+OK#"); }));
    Client printing(port);
    printing.send("PASSWORD#tajne\r\n");
    ASSERT_EQ(printing.answer(), "\x01+OK\r\n");
    printing.send("PRINTHTML#0#0#0#" + nestedFloats(40) + "\r\n");
    qint64 pages = 0;
    ASSERT_TRUE(service.waitUntil([&] { return (pages = childNamed(service.processId(), "zulhtmlpages")) != 0; }))
        << qPrintable(service.mainLog());

    EXPECT_TRUE(zultest::AskTcp(port, "DATE\r\n").startsWith("+OK#"));
    EXPECT_FALSE(printing.answered()) << "answered while the page program still works";
    EXPECT_EQ(childNamed(service.processId(), "zulhtmlpages"), pages) << "the page program still works";
    service.stop();
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(pages))) << "the page program was ended";
    EXPECT_TRUE(service.mainLog().contains(QStringLiteral("Print html - FAIL The program is ending")))
        << qPrintable(service.mainLog());
}

// A job's page document whose layout takes longer than its time limit.
QByteArray slowPageJob(const QByteArray &lId)
{
    return "<root><receipts><receipt id=\"" + lId + "\" type=\"document\"><file type=\"html\"><![CDATA[" +
           nestedFloats(40) + "]]></file></receipt></receipts></root>";
}

// Whether process lPid is gone (or ended, waiting to be collected by whoever took it on).
bool processGone(qint64 lPid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(lPid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) == "Z";
}

// SIGTERM while the page program lays a job's document out: the document is not to blame,
// so it waits for the next run even where failures are final.
TEST(SlowDevicesProgram, APageDocumentStoppedByTheProgramsEndWaitsForTheNextRunUnderNoProbeOnError)
{
    RunningService service("NoProbeOnError=1\r\n[GPrinter1]\r\nName=laser\r\nPort=ZulNoSuchQueue\r\n");
    service.start();
    service.drop("p1.xml", slowPageJob("P1"));
    ASSERT_TRUE(service.waitUntil([&] { return childNamed(service.processId(), "zulhtmlpages") != 0; }))
        << qPrintable(service.mainLog());
    service.stop();

    const zultest::Row row = service.document("P1");
    EXPECT_EQ(row["pstatus"], "5") << row["perrorstr"].toStdString();
    EXPECT_EQ(row["perrorstr"], "The program is ending");
}

// The page program ends with the program, killed as it may be, and not at its own time limit
// (30 s) later.
TEST(SlowDevicesProgram, AKilledProgramTakesItsPageProgramWithIt)
{
    RunningService service("[GPrinter1]\r\nName=laser\r\nPort=ZulNoSuchQueue\r\n");
    service.start();
    service.drop("p2.xml", slowPageJob("P2"));
    qint64 pages = 0;
    ASSERT_TRUE(service.waitUntil([&] { return (pages = childNamed(service.processId(), "zulhtmlpages")) != 0; }))
        << qPrintable(service.mainLog());
    service.kill();
    EXPECT_TRUE(service.waitUntil([&] { return processGone(pages); }, 15000)) << "the page program runs on";
}

// The CUPS server stops answering (a wedged or far one does the same) while a job's page
// document goes to it: the questions to it wait apart, so the command server answers, and
// SIGTERM ends the program while the server still says nothing. The document waits for the
// next run.
TEST(SlowDevicesProgram, ACupsServerThatStopsAnsweringHoldsNeitherTheServerNorTheEnd)
{
    PrivateCupsServer cups(QStringLiteral(ZUL_PRINT_PEERS));
    if (!cups.started())
        GTEST_SKIP() << "no CUPS server of the test's own: cupsd and cups-pdf are needed, as root";
    const quint16 port = zultest::ReservedPort();
    RunningService service("[GPrinter1]\r\nName=laser\r\nPort=" + PrivateCupsServer::pdfQueue().toUtf8() + "\r\n" +
                           tcpServerOn(port));
    service.start();
    ASSERT_TRUE(service.waitUntil([&] { return zultest::AskTcp(port, "DATE\r\n").startsWith("+OK#"); }));
    cups.pause();
    service.drop("c1.xml", "<root><receipts><receipt id=\"C1\" type=\"document\"><file>" +
                               CupsTestQueues::PdfBase64(1, QStringLiteral("zatrzymany")).toLatin1() +
                               "</file></receipt></receipts></root>");
    qint64 asking = 0;
    ASSERT_TRUE(service.waitUntil([&] { return (asking = childNamed(service.processId(), "lpstat")) != 0; }))
        << qPrintable(service.mainLog());

    EXPECT_TRUE(zultest::AskTcp(port, "DATE\r\n").startsWith("+OK#"));
    EXPECT_EQ(childNamed(service.processId(), "lpstat"), asking) << "the server was still asked";
    QElapsedTimer ending;
    ending.start();
    service.stop();
    EXPECT_LT(ending.elapsed(), 10000) << "the end waited for the stopped CUPS server";
    EXPECT_FALSE(QFile::exists(QStringLiteral("/proc/%1").arg(asking))) << "the question to CUPS was ended";
    const zultest::Row row = service.document("C1");
    EXPECT_EQ(row["pstatus"], "5") << row["perrorstr"].toStdString();
    EXPECT_EQ(row["perrorstr"], "The program is ending");
}

// An environment variable set while the object lives, put back when it goes.
class ScopedVariable
{
public:
    ScopedVariable(const char *lName, const QByteArray &lValue)
        : fName(lName), fHad(qEnvironmentVariableIsSet(lName)), fBefore(qgetenv(lName))
    {
        qputenv(lName, lValue);
    }
    ~ScopedVariable()
    {
        if (fHad)
            qputenv(fName, fBefore);
        else
            qunsetenv(fName);
    }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    const char *fName;
    bool fHad;
    QByteArray fBefore;
};

// SANE's configuration names a backend whose device list never comes beside the test
// backend: the servers come up at once, a scanner named by its device ("test:0") connects
// while that backend still hangs, one looked for in every list waits apart, and SIGTERM ends
// the program and the hung list at once.
TEST(SlowDevicesProgram, ASaneBackendThatNeverAnswersHoldsNeitherTheStartNorTheOtherScannersNorTheEnd)
{
    QTemporaryDir sane;
    ASSERT_TRUE(sane.isValid());
    if (!QFile::copy(QStringLiteral("/etc/sane.d/test.conf"), sane.filePath(QStringLiteral("test.conf"))))
        GTEST_SKIP() << "SANE's test backend is not installed (sane-utils, libsane1)";
    QFile dll(sane.filePath(QStringLiteral("dll.conf")));
    ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
    dll.write("zulhang\ntest\n");
    dll.close();
    const ScopedVariable config("SANE_CONFIG_DIR", QFile::encodeName(sane.path()));
    const ScopedVariable libraries("LD_LIBRARY_PATH", ZUL_HANGING_SANE_FOLDER);
    const quint16 port = zultest::ReservedPort();
    RunningService service("[Scanner1]\r\nName=skaner\r\nPort=test:0\r\n"
                           "[Scanner2]\r\nName=wszedzie\r\nPort=frontend-tester\r\n" +
                           tcpServerOn(port));
    service.start();
    qint64 hung = 0;
    ASSERT_TRUE(service.waitUntil([&] { return (hung = childNamed(service.processId(), "zulsane", "zulhang")) != 0; }))
        << qPrintable(service.mainLog());
    EXPECT_TRUE(zultest::AskTcp(port, "DATE\r\n").startsWith("+OK#"));
    EXPECT_TRUE(service.waitUntil([&] { return service.mainLog().contains("Skaner: Nawiązano połączenie z test:0"); }))
        << qPrintable(service.mainLog());
    EXPECT_EQ(childNamed(service.processId(), "zulsane", "zulhang"), hung) << "the hung backend's list still runs";

    QElapsedTimer ending;
    ending.start();
    service.stop();
    EXPECT_LT(ending.elapsed(), 10000) << "the end waited for the hung backend";
    EXPECT_TRUE(processGone(hung)) << "the hung list was ended";
}

} // namespace
