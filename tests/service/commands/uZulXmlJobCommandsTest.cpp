// XMLDATA in the running service on the simulated printer and its SQLite database: the job it
// takes in, the documents the file pool splits from it and their printing, a file pool busy
// with another run, and the answers for input that cannot be a job.
#include "service/commands/uZulCommandInterpreter.h"

#include "database/ZulDatabases.h"
#include "tests/service/ZulServiceTestTree.h"
#include "service/queue/uZulJobSink.h"
#include "service/uZulPrinter.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulServiceCommandHost.h"

#include <QDir>
#include <QEventLoop>

#include <gtest/gtest.h>

#include <future>

namespace {

using Row = QMap<QString, QString>;

const QByteArray kSimulated = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n";

QString receipts(const QString &lReceipts)
{
    return QStringLiteral("<root><receipts>") + lReceipts + QStringLiteral("</receipts></root>");
}

QString receipt(const QString &lId, const QString &lItem)
{
    return QStringLiteral("<receipt id=\"%1\"><item name=\"%2\" price=\"4.50\" quantity=\"1\" vat=\"A\"/></receipt>")
        .arg(lId, lItem);
}

class XmlDataCommand : public zultest::ServiceTest
{
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        fTree.writeConfig(kSimulated);
        fService = &start();
        ASSERT_TRUE(fService->InitPrinters());
    }

    QStringList run(const QString &lLine)
    {
        QStringList answers;
        fService->RunCmd(fSession, answers, lLine);
        return answers;
    }
    QString xmlData(const QString &lXml) { return run(QStringLiteral("XMLDATA#") + lXml).value(0); }

    std::vector<Row> rows(const QString &lSQL) const
    {
        std::vector<Row> found;
        const auto table = fService->Database()->GetAll(lSQL);
        for (; table && !table->GetEOF(); table->Next()) {
            Row r;
            for (int32_t i = 0; i < table->GetColCount(); ++i)
                r[table->GetColumnName(i).toLower()] = table->GetFields(i);
            found.push_back(r);
        }
        return found;
    }
    int count(const QString &lSQL) const { return fService->Database()->CountSQL(lSQL); }
    // The files left in the folder the command writes its jobs to.
    QStringList leftFiles() const
    {
        return QDir(fTree.dataFolder() + QStringLiteral("tcpfile")).entryList(QDir::Files | QDir::Hidden);
    }
    QString printout() const { return fTree.read(fTree.logFile("logsB-")); }

    TQamFiscalPrinter *fService = nullptr;
    TZulCommandSession fSession{0, nullptr};
};

TEST_F(XmlDataCommand, ReceiptWithTwoDocumentsAnswersItsJobAndBothDocumentsWhichThenPrint)
{
    EXPECT_EQ(xmlData(receipts(receipt("X1", "Chleb") + receipt("X2", "Masło"))), "+OK#1#1;2");
    const std::vector<Row> jobs = rows("SELECT * FROM zul_data");
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0]["pstatus"], QString::number(ZulJobStatus::Done));
    EXPECT_EQ(jobs[0]["psource"], QString::number(ZulJobSource::XmlData));
    EXPECT_TRUE(jobs[0]["pfilename"].startsWith(fTree.dataFolder() + "tcpfile/tcpxml")) << qPrintable(jobs[0]["pfilename"]);
    EXPECT_TRUE(leftFiles().isEmpty()) << qPrintable(leftFiles().join(' '));

    EXPECT_EQ(run("RUNPOOL"), QStringList{"+OK"});
    const std::vector<Row> documents = rows("SELECT * FROM zul_receipts ORDER BY id");
    ASSERT_EQ(documents.size(), 2u);
    for (const Row &document : documents)
        EXPECT_EQ(document["pstatus"], QString::number(ZulDocumentStatus::Done)) << qPrintable(document["premoteid"]);
    EXPECT_TRUE(printout().contains("Chleb  4.50 1.00 4.50")) << qPrintable(printout());
    EXPECT_TRUE(printout().contains("Masło  4.50 1.00 4.50")) << qPrintable(printout());
}

TEST_F(XmlDataCommand, BracketsInTheXmlAreContentNotANamedBlock)
{
    const QString withBrackets = receipts(receipt("B1", "Kawa [duża]"));
    EXPECT_EQ(xmlData(withBrackets), "+OK#1#1");
    const QString withData = receipts(QStringLiteral("<receipt id=\"B2\"><item name=\"Herbata\" price=\"3.00\" "
                                                     "quantity=\"1\" vat=\"A\"/><![CDATA[x]]></receipt>"));
    EXPECT_EQ(xmlData(withData), "+OK#2#2");
    const std::vector<Row> jobs = rows("SELECT * FROM zul_data ORDER BY id");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_TRUE(jobs[0]["pdata"].startsWith(withBrackets)) << qPrintable(jobs[0]["pdata"]);
    EXPECT_TRUE(jobs[1]["pdata"].startsWith(withData)) << qPrintable(jobs[1]["pdata"]);

    EXPECT_EQ(run("RUNPOOL"), QStringList{"+OK"});
    EXPECT_TRUE(printout().contains("Kawa [duża]  4.50 1.00 4.50")) << qPrintable(printout());
}

TEST_F(XmlDataCommand, CallsInARowGetAJobAndAFileEachAndLeaveNoFileBehind)
{
    EXPECT_EQ(xmlData(receipts(receipt("T1", "Chleb"))), "+OK#1#1");
    EXPECT_EQ(xmlData(receipts(receipt("T2", "Chleb"))), "+OK#2#2");
    const std::vector<Row> jobs = rows("SELECT * FROM zul_data ORDER BY id");
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_NE(jobs[0]["pfilename"], jobs[1]["pfilename"]);
    EXPECT_TRUE(jobs[1]["pdata"].contains("T2"));
    EXPECT_TRUE(leftFiles().isEmpty()) << qPrintable(leftFiles().join(' '));
}

// A job the file pool could not split at once, because another run held it, is stored and
// waits for the next run: its id is answered, with no documents yet, and it prints later.
TEST_F(XmlDataCommand, JobThatABusyFilePoolLeavesWaitingIsAnsweredAsStored)
{
    TQamFiscalPrinter &service = *fService;
    fTree.write("in/slow.in", "WAIT\r\n");
    QString error;
    const QString script = fTree.path("in/slow.in");
    ASSERT_EQ(service.ParseFile(script, script, false, ZulJobSource::Folder, error, 0, QString()), 1);
    zultest::HeldFilePoolRun busy(service);

    // The service's runner is the test's now: the command goes through an interpreter on
    // the service's own host.
    TZulServiceCommandHost host(service);
    TZulCommandInterpreter interpreter(host);
    QStringList answers;
    interpreter.Run(fSession, answers, QStringLiteral("XMLDATA#") + receipts(receipt("W1", "Chleb")));
    EXPECT_EQ(answers, QStringList{"+OK#2#"});
    EXPECT_EQ(count("SELECT pstatus FROM zul_data WHERE id=2"), ZulJobStatus::Accepted);
    EXPECT_EQ(count("SELECT count(*) FROM zul_receipts"), 0);

    EXPECT_TRUE(busy.Release());
    ASSERT_TRUE(service.RunFiscalPool(0));
    ASSERT_TRUE(service.RunPool(0, false));
    const std::vector<Row> documents = rows("SELECT * FROM zul_receipts WHERE iddoc=2");
    ASSERT_EQ(documents.size(), 1u);
    EXPECT_EQ(documents[0]["pstatus"], QString::number(ZulDocumentStatus::Done));
}

TEST_F(XmlDataCommand, TextThatIsNoJobIsRefusedWithTheIntakesCodeAndNothingPrints)
{
    struct Case
    {
        const char *Name;
        QString Xml;
        QString Answer;
    };
    const Case cases[] = {
        {"not XML", "to nie jest XML", "+ERR#601#-3#XML Parser Error: Nieprawidłowa struktura pliku!"},
        {"not UTF-8", receipts(receipt("U1", QString::fromUtf8("Kawa \xff\xfe"))),
         "+ERR#601#-2#XML Parser Error: Tekst zawiera znaki spoza UTF-8!"},
        {"unpaired surrogate", receipts(receipt("U2", QString(QChar(0xD800)))),
         "+ERR#601#-2#XML Parser Error: Tekst zawiera znaki spoza UTF-8!"},
        {"named block never closes", "<root>[receipts", "+ERR#601#-2#XML Parser Error: "},
        {"thousands of #", QString(5000, QLatin1Char('#')), "+ERR#601#-3#XML Parser Error: Nieprawidłowa struktura pliku!"},
        {"no document", "<root><receipts><receipt/></receipts></root>",
         "+ERR#601#0#Zadanie bez dokumentów do wydruku pominięte!"},
    };
    for (const Case &c : cases) {
        const QString answer = xmlData(c.Xml);
        EXPECT_TRUE(answer.startsWith(c.Answer)) << c.Name << ": " << qPrintable(answer);
    }
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zul_data WHERE pstatus<>%1").arg(ZulJobStatus::Failed)), 0);
    EXPECT_EQ(count("SELECT count(*) FROM zul_receipts"), 0);
    EXPECT_TRUE(leftFiles().isEmpty()) << qPrintable(leftFiles().join(' '));
    // The service goes on.
    // Refused texts that were XML are kept as failed jobs; the next job is stored after them.
    EXPECT_EQ(xmlData(receipts(receipt("U3", "Chleb"))), "+OK#4#1");
}

TEST_F(XmlDataCommand, LineAboveTheJobSizeLimitIsRefusedWithoutADocument)
{
    const QString huge = receipts(receipt("H1", QString(ZulMaxJobBytes, QLatin1Char('x'))));
    const QString answer = xmlData(huge);
    EXPECT_TRUE(answer.startsWith("+ERR#601#-6#")) << qPrintable(answer.left(200));
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM zul_data WHERE pstatus<>%1").arg(ZulJobStatus::Failed)), 0);
    EXPECT_EQ(count("SELECT count(*) FROM zul_receipts"), 0);
    EXPECT_TRUE(leftFiles().isEmpty()) << qPrintable(leftFiles().join(' '));
}

TEST_F(XmlDataCommand, FailureWhileStoringIsAnsweredWithItsTextAndLeavesNoFile)
{
    fService->Database()->ExecSQLInline("DROP TABLE zul_receipts");
    fService->Database()->ExecSQLInline("DROP TABLE zul_data");
    const QString answer = xmlData(receipts(receipt("F1", "Chleb")));
    EXPECT_TRUE(answer.startsWith("+ERR#600#")) << qPrintable(answer);
    EXPECT_TRUE(leftFiles().isEmpty()) << qPrintable(leftFiles().join(' '));
    EXPECT_EQ(run("HELLO").value(0).left(4), "+OK#");
}

} // namespace
