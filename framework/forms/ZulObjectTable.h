#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>

#include <algorithm>

// Values kept beside objects, by the objects' addresses. Each entry watches its object: an
// entry whose object is gone reads as none, also when a new object takes the address, and
// such entries are swept out whenever the table has doubled since the last sweep. A watch
// costs far less than a connection to each object's destruction, which a window's hundreds
// of controls would each pay to be made and again to be freed. Not locked.
template <typename T>
class TZulObjectTable
{
public:
    // lObject's value; null when none was set on it.
    const T *Find(const QObject *lObject) const
    {
        const auto it = fEntries.constFind(lObject);
        return it != fEntries.cend() && it->object.data() == lObject ? &it->value : nullptr;
    }

    // lObject's value, made on first use.
    T &Get(QObject *lObject)
    {
        auto it = fEntries.find(lObject);
        if (it != fEntries.end() && it->object.data() == lObject)
            return it->value;
        sweepIfGrown();
        return fEntries.insert(lObject, TEntry{lObject, T()})->value;
    }

private:
    static constexpr qsizetype kFirstSweep = 1024;

    struct TEntry
    {
        QPointer<QObject> object;
        T value;
    };

    void sweepIfGrown()
    {
        if (fEntries.size() < fSweepAt)
            return;
        fEntries.removeIf([](const auto &lEntry) { return lEntry.value().object.isNull(); });
        fSweepAt = std::max(kFirstSweep, 2 * fEntries.size());
    }

    QHash<const QObject *, TEntry> fEntries;
    qsizetype fSweepAt = kFirstSweep;
};
