#include "tests/script/ZulScriptTestHost.h"

#include <QList>

namespace {

struct Counter
{
    QString name;
    int64_t value = 0;
    int64_t mode = 0; // cmUp, cmDown
    QList<int64_t> items;
    TScriptValue onChange; // a script routine called after each Add
    int64_t max = 0;       // a property named like a runtime routine
};

Counter &self(void *p) { return *static_cast<Counter *>(p); }

void checkIndex(const Counter &c, int64_t i)
{
    if (i < 0 || i >= c.items.size())
        throw TScriptValueError(QStringLiteral("EListError"), QStringLiteral("Index out of range: %1").arg(i));
}

// Calls a script routine the host was given; its failure becomes the host call's.
TScriptValue callBack(const TScriptValue &routine, const std::vector<TScriptValue> &args)
{
    TScriptValue result;
    TScriptError error;
    if (TScriptEngine::callReference(routine, args, result, &error) == TScriptCallResult::Failed)
        throw TScriptValueError(error.className.isEmpty() ? QStringLiteral("Exception") : error.className,
                                error.message);
    return result;
}

} // namespace

std::shared_ptr<TScriptLibrary> MakeScriptTestHost()
{
    auto lib = std::make_shared<TScriptLibrary>();
    lib->addEnumeration({QStringLiteral("cmUp"), QStringLiteral("cmDown")});
    lib->addConstant(QStringLiteral("HOST_LIMIT"), TScriptValue(int64_t(100)));

    TScriptClass &base = lib->addClass(QStringLiteral("TBaseCounter"));
    base.property(QStringLiteral("Name"), 0,
                  [](void *p, TScriptArgs &) { return TScriptValue(self(p).name); },
                  [](void *p, TScriptArgs &, const TScriptValue &v) { self(p).name = v.toString(); });
    base.method(QStringLiteral("Describe"), {0, 0}, [](void *p, TScriptArgs &) {
        return TScriptValue(self(p).name + QLatin1Char('=') + QString::number(self(p).value));
    });
    base.destructor([](void *p) { delete static_cast<Counter *>(p); });

    TScriptClass &counter = lib->addClass(QStringLiteral("TCounter"), &base);
    const TScriptClass *cls = &counter;
    auto make = [cls](Counter *c) { return TScriptValue::object(c, cls, true); };
    counter.constructor(QStringLiteral("Create"), {1, 1}, [make](TScriptArgs &a) {
        return make(new Counter{QString(), a[0].toInt(), 0, {}, {}});
    });
    counter.classFunction(QStringLiteral("Make"), {1, 1}, [make](TScriptArgs &a) {
        return make(new Counter{QStringLiteral("made"), a[0].toInt(), 0, {}, {}});
    });
    counter.method(QStringLiteral("Add"), {1, 1}, [cls](void *p, TScriptArgs &a) {
        const int64_t n = a[0].toInt();
        self(p).value += self(p).mode == 0 ? n : -n;
        self(p).items << n;
        if (!self(p).onChange.isEmpty())
            callBack(self(p).onChange, {TScriptValue::object(p, cls), TScriptValue(self(p).value)});
        return TScriptValue();
    });
    counter.event(QStringLiteral("OnChange"), [](void *p, TScriptArgs &) { return self(p).onChange; },
                  [](void *p, TScriptArgs &, const TScriptValue &v) { self(p).onChange = v; });
    // Calls the routine given for each item; a routine that answers True stops it.
    counter.method(QStringLiteral("ForEach"), {1, 1}, [](void *p, TScriptArgs &a) {
        if (!ScriptIsRoutineReference(a[0]))
            throw TScriptValueError(QStringLiteral("Exception"), QStringLiteral("Routine expected"));
        for (int64_t item : self(p).items)
            if (callBack(a[0], {TScriptValue(item)}).toBool())
                break;
        return TScriptValue();
    });
    counter.method(QStringLiteral("Reset"), {0, 0}, [](void *p, TScriptArgs &) {
        self(p).value = 0;
        self(p).items.clear();
        return TScriptValue();
    });
    counter.method(QStringLiteral("Clone"), {0, 0}, [make](void *p, TScriptArgs &) { return make(new Counter(self(p))); });
    counter.property(QStringLiteral("Value"), 0,
                     [](void *p, TScriptArgs &) { return TScriptValue(self(p).value); },
                     [](void *p, TScriptArgs &, const TScriptValue &v) { self(p).value = v.toInt(); });
    counter.property(QStringLiteral("Mode"), 0,
                     [](void *p, TScriptArgs &) { return TScriptValue(self(p).mode); },
                     [](void *p, TScriptArgs &, const TScriptValue &v) { self(p).mode = v.toInt(); });
    counter.property(QStringLiteral("Max"), 0,
                     [](void *p, TScriptArgs &) { return TScriptValue(self(p).max); },
                     [](void *p, TScriptArgs &, const TScriptValue &v) { self(p).max = v.toInt(); });
    // The counter itself, read-only: an object with a default property behind a property.
    counter.property(QStringLiteral("List"), 0, [cls](void *p, TScriptArgs &) { return TScriptValue::object(p, cls); });
    counter.property(QStringLiteral("Count"), 0,
                     [](void *p, TScriptArgs &) { return TScriptValue(int64_t(self(p).items.size())); });
    counter.property(
        QStringLiteral("Items"), 1,
        [](void *p, TScriptArgs &a) {
            const int64_t i = a[0].toInt();
            checkIndex(self(p), i);
            return TScriptValue(self(p).items[i]);
        },
        [](void *p, TScriptArgs &a, const TScriptValue &v) {
            const int64_t i = a[0].toInt();
            checkIndex(self(p), i);
            self(p).items[i] = v.toInt();
        },
        true);

    // A host record and functions that take and give it.
    const TScriptHostRecord &point = lib->addRecord(QStringLiteral("THostPoint"), {QStringLiteral("X"), QStringLiteral("Y")});
    lib->addFunction(QStringLiteral("HostPoint"), {2, 2}, [&point](TScriptArgs &a) { return point.make({a[0], a[1]}); });
    lib->addFunction(QStringLiteral("HostPointText"), {1, 1}, [&point](TScriptArgs &a) {
        const QString x = point.field(a[0], QStringLiteral("x")).toString();
        return TScriptValue(x + QLatin1Char(',') + point.field(a[0], QStringLiteral("Y")).toString());
    });

    lib->setObject(QStringLiteral("HostCounter"), make(new Counter{QString(), 100, 0, {}, {}}));
    lib->addFunction(QStringLiteral("HostTwice"), {1, 1}, [](TScriptArgs &a) {
        if (a[0].isDouble())
            return TScriptValue(a[0].rawDouble() * 2);
        return TScriptValue(a[0].toInt() * 2);
    });
    return lib;
}
