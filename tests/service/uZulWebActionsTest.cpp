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
        .arg(QString::fromUtf8(lSection), QString::fromUtf8(lKey), QString::fromUtf8(lValue));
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
        t.DataFolder = [this] { return fDir.path() + QLatin1Char('/'); };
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

// Only the settings listed as ordinary arrive; every other one, and any value holding a line
// break, is refused with one line in the main log, and the file gains no line of its own.
TEST_F(WebActions, ConfigWritesOnlyTheOrdinarySettingsAndNoLineOfItsOwn)
{
    fromWorker(configCommand("Settings", "TCPServerPort", "7400"));
    EXPECT_EQ(setting("Settings", "TCPServerPort"), "-");
    serve();
    EXPECT_EQ(setting("Settings", "TCPServerPort"), "7400");
    struct Case
    {
        const char *section;
        const char *key;
        const char *value;
    };
    const Case allowed[] = {
        {"settings", "frequency", "30"},   {"Settings", "HTTPServer", "1"}, {"Settings", "AtomStoreMonitor", "0"},
        {"Developer", "LogFile", "1"},     {"Settings", "NoProbeOnError", "-1"},
    };
    const Case refused[] = {
        {"Settings", "DatabaseURL", "sqlite:/tmp/x.dat"},
        {"Settings", "TCPServerPass", "x"},
        {"Settings", "KVGateMonitorKey", "x"},
        {"Settings", "XMLMonitorURL1", "http://evil.example/"},
        {"Settings", "FTPMonitorHost", "evil.example"},
        {"Settings", "AtomStoreMonitorEndpoint", "http://evil.example/"},
        {"Settings", "AtomStoreMonitorID", "1"},
        {"Settings", "FolderMonitorFolder", "/etc/"},
        {"Settings", "Run", "0"},
        {"FiscalPrinter1", "IP", "10.0.0.1"},
        {"Evil", "TCPServerPort", "7400"},
        {"Settings&#13;&#10;DatabaseURL=x", "TCPServerPort", "7402"},
        {"Settings", "TCPServerPort&#13;&#10;DatabaseURL", "7403"},
    };
    for (const Case &c : allowed)
        fromWorker(configCommand(c.section, c.key, c.value));
    for (const Case &c : refused)
        fromWorker(configCommand(c.section, c.key, c.value));
    serve();
    for (const Case &c : allowed)
        EXPECT_EQ(setting(c.section, c.key), QString::fromLatin1(c.value)) << c.key;
    const QString log = fLog.join('\n');
    const auto decoded = [](const char *lXml) {
        return QString::fromLatin1(lXml).replace(QStringLiteral("&#13;"), QStringLiteral("\r")).replace(
            QStringLiteral("&#10;"), QStringLiteral("\n"));
    };
    for (const Case &c : refused) {
        EXPECT_EQ(log.count(QStringLiteral("[%1] %2 nie może być zmienione zdalnie").arg(decoded(c.section), decoded(c.key))), 1)
            << c.key;
    }
    EXPECT_EQ(setting("Settings", "TCPServerPort"), "7400");
    EXPECT_EQ(setting("Settings", "DatabaseURL"), "-");
    QFile file(fDir.filePath(QStringLiteral("config.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_FALSE(text.contains("Evil")) << text.constData();
    EXPECT_FALSE(text.contains("evil")) << text.constData();
}

// A name matches a listed setting only letter for letter, case aside in ASCII: a letter that
// Unicode folds to an ASCII one ("ſ", the long s) is another name. A value longer than the
// bound is refused whole, and the log line does not carry it.
TEST_F(WebActions, ConfigComparesNamesInAsciiAndBoundsTheValue)
{
    const QByteArray longest(TZulWebActions::kMaxSettingValue, '7');
    const QByteArray tooLong(TZulWebActions::kMaxSettingValue + 1, '8');
    fromWorker(configCommand("SETTINGS", "fastmode", "1"));
    fromWorker(configCommand("Settings", "Fa\u017FtMode", "0"));
    fromWorker(configCommand("\u017Fettings", "FastMode", "0"));
    fromWorker(configCommand("Settings", "tcp\u017Ferver", "0"));
    fromWorker(configCommand("Settings", "HTTPServerPort", longest.constData()));
    fromWorker(configCommand("Settings", "TCPServerPort", tooLong.constData()));
    serve();
    EXPECT_EQ(setting("Settings", "FastMode"), "1");
    EXPECT_EQ(setting("Settings", "HTTPServerPort"), QString::fromLatin1(longest));
    EXPECT_EQ(setting("Settings", "TCPServerPort"), "-");
    QFile file(fDir.filePath(QStringLiteral("config.ini")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_FALSE(text.contains(QChar(0x017F))) << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromLatin1(tooLong)));
    const QString log = fLog.join('\n');
    EXPECT_EQ(log.count(QStringLiteral("nie może być zmienione zdalnie")), 3) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("wartość ustawienia [Settings] TCPServerPort jest dłuższa niż 1024 znaków")), 1)
        << log.toStdString();
    EXPECT_FALSE(log.contains(QString::fromLatin1(tooLong)));
}

// A value that would start a line of its own in the settings file, or hide one (a control
// character, a Unicode line or paragraph separator), is refused; the log line names the
// character by its code, not the setting, which may be changed.
TEST_F(WebActions, ConfigRefusesAValueThatBreaksALineAndSaysWhy)
{
    const struct
    {
        const char *value;
        const char *code;
    } cases[] = {
        {"7401&#13;&#10;[Evil]&#13;&#10;DatabaseURL=x", "U+000D"},
        {"7402\u2028[Evil]", "U+2028"},
        {"7403\u2029DatabaseURL=x", "U+2029"},
        {"74&#9;04", "U+0009"},
    };
    for (const auto &c : cases)
        fromWorker(configCommand("Settings", "TCPServerPort", c.value));
    serve();
    EXPECT_EQ(setting("Settings", "TCPServerPort"), "-");
    const QString log = fLog.join('\n');
    for (const auto &c : cases)
        EXPECT_EQ(log.count(QStringLiteral("wartość ustawienia [Settings] TCPServerPort zawiera znak sterujący ") +
                            QLatin1String(c.code)),
                  1)
            << c.code << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("nie może być zmienione zdalnie"))) << log.toStdString();
    QFile file(fDir.filePath(QStringLiteral("config.ini")));
    const QString text = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    EXPECT_FALSE(text.contains(QChar(0x2028)) || text.contains(QChar(0x2029)) || text.contains(QStringLiteral("Evil")))
        << text.toStdString();
}

// A reply's files arrive, but never over what the service keeps in its data folder; each
// refusal is one line of the main log.
TEST_F(WebActions, SaveKeepsAwayFromTheSettingsTheDatabasesTheLogsAndTheWorkingFolders)
{
    QFile sqlite(fDir.filePath(QStringLiteral("orders.db")));
    ASSERT_TRUE(sqlite.open(QIODevice::WriteOnly));
    sqlite.write(QByteArray("SQLite format 3\0", 16) + QByteArray(100, '\0'));
    sqlite.close();
    const char *kept[] = {"config.ini",   "database.dat",      "database.dat-wal", "shared.dat-journal",
                          "orders.db",    "logsA-2026-01-02.txt", "logsTerm-x.txt", "xml/import1.xml",
                          "ftp/a.xml",    "tcpfile/c.xml",     "paragon.pr"};
    const char *own[] = {"modules/shop.xml", "own.txt", "logo.png", "paragon.xml", "xmlfiles/a.xml"};
    for (const char *name : kept)
        EXPECT_FALSE(fActions->MaySave(fDir.filePath(QLatin1String(name)))) << name;
    for (const char *name : own)
        EXPECT_TRUE(fActions->MaySave(fDir.filePath(QLatin1String(name)))) << name;
    const QString log = fLog.join('\n');
    for (const char *name : kept)
        EXPECT_EQ(log.count(QStringLiteral("plik %1 nie może być zapisany zdalnie").arg(fDir.filePath(QLatin1String(name)))), 1)
            << name;
    EXPECT_EQ(fLog.size(), int(std::size(kept)));
}

// What a name leads to decides: a link to the settings file is the settings file, a link to a
// folder outside leads outside.
TEST_F(WebActions, SaveDecidesOnWhereALinkLeads)
{
    QTemporaryDir outside;
    QFile config(fDir.filePath(QStringLiteral("config.ini")));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.close();
    ASSERT_TRUE(QFile::link(fDir.filePath(QStringLiteral("config.ini")), fDir.filePath(QStringLiteral("cfglink"))));
    ASSERT_TRUE(QFile::link(outside.path(), fDir.filePath(QStringLiteral("outlink"))));
    EXPECT_FALSE(fActions->MaySave(fDir.filePath(QStringLiteral("cfglink"))));
    EXPECT_FALSE(fActions->MaySave(fDir.filePath(QStringLiteral("outlink/x.txt"))));
    EXPECT_FALSE(fActions->MaySave(outside.filePath(QStringLiteral("x.txt"))));
    EXPECT_TRUE(fActions->MaySave(fDir.filePath(QStringLiteral("own.txt"))));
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
