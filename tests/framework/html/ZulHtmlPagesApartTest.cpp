// Page documents laid out by the page program: a document the engine would take hours over
// is refused at its time limit while the caller's events are served, and the next one prints.
#include "framework/html/ZulHtmlPagesApart.h"

#include "platform/ZulProgramEnd.h"
#include "tests/ZulPdfWords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// Floats nested in floats, each beside a word: the engine measures each one's content and
// lays it out again, so its time doubles with every float (hours for these), while the text
// is read at once.
QString nestedFloats(int lCount)
{
    return QStringLiteral("<div style=\"float:left\">x").repeated(lCount);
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
    const auto serveEvents = [] { QCoreApplication::processEvents(); };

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
        ZulHtmlToPdfApart(nestedFloats(30), setup, file, [] { ZulAskProgramEnd(); });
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
