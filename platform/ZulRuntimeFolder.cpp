// The runtime folder on POSIX calls: the folder is opened without following links and
// checked through its descriptor, so nothing can swap it between the check and the use.
#include "platform/ZulRuntimeFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr mode_t kPrivate = S_IRWXU;

// Opens the folder itself, a link refused; -1 when it is no folder.
int openFolder(const QString &lPath)
{
    const QByteArray path = QFile::encodeName(lPath);
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The folder is ours and private; with lTighten a folder of ours that others may read is
// made private first.
bool isPrivateFolder(const QString &lPath, bool lTighten)
{
    if (lPath.isEmpty())
        return false;
    const int fd = openFolder(lPath);
    if (fd == -1)
        return false;
    struct stat info = {};
    bool ok = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
    if (ok && (info.st_mode & 07777) != kPrivate)
        ok = lTighten && ::fchmod(fd, kPrivate) == 0;
    ::close(fd);
    return ok;
}

// Makes the folder, private, when it is missing; false when it cannot be made.
bool makeFolder(const QString &lPath)
{
    return ::mkdir(QFile::encodeName(lPath).constData(), kPrivate) == 0 || errno == EEXIST;
}

// The program's own folder in the temporary folder; empty when it cannot be made ours.
QString ownFolder()
{
    const QString path = QDir::tempPath() + QStringLiteral("/zulprinter-runtime-") + QString::number(::geteuid());
    return makeFolder(path) && isPrivateFolder(path, true) ? path : QString();
}

} // namespace

QString ZulUseRuntimeFolder()
{
    const QString given = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!given.isEmpty() && makeFolder(given) && isPrivateFolder(given, false))
        return given;
    const QString folder = ownFolder();
    if (!folder.isEmpty())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder));
    return folder;
}
