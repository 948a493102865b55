// The host-binding tables: how a program offers its classes, functions, constants
// and objects to scripts. A TScriptLibrary holds the tables; the engine resolves a
// script's names against the libraries it was given before the script runs.
#pragma once

#include "script/ZulScriptValue.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TScriptContext;
struct TScriptTypeInfo;

// The arguments of a host call. A var parameter's argument refers to the caller's
// variable: reading and writing it through operator[] reaches the variable. The texts
// handed over count toward the next poll as their length, so a host routine that walks a
// long text is checked as often as one that makes one.
class TScriptArgs
{
public:
    TScriptArgs(TScriptValue *values, int count, TScriptContext &context)
        : fValues(values), fCount(count), fContext(context)
    {
        chargeTexts();
    }

    int count() const { return fCount; }
    TScriptValue &operator[](int i) const
    {
        TScriptValue &v = fValues[i];
        return v.isRef() ? *v.rawRef() : v;
    }
    TScriptContext &context() const { return fContext; }

private:
    void chargeTexts() const;

    TScriptValue *fValues;
    int fCount;
    TScriptContext &fContext;
};

using TScriptNativeFunction = std::function<TScriptValue(TScriptArgs &)>;
using TScriptNativeMethod = std::function<TScriptValue(void *self, TScriptArgs &)>;
using TScriptNativeSetter = std::function<void(void *self, TScriptArgs &index, const TScriptValue &value)>;

// A routine's shape: how many arguments it takes and which are var parameters
// (bit i set: argument i must be a variable and is passed by reference).
struct TScriptSignature
{
    int minArgs = 0;
    int maxArgs = 0; // -1: any number
    uint32_t varMask = 0;
};

struct TScriptFunction
{
    QString name;
    TScriptSignature signature;
    TScriptNativeFunction fn;
};

struct TScriptMethod
{
    QString name;
    TScriptSignature signature;
    TScriptNativeMethod fn;
};

// A property; index arguments (indexCount of them) come first in the args of both
// the getter and the setter. A property without a setter is read-only.
struct TScriptProperty
{
    QString name;
    int indexCount = 0;
    TScriptNativeMethod get;
    TScriptNativeSetter set;
};

// One member found by name on a class (its own or inherited).
struct TScriptMember
{
    enum class Kind : uint8_t { None, Method, Property, ClassFunction, Constructor, Free };
    Kind kind = Kind::None;
    const TScriptMethod *method = nullptr;     // Method
    const TScriptProperty *property = nullptr; // Property
    const TScriptFunction *function = nullptr; // ClassFunction, Constructor
};

// A host class: name, parent, and its members. Class functions and constructors
// are called on the class name or on an instance; a constructor answers the new
// object value (owned by the script unless the host says otherwise). Free calls the
// class's destroy routine (the nearest one up the parents) and marks the handle freed.
class TScriptClass
{
public:
    TScriptClass(QString name, const TScriptClass *parent);

    const QString &name() const { return fName; }
    const TScriptClass *parent() const { return fParent; }
    bool inheritsFrom(const TScriptClass *other) const;

    TScriptClass &method(const QString &name, TScriptSignature sig, TScriptNativeMethod fn);
    TScriptClass &property(const QString &name, int indexCount, TScriptNativeMethod get,
                           TScriptNativeSetter set = {}, bool isDefault = false);
    TScriptClass &classFunction(const QString &name, TScriptSignature sig, TScriptNativeFunction fn);
    TScriptClass &constructor(const QString &name, TScriptSignature sig, TScriptNativeFunction fn);
    TScriptClass &destructor(std::function<void(void *)> destroy);
    // An event: a property holding a script routine reference (@Routine) or nil, which
    // the host calls back through TScriptEngine::callReference. Setting any other
    // value is a run error.
    TScriptClass &event(const QString &name, TScriptNativeMethod get, TScriptNativeSetter set);

    // The member of the lower-case name, own first, then the parents'; Kind::None when absent.
    TScriptMember find(const QString &lowerName) const;
    // The default (indexed) property, own or inherited; null when none.
    const TScriptProperty *defaultProperty() const;
    void destroy(void *instance) const;

private:
    QString fName;
    const TScriptClass *fParent;
    std::vector<std::unique_ptr<TScriptMethod>> fMethods;
    std::vector<std::unique_ptr<TScriptProperty>> fProperties;
    std::vector<std::unique_ptr<TScriptFunction>> fFunctions;
    QHash<QString, TScriptMember> fMembers;
    const TScriptProperty *fDefault = nullptr;
    std::function<void(void *)> fDestroy;
};

// The class of the values @Routine gives, and whether a value is one of them. Their
// instances are TScriptRoutineHandles, destroyed with the last value.
struct TScriptRoutineHandle
{
    virtual ~TScriptRoutineHandle() = default;
};
const TScriptClass *ScriptRoutineReferenceClass();
bool ScriptIsRoutineReference(const TScriptValue &value);

// A record type the host offers: scripts declare variables of it (var p: TPoint),
// read and write its fields, and pass its values to and from host functions. A type
// of the same name and fields is one type, whichever library registers it.
class TScriptHostRecord
{
public:
    TScriptHostRecord(int id, QString name, QStringList fields);

    int id() const { return fId; }
    const QString &name() const { return fName; }
    const QStringList &fields() const { return fFields; }
    // The field's number, the name case-insensitive; -1 when there is none.
    int fieldIndex(const QString &name) const { return fIndex.value(name.toLower(), -1); }
    // A value of the type with the fields in order; fields not given are unassigned.
    TScriptValue make(std::vector<TScriptValue> values = {}) const;
    bool holds(const TScriptValue &value) const;
    // A field of a value of the type; throws TScriptValueError for any other value.
    TScriptValue field(const TScriptValue &record, const QString &name) const;

private:
    int fId;
    QString fName;
    QStringList fFields;
    QHash<QString, int> fIndex;
};

// The host record type of a record value's type number; null for a script's own record.
const TScriptHostRecord *ScriptHostRecord(int id);

// The field table of a record type, a script's own or a host's: what the evaluator reads a
// record value's fields by.
struct TScriptRecordType
{
    QString name;
    QStringList fields;                    // as written
    QHash<QString, int> index;             // lower-case name -> field number
    std::vector<const TScriptTypeInfo *> types;
};

// The host record type's field table, for the number a TScriptHostRecord has.
const TScriptRecordType *ScriptHostRecordType(int id);

// The text of a unit by its name as written after `uses`; nothing when there is no such unit.
using TScriptUnitResolver = std::function<std::optional<QString>(const QString &unitName)>;

// A set of named host entries. Names are case-insensitive; a later entry of the
// same name replaces an earlier one. Global objects live in slots the engine reads
// at run time, so the host may change them between runs (setObject).
class TScriptLibrary
{
public:
    TScriptClass &addClass(const QString &name, const TScriptClass *parent = nullptr);
    void addFunction(const QString &name, TScriptSignature sig, TScriptNativeFunction fn);
    void addConstant(const QString &name, const TScriptValue &value);
    void setObject(const QString &name, const TScriptValue &value);
    // A global variable of the host's: a slot as an object's, which scripts may also write
    // (FormatSettings := ..., FormatSettings.DecimalSeparator := ...).
    void addVariable(const QString &name, const TScriptValue &value);
    bool isVariable(const QString &lowerName) const { return fVariables.contains(lowerName); }
    // An enumeration: each name a constant of its ordinal, 0 up.
    void addEnumeration(const QStringList &names);
    const TScriptHostRecord &addRecord(const QString &name, const QStringList &fields);

    const TScriptClass *findClass(const QString &lowerName) const;
    const TScriptFunction *findFunction(const QString &lowerName) const;
    const TScriptValue *findConstant(const QString &lowerName) const;
    const TScriptHostRecord *findRecord(const QString &lowerName) const;
    // The slot of a global object; it lives as long as the library.
    TScriptValue *findObject(const QString &lowerName) const;

private:
    QHash<QString, std::shared_ptr<TScriptClass>> fClasses;
    QHash<QString, std::shared_ptr<TScriptFunction>> fFunctions;
    QHash<QString, TScriptValue> fConstants;
    QHash<QString, std::shared_ptr<TScriptValue>> fObjects;
    QSet<QString> fVariables;
    QHash<QString, const TScriptHostRecord *> fRecords;
};
