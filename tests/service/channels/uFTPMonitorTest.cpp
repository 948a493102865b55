#include "service/channels/uFTPMonitor.h"

#include "core/ZulError.h"
#include "tests/ZulTestApplication.h"
#include "service/queue/uZulJobSink.h"
#include "framework/ZulFTP.h"
#include "tests/peers/FtpPeer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace {

[[maybe_unused]] ::testing::Environment *const gApplication =
    ::testing::AddGlobalTestEnvironment(new ZulTestApplication);

QString env(const char *lName)
{
    return qEnvironmentVariable(lName);
}

// One job handed to the sink: its file's name in the local folder, its content, its source.
struct Call
{
    std::string name;
    QByteArray content;
    int source = 0;
    bool operator==(const Call &) const = default;
};

void PrintTo(const Call &c, std::ostream *os)
{
    *os << "{" << c.name << ", " << c.content.constData() << ", " << c.source << "}";
}

// The channel against the FTP test server; the fixture is its job sink and, like the file
// pool, answers each stored command script with a ".out" file beside it.
class FTPMonitor : public ::testing::Test, public IZulJobSink
{
protected:
    void SetUp() override
    {
        if (env("ZUL_TEST_FTP_HOST").isEmpty())
            GTEST_SKIP() << "FTP server not running: start install/net-peers.sh and source its env (ZUL_TEST_FTP_*)";
        ASSERT_TRUE(fData.isValid());
        fFolder = QStringLiteral("ftpch") + QString::number(qHash(QString::fromLatin1(
                      testing::UnitTest::GetInstance()->current_test_info()->name())));
        fRemote = env("ZUL_TEST_FTP_ROOT") + QLatin1Char('/') + fFolder + QLatin1Char('/');
        QDir(fRemote).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(fRemote));
        // The server's user renames and writes in the folder the test made.
        QFile::setPermissions(fRemote, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
        TZulChannelHooks hooks;
        hooks.Log = [this](const QString &l) { fLog.append(l); };
        fMonitor = new TFTPMonitor(nullptr, *this, std::move(hooks), fData.path() + QLatin1Char('/'),
                                   fData.path() + QStringLiteral("/xml/"), true);
        fMonitor->setSettings(env("ZUL_TEST_FTP_HOST"), uint16_t(env("ZUL_TEST_FTP_PORT").toUInt()),
                              env("ZUL_TEST_FTP_USER"), env("ZUL_TEST_FTP_PASSWORD"), fFolder, true);
    }
    void TearDown() override
    {
        EXPECT_TRUE(TZulThread::TerminateAllThread(5000));
        if (!fFolder.isEmpty())
            QDir(fRemote).removeRecursively();
    }

    int32_t TakeJob(const TZulJobFile &lJob, QString &) override
    {
        // The document comes through the import folder; a script's answers go beside the name
        // it was found as, as the queue writes them.
        QFile taken(lJob.FileName);
        EXPECT_TRUE(lJob.FileName.startsWith(fData.path() + QStringLiteral("/xml/import"))) << qPrintable(lJob.FileName);
        fCalls.push_back({QFileInfo(lJob.FoundAs).fileName().toStdString(),
                          taken.open(QIODevice::ReadOnly) ? taken.readAll() : QByteArray("(missing)"), lJob.Source});
        if (fTakeError)
            throw ZulError(QStringLiteral("baza zajęta"));
        if (lJob.FoundAs.endsWith(QStringLiteral(".in")))
            fScripts.append(lJob.FoundAs);
        return 1;
    }
    bool IsStored(const QString &, const QString &) override { return false; }
    void SyncToDisk() override {}
    void RunStoredJobs() override
    {
        ++fPoolRuns;
        for (const QString &script : fScripts) {
            QFile out(script.left(script.size() - 3) + QStringLiteral(".out"));
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write("OK\r\n");
        }
        fScripts.clear();
    }

    void put(const QString &lName, const QByteArray &lContent) const
    {
        QFile f(fRemote + lName);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(lContent);
    }
    QStringList remoteFiles() const { return QDir(fRemote).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name); }
    QByteArray remote(const QString &lName) const
    {
        QFile f(fRemote + lName);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }
    QStringList localFiles() const
    {
        return QDir(fMonitor->LocalFolder()).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir fData;
    QString fFolder;
    QString fRemote;
    TFTPMonitor *fMonitor = nullptr;
    std::vector<Call> fCalls;
    QStringList fScripts;
    bool fTakeError = false;
    int fPoolRuns = 0;
    QStringList fLog;
};

const QByteArray kReceipt = "<root><receipts><receipt/></receipts></root>";
const QByteArray kScript = "PRINTER_INFO\r\nEXECUTE\r\n";

const QString kConnecting = QStringLiteral(" *** FTPFolder: Łączenie do serwera...");
const QString kConnected = QStringLiteral(" *** FTPFolder: Połączono!");
const QString kSent = QStringLiteral("FTP: SendFile! Msg: ");

TEST_F(FTPMonitor, TakesJobFilesInNameOrderMarksThemPrAndSendsTheScriptsAnswers)
{
    put("B.xml", kReceipt);
    put("a.in", kScript);
    put("C.XML", kReceipt);                  // the extension's letter case counts
    put("low.in", "PRINTER_INFO\r\nexecute\r\n");  // not finished: "EXECUTE" in capitals only
    put("note.txt", "other");
    fMonitor->FTPPoll();

    const std::vector<Call> expected{{"a.in", kScript, 5}, {"B.xml", kReceipt, 5}};
    EXPECT_EQ(fCalls, expected);
    EXPECT_EQ(fPoolRuns, 1);
    EXPECT_EQ(remoteFiles(), (QStringList{"B.pr", "C.XML", "a.out", "a.pr", "low.in", "note.txt"}));
    EXPECT_EQ(remote("a.pr"), kScript);
    EXPECT_EQ(remote("a.out"), QByteArray("OK\r\n"));
    EXPECT_EQ(localFiles(), QStringList());
    EXPECT_EQ(fLog, (QStringList{kConnecting, kConnected, kSent}));

    // The unfinished script stays on the server at every poll.
    fLog.clear();
    fMonitor->FTPPoll();
    EXPECT_EQ(fCalls.size(), 2u);
    EXPECT_TRUE(remoteFiles().contains(QStringLiteral("low.in")));
    EXPECT_EQ(fLog, (QStringList{kConnecting, kConnected}));
}

// A job the sink could not store stays on the server as it was and is taken at a later poll.
TEST_F(FTPMonitor, JobIsMarkedTakenOnlyOnceStored)
{
    put("a.xml", kReceipt);
    fTakeError = true;
    fMonitor->FTPPoll();
    EXPECT_EQ(remoteFiles(), QStringList{"a.xml"});
    EXPECT_EQ(fLog, (QStringList{kConnecting, kConnected, "FTP: ParseFile! Msg: baza zajęta"}));

    fTakeError = false;
    fMonitor->FTPPoll();
    EXPECT_EQ(fCalls.size(), 2u);
    EXPECT_EQ(remoteFiles(), QStringList{"a.pr"});
}

// When the mark cannot be set the job is stored once only, and marked at a later poll.
TEST_F(FTPMonitor, JobWhoseMarkFailedIsNotStoredAgain)
{
    put("a.xml", kReceipt);
    ASSERT_TRUE(QDir().mkpath(fRemote + "a.pr/x"));  // the rename cannot replace a folder
    fMonitor->FTPPoll();
    EXPECT_EQ(fCalls.size(), 1u);
    EXPECT_TRUE(remoteFiles().contains(QStringLiteral("a.xml")));

    ASSERT_TRUE(QDir(fRemote + "a.pr").removeRecursively());
    fMonitor->FTPPoll();
    EXPECT_EQ(fCalls.size(), 1u);
    EXPECT_EQ(remoteFiles(), QStringList{"a.pr"});
    EXPECT_EQ(localFiles(), QStringList());

    // The same name sent again with a new job is a new job.
    put("a.xml", "<root><receipts><receipt id=\"2\"/></receipts></root>");
    fMonitor->FTPPoll();
    EXPECT_EQ(fCalls.size(), 2u);
}

// An answer that cannot be sent waits in the local folder and goes at a later poll.
TEST_F(FTPMonitor, AnswerThatCannotBeSentIsSentByALaterPoll)
{
    put("a.in", kScript);
    ASSERT_TRUE(QDir().mkpath(fRemote + "a.out.part/x"));  // the upload cannot replace a folder
    fMonitor->FTPPoll();
    EXPECT_EQ(localFiles(), QStringList{"a.out"});
    EXPECT_FALSE(fLog.contains(kSent));

    ASSERT_TRUE(QDir(fRemote + "a.out.part").removeRecursively());
    fMonitor->FTPPoll();
    EXPECT_EQ(localFiles(), QStringList());
    EXPECT_EQ(remote("a.out"), QByteArray("OK\r\n"));
    EXPECT_EQ(fPoolRuns, 1);
    EXPECT_TRUE(fLog.contains(kSent));
}

TEST_F(FTPMonitor, NoPollWithoutHostOrPort)
{
    put("a.xml", kReceipt);
    for (const auto &[host, port] : {std::pair{env("ZUL_TEST_FTP_HOST"), uint16_t(0)}, std::pair{QString(), uint16_t(21)}}) {
        fMonitor->setSettings(host, port, env("ZUL_TEST_FTP_USER"), env("ZUL_TEST_FTP_PASSWORD"), fFolder, true);
        fMonitor->FTPPoll();
    }
    EXPECT_TRUE(fCalls.empty());
    EXPECT_TRUE(fLog.isEmpty());
}

// A server that cannot be reached is logged without the password, and nothing is taken.
TEST_F(FTPMonitor, ConnectionFailureIsLoggedWithoutThePassword)
{
    fMonitor->setSettings(env("ZUL_TEST_FTP_HOST"), uint16_t(env("ZUL_TEST_FTP_PORT").toUInt()),
                          env("ZUL_TEST_FTP_USER"), QStringLiteral("zły-sekret"), fFolder, true);
    fMonitor->FTPPoll();
    ASSERT_EQ(fLog.size(), 2);
    EXPECT_EQ(fLog[0], kConnecting);
    EXPECT_TRUE(fLog[1].startsWith(QStringLiteral("FTP: Connection fail! Msg: "))) << fLog[1].toStdString();
    EXPECT_FALSE(fLog.join(QString()).contains(QStringLiteral("zły-sekret")));
}

// The channel against a server of the test's own that misbehaves.
class FTPMonitorHostile : public FTPMonitor
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fData.isValid());
        ASSERT_TRUE(fPeer.start());
        TZulChannelHooks hooks;
        hooks.Log = [this](const QString &l) { fLog.append(l); };
        fMonitor = new TFTPMonitor(nullptr, *this, std::move(hooks), fData.path() + QLatin1Char('/'),
                                   fData.path() + QStringLiteral("/xml/"), true);
        fMonitor->setSettings(QStringLiteral("127.0.0.1"), fPeer.port(), QStringLiteral("u"), QStringLiteral("p"), {},
                              true);
    }
    qsizetype loggedTimes(const QString &lLine) const { return fLog.count(lLine); }

    FtpPeer fPeer;
    std::atomic<bool> fPolled{false};
};

// A file larger than a job may be is skipped unfetched, and a name too long for the local disk
// is skipped too; each is logged once however many polls pass, while the job beside them is
// taken.
TEST_F(FTPMonitorHostile, SkipsFilesItCannotTakeAndLogsEachOnce)
{
    FtpPeer::File big;
    big.repeatBytes = ZulMaxJobBytes + 1;
    fPeer.addFile(QStringLiteral("big.xml"), big);
    const QString longName = QString(300, QLatin1Char('n')) + QStringLiteral(".xml");
    fPeer.addFile(longName, {kReceipt});
    fPeer.addFile(QStringLiteral("a.xml"), {kReceipt});
    for (int poll = 0; poll < 3; ++poll)
        fMonitor->FTPPoll();

    EXPECT_EQ(fCalls, (std::vector<Call>{{"a.xml", kReceipt, 5}}));
    EXPECT_FALSE(fPeer.commands().contains(QStringLiteral("RETR big.xml")));
    EXPECT_LE(fPeer.sentBytes(), 4 * kReceipt.size());  // the small files' bytes, nothing of the big one
    EXPECT_EQ(loggedTimes(QStringLiteral("FTP: LoadLinesFromFile! Msg: ") + TZulFTP::kFileTooLarge.arg(ZulMaxJobBytes) +
                          QStringLiteral("/big.xml")),
              1)
        << qPrintable(fLog.join(QLatin1Char('\n')));
    EXPECT_EQ(fLog.filter(longName).size(), 1) << qPrintable(fLog.join(QLatin1Char('\n')));
    EXPECT_EQ(localFiles(), QStringList());
}

// A listing over its bound fails every poll for the same reason: it is logged once while it
// lasts, and once more when it comes back after a listing that worked. With a folder of its own
// the connection reads the listing on its way there and fails with it.
TEST_F(FTPMonitorHostile, LogsAListingOverItsBoundOncePerEpisode)
{
    const auto overBound = [this] {
        fPeer.setListingPadding("-rw-r--r--    1 ftp      ftp      1 Jan 02  2024 pad\r\n",
                                TZulFTP::kMaxListingLines + 10);
    };
    const QString tooLarge = TZulFTP::kListingTooLarge.arg(TZulFTP::kMaxListingBytes).arg(TZulFTP::kMaxListingLines);
    for (const QString &folder : {QString(), QStringLiteral("jobs")}) {
        SCOPED_TRACE(folder.toStdString());
        fLog.clear();
        fCalls.clear();
        fPeer.addFile(QStringLiteral("a.xml"), {kReceipt});
        fMonitor->setSettings(QStringLiteral("127.0.0.1"), fPeer.port(), QStringLiteral("u"), QStringLiteral("p"),
                              folder, true);
        const auto failures = [&] { return fLog.filter(tooLarge).size(); };
        overBound();
        for (int poll = 0; poll < 3; ++poll)
            fMonitor->FTPPoll();
        EXPECT_EQ(failures(), 1) << qPrintable(fLog.join(QLatin1Char('\n')));
        fPeer.setListingPadding({}, 0);
        fMonitor->FTPPoll();
        EXPECT_EQ(fCalls.size(), 1u) << "the listing works again";
        overBound();
        fMonitor->FTPPoll();
        fMonitor->FTPPoll();
        EXPECT_EQ(failures(), 2) << qPrintable(fLog.join(QLatin1Char('\n')));
        fPeer.setListingPadding({}, 0);
        fMonitor->FTPPoll();
    }
}

// Asked to end while a transfer trickles on for ever, the poll gives the transfer up at once.
TEST_F(FTPMonitorHostile, EndingGivesUpATransferInProgress)
{
    FtpPeer::File endless;
    endless.trickle = true;
    fPeer.addFile(QStringLiteral("slow.xml"), endless);
    auto stopper = std::async(std::launch::async, [this] {
        QElapsedTimer clock;
        clock.start();
        while (!fPeer.sendingFile() && clock.elapsed() < 30000)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        fMonitor->Terminate();
        // Far below the trickle's length (for ever) and the answer time-out; then the peer
        // ends the transfer itself, so a poll that does not stop fails the test, not hangs it.
        for (clock.restart(); !fPolled && clock.elapsed() < 8000;)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const bool polled = fPolled;
        if (!polled)
            fPeer.stop();
        return polled;
    });
    fMonitor->FTPPoll();
    fPolled = true;
    EXPECT_TRUE(stopper.get()) << "the poll ended only when the server stopped";
    EXPECT_TRUE(fPeer.commands().contains(QStringLiteral("RETR slow.xml")));
    EXPECT_TRUE(fCalls.empty());
    EXPECT_EQ(localFiles(), QStringList());
}

}  // namespace
