// Two running programs on one job database and one watched folder, each with its own Posnet
// test printer: every job printed exactly once across both printers, none lost; and a
// program killed mid-receipt and started again while the other prints: only the killed
// program's work is marked interrupted.
#include "tests/database/ZulDbTestServers.h"
#include "tests/service/queue/ZulJobTablesTestDrop.h"
#include "tests/service/ZulRunningService.h"
#include "service/queue/uZulPrinterTables.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <condition_variable>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>

namespace {

using zultest::kLongWaitMs;
using zultest::posnetOn;
using zultest::printedReceipts;
using zultest::receipt;
using zultest::receiptFrames;
using zultest::RunningService;

// Holds the peer's answer to each "trline" while closed, as a printer busy with a receipt.
class LineGate
{
public:
    explicit LineGate(PosnetPeer &lPeer)
    {
        lPeer.setOnFrame([this](const QString &lMnemonic) {
            if (lMnemonic != u"trline")
                return;
            std::unique_lock lock(fMutex);
            ++fHeld;
            fChanged.notify_all();
            fChanged.wait(lock, [this] { return fOpen; });
        });
    }
    void open()
    {
        std::lock_guard lock(fMutex);
        fOpen = true;
        fChanged.notify_all();
    }
    bool waitHeld()
    {
        std::unique_lock lock(fMutex);
        return fChanged.wait_for(lock, std::chrono::milliseconds(kLongWaitMs), [this] { return fHeld > 0; });
    }

private:
    std::mutex fMutex;
    std::condition_variable fChanged;
    bool fOpen = false;
    int fHeld = 0;
};

QString remoteId(int lJob)
{
    return QStringLiteral("J%1").arg(lJob);
}
QString item(int lJob)
{
    return QStringLiteral("Towar%1").arg(lJob);
}

// The shared folder and database; on a server the job tables are the case's alone.
class JobQueueInstances : public ::testing::TestWithParam<TTestServer>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fShared.isValid());
        fSharing.JobsFolder = fShared.path() + QStringLiteral("/jobs/");
        if (GetParam() == TTestServer::SQLite) {
            fSharing.DatabaseLink = fShared.path() + QStringLiteral("/jobs.db");
            return;
        }
        const std::optional<TQamDatabasesConnection> cdb = TestServerOrSkip(GetParam(), fShared.path());
        if (!cdb)
            return;
        fSchemaLock = std::make_unique<TSchemaChangeLock>();
        fSharing.DatabaseLink = cdb->Link();
        dropJobTables();
    }
    void TearDown() override
    {
        if (fSchemaLock)
            dropJobTables();
    }
    void dropJobTables()
    {
        const auto db = TQamDatabase::CreateByLinkText(fSharing.DatabaseLink);
        zultest::DropJobTables(*db, GetParam());
    }

    bool everyJobSettled(const RunningService &lService, int lJobs) const
    {
        return lService.count(QStringLiteral("SELECT count(*) FROM zul_data WHERE pstatus=%1")
                                  .arg(ZulJobStatus::Done)) == lJobs &&
               lService.count(QStringLiteral("SELECT count(*) FROM zul_receipts WHERE pstatus IN (%1,%2)")
                                  .arg(ZulDocumentStatus::Done)
                                  .arg(ZulDocumentStatus::Failed)) == lJobs;
    }
    static int documentsTaken(const RunningService &lService)
    {
        return lService.count(
            QStringLiteral("SELECT count(*) FROM zul_receipts WHERE pstatus=%1").arg(ZulDocumentStatus::Taken));
    }
    // How often each item was printed, on both printers together.
    static std::map<QString, int> printedOnBoth(const PosnetPeer &lFirst, const PosnetPeer &lSecond)
    {
        std::map<QString, int> printed = printedReceipts(lFirst);
        for (const auto &[name, times] : printedReceipts(lSecond))
            printed[name] += times;
        return printed;
    }

    QTemporaryDir fShared;
    zultest::TRunningServiceSharing fSharing;
    std::unique_ptr<TSchemaChangeLock> fSchemaLock;
};

const QStringList kSecondInstance = {QStringLiteral("/multiinstance")};

// Two programs sharing the case's folder and database, each on a Posnet test printer.
struct TwoPrograms
{
    explicit TwoPrograms(const zultest::TRunningServiceSharing &lSharing)
        : printersUp(firstPrinter.startTcp() && secondPrinter.startTcp()),
          first(posnetOn(firstPrinter), lSharing),
          second(posnetOn(secondPrinter), lSharing)
    {
    }
    // One-line receipt jobs 0 .. lJobs - 1 dropped into the shared folder.
    void dropJobs(int lJobs) const
    {
        for (int i = 0; i < lJobs; ++i)
            first.drop(QStringLiteral("j%1.xml").arg(i, 3, 10, QLatin1Char('0')), receipt(remoteId(i), item(i)));
    }

    PosnetPeer firstPrinter;
    PosnetPeer secondPrinter;
    bool printersUp;
    RunningService first;
    RunningService second;
};

TEST_P(JobQueueInstances, EveryJobIsPrintedOnceAcrossBothProgramsAndNoneIsLost)
{
    constexpr int kJobs = 500;
    TwoPrograms programs(fSharing);
    ASSERT_TRUE(programs.printersUp);
    PosnetPeer &firstPrinter = programs.firstPrinter;
    PosnetPeer &secondPrinter = programs.secondPrinter;
    RunningService &first = programs.first;
    RunningService &second = programs.second;
    first.start(kSecondInstance);
    second.start(kSecondInstance);

    programs.dropJobs(kJobs);
    ASSERT_TRUE(first.waitUntil([&] { return everyJobSettled(first, kJobs); }, 4 * kLongWaitMs))
        << qPrintable(first.mainLog()) << qPrintable(second.mainLog());
    first.stop();
    second.stop();

    const std::map<QString, int> printed = printedOnBoth(firstPrinter, secondPrinter);
    for (int i = 0; i < kJobs; ++i) {
        SCOPED_TRACE(remoteId(i).toStdString());
        EXPECT_EQ(printed.count(item(i)) ? printed.at(item(i)) : 0, 1);
        EXPECT_EQ(first.document(remoteId(i))["pstatus"], QString::number(ZulDocumentStatus::Done));
    }
    EXPECT_EQ(first.count(QStringLiteral("SELECT count(*) FROM zul_receipts")), kJobs);
    EXPECT_EQ(QDir(fSharing.JobsFolder).entryList(QDir::Files), QStringList());
    const qsizetype firstEnds = receiptFrames(firstPrinter).count(QStringLiteral("trend"));
    const qsizetype secondEnds = receiptFrames(secondPrinter).count(QStringLiteral("trend"));
    std::cout << "printed by the first program: " << firstEnds << ", by the second: " << secondEnds << std::endl;
    EXPECT_GT(firstEnds, 0);
    EXPECT_GT(secondEnds, 0);
}

TEST_P(JobQueueInstances, AKilledProgramsWorkIsMarkedInterruptedNeverTheWorkOfTheOneStillRunning)
{
    constexpr int kJobs = 30;
    TwoPrograms programs(fSharing);
    ASSERT_TRUE(programs.printersUp);
    PosnetPeer &firstPrinter = programs.firstPrinter;
    PosnetPeer &secondPrinter = programs.secondPrinter;
    RunningService &first = programs.first;
    RunningService &second = programs.second;
    auto firstGate = std::make_unique<LineGate>(firstPrinter);
    LineGate secondGate(secondPrinter);

    // Each program holds one document taken, its printer busy with the receipt's line.
    first.start(kSecondInstance);
    programs.dropJobs(kJobs);
    ASSERT_TRUE(firstGate->waitHeld()) << qPrintable(first.mainLog());
    second.start(kSecondInstance);
    ASSERT_TRUE(secondGate.waitHeld()) << qPrintable(second.mainLog());
    ASSERT_TRUE(first.waitUntil([&] { return documentsTaken(first) == 2; }));
    const QString killedItem = receiptFrames(firstPrinter).last().mid(7);
    const QString heldItem = receiptFrames(secondPrinter).last().mid(7);

    // The first is killed and started again while the second still prints its document.
    first.kill();
    firstGate->open();
    firstPrinter.setOnFrame({});
    first.start(kSecondInstance);
    const QString killedId = QStringLiteral("J") + killedItem.mid(5);
    const QString heldId = QStringLiteral("J") + heldItem.mid(5);
    ASSERT_TRUE(first.waitUntil([&] {
        return first.document(killedId)["perrorcode"] == QString::number(ZulDocumentError::Interrupted);
    })) << qPrintable(first.mainLog());
    EXPECT_EQ(first.document(heldId)["pstatus"], QString::number(ZulDocumentStatus::Taken));

    secondGate.open();
    ASSERT_TRUE(first.waitUntil([&] { return everyJobSettled(first, kJobs); }))
        << qPrintable(first.mainLog()) << qPrintable(second.mainLog());
    first.stop();
    second.stop();

    const std::map<QString, int> printed = printedOnBoth(firstPrinter, secondPrinter);
    for (int i = 0; i < kJobs; ++i) {
        SCOPED_TRACE(remoteId(i).toStdString());
        const zultest::Row doc = first.document(remoteId(i));
        const int times = printed.count(item(i)) ? printed.at(item(i)) : 0;
        if (remoteId(i) == killedId) {
            EXPECT_EQ(doc["pstatus"], QString::number(ZulDocumentStatus::Failed));
            EXPECT_EQ(times, 0);
        } else {
            EXPECT_EQ(doc["pstatus"], QString::number(ZulDocumentStatus::Done));
            EXPECT_EQ(times, 1);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Servers, JobQueueInstances, ::testing::Values(TTestServer::SQLite, TTestServer::PostgreSQL),
                         TestServerParamName);

} // namespace
