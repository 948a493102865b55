#include "script/ZulScriptValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

thread_local TScriptRunBudget *tRunning = nullptr;

const QString kEmpty;

[[noreturn]] void castError(const TScriptValue &v, const char *to)
{
    throw TScriptValueError(QStringLiteral("EVariantTypeCastError"),
                            QStringLiteral("Could not convert variant of type (%1) into type (%2)")
                                .arg(v.typeName(), QLatin1String(to)));
}

[[noreturn]] void invalidOp()
{
    throw TScriptValueError(QStringLiteral("EVariantInvalidOpError"), QStringLiteral("Invalid variant operation"));
}

qsizetype sizeOf(const TScriptStringBox &lBox)
{
    return qsizetype(sizeof lBox) + lBox.text.capacity() * qsizetype(sizeof(QChar));
}

qsizetype sizeOf(const TScriptArrayBox &lBox)
{
    return qsizetype(sizeof lBox) + qsizetype(lBox.items.capacity() * sizeof(TScriptValue));
}

// Counts lSize as the box's size: on the engine running now when the box is not counted
// yet, else on the engine that made it. What a box grows by also counts toward the running
// engine's next poll, so a script of few costly steps is checked as often as any other.
void count(TScriptCountedBox &lBox, qsizetype lSize)
{
    TScriptRunBudget *running = TScriptRunBudget::running();
    if (!lBox.memory) {
        if (!running)
            return;
        lBox.memory = running->memory();
        ++lBox.memory->refs;
    }
    const qsizetype grown = lSize - lBox.counted;
    lBox.memory->held += grown;
    lBox.counted = lSize;
    if (running && grown > 0)
        running->chargeWork(grown);
}

void uncount(TScriptCountedBox &lBox) noexcept
{
    if (!lBox.memory)
        return;
    lBox.memory->held -= lBox.counted;
    if (--lBox.memory->refs == 0)
        delete lBox.memory;
}

} // namespace

TScriptRunBudget *TScriptRunBudget::running()
{
    return tRunning;
}

TScriptRunBudget *TScriptRunBudget::setRunning(TScriptRunBudget *lRun)
{
    return std::exchange(tRunning, lRun);
}

TScriptValue::TScriptValue(const QString &s) : fType(TScriptType::String)
{
    fString = new TScriptStringBox;
    fString->text = s;
    count(*fString, sizeOf(*fString));
}

TScriptValue::TScriptValue(QString &&s) : fType(TScriptType::String)
{
    fString = new TScriptStringBox;
    fString->text = std::move(s);
    count(*fString, sizeOf(*fString));
}

TScriptValue TScriptValue::object(void *instance, const TScriptClass *cls, bool owned)
{
    auto *box = new TScriptObjectBox;
    box->instance = instance;
    box->cls = cls;
    box->owned = owned;
    return fromBox(box);
}

TScriptValue TScriptValue::qobject(QObject *instance, const TScriptClass *cls, bool owned)
{
    auto *box = new TScriptObjectBox;
    box->instance = instance;
    box->cls = cls;
    box->guard = instance;
    box->guarded = true;
    box->owned = owned;
    return fromBox(box);
}

TScriptValue TScriptValue::nil()
{
    TScriptValue v;
    v.fType = TScriptType::Object;
    v.fObject = nullptr;
    return v;
}

TScriptValue TScriptValue::fromBox(TScriptObjectBox *box)
{
    TScriptValue v;
    v.fType = TScriptType::Object;
    v.fObject = box;
    return v;
}

TScriptValue TScriptValue::array(int64_t low, int64_t high)
{
    std::vector<TScriptValue> items(high >= low ? size_t(high - low + 1) : 0);
    return array(std::move(items), low);
}

TScriptValue TScriptValue::array(std::vector<TScriptValue> items, int64_t low)
{
    TScriptValue v;
    v.fType = TScriptType::Array;
    v.fArray = new TScriptArrayBox;
    v.fArray->items = std::move(items);
    v.fArray->low = low;
    count(*v.fArray, sizeOf(*v.fArray));
    return v;
}

void TScriptValue::freeBox() noexcept
{
    switch (fType) {
    case TScriptType::String:
        uncount(*fString);
        delete fString;
        break;
    case TScriptType::Object:
        fObject->destroy();
        delete fObject;
        break;
    case TScriptType::Array:
        uncount(*fArray);
        delete fArray;
        break;
    default: break;
    }
}

QString TScriptValue::typeName() const
{
    switch (fType) {
    case TScriptType::Unassigned: return QStringLiteral("Empty");
    case TScriptType::Null: return QStringLiteral("Null");
    case TScriptType::Boolean: return QStringLiteral("Boolean");
    case TScriptType::Integer: return QStringLiteral("Int64");
    case TScriptType::Double: return QStringLiteral("Double");
    case TScriptType::String: return QStringLiteral("UnicodeString");
    case TScriptType::Object: return QStringLiteral("Dispatch");
    case TScriptType::Array: return isRecord() ? QStringLiteral("Record") : QStringLiteral("Array Variant");
    case TScriptType::Ref: return rawRef()->typeName();
    }
    return {};
}

bool TScriptValue::toBool() const
{
    switch (fType) {
    case TScriptType::Unassigned: return false;
    case TScriptType::Boolean: return fBool;
    case TScriptType::Integer: return fInt != 0;
    case TScriptType::Double: return fDouble != 0;
    case TScriptType::String: {
        const QString t = fString->text.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double d;
        if (ScriptTryStrToFloat(t, d))
            return d != 0;
        castError(*this, "Boolean");
    }
    case TScriptType::Ref: return fRef->toBool();
    default: castError(*this, "Boolean");
    }
}

int64_t TScriptValue::toInt() const
{
    switch (fType) {
    case TScriptType::Unassigned: return 0;
    case TScriptType::Boolean: return fBool ? -1 : 0;
    case TScriptType::Integer: return fInt;
    case TScriptType::Double:
        if (!std::isfinite(fDouble) || std::fabs(fDouble) > 9.2e18)
            castError(*this, "Int64");
        return int64_t(std::nearbyint(fDouble));
    case TScriptType::String: {
        int64_t i;
        if (ScriptTryStrToInt(fString->text, i))
            return i;
        double d;
        if (ScriptTryStrToFloat(fString->text, d) && std::fabs(d) < 9.2e18)
            return int64_t(std::nearbyint(d));
        castError(*this, "Int64");
    }
    case TScriptType::Ref: return fRef->toInt();
    default: castError(*this, "Int64");
    }
}

double TScriptValue::toDouble() const
{
    switch (fType) {
    case TScriptType::Unassigned: return 0;
    case TScriptType::Boolean: return fBool ? -1 : 0;
    case TScriptType::Integer: return double(fInt);
    case TScriptType::Double: return fDouble;
    case TScriptType::String: {
        double d;
        if (ScriptTryStrToFloat(fString->text, d))
            return d;
        castError(*this, "Double");
    }
    case TScriptType::Ref: return fRef->toDouble();
    default: castError(*this, "Double");
    }
}

QString TScriptValue::toString() const
{
    switch (fType) {
    case TScriptType::Unassigned:
    case TScriptType::Null: return QString();
    case TScriptType::Boolean: return fBool ? QStringLiteral("True") : QStringLiteral("False");
    case TScriptType::Integer: return QString::number(fInt);
    case TScriptType::Double: return ScriptFloatToStr(fDouble);
    case TScriptType::String: return fString->text;
    case TScriptType::Ref: return fRef->toString();
    default: castError(*this, "UnicodeString");
    }
}

TScriptObjectBox *TScriptValue::toObject() const
{
    if (fType == TScriptType::Ref)
        return fRef->toObject();
    if (fType != TScriptType::Object) {
        if (isEmpty())
            return nullptr;
        castError(*this, "Dispatch");
    }
    if (fObject && !fObject->alive())
        throw TScriptValueError(QStringLiteral("EAccessViolation"),
                                QStringLiteral("Access to an object that was freed"));
    return fObject;
}

QString &TScriptValue::uniqueString()
{
    if (fType == TScriptType::String && fString->refs == 1)
        return fString->text;
    QString s = toString();
    *this = TScriptValue(std::move(s));
    return fString->text;
}

TScriptArrayBox &TScriptValue::uniqueArray()
{
    if (fType != TScriptType::Array)
        castError(*this, "Array Variant");
    if (fArray->refs > 1) {
        auto *copy = new TScriptArrayBox(*fArray);
        copy->refs = 1;
        copy->memory = nullptr;
        copy->counted = 0;
        count(*copy, sizeOf(*copy));
        --fArray->refs;
        fArray = copy;
    }
    return *fArray;
}

void TScriptValue::recount()
{
    if (fType == TScriptType::String)
        count(*fString, sizeOf(*fString));
    else if (fType == TScriptType::Array)
        count(*fArray, sizeOf(*fArray));
}

// ---- ordinals

int64_t ScriptOrdinalOf(const TScriptValue &v)
{
    if (v.isBoolean())
        return v.rawBool() ? 1 : 0;
    if (v.isString() && v.rawString().size() == 1)
        return v.rawString()[0].unicode();
    return v.toInt();
}

TScriptValue ScriptOrdinalValue(TScriptOrdinal kind, int64_t ordinal)
{
    switch (kind) {
    case TScriptOrdinal::Boolean: return TScriptValue(ordinal != 0);
    case TScriptOrdinal::Char: return TScriptValue(QString(QChar(char16_t(ordinal))));
    case TScriptOrdinal::Integer: break;
    }
    return TScriptValue(ordinal);
}

// ---- number texts

QString ScriptFloatToStr(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    if (std::isinf(v))
        return v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (v == 0)
        return QStringLiteral("0");
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", v); // d.dddddddddddddde±XX: 15 significant digits
    QString digits;
    const char *p = buf;
    const bool negative = *p == '-';
    if (negative)
        ++p;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            digits += QLatin1Char(*p);
    const int exponent = std::atoi(p + 1);
    while (digits.size() > 1 && digits.endsWith(QLatin1Char('0')))
        digits.chop(1);
    QString out;
    if (exponent >= 15 || exponent < -4) {
        out = digits.left(1);
        if (digits.size() > 1)
            out += QLatin1Char('.') + digits.mid(1);
        out += QLatin1Char('E') + QString::number(exponent);
    } else if (exponent < 0) {
        out = QStringLiteral("0.") + QString(-exponent - 1, QLatin1Char('0')) + digits;
    } else if (digits.size() <= exponent + 1) {
        out = digits + QString(exponent + 1 - digits.size(), QLatin1Char('0'));
    } else {
        out = digits.left(exponent + 1) + QLatin1Char('.') + digits.mid(exponent + 1);
    }
    return negative ? QLatin1Char('-') + out : out;
}

bool ScriptTryStrToInt(const QString &text, int64_t &out)
{
    // Blanks may lead, as Delphi's Val skips them; a blank after the digits ends no number.
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    QString t = text.mid(start);
    bool negative = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        negative = t[0] == QLatin1Char('-');
        t = t.mid(1);
    }
    for (QChar c : t)
        if (c.isSpace())
            return false;
    bool ok = false;
    qulonglong v;
    if (t.startsWith(QLatin1Char('$')))
        v = t.mid(1).toULongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toULongLong(&ok, 16);
    else {
        for (QChar c : t)
            if (!c.isDigit())
                return false;
        v = t.toULongLong(&ok, 10);
    }
    if (!ok || t.isEmpty())
        return false;
    if (v > qulonglong(INT64_MAX) + (negative ? 1 : 0))
        return false;
    out = negative ? int64_t(0 - v) : int64_t(v);
    return true;
}

bool ScriptTryStrToFloat(const QString &text, double &out)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return false;
    for (QChar c : t)
        if (!(c.isDigit() || c == QLatin1Char('.') || c == QLatin1Char('-') || c == QLatin1Char('+')
              || c == QLatin1Char('e') || c == QLatin1Char('E')))
            return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (ok)
        out = d;
    return ok;
}

// ---- operators

namespace ScriptOps {
namespace {

inline const TScriptValue &deref(const TScriptValue &v) { return v.isRef() ? *v.rawRef() : v; }

// A string operand of arithmetic read as the number it writes.
TScriptValue numeric(const TScriptValue &v)
{
    switch (v.type()) {
    case TScriptType::Integer:
    case TScriptType::Double: return v;
    case TScriptType::Unassigned:
    case TScriptType::Null: return TScriptValue(int64_t(0));
    case TScriptType::Boolean: return TScriptValue(int64_t(v.rawBool() ? -1 : 0));
    case TScriptType::String: {
        int64_t i;
        if (ScriptTryStrToInt(v.rawString(), i))
            return TScriptValue(i);
        return TScriptValue(v.toDouble());
    }
    default: invalidOp();
    }
}

template<typename IntOp, typename DblOp>
TScriptValue arith(const TScriptValue &a0, const TScriptValue &b0, IntOp iop, DblOp dop)
{
    const TScriptValue a = numeric(deref(a0)), b = numeric(deref(b0));
    if (a.isInteger() && b.isInteger())
        return TScriptValue(iop(a.rawInt(), b.rawInt()));
    return TScriptValue(dop(a.toDouble(), b.toDouble()));
}

int64_t wrapAdd(int64_t x, int64_t y) { return int64_t(uint64_t(x) + uint64_t(y)); }
int64_t wrapSub(int64_t x, int64_t y) { return int64_t(uint64_t(x) - uint64_t(y)); }
int64_t wrapMul(int64_t x, int64_t y) { return int64_t(uint64_t(x) * uint64_t(y)); }

int64_t integerOperand(const TScriptValue &v0)
{
    const TScriptValue &v = deref(v0);
    if (v.isInteger())
        return v.rawInt();
    if (v.isDouble() && v.rawDouble() == std::trunc(v.rawDouble()))
        return v.toInt();
    if (v.isString() || v.isEmpty() || v.isBoolean())
        return numeric(v).toInt();
    invalidOp();
}

} // namespace

// Sets are arrays of their members: + joins, - removes and * keeps the common
// members, each member once, in the order first met.
enum class SetOp { Union, Difference, Intersection };

bool setHas(const std::vector<TScriptValue> &items, const TScriptValue &v)
{
    for (const TScriptValue &item : items)
        if (equal(item, v))
            return true;
    return false;
}

TScriptValue setOp(SetOp op, const TScriptValue &a, const TScriptValue &b)
{
    const std::vector<TScriptValue> &x = a.rawArray()->items, &y = b.rawArray()->items;
    std::vector<TScriptValue> out;
    for (const TScriptValue &v : x)
        if (!setHas(out, v) && (op == SetOp::Union || setHas(y, v) == (op == SetOp::Intersection)))
            out.push_back(v);
    if (op == SetOp::Union)
        for (const TScriptValue &v : y)
            if (!setHas(out, v))
                out.push_back(v);
    return TScriptValue::array(std::move(out));
}

TScriptValue add(const TScriptValue &a0, const TScriptValue &b0)
{
    const TScriptValue &a = deref(a0), &b = deref(b0);
    if (a.isArray() && b.isArray())
        return setOp(SetOp::Union, a, b);
    if (a.isString() && b.isString()) {
        TScriptRunBudget *running = TScriptRunBudget::running();
        if (!running)
            return TScriptValue(a.rawString() + b.rawString());
        running->checkStringLength(a.rawString().size() + b.rawString().size());
        return TScriptValue(running->joined(a.rawString(), b.rawString()));
    }
    if ((a.isString() && b.isEmpty()) || (a.isEmpty() && b.isString()))
        return TScriptValue(a.toString() + b.toString());
    return arith(a, b, wrapAdd, [](double x, double y) { return x + y; });
}

TScriptValue sub(const TScriptValue &a, const TScriptValue &b)
{
    if (deref(a).isArray() && deref(b).isArray())
        return setOp(SetOp::Difference, deref(a), deref(b));
    return arith(a, b, wrapSub, [](double x, double y) { return x - y; });
}

TScriptValue mul(const TScriptValue &a, const TScriptValue &b)
{
    if (deref(a).isArray() && deref(b).isArray())
        return setOp(SetOp::Intersection, deref(a), deref(b));
    return arith(a, b, wrapMul, [](double x, double y) { return x * y; });
}

TScriptValue divide(const TScriptValue &a, const TScriptValue &b)
{
    const double x = numeric(deref(a)).toDouble(), y = numeric(deref(b)).toDouble();
    if (y == 0)
        throw TScriptValueError(QStringLiteral("EZeroDivide"), QStringLiteral("Floating point division by zero"));
    return TScriptValue(x / y);
}

TScriptValue intDiv(const TScriptValue &a, const TScriptValue &b)
{
    const int64_t x = integerOperand(a), y = integerOperand(b);
    if (y == 0)
        throw TScriptValueError(QStringLiteral("EDivByZero"), QStringLiteral("Division by zero"));
    if (y == -1)
        return TScriptValue(wrapSub(0, x));
    return TScriptValue(x / y);
}

TScriptValue mod(const TScriptValue &a, const TScriptValue &b)
{
    const int64_t x = integerOperand(a), y = integerOperand(b);
    if (y == 0)
        throw TScriptValueError(QStringLiteral("EDivByZero"), QStringLiteral("Division by zero"));
    if (y == -1)
        return TScriptValue(int64_t(0));
    return TScriptValue(x % y);
}

static TScriptValue logical(const TScriptValue &a0, const TScriptValue &b0, int op)
{
    const TScriptValue &a = deref(a0), &b = deref(b0);
    if (a.isBoolean() && b.isBoolean()) {
        const bool x = a.rawBool(), y = b.rawBool();
        return TScriptValue(op == 0 ? (x && y) : op == 1 ? (x || y) : (x != y));
    }
    const int64_t x = integerOperand(a), y = integerOperand(b);
    return TScriptValue(op == 0 ? (x & y) : op == 1 ? (x | y) : (x ^ y));
}

TScriptValue bitAnd(const TScriptValue &a, const TScriptValue &b) { return logical(a, b, 0); }
TScriptValue bitOr(const TScriptValue &a, const TScriptValue &b) { return logical(a, b, 1); }
TScriptValue bitXor(const TScriptValue &a, const TScriptValue &b) { return logical(a, b, 2); }

TScriptValue shl(const TScriptValue &a, const TScriptValue &b)
{
    const int64_t n = integerOperand(b) & 63;
    return TScriptValue(int64_t(uint64_t(integerOperand(a)) << n));
}

TScriptValue shr(const TScriptValue &a, const TScriptValue &b)
{
    const int64_t n = integerOperand(b) & 63;
    return TScriptValue(int64_t(uint64_t(integerOperand(a)) >> n));
}

TScriptValue negate(const TScriptValue &a0)
{
    const TScriptValue a = numeric(deref(a0));
    if (a.isInteger())
        return TScriptValue(wrapSub(0, a.rawInt()));
    return TScriptValue(-a.rawDouble());
}

TScriptValue logicalNot(const TScriptValue &a0)
{
    const TScriptValue &a = deref(a0);
    if (a.isBoolean())
        return TScriptValue(!a.rawBool());
    return TScriptValue(~integerOperand(a));
}

bool equal(const TScriptValue &a0, const TScriptValue &b0)
{
    const TScriptValue &a = deref(a0), &b = deref(b0);
    if (a.isObject() || b.isObject()) {
        auto instance = [](const TScriptValue &v) -> void * {
            if (v.isEmpty())
                return nullptr;
            if (!v.isObject())
                invalidOp();
            return v.rawObject() ? v.rawObject()->instance : nullptr;
        };
        return instance(a) == instance(b);
    }
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    // Arrays compare as the sets they stand for: the same members in any order.
    if (a.type() == TScriptType::Array || b.type() == TScriptType::Array) {
        if (a.type() != b.type())
            return false;
        const std::vector<TScriptValue> &x = a.rawArray()->items, &y = b.rawArray()->items;
        const auto within = [](const std::vector<TScriptValue> &lItems, const std::vector<TScriptValue> &lSet) {
            return std::all_of(lItems.begin(), lItems.end(), [&](const TScriptValue &v) { return setHas(lSet, v); });
        };
        return within(x, y) && within(y, x);
    }
    return compare(a, b) == 0;
}

int compare(const TScriptValue &a0, const TScriptValue &b0)
{
    const TScriptValue &a = deref(a0), &b = deref(b0);
    if (a.isInteger() && b.isInteger())
        return a.rawInt() < b.rawInt() ? -1 : a.rawInt() > b.rawInt();
    if (a.isString() && b.isString())
        return a.rawString().compare(b.rawString());
    if ((a.isString() && b.isEmpty()) || (a.isEmpty() && b.isString()))
        return a.toString().compare(b.toString());
    if (a.isBoolean() && b.isBoolean())
        return int(a.rawBool()) - int(b.rawBool());
    if (a.isEmpty() && b.isEmpty())
        return 0;
    if (a.isObject() || b.isObject() || a.type() == TScriptType::Array || b.type() == TScriptType::Array)
        invalidOp();
    const TScriptValue x = numeric(a), y = numeric(b);
    if (x.isInteger() && y.isInteger())
        return x.rawInt() < y.rawInt() ? -1 : x.rawInt() > y.rawInt();
    const double dx = x.toDouble(), dy = y.toDouble();
    return dx < dy ? -1 : dx > dy;
}

} // namespace ScriptOps
