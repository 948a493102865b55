// Page documents laid out by the page program: a document the engine would take hours over
// is refused at its time limit while the caller's events are served as they come, and the
// next one prints; the page program ends at its time limit by itself.
#include "framework/html/ZulHtmlPagesApart.h"

#include "platform/ZulChildProcess.h"
#include "platform/ZulProgramEnd.h"
#include "tests/ZulPdfWords.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

// Floats nested in floats, each beside a word: the engine measures each one's content and
// lays it out again, so its time doubles with every float (hours for these), while the text
// is read at once.
QString nestedFloats(int lCount)
{
    return QStringLiteral("<div style=\"float:left\">x").repeated(lCount);
}

// The id of this program's page program; 0 when none runs.
qint64 pageProgram()
{
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile stat(QStringLiteral("/proc/") + entry + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (name) state ppid ...".
        const QByteArray line = stat.readAll();
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (line.contains("(zulhtmlpages)") && rest.size() > 1 && rest[0] != "Z" &&
            rest[1].toLongLong() == QCoreApplication::applicationPid())
            return entry.toLongLong();
    }
    return 0;
}

void serveEvents()
{
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

TEST(HtmlPagesApart, ADocumentPastItsTimeLimitIsRefusedAtItWhileEventsAreServedAndTheNextPrints)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(10);

    TZulHtmlPageSetup setup;
    setup.TimeLimitMs = 1000;
    QElapsedTimer took;
    took.start();
    try {
        ZulHtmlToPdfApart(nestedFloats(30), setup, file, serveEvents);
        ADD_FAILURE() << "the document was laid out";
    } catch (const TZulHtmlRefused &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Laying out the HTML document took longer than 1000 ms"));
    }
    // Far below the minutes the engine would take, and far above the limit.
    EXPECT_LT(took.elapsed(), 20000);
    EXPECT_GT(ticks, 0);
    EXPECT_EQ(file.size(), 0);

    ZulHtmlToPdfApart(QStringLiteral("<p>Paragon 12</p>"), TZulHtmlPageSetup(), file, serveEvents);
    file.flush();
    const std::vector<ZulPdfWord> words = ZulPdfWord::Of(file.fileName());
    EXPECT_EQ(ZulPdfWord::Find(words, QStringLiteral("Paragon")).Page, 1);
}

// The program asked to end while a document is laid out ends the page program at once; the
// document is not refused for it, so the next run lays it out again.
TEST(HtmlPagesApart, TheProgramsEndEndsTheLayoutWithoutRefusingTheDocument)
{
    struct Forget
    {
        ~Forget() { ZulForgetProgramEnd(); }
    } forget;
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    TZulHtmlPageSetup setup;
    setup.TimeLimitMs = 20000;
    try {
        ZulHtmlToPdfApart(nestedFloats(30), setup, file, [] {
            ZulAskProgramEnd();
            serveEvents();
        });
        ADD_FAILURE() << "the document was laid out";
    } catch (const TZulHtmlRefused &e) {
        ADD_FAILURE() << "refused: " << e.message().toStdString();
    } catch (const ZulError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The program is ending"));
    }
    EXPECT_EQ(file.size(), 0);
}

TEST(HtmlPagesApart, ADocumentBeyondTheBoundsIsRefusedWithTheReason)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    TZulHtmlPageSetup setup;
    setup.Limits.MaxNodes = 10;
    setup.PageMm = QSizeF(80, 200);
    try {
        ZulHtmlToPdfApart(QStringLiteral("<b>x</b>").repeated(20), setup, file);
        ADD_FAILURE() << "the document was laid out";
    } catch (const TZulHtmlRefused &e) {
        EXPECT_EQ(e.message(), QStringLiteral("The HTML document has more than 10 elements"));
    }
}

// The wait serves an event when it comes, not on a period: an event posted from another thread
// while the page program works is served, and the events are served once for each that came.
TEST(HtmlPagesApart, TheWaitServesEventsAsTheyComeAndRunsNoPeriod)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    TZulHtmlPageSetup setup;
    setup.TimeLimitMs = 2000;
    std::atomic<bool> waiting{false};
    std::atomic<bool> served{false};
    int serves = 0;
    std::thread poster([&] {
        waiting.wait(false);
        QMetaObject::invokeMethod(QCoreApplication::instance(), [&served] { served = true; }, Qt::QueuedConnection);
    });
    try {
        ZulHtmlToPdfApart(nestedFloats(30), setup, file, [&] {
            ++serves;
            waiting = true;
            waiting.notify_one();
            serveEvents();
        });
        ADD_FAILURE() << "the document was laid out";
    } catch (const TZulHtmlRefused &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Laying out the HTML document took longer than 2000 ms"));
    }
    poster.join();
    EXPECT_TRUE(served);
    // The posted event, the wait's end and whatever else the test program's loop has: a wait in
    // steps of 20 ms would have served events a hundred times.
    EXPECT_LE(serves, 20);
}

// A layout the engine never returns from ends at its time limit in the page program itself,
// though the program that sent it does not end it. The request is written as the page program
// reads it: the setup, the text's length, the text.
TEST(HtmlPagesApart, ThePageProgramEndsItselfAtItsTimeLimit)
{
    TZulChildProcess pages;
    QString error;
    ASSERT_TRUE(pages.Start(QCoreApplication::applicationDirPath() + QStringLiteral("/zulhtmlpages"),
                            {{"QT_QPA_PLATFORM", "offscreen"}}, error))
        << error.toStdString();
    // Minutes inside one call of the engine, where the page program's own checks never come.
    const QByteArray html = nestedFloats(40).toUtf8();
    const QByteArray request = "{\"timeLimitMs\":300}\n" + QByteArray::number(html.size()) + "\n" + html;
    QByteArray answer;
    // Far above the limit, far below the hours the engine would take.
    EXPECT_EQ(pages.Exchange(request, [](const QByteArray &) { return false; }, QDeadlineTimer(60000), answer),
              TZulChildProcess::TExchange::OutputEnded);
    EXPECT_EQ(answer, QByteArray());
    EXPECT_FALSE(pages.Running());
}

// One page program is kept ready between documents: the next document is laid out by it, and
// one ended at a document's time limit is replaced.
TEST(HtmlPagesApart, OnePageProgramLaysOutDocumentAfterDocumentAndAnEndedOneIsReplaced)
{
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    ZulHtmlToPdfApart(QStringLiteral("<p>Jeden</p>"), TZulHtmlPageSetup(), file);
    const qint64 ready = pageProgram();
    ASSERT_NE(ready, 0);
    ZulHtmlToPdfApart(QStringLiteral("<p>Dwa</p>"), TZulHtmlPageSetup(), file);
    EXPECT_EQ(pageProgram(), ready);

    TZulHtmlPageSetup setup;
    setup.TimeLimitMs = 1000;
    EXPECT_THROW(ZulHtmlToPdfApart(nestedFloats(30), setup, file), TZulHtmlRefused);
    EXPECT_EQ(pageProgram(), 0);
    ZulHtmlToPdfApart(QStringLiteral("<p>Trzy</p>"), TZulHtmlPageSetup(), file);
    EXPECT_NE(pageProgram(), 0);
    EXPECT_NE(pageProgram(), ready);
}
