// The service's test tree: a program folder with a program definition, the user's folders
// and the data folder in a temporary tree; the service started in the test's process on it,
// or a copy of the built program started on it.
#pragma once

#include "framework/ZulApp.h"
#include "database/ZulDatabases.h"
#include "database/ZulQamTable.h"
#include "tests/ZulBuiltProgramFiles.h"
#include "tests/ZulTestEnvironment.h"
#include "service/uZulPrinter.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTimer>
#include <QMetaObject>

#include <functional>
#include <future>
#include <memory>
#include <vector>

namespace zultest {

inline constexpr int kWaitMs = 15000;

// Serves the main thread's events (the server's among them) until lDone holds or the time
// runs out.
inline bool serveEventsUntil(const std::function<bool()> &lDone, int lTimeoutMs = kWaitMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (lDone() || clock.elapsed() > lTimeoutMs)
            loop.quit();
    });
    check.start(2);
    if (!lDone())
        loop.exec();
    return lDone();
}

// A program folder with a program definition whose home window starts the timer, and the
// user's folders, all in a temporary tree.
class ServiceTree
{
public:
    ServiceTree()
    {
        for (const char *folder : {"bin", "home", "xdg/data", "xdg/config", "xdg/cache"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
        QDir().mkpath(path(QStringLiteral("run")));
        QFile::setPermissions(path(QStringLiteral("run")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        write(QStringLiteral("bin/program.xml"),
              "<root><program><title>zulPrinter</title><dir>zulPrinter</dir><version>1.2</version></program>"
              "<forms><form name=\"@Main\"/></forms></root>");
    }
    QString path(const QString &lRelative) const { return fDir.path() + QLatin1Char('/') + lRelative; }
    QString programFolder() const { return path(QStringLiteral("bin/")); }
    QString dataFolder() const { return path(QStringLiteral("bin/zulPrinter/data/")); }
    QString configFile() const { return dataFolder() + QStringLiteral("config.ini"); }
    void write(const QString &lRelative, const QByteArray &lText) const
    {
        const QString file = path(lRelative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << qPrintable(file);
        out.write(lText);
    }
    void writeConfig(const QByteArray &lText) const { write(QStringLiteral("bin/zulPrinter/data/config.ini"), lText); }
    QString read(const QString &lFile) const
    {
        QFile in(lFile);
        return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
    }
    // Today's file of a log ("logsA-", "logsB-").
    QString logFile(const char *lPrefix) const
    {
        return dataFolder() + QString::fromLatin1(lPrefix) + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")) +
               QStringLiteral(".txt");
    }

private:
    QTemporaryDir fDir{ZulTreeTemplateBeside(QStringLiteral(ZUL_PROGRAM))};
};

// The service started in this process with the tree's folders; the user's folders point
// into the tree for the test's length.
class ServiceTest : public ::testing::Test
{
    // Made first and ended last: the folders are the test tree's for the service's whole life.
    ZulSavedEnvironment fEnvironment{"XDG_DATA_HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME"};

protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(fTree.path(QStringLiteral("xdg/data"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(fTree.path(QStringLiteral("xdg/config"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(fTree.path(QStringLiteral("run"))));
    }
    void TearDown() override { fApp.reset(); }

    TQamFiscalPrinter &start(const QStringList &lArguments = {QStringLiteral("/logfile"), QStringLiteral("1"),
                                                              QStringLiteral("/lowlogfile"), QStringLiteral("1")})
    {
        fApp = std::make_unique<TZulApp>(ZulAppClassOf<TQamFiscalPrinter>(),
                                         fTree.programFolder() + QStringLiteral("zulprinter"), lArguments);
        EXPECT_TRUE(fApp->Initialized());
        return *dynamic_cast<TQamFiscalPrinter *>(fApp->MainApp());
    }
    // The service started on lConfig, its fiscal printers set up.
    TQamFiscalPrinter &startOn(const QByteArray &lConfig)
    {
        fTree.writeConfig(lConfig);
        TQamFiscalPrinter &service = start();
        EXPECT_TRUE(service.InitPrinters());
        return service;
    }
    // Every zul_receipts row of lService's database by id, column names in small letters,
    // pdata as text.
    static std::vector<QMap<QString, QString>> documentRows(TQamFiscalPrinter &lService)
    {
        std::vector<QMap<QString, QString>> rows;
        const auto table = lService.Database()->GetAll(QStringLiteral("SELECT * FROM zul_receipts ORDER BY id"));
        for (; !table->GetEOF(); table->Next()) {
            QMap<QString, QString> row;
            for (int32_t i = 0; i < table->GetColCount(); ++i)
                row[table->GetColumnName(i).toLower()] = table->GetFields(i);
            row[QStringLiteral("pdata")] = QString::fromUtf8(table->GetAnsiFieldByName(QStringLiteral("pdata")));
            rows.push_back(row);
        }
        return rows;
    }
    static void tick(TQamFiscalPrinter &lService, int32_t lFrom, int32_t lTo)
    {
        for (int32_t t = lFrom; t <= lTo; ++t)
            lService.RunTimer(t);
    }

    ServiceTree fTree;
    std::unique_ptr<TZulApp> fApp;
};

// A copy of the built program with the shipped definition, headless, in a temporary tree;
// the environment variables named in lUnset are left out. lInChild, when given, runs in the
// child before the program starts (to lower its limits, say).
inline std::unique_ptr<QProcess> startProgram(const ServiceTree &lTree, const QStringList &lArguments,
                                              const QStringList &lUnset = {},
                                              const std::function<void()> &lInChild = {})
{
    const QFileInfo built(QStringLiteral(ZUL_PROGRAM));
    const QString placed = ZulPlaceBuiltProgram(built.filePath(), lTree.path(QString()));
    EXPECT_TRUE(placed.isEmpty()) << placed.toStdString();
    QFile::remove(lTree.programFolder() + QStringLiteral("program.xml"));
    QFile::copy(built.path() + QStringLiteral("/program.xml"), lTree.programFolder() + QStringLiteral("program.xml"));
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("HOME"), lTree.path(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), lTree.path(QStringLiteral("xdg/data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), lTree.path(QStringLiteral("xdg/config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), lTree.path(QStringLiteral("xdg/cache")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), lTree.path(QStringLiteral("run")));
    // A temporary folder of its own: a program left without a runtime folder makes its own
    // there, so its single-instance lock never meets another copy's on this machine.
    QDir().mkpath(lTree.path(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("TMPDIR"), lTree.path(QStringLiteral("tmp")));
    for (const QString &name : lUnset)
        environment.remove(name);
    process->setProcessEnvironment(environment);
    if (lInChild)
        process->setChildProcessModifier(lInChild);
    process->start(lTree.programFolder() + QStringLiteral("zulprinter"), lArguments);
    return process;
}

inline bool waitForText(const ServiceTree &lTree, const QString &lFile, const QString &lText)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < kWaitMs) {
        if (lTree.read(lFile).contains(lText))
            return true;
        QThread::msleep(20);
    }
    return false;
}


// A file pool run held inside the first command line of a stored script: the service's
// command lines wait until Release. The run's thread looks its printer up on the test's
// thread, so the wait for it keeps that thread's events going.
class HeldFilePoolRun
{
public:
    // Starts the run on another thread and returns once it waits in its first line.
    explicit HeldFilePoolRun(TQamFiscalPrinter &lService)
    {
        lService.setCommandRunner([this](TZulCommandSession &, QStringList &, const QString &) {
            QMetaObject::invokeMethod(&fWaiting, &QEventLoop::quit, Qt::QueuedConnection);
            fReleased.wait();
            return false;
        });
        fRun = std::async(std::launch::async, [&lService] { return lService.RunFiscalPool(0); });
        fWaiting.exec();
    }
    // Lets the run go on; what the run answered.
    bool Release()
    {
        fRelease.set_value();
        return fRun.get();
    }

private:
    std::promise<void> fRelease;
    std::shared_future<void> fReleased = fRelease.get_future().share();
    QEventLoop fWaiting;
    std::future<bool> fRun;
};

} // namespace zultest
