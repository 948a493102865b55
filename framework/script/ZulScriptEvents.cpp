#include "framework/script/ZulScriptEvents.h"

#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"

#include <QCloseEvent>
#include <QEvent>
#include <QMouseEvent>
#include <QVariant>
#include <QWidget>

namespace {

// The dynamic property that leads from an object to its handlers.
constexpr const char *kEventsProperty = "zulScriptEvents";

} // namespace

TZulScriptEvents::TZulScriptEvents(QObject *lObject) : QObject(lObject)
{
}

TZulScriptEvents *TZulScriptEvents::Of(QObject *lObject, bool lCreate)
{
    if (auto *events = dynamic_cast<TZulScriptEvents *>(lObject->property(kEventsProperty).value<QObject *>()))
        return events;
    if (!lCreate)
        return nullptr;
    auto *events = new TZulScriptEvents(lObject);
    lObject->setProperty(kEventsProperty, QVariant::fromValue(static_cast<QObject *>(events)));
    return events;
}

void TZulScriptEvents::set(const QString &lEvent, const TScriptValue &lHandler, const TConnect &lConnect)
{
    if (lHandler.isEmpty()) {
        fHandlers.remove(lEvent);
        return;
    }
    if (!fConnected.contains(lEvent)) {
        fConnected.insert(lEvent);
        lConnect(parent(), *this);
    }
    fHandlers.insert(lEvent, lHandler);
}

bool TZulScriptEvents::fire(const QString &lEvent, std::vector<TScriptValue> lArgs)
{
    // A copy: the handler may set another handler, or clear its own, while it runs.
    const TScriptValue handler = fHandlers.value(lEvent);
    if (handler.isEmpty())
        return false;
    lArgs.insert(lArgs.begin(), ZulPascalBind::toScript(parent()));
    TScriptValue result;
    TScriptError error;
    if (TScriptEngine::callReference(handler, lArgs, result, &error) == TScriptCallResult::Failed)
        TZulPascal::ShowMessage(TZulPascal::TMessageKind::Error, QStringLiteral("CodeRunError:\r\n") + error.text());
    return true;
}

void TZulScriptEvents::watch(bool lClicks)
{
    fClicks = fClicks || lClicks;
    if (!fWatching) {
        fWatching = true;
        parent()->installEventFilter(this);
    }
}

bool TZulScriptEvents::closing(QCloseEvent &lEvent)
{
    TScriptValue canClose(true);
    if (fire(QStringLiteral("OnCloseQuery"), {TScriptValue::ref(&canClose)}) && !canClose.toBool()) {
        lEvent.ignore();
        return true;
    }
    TScriptValue action{int64_t(caHide)};
    if (!fire(QStringLiteral("OnClose"), {TScriptValue::ref(&action)}))
        return false;
    switch (action.toInt()) {
    case caNone:
        lEvent.ignore();
        return true;
    case caMinimize:
        if (auto *window = qobject_cast<QWidget *>(parent()))
            window->showMinimized();
        lEvent.ignore();
        return true;
    case caFree:
        parent()->deleteLater();
        return false;
    default:
        return false;
    }
}

bool TZulScriptEvents::eventFilter(QObject *lWatched, QEvent *lEvent)
{
    if (lWatched != parent())
        return false;
    switch (lEvent->type()) {
    case QEvent::Show:
        fire(QStringLiteral("OnShow"));
        break;
    case QEvent::Hide:
        fire(QStringLiteral("OnHide"));
        break;
    case QEvent::Close:
        return closing(*static_cast<QCloseEvent *>(lEvent));
    case QEvent::MouseButtonRelease:
        if (fClicks && static_cast<QMouseEvent *>(lEvent)->button() == Qt::LeftButton)
            fire(QStringLiteral("OnClick"));
        break;
    default:
        break;
    }
    return false;
}
