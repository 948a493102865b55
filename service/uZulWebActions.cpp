#include "service/uZulWebActions.h"

#include "core/ZulError.h"
#include "core/ZulIniFiles.h"
#include "core/ZulXMLReader.h"
#include "service/uZulSecretMask.h"

#include <QMetaObject>
#include <QObject>
#include <QScopeGuard>
#include <QTimer>

#include <exception>
#include <utility>

namespace {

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

bool TZulWebActions::RemoteMayChange(const QString &lKey)
{
    const QString key = lKey.toLower();
    if (key.trimmed().isEmpty() || TZulSecretMask::IsSecretKey(key))
        return false;
    for (const char *word : {"databaseurl", "url", "host", "login", "user"}) {
        if (key.contains(QLatin1String(word)))
            return false;
    }
    return true;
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
    if (!RemoteMayChange(lKey)) {
        fTargets.Log(QStringLiteral(" *** WebAPI: ustawienie [%1] %2 nie może być zmienione zdalnie").arg(lSection, lKey));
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
