// TList of the classes library: a list of any values a script keeps (objects, or numbers cast
// to pointers), with Delphi's members and errors; Sort orders it by a routine of the script.
#include "framework/script/ZulPascalSurfaceAreas.h"

#include "framework/script/ZulPascalBind.h"
#include "script/ZulScriptEngine.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace {

struct TZulScriptList
{
    std::vector<TScriptValue> Items;
    int64_t Capacity = 0;
};

TZulScriptList &list(void *p)
{
    return *static_cast<TZulScriptList *>(p);
}

[[noreturn]] void listError(const char *lText, int64_t lValue)
{
    throw TScriptValueError(QStringLiteral("EListError"), QString::fromLatin1(lText).arg(lValue));
}

void checkIndex(const TZulScriptList &l, int64_t i)
{
    if (i < 0 || i >= int64_t(l.Items.size()))
        listError("List index out of bounds (%1)", i);
}

void insert(TZulScriptList &l, int64_t i, const TScriptValue &lItem)
{
    if (i < 0 || i > int64_t(l.Items.size()))
        listError("List index out of bounds (%1)", i);
    l.Items.insert(l.Items.begin() + i, lItem);
}

int64_t indexOf(const TZulScriptList &l, const TScriptValue &lItem)
{
    for (size_t i = 0; i < l.Items.size(); ++i)
        if (ZulScriptSameItem(l.Items[i], lItem))
            return int64_t(i);
    return -1;
}

// The comparison a script routine answers for two items; its failure ends the sort.
int compareBy(const TScriptValue &lCompare, const TScriptValue &l, const TScriptValue &r)
{
    TScriptValue result;
    TScriptError error;
    switch (TScriptEngine::callReference(lCompare, {l, r}, result, &error)) {
    case TScriptCallResult::Done: return int(result.toInt());
    case TScriptCallResult::NotFound:
        throw TScriptValueError(QStringLiteral("Exception"), QStringLiteral("Routine expected for Sort"));
    case TScriptCallResult::Failed: break;
    }
    throw TScriptValueError(error.className.isEmpty() ? QStringLiteral("Exception") : error.className, error.message);
}

void addChanges(TScriptClass &c)
{
    c.method(QStringLiteral("Add"), {1, 1}, [](void *p, TScriptArgs &a) {
        list(p).Items.push_back(a[0]);
        return TScriptValue(int64_t(list(p).Items.size() - 1));
    });
    c.method(QStringLiteral("Insert"), {2, 2}, [](void *p, TScriptArgs &a) {
        insert(list(p), a[0].toInt(), a[1]);
        return TScriptValue();
    });
    c.method(QStringLiteral("Delete"), {1, 1}, [](void *p, TScriptArgs &a) {
        checkIndex(list(p), a[0].toInt());
        list(p).Items.erase(list(p).Items.begin() + a[0].toInt());
        return TScriptValue();
    });
    c.method(QStringLiteral("Remove"), {1, 1}, [](void *p, TScriptArgs &a) {
        const int64_t i = indexOf(list(p), a[0]);
        if (i >= 0)
            list(p).Items.erase(list(p).Items.begin() + i);
        return TScriptValue(i);
    });
    c.method(QStringLiteral("Extract"), {1, 1}, [](void *p, TScriptArgs &a) {
        const int64_t i = indexOf(list(p), a[0]);
        if (i < 0)
            return TScriptValue::nil();
        TScriptValue item = list(p).Items[size_t(i)];
        list(p).Items.erase(list(p).Items.begin() + i);
        return item;
    });
    c.method(QStringLiteral("Clear"), {0, 0}, [](void *p, TScriptArgs &) {
        list(p).Items.clear();
        list(p).Capacity = 0;
        return TScriptValue();
    });
    c.method(QStringLiteral("Exchange"), {2, 2}, [](void *p, TScriptArgs &a) {
        checkIndex(list(p), a[0].toInt());
        checkIndex(list(p), a[1].toInt());
        std::swap(list(p).Items[size_t(a[0].toInt())], list(p).Items[size_t(a[1].toInt())]);
        return TScriptValue();
    });
    c.method(QStringLiteral("Move"), {2, 2}, [](void *p, TScriptArgs &a) {
        TZulScriptList &l = list(p);
        checkIndex(l, a[0].toInt());
        checkIndex(l, a[1].toInt());
        const TScriptValue item = l.Items[size_t(a[0].toInt())];
        l.Items.erase(l.Items.begin() + a[0].toInt());
        l.Items.insert(l.Items.begin() + a[1].toInt(), item);
        return TScriptValue();
    });
    // Drops the nil items.
    c.method(QStringLiteral("Pack"), {0, 0}, [](void *p, TScriptArgs &) {
        std::erase_if(list(p).Items, [](const TScriptValue &v) { return ZulScriptSameItem(v, TScriptValue::nil()); });
        return TScriptValue();
    });
    // Sorts by a routine of the script (function Compare(Item1, Item2: Pointer): Integer); the
    // list stays as it was when the routine fails.
    c.method(QStringLiteral("Sort"), {1, 1}, [](void *p, TScriptArgs &a) {
        TZulScriptList &l = list(p);
        const TScriptValue compare = a[0];
        std::vector<TScriptValue> sorted = l.Items;
        std::stable_sort(sorted.begin(), sorted.end(), [&compare](const TScriptValue &x, const TScriptValue &y) {
            return compareBy(compare, x, y) < 0;
        });
        l.Items = std::move(sorted);
        return TScriptValue();
    });
}

void addReads(TScriptClass &c)
{
    c.method(QStringLiteral("IndexOf"), {1, 1}, [](void *p, TScriptArgs &a) { return TScriptValue(indexOf(list(p), a[0])); });
    c.method(QStringLiteral("First"), {0, 0}, [](void *p, TScriptArgs &) {
        checkIndex(list(p), 0);
        return list(p).Items.front();
    });
    c.method(QStringLiteral("Last"), {0, 0}, [](void *p, TScriptArgs &) {
        checkIndex(list(p), int64_t(list(p).Items.size()) - 1);
        return list(p).Items.back();
    });
    c.property(
        QStringLiteral("Items"), 1,
        [](void *p, TScriptArgs &a) {
            checkIndex(list(p), a[0].toInt());
            return list(p).Items[size_t(a[0].toInt())];
        },
        [](void *p, TScriptArgs &a, const TScriptValue &v) {
            checkIndex(list(p), a[0].toInt());
            list(p).Items[size_t(a[0].toInt())] = v;
        },
        true);
    // Writing Count drops items at the end or adds nil ones.
    c.property(
        QStringLiteral("Count"), 0, [](void *p, TScriptArgs &) { return TScriptValue(int64_t(list(p).Items.size())); },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            const int64_t count = v.toInt();
            if (count < 0 || count > int64_t(1) << 24)
                listError("List count out of bounds (%1)", count);
            list(p).Items.resize(size_t(count), TScriptValue::nil());
        });
    c.property(
        QStringLiteral("Capacity"), 0,
        [](void *p, TScriptArgs &) {
            return TScriptValue(std::max(list(p).Capacity, int64_t(list(p).Items.size())));
        },
        [](void *p, TScriptArgs &, const TScriptValue &v) {
            const int64_t capacity = v.toInt();
            if (capacity < int64_t(list(p).Items.size()) || capacity > int64_t(1) << 24)
                listError("List capacity out of bounds (%1)", capacity);
            list(p).Capacity = capacity;
        });
}

} // namespace

void ZulPascalSurfaceList(TScriptLibrary &lib)
{
    TScriptClass &c = lib.addClass(QStringLiteral("TList"));
    const TScriptClass *cls = &c;
    c.constructor(QStringLiteral("Create"), {0, 0},
                  [cls](TScriptArgs &) { return TScriptValue::object(new TZulScriptList, cls, true); });
    ZulBindDestructor<TZulScriptList>(c);
    addChanges(c);
    addReads(c);
}
