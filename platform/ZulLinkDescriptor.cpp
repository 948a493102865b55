// Reads and writes on a non-blocking descriptor under poll(), woken by close().
#include "platform/ZulLinkDescriptor.h"

#include "platform/ZulProgramEnd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

const char kClosedHere[] = "The link was closed";
const char kClosedThere[] = "The link was closed by the other end";
const char kProgramEnds[] = "The program is ending";

// The most bytes one flushInput() discards, so that a device that never stops sending
// cannot hold the caller.
constexpr size_t kMaxDiscard = 1 << 20;

// Errors that mean the other end is gone rather than that the call was wrong.
bool isHangUp(int errorNumber)
{
    return errorNumber == ECONNRESET || errorNumber == EPIPE || errorNumber == EIO
           || errorNumber == ENOTCONN;
}

}  // namespace

ZulFdGuard::~ZulFdGuard()
{
    if (fFd >= 0)
        ::close(fFd);
}

int ZulFdGuard::release()
{
    const int fd = fFd;
    fFd = -1;
    return fd;
}

// One read or write on the open descriptor: close() waits until it has left, so the
// descriptor stays valid for its whole life. False (no descriptor) once closing started.
class ZulLinkDescriptor::Use
{
public:
    explicit Use(ZulLinkDescriptor &link) : fLink(link)
    {
        std::lock_guard lock(link.fMutex);
        if (link.fFd < 0 || link.fClosing)
            return;
        ++link.fUsers;
        fd = link.fFd;
        wake = link.fWakeRead;
        kind = link.fKind;
    }
    ~Use()
    {
        if (fd < 0)
            return;
        std::lock_guard lock(fLink.fMutex);
        if (--fLink.fUsers == 0)
            fLink.fChanged.notify_all();
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

    explicit operator bool() const { return fd >= 0; }

    int fd = -1;
    int wake = -1;
    Kind kind = Kind::Socket;

private:
    ZulLinkDescriptor &fLink;
};

ZulLinkDescriptor::~ZulLinkDescriptor()
{
    ZulLinkDescriptor::close();
}

bool ZulLinkDescriptor::adopt(int fd, Kind kind)
{
    int wake[2];
    if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) == -1) {
        setError(errno);
        ::close(fd);
        return false;
    }
    dropKeptBytes();
    std::lock_guard lock(fMutex);
    fFd = fd;
    fWakeRead = wake[0];
    fWakeWrite = wake[1];
    fKind = kind;
    return true;
}

void ZulLinkDescriptor::close()
{
    std::unique_lock lock(fMutex);
    if (fClosing) {
        fChanged.wait(lock, [this] { return !fClosing; });
        return;
    }
    if (fFd < 0)
        return;
    fClosing = true;
    // The pipe is empty and non-blocking: this one byte always fits, and stays readable
    // until the pipe is closed, so every waiting user sees it.
    const char wakeByte = 1;
    const ssize_t woken = ::write(fWakeWrite, &wakeByte, 1);
    (void)woken;
    fChanged.wait(lock, [this] { return fUsers == 0; });
    // Output held back by flow control would make close() wait for it up to the port's
    // closing time; drop it, and the unread input with it.
    if (fKind == Kind::Terminal)
        ::tcflush(fFd, TCIOFLUSH);
    ::close(fFd);
    ::close(fWakeRead);
    ::close(fWakeWrite);
    fFd = fWakeRead = fWakeWrite = -1;
    fClosing = false;
    fChanged.notify_all();
}

bool ZulLinkDescriptor::isOpen() const
{
    std::lock_guard lock(fMutex);
    return fFd >= 0 && !fClosing;
}

bool ZulLinkDescriptor::write(const QByteArray &bytes, int timeoutMs)
{
    const Use use(*this);
    if (!use) {
        setError(QStringLiteral("The link is not open"));
        return false;
    }
    const ZulLinkDeadline deadline(timeoutMs);
    qsizetype sent = 0;
    bool waited = false;
    while (sent < bytes.size()) {
        const ssize_t n = writeOnce(use, bytes.constData() + sent, static_cast<size_t>(bytes.size() - sent));
        if (n > 0) {
            sent += n;
            continue;
        }
        // Nothing taken is a full buffer: wait for room as after EAGAIN.
        const int error = n < 0 ? errno : EAGAIN;
        if (error == EINTR)
            continue;
        if (error != EAGAIN && error != EWOULDBLOCK) {
            setError(error);
            return false;
        }
        if (waited && deadline.remainingMs() == 0) {
            setError(QStringLiteral("Write timed out"));
            return false;
        }
        switch (waitFor(use, POLLOUT, deadline)) {
        case Wait::Ready:
            waited = true;
            break;
        case Wait::TimedOut:
            setError(QStringLiteral("Write timed out"));
            return false;
        case Wait::Woken:
            setError(QString::fromLatin1(kClosedHere));
            return false;
        case Wait::Ending:
        case Wait::Failed:
            return false;
        }
    }
    return true;
}

ZulLinkRead ZulLinkDescriptor::receive(int maxBytes, int timeoutMs)
{
    const Use use(*this);
    if (!use) {
        setError(QStringLiteral("The link is not open"));
        return {ZulLinkStatus::Closed, {}};
    }
    const ZulLinkDeadline deadline(timeoutMs);
    QByteArray bytes(maxBytes, Qt::Uninitialized);
    bool waited = false;
    for (;;) {
        const ssize_t n = ::read(use.fd, bytes.data(), static_cast<size_t>(bytes.size()));
        if (n > 0) {
            bytes.truncate(n);
            return {ZulLinkStatus::Ok, bytes};
        }
        if (n == 0) {
            setError(QString::fromLatin1(kClosedThere));
            return {ZulLinkStatus::Closed, {}};
        }
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EAGAIN && error != EWOULDBLOCK) {
            setError(error);
            return {isHangUp(error) ? ZulLinkStatus::Closed : ZulLinkStatus::Failed, {}};
        }
        // Readiness that yields nothing must not turn into a busy loop past the deadline.
        if (waited && deadline.remainingMs() == 0)
            return {ZulLinkStatus::TimedOut, {}};
        switch (waitFor(use, POLLIN, deadline)) {
        case Wait::Ready:
            waited = true;
            break;
        case Wait::TimedOut:
            return {ZulLinkStatus::TimedOut, {}};
        case Wait::Woken:
            setError(QString::fromLatin1(kClosedHere));
            return {ZulLinkStatus::Closed, {}};
        case Wait::Ending:
            return {ZulLinkStatus::Closed, {}};
        case Wait::Failed:
            return {ZulLinkStatus::Failed, {}};
        }
    }
}

void ZulLinkDescriptor::discardReceived()
{
    const Use use(*this);
    if (!use)
        return;
    if (use.kind == Kind::Terminal)
        ::tcflush(use.fd, TCIFLUSH);
    // Also what arrived since, and all a socket holds: read until nothing is left. An error
    // or the end of the stream stops here and shows at the next read.
    char scratch[4096];
    for (size_t discarded = 0; discarded < kMaxDiscard;) {
        const ssize_t n = ::read(use.fd, scratch, sizeof scratch);
        if (n > 0)
            discarded += static_cast<size_t>(n);
        else if (n == 0 || errno != EINTR)
            return;
    }
}

int ZulLinkDescriptor::connectWithin(int fd, const sockaddr *address, socklen_t length, int timeoutMs,
                                     const std::function<void()> &whileWaiting)
{
    if (::connect(fd, address, length) == 0)
        return 0;
    // An interrupted connect goes on in the background, like one in progress.
    if (errno != EINPROGRESS && errno != EINTR)
        return errno;
    const ZulLinkDeadline deadline(timeoutMs);
    for (;;) {
        const int left = deadline.remainingMs();
        pollfd entries[2] = {{fd, POLLOUT, 0}, {ZulProgramEndDescriptor(), POLLIN, 0}};
        const int n = ::poll(entries, 2, whileWaiting ? std::min(left, kConnectStepMs) : left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0) {
            if (whileWaiting)
                whileWaiting();
            if (deadline.remainingMs() <= 0)
                return ETIMEDOUT;
            continue;
        }
        if (entries[1].revents != 0)
            return ECANCELED;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == -1)
            return errno;
        return error;
    }
}

ZulLinkDescriptor::Wait ZulLinkDescriptor::waitFor(const Use &use, short events, const ZulLinkDeadline &deadline)
{
    for (;;) {
        pollfd entries[3] = {{use.fd, events, 0}, {use.wake, POLLIN, 0}, {ZulProgramEndDescriptor(), POLLIN, 0}};
        const int n = ::poll(entries, 3, deadline.remainingMs());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(errno);
            return Wait::Failed;
        }
        if (entries[1].revents != 0)
            return Wait::Woken;
        if (entries[2].revents != 0) {
            setError(QString::fromLatin1(kProgramEnds));
            return Wait::Ending;
        }
        if (n == 0)
            return Wait::TimedOut;
        if (entries[0].revents & POLLNVAL) {
            setError(EBADF);
            return Wait::Failed;
        }
        // Ready, or an error or hang-up: the read or write that follows reports which.
        return Wait::Ready;
    }
}

ssize_t ZulLinkDescriptor::writeOnce(const Use &use, const char *data, size_t size) const
{
    // A socket whose other end has gone must answer EPIPE, not raise SIGPIPE.
    if (use.kind == Kind::Socket)
        return ::send(use.fd, data, size, MSG_NOSIGNAL);
    return ::write(use.fd, data, size);
}
