#include "framework/script/ZulPascalControlEvents.h"

#include "framework/ZulAppContext.h"
#include "framework/ZulLogging.h"
#include "script/ZulScriptEngine.h"

#include <QLoggingCategory>

namespace {

const char kEventsName[] = "zulScriptEvents";

} // namespace

TZulControlEvents *TZulControlEvents::of(QObject *lControl, bool lMake)
{
    auto *events = lControl->findChild<TZulControlEvents *>(QLatin1String(kEventsName), Qt::FindDirectChildrenOnly);
    if (!events && lMake) {
        events = new TZulControlEvents(lControl);
        events->setObjectName(QLatin1String(kEventsName));
    }
    return events;
}

TScriptValue TZulControlEvents::routine(const QString &lEvent) const
{
    return fRoutines.value(lEvent.toLower(), TScriptValue::nil());
}

void TZulControlEvents::fire(const QString &lEvent, const std::vector<TScriptValue> &lArgs) const
{
    const TScriptValue handler = routine(lEvent);
    if (!ScriptIsRoutineReference(handler))
        return;
    TScriptValue result;
    TScriptError error;
    if (TScriptEngine::callReference(handler, lArgs, result, &error) != TScriptCallResult::Failed)
        return;
    qCWarning(lcZulFrameworkScript) << lEvent << error.message;
    if (IZulAppContext *app = ZulAppContext())
        app->ShowMessageError(error.message);
}

void ZulBindControlEvent(TScriptClass &lClass, const QString &lName,
                         std::function<void(QObject *lControl, TZulControlEvents *lEvents)> lConnect)
{
    const QString key = lName.toLower();
    lClass.event(
        lName,
        [key](void *self, TScriptArgs &) {
            TZulControlEvents *events = TZulControlEvents::of(static_cast<QObject *>(self), false);
            return events ? events->fRoutines.value(key, TScriptValue::nil()) : TScriptValue::nil();
        },
        [key, lConnect](void *self, TScriptArgs &, const TScriptValue &v) {
            auto *control = static_cast<QObject *>(self);
            TZulControlEvents *events = TZulControlEvents::of(control, true);
            events->fRoutines.insert(key, v);
            if (!events->fConnected.contains(key)) {
                events->fConnected.insert(key);
                lConnect(control, events);
            }
        });
}

void ZulBindObjectEvent(TScriptClass &lClass, const QString &lName, std::function<QObject *(void *lSelf)> lHolder)
{
    const QString key = lName.toLower();
    lClass.event(
        lName,
        [key, lHolder](void *self, TScriptArgs &) {
            TZulControlEvents *events = TZulControlEvents::of(lHolder(self), false);
            return events ? events->fRoutines.value(key, TScriptValue::nil()) : TScriptValue::nil();
        },
        [key, lHolder](void *self, TScriptArgs &, const TScriptValue &v) {
            TZulControlEvents::of(lHolder(self), true)->fRoutines.insert(key, v);
        });
}
