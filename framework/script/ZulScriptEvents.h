// TZulScriptEvents: the script event handlers (OnClick, OnChange ...) of one Qt object. It
// lives as a child of the object, so the handlers go with it; each holds a routine reference
// (@Routine) that is called back with the object as Sender when the object's signal or event
// comes. A handler whose script is gone is skipped; one that fails shows its run error as the
// interpreters show theirs.
//
//     TZulScriptEvents::Of(button)->set("OnClick", reference, [](QObject *o, TZulScriptEvents &e) {
//         QObject::connect(static_cast<QPushButton *>(o), &QPushButton::clicked, &e, [&e] { e.fire("OnClick"); });
//     });
#pragma once

#include "script/ZulScriptValue.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <vector>

class QCloseEvent;

class TZulScriptEvents : public QObject
{
public:
    // Hooks the object's signal or event to fire(name); called once per object and event.
    using TConnect = std::function<void(QObject *lObject, TZulScriptEvents &lEvents)>;

    // The handlers of lObject; made on first use when lCreate, else null when it has none.
    static TZulScriptEvents *Of(QObject *lObject, bool lCreate = true);

    TScriptValue handler(const QString &lEvent) const { return fHandlers.value(lEvent); }
    // Sets (or with an empty value clears) the handler, hooking the event on first use.
    void set(const QString &lEvent, const TScriptValue &lHandler, const TConnect &lConnect);
    // Calls the handler of lEvent, when set, with the object and lArgs; false when none ran.
    bool fire(const QString &lEvent, std::vector<TScriptValue> lArgs = {});
    // The object's Show, Hide and Close events and left mouse clicks reach fire as OnShow,
    // OnHide, OnCloseQuery and OnClose, and (with lClicks) OnClick. A window's close asks
    // OnCloseQuery (Sender, var CanClose), which may keep it open, then OnClose (Sender, var
    // Action), whose TCloseAction keeps the window, hides it, frees it or minimises it.
    void watch(bool lClicks);

    enum TCloseAction { caNone, caHide, caFree, caMinimize };

protected:
    bool eventFilter(QObject *lWatched, QEvent *lEvent) override;

private:
    explicit TZulScriptEvents(QObject *lObject);
    // True when the close is kept from going on.
    bool closing(QCloseEvent &lEvent);

    QHash<QString, TScriptValue> fHandlers;
    QSet<QString> fConnected;
    bool fWatching = false;
    bool fClicks = false;
};
