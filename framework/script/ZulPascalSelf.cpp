#include "framework/script/ZulPascalSelf.h"

#include "framework/script/ZulPascal.h"
#include "framework/script/ZulPascalBind.h"
#include "script/ZulScriptContext.h"

namespace {

TZulPascal &pascal(void *lSelf)
{
    return *static_cast<TZulPascal *>(lSelf);
}

// A script's argument list: an open array's items, nothing for an empty value, else the one value.
std::vector<TScriptValue> inputOf(const TScriptArgs &a, int lIndex)
{
    if (a.count() <= lIndex || a[lIndex].isEmpty())
        return {};
    const TScriptValue &v = a[lIndex];
    if (v.isArray())
        return v.rawArray()->items;
    return {v};
}

const TScriptClass *gScripterClass = nullptr;

[[noreturn]] void refuse(const QString &lText)
{
    throw TScriptValueError(QStringLiteral("Exception"), lText);
}

// An engine a script made with TatScripter.Create: an interpreter with its maker's owners and
// bounds, whose errors reach the script that drives it, and whose SourceCode is a list the
// script writes. Changed lines are compiled anew before the next Execute.
class TZulScripter : public TZulPascal
{
public:
    explicit TZulScripter(const TZulPascal *lMaker)
        : TZulPascal(lMaker ? lMaker->FormCreator() : nullptr, lMaker ? lMaker->Page() : nullptr,
                     lMaker ? lMaker->DB() : nullptr, lMaker ? lMaker->App() : nullptr)
    {
        setUsePrecompile(false);
        setRaiseError(true);
        if (lMaker)
            shareBoundsOf(*lMaker);
    }

    QString text() const { return Source.Items.join(QStringLiteral("\r\n")); }
    bool upToDate() const { return Compiled() && fCompiledText == text(); }
    bool compile()
    {
        if (upToDate())
            return true;
        fCompiledText = text();
        return LoadFromCode(fCompiledText, QString()) && CompileAndRun(false);
    }

    TZulScriptStrings Source;
    QObject Guard; // goes with the engine: a script keeping SourceCode longer gets a run error

private:
    QString fCompiledText;
};

TZulScripter *scripterOf(TZulPascal &lPascal)
{
    return dynamic_cast<TZulScripter *>(&lPascal);
}

// The lines SourceCode answers: the live list of a made engine; a copy of the text an
// interpreter compiled.
TScriptValue sourceCode(TZulPascal &lPascal)
{
    if (TZulScripter *own = scripterOf(lPascal))
        return ZulPascalBind::partValue(&own->Source, &own->Guard);
    QString text = lPascal.SourceCode();
    return ZulPascalBind::toScript(text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n')));
}

} // namespace

void ZulBindPascalClass(TScriptClass &c)
{
    c.property(QStringLiteral("Scripter"), 0, [](void *p, TScriptArgs &) { return ZulScripterObject(pascal(p)); });
    c.method(QStringLiteral("RunCode"), {2, 3}, [](void *p, TScriptArgs &a) {
        return ZulScriptValueOf(pascal(p).RunCode(a[0].toBool(), a[1].toString(), inputOf(a, 2)));
    });
    c.method(QStringLiteral("RunFunctionIfExists"), {1, 2}, [](void *p, TScriptArgs &a) {
        return ZulScriptValueOf(pascal(p).RunFunctionIfExists(a[0].toString(), inputOf(a, 1)));
    });
    c.property(QStringLiteral("LastResult"), 0, [](void *p, TScriptArgs &) { return pascal(p).LastResult(); });
    c.property(QStringLiteral("FileName"), 0, [](void *p, TScriptArgs &) { return TScriptValue(pascal(p).FileName()); });
    c.property(QStringLiteral("Path"), 0, [](void *p, TScriptArgs &) { return TScriptValue(pascal(p).Path()); });
    c.property(
        QStringLiteral("RaiseError"), 0, [](void *p, TScriptArgs &) { return TScriptValue(pascal(p).RaiseError()); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { pascal(p).setRaiseError(v.toBool()); });
    c.property(
        QStringLiteral("UseCacheFile"), 0, [](void *p, TScriptArgs &) { return TScriptValue(pascal(p).UseCacheFile()); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { pascal(p).setUseCacheFile(v.toBool()); });
    c.property(
        QStringLiteral("UsePrecompile"), 0,
        [](void *p, TScriptArgs &) { return TScriptValue(pascal(p).UsePrecompile()); },
        [](void *p, TScriptArgs &, const TScriptValue &v) { pascal(p).setUsePrecompile(v.toBool()); });
    c.method(QStringLiteral("CreateTimer"), {3, 3}, [](void *p, TScriptArgs &a) {
        return TScriptValue(pascal(p).CreateTimer(a[0].toString(), int(a[1].toInt()), a[2].toString()));
    });
    c.method(QStringLiteral("DeleteTimer"), {1, 1},
             [](void *p, TScriptArgs &a) { return TScriptValue(pascal(p).DeleteTimer(a[0].toString())); });
    c.method(QStringLiteral("DeleteAllTimers"), {0, 0},
             [](void *p, TScriptArgs &) { return TScriptValue(pascal(p).DeleteAllTimers()); });
    c.method(QStringLiteral("SetStatusTimer"), {2, 2}, [](void *p, TScriptArgs &a) {
        return TScriptValue(pascal(p).SetStatusTimer(a[0].toString(), a[1].toBool()));
    });
    c.method(QStringLiteral("LoadLibraries"), {1, 1}, [](void *p, TScriptArgs &a) {
        pascal(p).LoadLibraries(a[0].toString());
        return TScriptValue();
    });
    c.method(QStringLiteral("isRunning"), {0, 0}, [](void *p, TScriptArgs &) { return TScriptValue(pascal(p).isRunning()); });
    // Loading or compiling anew while the interpreter runs stops that run at its next poll and
    // never compiles under it.
    c.method(QStringLiteral("Clear"), {0, 0}, [](void *p, TScriptArgs &) {
        pascal(p).Clear();
        return TScriptValue();
    });
    c.method(QStringLiteral("LoadFromFile"), {1, 2}, [](void *p, TScriptArgs &a) {
        return TScriptValue(pascal(p).LoadFromFile(a[0].toString(), a.count() > 1 ? a[1].toString() : QString()));
    });
    c.method(QStringLiteral("LoadFromCode"), {1, 2}, [](void *p, TScriptArgs &a) {
        return TScriptValue(pascal(p).LoadFromCode(a[0].toString(), a.count() > 1 ? a[1].toString() : QString()));
    });
    c.method(QStringLiteral("CompileAndRun"), {1, 1},
             [](void *p, TScriptArgs &a) { return TScriptValue(pascal(p).CompileAndRun(a[0].toBool())); });
}

void ZulBindScripterClass(TScriptClass &c)
{
    gScripterClass = &c;
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {0, 1}, [cls](TScriptArgs &a) {
        auto *made = new TZulScripter(TZulPascal::OfEngine(a.context().engine()));
        return TScriptValue::object(static_cast<TZulPascal *>(made), cls, true);
    });
    // An engine freed from inside its own run (a routine of it handed its own handle) is left
    // alone rather than destroyed under the run.
    c.destructor([](void *p) {
        if (TZulScripter *own = scripterOf(pascal(p)); own && !own->isRunning())
            delete own;
    });
    c.property(QStringLiteral("Running"), 0, [](void *p, TScriptArgs &) { return TScriptValue(pascal(p).isRunning()); });
    c.property(QStringLiteral("Compiled"), 0, [](void *p, TScriptArgs &) {
        TZulScripter *own = scripterOf(pascal(p));
        return TScriptValue(own ? own->upToDate() : pascal(p).Compiled());
    });
    c.property(
        QStringLiteral("SourceCode"), 0, [](void *p, TScriptArgs &) { return sourceCode(pascal(p)); },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            TZulScripter *own = scripterOf(pascal(p));
            if (!own)
                refuse(QStringLiteral("The script's own source cannot be written"));
            own->Source.Items = ZulScriptLinesOf(v);
            own->Source.Objects.clear();
        });
    c.method(QStringLiteral("Halt"), {0, 0}, [](void *p, TScriptArgs &) {
        pascal(p).Halt();
        return TScriptValue();
    });
    c.method(QStringLiteral("Compile"), {0, 0}, [](void *p, TScriptArgs &) {
        if (TZulScripter *own = scripterOf(pascal(p)))
            return TScriptValue(own->compile());
        return TScriptValue(pascal(p).CompileAndRun(false));
    });
    c.method(QStringLiteral("Execute"), {0, 0}, [](void *p, TScriptArgs &) {
        TZulPascal &interpreter = pascal(p);
        if (interpreter.isRunning())
            refuse(QStringLiteral("The script is running"));
        if (TZulScripter *own = scripterOf(interpreter); own && !own->compile())
            return TScriptValue();
        return interpreter.CompileAndRun(true) ? interpreter.LastResult() : TScriptValue();
    });
    c.method(QStringLiteral("ExecuteSubroutine"), {1, 2}, [](void *p, TScriptArgs &a) {
        const QString name = a[0].toString();
        if (TZulScripter *own = scripterOf(pascal(p)); own && !own->upToDate() && !own->compile())
            return TScriptValue();
        const TZulRoutineAnswer answer = pascal(p).RunFunctionIfExists(name, inputOf(a, 1));
        if (!answer.Found())
            refuse(QStringLiteral("Routine not found: %1").arg(name));
        return ZulScriptValueOf(answer);
    });
}

TScriptValue ZulScripterObject(TZulPascal &lPascal)
{
    return TScriptValue::object(&lPascal, gScripterClass);
}
