// The page printer's and the scanner's commands through the command interpreter of the service
// started in the test's process: page printers on the test's CUPS queues, scanners on SANE's
// test backend.
#include "tests/devices/gprinter/CupsTestQueues.h"
#include "tests/ZulSaneTestBackend.h"
#include "devices/scanner/ZulScanWindow.h"
#include "tests/service/ZulServiceTestTree.h"
#include "devices/scanner/uScanner.h"

#include <QApplication>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace zultest;

struct Case
{
    QString Line;
    QStringList Answers;
};

QStringList run(TQamFiscalPrinter &lService, TZulCommandSession &lSession, const QString &lLine)
{
    QStringList answers;
    lService.RunCmd(lSession, answers, lLine);
    return answers;
}

void runCases(TQamFiscalPrinter &lService, TZulCommandSession &lSession, const std::vector<Case> &lCases)
{
    for (const Case &c : lCases)
        EXPECT_EQ(run(lService, lSession, c.Line), c.Answers) << qPrintable(c.Line);
}

const QString kParameterError = QStringLiteral("+ERR#Nie podano prawidłowych parametrów!");

// ---- Page printer -------------------------------------------------------------------------

class PageCommands : public ServiceTest
{
protected:
    void SetUp() override
    {
        if (!CupsTestQueues::Read(fQueues))
            GTEST_SKIP() << CupsTestQueues::kSkipText;
        ServiceTest::SetUp();
    }

    // "laser" on the cups-pdf queue (the current one) and "zepsuta" on a queue the server does
    // not have.
    TQamFiscalPrinter &startWithPrinters()
    {
        fTree.writeConfig("[GPrinter1]\r\nName=laser\r\nPort=" + fQueues.PdfQueue.toUtf8() +
                          "\r\n[GPrinter2]\r\nName=zepsuta\r\nPort=ZulNoSuchQueue\r\n");
        TQamFiscalPrinter &service = start();
        EXPECT_TRUE(service.InitGPrinters());
        return service;
    }

    CupsTestQueues fQueues;
};

TEST_F(PageCommands, ListAndChoiceOfTheSessionsPagePrinter)
{
    TQamFiscalPrinter &service = startWithPrinters();
    TZulCommandSession session(0, nullptr);
    runCases(service, session,
             {
                 {"GPRINTERS", {"+OK#2#laser#zepsuta#"}},
                 // Without a page printer of its own the session takes up the service's current one.
                 {"GPRINTER", {"+OK#laser"}},
                 {"SETGPRINTER", {kParameterError}},
                 {"SETGPRINTER#trzecia", {"+ERR#Nie odnaleziono drukarki o tej nazwie!"}},
                 {"SETGPRINTER#3", {"+ERR#Nie odnaleziono drukarki o tej nazwie!"}},
                 // A number chooses by place in the list.
                 {"SETGPRINTER#2", {"+OK"}},
                 {"GPRINTER", {"+OK#zepsuta"}},
                 {"PRINTPDF#" + CupsTestQueues::PdfBase64(1, "x"), {"+ERR#Printer ZulNoSuchQueue is not installed!"}},
                 // Two arguments keep the printer.
                 {"SETGPRINTER#laser#1", {"+OK"}},
                 {"GPRINTER", {"+OK#zepsuta"}},
                 {"SETGPRINTER#LASER", {"+OK"}},
                 {"GPRINTER", {"+OK#laser"}},
                 {"PRINTHTML#800#600", {kParameterError}},
                 {"PRINTHTML#800#600#0#", {kParameterError}},
             });
    // The choice is the session's: the service's current page printer and another session's stay.
    TZulCommandSession other(0, nullptr);
    ASSERT_EQ(run(service, session, "SETGPRINTER#zepsuta"), QStringList{"+OK"});
    EXPECT_EQ(service.GPrinter(), service.FindGPrinter("laser"));
    EXPECT_EQ(run(service, other, "GPRINTER"), QStringList{"+OK#laser"});
}

// The HTML is everything after the third "#", as it stands: its entities, colours and brackets
// are part of it, so the title and all three pages come out.
TEST_F(PageCommands, PdfAndHtmlPrintOnTheQueueWithTheHtmlsOwnHashesKept)
{
    TQamFiscalPrinter &service = startWithPrinters();
    TZulCommandSession session(0, nullptr);
    const QString pdfTitle = CupsTestQueues::UniqueTitle("umowa");
    const QString htmlTitle = CupsTestQueues::UniqueTitle("faktura");
    const QString html = "<html><head><title>" + htmlTitle +
                         "</title></head><body><p style=\"color:#ff0000\">A &#38; B [1</p>"
                         "<p style=\"page-break-before:always\">2]</p>"
                         "<p style=\"page-break-before:always\">3</p></body></html>";
    runCases(service, session,
             {
                 {"PRINTPDF#" + CupsTestQueues::PdfBase64(2, pdfTitle), {"+OK#"}},
                 {"PRINTHTML#100#150#0#" + html, {"+OK#"}},
             });
    const QStringList pdf = fQueues.PdfJobs(pdfTitle, 1);
    ASSERT_EQ(pdf.size(), 1);
    EXPECT_EQ(PdfFacts::Of(pdf.first()).Pages, 2);
    const QStringList printed = fQueues.PdfJobs(htmlTitle, 1);
    ASSERT_EQ(printed.size(), 1);
    EXPECT_EQ(PdfFacts::Of(printed.first()).Pages, 3);
}

// ---- Scanner --------------------------------------------------------------------------------

class ScanCommands : public ServiceTest
{
protected:
    void SetUp() override
    {
        if (!ZulUseSaneTestBackend() || !TZulScanner::getScannersArray().contains(QStringLiteral("test:0")))
            GTEST_SKIP() << "SANE's test backend is not installed (sane-utils, libsane1)";
        ServiceTest::SetUp();
    }

    // "skaner" and "drugi" (the current one) on the test backend, "brak" on a device SANE
    // does not have.
    TQamFiscalPrinter &startWithScanners()
    {
        fTree.writeConfig("[Scanner1]\r\nName=skaner\r\nPort=test:0\r\n"
                          "[Scanner2]\r\nName=drugi\r\nPort=test:1\r\nDefault=1\r\n"
                          "[Scanner3]\r\nName=brak\r\nPort=TEST:0\r\n");
        TQamFiscalPrinter &service = start();
        EXPECT_TRUE(service.InitScanners());
        return service;
    }

    // The id a "+OK#" answer holds; 0 for any other answer.
    static int64_t scanId(const QStringList &lAnswers)
    {
        return lAnswers.size() == 1 && lAnswers[0].startsWith("+OK#") ? lAnswers[0].mid(4).toLongLong() : 0;
    }

    // The row's status once it has left status 3.
    static QMap<QString, QString> endedRow(TQamFiscalPrinter &lService, int64_t lId)
    {
        const auto find = [&] {
            for (const auto &row : documentRows(lService))
                if (row.value("id").toLongLong() == lId)
                    return row;
            return QMap<QString, QString>();
        };
        EXPECT_TRUE(serveEventsUntil([&] { return find().value("pstatus") != "3"; })) << "row " << lId;
        return find();
    }

    static TZulScanWindow *scanWindow()
    {
        for (QWidget *widget : QApplication::topLevelWidgets())
            if (auto *window = dynamic_cast<TZulScanWindow *>(widget); window && window->isVisible())
                return window;
        return nullptr;
    }
};

TEST_F(ScanCommands, ListChoiceAndScansOfTheSessionsScanner)
{
    TQamFiscalPrinter &service = startWithScanners();
    constexpr int32_t kSource = 4;
    TZulCommandSession session(kSource, nullptr);
    runCases(service, session,
             {
                 {"SCANNERS", {"+OK#3#skaner#drugi#brak#"}},
                 {"SCANNER", {"+OK#drugi"}},
                 {"SETSCANNER", {kParameterError}},
                 {"SETSCANNER#4", {"+ERR#Nie odnaleziono skanera o tej nazwie!"}},
                 {"SETSCANNER#1", {"+OK"}},
                 {"SCANNER", {"+OK#skaner"}},
             });
    EXPECT_EQ(service.Scanner(), service.FindScanner("drugi"));

    // Without its window the scan starts at once and ends as the session channel's scan row.
    const int64_t scanned = scanId(run(service, session, "SCAN#0"));
    ASSERT_GT(scanned, 0);
    EXPECT_EQ(scanWindow(), nullptr);
    const auto row = endedRow(service, scanned);
    EXPECT_EQ(row.value("pstatus"), "4");
    EXPECT_EQ(row.value("psource"), QString::number(kSource));
    EXPECT_EQ(row.value("pprinter"), "test:0");

    // The window shows when asked for in any of the ways, or when nothing is said.
    for (const char *line : {"SCAN", "SCAN#1", "SCAN#tak"}) {
        SCOPED_TRACE(line);
        const int64_t waiting = scanId(run(service, session, line));
        ASSERT_GT(waiting, 0);
        TZulScanWindow *window = scanWindow();
        ASSERT_NE(window, nullptr);
        auto *cancel = window->findChild<QPushButton *>("btnCancel");
        ASSERT_NE(cancel, nullptr);
        cancel->click();
        EXPECT_EQ(endedRow(service, waiting).value("pstatus"), "7");
    }
}

TEST_F(ScanCommands, AScanOnAScannerThatDidNotConnectAnswersItsError)
{
    TQamFiscalPrinter &service = startWithScanners();
    TZulCommandSession session(0, nullptr);
    const std::size_t rows = documentRows(service).size();
    runCases(service, session,
             {
                 {"SETSCANNER#BRAK", {"+OK"}},
                 {"SCANNER", {"+OK#brak"}},
                 {"SCAN#0", {"+ERR#Scanner not found!"}},
             });
    EXPECT_EQ(documentRows(service).size(), rows);
}

TEST_F(ScanCommands, WithoutPagePrintersOrScannersTheCommandsSaySo)
{
    TQamFiscalPrinter &service = start();
    ASSERT_TRUE(service.InitScanners());
    ASSERT_TRUE(service.InitGPrinters());
    TZulCommandSession session(0, nullptr);
    runCases(service, session,
             {
                 {"SCANNERS", {"+OK#0#"}},
                 {"GPRINTERS", {"+OK#0#"}},
                 {"SCAN#0", {"+ERR#3#Brak zainicjowanego skanera!"}},
                 {"PRINTPDF#x", {"+ERR#3#Brak zainicjowanej drukarki!"}},
             });
}

} // namespace
