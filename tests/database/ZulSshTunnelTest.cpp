// A database connection through an SSH tunnel, against OpenSSH's sshd started here on a
// free loopback port with keys made here: statements and large answers pass, the host key
// is stored on first sight and a changed one is refused, refusals give the system's text.
#include "database/ZulSshTunnel.h"

#include "database/ZulDatabases.h"
#include "tests/database/ZulDbTestServers.h"
#include "core/ZulError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kSshFailure = QStringLiteral("Wystąpił problem z nawiązaniem połączenia z serwerem SSH.\r\nMsg: ");

bool RunProgram(const QStringList &lCommand)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::vector<QByteArray> args;
        for (const QString &arg : lCommand)
            args.push_back(arg.toLocal8Bit());
        std::vector<char *> argv;
        for (QByteArray &arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

QByteArray ReadAll(const QString &lFile)
{
    QFile file(lFile);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// sshd on a loopback port, accepting the client key of the key store for the current user.
class SshServer
{
public:
    explicit SshServer(const QString &lFolder) : fFolder(lFolder) {}

    ~SshServer()
    {
        if (fPid > 0) {
            ::kill(fPid, SIGTERM);
            ::waitpid(fPid, nullptr, 0);
        }
        if (fLog >= 0)
            ::close(fLog);
    }

    // Makes the keys, writes the configuration and starts sshd; false with lWhy when it cannot.
    bool Start(const QString &lKeyStore, QString &lWhy)
    {
        const QString hostKey = fFolder + QStringLiteral("/host_key");
        const QString clientKey = lKeyStore + QStringLiteral("/id_ed25519");
        QDir().mkpath(lKeyStore);
        if (!RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", hostKey})
            || !RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", clientKey})) {
            lWhy = QStringLiteral("ssh-keygen failed");
            return false;
        }
        QFile::copy(clientKey + QStringLiteral(".pub"), fFolder + QStringLiteral("/authorized_keys"));
        // sshd run by root keeps its unprivileged half in this folder, which the system
        // service would otherwise have made.
        if (::geteuid() == 0)
            ::mkdir("/run/sshd", 0755);

        fPort = RefusingPort();
        QFile config(fFolder + QStringLiteral("/sshd_config"));
        if (!config.open(QIODevice::WriteOnly))
            return false;
        config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3/authorized_keys\n"
                                    "PidFile none\nUsePAM no\nStrictModes no\nPasswordAuthentication no\n"
                                    "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
                                    "AllowTcpForwarding yes\nLogLevel INFO\n")
                         .arg(fPort)
                         .arg(hostKey, fFolder)
                         .toLocal8Bit());
        config.close();

        int pipeFds[2];
        if (::pipe2(pipeFds, O_CLOEXEC) != 0)
            return false;
        fPid = ::fork();
        if (fPid == 0) {
            ::dup2(pipeFds[1], 2);
            const QByteArray path = config.fileName().toLocal8Bit();
            ::execl("/usr/sbin/sshd", "/usr/sbin/sshd", "-D", "-e", "-f", path.constData(), nullptr);
            ::_exit(127);
        }
        ::close(pipeFds[1]);
        fLog = pipeFds[0];
        return WaitUntilListening(lWhy);
    }

    int Port() const { return fPort; }
    QString HostKeyPub() const { return QString::fromLatin1(ReadAll(fFolder + QStringLiteral("/host_key.pub"))); }

private:
    // Reads sshd's log until it says that it listens; false with its log when it ended first.
    bool WaitUntilListening(QString &lWhy)
    {
        QByteArray log;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!log.contains("Server listening")) {
            using std::chrono::milliseconds;
            const auto left = std::chrono::duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd fd{fLog, POLLIN, 0};
            char buffer[4096];
            ssize_t got = 0;
            if (left.count() <= 0 || ::poll(&fd, 1, int(left.count())) <= 0
                || (got = ::read(fLog, buffer, sizeof buffer)) <= 0) {
                lWhy = QStringLiteral("sshd did not start: ") + QString::fromLocal8Bit(log);
                return false;
            }
            log.append(buffer, got);
        }
        return true;
    }

    QString fFolder;
    pid_t fPid = -1;
    int fLog = -1;
    int fPort = 0;
};

class ZulSshTunnelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (TTestServer server : {TTestServer::PostgreSQL, TTestServer::MariaDB}) {
            QString skip;
            if (const auto cdb = TestServerConnection(server, dir.path(), skip)) {
                target = *cdb;
                break;
            }
        }
        if (target.Protocol().isEmpty())
            GTEST_SKIP() << "set ZUL_TEST_PG_PORT or ZUL_TEST_MYSQL_PORT (and their other variables) to run the SSH "
                            "tunnel cases";
        if (!QFile::exists(QStringLiteral("/usr/sbin/sshd")) || !QFile::exists(QStringLiteral("/usr/bin/ssh-keygen")))
            GTEST_SKIP() << "install openssh-server and openssh-client to run the SSH tunnel cases";
        keyStore = dir.filePath(QStringLiteral("keystore"));
        TQamSshTunnel::SetKeyStoreFolder(keyStore);
        server = std::make_unique<SshServer>(dir.path());
        QString why;
        ASSERT_TRUE(server->Start(keyStore, why)) << why.toStdString();
    }

    void TearDown() override { TQamSshTunnel::SetKeyStoreFolder(QString()); }

    std::unique_ptr<TQamDatabase> Open(const QString &lUser, int lSshPort)
    {
        return TQamDatabase::CreateRemote(target.Protocol(), target.Host(), target.Port(), target.Login(), target.Pass(),
                                          target.Database(), QString(), QStringLiteral("127.0.0.1"), lSshPort, lUser,
                                          QString());
    }

    static QString CurrentUser() { return QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name); }

    QTemporaryDir dir;
    TQamDatabasesConnection target;
    QString keyStore;
    std::unique_ptr<SshServer> server;
};

TEST_F(ZulSshTunnelTest, CarriesStatementsAndLargeAnswersAndStoresTheHostKey)
{
    const std::unique_ptr<TQamDatabase> db = Open(CurrentUser(), server->Port());
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT 1")).Rows.value(0).value(0).toInt(), 1);
    EXPECT_EQ(db->RunQuery(QStringLiteral("SELECT repeat('x', 300000)")).Rows.value(0).value(0).toString().size(), 300000);
    EXPECT_TRUE(db->Ping(false));
    EXPECT_EQ(db->CDB().descPath().endsWith(QStringLiteral(" (SSHTunnel)")), true);

    const QByteArray known = ReadAll(keyStore + QStringLiteral("/known_hosts"));
    EXPECT_TRUE(known.contains(QStringLiteral("[127.0.0.1]:%1").arg(server->Port()).toLatin1())) << known.toStdString();
    EXPECT_TRUE(known.contains(server->HostKeyPub().section(QLatin1Char(' '), 1, 1).toLatin1()));
}

TEST_F(ZulSshTunnelTest, RefusalsAnswerTheSystemsSshErrorText)
{
    const QString otherKey = dir.filePath(QStringLiteral("other_host_key"));
    ASSERT_TRUE(RunProgram({"/usr/bin/ssh-keygen", "-q", "-t", "ed25519", "-N", "", "-f", otherKey}));
    const struct
    {
        const char *what;
        QString user;
        int port;
        bool changedHostKey;
        const char *cause;
    } cases[] = {
        {"unknown user", QStringLiteral("zt_nobody"), server->Port(), false, "access denied for zt_nobody"},
        {"server down", CurrentUser(), RefusingPort(), false, ""},
        {"changed host key", CurrentUser(), server->Port(), true, "the server's host key differs"},
    };
    for (const auto &c : cases) {
        QFile::remove(keyStore + QStringLiteral("/known_hosts"));
        if (c.changedHostKey) {
            QFile known(keyStore + QStringLiteral("/known_hosts"));
            ASSERT_TRUE(known.open(QIODevice::WriteOnly));
            known.write(QStringLiteral("[127.0.0.1]:%1 ").arg(c.port).toLatin1()
                        + ReadAll(otherKey + QStringLiteral(".pub")));
        }
        try {
            Open(c.user, c.port);
            ADD_FAILURE() << c.what << ": opened";
        } catch (const ZulError &error) {
            EXPECT_TRUE(error.message().startsWith(kSshFailure)) << c.what << ": " << error.what();
            EXPECT_TRUE(error.message().mid(kSshFailure.size()).startsWith(QString::fromLatin1(c.cause)))
                << c.what << ": " << error.what();
            EXPECT_GT(error.message().size(), kSshFailure.size()) << c.what;
        }
    }
}

} // namespace
