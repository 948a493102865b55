// The settings record, its reading from the settings file, the overrides of one run and
// the automatic start entry.
#include "uZulPrinterSettings.h"

#include "ZulError.h"
#include "ZulIniFiles.h"
#include "ZulPromptLine.h"
#include "ZulXMLReader.h"
#include "uZulChannelRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <limits>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kDeveloper = QStringLiteral("Developer");
const QString kWindow = QStringLiteral("Window");

// A port: a value outside 0 to 65535 would wrap to another port; it counts as no number.
int32_t ReadPort(const TIniFile &lIni, const QString &lKey, int32_t lCurrent)
{
    const int32_t value = lIni.ReadInteger(kSettings, lKey, lCurrent);
    return value < 0 || value > std::numeric_limits<uint16_t>::max() ? lCurrent : value;
}

// A poll interval in seconds: below 1 a channel would poll without pause and the timer hook
// would divide by zero, so that is read as the default; the top keeps tick and millisecond
// arithmetic in range.
int32_t ReadInterval(const TIniFile &lIni, const QString &lKey, int32_t lCurrent, int32_t lDefault)
{
    const int32_t value = lIni.ReadInteger(kSettings, lKey, lCurrent);
    if (value < 1)
        return lDefault;
    return std::min(value, TZulSettingsFile::kMaxInterval);
}

// The shop's last order id is a 64-bit number: read in full, trimmed and cut at its first
// blank; 0 when the text is no integer.
int64_t ReadOrderId(const TIniFile &lIni, int64_t lCurrent)
{
    const QString text =
        lIni.ReadString(kSettings, QStringLiteral("AtomStoreMonitorID"), QString::number(lCurrent)).trimmed();
    bool ok = false;
    const int64_t value = text.section(QLatin1Char(' '), 0, 0).toLongLong(&ok);
    return ok ? value : 0;
}

void ReadDeveloper(const TIniFile &lIni, TCONFIG &c)
{
    c.fShowLog = lIni.ReadBool(kDeveloper, QStringLiteral("Log"), c.fShowLog);
    c.fShowLowLog = lIni.ReadBool(kDeveloper, QStringLiteral("LowLog"), c.fShowLowLog);
    c.fLogFile = lIni.ReadBool(kDeveloper, QStringLiteral("LogFile"), c.fLogFile);
    c.fLowLogFile = lIni.ReadBool(kDeveloper, QStringLiteral("LowLogFile"), c.fLowLogFile);
}

void ReadChannelSwitches(const TIniFile &lIni, TCONFIG &c)
{
    for (const TZulChannelEntry &channel : ZulChannels())
        c.*channel.Switch = lIni.ReadBool(kSettings, channel.SettingsKey, c.*channel.Switch);
}

void ReadTcpEmulatorFtp(const TIniFile &lIni, TCONFIG &c)
{
    const auto text = [&lIni](const char *lKey, const QString &lCurrent) {
        return lIni.ReadString(kSettings, QLatin1String(lKey), lCurrent);
    };
    c.fTCPPort = uint16_t(ReadPort(lIni, QStringLiteral("TCPServerPort"), c.fTCPPort));
    c.fTCPPassword = text("TCPServerPass", c.fTCPPassword);
    c.fEmulator = lIni.ReadBool(kSettings, QStringLiteral("Emulator"), c.fEmulator);
    c.fEmulatorPort = ReadPort(lIni, QStringLiteral("EmulatorPort"), c.fEmulatorPort);
    c.fEmulatorProtocol = text("EmulatorProtocol", c.fEmulatorProtocol);
    c.fFTPHost = text("FTPMonitorHost", c.fFTPHost);
    c.fFTPPort = uint16_t(ReadPort(lIni, QStringLiteral("FTPMonitorPort"), c.fFTPPort));
    c.fFTPUsername = text("FTPMonitorLogin", c.fFTPUsername);
    c.fFTPPassword = text("FTPMonitorPass", c.fFTPPassword);
    c.fFTPFolder = text("FTPMonitorFolder", c.fFTPFolder);
    c.fFTPPassive = lIni.ReadBool(kSettings, QStringLiteral("FTPMonitorMode"), c.fFTPPassive);
}

void ReadGateAndAddresses(const TIniFile &lIni, TCONFIG &c)
{
    c.fKVGateMonitorKey = lIni.ReadString(kSettings, QStringLiteral("KVGateMonitorKey"), c.fKVGateMonitorKey);
    c.fKVGateMonitorFreq = ReadInterval(lIni, QStringLiteral("KVGateMonitorFreq"), c.fKVGateMonitorFreq,
                                        TZulSettingsFile::kDefaultKVGateFrequency);
    QString *const addresses[3][3] = {{&c.fXMLURL1, &c.fXMLURL1Login, &c.fXMLURL1Pass},
                                      {&c.fXMLURL2, &c.fXMLURL2Login, &c.fXMLURL2Pass},
                                      {&c.fXMLURL3, &c.fXMLURL3Login, &c.fXMLURL3Pass}};
    for (int i = 0; i < 3; ++i) {
        const QString key = QStringLiteral("XMLMonitorURL%1").arg(i + 1);
        *addresses[i][0] = lIni.ReadString(kSettings, key, *addresses[i][0]);
        *addresses[i][1] = lIni.ReadString(kSettings, key + QStringLiteral("Login"), *addresses[i][1]);
        *addresses[i][2] = lIni.ReadString(kSettings, key + QStringLiteral("Pass"), *addresses[i][2]);
    }
}

void ReadHttpFolderShop(const TIniFile &lIni, TCONFIG &c)
{
    c.fHTTPPort = uint16_t(ReadPort(lIni, QStringLiteral("HTTPServerPort"), c.fHTTPPort));
    c.fHTTPSSLPort = uint16_t(ReadPort(lIni, QStringLiteral("HTTPServerSSLPort"), c.fHTTPSSLPort));
    c.fHTTPPassword = lIni.ReadString(kSettings, QStringLiteral("HTTPServerPass"), c.fHTTPPassword);
    c.fFolderFolder = lIni.ReadString(kSettings, QStringLiteral("FolderMonitorFolder"), c.fFolderFolder);
    c.fAtomStoreHost = lIni.ReadString(kSettings, QStringLiteral("AtomStoreMonitorHost"), c.fAtomStoreHost);
    c.fAtomStoreUsername = lIni.ReadString(kSettings, QStringLiteral("AtomStoreMonitorLogin"), c.fAtomStoreUsername);
    c.fAtomStorePassword = lIni.ReadString(kSettings, QStringLiteral("AtomStoreMonitorPass"), c.fAtomStorePassword);
    c.fAtomStoreID = ReadOrderId(lIni, c.fAtomStoreID);
}

void ReadServiceBehaviour(const TIniFile &lIni, TCONFIG &c)
{
    c.fFrequency =
        ReadInterval(lIni, QStringLiteral("Frequency"), c.fFrequency, TZulSettingsFile::kDefaultFrequency);
    c.fDBURL = lIni.ReadString(kSettings, QStringLiteral("DatabaseURL"), c.fDBURL);
    c.fAutoDisconnect = lIni.ReadBool(kSettings, QStringLiteral("AutoDisconnect"), c.fAutoDisconnect);
    c.fMinimizeOnClose = lIni.ReadBool(kSettings, QStringLiteral("MinimizeOnClose"), c.fMinimizeOnClose);
    c.fAutoPing = lIni.ReadBool(kSettings, QStringLiteral("AutoPing"), c.fAutoPing);
    c.fNoProbeOnError = lIni.ReadBool(kSettings, QStringLiteral("NoProbeOnError"), c.fNoProbeOnError);
    c.fShowWarningDuplicateID =
        lIni.ReadBool(kSettings, QStringLiteral("ShowWarningDuplicateID"), c.fShowWarningDuplicateID);
    if (lIni.ReadBool(kSettings, QStringLiteral("FastMode"), false))
        c.fFrequency = TZulSettingsFile::kFastModeFrequency;
}

// Counts the start in "Run" and stores the file. True when the count read 0 and the new
// count reached the file, so that the automatic start is asked for once only.
bool CountRun(TIniFile &lIni)
{
    const QString key = QStringLiteral("Run");
    const int32_t run = lIni.ReadInteger(kSettings, key, 0);
    lIni.WriteInteger(kSettings, key, run == std::numeric_limits<int32_t>::max() ? run : run + 1);
    if (lIni.FileName().isEmpty() || lIni.ReadFailed() || lIni.IncorectPassword())
        return false;
    lIni.setRaiseSaveFail(true);
    try {
        lIni.SaveFile();
    } catch (const ZulError &) {
        return false;
    }
    return run == 0;
}

// The "Exec" value of a desktop entry: every argument quoted, with the characters the
// entry format reserves inside quotes escaped, then "\" doubled and "%" doubled for the
// string value itself.
QString ExecArgument(const QString &lArgument)
{
    QString quoted = QStringLiteral("\"");
    for (const QChar c : lArgument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return quoted.replace(QLatin1Char('\\'), QLatin1String("\\\\")).replace(QLatin1Char('%'), QLatin1String("%%"));
}

bool HasControlCharacter(const QString &S)
{
    return std::any_of(S.begin(), S.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

} // namespace

// ---- TCONFIG -----------------------------------------------------------------------------

TCONFIG::TCONFIG(const QString &lDataFolder)
    : fFolderFolder(lDataFolder), fDBURL(lDataFolder + QStringLiteral("database.dat"))
{
    for (const TZulChannelEntry &channel : ZulChannels())
        this->*channel.Switch = channel.Default;
}

// ---- TZulSettingsFile ---------------------------------------------------------------------

void TZulSettingsFile::Read(TCONFIG &lConfig, const QString &lConfigFile, const TAutoStartRequest &lAutoStart)
{
    bool firstRun = false;
    {
        TIniFile ini(lConfigFile, QString(), true);
        ReadDeveloper(ini, lConfig);
        ReadChannelSwitches(ini, lConfig);
        ReadTcpEmulatorFtp(ini, lConfig);
        ReadGateAndAddresses(ini, lConfig);
        ReadHttpFolderShop(ini, lConfig);
        ReadServiceBehaviour(ini, lConfig);
        firstRun = CountRun(ini);
    }
    if (firstRun && lAutoStart)
        lAutoStart(true, QStringLiteral("/min"));
}

void TZulSettingsFile::WriteDefaultFile(const QString &lConfigFile)
{
    if (lConfigFile.isEmpty() || QFileInfo::exists(lConfigFile))
        return;
    TIniFile ini(lConfigFile, QString(), true);
    for (const TZulChannelEntry &channel : ZulChannels())
        ini.WriteBool(kSettings, channel.SettingsKey, channel.Default);
    const QString printer = QStringLiteral("FiscalPrinter1");
    ini.WriteString(printer, QStringLiteral("Name"), QStringLiteral("Symulacja"));
    ini.WriteString(printer, QStringLiteral("Protocol"), QStringLiteral("simulation"));
    ini.WriteString(printer, QStringLiteral("Default"), QStringLiteral("1"));
}

void TZulSettingsFile::ReadWindowSize(const QString &lConfigFile, int32_t &lWidth, int32_t &lHeight)
{
    const TIniFile ini(lConfigFile, QString(), true);
    lWidth = ini.ReadInteger(kWindow, QStringLiteral("Width"), lWidth);
    lHeight = ini.ReadInteger(kWindow, QStringLiteral("Height"), lHeight);
}

void TZulSettingsFile::WriteWindowSize(const QString &lConfigFile, int32_t lWidth, int32_t lHeight)
{
    TIniFile ini(lConfigFile, QString(), true);
    ini.WriteInteger(kWindow, QStringLiteral("Width"), lWidth);
    ini.WriteInteger(kWindow, QStringLiteral("Height"), lHeight);
}

// ---- TZulConfigOverrides ------------------------------------------------------------------

namespace {

// A log switch, its help text, its field and the value read when it is given without one.
// A channel's switch reads "yes" then.
struct SwitchRow
{
    const char *name;
    const char *help;
    bool TCONFIG::*field;
    const char *bareValue;
};

// In registration order, before the channels' switches.
const SwitchRow kLogSwitches[] = {
    {"log", "/log [1/0] - pokazuj logi", &TCONFIG::fShowLog, "yes"},
    {"lowlog", "/lowlog [1/0] - pokazuj logi niskopoziomowe", &TCONFIG::fShowLowLog, "no"},
    {"logfile", "/logfile [1/0] - zapisuj logi do pliku", &TCONFIG::fLogFile, "no"},
    {"lowlogfile", "/lowlogfile [1/0] - zapisuj logi niskopoziomowe do pliku", &TCONFIG::fLowLogFile, "no"},
};

// Sets lField from the switch lName when it was given.
void ApplySwitch(const TZulPromptLine &lLine, const QString &lName, const QString &lBareValue, bool &lField)
{
    if (lLine.isParam(lName))
        lField = TZulPromptLine::isTrueParam(lLine.Param(lName, 0, lBareValue));
}

// Switches lField off unless lProgram's element lName is missing or reads on.
void ApplyProgramElement(const IXMLNode &lProgram, const QString &lName, bool &lField)
{
    static const QStringList kOn = {QStringLiteral("1"), QStringLiteral("yes"), QStringLiteral("true"),
                                    QStringLiteral("tak")};
    const IXMLNode *element = lProgram.FindNode(lName);
    if (element && !kOn.contains(element->getText().trimmed().toLower()))
        lField = false;
}

} // namespace

void TZulConfigOverrides::RegisterSwitches(TZulPromptLine &lLine)
{
    for (const SwitchRow &row : kLogSwitches)
        lLine.AddParam(QLatin1String(row.name), 1, QString::fromUtf8(row.help));
    for (const TZulChannelEntry &channel : ZulChannels()) {
        if (!channel.CommandSwitch.isEmpty())
            lLine.AddParam(channel.CommandSwitch, 1, channel.CommandHelp);
    }
    lLine.AddParam(QStringLiteral("file"), 1, QStringLiteral("/file [filename] - przetworzenie pliku"));
    lLine.AddParam(QStringLiteral("min"), 0, QStringLiteral("/min - uruchom zminimalizowany"));
}

void TZulConfigOverrides::ApplySwitches(TCONFIG &lConfig, const TZulPromptLine &lLine)
{
    for (const SwitchRow &row : kLogSwitches)
        ApplySwitch(lLine, QLatin1String(row.name), QLatin1String(row.bareValue), lConfig.*row.field);
    for (const TZulChannelEntry &channel : ZulChannels()) {
        if (!channel.CommandSwitch.isEmpty())
            ApplySwitch(lLine, channel.CommandSwitch, QStringLiteral("yes"), lConfig.*channel.Switch);
    }
}

void TZulConfigOverrides::ApplyFileSwitch(TCONFIG &lConfig)
{
    for (const TZulChannelEntry &channel : ZulChannels()) {
        if (channel.OffUnderFileSwitch)
            lConfig.*channel.Switch = false;
    }
    lConfig.fEmulator = false;
}

void TZulConfigOverrides::ApplyProgramDefinition(TCONFIG &lConfig, const IXMLNode *lRoot)
{
    const IXMLNode *program = lRoot ? lRoot->FindNode(QStringLiteral("program")) : nullptr;
    if (!program)
        return;
    for (const TZulChannelEntry &channel : ZulChannels())
        ApplyProgramElement(*program, channel.ProgramElement, lConfig.*channel.Switch);
    ApplyProgramElement(*program, QStringLiteral("emulator"), lConfig.fEmulator);
}

// ---- TZulAutoStart --------------------------------------------------------------------------

TZulAutoStart::TZulAutoStart(const QString &lFolder, const QString &lProgram, const QString &lName)
    : fFolder(lFolder), fProgram(lProgram), fName(lName)
{
}

QString TZulAutoStart::UserFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
}

QString TZulAutoStart::EntryFile() const
{
    return QDir(fFolder).filePath(QStringLiteral("zulprinter.desktop"));
}

bool TZulAutoStart::Set(bool lOn, const QString &lArguments) const
{
    if (!lOn)
        return !QFile::exists(EntryFile()) || QFile::remove(EntryFile());
    if (HasControlCharacter(fProgram) || HasControlCharacter(lArguments))
        return false;
    QString exec = ExecArgument(fProgram);
    for (const QString &argument : lArguments.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        exec += QLatin1Char(' ') + ExecArgument(argument);
    QString name = fName;
    name.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Name=%1\n"
                                         "Exec=%2\n"
                                         "Terminal=false\n"
                                         "X-GNOME-Autostart-enabled=true\n")
                              .arg(HasControlCharacter(name) ? QStringLiteral("zulPrinter") : name, exec);
    if (!QDir().mkpath(fFolder))
        return false;
    QSaveFile file(EntryFile());
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(entry.toUtf8());
    return file.commit();
}
