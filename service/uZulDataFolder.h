// The working folders the service keeps in its data folder, each named once: below the data
// folder, ending with "/".
#pragma once

#include <QString>
#include <QStringList>

namespace ZulDataFolder {

// Fetched documents on their way to the job queue.
inline const QString Import = QStringLiteral("xml/");
// Files fetched from the FTP server until they are stored.
inline const QString Ftp = QStringLiteral("ftp/");
// Documents the command lines hand in.
inline const QString CommandFiles = QStringLiteral("tcpfile/");

inline QStringList WorkFolders()
{
    return {Import, Ftp, CommandFiles};
}

} // namespace ZulDataFolder
