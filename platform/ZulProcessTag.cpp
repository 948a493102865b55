// Process tags from /proc: the boot id and the start time of a process in clock ticks since
// the boot, which never repeat for one boot.
#include "platform/ZulProcessTag.h"

#include <QFile>
#include <QSysInfo>

#include <unistd.h>

namespace {

const QChar kSeparator = QLatin1Char('/');

QByteArray readProcFile(const QString &lPath)
{
    QFile file(lPath);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll().trimmed();
}

// The host and boot part shared by every tag of this machine's current boot.
QString machinePrefix()
{
    static const QString prefix = QSysInfo::machineHostName() + kSeparator +
                                  QString::fromLatin1(readProcFile(QStringLiteral("/proc/sys/kernel/random/boot_id")));
    return prefix;
}

QString machineName()
{
    return QSysInfo::machineHostName();
}

// The start time of process lPid (field 22 of its stat line, counted after the command
// name, which may hold spaces and parentheses); empty when it does not run.
QByteArray startTime(int64_t lPid)
{
    const QByteArray stat = readProcFile(QStringLiteral("/proc/%1/stat").arg(lPid));
    const qsizetype nameEnd = stat.lastIndexOf(')');
    if (nameEnd < 0)
        return QByteArray();
    const QList<QByteArray> fields = stat.mid(nameEnd + 2).split(' ');
    // The fields after the name start with field 3 (the state): field 22 is the 20th.
    return fields.size() > 19 ? fields.at(19) : QByteArray();
}

} // namespace

QString ZulProcessTag(int64_t lPid)
{
    const QByteArray started = startTime(lPid);
    if (lPid <= 0 || started.isEmpty())
        return QString();
    return machinePrefix() + kSeparator + QString::number(lPid) + kSeparator + QString::fromLatin1(started);
}

QString ZulOwnProcessTag()
{
    return ZulProcessTag(::getpid());
}

ZulRunState ZulProcessTagState(const QString &lTag)
{
    const QStringList parts = lTag.split(kSeparator);
    if (parts.size() != 4)
        return ZulRunState::Ended;
    if (parts.at(0) != machineName())
        return ZulRunState::OtherMachine;
    bool isNumber = false;
    const int64_t pid = parts.at(2).toLongLong(&isNumber);
    return isNumber && ZulProcessTag(pid) == lTag ? ZulRunState::Running : ZulRunState::Ended;
}
