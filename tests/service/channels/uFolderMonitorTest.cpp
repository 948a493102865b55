#include "service/channels/uFolderMonitor.h"

#include "core/ZulError.h"
#include "platform/ZulFileClaim.h"
#include "tests/ZulTestApplication.h"
#include "service/queue/uZulJobSink.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// Workers hand their end notices to the main thread's event loop.
[[maybe_unused]] ::testing::Environment *const gApplication =
    ::testing::AddGlobalTestEnvironment(new ZulTestApplication);

// One job handed to the sink, names relative to the watched folder.
struct Call
{
    std::string fileName;
    std::string foundAs;
    std::string printer;
    int source = 0;
    bool operator==(const Call &) const = default;
};

void PrintTo(const Call &c, std::ostream *os)
{
    *os << "{" << c.fileName << ", " << c.foundAs << ", " << c.printer << ", " << c.source << "}";
}

// The fixture is the channel's job sink: it records what the channel hands on.
class FolderMonitor : public ::testing::Test, public IZulJobSink
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fDir.isValid());
        ASSERT_EQ(TZulThread::ThreadCount(), 0);
    }
    void TearDown() override { EXPECT_TRUE(TZulThread::TerminateAllThread(5000)); }

    int32_t TakeJob(const TZulJobFile &lJob, QString &) override
    {
        std::lock_guard lock(fMutex);
        fCalls.push_back({rel(lJob.FileName), rel(lJob.FoundAs), lJob.PrinterName.toStdString(), lJob.Source});
        fParseThreads.push_back(QThread::currentThread());
        QFile taken(lJob.FileName);
        fContents.push_back(taken.open(QIODevice::ReadOnly) ? taken.readAll() : QByteArray("(missing)"));
        if (fParseError)
            throw ZulError(QStringLiteral("zły plik"));
        return fAnswer;
    }
    std::vector<TZulJobTaken> TakeJobs(const std::vector<TZulJobFile> &lJobs) override
    {
        {
            std::lock_guard lock(fMutex);
            fHandOns.push_back(lJobs.size());
        }
        return IZulJobSink::TakeJobs(lJobs);
    }
    bool IsStored(const QString &lFileName, const QString &lFoundAs) override
    {
        return fStored.contains(QString::fromStdString(rel(lFoundAs))) && QFileInfo::exists(lFileName);
    }
    void SyncToDisk() override
    {
        std::lock_guard lock(fMutex);
        fSyncs.push_back(QDir(fDir.path()).entryList({"*.pr"}, QDir::Files, QDir::Name));
        if (fSyncError)
            throw ZulError(QStringLiteral("dysk pełny"));
    }
    void RunStoredJobs() override
    {
        std::lock_guard lock(fMutex);
        ++fPoolRuns;
        if (fPoolError)
            throw ZulError(QStringLiteral("pula zajęta"));
    }

    // A suspended channel on fDir (or lFolder) that hands its jobs to this fixture and
    // whose hooks record into it.
    TFolderMonitor *monitor(const QString &lFolder = {})
    {
        TZulChannelHooks hooks;
        hooks.PrinterNames = [this] { return fPrinters; };
        hooks.FilterFiles = fFilter;
        hooks.Log = [this](const QString &l) {
            std::lock_guard lock(fMutex);
            fLog.append(l);
        };
        auto *m = new TFolderMonitor(nullptr, *this, std::move(hooks), true);
        m->setFolder(lFolder.isEmpty() ? fDir.path() : lFolder);
        return m;
    }

    void write(const QString &lName, const QByteArray &lContent)
    {
        const QString path = fDir.filePath(lName);
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lContent);
    }
    bool exists(const QString &lName) const { return QFileInfo::exists(fDir.filePath(lName)); }
    std::string rel(const QString &lPath) const { return QDir(fDir.path()).relativeFilePath(lPath).toStdString(); }
    std::vector<Call> calls()
    {
        std::lock_guard lock(fMutex);
        return fCalls;
    }

    QTemporaryDir fDir;
    QStringList fPrinters;
    std::function<bool(const QString &, QString &)> fFilter;
    bool fParseError = false;
    int fAnswer = 1;        // the sink's answer: a stored row
    QStringList fStored;    // found names the sink reports as stored
    std::vector<QByteArray> fContents;  // what each handed-on file held
    bool fPoolError = false;
    bool fSyncError = false;
    std::vector<QStringList> fSyncs;  // the ".pr" files present at each flush
    std::mutex fMutex;
    std::vector<Call> fCalls;
    std::vector<size_t> fHandOns;  // the number of jobs handed on together, at each hand-on
    std::vector<QThread *> fParseThreads;
    int fPoolRuns = 0;
    QStringList fLog;
};

const QByteArray kReceipt = "<root><receipts><receipt/></receipts></root>";
const QByteArray kScript = "PRINTER_INFO\r\nEXECUTE\r\n";

TEST_F(FolderMonitor, TakesJobFilesInNameOrderAsPrFilesAndDeletesThemOnceStored)
{
    write("B.xml", kReceipt);
    write("a.in", kScript);
    write("A.XML", kReceipt);
    monitor()->FolderPoll();

    const std::vector<Call> expected{
        {"a.pr", "a.in", "", 4}, {"A.pr", "A.XML", "", 4}, {"B.pr", "B.xml", "", 4}};
    EXPECT_EQ(calls(), expected);
    // Handed on together: the sink may store the poll's jobs in one commit.
    EXPECT_EQ(fHandOns, std::vector<size_t>{3});
    EXPECT_EQ(fContents, (std::vector<QByteArray>{kScript, kReceipt, kReceipt}));
    for (const char *gone : {"a.in", "A.XML", "B.xml", "a.pr", "A.pr", "B.pr"})
        EXPECT_FALSE(exists(gone)) << gone;
    EXPECT_EQ(fPoolRuns, 1);
}

// A power cut after the delete must not lose a job the database had not yet written out.
TEST_F(FolderMonitor, TakenFilesAreLetGoOnlyAfterTheirJobsAreOnTheDisk)
{
    write("a.xml", kReceipt);
    write("b.xml", kReceipt);
    fSyncError = true;
    TFolderMonitor *m = monitor();
    m->FolderPoll();
    EXPECT_EQ(fSyncs, (std::vector<QStringList>{{"a.pr", "b.pr"}}));
    EXPECT_TRUE(exists("a.pr") && exists("b.pr"));
    EXPECT_EQ(fLog, (QStringList{" *** MonitorFolder (Error 0x04): dysk pełny"}));

    // The next poll settles them again: both were stored.
    fSyncError = false;
    fStored = {"a.xml", "b.xml"};
    m->FolderPoll();
    EXPECT_EQ(calls().size(), 2u);
    EXPECT_EQ(fSyncs.size(), 2u);
    EXPECT_FALSE(exists("a.pr") || exists("b.pr"));
}

TEST_F(FolderMonitor, RefusedJobIsLeftAsErrFileAndNothingIsDeletedWhenTheIntakeHadNothingToStore)
{
    write("bad.xml", "<other/>");
    write("bad.err", "an older refusal");
    fAnswer = -4;
    TFolderMonitor *m = monitor();
    m->FolderPoll();
    EXPECT_FALSE(exists("bad.pr"));
    QFile refused(fDir.filePath("bad.err"));
    ASSERT_TRUE(refused.open(QIODevice::ReadOnly));
    EXPECT_EQ(refused.readAll(), QByteArray("<other/>"));

    fAnswer = 0;  // nothing to print in it: the job is done with
    write("empty.xml", kReceipt);
    m->FolderPoll();
    EXPECT_FALSE(exists("empty.pr"));
    EXPECT_FALSE(exists("empty.err"));
}

TEST_F(FolderMonitor, TakesOnlyFilesWhoseContentAndNameMakeThemJobs)
{
    struct Case
    {
        const char *name;
        QByteArray content;
        bool taken;
        bool settled = false;  // last changed an hour ago, else being written (an hour ahead)
    };
    const Case cases[] = {
        {"s1.in", "print\nexecute\n", true},        // any letter case
        {"s2.in", "PRINTER_INFO\nEXEC UTE\n", false},
        {"s4.in", "PRINTER_INFO\nEXEC UTE\n", false, true},  // a script is whole only with its end
        {"s3.in", "", false},
        {"x1.xml", "<a/>", true},
        {"x2.xml", "<a", false},
        {"x3.xml", "a>", false},
        {"x5.XmL", kReceipt, true},                 // mask in any case
        // Left as they are, they never become documents: the intake refuses them.
        {"x6.xml", "not xml at all", true, true},
        {"x7.xml", "", true, true},
        {"x8.xml", "not xml at all", false},
        {"t1.txt", "EXECUTE <a/>", false},          // no job extension
        {"t2.xml.bak", kReceipt, false},
        {"big.in", QByteArray(ZulMaxJobBytes + 1, ' '), true},  // unread: the intake refuses it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(c.name);
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.content);
        ASSERT_TRUE(f.flush());
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(c.settled ? -3600 : 3600),
                                  QFileDevice::FileModificationTime));
        f.close();
        const size_t before = calls().size();
        monitor(dir.path())->FolderPoll();
        EXPECT_EQ(calls().size() - before, c.taken ? 1u : 0u);
        EXPECT_EQ(QFileInfo::exists(path), !c.taken);
    }
}

// The first twin's ".pr" file is let go only after the poll, so the second waits for the next.
TEST_F(FolderMonitor, TwinsSharingTheirPrNameAreTakenAtTwoPolls)
{
    write("x.xml", kReceipt);
    write("x.in", kScript);
    TFolderMonitor *m = monitor();
    m->FolderPoll();
    EXPECT_EQ(calls(), (std::vector<Call>{{"x.pr", "x.in", "", 4}}));
    EXPECT_TRUE(exists("x.xml"));
    m->FolderPoll();
    EXPECT_EQ(calls(), (std::vector<Call>{{"x.pr", "x.in", "", 4}, {"x.pr", "x.xml", "", 4}}));
    EXPECT_EQ(fContents, (std::vector<QByteArray>{kScript, kReceipt}));
}

TEST_F(FolderMonitor, FileBlockedByAFolderNamedLikeItsTwinIsNotHandedOn)
{
    write("y.xml", kReceipt);
    ASSERT_TRUE(QDir(fDir.path()).mkdir("y.pr"));
    monitor()->FolderPoll();
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(exists("y.xml"));
    EXPECT_EQ(fPoolRuns, 1);
}

TEST_F(FolderMonitor, SenderReusingANameIsServedAgain)
{
    TFolderMonitor *m = monitor();
    write("job.xml", kReceipt);
    m->FolderPoll();
    write("job.xml", "<second/>");
    m->FolderPoll();
    EXPECT_EQ(fContents, (std::vector<QByteArray>{kReceipt, "<second/>"}));
    EXPECT_FALSE(exists("job.xml"));
}

TEST_F(FolderMonitor, FirstPollSettlesPrFilesAKilledRunLeftBehind)
{
    write("s.pr", kReceipt);               // stored before the kill
    write("u.pr", "<root/>");              // taken, not stored
    write("v.pr", kScript);
    write("w.pr", kReceipt);               // and the sender has used the name again
    write("w.xml", "<again/>");
    fStored = {"s.xml"};
    TFolderMonitor *m = monitor();
    m->FolderPoll();
    const std::vector<Call> expected{{"u.pr", "u.xml", "", 4},
                                     {"v.pr", "v.in", "", 4},
                                     {"w-1.pr", "w-1.xml", "", 4},
                                     {"w.pr", "w.xml", "", 4}};
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(fContents, (std::vector<QByteArray>{"<root/>", kScript, kReceipt, "<again/>"}));
    EXPECT_FALSE(exists("s.pr"));

    // Later polls leave a ".pr" file alone: it belongs to an intake in progress.
    write("later.pr", kReceipt);
    m->FolderPoll();
    EXPECT_EQ(calls().size(), 4u);
    EXPECT_TRUE(exists("later.pr"));
}

// Two programs watching one folder: a file the other holds, found or taken, is its own.
TEST_F(FolderMonitor, FilesAnotherRunningProgramHoldsAreNeitherTakenNorSettled)
{
    write("held.xml", kReceipt);
    write("held.pr", kReceipt);  // the other's intake in progress
    write("left.pr", kReceipt);  // a killed run's leftover
    write("free.xml", kReceipt);
    const ZulFileClaim heldFound(fDir.filePath(QStringLiteral("held.xml")));
    const ZulFileClaim heldTaken(fDir.filePath(QStringLiteral("held.pr")));
    ASSERT_TRUE(heldFound.Held() && heldTaken.Held());

    monitor()->FolderPoll();

    const std::vector<Call> expected{{"free.pr", "free.xml", "", 4}, {"left.pr", "left.xml", "", 4}};
    EXPECT_EQ(calls(), expected);
    EXPECT_TRUE(exists("held.xml"));
    EXPECT_TRUE(exists("held.pr"));
}

TEST_F(FolderMonitor, NamesDifferingOnlyInCaseAreBothTaken)
{
    write("c.xml", kReceipt);
    write("C.xml", kReceipt);
    TFolderMonitor *m = monitor();
    m->FolderPoll();  // c.pr and C.pr are two names here
    EXPECT_EQ(calls(), (std::vector<Call>{{"C.pr", "C.xml", "", 4}, {"c.pr", "c.xml", "", 4}}));
}

TEST_F(FolderMonitor, SubfoldersNamedAfterPrintersRouteTheirFilesToThatPrinter)
{
    fPrinters = {"FP1", "FP2", "FP3"};
    write("FP3/b.xml", kReceipt);
    write("FP1/a.in", kScript);
    write("Other/c.xml", kReceipt);  // named after no printer
    write("r.xml", kReceipt);
    monitor()->FolderPoll();

    const std::vector<Call> expected{
        {"r.pr", "r.xml", "", 4}, {"FP1/a.pr", "FP1/a.in", "FP1", 4}, {"FP3/b.pr", "FP3/b.xml", "FP3", 4}};
    EXPECT_EQ(calls(), expected);
    EXPECT_TRUE(exists("Other/c.xml"));
    EXPECT_EQ(fPoolRuns, 3);
}

TEST_F(FolderMonitor, RunsThePoolForEveryFolderThatHadFilesEvenWhenNoneWasTaken)
{
    fPrinters = {"FP1"};
    write("skip.in", "nothing to run");
    QDir(fDir.path()).mkdir("FP1");
    monitor()->FolderPoll();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(fPoolRuns, 1);

    fPoolRuns = 0;
    monitor(fDir.filePath("missing"))->FolderPoll();
    EXPECT_EQ(fPoolRuns, 0);
}

TEST_F(FolderMonitor, WatchedFolderWithAHashInItsPathIsReadAsAFolder)
{
    write("jobs#1/h.xml", kReceipt);
    monitor(fDir.filePath("jobs#1"))->FolderPoll();
    EXPECT_EQ(calls(), (std::vector<Call>{{"jobs#1/h.pr", "jobs#1/h.xml", "", 4}}));
}

TEST_F(FolderMonitor, LogsErrorsOfTheIntakeAndThePoolAndGoesOn)
{
    fParseError = true;
    fPoolError = true;
    write("a.xml", kReceipt);
    write("b.xml", kReceipt);
    monitor()->FolderPoll();
    EXPECT_EQ(calls().size(), 2u);
    // Not stored: back under its own name for the next poll.
    EXPECT_TRUE(exists("a.xml"));
    EXPECT_FALSE(exists("a.pr"));
    EXPECT_EQ(fLog, (QStringList{" *** MonitorFolder (Error 0x04): zły plik",
                                 " *** MonitorFolder (Error 0x04): zły plik",
                                 " *** MonitorFolder (Error 0x03): pula zajęta"}));
}

TEST_F(FolderMonitor, FilterNamesAreSortedInAndTakenByTheirTextLength)
{
    write("b.xml", kReceipt);
    write("a.txt", "123456");
    write("c.txt", " 12345 ");
    const QString folder = fDir.path();
    fFilter = [folder](const QString &lFolder, QString &lAnswer) {
        EXPECT_EQ(lFolder, folder);
        lAnswer = "\r\n" + folder + "/c.txt\r\n" + folder + "/a.txt\r\n" + folder + "/b.xml";
        return true;
    };
    monitor()->FolderPoll();
    // A blank answer line does not end the poll; b.xml comes once.
    EXPECT_EQ(calls(), (std::vector<Call>{{"a.pr", "a.txt", "", 4}, {"b.pr", "b.xml", "", 4}}));
    EXPECT_TRUE(exists("c.txt"));
}

TEST_F(FolderMonitor, LogsSwitchingOnAndOffOnlyWhenTheValueChanges)
{
    TFolderMonitor *m = monitor();
    m->setEnabled(false);
    m->setEnabled(true);
    m->setEnabled(true);
    EXPECT_TRUE(m->Enabled());
    EXPECT_EQ(fLog, QStringList{" *** MonitorFolder: Enabled"});
    m->setEnabled(false);  // not running: nothing to report
    EXPECT_FALSE(m->Enabled());
    EXPECT_EQ(fLog, QStringList{" *** MonitorFolder: Enabled"});
}

TEST_F(FolderMonitor, RunningChannelPollsOnItsOwnThreadAndReportsBeingSwitchedOff)
{
    write("t.xml", kReceipt);
    TFolderMonitor *m = monitor();
    EXPECT_EQ(m->Name(), QStringLiteral("FolderMonitor"));
    m->setTickPeriod(1);
    m->setInterval(1);
    m->setEnabled(true);
    m->start();
    QElapsedTimer timer;
    timer.start();
    while (calls().empty() && timer.elapsed() < 5000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_EQ(calls(), (std::vector<Call>{{"t.pr", "t.xml", "", 4}}));
    {
        std::lock_guard lock(fMutex);
        EXPECT_NE(fParseThreads.front(), QThread::currentThread());
    }
    m->setEnabled(false);
    std::lock_guard lock(fMutex);
    EXPECT_EQ(fLog, (QStringList{" *** MonitorFolder: Enabled", " *** MonitorFolder: Disabled"}));
}

}  // namespace
