#include "platform/ZulPathLinks.h"

#include <QFile>

#include <cerrno>

#include <sys/stat.h>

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
