#include "service/uZulWebActions.h"

#include "core/ZulError.h"
#include "core/ZulIniFiles.h"
#include "core/ZulXMLReader.h"
#include "service/channels/uZulChannelRegistry.h"
#include "service/uZulDataFolder.h"
#include "service/uZulPrinterLogs.h"
#include "service/uZulSecretMask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QObject>
#include <QScopeGuard>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace {

// The settings a remote service may change besides the channels' switches: ports, poll
// intervals and switches of the service, and the log switches. What names a place, a person,
// a secret, the last shop order or the database never is.
const char *const kSettings[] = {
    "TCPServerPort", "HTTPServerPort", "HTTPServerSSLPort", "FTPMonitorPort",  "FTPMonitorMode",
    "Frequency",     "FastMode",       "KVGateMonitorFreq", "AutoDisconnect", "MinimizeOnClose",
    "AutoPing",      "NoProbeOnError", "ShowWarningDuplicateID", "Emulator",  "EmulatorPort",
    "EmulatorProtocol",
};
const char *const kDeveloperSettings[] = {"Log", "LowLog", "LogFile", "LowLogFile"};

// The file the job database is by default, and the side files SQLite keeps beside a
// database while it writes.
const QString kDatabaseFile = QStringLiteral("database.dat");
const char *const kDatabaseSideFiles[] = {"-journal", "-wal", "-shm"};

bool isSQLiteDatabase(const QString &lFile)
{
    QFile file(lFile);
    return file.open(QIODevice::ReadOnly) && file.read(16) == QByteArray("SQLite format 3\0", 16);
}

// Whether lText is lWord, letter case aside in ASCII only: no other letter stands for an ASCII
// one ("ſ", the long s, is not "s"), as it would under Unicode case folding.
bool sameWord(QStringView lText, QStringView lWord)
{
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; };
    return std::equal(lText.begin(), lText.end(), lWord.begin(), lWord.end(),
                      [&](QChar a, QChar b) { return lower(a.unicode()) == lower(b.unicode()); });
}

// Whether c would break a line of the settings file or hide in it: a control character or a
// Unicode line or paragraph separator.
bool breaksLine(QChar c)
{
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line ||
           category == QChar::Separator_Paragraph;
}

// The fault of a value a remote "config" may not write, the character by its code; empty for
// a good value.
QString valueFault(const QString &lValue)
{
    const auto found = std::find_if(lValue.begin(), lValue.end(), breaksLine);
    if (found != lValue.end())
        return QStringLiteral("zawiera znak sterujący U+") +
               QStringLiteral("%1").arg(found->unicode(), 4, 16, QLatin1Char('0')).toUpper();
    if (lValue.size() > TZulWebActions::kMaxSettingValue)
        return QStringLiteral("jest dłuższa niż %1 znaków").arg(TZulWebActions::kMaxSettingValue);
    return {};
}

QString param(IXMLNode *lNode, const char *lName)
{
    return lNode->GetNodeElementValue(QStringLiteral("param"), QStringLiteral("name"), QString::fromLatin1(lName), {});
}

} // namespace

TZulWebActions::TZulWebActions(TZulWebActionTargets lTargets)
    : fTargets(std::move(lTargets)), fContext(std::make_unique<QObject>())
{
}

TZulWebActions::~TZulWebActions() = default;

bool TZulWebActions::RemoteMayChange(const QString &lSection, const QString &lKey)
{
    const auto named = [&](const char *lName) { return sameWord(lKey, QString::fromLatin1(lName)); };
    if (sameWord(lSection, u"Developer"))
        return std::any_of(std::begin(kDeveloperSettings), std::end(kDeveloperSettings), named);
    if (!sameWord(lSection, u"Settings"))
        return false;
    const QList<TZulChannelEntry> &channels = ZulChannels();
    return std::any_of(std::begin(kSettings), std::end(kSettings), named) ||
           std::any_of(channels.begin(), channels.end(),
                       [&](const TZulChannelEntry &lChannel) { return sameWord(lKey, lChannel.SettingsKey); });
}

bool TZulWebActions::MaySave(const QString &lFile) const
{
    // Where a name leads: its links resolved, those of a file not made yet by its folder's.
    const auto full = [](const QString &lName) {
        const QFileInfo info(QDir::cleanPath(QFileInfo(lName).absoluteFilePath()));
        if (const QString real = info.canonicalFilePath(); !real.isEmpty())
            return real;
        const QString folder = info.absoluteDir().canonicalPath();
        return folder.isEmpty() ? info.absoluteFilePath() : folder + QLatin1Char('/') + info.fileName();
    };
    const QString file = full(lFile);
    const QString name = QFileInfo(file).fileName();
    const QString dataFolder = full(fTargets.DataFolder()) + QLatin1Char('/');
    const QString inData = file.startsWith(dataFolder) ? file.mid(dataFolder.size()) : QString();
    const QStringList workFolders = ZulDataFolder::WorkFolders();
    const bool kept =
        inData.isEmpty() || file == full(fTargets.ConfigFile()) || name.startsWith(kDatabaseFile, Qt::CaseInsensitive) ||
        std::any_of(std::begin(kDatabaseSideFiles), std::end(kDatabaseSideFiles),
                    [&](const char *lSuffix) { return name.endsWith(QLatin1String(lSuffix), Qt::CaseInsensitive); }) ||
        isSQLiteDatabase(file) || TZulLogFiles::IsLogFile(name) || name.endsWith(QLatin1String(".pr")) ||
        std::any_of(workFolders.cbegin(), workFolders.cend(),
                    [&](const QString &lFolder) { return inData.startsWith(lFolder); });
    if (kept)
        SaveRefused(file);
    return !kept;
}

void TZulWebActions::SaveRefused(const QString &lName) const
{
    if (fTargets.Log)
        fTargets.Log(QStringLiteral(" *** WebAPI: plik %1 nie może być zapisany zdalnie").arg(lName));
}

void TZulWebActions::Parse(const QString &lCMD, IXMLNode *lNode)
{
    if (!lNode)
        return;
    if (lCMD == u"config") {
        const QString section = param(lNode, "section");
        const QString key = param(lNode, "name");
        const QString value = param(lNode, "value");
        queue([this, section, key, value] { writeSetting(section, key, value); });
    } else if (lCMD == u"zulprinter") {
        if (std::function<void()> action = zulprinterAction(param(lNode, "name")))
            queue(std::move(action));
    }
}

std::function<void()> TZulWebActions::zulprinterAction(const QString &lWord) const
{
    const TZulWebActionTargets &t = fTargets;
    if (lWord == u"reloadsettings")
        return [&t] { t.ReloadSettings(false); };
    if (lWord == u"reloadsettingstrue")
        return [&t] { t.ReloadSettings(true); };
    const std::pair<const char *, const std::function<void()> *> plain[] = {
        {"initterminals", &t.InitTerminals}, {"initprinters", &t.InitPrinters}, {"initgprinters", &t.InitGPrinters},
        {"initscanners", &t.InitScanners},   {"inittasks", &t.InitTasks},       {"hideapp", &t.HideApp},
        {"restoreapp", &t.RestoreApp},       {"close", &t.Close},               {"appterminate", &t.APPTerminate},
    };
    for (const auto &[word, target] : plain) {
        if (lWord == QLatin1String(word))
            return *target;
    }
    return {};
}

// Delivered to the main thread in the order the worker queued them.
void TZulWebActions::queue(std::function<void()> lAction)
{
    QMetaObject::invokeMethod(
        fContext.get(),
        [this, action = std::move(lAction)] {
            fWaiting.push_back(action);
            runWaiting();
        },
        Qt::QueuedConnection);
}

// Runs the waiting actions in order until a device's wait holds them back; then looks again
// a little later, without spinning inside the wait.
void TZulWebActions::runWaiting()
{
    if (fRunning)
        return;
    fRunning = true;
    const auto done = qScopeGuard([this] { fRunning = false; });
    while (!fWaiting.empty()) {
        if (fTargets.DeviceWaiting && fTargets.DeviceWaiting()) {
            if (!std::exchange(fRetrySet, true))
                QTimer::singleShot(kDeviceWaitRetryMs, fContext.get(), [this] {
                    fRetrySet = false;
                    runWaiting();
                });
            return;
        }
        const std::function<void()> action = std::move(fWaiting.front());
        fWaiting.pop_front();
        run(action);
    }
}

// An action's failure is logged and ends there.
void TZulWebActions::run(const std::function<void()> &lAction) const
{
    try {
        if (lAction)
            lAction();
    } catch (const std::exception &e) {
        if (fTargets.Log)
            fTargets.Log(QStringLiteral(" *** WebAPI: ") + ZulErrorText(e));
    }
}

void TZulWebActions::writeSetting(const QString &lSection, const QString &lKey, const QString &lValue) const
{
    if (!RemoteMayChange(lSection, lKey)) {
        fTargets.Log(QStringLiteral(" *** WebAPI: ustawienie [%1] %2 nie może być zmienione zdalnie").arg(lSection, lKey));
        return;
    }
    if (const QString fault = valueFault(lValue); !fault.isEmpty()) {
        fTargets.Log(QStringLiteral(" *** WebAPI: wartość ustawienia [%1] %2 %3").arg(lSection, lKey, fault));
        return;
    }
    TIniFile ini(fTargets.ConfigFile(), QString(), true);
    // A file the store could not read is never written, so that its contents are kept.
    if (ini.ReadFailed() || ini.IncorectPassword())
        throw ZulError(QStringLiteral("Nie można odczytać pliku ustawień ") + fTargets.ConfigFile());
    ini.WriteString(lSection, lKey, lValue);
    ini.setRaiseSaveFail(true);
    ini.SaveFile();
    fTargets.Log(QStringLiteral(" *** WebAPI: [%1] %2=%3").arg(lSection, lKey, TZulSecretMask::SettingValue(lKey, lValue)));
}
