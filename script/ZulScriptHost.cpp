#include "script/ZulScriptHost.h"

#include "script/ZulScriptContext.h"

#include <array>
#include <atomic>
#include <deque>
#include <mutex>

#include <QStringList>

void TScriptArgs::chargeTexts() const
{
    for (int i = 0; i < fCount; ++i) {
        const TScriptValue &v = (*this)[i];
        if (v.isString())
            fContext.chargeWork(v.rawString().size() * qsizetype(sizeof(QChar)));
    }
}

TScriptClass::TScriptClass(QString name, const TScriptClass *parent)
    : fName(std::move(name)), fParent(parent)
{
}

bool TScriptClass::inheritsFrom(const TScriptClass *other) const
{
    for (const TScriptClass *c = this; c; c = c->fParent)
        if (c == other)
            return true;
    return false;
}

TScriptClass &TScriptClass::method(const QString &name, TScriptSignature sig, TScriptNativeMethod fn)
{
    fMethods.push_back(std::make_unique<TScriptMethod>(TScriptMethod{name, sig, std::move(fn)}));
    TScriptMember m;
    m.kind = TScriptMember::Kind::Method;
    m.method = fMethods.back().get();
    fMembers.insert(name.toLower(), m);
    return *this;
}

TScriptClass &TScriptClass::property(const QString &name, int indexCount, TScriptNativeMethod get,
                                     TScriptNativeSetter set, bool isDefault)
{
    fProperties.push_back(std::make_unique<TScriptProperty>(
        TScriptProperty{name, indexCount, std::move(get), std::move(set)}));
    TScriptMember m;
    m.kind = TScriptMember::Kind::Property;
    m.property = fProperties.back().get();
    fMembers.insert(name.toLower(), m);
    if (isDefault)
        fDefault = m.property;
    return *this;
}

TScriptClass &TScriptClass::classFunction(const QString &name, TScriptSignature sig, TScriptNativeFunction fn)
{
    fFunctions.push_back(std::make_unique<TScriptFunction>(TScriptFunction{name, sig, std::move(fn)}));
    TScriptMember m;
    m.kind = TScriptMember::Kind::ClassFunction;
    m.function = fFunctions.back().get();
    fMembers.insert(name.toLower(), m);
    return *this;
}

TScriptClass &TScriptClass::constructor(const QString &name, TScriptSignature sig, TScriptNativeFunction fn)
{
    classFunction(name, sig, std::move(fn));
    fMembers[name.toLower()].kind = TScriptMember::Kind::Constructor;
    return *this;
}

TScriptClass &TScriptClass::destructor(std::function<void(void *)> destroy)
{
    fDestroy = std::move(destroy);
    return *this;
}

TScriptClass &TScriptClass::event(const QString &name, TScriptNativeMethod get, TScriptNativeSetter set)
{
    return property(name, 0, std::move(get),
                    [set = std::move(set)](void *self, TScriptArgs &index, const TScriptValue &value) {
                        const bool nil = value.isEmpty() || (value.isObject() && !value.rawObject());
                        if (!nil && !ScriptIsRoutineReference(value))
                            throw TScriptValueError(QStringLiteral("Exception"),
                                                    QStringLiteral("Routine expected for event, not %1")
                                                        .arg(value.typeName()));
                        set(self, index, nil ? TScriptValue() : value);
                    });
}

const TScriptClass *ScriptRoutineReferenceClass()
{
    static const TScriptClass cls = [] {
        TScriptClass c(QStringLiteral("TRoutineReference"), nullptr);
        c.destructor([](void *p) { delete static_cast<TScriptRoutineHandle *>(p); });
        return c;
    }();
    return &cls;
}

bool ScriptIsRoutineReference(const TScriptValue &value)
{
    return value.isObject() && value.rawObject() && value.rawObject()->cls == ScriptRoutineReferenceClass()
           && value.rawObject()->alive();
}

TScriptMember TScriptClass::find(const QString &lowerName) const
{
    for (const TScriptClass *c = this; c; c = c->fParent) {
        auto it = c->fMembers.constFind(lowerName);
        if (it != c->fMembers.constEnd())
            return *it;
    }
    if (lowerName == QLatin1String("free")) {
        TScriptMember m;
        m.kind = TScriptMember::Kind::Free;
        return m;
    }
    return {};
}

const TScriptProperty *TScriptClass::defaultProperty() const
{
    for (const TScriptClass *c = this; c; c = c->fParent)
        if (c->fDefault)
            return c->fDefault;
    return nullptr;
}

void TScriptClass::destroy(void *instance) const
{
    for (const TScriptClass *c = this; c; c = c->fParent)
        if (c->fDestroy) {
            c->fDestroy(instance);
            return;
        }
}

TScriptClass &TScriptLibrary::addClass(const QString &name, const TScriptClass *parent)
{
    auto cls = std::make_shared<TScriptClass>(name, parent);
    fClasses.insert(name.toLower(), cls);
    return *cls;
}

void TScriptLibrary::addFunction(const QString &name, TScriptSignature sig, TScriptNativeFunction fn)
{
    fFunctions.insert(name.toLower(), std::make_shared<TScriptFunction>(TScriptFunction{name, sig, std::move(fn)}));
}

void TScriptLibrary::addConstant(const QString &name, const TScriptValue &value)
{
    fConstants.insert(name.toLower(), value);
}

void TScriptLibrary::setObject(const QString &name, const TScriptValue &value)
{
    auto &slot = fObjects[name.toLower()];
    if (!slot)
        slot = std::make_shared<TScriptValue>();
    *slot = value;
}

void TScriptLibrary::addVariable(const QString &name, const TScriptValue &value)
{
    setObject(name, value);
    fVariables.insert(name.toLower());
}

void TScriptLibrary::addEnumeration(const QStringList &names)
{
    for (int i = 0; i < names.size(); ++i)
        addConstant(names[i], TScriptValue(int64_t(i)));
}

const TScriptClass *TScriptLibrary::findClass(const QString &lowerName) const
{
    auto it = fClasses.constFind(lowerName);
    return it == fClasses.constEnd() ? nullptr : it->get();
}

const TScriptFunction *TScriptLibrary::findFunction(const QString &lowerName) const
{
    auto it = fFunctions.constFind(lowerName);
    return it == fFunctions.constEnd() ? nullptr : it->get();
}

void TScriptObjectBox::destroy()
{
    if (owned && alive())
        cls->destroy(instance);
    freed = true;
}

const TScriptValue *TScriptLibrary::findConstant(const QString &lowerName) const
{
    auto it = fConstants.constFind(lowerName);
    return it == fConstants.constEnd() ? nullptr : &*it;
}

TScriptValue *TScriptLibrary::findObject(const QString &lowerName) const
{
    auto it = fObjects.constFind(lowerName);
    return it == fObjects.constEnd() ? nullptr : it->get();
}

// ---- host records

namespace {

// Host record types are process-wide and never freed, so a record value's type number
// stays good in any program; registering the same type again finds the first one.
constexpr int kHostRecordBase = 1 << 24;
constexpr int kHostRecordMax = 4096;

struct HostRecordEntry
{
    TScriptHostRecord record;
    TScriptRecordType table;
};

struct HostRecordRegistry
{
    std::mutex lock;
    std::deque<HostRecordEntry> entries;
    std::array<std::atomic<const HostRecordEntry *>, kHostRecordMax> byNumber{};

    const HostRecordEntry *entry(int id) const
    {
        const int n = id - kHostRecordBase;
        return n >= 0 && n < kHostRecordMax ? byNumber[size_t(n)].load(std::memory_order_acquire) : nullptr;
    }

    const TScriptHostRecord &add(const QString &name, const QStringList &fields)
    {
        std::lock_guard<std::mutex> guard(lock);
        for (const HostRecordEntry &e : entries)
            if (e.record.name().compare(name, Qt::CaseInsensitive) == 0 && e.record.fields() == fields)
                return e.record;
        if (entries.size() >= size_t(kHostRecordMax))
            throw std::length_error("too many host record types");
        const int id = kHostRecordBase + int(entries.size());
        TScriptRecordType table;
        table.name = name;
        table.fields = fields;
        for (int i = 0; i < fields.size(); ++i)
            table.index.insert(fields[i].toLower(), i);
        table.types.assign(size_t(fields.size()), nullptr);
        entries.push_back({TScriptHostRecord(id, name, fields), std::move(table)});
        byNumber[size_t(id - kHostRecordBase)].store(&entries.back(), std::memory_order_release);
        return entries.back().record;
    }
};

HostRecordRegistry &hostRecords()
{
    static HostRecordRegistry registry;
    return registry;
}

} // namespace

TScriptHostRecord::TScriptHostRecord(int id, QString name, QStringList fields)
    : fId(id), fName(std::move(name)), fFields(std::move(fields))
{
    for (int i = 0; i < fFields.size(); ++i)
        fIndex.insert(fFields[i].toLower(), i);
}

TScriptValue TScriptHostRecord::make(std::vector<TScriptValue> values) const
{
    values.resize(size_t(fFields.size()));
    TScriptValue v = TScriptValue::array(std::move(values));
    v.rawArray()->record = fId;
    return v;
}

bool TScriptHostRecord::holds(const TScriptValue &value) const
{
    return value.isRecord() && value.rawArray()->record == fId;
}

TScriptValue TScriptHostRecord::field(const TScriptValue &record, const QString &name) const
{
    const int i = fieldIndex(name);
    if (!holds(record) || i < 0)
        throw TScriptValueError(QStringLiteral("Exception"),
                                QStringLiteral("Record %1 with a field '%2' expected").arg(fName, name));
    return record.rawArray()->items[size_t(i)];
}

const TScriptHostRecord *ScriptHostRecord(int id)
{
    const HostRecordEntry *e = hostRecords().entry(id);
    return e ? &e->record : nullptr;
}

const TScriptRecordType *ScriptHostRecordType(int id)
{
    const HostRecordEntry *e = hostRecords().entry(id);
    return e ? &e->table : nullptr;
}

const TScriptHostRecord &TScriptLibrary::addRecord(const QString &name, const QStringList &fields)
{
    const TScriptHostRecord &record = hostRecords().add(name, fields);
    fRecords.insert(name.toLower(), &record);
    return record;
}

const TScriptHostRecord *TScriptLibrary::findRecord(const QString &lowerName) const
{
    return fRecords.value(lowerName, nullptr);
}
