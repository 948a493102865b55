// The built program run by a bench as a process of its own: placed in a temporary tree with
// its definition and companion libraries (it finds them beside and below its own folder), its
// user folders in the tree too, headless, with the settings the bench gives.
//
//   ZulBenchProgram program(ZUL_PROGRAM, "[Settings]\r\nTCPServer=1\r\nTCPServerPort=7361\r\n");
//   program.start();
//   program.waitForPort(7361);
#pragma once

#include "tests/ZulBuiltProgramFiles.h"

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <stdexcept>

// Ends a bench's run: its main reports the text.
[[noreturn]] inline void ZulBenchFail(const QString &lText)
{
    throw std::runtime_error(lText.toStdString());
}

// A loopback port no one listens on just now.
inline uint16_t ZulBenchFreePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        ZulBenchFail(QStringLiteral("no free port"));
    return probe.serverPort();
}

// Copies the built program lProgram into lTree (bin/ with its definition and its user folders,
// lib/ with its companion libraries; it finds them beside and below its own folder) with
// lSettings as the whole of its config.ini; answers the copy's file name.
inline QString ZulBenchProgramTree(const QTemporaryDir &lTree, const QString &lProgram, const QByteArray &lSettings)
{
    const QFileInfo built(lProgram);
    if (!built.isExecutable())
        ZulBenchFail(lProgram + QStringLiteral(" is not a program"));
    const QString bin = lTree.filePath(QStringLiteral("bin/"));
    QDir().mkpath(bin + QStringLiteral("zulPrinter/data"));
    const QString placed = ZulPlaceBuiltProgram(built.filePath(), lTree.path());
    if (!placed.isEmpty())
        ZulBenchFail(placed);
    QFile::copy(built.path() + QStringLiteral("/program.xml"), bin + QStringLiteral("program.xml"));
    QFile config(bin + QStringLiteral("zulPrinter/data/config.ini"));
    if (!config.open(QIODevice::WriteOnly) || config.write(lSettings) != lSettings.size())
        ZulBenchFail(QStringLiteral("cannot write the settings"));
    return bin + QStringLiteral("zulprinter");
}

// The environment of a program in lTree: headless, its home and user folders inside the tree.
inline QProcessEnvironment ZulBenchEnvironment(const QTemporaryDir &lTree)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const char *folder : {"home", "xdg/data", "xdg/config", "xdg/cache", "run"})
        QDir().mkpath(lTree.filePath(QString::fromLatin1(folder)));
    QFile::setPermissions(lTree.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    environment.insert(QStringLiteral("HOME"), lTree.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), lTree.filePath(QStringLiteral("xdg/data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), lTree.filePath(QStringLiteral("xdg/config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), lTree.filePath(QStringLiteral("xdg/cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), lTree.filePath(QStringLiteral("run")));
    return environment;
}

class ZulBenchProgram
{
public:
    static constexpr int kTimeoutMs = 30000;

    // lSettings is the whole of config.ini.
    ZulBenchProgram(const QString &lProgram, const QByteArray &lSettings)
        : fProgram(ZulBenchProgramTree(fTree, lProgram, lSettings))
    {
        fProcess.setProcessEnvironment(ZulBenchEnvironment(fTree));
        // Without a window the main log goes to standard error, a line per connection.
        fProcess.setStandardErrorFile(QProcess::nullDevice());
    }
    ~ZulBenchProgram()
    {
        if (fProcess.state() != QProcess::NotRunning) {
            fProcess.kill();
            fProcess.waitForFinished();
        }
    }

    void start()
    {
        fProcess.start(fProgram, {});
        if (!fProcess.waitForStarted(kTimeoutMs))
            ZulBenchFail(QStringLiteral("the program does not start: ") + fProcess.errorString());
    }
    // Waits until a server of the program takes connections on lPort.
    void waitForPort(uint16_t lPort)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kTimeoutMs) {
            if (fProcess.state() != QProcess::Running)
                ZulBenchFail(QStringLiteral("the program ended at its start"));
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, lPort);
            if (probe.waitForConnected(500))
                return;
            QThread::msleep(50);
        }
        ZulBenchFail(QStringLiteral("the program does not listen on port %1").arg(lPort));
    }
    // An orderly end, as a service manager asks for it: the program must end with code 0.
    void stop()
    {
        if (fProcess.state() == QProcess::NotRunning)
            return;
        fProcess.terminate();
        if (!fProcess.waitForFinished(kTimeoutMs)) {
            fProcess.kill();
            fProcess.waitForFinished();
            ZulBenchFail(QStringLiteral("the program did not end when asked"));
        }
        if (fProcess.exitStatus() != QProcess::NormalExit || fProcess.exitCode() != 0)
            ZulBenchFail(QStringLiteral("the program ended with code %1").arg(fProcess.exitCode()));
    }
    qint64 pid() const { return fProcess.processId(); }

private:
    QTemporaryDir fTree;
    QString fProgram;
    QProcess fProcess;
};

// The resident memory of process lPid in megabytes (VmRSS); 0 when it cannot be read.
inline double ZulBenchResidentMB(qint64 lPid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(lPid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}
