// The file claim on flock(2).
#include "platform/ZulFileClaim.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// Whether the descriptor lFd still refers to the file named lPath.
bool stillNamed(int lFd, const QByteArray &lPath)
{
    struct stat opened {};
    struct stat named {};
    return ::fstat(lFd, &opened) == 0 && ::stat(lPath.constData(), &named) == 0 && opened.st_dev == named.st_dev &&
           opened.st_ino == named.st_ino;
}

} // namespace

ZulFileClaim::ZulFileClaim(const QString &lFileName)
{
    const QByteArray path = lFileName.toLocal8Bit();
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd == -1)
        return;
    // The name may have been given to another file between the open and the lock: only
    // the file still bearing it is claimed.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && stillNamed(fd, path)) {
        fFd = fd;
        return;
    }
    ::close(fd);
}

ZulFileClaim::~ZulFileClaim()
{
    release();
}

ZulFileClaim::ZulFileClaim(ZulFileClaim &&lOther) noexcept
    : fFd(std::exchange(lOther.fFd, -1))
{
}

ZulFileClaim &ZulFileClaim::operator=(ZulFileClaim &&lOther) noexcept
{
    if (this != &lOther) {
        release();
        fFd = std::exchange(lOther.fFd, -1);
    }
    return *this;
}

void ZulFileClaim::release()
{
    // Closing the only descriptor of the open file releases the lock.
    if (fFd != -1)
        ::close(fFd);
    fFd = -1;
}
