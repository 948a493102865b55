#include "framework/script/ZulPascalBind.h"

#include "framework/forms/ZulFormsVCL.h"

#include <QHash>
#include <QWidget>

#include <utility>
#include <vector>

namespace {

// Written while the shared classes are built (once, before any script runs), read afterwards.
struct TQtClasses
{
    QHash<QString, const TScriptClass *> byKind;
    std::vector<std::pair<bool (*)(const QObject &), const TScriptClass *>> byTest;
    QHash<const QMetaObject *, const TScriptClass *> byMeta;
    const TScriptClass *window = nullptr;
};

TQtClasses &qtClasses()
{
    static TQtClasses classes;
    return classes;
}

const TScriptClass *registeredClass(const QObject &lObject)
{
    const TQtClasses &classes = qtClasses();
    const QVariant kind = lObject.property(kZulKindProperty);
    if (kind.isValid())
        if (const TScriptClass *cls = classes.byKind.value(kind.toString()))
            return cls;
    for (const auto &[is, cls] : classes.byTest)
        if (is(lObject))
            return cls;
    for (const QMetaObject *meta = lObject.metaObject(); meta; meta = meta->superClass())
        if (const TScriptClass *cls = classes.byMeta.value(meta))
            return cls;
    if (lObject.isWidgetType() && static_cast<const QWidget &>(lObject).isWindow())
        return classes.window;
    return nullptr;
}

} // namespace

void ZulScriptRegisterKindClass(const TScriptClass &lClass)
{
    for (const TZulFormKind &kind : ZulFormKinds())
        if (kind.ScriptClass && lClass.name() == QLatin1String(kind.ScriptClass))
            qtClasses().byKind.insert(QString::fromLatin1(kind.Name), &lClass);
}

void ZulScriptRegisterTypeClass(bool (*lIs)(const QObject &), const TScriptClass &lClass)
{
    qtClasses().byTest.emplace_back(lIs, &lClass);
}

void ZulScriptRegisterQtClass(const QMetaObject &lMeta, const TScriptClass &lClass)
{
    qtClasses().byMeta.insert(&lMeta, &lClass);
}

void ZulScriptRegisterWindowClass(const TScriptClass &lClass)
{
    qtClasses().window = &lClass;
}

const TScriptClass *ZulScriptClassOfQt(const QObject &lObject, const TScriptClass *lStatic)
{
    const TScriptClass *cls = registeredClass(lObject);
    return cls && cls->inheritsFrom(lStatic) ? cls : lStatic;
}
