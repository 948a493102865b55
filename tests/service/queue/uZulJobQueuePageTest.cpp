// The job queue end to end on page printers: page jobs dropped into the watched folder of the
// running program are printed on the cups-pdf queue of the test's CUPS server, and their
// outcomes stored.
#include "tests/devices/gprinter/CupsTestQueues.h"
#include "tests/service/ZulRunningService.h"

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

class JobQueuePage : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { CupsTestQueues::GuiApp::Start(); }
    static void TearDownTestSuite() { CupsTestQueues::GuiApp::Stop(); }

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

    static QByteArray pageJob(const QString &lId, const QByteArray &lAttributes, const QByteArray &lFiles)
    {
        return "<root><receipts><receipt id=\"" + lId.toUtf8() + "\" type=\"document\" " + lAttributes + ">" + lFiles +
               "</receipt></receipts></root>";
    }

    CupsTestQueues queues;
};

TEST_F(JobQueuePage, APdfAndAnHtmlFileOfAPageJobComeOutOfTheQueueAndTheDocumentEndsPrinted)
{
    const QString pdfTitle = CupsTestQueues::UniqueTitle("umowa");
    const QString htmlTitle = CupsTestQueues::UniqueTitle("faktura");
    RunningService service(printers());
    service.start();
    service.drop("g1.xml", pageJob("G1", {},
                                   "<file type=\"pdf\">" + CupsTestQueues::PdfBase64(2, pdfTitle).toLatin1() +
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
    service.drop("g2.xml", pageJob("G2", "printer=\"zepsuta\"", "<file>" + CupsTestQueues::PdfBase64(1, QStringLiteral("x")).toLatin1() + "</file>"));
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

// A queue that refuses jobs: the document is not stored printed, it fails with CUPS's reason
// (for good here, as failures are final).
TEST_F(JobQueuePage, APageJobTheQueueRefusesIsNotStoredPrinted)
{
    const RefusingQueue refusing;
    ASSERT_TRUE(refusing.ready());
    RunningService service("NoProbeOnError=1\r\n[GPrinter1]\r\nName=odmowa\r\nPort=" + refusing.name().toUtf8() + "\r\n");
    service.start();
    service.drop("g6.xml", pageJob("G6", {}, "<file>" + CupsTestQueues::PdfBase64(1, QStringLiteral("x")).toLatin1() + "</file>"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("G6"); })) << qPrintable(service.mainLog());
    service.stop();

    const zultest::Row row = service.document("G6");
    EXPECT_EQ(row["pstatus"], "6");
    EXPECT_EQ(row["perrorcode"], "-450");
    EXPECT_EQ(row["perrorstr"], QStringLiteral("CUPS refused the job on %1: Destination \"%1\" is not accepting jobs.")
                                    .arg(refusing.name()));
    EXPECT_FALSE(service.mainLog().contains("Print pdf - SUCCESS")) << qPrintable(service.mainLog());
}

// Its first file came out, so printing the document again would print that file twice: it
// fails for good, saying which files printed, and the first file came out once.
TEST_F(JobQueuePage, APageJobWhoseSecondFileFailsIsNotPrintedAgain)
{
    const QString firstTitle = CupsTestQueues::UniqueTitle("pierwszy");
    QByteArray settings = printers();
    settings.replace("NoProbeOnError=1\r\n", "");  // a retry would be taken again
    RunningService service(settings);
    service.start();
    service.drop("g3.xml", pageJob("G3", {},
                                   "<file type=\"pdf\">" + CupsTestQueues::PdfBase64(1, firstTitle).toLatin1() +
                                       "</file><file type=\"PDF\">" + CupsTestQueues::PdfBase64(1, QStringLiteral("drugi")).toLatin1() + "</file>"));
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

// An HTML text refused for what it is would be refused again: the document fails for good
// with the reason, the pool is not paused, and the next document prints.
TEST_F(JobQueuePage, AnHtmlFileBeyondTheBoundsFailsItsDocumentAndTheNextDocumentPrints)
{
    const QString nextTitle = CupsTestQueues::UniqueTitle("nastepny");
    QByteArray settings = printers();
    settings.replace("NoProbeOnError=1\r\n", "");  // a retry would be taken again
    RunningService service(settings);
    service.start();
    service.drop("g4.xml", pageJob("G4", {}, "<file type=\"html\"><![CDATA[" + QByteArray("<b></b>").repeated(50001) +
                                                 "]]></file>"));
    service.drop("g5.xml", pageJob("G5", {},
                                   "<file type=\"html\"><![CDATA[<html><head><title>" + nextTitle.toUtf8() +
                                       "</title></head><body><p>Dalej</p></body></html>]]></file>"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("G4") && service.settled("G5"); }))
        << qPrintable(service.mainLog());
    service.stop();

    const zultest::Row refused = service.document("G4");
    EXPECT_EQ(refused["pstatus"], "6");
    EXPECT_EQ(refused["perrorcode"], "-450");
    EXPECT_EQ(refused["perrorstr"], "The HTML document has more than 50000 elements");
    EXPECT_EQ(service.document("G5")["pstatus"], "2") << service.document("G5")["perrorstr"].toStdString();
    EXPECT_EQ(queues.PdfJobs(nextTitle, 1).size(), 1);
}

} // namespace
