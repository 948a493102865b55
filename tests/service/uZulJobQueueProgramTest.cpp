// The job queue end to end: job files dropped into the watched folder of the running
// program, printed on the simulated printer or on a Posnet test printer over TCP, their
// outcomes read from the program's database; and the program killed at each step of the
// road and started again, with no receipt printed twice and none lost without an outcome.
#include "PosnetPeer.h"
#include "ZulDatabases.h"
#include "ZulServiceTestTree.h"
#include "uZulPrinterTables.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <iostream>
#include <map>

namespace {

using zultest::ServiceTree;
using Row = QMap<QString, QString>;

constexpr int kLongWaitMs = 60000;

// The program running on a tree whose watched folder is "jobs", polled every second.
class RunningService
{
public:
    explicit RunningService(const QByteArray &lPrinters)
    {
        fTree.writeConfig("[Settings]\r\nFolderMonitor=1\r\nFolderMonitorFolder=" + jobsFolder().toUtf8() +
                          "\r\nFrequency=1\r\n" + lPrinters);
        QDir().mkpath(jobsFolder());
    }
    ~RunningService() { stop(); }

    QString jobsFolder() const { return fTree.path(QStringLiteral("jobs/")); }
    const ServiceTree &tree() const { return fTree; }

    void start()
    {
        fProgram = zultest::startProgram(fTree, {QStringLiteral("/logfile"), QStringLiteral("1")});
        ASSERT_TRUE(fProgram->waitForStarted(zultest::kWaitMs));
    }
    // An orderly end, as a service manager asks for it.
    void stop()
    {
        if (!fProgram || fProgram->state() == QProcess::NotRunning)
            return;
        fProgram->terminate();
        EXPECT_TRUE(fProgram->waitForFinished(zultest::kWaitMs));
        EXPECT_EQ(fProgram->exitCode(), 0) << fProgram->readAllStandardError().constData();
    }
    // The end a power cut or an out-of-memory kill brings.
    void kill()
    {
        fProgram->kill();
        ASSERT_TRUE(fProgram->waitForFinished(zultest::kWaitMs));
    }

    // Writes a job file under another name first, so the channel never sees half of it.
    void drop(const QString &lName, const QByteArray &lContent) const
    {
        const QString path = jobsFolder() + lName;
        QDir().mkpath(QFileInfo(path).path());
        QFile out(path + QStringLiteral(".part"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(lContent);
        out.close();
        ASSERT_TRUE(QFile::rename(path + QStringLiteral(".part"), path));
    }

    // The rows of a query on the program's database, read through a connection of our own.
    std::vector<Row> rows(const QString &lSQL) const
    {
        std::vector<Row> result;
        const auto db = TQamDatabase::CreateByLinkText(fTree.dataFolder() + QStringLiteral("database.dat"));
        const auto table = db->GetAll(lSQL);
        for (; table && !table->GetEOF(); table->Next()) {
            Row r;
            for (int32_t i = 0; i < table->GetColCount(); ++i)
                r[table->GetColumnName(i)] = table->GetFields(i);
            result.push_back(r);
        }
        return result;
    }
    int count(const QString &lSQL) const
    {
        const std::vector<Row> found = rows(lSQL);
        return found.empty() ? 0 : found.front().first().toInt();
    }
    // Waits until lDone holds; false when the time runs out.
    bool waitUntil(const std::function<bool()> &lDone, int lTimeoutMs = kLongWaitMs) const
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < lTimeoutMs) {
            try {
                if (lDone())
                    return true;
            } catch (const std::exception &) {
                // The program holds the database for a moment: ask again.
            }
            QThread::msleep(20);
        }
        return false;
    }
    Row document(const QString &lRemoteId) const
    {
        const std::vector<Row> found =
            rows(QStringLiteral("SELECT * FROM zul_receipts WHERE premoteid='%1' ORDER BY id").arg(lRemoteId));
        return found.empty() ? Row() : found.back();
    }
    bool settled(const QString &lRemoteId, int lCount = 1) const
    {
        return count(QStringLiteral("SELECT count(*) FROM zul_receipts WHERE premoteid='%1' AND pstatus IN (2,6)")
                         .arg(lRemoteId)) >= lCount;
    }
    QString mainLog() const { return fTree.read(fTree.logFile("logsA-")); }

private:
    ServiceTree fTree;
    std::unique_ptr<QProcess> fProgram;
};

QByteArray receipt(const QString &lId, const QString &lItem, const QByteArray &lAttributes = {})
{
    return "<root><receipts><receipt id=\"" + lId.toUtf8() + "\" " + lAttributes + "><item name=\"" +
           lItem.toUtf8() + "\" price=\"2.50\" quantity=\"2\" vat=\"A\"/></receipt></receipts></root>";
}

const QByteArray kSimulated = "[FiscalPrinter1]\r\nName=kasa1\r\nProtocol=simulation\r\nDefault=1\r\n"
                              "[FiscalPrinter2]\r\nName=kasa2\r\nProtocol=simulation\r\n";

TEST(JobQueueProgram, JobFilesDroppedIntoTheFolderPrintOnTheSimulatedPrinter)
{
    RunningService service(kSimulated);
    service.start();
    service.drop("r1.xml", receipt("E1", "Chleb"));
    service.drop("f1.xml", receipt("E2", "Masło", "type=\"invoice\" nip=\"5260250274\""));
    service.drop("kasa2/p1.xml", receipt("E3", "Mleko"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("E1") && service.settled("E2") && service.settled("E3"); }))
        << qPrintable(service.mainLog());
    for (const char *id : {"E1", "E2", "E3"})
        EXPECT_EQ(service.document(id)["pstatus"], "2") << id;
    EXPECT_EQ(service.document("E2")["ptype"], "2");
    EXPECT_EQ(service.document("E3")["pprinter"], "kasa2");

    // A job resent under a used id, and a job that is no receipt document.
    service.drop("r1.xml", receipt("E1", "Chleb razowy"));
    service.drop("bad.xml", "<root><receipts><receipt id=\"E4\">");
    ASSERT_TRUE(service.waitUntil([&] {
        return service.settled("E1", 2) && QFileInfo::exists(service.jobsFolder() + "bad.err");
    })) << qPrintable(service.mainLog());
    const Row duplicate = service.document("E1");
    EXPECT_EQ(duplicate["pstatus"], "6");
    EXPECT_EQ(duplicate["perrorstr"], "Dokument o tym numerze ID już istnieje!");
    const std::vector<Row> refused =
        service.rows("SELECT * FROM zul_data WHERE pfilename LIKE '%bad.xml' ORDER BY id");
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0]["pstatus"], "3");
    EXPECT_EQ(refused[0]["perrorcode"], "-2");
    // Every taken file is gone from the folder but the refused one.
    EXPECT_EQ(QDir(service.jobsFolder()).entryList(QDir::Files), QStringList{"bad.err"});
    service.stop();
}

// The receipt frames the peer received, one text per frame: mnemonic and item name.
QStringList receiptFrames(const PosnetPeer &lPeer)
{
    QStringList frames;
    for (const QString &frame : lPeer.journal()) {
        const QString mnemonic = frame.section(QLatin1Char('\t'), 0, 0);
        if (mnemonic == u"trline")
            frames.append(QStringLiteral("trline ") + frame.section(QLatin1Char('\t'), 1, 1).mid(2));
        else if (mnemonic.startsWith(QLatin1String("tr")))
            frames.append(mnemonic);
    }
    return frames;
}

QByteArray posnetOn(const PosnetPeer &lPeer)
{
    return "[FiscalPrinter1]\r\nName=posnet\r\nProtocol=posnet\r\nIP=127.0.0.1\r\nIPPort=" +
           QByteArray::number(lPeer.port()) + "\r\n";
}

PosnetPeer::Rule answering(PosnetPeer::Answer lAnswer, int32_t lCode = 0, int lTimes = 0)
{
    PosnetPeer::Rule rule;
    rule.answer = lAnswer;
    rule.errorCode = lCode;
    rule.times = lTimes;
    return rule;
}

TEST(JobQueueProgram, APosnetPrinterThatRefusesOrGoesSilentMidReceiptFailsOnlyThatReceipt)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    RunningService service(posnetOn(peer));
    service.start();
    service.drop("ok.xml", receipt("P1", "Chleb"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("P1"); })) << qPrintable(service.mainLog());
    EXPECT_EQ(service.document("P1")["pstatus"], "2");

    peer.setRule("trline", answering(PosnetPeer::Answer::Error, 1950, 1));
    service.drop("refused.xml", receipt("P2", "Bułka"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("P2"); })) << qPrintable(service.mainLog());
    const Row refused = service.document("P2");
    EXPECT_EQ(refused["pstatus"], "6");
    EXPECT_FALSE(refused["perrorstr"].isEmpty());

    peer.setRule("trline", answering(PosnetPeer::Answer::Silent, 0, 1));
    service.drop("silent.xml", receipt("P3", "Ser"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("P3"); })) << qPrintable(service.mainLog());
    EXPECT_EQ(service.document("P3")["pstatus"], "6");

    service.drop("after.xml", receipt("P4", "Jajka"));
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("P4"); })) << qPrintable(service.mainLog());
    EXPECT_EQ(service.document("P4")["pstatus"], "2");
    service.stop();

    // The driver cancels what a previous run may have left open when it connects.
    EXPECT_EQ(receiptFrames(peer), (QStringList{"trcancel", "trinit", "trline Chleb", "trpayment", "trend",
                                                "trinit", "trline Bułka", "trcancel",
                                                "trinit", "trline Ser", "trcancel",
                                                "trinit", "trline Jajka", "trpayment", "trend"}));
}

// ---- Killed at each step ----------------------------------------------------------------------

// How often each item name was printed: a receipt counts when its "trend" follows its line.
std::map<QString, int> printedReceipts(const PosnetPeer &lPeer)
{
    std::map<QString, int> printed;
    QString open;
    for (const QString &frame : receiptFrames(lPeer)) {
        if (frame == u"trinit")
            open.clear();
        else if (frame.startsWith(QLatin1String("trline ")))
            open = frame.mid(7);
        else if (frame == u"trend" && !open.isEmpty())
            ++printed[open];
    }
    return printed;
}

TEST(JobQueueProgram, KilledAtEachStepNoReceiptPrintsTwiceAndNoneIsLostWithoutAnOutcome)
{
    constexpr int kJobs = 120;
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    RunningService service(posnetOn(peer));
    const auto jobsAt = [&](int lStatus) {
        return service.count(QStringLiteral("SELECT count(*) FROM zul_data WHERE pstatus=%1").arg(lStatus));
    };
    const auto documentsAt = [&](int lStatus) {
        return service.count(QStringLiteral("SELECT count(*) FROM zul_receipts WHERE pstatus=%1").arg(lStatus));
    };
    std::map<QString, int> killedAt;

    // 1. After intake: the channel stores every file of a poll before it splits them.
    for (int i = 0; i < kJobs; ++i)
        service.drop(QStringLiteral("k%1.xml").arg(i, 3, 10, QLatin1Char('0')), receipt(QStringLiteral("K%1").arg(i),
                                                                                        QStringLiteral("Towar%1").arg(i)));
    service.start();
    ASSERT_TRUE(service.waitUntil([&] { return jobsAt(ZulJobStatus::Accepted) > 0; }, kLongWaitMs));
    service.kill();
    killedAt["stored, not split (jobs)"] = jobsAt(ZulJobStatus::Accepted);
    killedAt["taken, not stored (files)"] = QDir(service.jobsFolder()).entryList({"*.pr"}, QDir::Files).size();

    // 2. After the split and while printing: the printer stops answering mid-receipt.
    peer.setRule("trline", answering(PosnetPeer::Answer::Silent));
    service.start();
    ASSERT_TRUE(service.waitUntil([&] { return documentsAt(ZulDocumentStatus::Taken) > 0; }, kLongWaitMs))
        << qPrintable(service.mainLog());
    service.kill();
    killedAt["split, waiting (documents)"] = documentsAt(ZulDocumentStatus::Waiting);
    killedAt["printing (documents)"] = documentsAt(ZulDocumentStatus::Taken);

    // 3. After printing, before the outcome is stored: the counters query after "trend" hangs.
    peer.setRule("trline", answering(PosnetPeer::Answer::Normal));
    peer.setRule("scnt", answering(PosnetPeer::Answer::Silent));
    const qsizetype endsBefore = receiptFrames(peer).count("trend");
    service.start();
    ASSERT_TRUE(service.waitUntil([&] {
        return receiptFrames(peer).count("trend") > endsBefore && peer.journal().last().startsWith("scnt");
    })) << qPrintable(service.mainLog());
    service.kill();
    killedAt["printed, outcome not stored (documents)"] = documentsAt(ZulDocumentStatus::Taken);

    // 4. A last start finishes the rest.
    peer.setRule("scnt", answering(PosnetPeer::Answer::Normal));
    service.start();
    ASSERT_TRUE(service.waitUntil([&] {
        return jobsAt(ZulJobStatus::Accepted) + jobsAt(ZulJobStatus::Taken) + documentsAt(ZulDocumentStatus::Waiting) +
                   documentsAt(ZulDocumentStatus::Taken) + documentsAt(ZulDocumentStatus::Retry) ==
               0 && service.count("SELECT count(*) FROM zul_data") >= kJobs;
    })) << qPrintable(service.mainLog());
    service.stop();

    // The steps the peer holds the program at are always hit; the others as timing falls.
    for (const auto &[step, count] : killedAt)
        std::cout << "killed at " << step.toStdString() << ": " << count << std::endl;
    for (const char *held : {"stored, not split (jobs)", "printing (documents)", "printed, outcome not stored (documents)"})
        EXPECT_GT(killedAt[QString::fromLatin1(held)], 0) << held;
    const std::map<QString, int> printed = printedReceipts(peer);
    std::map<int, int> outcomes;
    for (int i = 0; i < kJobs; ++i) {
        const QString id = QStringLiteral("K%1").arg(i);
        const QString item = QStringLiteral("Towar%1").arg(i);
        SCOPED_TRACE(id.toStdString());
        const int times = printed.count(item) ? printed.at(item) : 0;
        EXPECT_LE(times, 1);
        const std::vector<Row> jobs = service.rows(
            QStringLiteral("SELECT pstatus, perrorcode FROM zul_data WHERE pfilename LIKE '%k%1.xml'")
                .arg(i, 3, 10, QLatin1Char('0')));
        ASSERT_EQ(jobs.size(), 1u);
        const Row doc = service.document(id);
        if (doc.isEmpty()) {
            // Never split: its job carries the outcome.
            EXPECT_EQ(jobs[0]["pstatus"], QString::number(ZulJobStatus::Interrupted));
            EXPECT_EQ(times, 0);
            ++outcomes[-jobs[0]["perrorcode"].toInt()];
            continue;
        }
        const int status = doc["pstatus"].toInt();
        ++outcomes[status];
        if (status == ZulDocumentStatus::Done)
            EXPECT_EQ(times, 1);
        else
            EXPECT_EQ(doc["perrorcode"], QString::number(ZulDocumentError::Interrupted));
    }
    for (const auto &[outcome, count] : outcomes)
        std::cout << "outcome " << outcome << ": " << count << std::endl;
}

} // namespace
