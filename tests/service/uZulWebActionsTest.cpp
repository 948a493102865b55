#include "service/uZulWebActions.h"

#include "core/ZulIniFiles.h"
#include "core/ZulXMLReader.h"
#include "tests/service/ZulServiceTestTree.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

namespace {

// A reply command element as the worker hands it over.
class Command
{
public:
    explicit Command(const QString &lXml)
    {
        fDoc.LoadFromCode(lXml);
        fDoc.setActive(true);
    }
    IXMLNode *node() const { return fDoc.DocumentElement(); }

private:
    TXMLDocument fDoc;
};

QString configCommand(const char *lSection, const char *lKey, const char *lValue)
{
    return QStringLiteral("<command name=\"config\"><param name=\"section\">%1</param><param name=\"name\">%2</param>"
                          "<param name=\"value\">%3</param></command>")
        .arg(QLatin1String(lSection), QLatin1String(lKey), QLatin1String(lValue));
}

QString actionCommand(const char *lWord)
{
    return QStringLiteral("<command name=\"zulprinter\"><param name=\"name\">%1</param></command>").arg(QLatin1String(lWord));
}

class WebActions : public ::testing::Test
{
protected:
    WebActions()
    {
        TZulWebActionTargets t;
        t.ConfigFile = [this] { return fDir.filePath(QStringLiteral("config.ini")); };
        t.Log = [this](const QString &lLine) { fLog.append(lLine); };
        t.ReloadSettings = [this](bool lAll) { ran(lAll ? "reloadsettingstrue" : "reloadsettings"); };
        t.InitTerminals = [this] { ran("initterminals"); };
        t.InitPrinters = [this] { ran("initprinters"); };
        t.InitGPrinters = [this] { ran("initgprinters"); };
        t.InitScanners = [this] { ran("initscanners"); };
        t.InitTasks = [this] { ran("inittasks"); };
        t.HideApp = [this] { ran("hideapp"); };
        t.RestoreApp = [this] { ran("restoreapp"); };
        t.Close = [this] { ran("close"); };
        t.APPTerminate = [this] { ran("appterminate"); };
        fActions = std::make_unique<TZulWebActions>(std::move(t));
    }
    void ran(const char *lWhat)
    {
        fRan.append(QString::fromLatin1(lWhat));
        fThreads.append(QThread::currentThread());
    }
    // Hands the command over on a worker thread, as the web-service worker does; the handing
    // over must not wait for this (main) thread, which does not serve events meanwhile.
    void fromWorker(const QString &lXml)
    {
        auto done = std::async(std::launch::async, [&] {
            const Command command(lXml);
            fActions->Parse(command.node()->getAttrS(QStringLiteral("name")), command.node());
        });
        ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    }
    void serve() { QCoreApplication::processEvents(); }
    QString setting(const char *lSection, const char *lKey)
    {
        return TIniFile(fDir.filePath(QStringLiteral("config.ini")), QString(), true)
            .ReadString(QLatin1String(lSection), QLatin1String(lKey), QStringLiteral("-"));
    }

    QTemporaryDir fDir;
    QStringList fLog;
    QStringList fRan;
    QList<QThread *> fThreads;
    std::unique_ptr<TZulWebActions> fActions;
};

TEST_F(WebActions, ActionsRunOnTheMainThreadLaterAndOnlyForTheirExactWords)
{
    const char *words[] = {"reloadsettings", "reloadsettingstrue", "initterminals", "initprinters", "initgprinters",
                           "initscanners",   "inittasks",          "hideapp",       "restoreapp",   "close",
                           "appterminate"};
    for (const char *word : words)
        fromWorker(actionCommand(word));
    for (const char *ignored : {"InitPrinters", "RELOADSETTINGS", "", "format"})
        fromWorker(actionCommand(ignored));
    fromWorker(QStringLiteral("<command name=\"other\"><param name=\"name\">initprinters</param></command>"));
    EXPECT_TRUE(fRan.isEmpty());
    serve();
    QStringList expected;
    for (const char *word : words)
        expected.append(QString::fromLatin1(word));
    EXPECT_EQ(fRan, expected);
    for (QThread *thread : std::as_const(fThreads))
        EXPECT_EQ(thread, QCoreApplication::instance()->thread());
}

TEST_F(WebActions, ConfigWritesOrdinarySettingsButNoDatabaseLinkPasswordKeyOrAddress)
{
    fromWorker(configCommand("Settings", "TCPServerPort", "7400"));
    EXPECT_EQ(setting("Settings", "TCPServerPort"), "-");
    serve();
    EXPECT_EQ(setting("Settings", "TCPServerPort"), "7400");
    const char *refused[] = {"DatabaseURL",        "TCPServerPass", "HTTPServerPass",    "KVGateMonitorKey",
                             "XMLMonitorURL1",     "XMLMonitorURL2Login", "FTPMonitorHost", "AtomStoreMonitorLogin",
                             "XMLMonitorURL3Token"};
    for (const char *key : refused)
        fromWorker(configCommand("Settings", key, "http://evil.example/"));
    serve();
    for (const char *key : refused) {
        EXPECT_EQ(setting("Settings", key), "-") << key;
        EXPECT_TRUE(fLog.join('\n').contains(QStringLiteral("[Settings] %1 nie może być zmienione zdalnie").arg(QLatin1String(key))))
            << key;
    }
}

TEST_F(WebActions, ActionsStillQueuedWhenTheServiceEndsAreDropped)
{
    fromWorker(actionCommand("inittasks"));
    fActions.reset();
    serve();
    EXPECT_TRUE(fRan.isEmpty());
}

} // namespace
