// The named mutex on flock(2).
#include "platform/ZulNamedMutex.h"

#include "platform/ZulRuntimeFolder.h"

#include <QUrl>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Empty when the user has no runtime folder.
QString lockFileName(const QString &lName)
{
    const QString folder = ZulUseRuntimeFolder();
    if (folder.isEmpty())
        return QString();
    // Percent-encoding keeps distinct names distinct and leaves no "/" in the file name.
    const QString safe = QString::fromLatin1(QUrl::toPercentEncoding(lName));
    return folder + QLatin1Char('/') + safe + QStringLiteral(".lock");
}

} // namespace

ZulNamedMutex::ZulNamedMutex(const QString &lName)
    : fFileName(lockFileName(lName))
{
    if (fFileName.isEmpty()) {
        fError = QStringLiteral("no runtime folder");
        return;
    }
    const QByteArray path = fFileName.toLocal8Bit();
    fFd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fFd == -1) {
        fError = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    if (::flock(fFd, LOCK_EX | LOCK_NB) == 0) {
        fState = State::Held;
        return;
    }
    const int cause = errno;
    ::close(fFd);
    fFd = -1;
    if (cause == EWOULDBLOCK) {
        fState = State::HeldElsewhere;
        return;
    }
    fError = QString::fromLocal8Bit(std::strerror(cause));
}

ZulNamedMutex::~ZulNamedMutex()
{
    // Closing the only descriptor of the open file releases the lock. The file stays:
    // removing it could let a second process lock a new file while a third holds the old.
    if (fFd != -1)
        ::close(fFd);
}
