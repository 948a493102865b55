// TScriptEngine: one compiled script and the state it runs with. Compiles a
// program text (units named in `uses` come from the unit resolver), runs its main
// block, calls its routines by name, and reports every failure as a TScriptError
// with the kind, message, line, column and unit it happened in. An engine and the
// values it hands out belong to one thread; a host function may call() back into
// the engine while it runs, but must not compile() then.
#pragma once

#include "script/ZulScriptContext.h"
#include "script/ZulScriptHost.h"
#include "script/ZulScriptValue.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct TScriptError
{
    enum class Kind { None, Compile, Run };
    Kind kind = Kind::None;
    QString message;
    int line = 0;
    int column = 0;
    QString unitName; // empty for the program itself
    QString className; // a run error's exception class ("Exception", "EConvertError", ...)

    // "<message> at line L, column C" with " in unit U" for an error inside a unit.
    QString text() const;
};

enum class TScriptCallResult { Done, NotFound, Failed };

struct TScriptProgram;
struct TScriptRoutine;

class TScriptEngine
{
public:
    // An engine with the runtime library (string, number, date and variant routines,
    // the exception classes); more libraries may be added before compiling.
    TScriptEngine();
    ~TScriptEngine();
    TScriptEngine(const TScriptEngine &) = delete;
    TScriptEngine &operator=(const TScriptEngine &) = delete;

    // A later library's names hide an earlier one's.
    void addLibrary(std::shared_ptr<const TScriptLibrary> library);
    void setUnitResolver(TScriptUnitResolver resolver);
    // Polled while running; answering true ends the run with a run error.
    void setStopCheck(std::function<bool()> check);
    void setLimits(const TScriptLimits &limits);

    // Compiles a program text: bare statements, or `program`/`begin ... end.`, with
    // routines, var/const/type sections and `uses`. False with error() set when it
    // does not compile; the previous program is dropped either way.
    [[nodiscard]] bool compile(const QString &text);
    bool isCompiled() const { return fProgram != nullptr; }

    // Runs the units' start code (once) and the main block; result is the value the
    // main block left in Result. False with error() set when it fails or nothing is compiled.
    [[nodiscard]] bool run(TScriptValue &result);
    // Calls the program's routine of the name (case-insensitive) with the arguments;
    // NotFound when there is none, Failed with error() set when the call fails. An argument
    // given as TScriptValue::ref(&v) reaches a var parameter by reference: what the routine
    // writes to it is in v afterwards (the same for callReference).
    [[nodiscard]] TScriptCallResult call(const QString &name, const std::vector<TScriptValue> &args,
                                         TScriptValue &result);
    // The program's routines (its own, not the units'), as declared.
    QStringList routineNames() const;

    // A reference to the program's routine of the name, the value @Name gives a
    // script; null when there is none. A host keeps it as an event handler.
    TScriptValue routineReference(const QString &name);
    // Calls the routine a reference names, while its script runs (from a host
    // function) or later. NotFound when the value is no reference or its program is
    // gone (the engine destroyed or compiled again); Failed with error set when the
    // routine fails.
    static TScriptCallResult callReference(const TScriptValue &reference, const std::vector<TScriptValue> &args,
                                           TScriptValue &result, TScriptError *error = nullptr);

    const TScriptError &error() const { return fError; }

private:
    friend TScriptValue ScriptRoutineReference(TScriptContext &context, const TScriptRoutine *routine);

    TScriptValue reference(const TScriptRoutine *routine);
    TScriptCallResult callRoutine(const TScriptRoutine *routine, const std::vector<TScriptValue> &args,
                                  TScriptValue &result);
    bool runUnits();
    bool guarded(const std::function<void()> &body);

    std::vector<std::shared_ptr<const TScriptLibrary>> fLibraries;
    TScriptUnitResolver fResolver;
    std::unique_ptr<TScriptContext> fContext;
    std::shared_ptr<TScriptProgram> fProgram;
    bool fUnitsStarted = false;
    TScriptError fError;
};

// The runtime library every engine starts with.
std::shared_ptr<const TScriptLibrary> ScriptRuntimeLibrary();
