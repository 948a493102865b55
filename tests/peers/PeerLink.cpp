// PeerLink: the listening socket, the pseudo-terminal and the serving thread on plain POSIX calls.
#include "tests/peers/PeerLink.h"

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, bool isSocket, const char *data, qsizetype size)
{
    while (size > 0) {
        // A socket write must not raise SIGPIPE when the driver has gone.
        const ssize_t written = isSocket ? ::send(fd, data, static_cast<size_t>(size), MSG_NOSIGNAL)
                                         : ::write(fd, data, static_cast<size_t>(size));
        if (written == -1 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

PeerLink::PeerLink(std::function<void(const QByteArray &lBytes)> lOnInput, std::function<void()> lOnClosed)
    : fOnInput(std::move(lOnInput))
    , fOnClosed(std::move(lOnClosed))
{
}

PeerLink::~PeerLink()
{
    stop();
}

bool PeerLink::startTcp()
{
    if (fThread.joinable())
        return false;
    fListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fListenFd == -1)
        return false;
    const int on = 1;
    ::setsockopt(fListenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fListenFd, reinterpret_cast<sockaddr *>(&address), sizeof address) == -1 ||
        ::listen(fListenFd, 4) == -1 ||
        ::getsockname(fListenFd, reinterpret_cast<sockaddr *>(&address), &length) == -1) {
        closeFd(fListenFd);
        return false;
    }
    fPort = ntohs(address.sin_port);
    fIsTcp = true;
    return startThread();
}

bool PeerLink::startPty()
{
    if (fThread.joinable())
        return false;
    fClientFd = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[128] = {};
    if (fClientFd == -1 || ::grantpt(fClientFd) == -1 || ::unlockpt(fClientFd) == -1 ||
        ::ptsname_r(fClientFd, name, sizeof name) != 0) {
        closeFd(fClientFd);
        return false;
    }
    fPtyKeeper = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios settings{};
    if (fPtyKeeper == -1 || ::tcgetattr(fPtyKeeper, &settings) == -1) {
        closeFd(fPtyKeeper);
        closeFd(fClientFd);
        return false;
    }
    ::cfmakeraw(&settings);
    if (::tcsetattr(fPtyKeeper, TCSANOW, &settings) == -1) {
        closeFd(fPtyKeeper);
        closeFd(fClientFd);
        return false;
    }
    fDevicePath = QString::fromLocal8Bit(name);
    fIsTcp = false;
    return startThread();
}

bool PeerLink::startThread()
{
    if (::pipe2(fWake, O_CLOEXEC) == -1) {
        closeFd(fListenFd);
        closeFd(fClientFd);
        closeFd(fPtyKeeper);
        return false;
    }
    fThread = std::thread([this] { run(); });
    return true;
}

void PeerLink::stop()
{
    if (fThread.joinable()) {
        const char stopByte = 0;
        (void)::write(fWake[1], &stopByte, 1);
        fThread.join();
    }
    closeFd(fWake[0]);
    closeFd(fWake[1]);
    closeFd(fClientFd);
    closeFd(fListenFd);
    closeFd(fPtyKeeper);
}

void PeerLink::run()
{
    for (;;) {
        pollfd fds[3] = {{fWake[0], POLLIN, 0}, {fListenFd, POLLIN, 0}, {fClientFd, POLLIN, 0}};
        if (::poll(fds, 3, -1) == -1) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (fds[0].revents != 0)
            return;
        if (fds[1].revents & POLLIN)
            acceptClient();
        if (fds[2].revents != 0 && fClientFd >= 0)
            readClient();
    }
}

void PeerLink::acceptClient()
{
    const int client = ::accept4(fListenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (client == -1)
        return;
    closeClient();
    fClientFd = client;
}

void PeerLink::closeClient()
{
    closeFd(fClientFd);
    fOnClosed();
}

void PeerLink::readClient()
{
    char buffer[4096];
    const ssize_t n = ::read(fClientFd, buffer, sizeof buffer);
    if (n == -1 && errno == EINTR)
        return;
    if (n <= 0) {
        closeClient();
        return;
    }
    fOnInput(QByteArray(buffer, n));
}

bool PeerLink::unreadAtDriver() const
{
    int queued = 0;
    if (fIsTcp)
        return fClientFd >= 0 && ::ioctl(fClientFd, SIOCOUTQ, &queued) == 0 && queued == 0;
    return fPtyKeeper >= 0 && ::ioctl(fPtyKeeper, TIOCINQ, &queued) == 0 && queued > 0;
}

void PeerLink::send(const QByteArray &lBytes)
{
    if (fClientFd >= 0 && !writeAll(fClientFd, fIsTcp, lBytes.constData(), lBytes.size()))
        closeClient();
}

void PeerLink::flood(qsizetype lCount, const QByteArray &lTail)
{
    const QByteArray chunk = QByteArray(64 * 1024 - lTail.size(), 'x') + lTail;
    fFlooding = true;
    for (qsizetype sent = 0; sent < lCount && hasClient(); sent += chunk.size())
        send(chunk.left(lCount - sent));
    fFlooding = false;
}
