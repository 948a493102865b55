#include "devices/gprinter/uGPrinter.h"

#include "tests/devices/gprinter/CupsTestQueues.h"
#include "core/ZulError.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <utility>

// The page printer against the real CUPS server of the tests: documents go through a cups-pdf
// queue, whose PDF output pdfinfo reads, and a raw queue that keeps the job as sent.
namespace {

QString htmlTitled(const QString &lTitle)
{
    return QStringLiteral("<html><head><title>") + lTitle +
           QStringLiteral("</title></head><body><h1>Zamówienie</h1><p>Pozycja 1</p></body></html>");
}

class GuiTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { CupsTestQueues::GuiApp::Start(); }
    static void TearDownTestSuite() { CupsTestQueues::GuiApp::Stop(); }
};

class GPrinterTest : public GuiTest
{
protected:
    void SetUp() override
    {
        printer.setLog([this](TObject *, const QString &S) { main.append(S); });
        printer.setLowLog([this](TObject *sender, const QString &S) {
            EXPECT_EQ(sender, &printer);
            device.append(S);
        });
    }

    TZulGPrinter printer;
    QStringList main;
    QStringList device;
};

class GPrinterOnCups : public GPrinterTest
{
protected:
    void SetUp() override
    {
        if (!CupsTestQueues::Read(queues))
            GTEST_SKIP() << CupsTestQueues::kSkipText;
        GPrinterTest::SetUp();
    }

    CupsTestQueues queues;
};

// ---- Documents that do not print --------------------------------------------------------------

TEST_F(GPrinterTest, RefusesTypesOtherThanPdfAndHtmlInSmallLetters)
{
    ASSERT_TRUE(printer.Connect(QStringLiteral("Anything")));
    for (const char *type : {"PDF", "Html", "txt"}) {
        SCOPED_TRACE(type);
        main.clear();
        EXPECT_FALSE(printer.PrintFileData(CupsTestQueues::PdfBase64(1, QStringLiteral("t")), QString::fromLatin1(type), 0, 0, false));
        const QString text = QStringLiteral("Format ") + QString::fromLatin1(type) + QStringLiteral(" is not supported!");
        EXPECT_EQ(printer.LastErrorStr(), text);
        EXPECT_EQ(main, QStringList{QStringLiteral("Drukarka: Print ") + QString::fromLatin1(type) +
                                    QStringLiteral(" - FAIL ") + text});
    }
}

TEST_F(GPrinterTest, ConnectTakesAnyNameAndDisconnectLogsSuccess)
{
    EXPECT_TRUE(printer.AutoConnect());  // no name yet: connects to nothing, found out when printing
    EXPECT_TRUE(printer.Connect(QStringLiteral("Biuro")));
    EXPECT_TRUE(printer.Connected());
    EXPECT_EQ(printer.LastCom(), QStringLiteral("Biuro"));
    EXPECT_TRUE(printer.Disconnect());
    EXPECT_FALSE(printer.Connected());
    EXPECT_EQ(main.last(), QStringLiteral("Drukarka: Disconnect - SUCCESS"));
    EXPECT_TRUE(printer.AutoConnect());
    EXPECT_EQ(main.last(), QStringLiteral("Drukarka: Nawiązano połączenie z Biuro"));
}

// ---- Printing on the real queues ------------------------------------------------------------------

TEST_F(GPrinterOnCups, PdfOfThreePagesIsOneJobOfThreePages)
{
    // An empty type is a PDF too.
    for (const char *type : {"pdf", ""}) {
        SCOPED_TRACE(type);
        device.clear();
        const QString title = CupsTestQueues::UniqueTitle("trzy");
        ASSERT_TRUE(printer.Connect(queues.PdfQueue));
        ASSERT_TRUE(printer.PrintFileData(CupsTestQueues::PdfBase64(3, title), QString::fromLatin1(type), 0, 0, false))
            << printer.LastErrorStr().toStdString();
        EXPECT_EQ(printer.LastErrorStr(), QString());
        EXPECT_EQ(main.last(), QStringLiteral("Drukarka: Print pdf - SUCCESS"));
        EXPECT_EQ(device.mid(1), (QStringList{QStringLiteral("Drukarka:Printing PDF..."),
                                              QStringLiteral("Drukarka:  Printer selected: ") + queues.PdfQueue,
                                              QStringLiteral("Drukarka:  Print page: 1"),
                                              QStringLiteral("Drukarka:  Print page: 2"),
                                              QStringLiteral("Drukarka:  Print page: 3"),
                                              QStringLiteral("Drukarka:Printing done.")}));
        EXPECT_TRUE(device.first().startsWith(QStringLiteral("Drukarka:Printing from data. Format: pdf, Length=")));
        const QStringList jobs = queues.PdfJobs(title, 1);
        ASSERT_EQ(jobs.size(), 1);
        const PdfFacts facts = PdfFacts::Of(jobs.first());
        EXPECT_EQ(facts.Pages, 3);
        EXPECT_EQ(facts.PageSize, QStringLiteral("595 x 842"));
    }
}

// CUPS turns a landscape job onto the queue's portrait paper; the raw queue's test below sees
// the turn in the job as sent.
TEST_F(GPrinterOnCups, HtmlPrintsOnA4InPortraitOrTurnedToLandscape)
{
    for (const bool rotate : {false, true}) {
        SCOPED_TRACE(rotate);
        const QString title = CupsTestQueues::UniqueTitle(rotate ? "poziomo" : "pionowo");
        ASSERT_TRUE(printer.Connect(queues.PdfQueue));
        ASSERT_TRUE(printer.PrintFileData(htmlTitled(title), QStringLiteral("html"), 0, 0, rotate))
            << printer.LastErrorStr().toStdString();
        EXPECT_EQ(main.last(), QStringLiteral("Drukarka: Print html - SUCCESS"));
        const QStringList jobs = queues.PdfJobs(title, 1);
        ASSERT_EQ(jobs.size(), 1);
        EXPECT_EQ(PdfFacts::Of(jobs.first()).Pages, 1);
        EXPECT_EQ(PdfFacts::Of(jobs.first()).PageSize, QStringLiteral("595 x 842"));
    }
}

// The text is laid out apart while the printer serves the caller's events: a print asked for
// from them on the same thread is refused at once, and the text prints.
TEST_F(GPrinterOnCups, APrintAskedForWhileAnHtmlTextIsLaidOutIsRefusedAndTheTextPrints)
{
    const QString title = CupsTestQueues::UniqueTitle("wtrakcie");
    ASSERT_TRUE(printer.Connect(queues.PdfQueue));
    int served = 0;
    bool innerPrinted = true;
    QString innerError;
    printer.setProcEvent([&] {
        if (served++ == 0) {
            innerPrinted =
                printer.PrintFileData(htmlTitled(QStringLiteral("drugi")), QStringLiteral("html"), 0, 0, false);
            innerError = printer.LastErrorStr();
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    ASSERT_TRUE(printer.PrintFileData(htmlTitled(title), QStringLiteral("html"), 0, 0, false))
        << printer.LastErrorStr().toStdString();
    EXPECT_GT(served, 0);
    EXPECT_FALSE(innerPrinted);
    EXPECT_EQ(innerError, QStringLiteral("Another document is being printed on this printer!"));
    EXPECT_EQ(printer.LastErrorStr(), QString());
    EXPECT_EQ(queues.PdfJobs(title, 1).size(), 1);
}

// The pages are drawn for the queue (a fraction of a second each) on a thread of their own
// while the caller's events are served.
TEST_F(GPrinterOnCups, APdfIsDrawnForTheQueueWhileTheCallersEventsAreServed)
{
    const QString title = CupsTestQueues::UniqueTitle("obok");
    ASSERT_TRUE(printer.Connect(queues.PdfQueue));
    int served = 0;
    printer.setProcEvent([&served] {
        ++served;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    });
    ASSERT_TRUE(printer.PrintFileData(CupsTestQueues::PdfBase64(2, title), QStringLiteral("pdf"), 0, 0, false))
        << printer.LastErrorStr().toStdString();
    EXPECT_GT(served, 0);
    EXPECT_EQ(queues.PdfJobs(title, 1).size(), 1);
}

// The raw queue keeps the job as the program sent it: a PDF whose pages are images of at most
// 300 dpi over the whole A4 page, each turned the way the PDF's page lies, and turned to
// landscape for an HTML text printed turned. (One test only prints on the raw queue: its file
// holds the last job.)
TEST_F(GPrinterOnCups, RawQueueKeepsTheJobWithPagesOfAtMost300DpiTurnedAsAsked)
{
    const QString title = CupsTestQueues::UniqueTitle("surowy");
    ASSERT_TRUE(printer.Connect(queues.RawQueue));
    ASSERT_TRUE(printer.PrintFileData(CupsTestQueues::PdfBase64(3, title, 2), QStringLiteral("pdf"), 0, 0, false))
        << printer.LastErrorStr().toStdString();
    ASSERT_TRUE(CupsTestQueues::Drained(queues.RawQueue));
    const PdfFacts facts = PdfFacts::Of(queues.RawFile);
    EXPECT_EQ(facts.Pages, 3);
    EXPECT_EQ(facts.Title, title);
    EXPECT_EQ(PdfFacts::SizeOfPage(queues.RawFile, 1), QStringLiteral("595 x 842"));
    EXPECT_EQ(PdfFacts::SizeOfPage(queues.RawFile, 2), QStringLiteral("842 x 595"));
    EXPECT_EQ(PdfFacts::SizeOfPage(queues.RawFile, 3), QStringLiteral("595 x 842"));
    // pdfimages -list: page, num, type, width, height, ...
    const QStringList images = CupsTestQueues::Run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), queues.RawFile})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    ASSERT_EQ(images.size(), 3);
    const char *const sizes[] = {"2480 3508", "3508 2480", "2480 3508"};
    for (int i = 0; i < 3; ++i) {
        const QStringList columns = images[i].simplified().split(QLatin1Char(' '));
        EXPECT_EQ(columns.mid(3, 2).join(QLatin1Char(' ')), QString::fromLatin1(sizes[i])) << images[i].toStdString();
    }

    for (const bool rotate : {false, true}) {
        SCOPED_TRACE(rotate);
        const QString html = CupsTestQueues::UniqueTitle("html");
        ASSERT_TRUE(printer.PrintFileData(htmlTitled(html), QStringLiteral("html"), 0, 0, rotate))
            << printer.LastErrorStr().toStdString();
        ASSERT_TRUE(CupsTestQueues::Drained(queues.RawQueue));
        const PdfFacts sent = PdfFacts::Of(queues.RawFile);
        EXPECT_EQ(sent.Title, html);
        EXPECT_EQ(sent.Pages, 1);
        EXPECT_EQ(sent.PageSize, rotate ? QStringLiteral("842 x 595") : QStringLiteral("595 x 842"));
    }
}

// The pages a printed HTML document came out as, at 50 dpi in grey. The printer sends each
// page as an image, so the tests look at where the ink is.
std::vector<QImage> printedHtml(TZulGPrinter &lPrinter, const CupsTestQueues &lQueues, const char *lWhat,
                                const QString &lBody)
{
    const QString title = CupsTestQueues::UniqueTitle(lWhat);
    EXPECT_TRUE(lPrinter.Connect(lQueues.PdfQueue));
    EXPECT_TRUE(lPrinter.PrintFileData(QStringLiteral("<html><head><title>") + title + QStringLiteral("</title></head><body>") +
                                           lBody + QStringLiteral("</body></html>"),
                                       QStringLiteral("html"), 0, 0, false))
        << lPrinter.LastErrorStr().toStdString();
    const QStringList jobs = lQueues.PdfJobs(title, 1);
    if (jobs.size() != 1)
        return {};
    QTemporaryDir dir;
    CupsTestQueues::Run(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-gray"),
                                                     QStringLiteral("-png"), jobs.first(), dir.filePath(QStringLiteral("p"))});
    std::vector<QImage> pages;
    for (const QString &file : QDir(dir.path()).entryList({QStringLiteral("p-*.png")}, QDir::Files, QDir::Name))
        pages.push_back(QImage(dir.filePath(file)).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

// The x of each inked pixel in row lY.
std::vector<int> inkIn(const QImage &lPage, int lY)
{
    std::vector<int> ink;
    const uchar *row = lPage.constScanLine(lY);
    for (int x = 0; x < lPage.width(); ++x)
        if (row[x] < 128)
            ink.push_back(x);
    return ink;
}

// The rows that have ink, top to bottom.
std::vector<int> inkedRows(const QImage &lPage)
{
    std::vector<int> rows;
    for (int y = 0; y < lPage.height(); ++y)
        if (!inkIn(lPage, y).empty())
            rows.push_back(y);
    return rows;
}

TEST_F(GPrinterOnCups, HtmlInTwoFloatingColumnsPrintsThemSideBySide)
{
    const std::vector<QImage> pages = printedHtml(
        printer, queues, "kolumny",
        QStringLiteral("<div style=\"float:left; width:45%\">Sprzedawca</div>"
                       "<div style=\"float:right; width:45%; text-align:right\">Nabywca</div>"));
    ASSERT_EQ(pages.size(), 1u);
    const QImage &page = pages.front();
    const std::vector<int> rows = inkedRows(page);
    ASSERT_FALSE(rows.empty());
    // The first line of text has ink in both halves of the page.
    bool left = false;
    bool right = false;
    for (int y = rows.front(); y < rows.front() + 6; ++y)
        for (const int x : inkIn(page, y)) {
            left = left || x < page.width() * 2 / 5;
            right = right || x > page.width() * 3 / 5;
        }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    EXPECT_LT(rows.back() - rows.front(), 15);  // one line, not two
}

// The table's borders are lines across the page: every page begins and ends with one, so no
// row is cut in two.
TEST_F(GPrinterOnCups, HtmlWithALongTableBreaksItBetweenRows)
{
    QString rows;
    for (int i = 1; i <= 90; ++i)
        rows += QStringLiteral("<tr><td>Pozycja %1</td><td>Towar %1<br>opis</td><td>%1,00</td></tr>").arg(i);
    const std::vector<QImage> pages = printedHtml(
        printer, queues, "tabela",
        QStringLiteral("<style>table { width: 100%; border-collapse: collapse } td { border: 2px solid black;"
                       " padding: 4px }</style><table>") +
            rows + QStringLiteral("</table>"));
    ASSERT_GE(pages.size(), 2u);
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const std::vector<int> inked = inkedRows(pages[i]);
        ASSERT_FALSE(inked.empty());
        const int across = pages[i].width() / 2;
        EXPECT_GT(int(inkIn(pages[i], inked.front()).size()), across);
        EXPECT_GT(int(inkIn(pages[i], inked.back()).size()), across);
    }
}

TEST_F(GPrinterOnCups, QueueThatDoesNotExistUnderThatNameIsRefused)
{
    for (const QString &name : {QStringLiteral("ZulNoSuchQueue"), queues.PdfQueue.toLower()}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(printer.Connect(name));
        EXPECT_FALSE(printer.PrintFileData(CupsTestQueues::PdfBase64(1, QStringLiteral("x")), QStringLiteral("pdf"), 0, 0, false));
        const QString text = QStringLiteral("Printer ") + name + QStringLiteral(" is not installed!");
        EXPECT_EQ(printer.LastErrorStr(), text);
        EXPECT_EQ(device.last(), QStringLiteral("Drukarka:Printing failed! Msg: ") + text);
        EXPECT_EQ(main.last(), QStringLiteral("Drukarka: Print pdf - FAIL ") + text);
    }
}

// A queue that refuses jobs: the document fails in CUPS's own words, whatever its type.
TEST_F(GPrinterOnCups, AJobTheQueueRefusesFailsWithCupsReason)
{
    const RefusingQueue refusing;
    ASSERT_TRUE(refusing.ready());
    ASSERT_TRUE(printer.Connect(refusing.name()));
    const QString text = QStringLiteral("CUPS refused the job on %1: Destination \"%1\" is not accepting jobs.")
                             .arg(refusing.name());
    const std::pair<const char *, QString> documents[] = {
        {"pdf", CupsTestQueues::PdfBase64(1, QStringLiteral("odmowa"))},
        {"html", htmlTitled(QStringLiteral("odmowa"))},
    };
    for (const auto &[type, data] : documents) {
        SCOPED_TRACE(type);
        EXPECT_FALSE(printer.PrintFileData(data, QString::fromLatin1(type), 0, 0, false));
        EXPECT_EQ(printer.LastErrorStr().toStdString(), text.toStdString());
        EXPECT_EQ(main.last().toStdString(),
                  (QStringLiteral("Drukarka: Print %1 - FAIL ").arg(QString::fromLatin1(type)) + text).toStdString());
    }
}

TEST_F(GPrinterOnCups, DataThatIsNoPdfFailsWithTheReason)
{
    ASSERT_TRUE(printer.Connect(queues.PdfQueue));
    EXPECT_FALSE(printer.PrintFileData(QString::fromLatin1(QByteArray("not a pdf").toBase64()), QStringLiteral("pdf"),
                                       0, 0, false));
    EXPECT_EQ(printer.LastErrorStr(), QStringLiteral("Cannot open the PDF document: not a PDF file"));
    EXPECT_TRUE(device.contains(QStringLiteral("Drukarka:Printing failed! Msg: ") + printer.LastErrorStr()));
    EXPECT_EQ(main.last(), QStringLiteral("Drukarka: Print pdf - FAIL ") + printer.LastErrorStr());
}

// Two printers print at once from two threads, each document through its own temporary file.
TEST_F(GPrinterOnCups, TwoPrintsAtOnceBothComeOut)
{
    TZulGPrinter other;
    ASSERT_TRUE(printer.Connect(queues.PdfQueue));
    ASSERT_TRUE(other.Connect(queues.PdfQueue));
    const QString oneTitle = CupsTestQueues::UniqueTitle("jeden");
    const QString twoTitle = CupsTestQueues::UniqueTitle("dwa");
    const QString one = CupsTestQueues::PdfBase64(1, oneTitle);
    const QString two = CupsTestQueues::PdfBase64(2, twoTitle);
    bool onePrinted = false;
    bool twoPrinted = false;
    std::thread first([&] { onePrinted = printer.PrintFileData(one, QStringLiteral("pdf"), 0, 0, false); });
    std::thread second([&] { twoPrinted = other.PrintFileData(two, QStringLiteral("pdf"), 0, 0, false); });
    first.join();
    second.join();
    EXPECT_TRUE(onePrinted) << printer.LastErrorStr().toStdString();
    EXPECT_TRUE(twoPrinted) << other.LastErrorStr().toStdString();
    const QStringList ones = queues.PdfJobs(oneTitle, 1);
    const QStringList twos = queues.PdfJobs(twoTitle, 1);
    ASSERT_EQ(ones.size(), 1);
    ASSERT_EQ(twos.size(), 1);
    EXPECT_EQ(PdfFacts::Of(ones.first()).Pages, 1);
    EXPECT_EQ(PdfFacts::Of(twos.first()).Pages, 2);
}

} // namespace
