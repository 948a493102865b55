#include "service/uZulWebActions.h"

#include "core/ZulIniFiles.h"
#include "core/ZulXMLReader.h"
#include "tests/peers/PosnetPeer.h"
#include "tests/service/ZulRunningService.h"
#include "tests/service/ZulServiceTestTree.h"
#include "devices/fiscal/front/ZulFiscalPrinter.h"
#include "service/queue/uZulPrinterTables.h"
#include "service/uZulPrinter.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

namespace {

using zultest::ServiceTest;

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
        t.DeviceWaiting = [this] { return fDeviceWaiting; };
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
    bool fDeviceWaiting = false;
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

TEST_F(WebActions, ActionsThatComeDuringADevicesWaitRunInOrderOnceItHasEnded)
{
    fDeviceWaiting = true;
    fromWorker(configCommand("Settings", "TCPServerPort", "7400"));
    fromWorker(actionCommand("reloadsettings"));
    fromWorker(actionCommand("initprinters"));
    serve();
    EXPECT_TRUE(fRan.isEmpty());
    EXPECT_EQ(setting("Settings", "TCPServerPort"), "-");
    fDeviceWaiting = false;
    ASSERT_TRUE(zultest::serveEventsUntil([&] { return fRan.size() == 2; }));
    EXPECT_EQ(fRan, QStringList({QStringLiteral("reloadsettings"), QStringLiteral("initprinters")}));
    EXPECT_EQ(setting("Settings", "TCPServerPort"), "7400");
}

// The printer list rebuild asked for while the document pool prints, as the worker asks for
// it: handed over while the printer holds its answer to the receipt's line, the main thread
// serving events in the driver's wait. The receipt in progress is printed whole and once;
// the list is rebuilt after it.
TEST_F(ServiceTest, APrinterRebuildAskedForDuringAReceiptWaitsForItsEnd)
{
    PosnetPeer printer;
    ASSERT_TRUE(printer.startTcp());
    TQamFiscalPrinter &service = startOn(zultest::posnetOn(printer) + "Default=1\r\n");
    fTree.write(QStringLiteral("in/r1.xml"), zultest::receipt(QStringLiteral("R1"), QStringLiteral("Chleb")));
    QString error;
    const int32_t job = service.ParseFile(fTree.path(QStringLiteral("in/r1.xml")), QStringLiteral("r1.xml"), false,
                                          ZulJobSource::Folder, error, 0, QString());
    ASSERT_GT(job, 0) << qPrintable(error);
    ASSERT_TRUE(service.RunFiscalPool(job));
    const std::shared_ptr<TZulFiscalPrinter> before = service.Printer();
    ASSERT_TRUE(before);

    std::mutex lock;
    std::condition_variable servedChanged;
    bool served = false;
    std::atomic<bool> handedOver{false};
    printer.setOnFrame([&](const QString &lMnemonic) {
        if (lMnemonic != u"trline" || handedOver.exchange(true))
            return;
        const Command command(actionCommand("initprinters"));
        service.WebAPIResultParseNode(QStringLiteral("zulprinter"), command.node());
        // Once this has run, the main thread has served what was queued before it.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                const std::lock_guard guard(lock);
                served = true;
                servedChanged.notify_all();
            },
            Qt::QueuedConnection);
        std::unique_lock wait(lock);
        servedChanged.wait_for(wait, std::chrono::milliseconds(zultest::kWaitMs), [&] { return served; });
    });
    printer.clearJournal();
    ASSERT_TRUE(service.RunPool(0, false));
    printer.setOnFrame({});

    ASSERT_TRUE(handedOver);
    EXPECT_TRUE(served);
    const QStringList frames = zultest::receiptFrames(printer);
    EXPECT_EQ(frames.filter(QStringLiteral("trinit")).size(), 1) << qPrintable(frames.join('|'));
    EXPECT_EQ(frames.filter(QStringLiteral("Chleb")).size(), 1) << qPrintable(frames.join('|'));
    EXPECT_EQ(frames.filter(QStringLiteral("trend")).size(), 1) << qPrintable(frames.join('|'));
    EXPECT_EQ(service.Database()->GetValueI(QStringLiteral("SELECT pstatus FROM zul_receipts"), -1),
              ZulDocumentStatus::Done);
    EXPECT_EQ(service.Printer(), before);
    EXPECT_TRUE(zultest::serveEventsUntil([&] { return service.Printer() != before; }));
}

} // namespace
