#include "platform/ZulPathLinks.h"

#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool ZulNoLinkBelow(const QString &lFolder, const QString &lPath)
{
    QString base = lFolder;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    if (!lPath.startsWith(base + QLatin1Char('/')))
        return false;
    qsizetype at = base.size();
    while (at < lPath.size()) {
        const qsizetype next = lPath.indexOf(QLatin1Char('/'), at + 1);
        const qsizetype end = next < 0 ? lPath.size() : next;
        struct stat status {};
        if (::lstat(QFile::encodeName(lPath.left(end)).constData(), &status) != 0)
            return errno == ENOENT;
        if (S_ISLNK(status.st_mode))
            return false;
        at = end;
    }
    return true;
}

namespace {

// A descriptor closed with its holder.
class TDescriptor
{
public:
    explicit TDescriptor(int lFd = -1) : fFd(lFd) {}
    ~TDescriptor()
    {
        if (fFd >= 0)
            ::close(fFd);
    }
    TDescriptor(const TDescriptor &) = delete;
    TDescriptor &operator=(const TDescriptor &) = delete;
    TDescriptor &operator=(TDescriptor &&lOther) noexcept
    {
        std::swap(fFd, lOther.fFd);
        return *this;
    }
    int get() const { return fFd; }
    // Closed now, so that a failure to close is seen.
    bool close() { return ::close(std::exchange(fFd, -1)) == 0; }

private:
    int fFd;
};

QString systemError(const QString &lWhat)
{
    return lWhat + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

bool writeAll(int lFd, const QByteArray &lBytes)
{
    qsizetype done = 0;
    while (done < lBytes.size()) {
        const ssize_t written = ::write(lFd, lBytes.constData() + done, size_t(lBytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return true;
}

// A file made new in the folder under a name of its own beside lName; its name in lMade.
TDescriptor makeBeside(int lFolder, const QByteArray &lName, QByteArray &lMade)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        lMade = '.' + lName + '.' + QByteArray::number(QRandomGenerator::global()->generate64(), 36);
        const int fd = ::openat(lFolder, lMade.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return TDescriptor(fd);
    }
    return TDescriptor();
}

} // namespace

bool ZulWriteFileBelow(const QString &lFolder, const QString &lPath, const QByteArray &lBytes, QString &lError)
{
    QString base = lFolder;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    const QStringList parts = lPath.mid(base.size() + 1).split(QLatin1Char('/'));
    if (!lPath.startsWith(base + QLatin1Char('/')) || parts.contains(QString()) || parts.contains(QStringLiteral(".")) ||
        parts.contains(QStringLiteral(".."))) {
        lError = lPath + QStringLiteral(": not a file name inside ") + lFolder;
        return false;
    }
    TDescriptor folder(::open(QFile::encodeName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.get() < 0) {
        lError = systemError(lFolder);
        return false;
    }
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        TDescriptor next(::openat(folder.get(), QFile::encodeName(parts[i]).constData(),
                                  O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            lError = systemError(lPath);
            return false;
        }
        folder = std::move(next);
    }
    const QByteArray name = QFile::encodeName(parts.last());
    struct stat status {};
    const bool replaces = ::fstatat(folder.get(), name.constData(), &status, AT_SYMLINK_NOFOLLOW) == 0;
    if (!replaces && errno != ENOENT) {
        lError = systemError(lPath);
        return false;
    }
    if (replaces && !S_ISREG(status.st_mode)) {
        lError = lPath + (S_ISLNK(status.st_mode) ? QStringLiteral(": a symbolic link") : QStringLiteral(": not a file"));
        return false;
    }
    QByteArray made;
    TDescriptor file = makeBeside(folder.get(), name, made);
    if (file.get() < 0) {
        lError = systemError(lPath);
        return false;
    }
    const bool written = writeAll(file.get(), lBytes) && (!replaces || ::fchmod(file.get(), status.st_mode & 07777) == 0) &&
                         ::fsync(file.get()) == 0 && file.close() &&
                         ::renameat(folder.get(), made.constData(), folder.get(), name.constData()) == 0;
    if (!written) {
        lError = systemError(lPath);
        ::unlinkat(folder.get(), made.constData(), 0);
    }
    return written;
}
