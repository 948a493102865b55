// The alert queue and the desktop notification centre.
#include "framework/ZulAlerts.h"
#include "framework/ZulAppTitle.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kBusService = QStringLiteral("org.freedesktop.DBus");
const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");

// A bus that does not answer must not hold up the application tick for long.
constexpr int kBusAskMs = 500;

// The bus's answer to one of its own questions about names, or an empty variant when it
// gave none in time.
QVariant askBus(QDBusConnection &lBus, const QString &lMethod, const QVariantList &lArguments)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(kBusService, kBusPath, kBusService, lMethod);
    ask.setArguments(lArguments);
    const QDBusMessage reply = lBus.call(ask, QDBus::Block, kBusAskMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

} // namespace

// ---- TAlertSystem --------------------------------------------------------------------------

bool TAlertSystem::SameAs(const TAlertSystem &lOther) const
{
    return fFrom == lOther.fFrom && fPage == lOther.fPage && fType == lOther.fType && fMsg1 == lOther.fMsg1 &&
           fMsg2 == lOther.fMsg2 && fMsg3 == lOther.fMsg3 && fMsg4 == lOther.fMsg4 && fMsg5 == lOther.fMsg5 &&
           fMsg6 == lOther.fMsg6;
}

// ---- TZulAlertQueue ------------------------------------------------------------------------

bool TZulAlertQueue::Send(const TAlertSystem &lAlert)
{
    std::lock_guard lock(fMutex);
    if (fClosed)
        return false;
    for (int32_t i = fList.Count() - 1; i >= 0; --i) {
        if (fList.getItem(i)->SameAs(lAlert))
            return false;
    }
    auto entry = std::make_unique<TAlertSystem>(lAlert);
    entry->fTime = Now();
    fList.AddObject(entry.release());
    return true;
}

bool TZulAlertQueue::First(TAlertSystem &lAlert) const
{
    std::lock_guard lock(fMutex);
    const TAlertSystem *first = fList.getItem(0);
    if (!first)
        return false;
    lAlert = *first;
    return true;
}

void TZulAlertQueue::RemoveFirst()
{
    std::lock_guard lock(fMutex);
    fList.Delete(0);
}

int32_t TZulAlertQueue::Count() const
{
    std::lock_guard lock(fMutex);
    return fList.Count();
}

void TZulAlertQueue::Close()
{
    std::lock_guard lock(fMutex);
    fClosed = true;
    fList.Clear();
}

bool TZulAlertQueue::Closed() const
{
    std::lock_guard lock(fMutex);
    return fClosed;
}

// ---- TZulDesktopNotifications ----------------------------------------------------------------

TZulDesktopNotifications::TZulDesktopNotifications() = default;

TZulDesktopNotifications::TZulDesktopNotifications(const QString &lBusAddress) : fAddress(lBusAddress) {}

TZulDesktopNotifications::~TZulDesktopNotifications()
{
    fBus.reset();
    if (!fConnectionName.isEmpty())
        QDBusConnection::disconnectFromBus(fConnectionName);
}

QDBusConnection &TZulDesktopNotifications::bus()
{
    if (!fBus) {
        if (fAddress.isEmpty()) {
            fBus = std::make_unique<QDBusConnection>(QDBusConnection::sessionBus());
        } else {
            fConnectionName = QStringLiteral("zul-notifications-%1").arg(reinterpret_cast<quintptr>(this), 0, 16);
            fBus = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(fAddress, fConnectionName));
        }
    }
    return *fBus;
}

bool TZulDesktopNotifications::Available()
{
    QDBusConnection &connection = bus();
    if (!connection.isConnected())
        return false;
    if (askBus(connection, QStringLiteral("NameHasOwner"), {kNotificationsService}).toBool())
        return true;
    // A service the bus starts on demand is not running before its first notification.
    return askBus(connection, QStringLiteral("ListActivatableNames"), {}).toStringList().contains(kNotificationsService);
}

void TZulDesktopNotifications::Show(const QString &lTitle, const QString &lBody)
{
    QDBusConnection &connection = bus();
    if (!connection.isConnected())
        return;
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath, kNotificationsService, QStringLiteral("Notify"));
    // Application name, no notification to replace, no icon, summary, body, no actions,
    // no hints, the service's own display time.
    notify.setArguments({ZulApplicationTitle(), QVariant::fromValue(quint32(0)), QString(), lTitle,
                         lBody, QStringList(), QVariantMap(), QVariant::fromValue(qint32(-1))});
    connection.send(notify);
}
