// The job queue end to end: job files dropped into the watched folder of the running
// program, printed on the simulated printer or on a Posnet test printer over TCP, their
// outcomes read from the program's database; and the program killed at each step of the
// road and started again, with no receipt printed twice and none lost without an outcome.
#include "tests/service/ZulRunningService.h"
#include "service/queue/uZulPrinterTables.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace {

using zultest::Row;
using zultest::RunningService;
using zultest::answering;
using zultest::kLongWaitMs;
using zultest::posnetOn;
using zultest::printedReceipts;
using zultest::receipt;
using zultest::receiptFrames;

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

// A file that never becomes a document, one holding a byte no text column takes, and a job
// with an amount that is no number each leave their trace where a user looks, once: the
// ".err" file and the main log, or the job's and its document's rows and the main log.
TEST(JobQueueProgram, JobsThatCannotBeTakenOrPrintedAreLoggedWithTheirReason)
{
    RunningService service(kSimulated);
    service.start();
    service.drop("junk.xml", "not xml at all");
    // Its sender is long done with it.
    QFile junk(service.jobsFolder() + "junk.xml");
    ASSERT_TRUE(junk.open(QIODevice::ReadWrite));
    ASSERT_TRUE(junk.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    junk.close();
    service.drop("nul.xml", QByteArray("<root>") + '\0' + "<receipts><receipt><item name=\"x\"/></receipt></receipts></root>");
    service.drop("abc.xml", receipt("P1", "Chleb").replace("price=\"2.50\"", "price=\"abc\""));
    const QString abcJob = QStringLiteral("SELECT * FROM zul_data WHERE pfilename LIKE '%abc.xml'");
    ASSERT_TRUE(service.waitUntil([&] {
        const std::vector<Row> abc = service.rows(abcJob);
        return !abc.empty() && abc.front()["pstatus"] == QString::number(ZulJobStatus::Failed) &&
               QFileInfo::exists(service.jobsFolder() + "junk.err") &&
               QFileInfo::exists(service.jobsFolder() + "nul.err");
    })) << qPrintable(service.mainLog());
    const Row refused = service.rows(abcJob).front();
    EXPECT_EQ(refused["perrorcode"], "-500");
    EXPECT_EQ(refused["perrorstr"], "Nieprawidłowa kwota \"abc\" w atrybucie price (receipt 1, item 1)");
    const Row document = service.document("P1");
    EXPECT_EQ(document["pstatus"], "6");
    EXPECT_EQ(document["perrorstr"], refused["perrorstr"]);
    const std::vector<Row> nul = service.rows(QStringLiteral("SELECT * FROM zul_data WHERE pfilename LIKE '%nul.xml'"));
    ASSERT_EQ(nul.size(), 1u);
    EXPECT_EQ(nul[0]["pstatus"], QString::number(ZulJobStatus::Failed));
    EXPECT_EQ(nul[0]["perrorcode"], "-7");
    // Further polls pass the refused files by.
    ASSERT_TRUE(service.waitUntil([&] { return service.mainLog().count(" *** Odrzucono plik: ") == 2; }))
        << qPrintable(service.mainLog());
    service.stop();
    const QString log = service.mainLog();
    EXPECT_EQ(log.count(" *** Odrzucono plik: " + service.jobsFolder() + "junk.xml"), 1) << qPrintable(log);
    EXPECT_EQ(log.count(" *** Odrzucono plik: " + service.jobsFolder() + "nul.xml (Msg:"), 1) << qPrintable(log);
    EXPECT_EQ(log.count(" *** Odrzucono dokument: " + service.jobsFolder() +
                        "abc.xml (Msg:Nieprawidłowa kwota \"abc\" w atrybucie price (receipt 1, item 1))"),
              1)
        << qPrintable(log);
    EXPECT_EQ(log.count("MonitorFolder (Error"), 0) << qPrintable(log);
}

TEST(JobQueueProgram, CommandScriptDroppedIntoTheFolderGetsTheRealAnswersBesideIt)
{
    RunningService service(kSimulated);
    service.start();
    service.drop("cmd.in", "; komentarz\r\nHELLO\r\nDATE\r\nINTRANSACTION\r\nNIEZNANA#x\r\nEXECUTE\r\n");
    ASSERT_TRUE(service.waitUntil([&] {
        return service.count(QStringLiteral("SELECT count(*) FROM zul_data WHERE pfilename LIKE '%cmd.in' AND pstatus=%1")
                                 .arg(ZulJobStatus::Done)) == 1;
    })) << qPrintable(service.mainLog());
    service.stop();
    const QStringList out = service.tree().read(service.jobsFolder() + "cmd.out").split("\r\n");
    ASSERT_EQ(out.size(), 5) << qPrintable(out.join('|'));
    EXPECT_TRUE(out[0].startsWith("+OK#zulPrinter v")) << qPrintable(out[0]);
    EXPECT_TRUE(QRegularExpression("^\\+OK#\\d{4}-\\d{2}-\\d{2}$").match(out[1]).hasMatch()) << qPrintable(out[1]);
    EXPECT_EQ(out[2], "+OK#0");
    EXPECT_EQ(out[3], "+ERR#1#Nierozponana komenda: NIEZNANA");
    EXPECT_EQ(out[4], "");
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

// SIGTERM while a receipt's line waits for the printer's answer: the program's end is not the
// document's fault and nothing of it was closed, so it waits whole for the next start and prints
// there once.
TEST(JobQueueProgram, AReceiptTheProgramsEndStoppedBeforeItsClosePrintsOnceAtTheNextStart)
{
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    peer.setRule("trline", answering(PosnetPeer::Answer::Silent, 0, 1));
    RunningService service(posnetOn(peer));
    service.start();
    service.drop("mid.xml", receipt("M1", "Chleb"));
    ASSERT_TRUE(service.waitUntil([&] { return receiptFrames(peer).contains("trline Chleb"); }))
        << qPrintable(service.mainLog());
    service.stop();
    const Row stopped = service.document("M1");
    EXPECT_EQ(stopped["pstatus"], "5") << qPrintable(stopped["perrorstr"]);
    EXPECT_TRUE(printedReceipts(peer).empty());

    service.start();
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("M1"); })) << qPrintable(service.mainLog());
    service.stop();
    EXPECT_EQ(service.document("M1")["pstatus"], "2");
    EXPECT_EQ(printedReceipts(peer)["Chleb"], 1);
}

// ---- A full disk ------------------------------------------------------------------------------

// A small file system of the test's own (tmpfs of a few MiB), mounted while it lives; mounting
// needs root, so without it the test is skipped.
class SmallDisk
{
public:
    SmallDisk()
    {
        fMounted = ::mount("tmpfs", QFile::encodeName(fFolder.path()).constData(), "tmpfs", 0, "size=4m") == 0;
    }
    ~SmallDisk()
    {
        if (fMounted)
            ::umount2(QFile::encodeName(fFolder.path()).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return fMounted; }
    QString path(const QString &lName) const { return fFolder.filePath(lName); }
    // Writes a file until the disk refuses more.
    void fill() const
    {
        QFile filler(path(QStringLiteral("filler")));
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(64 * 1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1 && filler.flush()) {
        }
    }
    void free() const { QFile::remove(path(QStringLiteral("filler"))); }

private:
    QTemporaryDir fFolder;
    bool fMounted = false;
};

// The disk fills while a receipt prints: it prints whole, its outcome is kept and written
// once space returns, and a restart then finds it printed, not interrupted.
TEST(JobQueueProgram, AnOutcomeTheFullDiskRefusedIsStoredOnceSpaceReturns)
{
    const SmallDisk disk;
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    PosnetPeer peer;
    ASSERT_TRUE(peer.startTcp());
    peer.setOnFrame([&](const QString &lMnemonic) {
        if (lMnemonic == u"trend")
            disk.fill();
    });
    RunningService service(posnetOn(peer), {QString(), disk.path(QStringLiteral("database.dat"))});
    service.start();
    service.drop("full.xml", receipt("D1", "Chleb"));
    ASSERT_TRUE(service.waitUntil([&] {
        return service.mainLog().contains(QStringLiteral("Nie zapisano wyniku dokumentu"));
    })) << qPrintable(service.mainLog());
    EXPECT_EQ(service.document("D1")["pstatus"], QString::number(ZulDocumentStatus::Taken));

    disk.free();
    ASSERT_TRUE(service.waitUntil([&] { return service.settled("D1"); })) << qPrintable(service.mainLog());
    EXPECT_EQ(service.document("D1")["pstatus"], QString::number(ZulDocumentStatus::Done));
    EXPECT_TRUE(service.mainLog().contains(QStringLiteral("Zapisano wynik dokumentu")));
    service.kill();
    service.start();
    ASSERT_TRUE(service.waitUntil([&] { return service.mainLog().count(QStringLiteral("Program: zulPrinter v")) >= 2; }));
    service.stop();
    EXPECT_EQ(service.document("D1")["pstatus"], QString::number(ZulDocumentStatus::Done));
    EXPECT_EQ(printedReceipts(peer).at(QStringLiteral("Chleb")), 1);
}

// ---- Killed at each step ----------------------------------------------------------------------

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

    // 3. After printing, before the outcome is stored: the counters query after "trend" hangs
    // (the one before the receipt is answered).
    peer.setRule("trline", answering(PosnetPeer::Answer::Normal));
    peer.setOnFrame([&peer](const QString &lMnemonic) {
        if (lMnemonic == u"trend")
            peer.setRule("scnt", answering(PosnetPeer::Answer::Silent));
    });
    const qsizetype endsBefore = receiptFrames(peer).count("trend");
    service.start();
    ASSERT_TRUE(service.waitUntil([&] {
        return receiptFrames(peer).count("trend") > endsBefore && peer.journal().last().startsWith("scnt");
    })) << qPrintable(service.mainLog());
    service.kill();
    killedAt["printed, outcome not stored (documents)"] = documentsAt(ZulDocumentStatus::Taken);

    // 4. A last start finishes the rest.
    peer.setOnFrame({});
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
