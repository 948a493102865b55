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
    std::vector<std::pair<const TScriptClass *, TZulLinesReader>> lines;
};

TQtClasses &qtClasses()
{
    static TQtClasses classes;
    return classes;
}

const TScriptClass *registeredClass(const QObject &lObject)
{
    const TQtClasses &classes = qtClasses();
    if (const QString kind = ZulKindName(lObject); !kind.isEmpty())
        if (const TScriptClass *cls = classes.byKind.value(kind))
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

void ZulScriptRegisterLinesClass(const TScriptClass &lClass, TZulLinesReader lLines)
{
    qtClasses().lines.emplace_back(&lClass, lLines);
}

QStringList ZulScriptLinesOf(const TScriptValue &lValue)
{
    if (TScriptObjectBox *box = lValue.toObject())
        for (const auto &[cls, lines] : qtClasses().lines)
            if (box->cls->inheritsFrom(cls))
                return lines(box->instance);
    throw TScriptValueError(QStringLiteral("EInvalidPointer"), QStringLiteral("A TStrings is needed"));
}

bool ZulScriptSameItem(const TScriptValue &l, const TScriptValue &r)
{
    if (l.isObject() || r.isObject()) {
        const auto instance = [](const TScriptValue &v) { return v.rawObject() ? v.rawObject()->instance : nullptr; };
        return l.isObject() && r.isObject() && instance(l) == instance(r);
    }
    try {
        return ScriptOps::equal(l, r);
    } catch (const TScriptValueError &) {
        return false;
    }
}
