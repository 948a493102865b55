// The settings record's reading from the settings file, the settings file of a fresh
// install, the overrides of one run and the automatic start entry.
#include "service/uZulPrinterSettings.h"

#include "core/ZulError.h"
#include "core/ZulIniFiles.h"
#include "core/ZulPromptLine.h"
#include "core/ZulXMLReader.h"
#include "service/channels/uZulChannelRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <limits>
#include <utility>

namespace {

const QString kSettings = QStringLiteral("Settings");
const QString kDeveloper = QStringLiteral("Developer");
const QString kWindow = QStringLiteral("Window");

// The keys read as they are, each into its field; a missing key leaves the field as it is.
const std::pair<const char *, bool TCONFIG::*> kDeveloperFlags[] = {
    {"Log", &TCONFIG::fShowLog},
    {"LowLog", &TCONFIG::fShowLowLog},
    {"LogFile", &TCONFIG::fLogFile},
    {"LowLogFile", &TCONFIG::fLowLogFile},
};
const std::pair<const char *, bool TCONFIG::*> kFlags[] = {
    {"Emulator", &TCONFIG::fEmulator},
    {"FTPMonitorMode", &TCONFIG::fFTPPassive},
    {"AutoDisconnect", &TCONFIG::fAutoDisconnect},
    {"MinimizeOnClose", &TCONFIG::fMinimizeOnClose},
    {"AutoPing", &TCONFIG::fAutoPing},
    {"NoProbeOnError", &TCONFIG::fNoProbeOnError},
    {"ShowWarningDuplicateID", &TCONFIG::fShowWarningDuplicateID},
};
const std::pair<const char *, QString TCONFIG::*> kTexts[] = {
    {"TCPServerPass", &TCONFIG::fTCPPassword},
    {"EmulatorProtocol", &TCONFIG::fEmulatorProtocol},
    {"FTPMonitorHost", &TCONFIG::fFTPHost},
    {"FTPMonitorLogin", &TCONFIG::fFTPUsername},
    {"FTPMonitorPass", &TCONFIG::fFTPPassword},
    {"FTPMonitorFolder", &TCONFIG::fFTPFolder},
    {"KVGateMonitorKey", &TCONFIG::fKVGateMonitorKey},
    {"KVGateMonitorURL", &TCONFIG::fKVGateMonitorURL},
    {"XMLMonitorURL1", &TCONFIG::fXMLURL1},
    {"XMLMonitorURL1Login", &TCONFIG::fXMLURL1Login},
    {"XMLMonitorURL1Pass", &TCONFIG::fXMLURL1Pass},
    {"XMLMonitorURL2", &TCONFIG::fXMLURL2},
    {"XMLMonitorURL2Login", &TCONFIG::fXMLURL2Login},
    {"XMLMonitorURL2Pass", &TCONFIG::fXMLURL2Pass},
    {"XMLMonitorURL3", &TCONFIG::fXMLURL3},
    {"XMLMonitorURL3Login", &TCONFIG::fXMLURL3Login},
    {"XMLMonitorURL3Pass", &TCONFIG::fXMLURL3Pass},
    {"HTTPServerPass", &TCONFIG::fHTTPPassword},
    {"FolderMonitorFolder", &TCONFIG::fFolderFolder},
    {"AtomStoreMonitorHost", &TCONFIG::fAtomStoreHost},
    {"AtomStoreMonitorLogin", &TCONFIG::fAtomStoreUsername},
    {"AtomStoreMonitorPass", &TCONFIG::fAtomStorePassword},
    {"AtomStoreMonitorNamespace", &TCONFIG::fAtomStoreNamespace},
    {"AtomStoreMonitorEndpoint", &TCONFIG::fAtomStoreEndpoint},
    {"AtomStoreMonitorSOAPAction", &TCONFIG::fAtomStoreSoapAction},
    {"DatabaseURL", &TCONFIG::fDBURL},
};
const std::pair<const char *, uint16_t TCONFIG::*> kPorts[] = {
    {"TCPServerPort", &TCONFIG::fTCPPort},
    {"FTPMonitorPort", &TCONFIG::fFTPPort},
    {"HTTPServerPort", &TCONFIG::fHTTPPort},
    {"HTTPServerSSLPort", &TCONFIG::fHTTPSSLPort},
};

// A port: a value outside 0 to 65535 would wrap to another port; it counts as no number.
int32_t ReadPort(const TIniFile &lIni, const char *lKey, int32_t lCurrent)
{
    const int32_t value = lIni.ReadInteger(kSettings, QLatin1String(lKey), lCurrent);
    return value < 0 || value > std::numeric_limits<uint16_t>::max() ? lCurrent : value;
}

// A poll interval in seconds: below 1 a channel would poll without pause and the timer hook
// would divide by zero, so that is read as the default; the top keeps tick and millisecond
// arithmetic in range.
int32_t ReadInterval(const TIniFile &lIni, const char *lKey, int32_t lCurrent, int32_t lDefault)
{
    const int32_t value = lIni.ReadInteger(kSettings, QLatin1String(lKey), lCurrent);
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

void ReadKeys(const TIniFile &lIni, TCONFIG &c)
{
    for (const auto &[key, field] : kDeveloperFlags)
        c.*field = lIni.ReadBool(kDeveloper, QLatin1String(key), c.*field);
    for (const TZulChannelEntry &channel : ZulChannels())
        c.*channel.Switch = lIni.ReadBool(kSettings, channel.SettingsKey, c.*channel.Switch);
    for (const auto &[key, field] : kFlags)
        c.*field = lIni.ReadBool(kSettings, QLatin1String(key), c.*field);
    for (const auto &[key, field] : kTexts)
        c.*field = lIni.ReadString(kSettings, QLatin1String(key), c.*field);
    for (const auto &[key, field] : kPorts)
        c.*field = uint16_t(ReadPort(lIni, key, c.*field));
    c.fEmulatorPort = ReadPort(lIni, "EmulatorPort", c.fEmulatorPort);
    c.fKVGateMonitorFreq = ReadInterval(lIni, "KVGateMonitorFreq", c.fKVGateMonitorFreq,
                                        TZulSettingsFile::kDefaultKVGateFrequency);
    c.fAtomStoreID = ReadOrderId(lIni, c.fAtomStoreID);
    c.fFrequency = ReadInterval(lIni, "Frequency", c.fFrequency, TZulSettingsFile::kDefaultFrequency);
    if (lIni.ReadBool(kSettings, QStringLiteral("FastMode"), false))
        c.fFrequency = TZulSettingsFile::kFastModeFrequency;
}

// Counts the start in "Run" and stores the file. True when the count read 0 and the new
// count reached the file, so that the automatic start is asked for once only.
bool StoreRunCount(TIniFile &lIni)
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

// ---- TZulSettingsFile ---------------------------------------------------------------------

void TZulSettingsFile::Read(TCONFIG &lConfig, const QString &lConfigFile, const TAutoStartRequest &lAutoStart)
{
    ReadKeysOnly(lConfig, lConfigFile);
    CountRun(lConfigFile, lAutoStart);
}

void TZulSettingsFile::ReadKeysOnly(TCONFIG &lConfig, const QString &lConfigFile)
{
    const TIniFile ini(lConfigFile, QString(), true);
    ReadKeys(ini, lConfig);
}

void TZulSettingsFile::CountRun(const QString &lConfigFile, const TAutoStartRequest &lAutoStart)
{
    bool firstRun = false;
    {
        TIniFile ini(lConfigFile, QString(), true);
        firstRun = StoreRunCount(ini);
    }
    if (firstRun && lAutoStart)
        lAutoStart(true, QStringLiteral("/min"));
}

void TZulSettingsFile::WriteDefaultFile(const QString &lConfigFile)
{
    if (lConfigFile.isEmpty() || QFileInfo::exists(lConfigFile))
        return;
    TIniFile ini(lConfigFile, QString(), true);
    const TCONFIG defaults;
    for (const TZulChannelEntry &channel : ZulChannels())
        ini.WriteBool(kSettings, channel.SettingsKey, defaults.*channel.Switch);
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

// Named as the application base names the program's entry, so that the entry the first start
// writes is the one scripts see and switch off.
QString TZulAutoStart::EntryFile() const
{
    return QDir(fFolder).filePath(QString(fName).replace(QLatin1Char('/'), QLatin1Char('_')) +
                                  QStringLiteral(".desktop"));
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
