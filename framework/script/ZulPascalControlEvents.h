// The events scripts set on a window's controls (Memo.OnChange := @MemoChanged): each
// control keeps the routines set on it in a child object, so they go with the control, and
// calls them back through the engine when the control's signal fires. A routine of an
// interpreter that is gone is skipped; one that fails is shown as the interpreter's errors are.
//
//     ZulBindControlEvent(memo, "OnChange", [](QObject *c, TZulControlEvents *e) {
//         QObject::connect(static_cast<QPlainTextEdit *>(c), &QPlainTextEdit::textChanged, e,
//                          [c, e] { e->fire("OnChange", {ZulPascalBind::toScript(c)}); });
//     });
#pragma once

#include "script/ZulScriptHost.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <vector>

class TZulControlEvents : public QObject
{
public:
    // The events of lControl; made (as its child) when lMake, else null when it has none.
    static TZulControlEvents *of(QObject *lControl, bool lMake);

    // The routine set on lEvent (any case), or nil.
    TScriptValue routine(const QString &lEvent) const;
    // Calls the routine of lEvent with lArgs, when one is set.
    void fire(const QString &lEvent, const std::vector<TScriptValue> &lArgs) const;

private:
    explicit TZulControlEvents(QObject *lControl) : QObject(lControl) {}
    friend void ZulBindControlEvent(TScriptClass &, const QString &,
                                    std::function<void(QObject *, TZulControlEvents *)>);
    friend void ZulBindObjectEvent(TScriptClass &, const QString &, std::function<QObject *(void *)>);

    QHash<QString, TScriptValue> fRoutines;  // by lower-case event name
    QSet<QString> fConnected;
};

// Binds the event lName of a control class; lConnect joins the control's signal to fire()
// the first time a routine is set on that control.
void ZulBindControlEvent(TScriptClass &lClass, const QString &lName,
                         std::function<void(QObject *lControl, TZulControlEvents *lEvents)> lConnect);
// Binds the event lName of a class whose objects are no Qt objects: lHolder gives the Qt object
// that lives exactly as long as an object and keeps its routines. The object's owner fires it.
void ZulBindObjectEvent(TScriptClass &lClass, const QString &lName, std::function<QObject *(void *lSelf)> lHolder);
