// SANE's test backend for a test program: zulsane, started for every list and scan, inherits
// the process's environment, so the first call, before any scanner is made, points SANE at a
// folder of the process's own that enables only the test backend (devices test:0 and test:1),
// never the machine's scanners or network backends.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

// True when the test backend is installed and chosen for this process.
inline bool ZulUseSaneTestBackend()
{
    static QTemporaryDir folder;
    static const bool ready = [] {
        const QString config = QStringLiteral("/etc/sane.d/test.conf");
        QFile dll(folder.filePath(QStringLiteral("dll.conf")));
        if (!folder.isValid() || !QFile::exists(config) || !dll.open(QIODevice::WriteOnly))
            return false;
        dll.write("test\n");
        dll.close();
        if (!QFile::copy(config, folder.filePath(QStringLiteral("test.conf"))))
            return false;
        qputenv("SANE_CONFIG_DIR", QFile::encodeName(folder.path()));
        return true;
    }();
    return ready;
}
