// The node kinds of the resolved tree and how each evaluates. The compiler builds
// them; nothing here looks a name up by its text except a member of an object or
// record, found once per class or record type and kept in the node.
#pragma once

#include "script/ZulScriptNodes.h"

// ---- values and variables

struct TLiteralExpr : TExpr
{
    TScriptValue value;
    explicit TLiteralExpr(TScriptValue v) : value(std::move(v)) {}
    TScriptValue eval(TFrame &) override { return value; }
    bool isConstant() const override { return true; }
};

struct TLocalExpr : TExpr
{
    int slot;
    explicit TLocalExpr(int s) : slot(s) {}
    TScriptValue eval(TFrame &f) override { return f.slots[slot]; }
    TScriptValue *ref(TFrame &f) override { return &f.slots[slot]; }
    bool assignable() const override { return true; }
};

struct TVarParamExpr : TExpr
{
    int slot;
    explicit TVarParamExpr(int s) : slot(s) {}
    TScriptValue eval(TFrame &f) override { return *f.slots[slot].rawRef(); }
    TScriptValue *ref(TFrame &f) override { return f.slots[slot].rawRef(); }
    bool assignable() const override { return true; }
};

// A variable of an enclosing routine, `hops` frames out; byRef for its var parameter.
struct TOuterLocalExpr : TExpr
{
    int hops, slot;
    bool byRef;
    TOuterLocalExpr(int h, int s, bool r) : hops(h), slot(s), byRef(r) {}
    TScriptValue eval(TFrame &f) override { return *ref(f); }
    TScriptValue *ref(TFrame &f) override
    {
        TScriptValue &v = f.up(hops)->slots[slot];
        return byRef ? v.rawRef() : &v;
    }
    bool assignable() const override { return true; }
};

// A var parameter of an open array: the caller's array seen with indices from 0 to
// Length - 1, whatever its own bounds. Read whole, it is the caller's items counted from
// 0; a TIndexExpr on it counts its index from 0 and reaches the caller's item.
struct TOpenArrayViewExpr : TExpr
{
    TExprP parameter;
    explicit TOpenArrayViewExpr(TExprP p) : parameter(std::move(p)) {}
    TScriptValue eval(TFrame &f) override;
    TScriptValue *ref(TFrame &f) override { return parameter->ref(f); }
    bool assignable() const override { return true; }
};

struct TGlobalExpr : TExpr
{
    TScriptValue *cell;
    bool readOnly;
    TGlobalExpr(TScriptValue *c, bool ro = false) : cell(c), readOnly(ro) {}
    TScriptValue eval(TFrame &) override { return *cell; }
    TScriptValue *ref(TFrame &) override { return readOnly ? nullptr : cell; }
    bool assignable() const override { return !readOnly; }
};

// ---- operators

enum class TBinOp : uint8_t { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr,
                              Eq, Ne, Lt, Gt, Le, Ge };

struct TBinaryExpr : TExpr
{
    TBinOp op;
    TExprP left, right;
    TBinaryExpr(TBinOp o, TExprP l, TExprP r) : op(o), left(std::move(l)), right(std::move(r)) {}
    TScriptValue eval(TFrame &f) override;
    bool test(TFrame &f) override;
    bool isConstant() const override { return left->isConstant() && right->isConstant(); }
    static TScriptValue apply(TBinOp op, const TScriptValue &a, const TScriptValue &b);
};

// A local operand and a constant integer (n - 1, i < 10): no operand nodes to visit.
struct TLocalIntExpr : TExpr
{
    TBinOp op;
    int slot;
    int64_t value;
    TLocalIntExpr(TBinOp o, int s, int64_t v) : op(o), slot(s), value(v) {}
    TScriptValue eval(TFrame &f) override;
    bool test(TFrame &f) override;
};

// Two local operands (sum + i, a < b).
struct TLocalLocalExpr : TExpr
{
    TBinOp op;
    int left, right;
    TLocalLocalExpr(TBinOp o, int l, int r) : op(o), left(l), right(r) {}
    TScriptValue eval(TFrame &f) override;
    bool test(TFrame &f) override;
};

// and/or: Booleans short-circuit, integers combine bitwise.
struct TLogicalExpr : TExpr
{
    bool isAnd;
    TExprP left, right;
    TLogicalExpr(bool a, TExprP l, TExprP r) : isAnd(a), left(std::move(l)), right(std::move(r)) {}
    TScriptValue eval(TFrame &f) override;
    bool isConstant() const override { return left->isConstant() && right->isConstant(); }
};

struct TUnaryExpr : TExpr
{
    bool isNot;
    TExprP operand;
    TUnaryExpr(bool n, TExprP e) : isNot(n), operand(std::move(e)) {}
    TScriptValue eval(TFrame &f) override
    {
        return isNot ? ScriptOps::logicalNot(operand->eval(f)) : ScriptOps::negate(operand->eval(f));
    }
    bool isConstant() const override { return operand->isConstant(); }
};

struct TIsExpr : TExpr
{
    TExprP operand;
    const TScriptClass *cls;
    TIsExpr(TExprP e, const TScriptClass *c) : operand(std::move(e)), cls(c) {}
    TScriptValue eval(TFrame &f) override;
};

// x in [a, b..c]: ranges and single values compared with the language's equality.
struct TInSetExpr : TExpr
{
    TExprP operand;
    std::vector<std::pair<TExprP, TExprP>> items; // second null for a single value
    TScriptValue eval(TFrame &f) override;
};

// x in an array value.
struct TInArrayExpr : TExpr
{
    TExprP operand, array;
    TScriptValue eval(TFrame &f) override;
};

struct TArrayLiteralExpr : TExpr
{
    std::vector<TExprP> items;
    TScriptValue eval(TFrame &f) override;
};

// A conversion written as a cast of a simple type: Integer(x), String(x).
struct TConvertExpr : TExpr
{
    const TScriptTypeInfo *type;
    TExprP operand;
    TConvertExpr(const TScriptTypeInfo *t, TExprP e) : type(t), operand(std::move(e)) {}
    TScriptValue eval(TFrame &f) override { return ScriptConvert(type, operand->eval(f)); }
};

// A cast to an ordinal type: Byte(x), Integer(c), Char(n). The operand's ordinal wrapped
// into the type's range as Delphi truncates: 0 or 1 for a Boolean (-1 for True from a
// variable of no declared type, read as a variant), the code of a character known as
// one (a constant, a Char variable, s[i]); any other text is read as a number.
struct TOrdinalCastExpr : TExpr
{
    TExprP operand;
    int64_t low = 0, high = -1;  // the range; high < low: all of Int64
    TScriptOrdinal kind = TScriptOrdinal::Integer; // Integer or Char
    bool variant = false;
    bool character = false;
    TScriptValue eval(TFrame &f) override;
    bool isConstant() const override { return operand->isConstant(); }
};

// ---- calls

// Arguments evaluated onto the frame stack: var parameters as references.
struct TArgList
{
    std::vector<TExprP> args;
    // Evaluates into base[0..n); mask bit i set: argument i by reference.
    void evalInto(TFrame &f, TScriptValue *base, uint64_t varMask) const;
};

struct TCallRoutineExpr : TExpr
{
    const TScriptRoutine *routine = nullptr; // filled when the routine is declared later
    QString name;
    int hops = -1; // a nested routine: frames out from the caller to its enclosing routine's
    TArgList args;
    TScriptValue eval(TFrame &f) override;
};

struct TCallHostExpr : TExpr
{
    const TScriptFunction *function;
    TArgList args;
    TScriptValue eval(TFrame &f) override;
};

// SetLength(v, n, ...) of a variable declared as a dynamic array: new items get the
// element type's start value.
struct TSetLengthExpr : TCallHostExpr
{
    const TScriptProgram *program = nullptr;
    const TScriptTypeInfo *type = nullptr; // args: the variable, then the lengths
    TScriptValue eval(TFrame &f) override;
};

// Low, High or Length of a var open array (args: the TOpenArrayViewExpr): from the
// caller's item count without copying its items; of anything else than an array, the call.
struct TOpenArrayBoundExpr : TCallHostExpr
{
    enum class Bound : uint8_t { Low, High, Length } bound = Bound::Length;
    TScriptValue eval(TFrame &f) override;
};

// obj.Name, obj.Name(args), obj.Name[index]: found on the object's class (or the
// record's type) at the first evaluation and kept for the next ones of that class.
struct TMemberExpr : TExpr
{
    const TScriptProgram *program;
    TExprP object;
    QString name;              // lower-case
    TArgList args;             // call arguments, or the index of an indexed property
    bool indexed = false;      // written with [ ]
    bool className = false;    // the built-in ClassName of every object
    const TScriptClass *cacheClass = nullptr;
    TScriptMember cacheMember;
    int cacheRecord = -1;
    int cacheField = -1;

    TScriptValue eval(TFrame &f) override;
    TScriptValue *ref(TFrame &f) override;
    bool assignable() const override { return true; }
    void assign(TFrame &f, TScriptValue v) override;

    const TScriptMember &member(const TScriptObjectBox *box);
    int field(const TScriptValue &record);
    TScriptValue callMember(TFrame &f, TScriptObjectBox *box);
};

// @Routine: a reference a host may call back.
struct TRoutineRefExpr : TExpr
{
    const TScriptRoutine *routine;
    explicit TRoutineRefExpr(const TScriptRoutine *r) : routine(r) {}
    TScriptValue eval(TFrame &f) override { return ScriptRoutineReference(*f.ctx, routine); }
};

// A class function or constructor called on the class name.
struct TStaticCallExpr : TExpr
{
    const TScriptFunction *function;
    TArgList args;
    TScriptValue eval(TFrame &f) override;
};

// a[i], a[i, j], s[i], obj[i] (the default property).
struct TIndexExpr : TExpr
{
    TExprP base;
    TArgList indices;
    bool fromZero = false; // base is a TOpenArrayViewExpr; then there is one index
    TScriptValue eval(TFrame &f) override;
    TScriptValue *ref(TFrame &f) override;
    bool assignable() const override { return true; }
    void assign(TFrame &f, TScriptValue v) override;
};

// Reads element i of an array/string/default property of a value (shared by the index nodes).
TScriptValue ScriptIndexValue(TFrame &f, const TScriptValue &v, TScriptValue *indices, int count);

// The object or record of a `with` that has a member of the name, innermost first,
// read from the hidden slots the with statement filled. A record whose variable
// could be referred to sits there as a reference, so writing a field reaches it.
struct TWithObjectExpr : TExpr
{
    const TScriptProgram *program;
    std::vector<int> slots; // innermost first
    QString name;           // lower-case
    QString written;        // as written, for the error
    TScriptValue eval(TFrame &f) override { return *ref(f); }
    TScriptValue *ref(TFrame &f) override;
    bool assignable() const override { return true; }
    TScriptValue *find(TFrame &f) const; // null when none has the member
};

// A name inside a with that also names a host routine, object or constant: the
// member of a with object when one has it (the innermost scope wins), else the outer name.
struct TWithOrOuterExpr : TExpr
{
    TExprP member;                          // the with member, over `probe`
    const TWithObjectExpr *probe = nullptr; // owned by member
    TExprP outer;
    TScriptValue eval(TFrame &f) override { return probe->find(f) ? member->eval(f) : outer->eval(f); }
    TScriptValue *ref(TFrame &f) override { return probe->find(f) ? member->ref(f) : outer->ref(f); }
    bool assignable() const override { return true; }
    void assign(TFrame &f, TScriptValue v) override;
};

// ---- statements

struct TExprStmt : TStmt
{
    TExprP expr;
    TExec exec(TFrame &f) override
    {
        expr->eval(f);
        return TExec::Normal;
    }
};

struct TAssignStmt : TStmt
{
    TExprP target, value;
    const TScriptTypeInfo *type = nullptr; // converts for a typed variable
    TExec exec(TFrame &f) override;
};

struct TAssignLocalStmt : TStmt
{
    int slot;
    TExprP value;
    const TScriptTypeInfo *type = nullptr;
    TExec exec(TFrame &f) override;
};

// x := x + e on a variable: integers added and strings appended in place.
struct TAddAssignStmt : TStmt
{
    TExprP target, addend;
    const TScriptTypeInfo *type = nullptr;
    TExec exec(TFrame &f) override;
};

// x := x + e on a local or global variable: integers added and strings appended
// where the variable lives; an addend that is itself a variable is read directly.
struct TAddAssignVarStmt : TStmt
{
    int slot = -1;                    // the local, or
    TScriptValue *cell = nullptr;     // the global
    int addendSlot = -1;              // the addend when it is a local,
    TScriptValue *addendCell = nullptr; // or a global, else
    TExprP addend;
    const TScriptTypeInfo *type = nullptr;
    TExec exec(TFrame &f) override;
    TExec addSlow(TScriptValue &t, TFrame &f, TScriptValue b);
};

struct TBlockStmt : TStmt
{
    std::vector<TStmtP> body;
    TExec exec(TFrame &f) override;
};

struct TIfStmt : TStmt
{
    TExprP cond;
    TStmtP then, otherwise;
    TExec exec(TFrame &f) override;
};

struct TWhileStmt : TStmt
{
    TExprP cond;
    TStmtP body;
    TExec exec(TFrame &f) override;
};

struct TRepeatStmt : TStmt
{
    TBlockStmt body;
    TExprP cond;
    TExec exec(TFrame &f) override;
};

struct TForStmt : TStmt
{
    TExprP var;       // any variable; a local slot or a global runs the fast path
    int localSlot = -1;
    TScriptValue *globalCell = nullptr;
    TExprP from, to;
    bool down = false;
    TStmtP body;
    TExec exec(TFrame &f) override;

private:
    // Counts from first to last; the variable takes the values of the kind with those ordinals.
    template<TScriptOrdinal Kind>
    TExec loop(TFrame &f, int64_t first, int64_t last);
};

// for x in y do: the items of an array (as they were when the loop started), the
// characters of a string, or the items of a host list (its default property from 0
// to Count - 1, Count read before each step).
struct TForInStmt : TStmt
{
    TExprP var, collection;
    TStmtP body;
    TExec exec(TFrame &f) override;
    // Assigns the item and runs the body; false when the loop ends here.
    bool step(TFrame &f, TScriptValue item, TExec &r);
};

struct TCaseStmt : TStmt
{
    struct Branch
    {
        std::vector<std::pair<TScriptValue, TScriptValue>> labels; // equal values for a single label
        TStmtP body;
    };
    TExprP selector;
    std::vector<Branch> branches;
    TStmtP otherwise;
    TExec exec(TFrame &f) override;
};

struct TJumpStmt : TStmt
{
    TExec kind;
    int resultSlot = -1;
    TExprP value; // Exit(value)
    const TScriptTypeInfo *type = nullptr;
    explicit TJumpStmt(TExec k) : kind(k) {}
    TExec exec(TFrame &f) override;
};

struct TTryExceptStmt : TStmt
{
    struct Handler
    {
        const TScriptClass *cls = nullptr; // null: else / bare except
        int slot = -1;                     // E's slot
        TStmtP body;
    };
    TBlockStmt body;
    std::vector<Handler> handlers;
    std::unique_ptr<TBlockStmt> otherwise; // bare except block or else part
    int currentSlot = -1;                  // the exception being handled, for raise;
    TExec exec(TFrame &f) override;
};

struct TTryFinallyStmt : TStmt
{
    TBlockStmt body, final;
    TExec exec(TFrame &f) override;
};

// with a, b do body: each object or record evaluated once into its slot.
struct TWithStmt : TStmt
{
    std::vector<std::pair<int, TExprP>> items; // slot, expression, in the order written
    TStmtP body;
    TExec exec(TFrame &f) override;
};

struct TRaiseStmt : TStmt
{
    TExprP value;      // raise X
    int reraiseSlot = -1; // raise; inside a handler
    TExec exec(TFrame &f) override;
};
