// TScriptValue: the dynamic value of the script language in 16 bytes: nothing,
// null, Boolean, 64-bit integer, double, string, object reference or variant array.
// Strings, objects and arrays are shared boxes counted by reference; an array is
// copied when written while shared, so assignment keeps Pascal's value meaning.
// A value belongs to one thread; the boxes are not guarded.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <vector>

class TScriptClass;
class TScriptValue;

enum class TScriptType : uint8_t
{
    Unassigned, Null, Boolean, Integer, Double, String, Object, Array,
    Ref // a var parameter's slot: points at the caller's value
};

// The kinds of ordinal values: integers (enumerations among them), Booleans and characters.
enum class TScriptOrdinal : uint8_t { Integer, Boolean, Char };

struct TScriptBox
{
    int refs = 1;
};

// What the strings and arrays made by one engine's runs hold, in bytes. A box made while
// the engine runs is counted on it until the box is freed, wherever that happens, so the
// account lives as long as the engine or the last of its boxes.
struct TScriptMemory
{
    qsizetype held = 0;
    int refs = 1;
};

// A box whose size is counted on the engine that made it (none when made outside a run).
struct TScriptCountedBox : TScriptBox
{
    TScriptMemory *memory = nullptr;
    qsizetype counted = 0;
};

struct TScriptStringBox : TScriptCountedBox
{
    QString text;
};

// A host object seen by scripts. The handle learns that its object is gone either
// from Qt (a QObject guarded here) or from whoever frees it (Invalidate); an object
// a script constructed is owned by its handles and destroyed with the last one.
struct TScriptObjectBox : TScriptBox
{
    void *instance = nullptr;
    const TScriptClass *cls = nullptr;
    QPointer<QObject> guard;
    bool guarded = false;
    bool freed = false;
    bool owned = false;

    bool alive() const { return instance && !freed && (!guarded || guard); }
    // Destroys an owned object through its class and marks the handle freed (defined beside
    // the class, which knows how).
    void destroy();
};

struct TScriptArrayBox : TScriptCountedBox
{
    std::vector<TScriptValue> items;
    int64_t low = 0;
    int record = -1; // a record type's number for record values; -1 for a variant array
    TScriptOrdinal index = TScriptOrdinal::Integer; // what indexes it: a[True], a['b'] for a static array
};

// The script run in progress on a thread as values see it: the account the strings and
// arrays made meanwhile are counted on, the steps their bytes cost, and the bound on a text.
// The engine's context is the one kind of run; it names itself the running one for the length
// of a run.
class TScriptRunBudget
{
public:
    // The innermost run on the calling thread; null outside runs.
    static TScriptRunBudget *running();

    // What the run's strings and arrays hold.
    virtual TScriptMemory *memory() const = 0;
    // lBytes of new string or array memory bring the run's next poll nearer.
    virtual void chargeWork(qsizetype lBytes) = 0;
    // Throws the run's abort when a text of the length would pass its bounds, the memory
    // bound included.
    virtual void checkStringLength(qsizetype length) const = 0;
    // lHead followed by lTail, a long text made in parts between polls.
    virtual QString joined(QStringView lHead, QStringView lTail) = 0;

protected:
    ~TScriptRunBudget() = default;
    // Makes lRun the running one on the calling thread (null: none); answers the one before.
    static TScriptRunBudget *setRunning(TScriptRunBudget *lRun);
};

class TScriptValue
{
public:
    TScriptValue() noexcept : fType(TScriptType::Unassigned) { fInt = 0; }
    TScriptValue(bool b) noexcept : fType(TScriptType::Boolean) { fInt = 0; fBool = b; }
    TScriptValue(int v) noexcept : fType(TScriptType::Integer) { fInt = v; }
    TScriptValue(int64_t v) noexcept : fType(TScriptType::Integer) { fInt = v; }
    TScriptValue(double v) noexcept : fType(TScriptType::Double) { fDouble = v; }
    TScriptValue(const QString &s);
    TScriptValue(QString &&s);
    TScriptValue(const char *s) : TScriptValue(QString::fromUtf8(s)) {}
    TScriptValue(const TScriptValue &o) noexcept : fType(o.fType) { fInt = o.fInt; retain(); }
    TScriptValue(TScriptValue &&o) noexcept : fType(o.fType) { fInt = o.fInt; o.fType = TScriptType::Unassigned; }
    ~TScriptValue() { release(); }

    TScriptValue &operator=(const TScriptValue &o) noexcept
    {
        if (this != &o) { o.retain(); release(); fType = o.fType; fInt = o.fInt; }
        return *this;
    }
    TScriptValue &operator=(TScriptValue &&o) noexcept
    {
        if (this != &o) { release(); fType = o.fType; fInt = o.fInt; o.fType = TScriptType::Unassigned; }
        return *this;
    }

    static TScriptValue null() { TScriptValue v; v.fType = TScriptType::Null; return v; }
    // An object value for a host object; owned objects are destroyed with their last handle.
    static TScriptValue object(void *instance, const TScriptClass *cls, bool owned = false);
    static TScriptValue qobject(QObject *instance, const TScriptClass *cls, bool owned = false);
    static TScriptValue nil();
    static TScriptValue fromBox(TScriptObjectBox *box); // takes one reference
    static TScriptValue array(int64_t low, int64_t high);
    static TScriptValue array(std::vector<TScriptValue> items, int64_t low = 0);
    static TScriptValue ref(TScriptValue *target) { TScriptValue v; v.fType = TScriptType::Ref; v.fRef = target; return v; }

    TScriptType type() const { return fType; }
    bool isUnassigned() const { return fType == TScriptType::Unassigned; }
    bool isNull() const { return fType == TScriptType::Null; }
    bool isEmpty() const { return fType <= TScriptType::Null; }
    bool isBoolean() const { return fType == TScriptType::Boolean; }
    bool isInteger() const { return fType == TScriptType::Integer; }
    bool isDouble() const { return fType == TScriptType::Double; }
    bool isNumber() const { return fType == TScriptType::Integer || fType == TScriptType::Double; }
    bool isString() const { return fType == TScriptType::String; }
    bool isObject() const { return fType == TScriptType::Object; }
    bool isArray() const { return fType == TScriptType::Array && fArray->record < 0; }
    bool isRecord() const { return fType == TScriptType::Array && fArray->record >= 0; }
    bool isRef() const { return fType == TScriptType::Ref; }

    // Raw access; valid only for the matching type.
    bool rawBool() const { return fBool; }
    int64_t rawInt() const { return fInt; }
    double rawDouble() const { return fDouble; }
    const QString &rawString() const { return fString->text; }
    TScriptObjectBox *rawObject() const { return fObject; }
    TScriptArrayBox *rawArray() const { return fArray; }
    TScriptValue *rawRef() const { return fRef; }
    void setRawInt(int64_t v) { fInt = v; }

    // Conversions with Delphi variant meaning; throw TScriptValueError when the value
    // cannot be read as the type asked for.
    bool toBool() const;
    int64_t toInt() const;
    double toDouble() const;
    QString toString() const;
    // The object handle; throws for a freed object, nil for a nil value.
    TScriptObjectBox *toObject() const;

    // A string this value alone holds, for appending in place; the value becomes a string.
    QString &uniqueString();
    // The items of an array or record this value alone holds (copied first when shared).
    TScriptArrayBox &uniqueArray();
    // Counts the present size of a string or array changed in place (after uniqueString or
    // uniqueArray) on the engine that made it.
    void recount();

    // Name of the type as Delphi's variant errors write it.
    QString typeName() const;

private:
    void retain() const noexcept
    {
        if (fType >= TScriptType::String && fType <= TScriptType::Array && fBox)
            ++fBox->refs;
    }
    void release() noexcept
    {
        if (fType >= TScriptType::String && fType <= TScriptType::Array && fBox && --fBox->refs == 0)
            freeBox();
    }
    void freeBox() noexcept;

    TScriptType fType;
    union {
        bool fBool;
        int64_t fInt;
        double fDouble;
        TScriptBox *fBox;
        TScriptStringBox *fString;
        TScriptObjectBox *fObject;
        TScriptArrayBox *fArray;
        TScriptValue *fRef;
    };
};

static_assert(sizeof(TScriptValue) == 16);

// A value that cannot be used as asked; the evaluator turns it into a script error
// of the given exception class at the statement that failed.
class TScriptValueError
{
public:
    TScriptValueError(QString className, QString message)
        : fClassName(std::move(className)), fMessage(std::move(message)) {}
    const QString &className() const { return fClassName; }
    const QString &message() const { return fMessage; }

private:
    QString fClassName;
    QString fMessage;
};

// Operators with Delphi variant meaning. Integer arithmetic wraps; "/" always gives a
// double; "+" joins two strings and otherwise reads a string as a number; "div" and
// "mod" need integers (mod takes the dividend's sign); and/or/xor/not are logical on
// Booleans and bitwise on integers. Throw TScriptValueError on a bad operand.
namespace ScriptOps {
TScriptValue add(const TScriptValue &a, const TScriptValue &b);
TScriptValue sub(const TScriptValue &a, const TScriptValue &b);
TScriptValue mul(const TScriptValue &a, const TScriptValue &b);
TScriptValue divide(const TScriptValue &a, const TScriptValue &b);
TScriptValue intDiv(const TScriptValue &a, const TScriptValue &b);
TScriptValue mod(const TScriptValue &a, const TScriptValue &b);
TScriptValue bitAnd(const TScriptValue &a, const TScriptValue &b);
TScriptValue bitOr(const TScriptValue &a, const TScriptValue &b);
TScriptValue bitXor(const TScriptValue &a, const TScriptValue &b);
TScriptValue shl(const TScriptValue &a, const TScriptValue &b);
TScriptValue shr(const TScriptValue &a, const TScriptValue &b);
TScriptValue negate(const TScriptValue &a);
TScriptValue logicalNot(const TScriptValue &a);
bool equal(const TScriptValue &a, const TScriptValue &b);
// <0, 0, >0; throws for values with no order (objects, arrays).
int compare(const TScriptValue &a, const TScriptValue &b);
} // namespace ScriptOps

// The ordinal of an ordinal value: 0 and 1 for False and True, a character's code,
// the integer of anything else.
int64_t ScriptOrdinalOf(const TScriptValue &v);
// The value of the kind whose ordinal is given.
TScriptValue ScriptOrdinalValue(TScriptOrdinal kind, int64_t ordinal);

// Delphi's FloatToStr: up to 15 significant digits, "." as the decimal separator,
// the exponent form ("1E20", "1.5E-5") for large and tiny numbers.
QString ScriptFloatToStr(double v);
// Reads a whole integer text (decimal, or hexadecimal after "$" or "0x"), blanks
// before it allowed; false when the text is no integer (trailing blanks included).
bool ScriptTryStrToInt(const QString &text, int64_t &out);
// Reads a number with "." as the decimal separator; false when the text is none.
bool ScriptTryStrToFloat(const QString &text, double &out);
