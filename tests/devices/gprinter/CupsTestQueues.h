// The CUPS queues the page-printer tests print through (install/print-peers.sh): their names
// and output places from the environment, and the jobs that came out, read with pdfinfo.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QUuid>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <memory>

struct CupsTestQueues
{
    QString PdfQueue;  // cups-pdf: each job becomes a PDF file in PdfOut
    QString PdfOut;
    QString RawQueue;  // keeps the last job as sent in RawFile
    QString RawFile;

    // Fonts, images and printers need a GUI application; one per test suite.
    class GuiApp
    {
    public:
        static void Start()
        {
            if (QCoreApplication::instance())
                return;
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
                qputenv("QT_QPA_PLATFORM", "offscreen");
            fApp = std::make_unique<QGuiApplication>(fArgc, fArgv);
        }
        static void Stop() { fApp.reset(); }

    private:
        static inline int fArgc = 1;
        static inline char fName[16] = "zul_tests";
        static inline char *fArgv[2] = {fName, nullptr};
        static inline std::unique_ptr<QGuiApplication> fApp;
    };

    // A title no other test's job bears: cups-pdf names the output after it.
    static QString UniqueTitle(const char *lWhat)
    {
        return QString::fromLatin1(lWhat) + QUuid::createUuid().toString(QUuid::Id128).left(12);
    }

    // An A4 PDF of lPages pages titled lTitle, each with its number written on it, in Base64;
    // page lLandscape (none when 0) lies turned.
    static QString PdfBase64(int lPages, const QString &lTitle, int lLandscape = 0)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setTitle(lTitle);
            writer.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&writer);
            for (int i = 1; i <= lPages; ++i) {
                if (i > 1) {
                    writer.setPageOrientation(i == lLandscape ? QPageLayout::Landscape : QPageLayout::Portrait);
                    writer.newPage();
                }
                painter.drawText(QPointF(500, 500), QStringLiteral("Strona %1").arg(i));
            }
        }
        return QString::fromLatin1(buffer.data().toBase64());
    }

    // The queues, or none when the print peer is not running.
    static bool Read(CupsTestQueues &lQueues)
    {
        lQueues.PdfQueue = qEnvironmentVariable("ZUL_TEST_CUPS_PDF_QUEUE");
        lQueues.PdfOut = qEnvironmentVariable("ZUL_TEST_CUPS_PDF_OUT");
        lQueues.RawQueue = qEnvironmentVariable("ZUL_TEST_CUPS_RAW_QUEUE");
        lQueues.RawFile = qEnvironmentVariable("ZUL_TEST_CUPS_RAW_FILE");
        return !qEnvironmentVariableIsEmpty("CUPS_SERVER") && !lQueues.PdfQueue.isEmpty() &&
               !lQueues.PdfOut.isEmpty() && !lQueues.RawQueue.isEmpty() && !lQueues.RawFile.isEmpty();
    }
    static constexpr const char *kSkipText =
        "CUPS print peer not running: start install/print-peers.sh and source its env "
        "(CUPS_SERVER, ZUL_TEST_CUPS_PDF_QUEUE, ZUL_TEST_CUPS_PDF_OUT, ZUL_TEST_CUPS_RAW_QUEUE, "
        "ZUL_TEST_CUPS_RAW_FILE)";

    // The output of a command; empty when it cannot run.
    static QString Run(const QString &lProgram, const QStringList &lArgs)
    {
        QProcess process;
        process.start(lProgram, lArgs);
        if (!process.waitForFinished(60000))
            return QString();
        return QString::fromUtf8(process.readAllStandardOutput());
    }

    // True while job lJobId of lQueue is still queued or printing.
    static bool Pending(const QString &lQueue, int32_t lJobId)
    {
        const QString own = lQueue + QLatin1Char('-') + QString::number(lJobId) + QLatin1Char(' ');
        return Run(QStringLiteral("lpstat"), {QStringLiteral("-o"), lQueue}).contains(own);
    }

    // The cups-pdf files of the jobs titled lTitle, once each of the lCount jobs has finished
    // (cups-pdf names a file after the job's title, some junk after a title of most lengths,
    // and ends it with "-job_" and the job id);
    // waits for the print server, at most two minutes.
    QStringList PdfJobs(const QString &lTitle, int32_t lCount) const
    {
        const QRegularExpression jobId(QStringLiteral("-job_(\\d+)\\.pdf$"));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 120000) {
            const QStringList files =
                QDir(PdfOut).entryList({lTitle + QStringLiteral("*-job_*.pdf")}, QDir::Files, QDir::Name);
            bool done = files.size() >= lCount;
            for (const QString &file : files)
                done = done && !Pending(PdfQueue, jobId.match(file).captured(1).toInt());
            if (done) {
                QStringList paths;
                for (const QString &file : files)
                    paths << PdfOut + QLatin1Char('/') + file;
                return paths;
            }
            QThread::msleep(100);  // the print server works on its own
        }
        return {};
    }

    // Waits until lQueue has no job left, at most two minutes.
    static bool Drained(const QString &lQueue)
    {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 120000) {
            if (Run(QStringLiteral("lpstat"), {QStringLiteral("-o"), lQueue}).trimmed().isEmpty())
                return true;
            QThread::msleep(100);
        }
        return false;
    }
};

// A queue of the test's own on the tests' CUPS server that refuses every job (cupsreject), so
// that the shared queues go on taking the other tests' jobs; removed when it goes.
class RefusingQueue
{
public:
    RefusingQueue() : fName(CupsTestQueues::UniqueTitle("ZulRefusing"))
    {
        CupsTestQueues::Run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), fName, QStringLiteral("-v"),
                                                         QStringLiteral("file:///dev/null"), QStringLiteral("-E")});
        CupsTestQueues::Run(QStringLiteral("cupsreject"), {fName});
    }
    ~RefusingQueue() { CupsTestQueues::Run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), fName}); }
    RefusingQueue(const RefusingQueue &) = delete;
    RefusingQueue &operator=(const RefusingQueue &) = delete;

    const QString &name() const { return fName; }
    // Whether the server has the queue and refuses jobs on it.
    bool ready() const
    {
        return CupsTestQueues::Run(QStringLiteral("lpstat"), {QStringLiteral("-a"), fName})
            .contains(QStringLiteral("not accepting"));
    }

private:
    QString fName;
};

// A CUPS server of the test's own, started by install/print-peers.sh in a temporary folder, with
// the same queues as the shared one: a test may stop it without holding the other tests'
// prints. Programs started while it lives use it (CUPS_SERVER); stopped and the variable put
// back when it goes.
class PrivateCupsServer
{
public:
    explicit PrivateCupsServer(const QString &lScript) : fScript(lScript), fShared(qgetenv("CUPS_SERVER"))
    {
        QProcess start;
        start.start(QStringLiteral("bash"), {fScript, QStringLiteral("start"), fState.path()});
        if (!fState.isValid() || !start.waitForFinished(120000) || start.exitCode() != 0)
            return;
        QFile pid(fState.filePath(QStringLiteral("cups/pid")));
        if (!pid.open(QIODevice::ReadOnly))
            return;
        fPid = pid.readAll().trimmed().toLongLong();
        qputenv("CUPS_SERVER", QFile::encodeName(fState.filePath(QStringLiteral("cups/cups.sock"))));
    }
    ~PrivateCupsServer()
    {
        if (fPid == 0)
            return;
        resume();
        qputenv("CUPS_SERVER", fShared);
        QProcess stop;
        stop.start(QStringLiteral("bash"), {fScript, QStringLiteral("stop"), fState.path()});
        stop.waitForFinished(120000);
    }
    PrivateCupsServer(const PrivateCupsServer &) = delete;
    PrivateCupsServer &operator=(const PrivateCupsServer &) = delete;

    bool started() const { return fPid != 0; }
    // The cups-pdf queue's name.
    static QString pdfQueue() { return QStringLiteral("ZulPdf"); }
    // The server stops answering, as a wedged one does, until resumed.
    void pause() const { ::kill(pid_t(fPid), SIGSTOP); }
    void resume() const { ::kill(pid_t(fPid), SIGCONT); }

private:
    QString fScript;
    QByteArray fShared;
    QTemporaryDir fState;
    qint64 fPid = 0;
};

// What pdfinfo tells of a PDF file.
struct PdfFacts
{
    int32_t Pages = 0;
    QString PageSize;  // "595 x 842" in whole points
    QString Title;

    static PdfFacts Of(const QString &lFileName)
    {
        const QString info = CupsTestQueues::Run(QStringLiteral("pdfinfo"), {lFileName});
        PdfFacts facts;
        facts.Pages = field(info, QStringLiteral("Pages")).toInt();
        facts.Title = field(info, QStringLiteral("Title"));
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("^([\\d.]+) x ([\\d.]+) pts")).match(field(info, QStringLiteral("Page size")));
        if (size.hasMatch())
            facts.PageSize = QStringLiteral("%1 x %2")
                                 .arg(qRound(size.captured(1).toDouble()))
                                 .arg(qRound(size.captured(2).toDouble()));
        return facts;
    }

    // The size of page lPage, "842 x 595" in whole points; empty when there is none.
    static QString SizeOfPage(const QString &lFileName, int32_t lPage)
    {
        const QString number = QString::number(lPage);
        const QString info =
            CupsTestQueues::Run(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), number, QStringLiteral("-l"), number, lFileName});
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("^Page\\s+") + number + QStringLiteral(" size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                               QRegularExpression::MultilineOption)
                .match(info);
        return size.hasMatch() ? QStringLiteral("%1 x %2")
                                     .arg(qRound(size.captured(1).toDouble()))
                                     .arg(qRound(size.captured(2).toDouble()))
                               : QString();
    }

private:
    static QString field(const QString &lInfo, const QString &lName)
    {
        const QRegularExpression line(QStringLiteral("^") + lName + QStringLiteral(":\\s*(.*)$"),
                                      QRegularExpression::MultilineOption);
        return line.match(lInfo).captured(1).trimmed();
    }
};
