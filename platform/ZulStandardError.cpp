#include "platform/ZulStandardError.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <mutex>

#include <poll.h>
#include <unistd.h>

// A pipe that polls writable has room for PIPE_BUF bytes: a write of at most that much never
// waits. Longer lines go in such pieces, each after asking again.
void ZulWriteToStandardError(const QByteArray &lLine)
{
    static std::mutex lock;
    const std::lock_guard<std::mutex> guard(lock);
    const char *data = lLine.constData();
    qsizetype left = lLine.size();
    while (left > 0) {
        pollfd ready{STDERR_FILENO, POLLOUT, 0};
        if (::poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0)
            return;
        const ssize_t written = ::write(STDERR_FILENO, data, size_t(std::min<qsizetype>(left, PIPE_BUF)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= written;
    }
}
