#include "service/uZulPrinterSettings.h"

#include "core/ZulPromptLine.h"
#include "core/ZulXMLReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

inline void PrintTo(const QString &lText, std::ostream *lOut)
{
    *lOut << '"' << lText.toStdString() << '"';
}

namespace {

class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString File() const { return dir.filePath(QStringLiteral("zulprinter.ini")); }

    void Write(const QByteArray &lText)
    {
        QFile file(File());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(lText);
    }

    QByteArray Stored() const
    {
        QFile file(File());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Reads the file into config and answers the automatic-start requests it made.
    std::vector<std::pair<bool, QString>> Read()
    {
        std::vector<std::pair<bool, QString>> requests;
        TZulSettingsFile::Read(config, File(), [&requests](bool lOn, const QString &lArguments) {
            requests.emplace_back(lOn, lArguments);
        });
        return requests;
    }

    QTemporaryDir dir;
    TCONFIG config{QStringLiteral("/var/zul/")};
};

// ---- Defaults and reading -----------------------------------------------------------------

TEST(TCONFIGTest, DefaultsPointTheFolderChannelAndTheDatabaseIntoTheDataFolder)
{
    const TCONFIG config(QStringLiteral("/home/kasa/.zulPrinter/"));
    EXPECT_EQ(config.fFolderFolder, QStringLiteral("/home/kasa/.zulPrinter/"));
    EXPECT_EQ(config.fDBURL, QStringLiteral("/home/kasa/.zulPrinter/database.dat"));
    EXPECT_EQ(config.fTCPPort, 7361);
    EXPECT_EQ(config.fTCPPassword, QStringLiteral("QormaTelix"));
    EXPECT_EQ(config.fHTTPPort, 8001);
    EXPECT_EQ(config.fHTTPSSLPort, 443);
    EXPECT_EQ(config.fFrequency, 15);
    EXPECT_EQ(config.fKVGateMonitorFreq, 10);
    EXPECT_EQ(config.fEmulatorPort, 7371);
    EXPECT_EQ(config.fEmulatorProtocol, QStringLiteral("Posnet"));
    EXPECT_TRUE(config.fMinimizeOnClose);
    EXPECT_FALSE(config.fTCPServer);
}

TEST_F(SettingsFileTest, EveryKeyFillsItsField)
{
    struct Case
    {
        const char *section;
        const char *key;
        const char *value;
        std::function<QString(const TCONFIG &)> field;
        const char *expected;
    };
    const auto b = [](bool TCONFIG::*f) { return [f](const TCONFIG &c) { return QString::number(c.*f); }; };
    const auto s = [](QString TCONFIG::*f) { return [f](const TCONFIG &c) { return c.*f; }; };
    const auto n = [](auto TCONFIG::*f) { return [f](const TCONFIG &c) { return QString::number(c.*f); }; };
    const std::vector<Case> cases = {
        {"Developer", "Log", "1", b(&TCONFIG::fShowLog), "1"},
        {"Developer", "LowLog", "1", b(&TCONFIG::fShowLowLog), "1"},
        {"Developer", "LogFile", "1", b(&TCONFIG::fLogFile), "1"},
        {"Developer", "LowLogFile", "1", b(&TCONFIG::fLowLogFile), "1"},
        {"Settings", "TCPServer", "1", b(&TCONFIG::fTCPServer), "1"},
        {"Settings", "TCPServerPort", "9100", n(&TCONFIG::fTCPPort), "9100"},
        {"Settings", "TCPServerPass", "tajne", s(&TCONFIG::fTCPPassword), "tajne"},
        {"Settings", "Emulator", "1", b(&TCONFIG::fEmulator), "1"},
        {"Settings", "EmulatorPort", "7400", n(&TCONFIG::fEmulatorPort), "7400"},
        {"Settings", "EmulatorProtocol", "NovitusXML", s(&TCONFIG::fEmulatorProtocol), "NovitusXML"},
        {"Settings", "FTPMonitor", "1", b(&TCONFIG::fFTPMonitor), "1"},
        {"Settings", "FTPMonitorHost", "ftp.sklep.pl", s(&TCONFIG::fFTPHost), "ftp.sklep.pl"},
        {"Settings", "FTPMonitorPort", "2121", n(&TCONFIG::fFTPPort), "2121"},
        {"Settings", "FTPMonitorLogin", "kasa", s(&TCONFIG::fFTPUsername), "kasa"},
        {"Settings", "FTPMonitorPass", "hasło", s(&TCONFIG::fFTPPassword), "hasło"},
        {"Settings", "FTPMonitorFolder", "/paragony", s(&TCONFIG::fFTPFolder), "/paragony"},
        {"Settings", "FTPMonitorMode", "1", b(&TCONFIG::fFTPPassive), "1"},
        {"Settings", "KVGateMonitor", "1", b(&TCONFIG::fKVGateMonitor), "1"},
        {"Settings", "KVGateMonitorKey", "K-1", s(&TCONFIG::fKVGateMonitorKey), "K-1"},
        {"Settings", "KVGateMonitorFreq", "30", n(&TCONFIG::fKVGateMonitorFreq), "30"},
        {"Settings", "XMLMonitor", "1", b(&TCONFIG::fXMLMonitor), "1"},
        {"Settings", "XMLMonitorURL1", "http://a/1", s(&TCONFIG::fXMLURL1), "http://a/1"},
        {"Settings", "XMLMonitorURL1Login", "l1", s(&TCONFIG::fXMLURL1Login), "l1"},
        {"Settings", "XMLMonitorURL1Pass", "p1", s(&TCONFIG::fXMLURL1Pass), "p1"},
        {"Settings", "XMLMonitorURL2", "http://a/2", s(&TCONFIG::fXMLURL2), "http://a/2"},
        {"Settings", "XMLMonitorURL2Login", "l2", s(&TCONFIG::fXMLURL2Login), "l2"},
        {"Settings", "XMLMonitorURL2Pass", "p2", s(&TCONFIG::fXMLURL2Pass), "p2"},
        {"Settings", "XMLMonitorURL3", "http://a/3", s(&TCONFIG::fXMLURL3), "http://a/3"},
        {"Settings", "XMLMonitorURL3Login", "l3", s(&TCONFIG::fXMLURL3Login), "l3"},
        {"Settings", "XMLMonitorURL3Pass", "p3", s(&TCONFIG::fXMLURL3Pass), "p3"},
        {"Settings", "HTTPServer", "1", b(&TCONFIG::fHTTPServer), "1"},
        {"Settings", "HTTPServerPort", "8080", n(&TCONFIG::fHTTPPort), "8080"},
        {"Settings", "HTTPServerSSLPort", "8443", n(&TCONFIG::fHTTPSSLPort), "8443"},
        {"Settings", "HTTPServerPass", "www", s(&TCONFIG::fHTTPPassword), "www"},
        {"Settings", "FolderMonitor", "1", b(&TCONFIG::fFolderMonitor), "1"},
        {"Settings", "FolderMonitorFolder", "/srv/paragony", s(&TCONFIG::fFolderFolder), "/srv/paragony"},
        {"Settings", "AtomStoreMonitor", "1", b(&TCONFIG::fAtomStoreMonitor), "1"},
        {"Settings", "AtomStoreMonitorHost", "https://sklep", s(&TCONFIG::fAtomStoreHost), "https://sklep"},
        {"Settings", "AtomStoreMonitorLogin", "api", s(&TCONFIG::fAtomStoreUsername), "api"},
        {"Settings", "AtomStoreMonitorPass", "klucz", s(&TCONFIG::fAtomStorePassword), "klucz"},
        {"Settings", "AtomStoreMonitorID", "77", n(&TCONFIG::fAtomStoreID), "77"},
        {"Settings", "Frequency", "5", n(&TCONFIG::fFrequency), "5"},
        {"Settings", "DatabaseURL", "mysql://kasa@db/zul", s(&TCONFIG::fDBURL), "mysql://kasa@db/zul"},
        {"Settings", "AutoDisconnect", "1", b(&TCONFIG::fAutoDisconnect), "1"},
        {"Settings", "MinimizeOnClose", "0", b(&TCONFIG::fMinimizeOnClose), "0"},
        {"Settings", "AutoPing", "1", b(&TCONFIG::fAutoPing), "1"},
        {"Settings", "NoProbeOnError", "1", b(&TCONFIG::fNoProbeOnError), "1"},
        {"Settings", "ShowWarningDuplicateID", "1", b(&TCONFIG::fShowWarningDuplicateID), "1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        config = TCONFIG(QStringLiteral("/var/zul/"));
        Write(QByteArray("[") + c.section + "]\r\n" + c.key + "=" + c.value + "\r\n");
        Read();
        EXPECT_EQ(c.field(config), QString::fromUtf8(c.expected));
    }
}

TEST_F(SettingsFileTest, MissingKeysKeepTheCurrentValues)
{
    Write("[Settings]\r\nTCPServer=1\r\n");
    config.fHTTPPort = 9000;
    Read();
    EXPECT_TRUE(config.fTCPServer);
    EXPECT_EQ(config.fHTTPPort, 9000);
    EXPECT_EQ(config.fDBURL, QStringLiteral("/var/zul/database.dat"));
}

TEST_F(SettingsFileTest, AMissingFileKeepsTheDefaults)
{
    Read();
    const TCONFIG defaults(QStringLiteral("/var/zul/"));
    EXPECT_EQ(config.fDBURL, defaults.fDBURL);
    EXPECT_EQ(config.fFrequency, defaults.fFrequency);
    EXPECT_EQ(config.fTCPPassword, defaults.fTCPPassword);
}

TEST_F(SettingsFileTest, FastModeMakesThePollIntervalHalfAnHour)
{
    struct Case
    {
        const char *text;
        int32_t frequency;
    };
    const Case cases[] = {
        {"[Settings]\r\nFrequency=5\r\nFastMode=1\r\n", 1800},
        {"[Settings]\r\nFrequency=5\r\n", 5},
        {"[Settings]\r\nFrequency=5\r\nFastMode=0\r\n", 5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        config = TCONFIG();
        Write(c.text);
        Read();
        EXPECT_EQ(config.fFrequency, c.frequency);
    }
}

// An interval below one second would make a channel poll without pause and the timer hook
// divide by zero; a port outside 16 bits would silently become another port.
TEST_F(SettingsFileTest, IntervalsAndPortsOutOfRangeAreNotTaken)
{
    struct Case
    {
        const char *line;
        std::function<int64_t(const TCONFIG &)> field;
        int64_t expected;
    };
    const auto frequency = [](const TCONFIG &c) { return c.fFrequency; };
    const auto gate = [](const TCONFIG &c) { return c.fKVGateMonitorFreq; };
    const auto tcp = [](const TCONFIG &c) { return c.fTCPPort; };
    const auto ftp = [](const TCONFIG &c) { return c.fFTPPort; };
    const auto emulator = [](const TCONFIG &c) { return c.fEmulatorPort; };
    const std::vector<Case> cases = {
        {"Frequency=0", frequency, 15},
        {"Frequency=-20", frequency, 15},
        {"Frequency=1", frequency, 1},
        {"Frequency=86400", frequency, 86400},
        {"Frequency=2147483647", frequency, 86400},
        {"KVGateMonitorFreq=0", gate, 10},
        {"KVGateMonitorFreq=-1", gate, 10},
        {"TCPServerPort=70000", tcp, 7361},
        {"TCPServerPort=-1", tcp, 7361},
        {"TCPServerPort=65535", tcp, 65535},
        {"FTPMonitorPort=0", ftp, 0},
        {"EmulatorPort=65536", emulator, 7371},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        config = TCONFIG();
        Write(QByteArray("[Settings]\r\n") + c.line + "\r\n");
        Read();
        EXPECT_EQ(c.field(config), c.expected);
    }
}

// A frequency of 0 found by a later reading falls back to the default, not to the earlier
// good value: the file says "no pause", and that is never right.
TEST_F(SettingsFileTest, AZeroFrequencyOnReloadFallsBackToTheDefaultNotTheEarlierValue)
{
    Write("[Settings]\r\nFrequency=40\r\n");
    Read();
    ASSERT_EQ(config.fFrequency, 40);
    Write("[Settings]\r\nFrequency=0\r\n");
    Read();
    EXPECT_EQ(config.fFrequency, 15);
}

TEST_F(SettingsFileTest, ShopOrderIdIsReadAsA64BitNumber)
{
    struct Case
    {
        const char *value;
        int64_t expected;
    };
    const Case cases[] = {
        {"5000000000", 5000000000LL},
        {" 123 abc", 123},
        {"-7", -7},
        {"abc", 0},
        {"", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        config = TCONFIG();
        config.fAtomStoreID = 99;
        Write(QByteArray("[Settings]\r\nAtomStoreMonitorID=") + c.value + "\r\n");
        Read();
        EXPECT_EQ(config.fAtomStoreID, c.expected);
    }
}

// ---- Run counter and automatic start ----------------------------------------------------------

TEST_F(SettingsFileTest, FirstStartCountsOneAndAsksForTheAutomaticStartOnce)
{
    const auto first = Read();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_TRUE(first.front().first);
    EXPECT_EQ(first.front().second, QStringLiteral("/min"));
    EXPECT_EQ(Stored(), QByteArray("[Settings]\r\nRun=1\r\n"));

    EXPECT_TRUE(Read().empty());
    EXPECT_EQ(Stored(), QByteArray("[Settings]\r\nRun=2\r\n"));
}

TEST_F(SettingsFileTest, RunCounterKeepsTheOtherKeysAndStopsAtTheTop)
{
    Write("[Settings]\r\nTCPServer=1\r\nRun=2147483647\r\n");
    EXPECT_TRUE(Read().empty());
    EXPECT_EQ(Stored(), QByteArray("[Settings]\r\nTCPServer=1\r\nRun=2147483647\r\n"));
}

// An unreadable settings file is never written, so its counter could never leave 0: asking
// for the automatic start then would put it back at every start.
TEST_F(SettingsFileTest, AnUnreadableFileAsksForNoAutomaticStart)
{
    ASSERT_TRUE(QDir().mkpath(File()));   // a folder where the file should be
    EXPECT_TRUE(Read().empty());

    bool asked = false;
    TZulSettingsFile::Read(config, QString(), [&asked](bool, const QString &) { asked = true; });
    EXPECT_FALSE(asked);
}

// The two steps of a reading: the keys leave the file as it was, the count then stores it.
TEST_F(SettingsFileTest, TheKeysAloneLeaveTheFileAndTheCountFollowsOnItsOwn)
{
    Write("[Settings]\r\nTCPServer=1\r\n");
    TZulSettingsFile::ReadKeysOnly(config, File());
    EXPECT_TRUE(config.fTCPServer);
    EXPECT_EQ(Stored(), QByteArray("[Settings]\r\nTCPServer=1\r\n"));

    std::vector<QString> asked;
    TZulSettingsFile::CountRun(File(), [&asked](bool, const QString &lArguments) { asked.push_back(lArguments); });
    EXPECT_EQ(Stored(), QByteArray("[Settings]\r\nRun=1\r\nTCPServer=1\r\n"));
    EXPECT_EQ(asked, std::vector<QString>{QStringLiteral("/min")});
}

TEST_F(SettingsFileTest, WithoutARequestHandlerTheCounterStillCounts)
{
    TZulSettingsFile::Read(config, File(), nullptr);
    EXPECT_EQ(Stored(), QByteArray("[Settings]\r\nRun=1\r\n"));
}

// ---- The settings file of a fresh install -----------------------------------------------------

TEST_F(SettingsFileTest, AFreshInstallGetsEveryChannelSwitchOffAndTheSimulatedPrinter)
{
    TZulSettingsFile::WriteDefaultFile(File());
    // The INI store puts a section's newest key first.
    EXPECT_EQ(Stored(), QByteArray("[Settings]\r\n"
                                   "AtomStoreMonitor=0\r\nKVGateMonitor=0\r\nXMLMonitor=0\r\nTCPServer=0\r\n"
                                   "HTTPServer=0\r\nFTPMonitor=0\r\nFolderMonitor=0\r\n"
                                   "[FiscalPrinter1]\r\nDefault=1\r\nProtocol=simulation\r\nName=Symulacja\r\n"));
    Read();
    const TCONFIG defaults(QStringLiteral("/var/zul/"));
    for (bool TCONFIG::*field : {&TCONFIG::fFolderMonitor, &TCONFIG::fFTPMonitor, &TCONFIG::fHTTPServer,
                                 &TCONFIG::fTCPServer, &TCONFIG::fXMLMonitor, &TCONFIG::fKVGateMonitor,
                                 &TCONFIG::fAtomStoreMonitor}) {
        EXPECT_FALSE(defaults.*field);
        EXPECT_FALSE(config.*field);
    }

    // A file that exists is the user's: it is never rewritten.
    Write("[Settings]\r\nTCPServer=1\r\n");
    TZulSettingsFile::WriteDefaultFile(File());
    EXPECT_EQ(Stored(), QByteArray("[Settings]\r\nTCPServer=1\r\n"));
}

// ---- Window size ----------------------------------------------------------------------------

TEST_F(SettingsFileTest, WindowSizeIsStoredAndReadBack)
{
    int32_t width = 640;
    int32_t height = 480;
    TZulSettingsFile::ReadWindowSize(File(), width, height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);

    TZulSettingsFile::WriteWindowSize(File(), 1024, 700);
    EXPECT_EQ(Stored(), QByteArray("[Window]\r\nHeight=700\r\nWidth=1024\r\n"));
    TZulSettingsFile::ReadWindowSize(File(), width, height);
    EXPECT_EQ(width, 1024);
    EXPECT_EQ(height, 700);
}

// ---- Switches ----------------------------------------------------------------------------------

class SwitchesTest : public SettingsFileTest
{
protected:
    void Apply(const QStringList &lArguments)
    {
        TZulPromptLine line;
        TZulConfigOverrides::RegisterSwitches(line);
        line.Analise(lArguments);
        TZulConfigOverrides::ApplySwitches(config, line);
    }
};

TEST_F(SwitchesTest, GivenSwitchesOverrideTheFile)
{
    struct Case
    {
        QStringList arguments;
        bool TCONFIG::*field;
        bool before;
        bool after;
    };
    const auto L = [](std::initializer_list<const char *> lArgs) {
        QStringList list;
        for (const char *arg : lArgs)
            list.append(QString::fromUtf8(arg));
        return list;
    };
    const std::vector<Case> cases = {
        {L({"/tcpserver", "0"}), &TCONFIG::fTCPServer, true, false},
        {L({"/tcpserver"}), &TCONFIG::fTCPServer, false, true},
        {L({"/TCPSERVER", "TAK"}), &TCONFIG::fTCPServer, false, true},
        {L({"/tcpserver", "/min"}), &TCONFIG::fTCPServer, true, false},
        {L({"/lowlog"}), &TCONFIG::fShowLowLog, true, false},
        {L({"/logfile"}), &TCONFIG::fLogFile, true, false},
        {L({"/lowlogfile"}), &TCONFIG::fLowLogFile, true, false},
        {L({"/log"}), &TCONFIG::fShowLog, false, true},
        {L({"/lowlogfile", "on"}), &TCONFIG::fLowLogFile, false, true},
        {L({"/httpserver", "off"}), &TCONFIG::fHTTPServer, true, false},
        {L({"/xmlmonitor", "yes"}), &TCONFIG::fXMLMonitor, false, true},
        {L({"/kvgatemonitor", "1"}), &TCONFIG::fKVGateMonitor, false, true},
        {L({"/ftpmonitor", " 1"}), &TCONFIG::fFTPMonitor, true, false},
        {L({"/foldermonitor", "1"}), &TCONFIG::fFolderMonitor, false, true},
        {L({"/min", "/tcpserver", "1"}), &TCONFIG::fTCPServer, false, true},
        {L({"/file", "/tcpserver", "1"}), &TCONFIG::fTCPServer, true, true},
        {L({"/file", "/tcpserver"}), &TCONFIG::fTCPServer, false, false},
        {L({"/httpserver", "1"}), &TCONFIG::fTCPServer, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        config = TCONFIG();
        config.*c.field = c.before;
        Apply(c.arguments);
        EXPECT_EQ(config.*c.field, c.after);
    }
}

TEST_F(SwitchesTest, ReloadingTheSettingsUndoesTheSwitches)
{
    Write("[Settings]\r\nTCPServer=1\r\n");
    Read();
    Apply({QStringLiteral("/tcpserver"), QStringLiteral("0")});
    ASSERT_FALSE(config.fTCPServer);
    Read();
    EXPECT_TRUE(config.fTCPServer);
}

TEST(ConfigOverridesTest, FileSwitchTurnsEveryChannelButTheShopOff)
{
    TCONFIG config;
    for (bool TCONFIG::*field : {&TCONFIG::fTCPServer, &TCONFIG::fFTPMonitor, &TCONFIG::fFolderMonitor,
                                 &TCONFIG::fHTTPServer, &TCONFIG::fXMLMonitor, &TCONFIG::fKVGateMonitor,
                                 &TCONFIG::fEmulator, &TCONFIG::fAtomStoreMonitor})
        config.*field = true;
    TZulConfigOverrides::ApplyFileSwitch(config);
    EXPECT_FALSE(config.fTCPServer);
    EXPECT_FALSE(config.fFTPMonitor);
    EXPECT_FALSE(config.fFolderMonitor);
    EXPECT_FALSE(config.fHTTPServer);
    EXPECT_FALSE(config.fXMLMonitor);
    EXPECT_FALSE(config.fKVGateMonitor);
    EXPECT_FALSE(config.fEmulator);
    EXPECT_TRUE(config.fAtomStoreMonitor);
}

// ---- Program definition ---------------------------------------------------------------------

TEST(ConfigOverridesTest, ProgramDefinitionSwitchesChannelsOffButNeverOn)
{
    struct Case
    {
        const char *xml;
        bool TCONFIG::*field;
        bool before;
        bool after;
    };
    const Case cases[] = {
        {"<root><program><tcpmonitor/></program></root>", &TCONFIG::fTCPServer, true, false},
        {"<root><program><tcpmonitor>0</tcpmonitor></program></root>", &TCONFIG::fTCPServer, true, false},
        {"<root><program><tcpmonitor>1</tcpmonitor></program></root>", &TCONFIG::fTCPServer, true, true},
        {"<root><program><tcpmonitor>1</tcpmonitor></program></root>", &TCONFIG::fTCPServer, false, false},
        {"<root><program><httpmonitor> TAK </httpmonitor></program></root>", &TCONFIG::fHTTPServer, true, true},
        {"<root><program><HttpMonitor>True</HttpMonitor></program></root>", &TCONFIG::fHTTPServer, true, true},
        {"<root><program><foldermonitor>no</foldermonitor></program></root>", &TCONFIG::fFolderMonitor, true, false},
        {"<root><program><ftpmonitor/></program></root>", &TCONFIG::fFTPMonitor, true, false},
        {"<root><program><emulator/></program></root>", &TCONFIG::fEmulator, true, false},
        {"<root><program><xmlmonitor/></program></root>", &TCONFIG::fXMLMonitor, true, false},
        {"<root><program><kvgatemonitor/></program></root>", &TCONFIG::fKVGateMonitor, true, false},
        {"<root><program><atommonitor/></program></root>", &TCONFIG::fAtomStoreMonitor, true, false},
        {"<root><program><atommonitor/></program></root>", &TCONFIG::fTCPServer, true, true},
        {"<root><tcpmonitor/></root>", &TCONFIG::fTCPServer, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.xml);
        TXMLDocument document;
        document.LoadFromCode(QString::fromUtf8(c.xml));
        document.setActive(true);
        TCONFIG config;
        config.*c.field = c.before;
        TZulConfigOverrides::ApplyProgramDefinition(config, document.DocumentElement());
        EXPECT_EQ(config.*c.field, c.after);
    }
    TCONFIG config;
    config.fTCPServer = true;
    TZulConfigOverrides::ApplyProgramDefinition(config, nullptr);
    EXPECT_TRUE(config.fTCPServer);
}

// ---- Automatic start entry ------------------------------------------------------------------

class AutoStartTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QString Folder() const { return dir.filePath(QStringLiteral("config/autostart")); }

    QByteArray Entry() const
    {
        QFile file(QDir(Folder()).filePath(QStringLiteral("zulPrinter.desktop")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(AutoStartTest, EntryStartsTheProgramWithItsArgumentsQuoted)
{
    struct Case
    {
        const char *program;
        const char *arguments;
        const char *exec;
    };
    const Case cases[] = {
        {"/opt/zul/bin/zulprinter", "/min", R"(Exec="/opt/zul/bin/zulprinter" "/min")"},
        {"/opt/zul printer/zulprinter", "/min", R"(Exec="/opt/zul printer/zulprinter" "/min")"},
        {"/opt/$HOME/100%/zul", "/min", R"(Exec="/opt/\\$HOME/100%%/zul" "/min")"},
        {"/opt/a\"b\\c/zul", "", R"(Exec="/opt/a\\"b\\\\c/zul")"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.program);
        const TZulAutoStart autoStart(Folder(), QString::fromUtf8(c.program), QStringLiteral("zulPrinter"));
        ASSERT_TRUE(autoStart.Set(true, QString::fromUtf8(c.arguments)));
        EXPECT_EQ(Entry(), QByteArray("[Desktop Entry]\n"
                                      "Type=Application\n"
                                      "Name=zulPrinter\n")
                               + c.exec
                               + "\n"
                                 "Terminal=false\n"
                                 "X-GNOME-Autostart-enabled=true\n");
    }
}

TEST_F(AutoStartTest, SwitchingOffRemovesTheEntry)
{
    const TZulAutoStart autoStart(Folder(), QStringLiteral("/opt/zul/zulprinter"), QStringLiteral("zulPrinter"));
    ASSERT_TRUE(autoStart.Set(true, QStringLiteral("/min")));
    ASSERT_TRUE(QFile::exists(autoStart.EntryFile()));
    EXPECT_TRUE(autoStart.Set(false, QString()));
    EXPECT_FALSE(QFile::exists(autoStart.EntryFile()));
    EXPECT_TRUE(autoStart.Set(false, QString()));
}

TEST_F(AutoStartTest, AControlCharacterInTheCommandWritesNoEntry)
{
    const TZulAutoStart autoStart(Folder(), QStringLiteral("/opt/zul\nTerminal=true/zulprinter"),
                                  QStringLiteral("zulPrinter"));
    EXPECT_FALSE(autoStart.Set(true, QStringLiteral("/min")));
    EXPECT_FALSE(QFile::exists(autoStart.EntryFile()));
}

} // namespace
