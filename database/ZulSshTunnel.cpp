// The SSH tunnel on libssh: one session, one forwarding thread, one SSH channel per
// connection made to the local port.
#include "database/ZulSshTunnel.h"

#include "core/ZulError.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <libssh/libssh.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

struct TQamSshTunnel::Session
{
    ssh_session ssh = nullptr;
};

namespace {

std::mutex gKeyStoreMutex;
QString gKeyStoreFolder;

// One forwarded connection: the accepted local socket and its SSH channel.
struct Pipe
{
    int fd;
    ssh_channel channel;
};

void ClosePipe(Pipe &lPipe)
{
    if (lPipe.channel != nullptr) {
        if (ssh_channel_is_open(lPipe.channel))
            ssh_channel_send_eof(lPipe.channel);
        ssh_channel_close(lPipe.channel);
        ssh_channel_free(lPipe.channel);
        lPipe.channel = nullptr;
    }
    if (lPipe.fd >= 0)
        ::close(lPipe.fd);
    lPipe.fd = -1;
}

bool SendAll(int fd, const char *data, int size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size_t(size), MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        data += sent;
        size -= int(sent);
    }
    return true;
}

} // namespace

QString TQamSshTunnel::KeyStoreFolder()
{
    std::lock_guard<std::mutex> lock(gKeyStoreMutex);
    if (gKeyStoreFolder.isEmpty())
        return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/ssh");
    return gKeyStoreFolder;
}

void TQamSshTunnel::SetKeyStoreFolder(const QString &lFolder)
{
    std::lock_guard<std::mutex> lock(gKeyStoreMutex);
    gKeyStoreFolder = lFolder;
}

TQamSshTunnel::TQamSshTunnel(TQamSshTunnelSettings lSettings)
    : fSettings(std::move(lSettings)), fSession(new Session)
{
}

TQamSshTunnel::~TQamSshTunnel()
{
    if (fThread.joinable()) {
        const char stop = 's';
        [[maybe_unused]] const ssize_t written = ::write(fWake[1], &stop, 1);
        fThread.join();
    }
    for (int fd : {fListen, fWake[0], fWake[1]})
        if (fd >= 0)
            ::close(fd);
    if (fSession->ssh != nullptr) {
        ssh_disconnect(fSession->ssh);
        ssh_free(fSession->ssh);
    }
    delete fSession;
}

void TQamSshTunnel::Fail(const QString &lCause)
{
    throw ZulError(QStringLiteral("Wystąpił problem z nawiązaniem połączenia z serwerem SSH.\r\nMsg: ") + lCause);
}

void TQamSshTunnel::Open()
{
    ssh_session ssh = ssh_new();
    if (ssh == nullptr)
        Fail(QStringLiteral("cannot create an SSH session"));
    fSession->ssh = ssh;

    QDir().mkpath(fSettings.KeyStoreFolder);
    const QByteArray host = fSettings.Host.toUtf8();
    const QByteArray user = fSettings.User.toUtf8();
    const QByteArray knownHosts = QFile::encodeName(fSettings.KeyStoreFolder + QStringLiteral("/known_hosts"));
    const unsigned int port = unsigned(fSettings.Port > 0 ? fSettings.Port : 22);
    const long timeout = fSettings.TimeoutS;
    const int noConfig = 0;
    ssh_options_set(ssh, SSH_OPTIONS_HOST, host.constData());
    ssh_options_set(ssh, SSH_OPTIONS_PORT, &port);
    if (!user.isEmpty())
        ssh_options_set(ssh, SSH_OPTIONS_USER, user.constData());
    ssh_options_set(ssh, SSH_OPTIONS_TIMEOUT, &timeout);
    ssh_options_set(ssh, SSH_OPTIONS_KNOWNHOSTS, knownHosts.constData());
    ssh_options_set(ssh, SSH_OPTIONS_PROCESS_CONFIG, &noConfig);
    if (ssh_connect(ssh) != SSH_OK)
        Fail(QString::fromUtf8(ssh_get_error(ssh)));

    switch (ssh_session_is_known_server(ssh)) {
    case SSH_KNOWN_HOSTS_OK:
        break;
    case SSH_KNOWN_HOSTS_NOT_FOUND:
    case SSH_KNOWN_HOSTS_UNKNOWN:
        if (ssh_session_update_known_hosts(ssh) != SSH_OK)
            Fail(QString::fromUtf8(ssh_get_error(ssh)));
        break;
    case SSH_KNOWN_HOSTS_CHANGED:
    case SSH_KNOWN_HOSTS_OTHER:
        Fail(QStringLiteral("the server's host key differs from the one stored for %1").arg(fSettings.Host));
    default:
        Fail(QString::fromUtf8(ssh_get_error(ssh)));
    }
    Authenticate();
    Listen();
    fThread = std::thread([this] { Forward(); });
}

void TQamSshTunnel::Authenticate()
{
    ssh_session ssh = fSession->ssh;
    if (!fSettings.Password.isEmpty()
        && ssh_userauth_password(ssh, nullptr, fSettings.Password.toUtf8().constData()) == SSH_AUTH_SUCCESS)
        return;
    for (const char *name : {"id_ed25519", "id_ecdsa", "id_rsa"}) {
        const QByteArray path = QFile::encodeName(fSettings.KeyStoreFolder + QLatin1Char('/') + QLatin1String(name));
        ssh_key key = nullptr;
        if (!QFile::exists(QFile::decodeName(path))
            || ssh_pki_import_privkey_file(path.constData(), nullptr, nullptr, nullptr, &key) != SSH_OK)
            continue;
        const int answer = ssh_userauth_publickey(ssh, nullptr, key);
        ssh_key_free(key);
        if (answer == SSH_AUTH_SUCCESS)
            return;
    }
    Fail(QStringLiteral("access denied for %1: the password and the keys of the key store were refused")
             .arg(fSettings.User));
}

void TQamSshTunnel::Listen()
{
    if (::pipe2(fWake, O_CLOEXEC) != 0)
        Fail(QStringLiteral("cannot create a pipe"));
    fListen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fListen < 0 || ::bind(fListen, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(fListen, 16) != 0
        || ::getsockname(fListen, reinterpret_cast<sockaddr *>(&address), &size) != 0)
        Fail(QStringLiteral("cannot listen on a loopback port"));
    fLocalPort = ntohs(address.sin_port);
}

void TQamSshTunnel::Forward()
{
    ssh_session ssh = fSession->ssh;
    const QByteArray target = fSettings.TargetHost.toUtf8();
    std::vector<Pipe> pipes;
    char buffer[32768];
    for (;;) {
        std::vector<pollfd> fds = {{fWake[0], POLLIN, 0}, {fListen, POLLIN, 0}, {ssh_get_fd(ssh), POLLIN, 0}};
        for (const Pipe &pipe : pipes)
            fds.push_back({pipe.fd, POLLIN, 0});
        // The time-out only bounds how long data that libssh already buffered may wait.
        if (::poll(fds.data(), fds.size(), 100) < 0 && errno != EINTR)
            break;
        if (fds[0].revents != 0)
            break;
        const size_t polled = pipes.size();
        if (fds[1].revents & POLLIN) {
            const int fd = ::accept4(fListen, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                Pipe pipe{fd, ssh_channel_new(ssh)};
                if (pipe.channel == nullptr
                    || ssh_channel_open_forward(pipe.channel, target.constData(), fSettings.TargetPort, "127.0.0.1",
                                                fLocalPort)
                           != SSH_OK)
                    ClosePipe(pipe);
                else
                    pipes.push_back(pipe);
            }
        }
        for (size_t i = 0; i < polled; ++i) {
            if ((fds[3 + i].revents & (POLLIN | POLLHUP | POLLERR)) == 0 || pipes[i].channel == nullptr)
                continue;
            const ssize_t got = ::recv(pipes[i].fd, buffer, sizeof buffer, 0);
            if (got <= 0 || ssh_channel_write(pipes[i].channel, buffer, uint32_t(got)) == SSH_ERROR)
                ClosePipe(pipes[i]);
        }
        // Drain what the server sent, until a whole pass over the channels finds nothing.
        for (bool moved = true; moved;) {
            moved = false;
            for (Pipe &pipe : pipes) {
                if (pipe.channel == nullptr)
                    continue;
                const int got = ssh_channel_read_nonblocking(pipe.channel, buffer, sizeof buffer, 0);
                if (got > 0) {
                    moved = true;
                    if (!SendAll(pipe.fd, buffer, got))
                        ClosePipe(pipe);
                } else if (got == SSH_ERROR
                           || (got == 0 && (ssh_channel_is_eof(pipe.channel) || ssh_channel_is_closed(pipe.channel)))) {
                    ClosePipe(pipe);
                }
            }
        }
        std::erase_if(pipes, [](const Pipe &pipe) { return pipe.channel == nullptr; });
    }
    for (Pipe &pipe : pipes)
        ClosePipe(pipe);
}
