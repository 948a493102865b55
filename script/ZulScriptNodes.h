// The resolved tree the evaluator runs: expression and statement nodes whose names
// were already turned into slots, routines and host entries by the compiler, and
// the compiled program (units, routines, record types) they belong to. Internal to
// the engine.
#pragma once

#include "script/ZulScriptContext.h"
#include "script/ZulScriptHost.h"

#include <QHash>

#include <deque>
#include <memory>
#include <vector>

struct TScriptProgram;
struct TScriptRoutine;

enum class TExec : uint8_t { Normal, Break, Continue, Exit };

struct TFrame
{
    TScriptValue *slots;
    TScriptContext *ctx;
    TFrame *outer = nullptr; // the enclosing routine's frame, for a nested routine

    // The frame of the routine `hops` levels out.
    TFrame *up(int hops)
    {
        TFrame *o = this;
        while (hops-- > 0)
            o = o->outer;
        return o;
    }
};

// A script exception in flight: the exception object and where it was raised.
struct TScriptRaise
{
    TScriptValue object;
    int line = 0;
    int column = 0;
    int unit = -1;
    bool positioned = false;
};

struct TNode
{
    int line = 0;
    int column = 0;
    int unit = 0;
    virtual ~TNode() = default;
};

struct TExpr : TNode
{
    virtual TScriptValue eval(TFrame &f) = 0;
    virtual bool test(TFrame &f) { return eval(f).toBool(); }
    // The variable's storage for var parameters and writes; null when the node is no variable.
    virtual TScriptValue *ref(TFrame &) { return nullptr; }
    virtual bool assignable() const { return false; }
    virtual void assign(TFrame &f, TScriptValue v);
    // A value known before running (literals, constants and operators on them).
    virtual bool isConstant() const { return false; }
};

struct TStmt : TNode
{
    virtual TExec exec(TFrame &f) = 0;
};

using TExprP = std::unique_ptr<TExpr>;
using TStmtP = std::unique_ptr<TStmt>;

// The declared type of a variable, as far as it converts or initialises values.
struct TScriptTypeInfo
{
    enum class Kind : uint8_t { Variant, Integer, Double, String, Boolean, Record, StaticArray, DynArray };
    Kind kind = Kind::Variant;
    int record = -1;                       // Record: the program's record type number
    int64_t low = 0, high = -1;            // StaticArray bounds; an ordinal type's (ordinals): a
                                           // String type with bounds is a Char type
    TScriptOrdinal index = TScriptOrdinal::Integer; // StaticArray: what indexes it
    const TScriptTypeInfo *element = nullptr;
};


// A value of the declared type's start: 0, '', #0 for a Char, False, a record of start values, an array.
TScriptValue ScriptInitialValue(const TScriptProgram &program, const TScriptTypeInfo *type);
// A value converted for a variable of the type (Integer, Double, String, Boolean); an
// array for a dynamic or open array counts from 0, whatever bounds it had.
TScriptValue ScriptConvert(const TScriptTypeInfo *type, TScriptValue v);

// SetLength on an array: sizes target (made an array when it is none) to lengths[0]
// and each of its items to the lengths after it, keeping the items that fit. New items
// take the start value of the declared dynamic array type's elements (unassigned
// without a type). Throws TScriptAbort when the items would pass the array bound.
void ScriptSetLength(TScriptContext &ctx, TScriptValue &target, const TScriptValue *lengths, int count,
                     const TScriptProgram *program, const TScriptTypeInfo *type);

// Whether an array is indexed by integers from 0, as a dynamic or open array is.
inline bool ScriptCountsFromZero(const TScriptArrayBox &a)
{
    return a.low == 0 && a.index == TScriptOrdinal::Integer;
}

// Converts in place, touching the value only when its type differs from the declared one.
inline void ScriptConvertInPlace(const TScriptTypeInfo *type, TScriptValue &v)
{
    if (!type)
        return;
    using K = TScriptTypeInfo::Kind;
    switch (type->kind) {
    case K::Integer: if (v.isInteger()) return; break;
    case K::Double: if (v.isDouble()) return; break;
    case K::String: if (v.isString()) return; break;
    case K::Boolean: if (v.isBoolean()) return; break;
    case K::DynArray: if (v.type() != TScriptType::Array || ScriptCountsFromZero(*v.rawArray())) return; break;
    default: return;
    }
    v = ScriptConvert(type, v);
}

struct TScriptRoutine
{
    QString name;
    int unit = 0;
    int line = 0, column = 0;
    int paramCount = 0;
    int minArgs = 0;
    std::vector<bool> varParams;
    uint64_t varMask = 0;           // bit i: parameter i is a var parameter
    bool convertsParams = false;    // some value parameter has a converting type
    std::vector<const TScriptTypeInfo *> slotTypes; // every slot: params, Result, locals
    std::vector<TScriptValue> defaults;             // default values of the trailing params
    std::vector<TScriptValue> locals;               // start values of the slots after the params
    int resultSlot = -1;
    int slotCount = 0;
    TStmtP body;                                    // null while only declared
    bool isFunction = false;
    int level = 0;                                  // routines it is nested in

    // Calls with the arguments already in base[0..paramCount); answers Result. A
    // nested routine reads its enclosing routines' variables through outer.
    TScriptValue invoke(TScriptContext &ctx, TScriptValue *base, TFrame *outer = nullptr) const;
};

struct TScriptUnit
{
    QString name;
    std::deque<TScriptValue> globals;
    std::vector<std::unique_ptr<TScriptRoutine>> routines;
    std::unique_ptr<TScriptRoutine> main; // bare statements / begin..end. / initialization
};

struct TScriptProgram
{
    std::vector<std::unique_ptr<TScriptUnit>> units; // units[0] is the program itself
    std::vector<int> unitOrder;                      // used units in the order their start code runs
    std::vector<std::unique_ptr<TScriptTypeInfo>> types;
    std::vector<TScriptRecordType> records;
};

// The record type of a record value's type number: the program's own, or a host's.
inline const TScriptRecordType &ScriptRecordTypeOf(const TScriptProgram &program, int record)
{
    if (const TScriptRecordType *host = ScriptHostRecordType(record))
        return *host;
    return program.records[size_t(record)];
}

// Gives the error being handled the statement's position, turning value errors and
// host exceptions into script exceptions, and throws it on. Call only inside a catch.
[[noreturn]] void ScriptRethrowAt(const TStmt *s);

// Runs a statement and gives any error escaping it the statement's position.
inline TExec ScriptRunStatement(TStmt *s, TFrame &f)
{
    try {
        return s->exec(f);
    } catch (...) {
        ScriptRethrowAt(s);
    }
}
// The exception object for an error of the class named (Exception when unknown).
TScriptValue ScriptMakeException(const QString &className, const QString &message);
QString ScriptExceptionMessage(const TScriptValue &object);
// The value @Routine gives: a reference to the routine of the context's engine.
TScriptValue ScriptRoutineReference(TScriptContext &context, const TScriptRoutine *routine);
const TScriptClass *ScriptExceptionClass(const QString &name);
// Whether the name (any case) is a unit of the runtime library (System, Classes, SysUtils,
// DateUtils, IOUtils, also with the "System." prefix): its names are always in scope, so
// `uses` of it only states what the script needs.
bool ScriptIsRuntimeUnit(const QString &name);
