#include "framework/ZulApp.h"

#include "framework/ZulFiles.h"
#include "core/ZulFormatSettings.h"
#include "core/ZulPromptLine.h"
#include "core/ZulUtils.h"
#include "framework/ZulWebAPI.h"
#include "script/ZulScriptContext.h"
#include "script/ZulScriptValue.h"
#include "tests/ZulBuiltProgramFiles.h"
#include "tests/framework/ZulHttpTestPeer.h"
#include "tests/framework/ZulScriptMessageSink.h"
#include "tests/ZulTestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <grp.h>
#include <memory>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

// Failure messages show texts as text.
static void PrintTo(const QString &lText, std::ostream *lOut)
{
    *lOut << '"' << lText.toStdString() << '"';
}

namespace {

// Generous: a sanitizer build of the program takes a while to come up.
constexpr int kWaitMs = 30000;

// A folder tree for one test: the program folder "bin", a home with its XDG folders and
// the runtime folder the single-instance lock lives in.
class TestTree
{
public:
    // lTemplate as QTemporaryDir takes it; the system's temporary folder when empty.
    explicit TestTree(const QString &lTemplate = {})
        : fDir(lTemplate.isEmpty() ? QDir::tempPath() + QStringLiteral("/framework_tests-XXXXXX") : lTemplate)
    {
        for (const char *folder : {"bin", "home", "xdg/data", "xdg/config", "xdg/cache"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
        QDir().mkpath(path(QStringLiteral("run")));
        ::chmod(QFile::encodeName(path(QStringLiteral("run"))).constData(), 0700);
    }
    ~TestTree() { setProgramFolderWritable(true); }

    QString path(const QString &lRelative) const { return fDir.path() + QLatin1Char('/') + lRelative; }
    QString programFolder() const { return path(QStringLiteral("bin")) + QLatin1Char('/'); }
    QString dataHome() const { return path(QStringLiteral("xdg/data")) + QLatin1Char('/'); }

    void write(const QString &lRelative, const QByteArray &lText) const
    {
        const QString file = path(lRelative);
        QDir().mkpath(QFileInfo(file).path());
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly)) << qPrintable(file);
        out.write(lText);
    }
    // A program definition with the given children of its "program" element.
    void writeDefinition(const QString &lRelative, const QByteArray &lProgram, const QByteArray &lForms = {}) const
    {
        write(lRelative, "<root>\r\n<program>" + lProgram + "</program>\r\n" + lForms + "</root>\r\n");
    }
    void setProgramFolderWritable(bool lWritable) const
    {
        ::chmod(QFile::encodeName(path(QStringLiteral("bin"))).constData(), lWritable ? 0755 : 0555);
    }

private:
    QTemporaryDir fDir;
};

// ---- The application base object in this process ------------------------------------------

// What the test's application object saw of the start-up and the shutdown.
struct Probe
{
    QString dataInConstructor;
    int inits = 0;
    QString configAtInit;
    int formsAtInit = -1;
    bool throwInInit = false;
    bool beforeEndWithParserAndRegistry = false;
    int beforeEnds = 0;
    bool destroyedAfterParserAndRegistry = false;
    QString dataAtDestruction;
};

class ProbeApp : public TZulSimpleApp
{
public:
    explicit ProbeApp(Probe &lProbe) : fProbe(lProbe)
    {
        fProbe.dataInConstructor = APP->PATH.DATA;
        APP->CMDLines()->AddParam(QStringLiteral("min"), 0, QString());
        APP->PATH.REGISTRYKEY = QStringLiteral("Software\\Kivomar\\zulPrinter");
    }
    ~ProbeApp() override
    {
        fProbe.destroyedAfterParserAndRegistry = APP && !APP->CMDLines() && !APP->Preloader();
        fProbe.dataAtDestruction = APP ? APP->PATH.DATA : QString();
    }
    void Init() override
    {
        ++fProbe.inits;
        fProbe.configAtInit = APP->PATH.CONFIGFILE;
        fProbe.formsAtInit = APP->Preloader()->Forms().Count();
        if (fProbe.throwInInit)
            throw ZulError(QStringLiteral("Nie można połączyć się z bazą danych"));
    }
    void BeforeEnd() override
    {
        ++fProbe.beforeEnds;
        fProbe.beforeEndWithParserAndRegistry = APP && APP->CMDLines() && APP->Preloader() && APP->MainApp() == this;
    }

private:
    Probe &fProbe;
};

TZulAppClass probeClass(Probe &lProbe)
{
    return [&lProbe] { return std::unique_ptr<TZulBaseApp>(std::make_unique<ProbeApp>(lProbe)); };
}

// Points the user's data and runtime folders into a test tree for the test's length.
class ZulAppStartUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(fTree.path(QStringLiteral("xdg/data"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(fTree.path(QStringLiteral("run"))));
    }

    std::unique_ptr<TZulApp> start(const TZulAppClass &lClass = {}, const QStringList &lArguments = {}) const
    {
        return std::make_unique<TZulApp>(lClass, fTree.programFolder() + QStringLiteral("zulprinter"), lArguments);
    }

    TestTree fTree;

private:
    ZulSavedEnvironment fEnvironment{"XDG_DATA_HOME", "XDG_RUNTIME_DIR"};
};

TEST(VersionToInt, TakesTwoDigitsFromEachOfTheFirstThreeParts)
{
    const struct Case
    {
        const char *version;
        int32_t expected;
    } cases[] = {
        {"3.12.1.40", 31201}, {"1.5", 10500},     {"3", 30000}, {"", 0},
        {"10.123.7", 101207}, {"2.0.0.0", 20000}, {"1.x", 0},   {"1..2", 1002},
    };
    for (const Case &c : cases)
        EXPECT_EQ(VersionToInt(QString::fromLatin1(c.version)), c.expected) << c.version;
}

TEST_F(ZulAppStartUp, ReadsTheProgramInformationFromTheDefinition)
{
    const struct Case
    {
        const char *what;
        QByteArray program;
        const char *name, *name1, *name2, *dirname, *url, *version, *fullVersion;
        int32_t intVersion;
        bool oldSkin;
        const char *skin;
    } cases[] = {
        {"every element",
         "<title>Sklep</title><subtitle1>Kasa</subtitle1><subtitle2>Druk</subtitle2><dir>Shop</dir>"
         "<url>https://example.com/ws/</url><updateurl>https://example.com/up/</updateurl><id>42</id>"
         "<version>3.12.1.40</version><oldskin/><skin>Blue</skin>",
         "Sklep", "Kasa", "Druk", "Shop", "https://example.com/ws/", "3.12.1.40", "3.12.1.40 (64bit)", 31201, true,
         "Blue"},
        {"subtitle2 without subtitle1", "<title>Sklep</title><subtitle2>Druk</subtitle2><version>3</version>",
         "Sklep", "Sklep", "", "", "", "3", "3 (64bit)", 30000, false, ""},
        {"an empty program element", "", "zulSystem v2.0", "zulSystem v2.0", "", "", "", "", " (64bit)", 0, false,
         ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fTree.writeDefinition(QStringLiteral("bin/program.xml"), c.program);
        const auto app = start();
        ASSERT_TRUE(app->Initialized());
        EXPECT_EQ(app->INFO.NAME, QString::fromUtf8(c.name));
        EXPECT_EQ(app->INFO.NAME1, QString::fromUtf8(c.name1));
        EXPECT_EQ(app->INFO.NAME2, QString::fromUtf8(c.name2));
        EXPECT_EQ(app->INFO.DIRNAME, QString::fromUtf8(c.dirname));
        EXPECT_EQ(app->INFO.URL, QString::fromUtf8(c.url));
        EXPECT_EQ(app->INFO.VERSION, QString::fromUtf8(c.version));
        EXPECT_EQ(app->INFO.FULLVERSION, QString::fromUtf8(c.fullVersion));
        EXPECT_EQ(app->INFO.INTVERSION, c.intVersion);
        EXPECT_EQ(app->OldSkin(), c.oldSkin);
        EXPECT_EQ(app->SkinName(), QString::fromUtf8(c.skin));
        EXPECT_EQ(app->StartFile(), fTree.programFolder() + QStringLiteral("program.xml"));
        EXPECT_TRUE(app->URLS().isEmpty());
    }
}

// Until the definition names the web service, there is nothing the worker would call; the
// reserved ".invalid" placeholder names nothing either.
TEST_F(ZulAppStartUp, OnlyTheWebServiceAddressesTheDefinitionNamesAreCalled)
{
    const struct Case
    {
        const char *what;
        QByteArray program;
        QStringList urls;
    } cases[] = {
        {"no webapi element", "<title>Sklep</title>", {}},
        {"an empty one", "<title>Sklep</title><webapi> </webapi>", {}},
        {"the placeholder", "<title>Sklep</title><webapi>https://ws.zulprinter.invalid/api/</webapi>", {}},
        {"two addresses and a placeholder",
         "<title>Sklep</title><webapi>https://a.example.com/api/</webapi>"
         "<webapi>https://WS.ZULPRINTER.INVALID/api/</webapi><webapi>https://b.example.com/</webapi>",
         {QStringLiteral("https://a.example.com/api/"), QStringLiteral("https://b.example.com/")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fTree.writeDefinition(QStringLiteral("bin/program.xml"), c.program);
        const auto app = start();
        ASSERT_TRUE(app->Initialized());
        EXPECT_EQ(app->URLS(), c.urls);
    }
}

// Text variables in braces: the program's information and folders, files read in as they
// stand (a file naming itself is inserted once, not without end).
TEST_F(ZulAppStartUp, ReplacesTextVariables)
{
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "<title>Sklep</title><version>3.1</version><id>7</id>");
    const auto app = start();
    ASSERT_TRUE(app->Initialized());
    const QString data = app->PATH.DATA;
    QFile inner(app->PATH.APP + QStringLiteral("inner.txt"));
    ASSERT_TRUE(inner.open(QIODevice::WriteOnly));
    inner.write("{@appid} and {@appversion}");
    inner.close();
    QFile self(app->PATH.APP + QStringLiteral("self.txt"));
    ASSERT_TRUE(self.open(QIODevice::WriteOnly));
    self.write("x{@loadfile:self.txt}");
    self.close();
    const struct Case
    {
        QString caption;
        QString expected;
    } cases[] = {
        {QStringLiteral("v{@appversion} in {@pathdata}x"), QStringLiteral("v3.1 in ") + data + QStringLiteral("x")},
        {QStringLiteral("{@appname} #{@appid}{@pathsep}"), QStringLiteral("Sklep v3.1 #7") + app->PATH.S},
        {QStringLiteral("{@unknown} {notvariable} {@appid"), QStringLiteral("{@unknown} {notvariable} {@appid")},
        {QStringLiteral("@empty@"), QStringLiteral("@empty@")},
        {QString(), QString()},
        {QStringLiteral("[{@loadfile:inner.txt}]"), QStringLiteral("[{@appid} and {@appversion}\r\n]")},
        {QStringLiteral("{@loadfile:self.txt}{@appid}"), QStringLiteral("x{@loadfile:self.txt}\r\n7")},
        {QStringLiteral("{@loadfile:none.txt}"), QStringLiteral("File none.txt not found!")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        EXPECT_EQ(app->S2Vis(c.caption, nullptr), c.expected);
    }
}

TEST_F(ZulAppStartUp, TakesTheFirstProgramDefinitionOfTheSearchList)
{
    // Each row adds files to the program folder; the first of the search list wins.
    const struct Case
    {
        const char *added;
        const char *expected;
    } cases[] = {
        {"plugins/program.xml", "plugins/program.xml"}, {"modules/program.xml", "modules/program.xml"},
        {"main.xml", "main.xml"},                       {"plugins/zulprinter.xml", "plugins/zulprinter.xml"},
        {"modules/zulprinter.xml", "modules/zulprinter.xml"}, {"program.xml", "program.xml"},
        {"zulprinter.xml", "zulprinter.xml"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.added);
        fTree.writeDefinition(QStringLiteral("bin/") + QString::fromLatin1(c.added),
                              "<title>" + QByteArray(c.added) + "</title>");
        const auto app = start();
        ASSERT_TRUE(app->Initialized());
        EXPECT_EQ(app->StartFile(), fTree.programFolder() + QString::fromLatin1(c.expected));
        EXPECT_EQ(app->INFO.NAME, QString::fromLatin1(c.expected));
    }
}

TEST_F(ZulAppStartUp, ChoosesTheDataFolderByMode)
{
    const struct Case
    {
        const char *what;
        const char *marker;  // file or folder put in the program folder
        bool markerIsFolder;
        QByteArray dir;
        bool portable;
        const char *data;  // below the program folder when portable, else below the data home
    } cases[] = {
        {"portable by default", nullptr, false, "", true, "data/"},
        {"portable with a folder name", "usb.dat", false, "<dir>Shop</dir>", true, "Shop/data/"},
        {"a stale probe file is replaced", "save.test", false, "<dir>Shop</dir>", true, "Shop/data/"},
        {"nousb.dat wins over usb.dat", "nousb.dat", false, "<dir>Shop</dir>", false, "Shop/data/"},
        {"nousb.dat without a folder name", "nousb.dat", false, "", false, "data/"},
        {"a probe that cannot be made", "save.test", true, "<dir>Shop</dir>", false, "Shop/data/"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TestTree tree;
        qputenv("XDG_DATA_HOME", QFile::encodeName(tree.path(QStringLiteral("xdg/data"))));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(tree.path(QStringLiteral("run"))));
        tree.write(QStringLiteral("bin/usb.dat"), "");
        if (c.marker && c.markerIsFolder)
            QDir().mkpath(tree.programFolder() + QString::fromLatin1(c.marker));
        else if (c.marker)
            tree.write(QStringLiteral("bin/") + QString::fromLatin1(c.marker), "");
        tree.writeDefinition(QStringLiteral("bin/program.xml"), c.dir);

        const auto app = std::make_unique<TZulApp>(TZulAppClass{}, tree.programFolder() + QStringLiteral("zulprinter"),
                                                   QStringList{});
        ASSERT_TRUE(app->Initialized());
        const QString expected = (c.portable ? tree.programFolder() : tree.dataHome()) + QString::fromLatin1(c.data);
        EXPECT_EQ(app->USBMode(), c.portable);
        EXPECT_EQ(app->PATH.DATA, expected);
        EXPECT_TRUE(QFileInfo(expected).isDir());
        EXPECT_EQ(app->PATH.APP, tree.programFolder());
        EXPECT_EQ(app->PATH.APPHOME, tree.programFolder());
        EXPECT_EQ(app->PATH.CACHE, tree.programFolder() + QStringLiteral("cache"));
        EXPECT_EQ(app->PATH.MODULES, tree.programFolder() + QStringLiteral("modules"));
        EXPECT_EQ(app->PATH.CONFIGFILE, expected + QStringLiteral("config.ini"));
        if (!c.markerIsFolder) {
            EXPECT_FALSE(QFileInfo::exists(tree.programFolder() + QStringLiteral("save.test")));
        }
    }
}

TEST_F(ZulAppStartUp, ConfigOptionNamesTheSettingsFile)
{
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "<dir>Shop</dir>");
    const QString data = fTree.programFolder() + QStringLiteral("Shop/data/");
    const QString app = fTree.programFolder();
    const struct Case
    {
        QStringList arguments;
        QString expected;
    } cases[] = {
        {{}, data + QStringLiteral("config.ini")},
        {{QStringLiteral("/config"), QString()}, data + QStringLiteral("config.ini")},
        {{QStringLiteral("/config"), QStringLiteral("my")}, data + QStringLiteral("my.ini")},
        {{QStringLiteral("/CONFIG"), QStringLiteral("my.cfg")}, data + QStringLiteral("my.cfg")},
        {{QStringLiteral("/config"), QStringLiteral("sub/my.cfg")}, app + QStringLiteral("sub/my.cfg")},
        {{QStringLiteral("/config"), QStringLiteral("sub.d/my")}, app + QStringLiteral("sub.d/my.ini")},
        {{QStringLiteral("/config"), QStringLiteral("/etc/zul/x.ini")}, QStringLiteral("/etc/zul/x.ini")},
        {{QStringLiteral("/config"), QStringLiteral("C:\\x.ini")}, QStringLiteral("C:\\x.ini")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(qPrintable(c.arguments.join(QLatin1Char(' '))));
        Probe probe;
        const auto started = start(probeClass(probe), c.arguments);
        ASSERT_TRUE(started->Initialized());
        EXPECT_EQ(started->PATH.CONFIGFILE, c.expected);
        EXPECT_EQ(probe.configAtInit, c.expected);
    }
}

TEST_F(ZulAppStartUp, MakesTheApplicationObjectBeforeReadingTheCommandLineAndScansAfterItsInit)
{
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "<dir>Shop</dir>",
                          "<forms><form name=\"@Main\"/></forms>\r\n");
    Probe probe;
    const auto app = start(probeClass(probe), {QStringLiteral("/min")});
    ASSERT_TRUE(app->Initialized());
    EXPECT_EQ(app->ExitCode(), 0);
    EXPECT_NE(dynamic_cast<ProbeApp *>(app->MainApp()), nullptr);
    EXPECT_TRUE(app->CMDLines()->isParam(QStringLiteral("min")));
    EXPECT_EQ(app->PATH.REGISTRYKEY, QStringLiteral("Software\\Kivomar\\zulPrinter"));
    EXPECT_EQ(probe.dataInConstructor, fTree.programFolder() + QStringLiteral("Shop/data/"));
    EXPECT_EQ(probe.inits, 1);
    EXPECT_EQ(probe.formsAtInit, 0);
    EXPECT_NE(app->Preloader()->Forms().find(QStringLiteral("@Main")), nullptr);
}

TEST_F(ZulAppStartUp, WithoutAnApplicationClassMakesTheDoNothingOne)
{
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "");
    const TZulAppClass classes[] = {TZulAppClass{}, [] { return std::unique_ptr<TZulBaseApp>(); }};
    for (const TZulAppClass &appClass : classes) {
        const auto app = start(appClass);
        ASSERT_TRUE(app->Initialized());
        EXPECT_NE(dynamic_cast<TZulSimpleApp *>(app->MainApp()), nullptr);
    }
}

TEST_F(ZulAppStartUp, AFailingApplicationObjectEndsTheStartBeforeTheScan)
{
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "", "<forms><form name=\"@Main\"/></forms>\r\n");
    const TZulAppClass throwingClass = []() -> std::unique_ptr<TZulBaseApp> {
        throw ZulError(QStringLiteral("Brak licencji"));
    };
    Probe probe;
    probe.throwInInit = true;
    for (const TZulAppClass &appClass : {throwingClass, probeClass(probe)}) {
        const auto app = start(appClass);
        EXPECT_FALSE(app->Initialized());
        EXPECT_EQ(app->ExitCode(), 1);
        EXPECT_EQ(app->Preloader()->Forms().Count(), 0);
    }
    EXPECT_EQ(probe.inits, 1);
}

TEST_F(ZulAppStartUp, GoesDownInOrderAndClearsAppLast)
{
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "");
    Probe probe;
    auto app = start(probeClass(probe));
    ASSERT_TRUE(app->Initialized());
    EXPECT_EQ(APP, app.get());
    const QString data = app->PATH.DATA;
    app.reset();
    EXPECT_EQ(probe.beforeEnds, 1);
    EXPECT_TRUE(probe.beforeEndWithParserAndRegistry);
    EXPECT_TRUE(probe.destroyedAfterParserAndRegistry);
    EXPECT_EQ(probe.dataAtDestruction, data);
    EXPECT_EQ(APP, nullptr);
}

TEST_F(ZulAppStartUp, ScansTheProgramModulesAndPluginsFoldersButNeverTheDataFolder)
{
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "", "<forms><form name=\"@Program\"/></forms>\r\n");
    fTree.write(QStringLiteral("bin/modules/shop.xml"), "<module><forms><form name=\"@Module\"/></forms></module>");
    fTree.write(QStringLiteral("bin/modules/sub/deep.xml"), "<module><forms><form name=\"@Deep\"/></forms></module>");
    fTree.write(QStringLiteral("bin/plugins/plug.xml"), "<plugin><forms><form name=\"@Plugin\"/></forms></plugin>");
    // A job file dropped into the data folder of the portable installation.
    fTree.write(QStringLiteral("bin/data/job.xml"), "<root><forms><form name=\"@Job\"/></forms></root>");
    const auto app = start();
    ASSERT_TRUE(app->Initialized());
    ASSERT_EQ(app->PATH.DATA, fTree.programFolder() + QStringLiteral("data/"));
    const TZulList<TZulFormInfo> &forms = app->Preloader()->Forms();
    for (const char *name : {"@Program", "@Module", "@Deep", "@Plugin"})
        EXPECT_NE(forms.find(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(forms.find(QStringLiteral("@Job")), nullptr);
}

TEST_F(ZulAppStartUp, FixesTheFormatSettingsWhateverTheUserLocale)
{
    TZulFormatSettings local;
    local.DecimalSeparator = QLatin1Char(',');
    local.ThousandSeparator = QChar(0xA0);
    local.DateSeparator = QLatin1Char('.');
    local.ShortDateFormat = QStringLiteral("dd.mm.yyyy");
    local.CurrencyString = QStringLiteral("zł");
    local.NegCurrFormat = 8;
    local.CurrencyDecimals = 3;
    SetZulFormatSettings(local);
    std::setlocale(LC_NUMERIC, "C.UTF-8");
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "");

    const auto app = start();
    const TZulFormatSettings &fixed = ZulFormatSettings();
    EXPECT_EQ(fixed.DecimalSeparator, QLatin1Char('.'));
    EXPECT_TRUE(fixed.ThousandSeparator.isNull());
    EXPECT_EQ(fixed.DateSeparator, QLatin1Char('-'));
    EXPECT_EQ(fixed.TimeSeparator, QLatin1Char(':'));
    EXPECT_EQ(fixed.ShortDateFormat, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(fixed.LongDateFormat, QStringLiteral("yyyy-mm-dd"));
    EXPECT_EQ(fixed.LongTimeFormat, QStringLiteral("hh:nn:ss"));
    EXPECT_TRUE(fixed.CurrencyString.isEmpty());
    EXPECT_EQ(fixed.NegCurrFormat, 1);
    EXPECT_EQ(fixed.CurrencyDecimals, 2);
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(ZulAppStartUp, HomeWindowTakesTheProgramCaptionOnlyFromAMainForm)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the QApplication of the framework tests";
    const struct Case
    {
        QByteArray forms;
        const char *caption;
        bool isHomeForm;
    } cases[] = {
        {"<forms><form name=\"@Main\"/></forms>\r\n", "Sklep v1.2", true},
        {"<forms><form name=\"Other\"/></forms>\r\n", "Home", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        fTree.writeDefinition(QStringLiteral("bin/program.xml"), "<title>Sklep</title><version>1.2</version>", c.forms);
        const auto app = start();
        ASSERT_TRUE(app->Initialized());
        TfHome home;
        EXPECT_EQ(home.windowTitle(), QString::fromLatin1(c.caption));
        EXPECT_EQ(app->HomeForm(), c.isHomeForm ? &home : nullptr);
        EXPECT_TRUE(app->RunGUI(&home));
    }
}

// ---- The web-service worker, the tray and scripts ----------------------------------------------

TEST_F(ZulAppStartUp, TheWebServiceWorkerLivesFromTheStartToTheEndAndChecksInAtRunGUI)
{
    ZulTest::HttpPeer web;
    web.handler = [](const ZulTest::HttpPeer::Request &) {
        return ZulTest::HttpPeer::Reply{200, "Content-Type: text/xml\r\n", "<root><result>1</result></root>", -1, false};
    };
    ASSERT_TRUE(web.listen());
    const QByteArray url = web.url() + "/api/";
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "<title>Sklep</title><webapi>" + url + "</webapi>");
    auto app = start();
    ASSERT_TRUE(app->Initialized());
    EXPECT_EQ(app->URLS(), QStringList{QString::fromLatin1(url)});
    ASSERT_NE(TZulWebApi::Instance(), nullptr);
    EXPECT_TRUE(web.requests().isEmpty());
    app->RunGUI(nullptr);
    QElapsedTimer clock;
    clock.start();
    while (web.requests().isEmpty() && clock.elapsed() < 15000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(web.requests().size(), 1);
    EXPECT_EQ(web.requests().first().target, "/api/ZulAPIv2/check");
    app.reset();
    EXPECT_EQ(TZulWebApi::Instance(), nullptr);
}

TEST_F(ZulAppStartUp, HideAndRestoreActOnlyWithATrayIconAndMinimizingHides)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        GTEST_SKIP() << "needs the QApplication of the framework tests";
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "<title>Sklep</title>", "<forms><form name=\"@Main\"/></forms>");
    const auto app = start();
    ASSERT_TRUE(app->Initialized());
    TfHome home;
    home.show();
    app->HideApp();
    EXPECT_TRUE(home.isVisible());

    QSystemTrayIcon tray;
    app->setTrayIcon(&tray, true);
    EXPECT_EQ(app->TrayIcon(), &tray);
    // The icon shows where the desktop has a tray to show it in (none offscreen).
    const bool trayShown = QSystemTrayIcon::isSystemTrayAvailable();
    app->HideApp();
    EXPECT_FALSE(home.isVisible());
    EXPECT_EQ(tray.isVisible(), trayShown);
    app->RestoreApp();
    EXPECT_TRUE(home.isVisible());
    EXPECT_FALSE(home.isMinimized());
    EXPECT_FALSE(tray.isVisible());

    home.setWindowState(Qt::WindowMinimized);
    QCoreApplication::processEvents();
    EXPECT_FALSE(home.isVisible());
    EXPECT_EQ(tray.isVisible(), trayShown);
    app->RestoreApp();
    EXPECT_TRUE(home.isVisible());
}

TEST_F(ZulAppStartUp, RunPascalRunsCodeOrOneFunctionInAFreshInterpreterAndServesScriptAlerts)
{
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "<title>Sklep</title>");
    const auto app = start();
    ASSERT_TRUE(app->Initialized());
    const QString out = fTree.path(QStringLiteral("out.txt"));
    const QString save = QStringLiteral("TZulUtils.SaveTextToUTF8File(%1, '%2');").arg(QStringLiteral("%1"), out);
    const auto written = [&] { return TZulUtils::LoadTextFromFile(out).trimmed(); };

    EXPECT_FALSE(app->RunPascal(nullptr, QStringLiteral("begin %1 end.").arg(save.arg(QStringLiteral("'main'"))), {}, {}));
    EXPECT_EQ(written(), "main");
    const QString withFunction = QStringLiteral("function F(a, b: string): string; begin %1 end;\nbegin end.")
                                     .arg(save.arg(QStringLiteral("a + b")));
    EXPECT_FALSE(app->RunPascal(nullptr, withFunction, QStringLiteral("F"), {TScriptValue(QStringLiteral("x")),
                                                                              TScriptValue(QStringLiteral("y"))}));
    EXPECT_EQ(written(), "xy");
    // A script that fails is freed like any other; the next one runs.
    EXPECT_FALSE(app->RunPascal(nullptr, QStringLiteral("function F: string; begin raise Exception.Create('x'); end;"
                                                        "\nbegin end."),
                                QStringLiteral("F"), {}));

    // A script alert (the web service's "runpascal") runs instead of being dropped.
    app->SendMessageAlert(nullptr, nullptr, atScript, QStringLiteral("begin %1 end.").arg(save.arg(QStringLiteral("'alert'"))));
    app->TimerTick();
    EXPECT_EQ(written(), "alert");
}

// Log lines of the framework, for the cases that look for them.
QStringList gWarnings;
void keepWarning(QtMsgType, const QMessageLogContext &, const QString &lText)
{
    gWarnings.append(lText);
}

// A script the web service asks for never runs on without bound: it is stopped at its time
// bound, or at once when the program begins to end, and logged with the reason; the
// program's events (its servers, its timers) are served while it runs.
TEST_F(ZulAppStartUp, AServiceScriptIsStoppedAtItsBoundOrTheEndAndEventsAreServedMeanwhile)
{
    fTree.writeDefinition(QStringLiteral("bin/program.xml"), "<title>Sklep</title>");
    const auto app = start();
    ASSERT_TRUE(app->Initialized());
    QStringList boxes;
    ZulTest::ScriptMessageSink sink(boxes);
    const struct
    {
        const char *why;
        int boundMs;
        int endAtMs; // 0: never
        const char *logged;
    } cases[] = {
        // Bounds long enough that a loaded machine still serves the events several times.
        {"time bound", 2000, 0, "A script of the web service was stopped: it ran longer than 2000 ms"},
        {"program end", 600000, 2000, "A script of the web service was stopped: the program is ending"},
    };
    for (const auto &c : cases) {
        gWarnings.clear();
        boxes.clear();
        app->setServiceScriptTimeLimit(c.boundMs);
        int ticks = 0;
        QTimer events;
        QObject::connect(&events, &QTimer::timeout, [&ticks] { ++ticks; });
        events.start(20);
        if (c.endAtMs > 0)
            QTimer::singleShot(c.endAtMs, [] { TScriptContext::stopAllRuns(); });
        app->SendMessageAlert(nullptr, nullptr, atScript, QStringLiteral("begin while True do ; end."));
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        QElapsedTimer clock;
        clock.start();
        app->TimerTick();
        const qint64 took = clock.elapsed();
        qInstallMessageHandler(previous);
        EXPECT_LT(took, 20000) << c.why;
        EXPECT_GE(ticks, 2) << c.why << ": the events were served while the script ran";
        EXPECT_TRUE(gWarnings.contains(QString::fromLatin1(c.logged))) << c.why << ": " << gWarnings.join('|').toStdString();
        ASSERT_EQ(boxes.size(), 1) << c.why;
        EXPECT_TRUE(boxes[0].startsWith(QStringLiteral("CodeRunError:\r\nScript stopped"))) << boxes[0].toStdString();
    }
}

// ---- Copies of the built program ------------------------------------------------------------

// A test tree holding a copy of the built program in "bin" and its libraries in "lib".
class ProgramCopy : public TestTree
{
public:
    ProgramCopy() : TestTree(ZulTreeTemplateBeside(QStringLiteral(ZUL_PROGRAM)))
    {
        const QString placed = ZulPlaceBuiltProgram(QStringLiteral(ZUL_PROGRAM), path(QString()));
        EXPECT_TRUE(placed.isEmpty()) << placed.toStdString();
    }

    // The program copy, headless, with the tree's home, XDG folders and runtime folder.
    std::unique_ptr<QProcess> start(const QStringList &lArguments = {}) const
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("HOME"), path(QStringLiteral("home")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), path(QStringLiteral("xdg/data")));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("xdg/config")));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), path(QStringLiteral("xdg/cache")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("run")));
        for (const auto &[name, value] : fEnvironment) {
            if (value.isNull())
                environment.remove(name);
            else
                environment.insert(name, value);
        }
        process->setProcessEnvironment(environment);
        if (fAsNobody)
            process->setChildProcessModifier([] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(127);
            });
        process->start(programFolder() + QStringLiteral("zulprinter"), lArguments);
        return process;
    }

    // Sets (or, with a null value, removes) a variable of the started programs' environment.
    void setEnvironment(const QString &lName, const QString &lValue) { fEnvironment.push_back({lName, lValue}); }

    // The superuser writes into any folder: the programs then run as "nobody", who owns the tree.
    void runAsUnprivilegedUser()
    {
        if (::geteuid() != 0)
            return;
        fAsNobody = true;
        const QString root = path(QString());
        ::chown(QFile::encodeName(root).constData(), 65534, 65534);
        QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            ::chown(QFile::encodeName(it.next()).constData(), 65534, 65534);
    }

private:
    std::vector<std::pair<QString, QString>> fEnvironment;
    bool fAsNobody = false;
};

// The first line the program writes once it runs its message loop; empty when it ends or
// stays silent instead.
QString readyLine(QProcess &lProcess)
{
    QElapsedTimer clock;
    clock.start();
    while (!lProcess.canReadLine() && clock.elapsed() < kWaitMs) {
        if (!lProcess.waitForReadyRead(static_cast<int>(kWaitMs - clock.elapsed())) &&
            lProcess.state() == QProcess::NotRunning)
            break;
    }
    return QString::fromUtf8(lProcess.readLine()).trimmed();
}

// Ends the program with SIGTERM; its exit code, or -1 when it did not end normally in time.
int terminate(QProcess &lProcess)
{
    lProcess.terminate();
    if (!lProcess.waitForFinished(kWaitMs) || lProcess.exitStatus() != QProcess::NormalExit)
        return -1;
    return lProcess.exitCode();
}

// A program expected to end by itself: its exit code, or -1 when it did not end normally in time.
int waitForEnd(QProcess &lProcess)
{
    if (!lProcess.waitForFinished(kWaitMs) || lProcess.exitStatus() != QProcess::NormalExit)
        return -1;
    return lProcess.exitCode();
}

TEST(ZulProgram, StartsHeadlessFromTheShippedDefinitionAndEndsOnSigterm)
{
    ProgramCopy copy;
    const QString shipped = QFileInfo(QStringLiteral(ZUL_PROGRAM)).path() + QStringLiteral("/program.xml");
    ASSERT_TRUE(QFile::copy(shipped, copy.programFolder() + QStringLiteral("program.xml")));
    // No display and no platform chosen, as on a server.
    copy.setEnvironment(QStringLiteral("QT_QPA_PLATFORM"), QString());
    copy.setEnvironment(QStringLiteral("DISPLAY"), QString());
    copy.setEnvironment(QStringLiteral("WAYLAND_DISPLAY"), QString());
    const auto program = copy.start();
    EXPECT_EQ(readyLine(*program), QStringLiteral("zulPrinter " ZUL_VERSION " (64bit)"));
    EXPECT_TRUE(QFileInfo(copy.programFolder() + QStringLiteral("zulPrinter/data")).isDir());
    EXPECT_EQ(terminate(*program), 0) << program->readAllStandardError().constData();
}

TEST(ZulProgram, PutsTheDataFolderWhereTheModeSays)
{
    const struct Case
    {
        const char *what;
        const char *marker;
        bool readOnlyProgramFolder;
        const char *data;     // where the data folder must appear
        const char *notMade;  // what must not appear
    } cases[] = {
        {"portable", nullptr, false, "bin/Shop/data", "xdg/data/Shop"},
        {"nousb.dat", "nousb.dat", false, "xdg/data/Shop/data", "bin/Shop"},
        {"a read-only program folder", nullptr, true, "xdg/data/Shop/data", "bin/Shop"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramCopy copy;
        copy.writeDefinition(QStringLiteral("bin/program.xml"), "<title>Sklep</title><dir>Shop</dir><version>2.1</version>");
        if (c.marker)
            copy.write(QStringLiteral("bin/") + QString::fromLatin1(c.marker), "");
        if (c.readOnlyProgramFolder) {
            copy.runAsUnprivilegedUser();
            copy.setProgramFolderWritable(false);
        }
        const auto program = copy.start();
        EXPECT_EQ(readyLine(*program), QStringLiteral("Sklep 2.1 (64bit)"))
            << program->readAllStandardError().constData();
        EXPECT_TRUE(QFileInfo(copy.path(QString::fromLatin1(c.data))).isDir());
        EXPECT_FALSE(QFileInfo::exists(copy.path(QString::fromLatin1(c.notMade))));
        EXPECT_FALSE(QFileInfo::exists(copy.path(QStringLiteral("bin/save.test"))));
        EXPECT_EQ(terminate(*program), 0) << program->readAllStandardError().constData();
    }
}

TEST(ZulProgram, EndsWithItsTextWhenTheProgramDefinitionIsMissingOrDamaged)
{
    const struct Case
    {
        const char *what;
        QByteArray definition;  // empty: no file
        const char *text;
    } cases[] = {
        {"missing", {}, "Brak wymaganych plików. Zainstaluj aplikację ponownie. Kod błędu: 0x100\n"},
        {"damaged", "<root><program><title>Sklep</title>",
         "Uszkodzone pliki konfiguracyjne #0x102. Zainstaluj aplikację ponownie. Msg:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ProgramCopy copy;
        if (!c.definition.isEmpty())
            copy.write(QStringLiteral("bin/program.xml"), c.definition);
        const auto program = copy.start();
        EXPECT_EQ(waitForEnd(*program), 1);
        EXPECT_TRUE(program->readAllStandardOutput().isEmpty());
        EXPECT_TRUE(program->readAllStandardError().contains(c.text));
    }
}

TEST(ZulProgram, ASecondInstanceOfTheSameTitleEndsUnlessMultiinstanceIsGiven)
{
    ProgramCopy copy;
    copy.writeDefinition(QStringLiteral("bin/program.xml"), "<title>Sklep</title><version>2.1</version>");
    const auto first = copy.start();
    ASSERT_EQ(readyLine(*first), QStringLiteral("Sklep 2.1 (64bit)"));

    const auto second = copy.start();
    EXPECT_EQ(waitForEnd(*second), 1);
    EXPECT_TRUE(second->readAllStandardError().contains("Aplikacja jest już uruchomiona!\n"));

    const auto multi = copy.start({QStringLiteral("/multiinstance")});
    EXPECT_EQ(readyLine(*multi), QStringLiteral("Sklep 2.1 (64bit)"));

    // The lock is the title's: another program in the same runtime folder runs.
    ProgramCopy other;
    other.writeDefinition(QStringLiteral("bin/program.xml"), "<title>Magazyn</title><version>2.1</version>");
    other.setEnvironment(QStringLiteral("XDG_RUNTIME_DIR"), copy.path(QStringLiteral("run")));
    const auto otherProgram = other.start();
    EXPECT_EQ(readyLine(*otherProgram), QStringLiteral("Magazyn 2.1 (64bit)"));

    EXPECT_EQ(terminate(*otherProgram), 0);
    EXPECT_EQ(terminate(*multi), 0);
    EXPECT_EQ(terminate(*first), 0);
}

TEST(ZulProgram, StartsAgainAfterTheFirstInstanceWasKilled)
{
    ProgramCopy copy;
    copy.writeDefinition(QStringLiteral("bin/program.xml"), "<title>Sklep</title><version>2.1</version>");
    const auto first = copy.start();
    ASSERT_EQ(readyLine(*first), QStringLiteral("Sklep 2.1 (64bit)"));
    first->kill();
    ASSERT_TRUE(first->waitForFinished(kWaitMs));

    const auto again = copy.start();
    EXPECT_EQ(readyLine(*again), QStringLiteral("Sklep 2.1 (64bit)")) << again->readAllStandardError().constData();
    EXPECT_EQ(terminate(*again), 0);
}

} // namespace
