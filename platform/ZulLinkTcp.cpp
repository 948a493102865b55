// TCP link: non-blocking connect under a deadline, then the shared descriptor I/O.
#include "platform/ZulLinkTcp.h"

#include <cerrno>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>

bool ZulLinkTcp::open(const QString &host, uint16_t port, int connectTimeoutMs,
                      const std::function<void()> &whileWaiting)
{
    close();
    const QString where = QStringLiteral("%1:%2").arg(host).arg(port);
    if (port == 0) {
        setError(where + QStringLiteral(": Invalid port"));
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo *found = nullptr;
    const int resolved = ::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found);
    if (resolved != 0) {
        setError(where + QStringLiteral(": ") + QString::fromLocal8Bit(::gai_strerror(resolved)));
        return false;
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);

    const ZulLinkDeadline deadline(connectTimeoutMs);
    int error = ETIMEDOUT;
    for (const addrinfo *address = found; address != nullptr; address = address->ai_next) {
        ZulFdGuard fd(::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                               address->ai_protocol));
        if (fd.get() == -1) {
            error = errno;
            continue;
        }
        error = connectWithin(fd.get(), address->ai_addr, address->ai_addrlen, deadline.remainingMs(),
                              whileWaiting);
        if (error != 0)
            continue;
        const int on = 1;
        if (::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) == -1) {
            setError(errno, where);
            return false;
        }
        return adopt(fd.release(), Kind::Socket);
    }
    setError(error, where);
    return false;
}
