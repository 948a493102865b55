// The job queue end to end on page printers: page jobs dropped into the watched folder of the
// running program are printed on the cups-pdf queue of the test's CUPS server, and their
// outcomes stored.
#include "CupsTestQueues.h"
#include "ZulRunningService.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace {

using zultest::RunningService;

// A title no other test's job bears: cups-pdf names the output after it.
QString uniqueTitle(const char *lWhat)
{
    return QString::fromLatin1(lWhat) + QUuid::createUuid().toString(QUuid::Id128).left(12);
}

class JobQueuePage : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        fApp = std::make_unique<QGuiApplication>(fArgc, fArgv);
    }
    static void TearDownTestSuite() { fApp.reset(); }

    void SetUp() override
    {
        if (!CupsTestQueues::Read(queues))
            GTEST_SKIP() << CupsTestQueues::kSkipText;
    }

    // The settings' page printers: "laser" on the cups-pdf queue (the current one) and
    // "zepsuta" on a queue the server does not have; failures are final.
    QByteArray printers() const
    {
        return "NoProbeOnError=1\r\n[GPrinter1]\r\nName=laser\r\nPort=" + queues.PdfQueue.toUtf8() +
               "\r\n[GPrinter2]\r\nName=zepsuta\r\nPort=ZulNoSuchQueue\r\n";
    }

    // An A4 PDF of lPages pages titled lTitle, in Base64.
    static QByteArray pdfBase64(int lPages, const QString &lTitle)
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        {
            QPdfWriter writer(&buffer);
            writer.setTitle(lTitle);
            writer.setPageSize(QPageSize(QPageSize::A4));
            QPainter painter(&writer);
            for (int i = 1; i <= lPages; ++i) {
                if (i > 1)
                    writer.newPage();
                painter.drawText(QPointF(500, 500), QStringLiteral("Strona %1").arg(i));
            }
        }
        return buffer.data().toBase64();
    }

    static QByteArray pageJob(const QString &lId, const QByteArray &lAttributes, const QByteArray &lFiles)
    {
        return "<root><receipts><receipt id=\"" + lId.toUtf8() + "\" type=\"document\" " + lAttributes + ">" + lFiles +
               "</receipt></receipts></root>";
    }

    CupsTestQueues queues;

private:
    static inline int fArgc = 1;
    static inline char fName[16] = "zul_tests";
    static inline char *fArgv[2] = {fName, nullptr};
    static inline std::unique_ptr<QGuiApplication> fApp;
};

TEST_F(JobQueuePage, APdfAndAnHtmlFileOfAPageJobComeOutOfTheQueueAndTheDocumentEndsPrinted)
{
    const QString pdfTitle = uniqueTitle("umowa");
    const QString htmlTitle = uniqueTitle("faktura");
    RunningService service(printers());
    service.start();
    service.drop("g1.xml", pageJob("G1", {},
                                   "<file type=\"pdf\">" + pdfBase64(2, pdfTitle) +
                                       "</file><file type=\"html\"><![CDATA[<html><head><title>" +
                                       htmlTitle.toUtf8() + "</title></head><body><p>Faktura</p></body></html>]]></file>"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("G1"); })) << qPrintable(service.mainLog());
    service.stop();

    const zultest::Row row = service.document("G1");
    EXPECT_EQ(row["pstatus"], "2") << row["perrorstr"].toStdString();
    EXPECT_EQ(row["perrorcode"], "0");
    EXPECT_EQ(row["prnodoc"], "---");
    const QStringList pdf = queues.PdfJobs(pdfTitle, 1);
    ASSERT_EQ(pdf.size(), 1);
    EXPECT_EQ(PdfFacts::Of(pdf.first()).Pages, 2);
    const QStringList html = queues.PdfJobs(htmlTitle, 1);
    ASSERT_EQ(html.size(), 1);
    EXPECT_EQ(PdfFacts::Of(html.first()).Pages, 1);
    EXPECT_EQ(PdfFacts::Of(html.first()).PageSize, QStringLiteral("595 x 842"));
}

TEST_F(JobQueuePage, APageJobOnAPrinterWhoseQueueIsMissingEndsWithThePrintersError)
{
    RunningService service(printers());
    service.start();
    service.drop("g2.xml", pageJob("G2", "printer=\"zepsuta\"", "<file>" + pdfBase64(1, QStringLiteral("x")) + "</file>"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("G2"); })) << qPrintable(service.mainLog());
    service.stop();

    const zultest::Row row = service.document("G2");
    EXPECT_EQ(row["pstatus"], "6");
    EXPECT_EQ(row["perrorcode"], "-450");
    EXPECT_EQ(row["perrorstr"], "Printer ZulNoSuchQueue is not installed!");
    EXPECT_EQ(row["pprinter"], "zepsuta");
    EXPECT_TRUE(service.mainLog().contains(
        "Błąd: Nie udało się wydrukować dokumentu! Msg: Printer ZulNoSuchQueue is not installed!"))
        << qPrintable(service.mainLog());
}

// Its first file came out, so printing the document again would print that file twice: it
// fails for good, saying which files printed, and the first file came out once.
TEST_F(JobQueuePage, APageJobWhoseSecondFileFailsIsNotPrintedAgain)
{
    const QString firstTitle = uniqueTitle("pierwszy");
    QByteArray settings = printers();
    settings.replace("NoProbeOnError=1\r\n", "");  // a retry would be taken again
    RunningService service(settings);
    service.start();
    service.drop("g3.xml", pageJob("G3", {},
                                   "<file type=\"pdf\">" + pdfBase64(1, firstTitle) +
                                       "</file><file type=\"PDF\">" + pdfBase64(1, QStringLiteral("drugi")) + "</file>"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("G3"); })) << qPrintable(service.mainLog());
    service.stop();

    const zultest::Row row = service.document("G3");
    EXPECT_EQ(row["pstatus"], "6");
    EXPECT_EQ(row["perrorcode"], "-450");
    EXPECT_EQ(row["perrorstr"], "Format PDF is not supported! (wydrukowane pliki: 1 z 2)");
    EXPECT_TRUE(service.mainLog().contains("Błąd: Nie udało się wydrukować dokumentu! Msg: Format PDF is not supported! "
                                           "(wydrukowane pliki: 1 z 2)"))
        << qPrintable(service.mainLog());
    ASSERT_TRUE(CupsTestQueues::Drained(queues.PdfQueue));
    EXPECT_EQ(queues.PdfJobs(firstTitle, 1).size(), 1);
}

} // namespace
