// The alert queue: how code that does not run on the main thread asks the main thread to
// show a message, ask a question, open a document, run a script or end the program. Each
// application tick serves one queued alert. Also the notification centre that
// notification alerts go to.
#pragma once

#include "core/ZulClasses.h"
#include "core/ZulDateTime.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <mutex>

class QDBusConnection;

// The alert types, the values of TAlertSystem::fType.
enum TAlertType : int32_t
{
    atInformation = 0,    // information box with fMsg1
    atError = 1,          // error box with fMsg1
    atQuestion = 2,       // message box: title fMsg1, message fMsg2, dialog type fMsg3, buttons fMsg4,
                          // message identifier fMsg5, code fMsg6; the answer is dropped
    atNotification = 3,   // desktop notification: title fMsg1, body fMsg2; fMsg3 "true" falls back to a box
    atWarning = 4,        // warning box with fMsg1
    atDatabaseLost = 5,   // the fixed error box of a lost database connection
    atReconnecting = 6,   // the fixed error box of a connection being re-established
    atTerminate = 300,    // ends the message loop at once, without the orderly close
    atExecute = 302,      // opens fMsg1 with the desktop
    atScript = 303,       // runs fMsg1 as script code
    atAskAndExecute = 304,// asks (title fMsg2, question fMsg1) and on Yes opens fMsg3
    atClose = 305,        // the orderly close
};

// One queued alert. fFrom and fPage are not owned; they only tell duplicates apart.
class TAlertSystem : public TObject
{
public:
    TObject *fFrom = nullptr;
    TDateTime fTime = 0;
    int32_t fType = 0;
    QString fMsg1;
    QString fMsg2;
    QString fMsg3;
    QString fMsg4;
    QString fMsg5;
    QString fMsg6;
    TObject *fPage = nullptr;

    // The same request: sender, page, type and the six texts equal (texts compared
    // exactly); the time is not compared.
    bool SameAs(const TAlertSystem &lOther) const;
};

// The queue of alerts in the order of queuing; entry 0 is served next. Any thread may send;
// only the main thread reads and removes, so entry 0 stays the same entry until it is
// removed. Every operation takes the queue's own lock and never holds it while an alert
// is carried out.
class TZulAlertQueue
{
public:
    TZulAlertQueue() = default;
    TZulAlertQueue(const TZulAlertQueue &) = delete;
    TZulAlertQueue &operator=(const TZulAlertQueue &) = delete;

    // Appends a copy of lAlert stamped with the current time, unless an entry that is
    // SameAs lAlert is still queued (the entry being served counts) or the queue is
    // closed. True when it was appended.
    bool Send(const TAlertSystem &lAlert);
    // Copies entry 0 into lAlert; false, with lAlert untouched, when the queue is empty.
    [[nodiscard]] bool First(TAlertSystem &lAlert) const;
    // Removes entry 0; nothing when the queue is empty.
    void RemoveFirst();
    int32_t Count() const;
    // Drops every entry and refuses every later Send; for the start of the program's
    // shutdown, while worker threads may still send.
    void Close();
    bool Closed() const;

private:
    mutable std::mutex fMutex;
    TZulList<TAlertSystem> fList;
    bool fClosed = false;
};

// Where notification alerts go: the desktop's notification service.
class TZulNotificationCentre
{
public:
    virtual ~TZulNotificationCentre() = default;
    // Whether a notification can be shown now. Never waits long: a missing or silent
    // service answers false.
    virtual bool Available() = 0;
    // Shows a notification with lTitle and lBody now; fails silently.
    virtual void Show(const QString &lTitle, const QString &lBody) = 0;
};

// The freedesktop notification service (org.freedesktop.Notifications) on a D-Bus bus.
// The bus is connected at first use, on the thread of that use (the main thread).
class TZulDesktopNotifications final : public TZulNotificationCentre
{
public:
    // On the user's session bus.
    TZulDesktopNotifications();
    // On the bus at lBusAddress (a D-Bus address such as "unix:path=/run/bus").
    explicit TZulDesktopNotifications(const QString &lBusAddress);
    ~TZulDesktopNotifications() override;
    TZulDesktopNotifications(const TZulDesktopNotifications &) = delete;
    TZulDesktopNotifications &operator=(const TZulDesktopNotifications &) = delete;

    // True when the bus is connected and the service runs or can be started by the bus;
    // each question to the bus waits at most half a second.
    bool Available() override;
    // Sends the notification without waiting for the service's answer.
    void Show(const QString &lTitle, const QString &lBody) override;

private:
    QDBusConnection &bus();

    QString fAddress;
    QString fConnectionName;
    std::unique_ptr<QDBusConnection> fBus;
};
