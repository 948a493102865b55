// TZulFTP against the FTP (plain and explicit TLS) and SFTP servers of install/net-peers.sh,
// and its listing reader on written-out lines.
#include "framework/ZulFTP.h"

#include "core/ZulError.h"
#include "tests/peers/FtpPeer.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <mutex>
#include <ostream>

namespace {

// ---- Listing lines -------------------------------------------------------------------

struct ListCase
{
    const char *line;
    bool entry;
    const char *name;
    bool isdir;
    int32_t size;
    const char *dt;  // yyyy-MM-dd hh:mm:ss
};

TEST(ZulFTPListLine, ReadsUnixAndFactListLines)
{
    // Today is 2026-03-10: a time-stamped entry of a later month is last year's.
    const QDate today(2026, 3, 10);
    const ListCase cases[] = {
        {"-rw-r--r--    1 1001     1001          123 Dec 13 03:48 a.txt", true, "a.txt", false, 123, "2025-12-13 03:48:00"},
        {"-rw-r--r--    1 1001     1001            7 Feb  5 10:01 b.txt", true, "b.txt", false, 7, "2026-02-05 10:01:00"},
        {"drwxr-xr-x    2 ftp      ftp          4096 Jan 02  2024 in box", true, "in box", true, 4096, "2024-01-02 00:00:00"},
        {"-rw-r--r--    1 ftp      ftp           big Jan 02  2024 odd", true, "odd", false, 0, "2024-01-02 00:00:00"},
        {"-rw-r--r--    1 ftp      ftp          4096 Jan 02 2024", false, "", false, 0, ""},
        {"type=dir;modify=20240131235958;size=0; incoming", true, "incoming", true, 0, "2024-01-31 23:59:58"},
        {"type=file;size=42;modify=20240101000000;unix.mode=0644; r.xml", true, "r.xml", false, 42, "2024-01-01 00:00:00"},
        {"type=file;size=42;", false, "", false, 0, ""},
    };
    for (const ListCase &c : cases) {
        SCOPED_TRACE(c.line);
        TFileInfo info;
        ASSERT_EQ(ZulFTPParseListLine(QString::fromUtf8(c.line), today, info), c.entry);
        if (!c.entry)
            continue;
        EXPECT_EQ(info.name.toStdString(), c.name);
        EXPECT_EQ(info.isdir, c.isdir);
        EXPECT_EQ(info.size, c.size);
        EXPECT_EQ(DateTimeToQDateTime(info.dt).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdString(), c.dt);
    }
}

TEST(ZulFTPListLine, KeepsOwnerGroupAndPermissions)
{
    TFileInfo info;
    ASSERT_TRUE(ZulFTPParseListLine(QStringLiteral("-rw-r----- 1 anna sklep 10 Mar 01 2020 f"), QDate(2026, 1, 1), info));
    EXPECT_EQ(info.permission, QStringLiteral("-rw-r-----"));
    EXPECT_EQ(info.owner, QStringLiteral("anna"));
    EXPECT_EQ(info.group, QStringLiteral("sklep"));
    EXPECT_EQ(info.month, QStringLiteral("03"));
}

// ---- Failures without a server ---------------------------------------------------------

TEST(ZulFTP, RefusesAnUnknownProtocol)
{
    TZulFTP ftp;
    try {
        ftp.Connect(QStringLiteral("gopher"), QStringLiteral("127.0.0.1"), 70, {}, {}, {}, true);
        FAIL() << "connected";
    } catch (const ZulError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Nierozpoznany protokół!"));
    }
    EXPECT_FALSE(ftp.Connected());
}

// A server that takes the connection and never says a word: the greeting's wait ends
// after the time-out instead of hanging the channel.
TEST(ZulFTP, GivesUpOnASilentServer)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    TZulFTP ftp;
    ftp.TimeoutMs = 1000;
    for (const char *protocol : {"ftp", "sftp"}) {
        SCOPED_TRACE(protocol);
        EXPECT_THROW(ftp.Connect(QString::fromLatin1(protocol), QStringLiteral("127.0.0.1"), silent.serverPort(),
                                 QStringLiteral("u"), QStringLiteral("p"), {}, true),
                     ZulError);
        EXPECT_FALSE(ftp.Connected());
    }
}

// ---- Against a server that misbehaves ------------------------------------------------------

class ZulFTPHostilePeer : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fTemp.isValid());
        ASSERT_TRUE(fPeer.start());
        fFtp.TimeoutMs = 10000;
    }
    void connect()
    {
        ASSERT_TRUE(fFtp.Connect(QStringLiteral("ftp"), QStringLiteral("127.0.0.1"), fPeer.port(), QStringLiteral("u"),
                                 QStringLiteral("p"), {}, true));
    }
    QString local(const QString &lName) const { return fTemp.filePath(lName); }
    // GetFile's error, empty when it succeeded.
    QString fetchError(const QString &lName)
    {
        try {
            fFtp.GetFile(lName, local(lName));
            return {};
        } catch (const ZulError &e) {
            return e.message();
        }
    }

    QTemporaryDir fTemp;
    FtpPeer fPeer;
    TZulFTP fFtp;
};

// A listing past its bound in bytes (long lines) or in lines (short ones) fails with the
// bound's text instead of filling the memory; the connection still serves.
TEST_F(ZulFTPHostilePeer, RefusesAFolderListingPastItsBounds)
{
    struct Case
    {
        const char *what;
        int64_t lineBytes;
        int64_t lines;
    };
    const Case cases[] = {
        {"bytes", 1000, TZulFTP::kMaxListingBytes / 1000 + 100},
        {"lines", 60, TZulFTP::kMaxListingLines + 100},
    };
    fPeer.addFile(QStringLiteral("a.xml"), {"<root/>"});
    connect();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray line = "-rw-r--r--    1 ftp      ftp      1 Jan 02  2024 pad";
        line += QByteArray(c.lineBytes - line.size() - 2, 'p') + "\r\n";
        fPeer.setListingPadding(line, c.lines);
        QStringList names;
        EXPECT_FALSE(fFtp.ListFiles(&names));
        EXPECT_TRUE(names.isEmpty());
        EXPECT_TRUE(fFtp.LastError().startsWith(TZulFTP::kListingTooLarge.arg(TZulFTP::kMaxListingBytes)
                                                    .arg(TZulFTP::kMaxListingLines)))
            << qPrintable(fFtp.LastError());
    }
    fPeer.setListingPadding({}, 0);
    QStringList names;
    ASSERT_TRUE(fFtp.ListFiles(&names)) << qPrintable(fFtp.LastError());
    EXPECT_EQ(names, QStringList{QStringLiteral("a.xml")});
}

// A file the server announces larger than the bound is not fetched at all; one whose size
// the server does not tell is given up at the bound, and one it announces smaller than it is
// is taken no further than announced. None leaves a local file.
TEST_F(ZulFTPHostilePeer, FetchesNoFileLargerThanItsBound)
{
    fFtp.MaxFileBytes = 64 * 1024;
    const QString tooLarge = TZulFTP::kFileTooLarge.arg(fFtp.MaxFileBytes);
    FtpPeer::File big;
    big.repeatBytes = int64_t(64) << 20;
    fPeer.addFile(QStringLiteral("big.xml"), big);
    FtpPeer::File hidden = big;
    hidden.hideSize = true;
    fPeer.addFile(QStringLiteral("hidden.xml"), hidden);
    FtpPeer::File lying = big;
    lying.announced = 10;
    fPeer.addFile(QStringLiteral("liar.xml"), lying);
    fPeer.addFile(QStringLiteral("small.xml"), {QByteArray(fFtp.MaxFileBytes, 's')});
    connect();

    EXPECT_EQ(fetchError(QStringLiteral("big.xml")), tooLarge + QStringLiteral("/big.xml"));
    EXPECT_TRUE(fPeer.commands().contains(QStringLiteral("SIZE big.xml")));
    EXPECT_FALSE(fPeer.commands().contains(QStringLiteral("RETR big.xml")));
    EXPECT_EQ(fPeer.sentBytes(), 0);

    EXPECT_EQ(fetchError(QStringLiteral("hidden.xml")), tooLarge + QStringLiteral("/hidden.xml"));
    EXPECT_FALSE(fetchError(QStringLiteral("liar.xml")).isEmpty());
    // What the sockets hold between the two sides is far below the file.
    EXPECT_LT(fPeer.sentBytes(), big.repeatBytes);
    EXPECT_EQ(QDir(fTemp.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

    // A file of the bound's size is fetched whole.
    EXPECT_EQ(fetchError(QStringLiteral("small.xml")), QString());
    EXPECT_EQ(QFileInfo(local(QStringLiteral("small.xml"))).size(), fFtp.MaxFileBytes);
}

// A transfer that trickles for ever (never slow enough for the stall time-out) is given up
// as soon as the client is asked to stop.
TEST_F(ZulFTPHostilePeer, StoppingGivesUpATransferInProgress)
{
    FtpPeer::File endless;
    endless.trickle = true;
    fPeer.addFile(QStringLiteral("slow.xml"), endless);
    connect();
    std::atomic<bool> stop{false};
    fFtp.Stopping = [&stop] { return stop.load(); };
    auto fetch = std::async(std::launch::async, [this] { return fetchError(QStringLiteral("slow.xml")); });
    QElapsedTimer clock;
    clock.start();
    while (!fPeer.sendingFile() && clock.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fPeer.sendingFile());
    stop = true;
    // Far below the trickle's length (for ever) and the stall time-out; the peer is stopped
    // after it, so a client that does not stop fails the test rather than hanging it.
    const bool ended = fetch.wait_for(std::chrono::seconds(8)) == std::future_status::ready;
    if (!ended)
        fPeer.stop();
    EXPECT_TRUE(ended);
    EXPECT_FALSE(fetch.get().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(local(QStringLiteral("slow.xml"))));
}

// ---- Against the servers ---------------------------------------------------------------

struct Peer
{
    const char *label;
    const char *protocol;
    const char *prefix;  // of the environment variables
    bool withKey;
    bool passive = true;
};

void PrintTo(const Peer &lPeer, std::ostream *lOut)
{
    *lOut << lPeer.label;
}

// Every log line of the test, to look for secrets in.
QStringList gLog;
std::mutex gLogLock;
void keepLog(QtMsgType, const QMessageLogContext &, const QString &lText)
{
    std::lock_guard lock(gLogLock);
    gLog.append(lText);
}

class ZulFTPServer : public testing::TestWithParam<Peer>
{
protected:
    void SetUp() override
    {
        {
            std::lock_guard lock(gLogLock);
            gLog.clear();
        }
        fPrevious = qInstallMessageHandler(keepLog);
        const QString prefix = QString::fromLatin1(GetParam().prefix);
        auto env = [&prefix](const char *lName) { return qEnvironmentVariable(qPrintable(prefix + QLatin1String(lName))); };
        fHost = env("_HOST");
        fPort = uint16_t(env("_PORT").toUInt());
        fUser = env("_USER");
        fPassword = env("_PASSWORD");
        if (fHost.isEmpty() || fPort == 0 || fUser.isEmpty())
            GTEST_SKIP() << "file servers not running: start install/net-peers.sh and source its env (" << qPrintable(prefix)
                         << "_HOST, _PORT, _USER, _PASSWORD, ...)";
        const bool sftp = QLatin1String(GetParam().protocol) == QLatin1String("sftp");
        fRoot = sftp ? env("_HOME") : env("_ROOT");
        fCa = env("_CA");
        fKey = env("_KEY");
        fHostKey = env("_HOST_KEY");
        ASSERT_TRUE(fTemp.isValid());
        fFolder = QStringLiteral("t") + QString::number(qHash(QString::fromLatin1(
                      testing::UnitTest::GetInstance()->current_test_info()->name())));
        QDir(fRoot + QLatin1Char('/') + fFolder).removeRecursively();
        fFtp.DataFTP = fTemp.path();
        fFtp.CAFile = fCa;
        fFtp.TimeoutMs = 10000;
    }
    void TearDown() override
    {
        qInstallMessageHandler(fPrevious);
        fFtp.Disconnect();
        if (!fRoot.isEmpty() && !fFolder.isEmpty())
            QDir(fRoot + QLatin1Char('/') + fFolder).removeRecursively();
    }

    // Connects into lFolder with the password, or with the key for a key peer.
    void connect(const QString &lFolder)
    {
        if (GetParam().withKey)
            fFtp.KeyFile = fKey;
        const QString password = GetParam().withKey ? QString() : fPassword;
        ASSERT_TRUE(fFtp.Connect(QString::fromLatin1(GetParam().protocol), fHost, fPort, fUser, password, lFolder,
                                 GetParam().passive));
        ASSERT_TRUE(fFtp.Connected());
    }
    QString local(const QString &lName) const { return fTemp.filePath(lName); }
    QString onServer(const QString &lPath) const { return fRoot + QLatin1Char('/') + lPath; }
    static QByteArray read(const QString &lFile)
    {
        QFile file(lFile);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    static void write(const QString &lFile, const QByteArray &lBytes)
    {
        QFile file(lFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lBytes);
    }

    QString fHost, fUser, fPassword, fRoot, fCa, fKey, fHostKey, fFolder;
    uint16_t fPort = 0;
    QTemporaryDir fTemp;
    TZulFTP fFtp;
    QtMessageHandler fPrevious = nullptr;
};

// The folder is given with a backslash between its levels and a trailing slash: both
// levels are made, and the client stands in the lower one.
TEST_P(ZulFTPServer, ConnectMakesAndEntersTheStartFolder)
{
    connect(fFolder + QStringLiteral("\\in/"));
    EXPECT_TRUE(QFileInfo(onServer(fFolder + QStringLiteral("/in"))).isDir());
    EXPECT_TRUE(fFtp.CurrentDir().endsWith(QLatin1Char('/') + fFolder + QStringLiteral("/in")))
        << qPrintable(fFtp.CurrentDir());
    // Connecting again to the same server and user keeps the connection and changes folder.
    connect(fFolder);
    EXPECT_TRUE(fFtp.CurrentDir().endsWith(QLatin1Char('/') + fFolder)) << qPrintable(fFtp.CurrentDir());
}

TEST_P(ZulFTPServer, MovesFilesBothWaysAndListsThem)
{
    connect(fFolder);
    const QByteArray bytes("Paragon \xc5\xbc\xc3\xb3\xc5\x82ty\r\n\x00\x01\xff", 21);
    write(local(QStringLiteral("up.bin")), bytes);
    ASSERT_TRUE(fFtp.SendFile(local(QStringLiteral("up.bin")), QStringLiteral("out/r1.bin")) == false)
        << "sent into a folder that does not exist";
    ASSERT_EQ(fFtp.CreateFolder(QStringLiteral("out")), 0);
    QStringList notices;
    fFtp.OnStateEvent = [&notices](TZulFTP *, const QString &lCmd, const QString &, int64_t lMax, int64_t lMoved) {
        notices.append(lCmd + QLatin1Char(' ') + QString::number(lMax) + QLatin1Char(' ') + QString::number(lMoved));
    };
    ASSERT_TRUE(fFtp.SendFile(local(QStringLiteral("up.bin")), QStringLiteral("out/r1.bin")));
    EXPECT_EQ(read(onServer(fFolder + QStringLiteral("/out/r1.bin"))), bytes);
    EXPECT_EQ(notices.value(0), QStringLiteral("begin 21 0"));
    EXPECT_TRUE(notices.contains(QStringLiteral("work 21 21"))) << qPrintable(notices.join(QLatin1Char('|')));
    EXPECT_EQ(notices.value(notices.size() - 1), QStringLiteral("end 0 0"));
    fFtp.OnStateEvent = nullptr;

    write(onServer(fFolder + QStringLiteral("/top.txt")), "top");
    QStringList names;
    ASSERT_TRUE(fFtp.ListFiles(&names));
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("out"), QStringLiteral("top.txt")}));
    EXPECT_TRUE(fFtp.FileExists(QStringLiteral("out/r1.bin")));
    EXPECT_FALSE(fFtp.DirectoryExists(QStringLiteral("out/r1.bin")));
    EXPECT_TRUE(fFtp.DirectoryExists(QStringLiteral("out")));
    EXPECT_FALSE(fFtp.FileExists(QStringLiteral("out/none.bin")));

    ASSERT_EQ(fFtp.GetFile(QStringLiteral("out/r1.bin"), local(QStringLiteral("down.bin"))), 0);
    EXPECT_EQ(read(local(QStringLiteral("down.bin"))), bytes);
}

TEST_P(ZulFTPServer, RenamesAndDeletesFilesAndFolders)
{
    connect(fFolder);
    ASSERT_EQ(fFtp.ForceDirectories(QStringLiteral("a/old")), 0);
    ASSERT_TRUE(fFtp.SaveLinesToFile(QStringLiteral("a/f1.txt"), {QStringLiteral("1")}));

    EXPECT_TRUE(fFtp.RenameFile(QStringLiteral("a/f1.txt"), QStringLiteral("a/f2.txt")));
    EXPECT_EQ(fFtp.RenameDirectory(QStringLiteral("a/old"), QStringLiteral("x/new")), 0);
    EXPECT_EQ(read(onServer(fFolder + QStringLiteral("/a/f2.txt"))), "\xef\xbb\xbf" "1\r\n");
    EXPECT_TRUE(QFileInfo(onServer(fFolder + QStringLiteral("/a/new"))).isDir());

    EXPECT_EQ(fFtp.DeleteFile(QStringLiteral("a/f2.txt")), 0);
    EXPECT_EQ(fFtp.DeleteDir(QStringLiteral("a/new")), 0);
    EXPECT_FALSE(QFileInfo::exists(onServer(fFolder + QStringLiteral("/a/f2.txt"))));
    EXPECT_FALSE(QFileInfo::exists(onServer(fFolder + QStringLiteral("/a/new"))));
    EXPECT_THROW(fFtp.DeleteFile(QStringLiteral("a/f2.txt")), ZulError);
    // The current folder is where it was after operations on paths in other folders.
    EXPECT_TRUE(fFtp.CurrentDir().endsWith(QLatin1Char('/') + fFolder));
}

TEST_P(ZulFTPServer, ChangesFoldersAndMakesPaths)
{
    connect(fFolder);
    EXPECT_EQ(fFtp.ForceDirectories(QStringLiteral("p/q/r")), 0);
    EXPECT_TRUE(QFileInfo(onServer(fFolder + QStringLiteral("/p/q/r"))).isDir());
    EXPECT_EQ(fFtp.ForceDirectories(QStringLiteral("p/q/r")), 0) << "an existing path is no error";
    const QString start = fFtp.CurrentDir();
    fFtp.ChangeDir(QStringLiteral("p/q"));
    EXPECT_EQ(fFtp.CurrentDir(), start + QStringLiteral("/p/q"));
    fFtp.ChangeDirUp();
    EXPECT_EQ(fFtp.CurrentDir(), start + QStringLiteral("/p"));
    EXPECT_EQ(fFtp.Noop(), 0);
}

// A failed download never leaves a partial file: the local file keeps what it held.
TEST_P(ZulFTPServer, AFailedDownloadLeavesTheLocalFileAsItWas)
{
    connect(fFolder);
    write(local(QStringLiteral("keep.txt")), "old content");
    EXPECT_THROW(fFtp.GetFile(QStringLiteral("missing.txt"), local(QStringLiteral("keep.txt"))), ZulError);
    EXPECT_EQ(read(local(QStringLiteral("keep.txt"))), "old content");
    QStringList expected{QStringLiteral("keep.txt")};
    if (QLatin1String(GetParam().protocol) == QLatin1String("sftp"))
        expected.append(QStringLiteral("known_hosts"));
    EXPECT_EQ(QDir(fTemp.path()).entryList(QDir::Files | QDir::Hidden), expected);
}

TEST_P(ZulFTPServer, ReadsAndWritesTextFiles)
{
    connect(fFolder);
    QStringList lines;
    EXPECT_TRUE(fFtp.LoadLinesFromFile(QStringLiteral("none.txt"), &lines));
    EXPECT_TRUE(lines.isEmpty());

    ASSERT_TRUE(fFtp.SaveLinesToFile(QStringLiteral("t.txt"), {QStringLiteral("zażółć"), QStringLiteral("gęślą")}));
    EXPECT_EQ(read(onServer(fFolder + QStringLiteral("/t.txt"))),
              "\xef\xbb\xbfza\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\r\ng\xc4\x99\xc5\x9bl\xc4\x85\r\n");
    ASSERT_TRUE(fFtp.LoadLinesFromFile(QStringLiteral("t.txt"), &lines));
    EXPECT_EQ(lines, (QStringList{QStringLiteral("zażółć"), QStringLiteral("gęślą")}));
}

// A wrong password (for the key peer: a key that is not there, with a passphrase) fails the
// log-in; neither the error nor any log line shows the secret.
TEST_P(ZulFTPServer, AWrongPasswordFailsWithoutShowingIt)
{
    const QString wrong = QStringLiteral("Zle-Haslo-771");
    if (GetParam().withKey) {
        fFtp.KeyFile = fTemp.filePath(QStringLiteral("no_key"));
        fFtp.KeyPassphrase = wrong;
    }
    try {
        fFtp.Connect(QString::fromLatin1(GetParam().protocol), fHost, fPort, fUser, wrong, {}, GetParam().passive);
        FAIL() << "logged in with a wrong password";
    } catch (const ZulError &e) {
        EXPECT_FALSE(e.message().contains(wrong)) << qPrintable(e.message());
    }
    EXPECT_FALSE(fFtp.Connected());
    // A good log-in after it logs no password either.
    fFtp.KeyPassphrase.clear();
    connect(fFolder);
    std::lock_guard lock(gLogLock);
    EXPECT_FALSE(gLog.isEmpty());
    for (const QString &line : gLog) {
        EXPECT_FALSE(line.contains(wrong)) << qPrintable(line);
        EXPECT_FALSE(line.contains(fPassword)) << qPrintable(line);
    }
}

INSTANTIATE_TEST_SUITE_P(Peers, ZulFTPServer,
                         testing::Values(Peer{"Ftp", "ftp", "ZUL_TEST_FTP", false},
                                         Peer{"FtpActive", "ftp", "ZUL_TEST_FTP", false, false},
                                         Peer{"Ftps", "ftps", "ZUL_TEST_FTP", false},
                                         Peer{"SftpPassword", "sftp", "ZUL_TEST_SFTP", false},
                                         Peer{"SftpKey", "sftp", "ZUL_TEST_SFTP", true}),
                         [](const testing::TestParamInfo<Peer> &lInfo) { return std::string(lInfo.param.label); });

// ---- Trust -----------------------------------------------------------------------------

class ZulFTPTrust : public testing::Test
{
protected:
    static QString env(const char *lName) { return qEnvironmentVariable(lName); }
    QTemporaryDir fTemp;
};

// The FTPS server's certificate comes from no authority the system knows: without the
// file that vouches for it, the log-in is refused.
TEST_F(ZulFTPTrust, FtpsChecksTheServerCertificate)
{
    if (env("ZUL_TEST_FTP_HOST").isEmpty())
        GTEST_SKIP() << "FTP server not running: start install/net-peers.sh and source its env (ZUL_TEST_FTP_*)";
    TZulFTP ftp;
    EXPECT_THROW(ftp.Connect(QStringLiteral("ftps"), env("ZUL_TEST_FTP_HOST"), uint16_t(env("ZUL_TEST_FTP_PORT").toUInt()),
                             env("ZUL_TEST_FTP_USER"), env("ZUL_TEST_FTP_PASSWORD"), {}, true),
                 ZulError);
    EXPECT_FALSE(ftp.Connected());
}

// The first SFTP connection stores the host's key; a host that shows another key than the
// stored one is refused.
TEST_F(ZulFTPTrust, SftpTrustsTheFirstHostKeyAndRefusesAnother)
{
    if (env("ZUL_TEST_SFTP_HOST").isEmpty())
        GTEST_SKIP() << "SFTP server not running: start install/net-peers.sh and source its env (ZUL_TEST_SFTP_*)";
    const QString host = env("ZUL_TEST_SFTP_HOST");
    const uint16_t port = uint16_t(env("ZUL_TEST_SFTP_PORT").toUInt());
    auto connect = [&] {
        TZulFTP ftp;
        ftp.DataFTP = fTemp.path();
        return ftp.Connect(QStringLiteral("sftp"), host, port, env("ZUL_TEST_SFTP_USER"), env("ZUL_TEST_SFTP_PASSWORD"), {}, true);
    };
    ASSERT_TRUE(connect());
    QFile store(fTemp.filePath(QStringLiteral("known_hosts")));
    ASSERT_TRUE(store.open(QIODevice::ReadOnly));
    QFile hostKey(env("ZUL_TEST_SFTP_HOST_KEY"));
    ASSERT_TRUE(hostKey.open(QIODevice::ReadOnly));
    const QByteArray stored = store.readAll();
    EXPECT_TRUE(stored.contains(hostKey.readAll().split(' ').value(1))) << stored.constData();
    store.close();
    ASSERT_TRUE(connect()) << "the stored key is trusted";

    // Another key under the host's name: the client key stands in for an impostor's.
    QFile other(env("ZUL_TEST_SFTP_KEY") + QStringLiteral(".pub"));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = other.readAll().split(' ');
    ASSERT_TRUE(store.open(QIODevice::WriteOnly | QIODevice::Truncate));
    store.write("[" + host.toUtf8() + "]:" + QByteArray::number(port) + ' ' + fields[0] + ' ' + fields[1] + '\n');
    store.close();
    EXPECT_THROW(connect(), ZulError);
}

}  // namespace
