// The device's end of a link in tests: a loopback socket and listener, and a
// pseudo-terminal whose controlling side the test plays. Plain POSIX calls, no code of
// the links under test.
#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>
#include <utility>

namespace zultest {

// Collects count bytes from fd, waiting up to 5 s in all.
inline QByteArray receiveBytes(int fd, qsizetype count)
{
    QByteArray bytes;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (bytes.size() < count && std::chrono::steady_clock::now() < end) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 100) <= 0)
            continue;
        char chunk[256];
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        bytes.append(chunk, n);
    }
    return bytes;
}

// A socket the test closes when it is done with it.
class Socket
{
public:
    explicit Socket(int fd = -1) : fFd(fd) {}
    ~Socket() { close(); }
    Socket(Socket &&other) noexcept : fFd(std::exchange(other.fFd, -1)) {}
    Socket &operator=(Socket &&other) noexcept
    {
        close();
        fFd = std::exchange(other.fFd, -1);
        return *this;
    }
    int fd() const { return fFd; }
    void close()
    {
        if (fFd >= 0)
            ::close(fFd);
        fFd = -1;
    }
    void send(const QByteArray &bytes) const
    {
        ASSERT_EQ(::send(fFd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL), bytes.size());
    }
    QByteArray receive(qsizetype count) const { return receiveBytes(fFd, count); }

private:
    int fFd;
};

// A listening socket on a free loopback port.
class Listener
{
public:
    explicit Listener(int backlog = 4) : fSocket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (::bind(fSocket.fd(), reinterpret_cast<sockaddr *>(&address), size) == 0
            && ::listen(fSocket.fd(), backlog) == 0
            && ::getsockname(fSocket.fd(), reinterpret_cast<sockaddr *>(&address), &size) == 0)
            fPort = ntohs(address.sin_port);
    }
    uint16_t port() const { return fPort; }
    // The next connection, waiting up to 5 s.
    Socket accept() const
    {
        pollfd entry{fSocket.fd(), POLLIN, 0};
        if (::poll(&entry, 1, 5000) != 1)
            return Socket();
        return Socket(::accept4(fSocket.fd(), nullptr, nullptr, SOCK_CLOEXEC));
    }

private:
    Socket fSocket;
    uint16_t fPort = 0;
};

// A pseudo-terminal: the link opens its terminal side by path, the test plays the device
// on the controlling side.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        fMaster = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (fMaster >= 0 && ::grantpt(fMaster) == 0 && ::unlockpt(fMaster) == 0)
            fPath = QString::fromLocal8Bit(::ptsname(fMaster));
    }
    ~PseudoTerminal() { closeDevice(); }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    QString path() const { return fPath; }
    // The terminal settings of the link's side.
    termios settings() const
    {
        termios tio{};
        EXPECT_EQ(::tcgetattr(fMaster, &tio), 0);
        return tio;
    }
    void send(const QByteArray &bytes) const
    {
        ASSERT_EQ(::write(fMaster, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    }
    QByteArray receive(qsizetype count) const { return receiveBytes(fMaster, count); }
    // The device goes away.
    void closeDevice()
    {
        if (fMaster >= 0)
            ::close(fMaster);
        fMaster = -1;
    }

private:
    int fMaster = -1;
    QString fPath;
};

} // namespace zultest
