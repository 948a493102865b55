// The program folder a bench runs the service in: a bare home window, the simulated printer
// as the default one, and the user's folders (the runtime folder with its single-instance lock
// included) all in one temporary tree, so a bench runs beside any copy of the program. Make it
// before the Qt application where one is made: Qt looks the runtime folder up as it starts.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

// Writes lText to lFile, making its folder; a bench cannot go on without it.
inline void ZulBenchWrite(const QString &lFile, const QByteArray &lText)
{
    QDir().mkpath(QFileInfo(lFile).path());
    QFile out(lFile);
    if (!out.open(QIODevice::WriteOnly) || out.write(lText) != lText.size())
        qFatal("cannot write %s", qPrintable(lFile));
}

class ZulBenchServiceTree
{
public:
    // lSettings goes before the printer's section in config.ini.
    explicit ZulBenchServiceTree(const QByteArray &lSettings = {})
    {
        for (const char *name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
            qputenv(name, QFile::encodeName(path(QString::fromLatin1(name))));
        write(QStringLiteral("bin/program.xml"),
              "<root><program><title>zulPrinter</title><dir>zulPrinter</dir></program>"
              "<forms><form name=\"@Main\"/></forms></root>");
        write(QStringLiteral("bin/zulPrinter/data/config.ini"),
              lSettings + "[FiscalPrinter1]\r\nName=kasa\r\nProtocol=simulation\r\nDefault=1\r\n");
    }

    QString path(const QString &lRelative) const { return fDir.filePath(lRelative); }
    // The program file the application object is made with.
    QString program() const { return path(QStringLiteral("bin/zulprinter")); }
    void write(const QString &lRelative, const QByteArray &lText) const { ZulBenchWrite(path(lRelative), lText); }

private:
    QTemporaryDir fDir;
};
