#include "script/ZulScriptEngine.h"
#include "script/ZulScriptFormat.h"

#include "script/ZulScriptCompiler.h"
#include "script/ZulScriptEval.h"

#include "core/ZulError.h"

#include <new>

QString TScriptError::text() const
{
    QString out = QStringLiteral("%1 at line %2, column %3").arg(message).arg(line).arg(column);
    if (!unitName.isEmpty())
        out += QStringLiteral(" in unit %1").arg(unitName);
    return out;
}

namespace {

// What a routine reference holds: the engine and the routine of one compiled
// program, which the reference outlives harmlessly.
struct TRoutineReference : TScriptRoutineHandle
{
    TRoutineReference(TScriptEngine *e, std::weak_ptr<TScriptProgram> p, const TScriptRoutine *r)
        : engine(e), program(std::move(p)), routine(r) {}

    TScriptEngine *engine;
    std::weak_ptr<TScriptProgram> program;
    const TScriptRoutine *routine;
};

} // namespace

TScriptValue ScriptRoutineReference(TScriptContext &context, const TScriptRoutine *routine)
{
    return context.engine()->reference(routine);
}

TScriptEngine::TScriptEngine()
    : fContext(std::make_unique<TScriptContext>())
{
    fContext->setEngine(this);
    fLibraries.push_back(ScriptRuntimeLibrary());
    // The runtime library's variables, this engine's own.
    auto own = std::make_shared<TScriptLibrary>();
    own->addVariable(QStringLiteral("FormatSettings"), TScriptFormatSettings::Initial().ToRecord());
    fContext->setFormatSettings(own->findObject(QStringLiteral("formatsettings")));
    fLibraries.push_back(std::move(own));
}

TScriptEngine::~TScriptEngine() = default;

void TScriptEngine::addLibrary(std::shared_ptr<const TScriptLibrary> library)
{
    fLibraries.push_back(std::move(library));
}

void TScriptEngine::setUnitResolver(TScriptUnitResolver resolver)
{
    fResolver = std::move(resolver);
}

void TScriptEngine::setStopCheck(std::function<bool()> check)
{
    fContext->setStopCheck(std::move(check));
}

void TScriptEngine::setLimits(const TScriptLimits &limits)
{
    fContext->setLimits(limits);
}

bool TScriptEngine::compile(const QString &text)
{
    fProgram.reset();
    fUnitsStarted = false;
    fError = {};
    try {
        fProgram = ScriptCompile(text, fLibraries, fResolver);
        return true;
    } catch (const TScriptCompileError &e) {
        fError = {TScriptError::Kind::Compile, e.message, e.line, e.column, e.unit, {}};
    } catch (const TScriptValueError &e) { // what the compiler did not place is still a compile error
        fError = {TScriptError::Kind::Compile, e.message(), 0, 0, {}, {}};
    } catch (const TScriptAbort &a) {
        fError = {TScriptError::Kind::Compile, a.message, 0, 0, {}, {}};
    } catch (const std::bad_alloc &) {
        fError = {TScriptError::Kind::Compile, QStringLiteral("Out of memory"), 0, 0, {}, {}};
    } catch (const std::exception &e) {
        fError = {TScriptError::Kind::Compile, ZulErrorText(e), 0, 0, {}, {}};
    }
    return false;
}

// Runs body, turning an error that escapes the script into error().
bool TScriptEngine::guarded(const std::function<void()> &body)
{
    fError = {};
    const TScriptContext::TRunScope run(*fContext);
    auto unitName = [this](int unit) {
        return unit > 0 && size_t(unit) < fProgram->units.size() ? fProgram->units[size_t(unit)]->name : QString();
    };
    try {
        body();
        return true;
    } catch (const TScriptRaise &r) {
        const TScriptClass *cls = r.object.isObject() && r.object.rawObject() ? r.object.rawObject()->cls : nullptr;
        fError = {TScriptError::Kind::Run, ScriptExceptionMessage(r.object), r.line, r.column, unitName(r.unit),
                  cls ? cls->name() : QString()};
    } catch (const TScriptAbort &a) {
        fError = {TScriptError::Kind::Run, a.message, a.line, a.column, unitName(a.unit), QString()};
    } catch (const TScriptValueError &e) {
        fError = {TScriptError::Kind::Run, e.message(), 0, 0, {}, e.className()};
    }
    return false;
}

bool TScriptEngine::runUnits()
{
    if (fUnitsStarted)
        return true;
    fUnitsStarted = true;
    return guarded([this] {
        for (int i : fProgram->unitOrder) {
            const TScriptRoutine &init = *fProgram->units[size_t(i)]->main;
            TScriptValue *base = fContext->reserve(init.slotCount);
            struct Release { TScriptContext &c; TScriptValue *b; ~Release() { c.release(b); } } release{*fContext, base};
            init.invoke(*fContext, base);
        }
    });
}

bool TScriptEngine::run(TScriptValue &result)
{
    if (!fProgram) {
        fError = {TScriptError::Kind::Run, QStringLiteral("No script compiled"), 0, 0, {}, {}};
        return false;
    }
    if (!runUnits())
        return false;
    return guarded([this, &result] {
        const TScriptRoutine &main = *fProgram->units[0]->main;
        TScriptValue *base = fContext->reserve(main.slotCount);
        struct Release { TScriptContext &c; TScriptValue *b; ~Release() { c.release(b); } } release{*fContext, base};
        result = main.invoke(*fContext, base);
    });
}

TScriptCallResult TScriptEngine::call(const QString &name, const std::vector<TScriptValue> &args,
                                      TScriptValue &result)
{
    if (!fProgram)
        return TScriptCallResult::NotFound;
    const TScriptRoutine *routine = nullptr;
    for (const auto &r : fProgram->units[0]->routines)
        if (r->level == 0 && r->name.compare(name, Qt::CaseInsensitive) == 0)
            routine = r.get();
    if (!routine)
        return TScriptCallResult::NotFound;
    return callRoutine(routine, args, result);
}

TScriptValue TScriptEngine::reference(const TScriptRoutine *routine)
{
    return TScriptValue::object(static_cast<TScriptRoutineHandle *>(new TRoutineReference(this, fProgram, routine)),
                                ScriptRoutineReferenceClass(), true);
}

TScriptValue TScriptEngine::routineReference(const QString &name)
{
    if (!fProgram)
        return TScriptValue::null();
    for (const auto &r : fProgram->units[0]->routines)
        if (r->level == 0 && r->name.compare(name, Qt::CaseInsensitive) == 0)
            return reference(r.get());
    return TScriptValue::null();
}

TScriptCallResult TScriptEngine::callReference(const TScriptValue &reference, const std::vector<TScriptValue> &args,
                                               TScriptValue &result, TScriptError *error)
{
    if (!ScriptIsRoutineReference(reference))
        return TScriptCallResult::NotFound;
    const auto *ref = static_cast<const TRoutineReference *>(
        static_cast<TScriptRoutineHandle *>(reference.rawObject()->instance));
    const std::shared_ptr<TScriptProgram> program = ref->program.lock();
    if (!program || program != ref->engine->fProgram)
        return TScriptCallResult::NotFound;
    const TScriptCallResult r = ref->engine->callRoutine(ref->routine, args, result);
    if (error)
        *error = ref->engine->fError;
    return r;
}

TScriptCallResult TScriptEngine::callRoutine(const TScriptRoutine *routine, const std::vector<TScriptValue> &args,
                                             TScriptValue &result)
{
    if (int(args.size()) < routine->minArgs || int(args.size()) > routine->paramCount) {
        fError = {TScriptError::Kind::Run,
                  QStringLiteral("Wrong number of arguments for '%1'").arg(routine->name), routine->line,
                  routine->column, {}, {}};
        return TScriptCallResult::Failed;
    }
    if (!runUnits())
        return TScriptCallResult::Failed;
    const bool ok = guarded([&] {
        TScriptValue *base = fContext->reserve(routine->slotCount);
        struct Release { TScriptContext &c; TScriptValue *b; ~Release() { c.release(b); } } release{*fContext, base};
        for (size_t i = 0; i < size_t(routine->paramCount); ++i)
            base[i] = i < args.size() ? args[i] : routine->defaults[i - size_t(routine->minArgs)];
        // A var parameter refers to the host's value when the host passed a reference to it,
        // else to a copy of the argument; any other parameter takes the value referred to.
        for (size_t i = 0; i < args.size(); ++i)
            if (routine->varParams[i] && !args[i].isRef()) {
                fContext->reserve(1)[0] = args[i];
                base[i] = TScriptValue::ref(fContext->top() - 1);
            } else if (!routine->varParams[i] && args[i].isRef()) {
                base[i] = *args[i].rawRef();
            }
        result = routine->invoke(*fContext, base);
    });
    return ok ? TScriptCallResult::Done : TScriptCallResult::Failed;
}

QStringList TScriptEngine::routineNames() const
{
    QStringList names;
    if (fProgram)
        for (const auto &r : fProgram->units[0]->routines)
            if (r->level == 0)
                names << r->name;
    return names;
}
