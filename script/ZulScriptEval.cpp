#include "script/ZulScriptEval.h"

#include "core/ZulError.h"

#include <new>

namespace {

[[noreturn]] void runError(const QString &cls, const QString &message)
{
    throw TScriptValueError(cls, message);
}

// Clears a call's frame however the call ends.
struct FrameGuard
{
    TScriptContext &ctx;
    TScriptValue *base;
    ~FrameGuard() { ctx.release(base); }
};

struct DepthGuard
{
    TScriptContext &ctx;
    explicit DepthGuard(TScriptContext &c) : ctx(c) { ctx.enter(); }
    ~DepthGuard() { ctx.leave(); }
};

template<typename E>
void position(E &e, const TNode *n)
{
    if (!e.positioned) {
        e.line = n->line;
        e.column = n->column;
        e.unit = n->unit;
        e.positioned = true;
    }
}

TScriptRaise raiseAt(const TScriptValue &object, const TNode *n)
{
    TScriptRaise r{object};
    position(r, n);
    return r;
}

} // namespace

void TExpr::assign(TFrame &f, TScriptValue v)
{
    TScriptValue *target = ref(f);
    if (!target)
        runError(QStringLiteral("Exception"), QStringLiteral("Left side cannot be assigned to"));
    *target = std::move(v);
}

void ScriptRethrowAt(const TStmt *s)
{
    try {
        throw;
    } catch (TScriptRaise &r) {
        position(r, s);
        throw;
    } catch (TScriptAbort &a) {
        position(a, s);
        throw;
    } catch (TScriptValueError &e) {
        throw raiseAt(ScriptMakeException(e.className(), e.message()), s);
    } catch (std::bad_alloc &) {
        TScriptAbort a{QStringLiteral("Out of memory")};
        position(a, s);
        throw a;
    } catch (std::exception &e) {
        throw raiseAt(ScriptMakeException(QStringLiteral("Exception"), ZulErrorText(e)), s);
    }
}

// ---- initial values and conversions

TScriptValue ScriptInitialValue(const TScriptProgram &program, const TScriptTypeInfo *type)
{
    if (!type)
        return {};
    using K = TScriptTypeInfo::Kind;
    switch (type->kind) {
    case K::Variant: return {};
    case K::Integer: return TScriptValue(int64_t(0));
    case K::Double: return TScriptValue(0.0);
    case K::String: // a Char type (one with bounds) starts as #0
        return TScriptValue(type->high >= type->low ? QString(QChar(0)) : QString());
    case K::Boolean: return TScriptValue(false);
    case K::Record: {
        const TScriptRecordType &rec = ScriptRecordTypeOf(program, type->record);
        std::vector<TScriptValue> items;
        for (const TScriptTypeInfo *t : rec.types)
            items.push_back(ScriptInitialValue(program, t));
        TScriptValue v = TScriptValue::array(std::move(items));
        v.rawArray()->record = type->record;
        return v;
    }
    case K::StaticArray: {
        std::vector<TScriptValue> items;
        if (type->high >= type->low) // the compiler bounds the count
            items.resize(size_t(uint64_t(type->high) - uint64_t(type->low) + 1), ScriptInitialValue(program, type->element));
        TScriptValue v = TScriptValue::array(std::move(items), type->low);
        v.rawArray()->index = type->index;
        return v;
    }
    case K::DynArray: return TScriptValue::array(0, -1);
    }
    return {};
}

TScriptValue ScriptConvert(const TScriptTypeInfo *type, TScriptValue v)
{
    if (!type)
        return v;
    using K = TScriptTypeInfo::Kind;
    switch (type->kind) {
    case K::Integer: return v.isInteger() ? v : TScriptValue(v.toInt());
    case K::Double: return v.isDouble() ? v : TScriptValue(v.toDouble());
    case K::String: return v.isString() ? v : TScriptValue(v.toString());
    case K::Boolean: return v.isBoolean() ? v : TScriptValue(v.toBool());
    case K::DynArray:
        if (v.type() == TScriptType::Array && !ScriptCountsFromZero(*v.rawArray()))
            return TScriptValue::array(v.rawArray()->items);
        return v;
    default: return v;
    }
}

// ---- operators

TScriptValue TBinaryExpr::apply(TBinOp op, const TScriptValue &a, const TScriptValue &b)
{
    using namespace ScriptOps;
    switch (op) {
    case TBinOp::Add: return add(a, b);
    case TBinOp::Sub: return sub(a, b);
    case TBinOp::Mul: return mul(a, b);
    case TBinOp::Div: return divide(a, b);
    case TBinOp::IntDiv: return intDiv(a, b);
    case TBinOp::Mod: return mod(a, b);
    case TBinOp::And: return bitAnd(a, b);
    case TBinOp::Or: return bitOr(a, b);
    case TBinOp::Xor: return bitXor(a, b);
    case TBinOp::Shl: return shl(a, b);
    case TBinOp::Shr: return shr(a, b);
    case TBinOp::Eq: return TScriptValue(equal(a, b));
    case TBinOp::Ne: return TScriptValue(!equal(a, b));
    case TBinOp::Lt: return TScriptValue(compare(a, b) < 0);
    case TBinOp::Gt: return TScriptValue(compare(a, b) > 0);
    case TBinOp::Le: return TScriptValue(compare(a, b) <= 0);
    case TBinOp::Ge: return TScriptValue(compare(a, b) >= 0);
    }
    return {};
}

TScriptValue TBinaryExpr::eval(TFrame &f)
{
    TScriptValue a = left->eval(f);
    TScriptValue b = right->eval(f);
    if (a.isInteger() && b.isInteger()) {
        const int64_t x = a.rawInt(), y = b.rawInt();
        switch (op) {
        case TBinOp::Add: return TScriptValue(int64_t(uint64_t(x) + uint64_t(y)));
        case TBinOp::Sub: return TScriptValue(int64_t(uint64_t(x) - uint64_t(y)));
        case TBinOp::Mul: return TScriptValue(int64_t(uint64_t(x) * uint64_t(y)));
        case TBinOp::Eq: return TScriptValue(x == y);
        case TBinOp::Ne: return TScriptValue(x != y);
        case TBinOp::Lt: return TScriptValue(x < y);
        case TBinOp::Gt: return TScriptValue(x > y);
        case TBinOp::Le: return TScriptValue(x <= y);
        case TBinOp::Ge: return TScriptValue(x >= y);
        default: break;
        }
    }
    TScriptValue r = apply(op, a, b);
    if (r.isString())
        f.ctx->checkStringLength(r.rawString().size());
    return r;
}

bool TBinaryExpr::test(TFrame &f)
{
    if (op < TBinOp::Eq)
        return eval(f).toBool();
    TScriptValue a = left->eval(f);
    TScriptValue b = right->eval(f);
    if (a.isInteger() && b.isInteger()) {
        const int64_t x = a.rawInt(), y = b.rawInt();
        switch (op) {
        case TBinOp::Eq: return x == y;
        case TBinOp::Ne: return x != y;
        case TBinOp::Lt: return x < y;
        case TBinOp::Gt: return x > y;
        case TBinOp::Le: return x <= y;
        default: return x >= y;
        }
    }
    return apply(op, a, b).rawBool();
}

TScriptValue TLogicalExpr::eval(TFrame &f)
{
    TScriptValue a = left->eval(f);
    if (a.isBoolean()) {
        if (a.rawBool() != isAnd)
            return a;
        TScriptValue b = right->eval(f);
        if (b.isBoolean())
            return b;
        return isAnd ? ScriptOps::bitAnd(a, b) : ScriptOps::bitOr(a, b);
    }
    TScriptValue b = right->eval(f);
    return isAnd ? ScriptOps::bitAnd(a, b) : ScriptOps::bitOr(a, b);
}

TScriptValue TIsExpr::eval(TFrame &f)
{
    const TScriptValue v = operand->eval(f);
    if (!v.isObject() || !v.rawObject() || !v.rawObject()->alive())
        return TScriptValue(false);
    return TScriptValue(v.rawObject()->cls->inheritsFrom(cls));
}

TScriptValue TInSetExpr::eval(TFrame &f)
{
    const TScriptValue v = operand->eval(f);
    for (auto &[lo, hi] : items) {
        if (!hi) {
            if (ScriptOps::equal(v, lo->eval(f)))
                return TScriptValue(true);
        } else if (ScriptOps::compare(v, lo->eval(f)) >= 0 && ScriptOps::compare(v, hi->eval(f)) <= 0) {
            return TScriptValue(true);
        }
    }
    return TScriptValue(false);
}

TScriptValue TInArrayExpr::eval(TFrame &f)
{
    const TScriptValue v = operand->eval(f);
    const TScriptValue a = array->eval(f);
    if (a.type() != TScriptType::Array)
        runError(QStringLiteral("EVariantInvalidOpError"), QStringLiteral("Invalid variant operation"));
    for (const TScriptValue &item : a.rawArray()->items)
        if (ScriptOps::equal(v, item))
            return TScriptValue(true);
    return TScriptValue(false);
}

TScriptValue TArrayLiteralExpr::eval(TFrame &f)
{
    std::vector<TScriptValue> values;
    values.reserve(items.size());
    for (auto &e : items)
        values.push_back(e->eval(f));
    return TScriptValue::array(std::move(values));
}

// ---- calls

void TArgList::evalInto(TFrame &f, TScriptValue *base, uint64_t varMask) const
{
    for (size_t i = 0; i < args.size(); ++i) {
        if ((varMask >> i) & 1) {
            TScriptValue *target = args[i]->ref(f);
            if (!target)
                runError(QStringLiteral("Exception"), QStringLiteral("Variable required for argument %1").arg(i + 1));
            base[i] = TScriptValue::ref(target);
        } else {
            base[i] = args[i]->eval(f);
        }
    }
}

TScriptValue TScriptRoutine::invoke(TScriptContext &ctx, TScriptValue *base, TFrame *outer) const
{
    DepthGuard depth(ctx);
    if (convertsParams)
        for (int i = 0; i < paramCount; ++i)
            if (!((varMask >> i) & 1))
                ScriptConvertInPlace(slotTypes[size_t(i)], base[i]);
    TScriptValue *local = base + paramCount;
    for (const TScriptValue &start : locals)
        *local++ = start;
    TFrame frame{base, &ctx, outer};
    ScriptRunStatement(body.get(), frame);
    return resultSlot >= 0 ? std::move(base[resultSlot]) : TScriptValue();
}

TScriptValue TCallRoutineExpr::eval(TFrame &f)
{
    const TScriptRoutine *r = routine;
    TScriptValue *base = f.ctx->reserve(r->slotCount);
    FrameGuard guard{*f.ctx, base};
    args.args.size() ? args.evalInto(f, base, r->varMask) : void();
    for (size_t i = args.args.size(); i < size_t(r->paramCount); ++i)
        base[i] = r->defaults[i - size_t(r->minArgs)];
    return r->invoke(*f.ctx, base, hops < 0 ? nullptr : f.up(hops));
}

TScriptValue TCallHostExpr::eval(TFrame &f)
{
    const int n = int(args.args.size());
    TScriptValue *base = f.ctx->reserve(n);
    FrameGuard guard{*f.ctx, base};
    args.evalInto(f, base, function->signature.varMask);
    f.ctx->poll();
    TScriptArgs a(base, n, *f.ctx);
    TScriptValue r = function->fn(a);
    if (r.isString()) // a routine whose text grows from its arguments' keeps the bound too
        f.ctx->checkStringLength(r.rawString().size());
    return r;
}

static void resizeArray(TScriptContext &ctx, TScriptValue &v, const TScriptValue *lengths, int count, const TScriptProgram *program,
                        const TScriptTypeInfo *type)
{
    if (v.type() != TScriptType::Array)
        v = TScriptValue::array(0, -1);
    const TScriptTypeInfo *element = type ? type->element : nullptr;
    std::vector<TScriptValue> &items = v.uniqueArray().items;
    ScriptResize(&ctx, items, size_t(std::max<int64_t>(lengths[0].toInt(), 0)),
                 program ? ScriptInitialValue(*program, element) : TScriptValue());
    v.recount();
    if (count > 1)
        for (TScriptValue &item : items) {
            resizeArray(ctx, item, lengths + 1, count - 1, program, element);
            ctx.poll();  // brought nearer by what the item grew by
        }
}

void ScriptSetLength(TScriptContext &ctx, TScriptValue &target, const TScriptValue *lengths, int count,
                     const TScriptProgram *program, const TScriptTypeInfo *type)
{
    int64_t total = 1;
    for (int i = 0; i < count; ++i) {
        const int64_t n = std::max<int64_t>(lengths[i].toInt(), 0);
        ctx.checkArrayLength(n);
        total *= n; // both within the array bound: no overflow
        ctx.checkArrayLength(total);
    }
    ctx.chargeWork(total * qsizetype(sizeof(TScriptValue)));
    resizeArray(ctx, target, lengths, count, program, type);
}

TScriptValue TSetLengthExpr::eval(TFrame &f)
{
    const int n = int(args.args.size());
    TScriptValue *base = f.ctx->reserve(n);
    FrameGuard guard{*f.ctx, base};
    args.evalInto(f, base, 1u);
    ScriptSetLength(*f.ctx, *base[0].rawRef(), base + 1, n - 1, program, type);
    return {};
}

TScriptValue TOpenArrayBoundExpr::eval(TFrame &f)
{
    const TScriptValue *v = args.args[0]->ref(f);
    if (v->type() != TScriptType::Array)
        return TCallHostExpr::eval(f);
    const int64_t count = int64_t(v->rawArray()->items.size());
    switch (bound) {
    case Bound::Low: return TScriptValue(int64_t(0));
    case Bound::High: return TScriptValue(count - 1);
    case Bound::Length: break;
    }
    return TScriptValue(count);
}

TScriptValue TStaticCallExpr::eval(TFrame &f)
{
    const int n = int(args.args.size());
    TScriptValue *base = f.ctx->reserve(n);
    FrameGuard guard{*f.ctx, base};
    args.evalInto(f, base, function->signature.varMask);
    TScriptArgs a(base, n, *f.ctx);
    return function->fn(a);
}

// ---- members

const TScriptMember &TMemberExpr::member(const TScriptObjectBox *box)
{
    if (box->cls != cacheClass) {
        const TScriptMember m = box->cls->find(name);
        if (m.kind == TScriptMember::Kind::None)
            runError(QStringLiteral("Exception"),
                     QStringLiteral("Unknown member '%1' of class %2").arg(name, box->cls->name()));
        cacheMember = m;
        cacheClass = box->cls;
    }
    return cacheMember;
}

int TMemberExpr::field(const TScriptValue &record)
{
    const int rec = record.rawArray()->record;
    if (rec != cacheRecord) {
        const TScriptRecordType &type = ScriptRecordTypeOf(*program, rec);
        const int index = type.index.value(name, -1);
        if (index < 0)
            runError(QStringLiteral("Exception"), QStringLiteral("Unknown field '%1' of record %2").arg(name, type.name));
        cacheRecord = rec;
        cacheField = index;
    }
    return cacheField;
}

static TScriptObjectBox *liveObject(const TScriptValue &v, const QString &name)
{
    TScriptObjectBox *box = v.toObject();
    if (!box)
        runError(QStringLiteral("EAccessViolation"),
                 QStringLiteral("Access to member '%1' of a nil object").arg(name));
    return box;
}

TScriptValue TMemberExpr::callMember(TFrame &f, TScriptObjectBox *box)
{
    if (className)
        return TScriptValue(box->cls->name());
    const TScriptMember &m = member(box);
    const int n = int(args.args.size());
    TScriptValue *base = f.ctx->reserve(n);
    FrameGuard guard{*f.ctx, base};
    using K = TScriptMember::Kind;
    switch (m.kind) {
    case K::Method: {
        args.evalInto(f, base, m.method->signature.varMask);
        TScriptArgs a(base, n, *f.ctx);
        return m.method->fn(box->instance, a);
    }
    case K::ClassFunction:
    case K::Constructor: {
        args.evalInto(f, base, m.function->signature.varMask);
        TScriptArgs a(base, n, *f.ctx);
        return m.function->fn(a);
    }
    case K::Property: {
        args.evalInto(f, base, 0u);
        if (m.property->indexCount > 0 || !indexed) {
            TScriptArgs a(base, n, *f.ctx);
            return m.property->get(box->instance, a);
        }
        TScriptArgs none(base, 0, *f.ctx);
        const TScriptValue v = m.property->get(box->instance, none);
        return ScriptIndexValue(f, v, base, n);
    }
    case K::Free:
        box->destroy();
        return {};
    case K::None: break;
    }
    return {};
}

TScriptValue TMemberExpr::eval(TFrame &f)
{
    const TScriptValue v = object->eval(f);
    if (v.isRecord()) {
        const TScriptValue item = v.rawArray()->items[size_t(field(v))];
        if (indexed) {
            const int n = int(args.args.size());
            TScriptValue *base = f.ctx->reserve(n);
            FrameGuard guard{*f.ctx, base};
            args.evalInto(f, base, 0u);
            return ScriptIndexValue(f, item, base, n);
        }
        return item;
    }
    return callMember(f, liveObject(v, name));
}

static int64_t indexIn(const TScriptArrayBox &a, const TScriptValue &index, bool fromZero = false);

// A record's field, or with [ ] an item of the array the field holds.
TScriptValue *TMemberExpr::ref(TFrame &f)
{
    TScriptValue *base = object->ref(f);
    if (!base || !base->isRecord())
        return nullptr;
    const int index = field(*base);
    TScriptValue *target = &base->uniqueArray().items[size_t(index)];
    if (!indexed)
        return target;
    for (auto &e : args.args) {
        if (target->type() != TScriptType::Array)
            return nullptr;
        const TScriptValue i = e->eval(f);
        TScriptArrayBox &a = target->uniqueArray();
        target = &a.items[size_t(indexIn(a, i))];
    }
    return target;
}

// o[i, ...] := v through the default property of the object o.
static void assignDefaultProperty(TFrame &f, const TScriptValue &o, const TArgList &indices, TScriptValue v)
{
    if (!o.isObject())
        runError(QStringLiteral("EVariantInvalidOpError"), QStringLiteral("Invalid variant operation"));
    TScriptObjectBox *box = liveObject(o, QStringLiteral("[]"));
    const TScriptProperty *p = box->cls->defaultProperty();
    if (!p || !p->set)
        runError(QStringLiteral("Exception"), QStringLiteral("Class %1 has no default property to write").arg(box->cls->name()));
    const int n = int(indices.args.size());
    TScriptValue *idx = f.ctx->reserve(n);
    FrameGuard guard{*f.ctx, idx};
    indices.evalInto(f, idx, 0u);
    TScriptArgs a(idx, n, *f.ctx);
    p->set(box->instance, a, v);
}

void TMemberExpr::assign(TFrame &f, TScriptValue v)
{
    if (TScriptValue *target = ref(f)) {
        *target = std::move(v);
        return;
    }
    const TScriptValue o = object->eval(f);
    if (o.isRecord())
        runError(QStringLiteral("Exception"), QStringLiteral("Left side cannot be assigned to"));
    TScriptObjectBox *box = liveObject(o, name);
    const TScriptMember &m = member(box);
    if (m.kind == TScriptMember::Kind::Property && indexed && m.property->indexCount == 0) {
        // Obj.List[i] := v: the index belongs to the default property of the value read.
        TScriptArgs none(f.ctx->reserve(0), 0, *f.ctx);
        assignDefaultProperty(f, m.property->get(box->instance, none), args, std::move(v));
        return;
    }
    if (m.kind != TScriptMember::Kind::Property || !m.property->set)
        runError(QStringLiteral("Exception"),
                 QStringLiteral("Cannot assign to '%1' of class %2").arg(name, box->cls->name()));
    const int n = int(args.args.size());
    TScriptValue *base = f.ctx->reserve(n);
    FrameGuard guard{*f.ctx, base};
    args.evalInto(f, base, 0u);
    TScriptArgs a(base, n, *f.ctx);
    m.property->set(box->instance, a, v);
}

TScriptValue TOrdinalCastExpr::eval(TFrame &f)
{
    const TScriptValue v = operand->eval(f);
    int64_t n = (v.isBoolean() && !variant) || character ? ScriptOrdinalOf(v) : v.toInt();
    if (high >= low && uint64_t(high) - uint64_t(low) < UINT64_MAX)
        n = int64_t(uint64_t(low) + (uint64_t(n) - uint64_t(low)) % (uint64_t(high) - uint64_t(low) + 1));
    return ScriptOrdinalValue(kind, n);
}

// ---- indexing

TScriptValue TOpenArrayViewExpr::eval(TFrame &f)
{
    const TScriptValue v = parameter->eval(f);
    if (v.type() == TScriptType::Array && !ScriptCountsFromZero(*v.rawArray()))
        return TScriptValue::array(v.rawArray()->items);
    return v;
}

// The item number of an index: counted from the array's low bound, or from 0 for an
// open array's view. Wrapping subtraction: a result in range is exact.
static int64_t indexIn(const TScriptArrayBox &a, const TScriptValue &index, bool fromZero)
{
    const int64_t ordinal = fromZero || a.index == TScriptOrdinal::Integer ? index.toInt() : ScriptOrdinalOf(index);
    const int64_t i = fromZero ? ordinal : int64_t(uint64_t(ordinal) - uint64_t(a.low));
    if (i < 0 || i >= int64_t(a.items.size()))
        runError(QStringLiteral("EVariantBadIndexError"), QStringLiteral("Variant or safe array index out of bounds"));
    return i;
}

static qsizetype charIndex(const QString &s, const TScriptValue &index)
{
    const int64_t i = index.toInt();
    if (i < 1 || i > s.size())
        runError(QStringLiteral("ERangeError"), QStringLiteral("Range check error"));
    return qsizetype(i - 1);
}

TScriptValue ScriptIndexValue(TFrame &f, const TScriptValue &v0, TScriptValue *indices, int count)
{
    TScriptValue v = v0;
    for (int k = 0; k < count; ++k) {
        if (v.type() == TScriptType::Array) {
            const TScriptArrayBox &a = *v.rawArray();
            v = TScriptValue(a.items[size_t(indexIn(a, indices[k]))]);
        } else if (v.isString()) {
            v = TScriptValue(QString(v.rawString()[charIndex(v.rawString(), indices[k])]));
        } else if (v.isObject()) {
            TScriptObjectBox *box = liveObject(v, QStringLiteral("[]"));
            const TScriptProperty *p = box->cls->defaultProperty();
            if (!p)
                runError(QStringLiteral("Exception"), QStringLiteral("Class %1 has no default property").arg(box->cls->name()));
            TScriptArgs a(indices + k, p->indexCount, *f.ctx);
            v = p->get(box->instance, a);
            k += p->indexCount - 1;
        } else {
            runError(QStringLiteral("EVariantInvalidOpError"), QStringLiteral("Invalid variant operation"));
        }
    }
    return v;
}

TScriptValue TIndexExpr::eval(TFrame &f)
{
    const TScriptValue v = fromZero ? *base->ref(f) : base->eval(f); // the view's ref: no copy
    const int n = int(indices.args.size());
    if (n == 1 && v.type() == TScriptType::Array) {
        const TScriptArrayBox &a = *v.rawArray();
        return a.items[size_t(indexIn(a, indices.args[0]->eval(f), fromZero))];
    }
    TScriptValue *idx = f.ctx->reserve(n);
    FrameGuard guard{*f.ctx, idx};
    indices.evalInto(f, idx, 0u);
    return ScriptIndexValue(f, v, idx, n);
}

TScriptValue *TIndexExpr::ref(TFrame &f)
{
    TScriptValue *target = base->ref(f);
    for (auto &e : indices.args) {
        if (!target || target->type() != TScriptType::Array)
            return nullptr;
        const TScriptValue index = e->eval(f);
        TScriptArrayBox &a = target->uniqueArray();
        target = &a.items[size_t(indexIn(a, index, fromZero))];
    }
    return target;
}

void TIndexExpr::assign(TFrame &f, TScriptValue v)
{
    TScriptValue *target = base->ref(f);
    const size_t n = indices.args.size();
    if (target && n == 1 && target->isString()) {
        const TScriptValue index = indices.args[0]->eval(f);
        QString &s = target->uniqueString();
        const QString c = v.toString();
        if (c.size() != 1)
            runError(QStringLiteral("EConvertError"), QStringLiteral("A character is required"));
        s[charIndex(s, index)] = c[0];
        return;
    }
    if (target && target->type() == TScriptType::Array) {
        if (TScriptValue *cell = ref(f)) {
            *cell = std::move(v);
            return;
        }
    }
    assignDefaultProperty(f, target ? *target : base->eval(f), indices, std::move(v));
}

// ---- statements

TExec TAssignStmt::exec(TFrame &f)
{
    target->assign(f, ScriptConvert(type, value->eval(f)));
    return TExec::Normal;
}

TExec TAssignLocalStmt::exec(TFrame &f)
{
    TScriptValue &target = f.slots[slot];
    target = value->eval(f);
    ScriptConvertInPlace(type, target);
    return TExec::Normal;
}

TExec TAddAssignVarStmt::exec(TFrame &f)
{
    TScriptValue &t = cell ? *cell : f.slots[slot];
    if (addendSlot >= 0 || addendCell) {
        const TScriptValue &b = addendCell ? *addendCell : f.slots[addendSlot];
        if (t.isInteger() && b.isInteger()) {
            t.setRawInt(int64_t(uint64_t(t.rawInt()) + uint64_t(b.rawInt())));
            return TExec::Normal;
        }
        return addSlow(t, f, TScriptValue(b));
    }
    TScriptValue b = addend->eval(f);
    if (t.isInteger() && b.isInteger()) {
        t.setRawInt(int64_t(uint64_t(t.rawInt()) + uint64_t(b.rawInt())));
        return TExec::Normal;
    }
    return addSlow(t, f, std::move(b));
}

TExec TAddAssignVarStmt::addSlow(TScriptValue &t, TFrame &f, TScriptValue b)
{
    if (t.isString() && b.isString()) {
        QString &s = t.uniqueString();
        f.ctx->checkStringLength(s.size() + b.rawString().size());
        ScriptAppend(f.ctx, s, b.rawString());
        t.recount();
        return TExec::Normal;
    }
    TScriptValue sum = ScriptOps::add(t, b);
    if (sum.isString())
        f.ctx->checkStringLength(sum.rawString().size());
    t = std::move(sum);
    ScriptConvertInPlace(type, t);
    return TExec::Normal;
}

// ---- operators on a local and a constant integer, or on two locals

static inline bool intOp(TBinOp op, int64_t x, int64_t y, TScriptValue &out)
{
    switch (op) {
    case TBinOp::Add: out = TScriptValue(int64_t(uint64_t(x) + uint64_t(y))); return true;
    case TBinOp::Sub: out = TScriptValue(int64_t(uint64_t(x) - uint64_t(y))); return true;
    case TBinOp::Mul: out = TScriptValue(int64_t(uint64_t(x) * uint64_t(y))); return true;
    case TBinOp::Eq: out = TScriptValue(x == y); return true;
    case TBinOp::Ne: out = TScriptValue(x != y); return true;
    case TBinOp::Lt: out = TScriptValue(x < y); return true;
    case TBinOp::Gt: out = TScriptValue(x > y); return true;
    case TBinOp::Le: out = TScriptValue(x <= y); return true;
    case TBinOp::Ge: out = TScriptValue(x >= y); return true;
    default: return false;
    }
}

static inline bool intTest(TBinOp op, int64_t x, int64_t y)
{
    switch (op) {
    case TBinOp::Eq: return x == y;
    case TBinOp::Ne: return x != y;
    case TBinOp::Lt: return x < y;
    case TBinOp::Gt: return x > y;
    case TBinOp::Le: return x <= y;
    default: return x >= y;
    }
}

TScriptValue TLocalIntExpr::eval(TFrame &f)
{
    const TScriptValue &a = f.slots[slot];
    TScriptValue out;
    if (a.isInteger() && intOp(op, a.rawInt(), value, out))
        return out;
    return TBinaryExpr::apply(op, a, TScriptValue(value));
}

bool TLocalIntExpr::test(TFrame &f)
{
    const TScriptValue &a = f.slots[slot];
    if (a.isInteger() && op >= TBinOp::Eq)
        return intTest(op, a.rawInt(), value);
    return eval(f).toBool();
}

TScriptValue TLocalLocalExpr::eval(TFrame &f)
{
    const TScriptValue &a = f.slots[left];
    const TScriptValue &b = f.slots[right];
    TScriptValue out;
    if (a.isInteger() && b.isInteger() && intOp(op, a.rawInt(), b.rawInt(), out))
        return out;
    return TBinaryExpr::apply(op, a, b);
}

bool TLocalLocalExpr::test(TFrame &f)
{
    const TScriptValue &a = f.slots[left];
    const TScriptValue &b = f.slots[right];
    if (a.isInteger() && b.isInteger() && op >= TBinOp::Eq)
        return intTest(op, a.rawInt(), b.rawInt());
    return eval(f).toBool();
}

TExec TAddAssignStmt::exec(TFrame &f)
{
    TScriptValue b = addend->eval(f);
    TScriptValue *t = target->ref(f);
    if (t->isInteger() && b.isInteger()) {
        t->setRawInt(int64_t(uint64_t(t->rawInt()) + uint64_t(b.rawInt())));
        return TExec::Normal;
    }
    if (t->isString() && b.isString()) {
        QString &s = t->uniqueString();
        f.ctx->checkStringLength(s.size() + b.rawString().size());
        ScriptAppend(f.ctx, s, b.rawString());
        t->recount();
        return TExec::Normal;
    }
    TScriptValue sum = ScriptOps::add(*t, b);
    if (sum.isString())
        f.ctx->checkStringLength(sum.rawString().size());
    *target->ref(f) = ScriptConvert(type, std::move(sum));
    return TExec::Normal;
}

TExec TBlockStmt::exec(TFrame &f)
{
    for (auto &s : body) {
        const TExec r = ScriptRunStatement(s.get(), f);
        if (r != TExec::Normal)
            return r;
    }
    return TExec::Normal;
}

TExec TIfStmt::exec(TFrame &f)
{
    if (cond->test(f))
        return then ? ScriptRunStatement(then.get(), f) : TExec::Normal;
    return otherwise ? ScriptRunStatement(otherwise.get(), f) : TExec::Normal;
}

TExec TWhileStmt::exec(TFrame &f)
{
    while (cond->test(f)) {
        f.ctx->poll();
        if (!body)
            continue;
        const TExec r = ScriptRunStatement(body.get(), f);
        if (r == TExec::Break)
            break;
        if (r == TExec::Exit)
            return r;
    }
    return TExec::Normal;
}

TExec TRepeatStmt::exec(TFrame &f)
{
    do {
        f.ctx->poll();
        const TExec r = body.exec(f);
        if (r == TExec::Break)
            break;
        if (r == TExec::Exit)
            return r;
    } while (!cond->test(f));
    return TExec::Normal;
}

static bool isCharacter(const TScriptValue &v) { return v.isString() && v.rawString().size() == 1; }

TExec TForStmt::exec(TFrame &f)
{
    const TScriptValue a = from->eval(f);
    const TScriptValue b = to->eval(f);
    if (isCharacter(a) && isCharacter(b))
        return loop<TScriptOrdinal::Char>(f, ScriptOrdinalOf(a), ScriptOrdinalOf(b));
    if (a.isBoolean() && b.isBoolean())
        return loop<TScriptOrdinal::Boolean>(f, ScriptOrdinalOf(a), ScriptOrdinalOf(b));
    return loop<TScriptOrdinal::Integer>(f, a.toInt(), b.toInt());
}

template<TScriptOrdinal Kind>
TExec TForStmt::loop(TFrame &f, int64_t first, int64_t last)
{
    const int64_t step = down ? -1 : 1;
    if (down ? first < last : first > last)
        return TExec::Normal;
    for (int64_t i = first;; i += step) {
        if (Kind != TScriptOrdinal::Integer) {
            var->assign(f, ScriptOrdinalValue(Kind, i));
        } else if (localSlot >= 0 || globalCell) {
            TScriptValue &slot = globalCell ? *globalCell : f.slots[localSlot];
            if (slot.isInteger())
                slot.setRawInt(i);
            else
                slot = TScriptValue(i);
        } else {
            var->assign(f, TScriptValue(i));
        }
        f.ctx->poll();
        if (body) {
            const TExec r = ScriptRunStatement(body.get(), f);
            if (r == TExec::Break)
                break;
            if (r == TExec::Exit)
                return r;
        }
        if (i == last)
            break;
    }
    return TExec::Normal;
}

bool TForInStmt::step(TFrame &f, TScriptValue item, TExec &r)
{
    var->assign(f, std::move(item));
    f.ctx->poll();
    r = body ? ScriptRunStatement(body.get(), f) : TExec::Normal;
    return r != TExec::Break && r != TExec::Exit;
}

TExec TForInStmt::exec(TFrame &f)
{
    const TScriptValue c = collection->eval(f);
    TExec r = TExec::Normal;
    if (c.type() == TScriptType::Array && !c.isRecord()) {
        for (const TScriptValue &item : c.rawArray()->items)
            if (!step(f, item, r))
                break;
    } else if (c.isString()) {
        for (const QChar ch : c.rawString())
            if (!step(f, TScriptValue(QString(ch)), r))
                break;
    } else if (c.isObject()) {
        TScriptObjectBox *box = liveObject(c, QStringLiteral("for in"));
        const TScriptProperty *items = box->cls->defaultProperty();
        const TScriptMember count = box->cls->find(QStringLiteral("count"));
        if (!items || items->indexCount != 1 || count.kind != TScriptMember::Kind::Property)
            runError(QStringLiteral("Exception"), QStringLiteral("Class %1 is no list to iterate").arg(box->cls->name()));
        for (int64_t i = 0;; ++i) {
            TScriptArgs none(nullptr, 0, *f.ctx);
            if (!box->alive() || i >= count.property->get(box->instance, none).toInt())
                break;
            TScriptValue index(i);
            TScriptArgs at(&index, 1, *f.ctx);
            if (!step(f, items->get(box->instance, at), r))
                break;
        }
    } else if (!c.isEmpty()) {
        runError(QStringLiteral("EVariantInvalidOpError"), QStringLiteral("Invalid variant operation"));
    }
    return r == TExec::Exit ? r : TExec::Normal;
}

TExec TCaseStmt::exec(TFrame &f)
{
    const TScriptValue v = selector->eval(f);
    for (auto &b : branches)
        for (auto &[lo, hi] : b.labels)
            if (ScriptOps::compare(v, lo) >= 0 && ScriptOps::compare(v, hi) <= 0)
                return b.body ? ScriptRunStatement(b.body.get(), f) : TExec::Normal;
    return otherwise ? ScriptRunStatement(otherwise.get(), f) : TExec::Normal;
}

TExec TJumpStmt::exec(TFrame &f)
{
    if (value)
        f.slots[resultSlot] = ScriptConvert(type, value->eval(f));
    return kind;
}

TExec TTryExceptStmt::exec(TFrame &f)
{
    try {
        return body.exec(f);
    } catch (TScriptRaise &r) {
        const TScriptValue object = r.object;
        const TScriptClass *cls = object.isObject() && object.rawObject() ? object.rawObject()->cls : nullptr;
        f.slots[currentSlot] = object;
        for (auto &h : handlers) {
            if (cls && cls->inheritsFrom(h.cls)) {
                if (h.slot >= 0)
                    f.slots[h.slot] = object;
                return h.body ? ScriptRunStatement(h.body.get(), f) : TExec::Normal;
            }
        }
        if (otherwise)
            return otherwise->exec(f);
        throw;
    }
}

TExec TTryFinallyStmt::exec(TFrame &f)
{
    TExec r;
    try {
        r = body.exec(f);
    } catch (...) {
        final.exec(f);
        throw;
    }
    const TExec fr = final.exec(f);
    return fr != TExec::Normal ? fr : r;
}

TScriptValue *TWithObjectExpr::ref(TFrame &f)
{
    if (TScriptValue *v = find(f))
        return v;
    runError(QStringLiteral("Exception"), QStringLiteral("Undeclared identifier: '%1'").arg(written));
}

TScriptValue *TWithObjectExpr::find(TFrame &f) const
{
    for (int slot : slots) {
        TScriptValue *v = &f.slots[slot];
        if (v->isRef())
            v = v->rawRef();
        if (v->isRecord()) {
            if (ScriptRecordTypeOf(*program, v->rawArray()->record).index.contains(name))
                return v;
            continue;
        }
        if (v->isObject() && v->rawObject() && v->rawObject()->alive()
            && (name == QLatin1String("classname")
                || v->rawObject()->cls->find(name).kind != TScriptMember::Kind::None))
            return v;
    }
    return nullptr;
}

void TWithOrOuterExpr::assign(TFrame &f, TScriptValue v)
{
    if (probe->find(f))
        member->assign(f, std::move(v));
    else if (outer->assignable())
        outer->assign(f, std::move(v));
    else
        runError(QStringLiteral("Exception"), QStringLiteral("Left side cannot be assigned to"));
}

TExec TWithStmt::exec(TFrame &f)
{
    struct Clear
    {
        TFrame &f;
        const std::vector<std::pair<int, TExprP>> &items;
        ~Clear()
        {
            for (auto &[slot, e] : items)
                f.slots[slot] = TScriptValue();
        }
    } clear{f, items};
    for (auto &[slot, e] : items) {
        TScriptValue *target = e->ref(f);
        if (target && target->isRecord()) {
            f.slots[slot] = TScriptValue::ref(target);
        } else {
            TScriptValue v = target ? *target : e->eval(f);
            if (!v.isRecord())
                liveObject(v, QStringLiteral("with"));
            f.slots[slot] = std::move(v);
        }
    }
    return body ? ScriptRunStatement(body.get(), f) : TExec::Normal;
}

TExec TRaiseStmt::exec(TFrame &f)
{
    if (reraiseSlot >= 0)
        throw TScriptRaise{f.slots[reraiseSlot]};
    TScriptValue v = value->eval(f);
    if (!v.isObject() || !v.rawObject())
        runError(QStringLiteral("Exception"), QStringLiteral("Raise of a value that is no exception object"));
    throw raiseAt(v, this);
}
