// TObject, the common base of objects that untyped holders (string lists, script
// values) own; TStringList, a small string list with objects; and TZulList<T>,
// the generic named list every subsystem keeps its named collections in.
#pragma once

#include "core/ZulError.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

class TObject
{
public:
    virtual ~TObject() = default;
};

// Ordered texts, each with an optional object that the list does not own unless
// the caller frees it (ClearStringList does). Look-ups ignore case.
class TStringList
{
public:
    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    int32_t Add(const QString &s) { return AddObject(s, nullptr); }
    int32_t AddObject(const QString &s, TObject *object)
    {
        fItems.push_back({s, object});
        return Count() - 1;
    }
    QString Strings(int32_t index) const { return valid(index) ? fItems[index].text : QString(); }
    TObject *Objects(int32_t index) const { return valid(index) ? fItems[index].object : nullptr; }
    int32_t IndexOf(const QString &s) const
    {
        for (int32_t i = 0; i < Count(); ++i)
            if (fItems[i].text.compare(s, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    void Clear() { fItems.clear(); }
    QStringList ToStringList() const
    {
        QStringList out;
        for (const auto &item : fItems)
            out.append(item.text);
        return out;
    }

private:
    struct Item
    {
        QString text;
        TObject *object;
    };
    bool valid(int32_t index) const { return index >= 0 && index < Count(); }
    std::vector<Item> fItems;
};

// One entry of a TZulList: the item and three side values. The list makes and
// frees entries; callers may set their fields but never free them.
template <class T>
struct TZulListItem
{
    T *AItem = nullptr;
    QString Param1;
    QByteArray AParam1;
    int32_t APriority = 0;
};

// Named entries in a fixed order. Names may repeat and are matched without regard
// to case; each entry carries a priority so that one name can have several
// definitions, the highest-priority one winning in find. An owning list frees the
// item of every entry it removes. The list takes no lock.
template <class T>
class TZulList
{
public:
    using Item = TZulListItem<T>;

    explicit TZulList(bool lOwnerObjects = true, bool lSorted = false)
        : fOwnerObjects(lOwnerObjects), fSorted(lSorted) {}
    ~TZulList() { Clear(); }
    TZulList(const TZulList &) = delete;
    TZulList &operator=(const TZulList &) = delete;

    int32_t Count() const { return static_cast<int32_t>(fList.size()); }

    // The item at lIndex; -1 on a non-empty list is the last item; null elsewhere outside the list.
    T *getItem(int32_t lIndex) const
    {
        if (lIndex == -1 && !fList.empty())
            return fList.back().entry->AItem;
        return valid(lIndex) ? fList[lIndex].entry->AItem : nullptr;
    }
    T *operator[](int32_t lIndex) const { return getItem(lIndex); }

    // Replaces the item; the replaced one is not freed, even by an owning list.
    void setItem(int32_t lIndex, T *lObject)
    {
        if (valid(lIndex))
            fList[lIndex].entry->AItem = lObject;
    }

    QString getItemName(int32_t lIndex) const { return valid(lIndex) ? fList[lIndex].name : QString(); }

    // Renames in place; raises ZulError on a sorted list, which stays unchanged.
    void setItemName(int32_t lIndex, const QString &lName)
    {
        if (!valid(lIndex))
            return;
        if (fSorted)
            throw ZulError(QStringLiteral("Nie można zmienić nazwy w posortowanej liście"));
        fList[lIndex].name = lName;
    }

    T *getItemByName(const QString &lName) const
    {
        const int32_t index = firstIndexOf(lName);
        return index >= 0 ? fList[index].entry->AItem : nullptr;
    }

    void setItemByName(const QString &lName, T *lObject)
    {
        const int32_t index = firstIndexOf(lName);
        if (index >= 0)
            setItem(index, lObject);
        else
            Add(lName, lObject, 0);
    }

    bool Sorted() const { return fSorted; }
    void setSorted(bool lSorted)
    {
        if (lSorted && !fSorted)
            std::stable_sort(fList.begin(), fList.end(),
                             [](const Entry &a, const Entry &b) { return compareNames(a.name, b.name) < 0; });
        fSorted = lSorted;
    }

    // Adds an entry; its index: the end of an unsorted list, before every equal name in a sorted one.
    int32_t Add(const QString &lName, T *lObject, int32_t lPriority = 0)
    {
        auto entry = std::make_unique<Item>();
        entry->AItem = lObject;
        entry->APriority = lPriority;
        const int32_t index = fSorted ? lowerBound(lName) : Count();
        fList.insert(fList.begin() + index, Entry{lName, std::move(entry)});
        return index;
    }

    Item *AddExt(const QString &lName, T *lObject) { return fList[Add(lName, lObject, 0)].entry.get(); }
    int32_t AddObject(T *lObject) { return Add(QString(), lObject, 0); }

    // The highest-priority item of the name (the earliest on a tie); a sorted list
    // walks on from the first entry while the next one has a higher priority.
    T *find(const QString &lName) const { return findBelow(lName, nullptr); }

    // As find, among the entries whose priority is below lLowPriority.
    T *findPriority(const QString &lName, int32_t lLowPriority) const { return findBelow(lName, &lLowPriority); }

    Item *findExt(const QString &lName) const
    {
        const int32_t index = firstIndexOf(lName);
        return index >= 0 ? fList[index].entry.get() : nullptr;
    }

    // The first entry of the name, -1 when absent; remembered for Next.
    int32_t IndexOf(const QString &lName)
    {
        fLastFindIndexOfName = lName;
        fLastFindIndexOfIndex = firstIndexOf(lName);
        return fLastFindIndexOfIndex;
    }

    // The first entry holding lObject (identity); null finds the first entry without an item.
    int32_t IndexOf(const T *lObject) const
    {
        for (int32_t i = 0; i < Count(); ++i)
            if (fList[i].entry->AItem == lObject)
                return i;
        return -1;
    }

    Item *IndexOfExt(const T *lObject) const
    {
        const int32_t index = IndexOf(lObject);
        return index >= 0 ? fList[index].entry.get() : nullptr;
    }

    bool Exists(const QString &lName) const { return firstIndexOf(lName) >= 0; }
    bool ExistsExt(const T *lObject) const { return IndexOf(lObject) >= 0; }

    // Frees (when owning) every item in index order; the remembered name and index stay.
    void Clear()
    {
        for (auto &e : fList)
            if (fOwnerObjects)
                delete e.entry->AItem;
        fList.clear();
    }

    bool Delete(int32_t lIndex)
    {
        if (!valid(lIndex))
            return false;
        if (fOwnerObjects)
            delete fList[lIndex].entry->AItem;
        fList.erase(fList.begin() + lIndex);
        return true;
    }
    bool Delete(const T *lObject) { return Delete(IndexOf(lObject)); }
    bool Remove(const QString &lName) { return Delete(firstIndexOf(lName)); }
    bool RemoveObject(const T *lObject) { return Delete(lObject); }

    // The following entry when it is spelled exactly as the remembered name, else -1.
    int32_t Next(int32_t lFromIndex, const QString &lFromName)
    {
        if (lFromIndex >= 0)
            fLastFindIndexOfIndex = lFromIndex;
        if (!lFromName.isEmpty())
            fLastFindIndexOfName = lFromName;
        if (fLastFindIndexOfIndex < 0 || fLastFindIndexOfName.isEmpty())
            return -1;
        ++fLastFindIndexOfIndex;
        if (fLastFindIndexOfIndex >= Count())
            return -1;
        return fList[fLastFindIndexOfIndex].name == fLastFindIndexOfName ? fLastFindIndexOfIndex : -1;
    }

private:
    struct Entry
    {
        QString name;
        std::unique_ptr<Item> entry;
    };

    static int compareNames(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive); }
    bool valid(int32_t lIndex) const { return lIndex >= 0 && lIndex < Count(); }

    int32_t lowerBound(const QString &lName) const
    {
        auto it = std::lower_bound(fList.begin(), fList.end(), lName,
                                   [](const Entry &e, const QString &n) { return compareNames(e.name, n) < 0; });
        return static_cast<int32_t>(it - fList.begin());
    }

    int32_t firstIndexOf(const QString &lName) const
    {
        if (fSorted) {
            const int32_t index = lowerBound(lName);
            return index < Count() && compareNames(fList[index].name, lName) == 0 ? index : -1;
        }
        for (int32_t i = 0; i < Count(); ++i)
            if (compareNames(fList[i].name, lName) == 0)
                return i;
        return -1;
    }

    // find (limit null) and findPriority (entries below *limit only).
    T *findBelow(const QString &lName, const int32_t *limit) const
    {
        const int32_t first = firstIndexOf(lName);
        if (first < 0)
            return nullptr;
        const QString lower = lName.toLower();
        auto matches = [&](int32_t i) { return fList[i].name.toLower() == lower; };
        auto allowed = [&](int32_t i) { return !limit || fList[i].entry->APriority < *limit; };
        if (fSorted) {
            if (!allowed(first))
                return nullptr;
            int32_t at = first;
            while (at + 1 < Count() && matches(at + 1) && allowed(at + 1)
                   && fList[at + 1].entry->APriority > fList[at].entry->APriority)
                ++at;
            return fList[at].entry->AItem;
        }
        int32_t best = -1;
        for (int32_t i = first; i < Count(); ++i)
            if (matches(i) && allowed(i) && (best < 0 || fList[i].entry->APriority > fList[best].entry->APriority))
                best = i;
        return best >= 0 ? fList[best].entry->AItem : nullptr;
    }

    bool fOwnerObjects;
    bool fSorted;
    std::vector<Entry> fList;
    QString fLastFindIndexOfName;
    int32_t fLastFindIndexOfIndex = 0;
};

// A possibly missing list: every operation on a missing list does nothing and answers
// the neutral result (-1, null, false, 0 or empty text).
template <class T>
class TZulListRef
{
public:
    using Item = TZulListItem<T>;
    TZulListRef(TZulList<T> *list) : fList(list) {}

    int32_t Count() const { return fList ? fList->Count() : 0; }
    T *getItem(int32_t i) const { return fList ? fList->getItem(i) : nullptr; }
    void setItem(int32_t i, T *o) const { if (fList) fList->setItem(i, o); }
    QString getItemName(int32_t i) const { return fList ? fList->getItemName(i) : QString(); }
    void setItemName(int32_t i, const QString &n) const { if (fList) fList->setItemName(i, n); }
    T *getItemByName(const QString &n) const { return fList ? fList->getItemByName(n) : nullptr; }
    void setItemByName(const QString &n, T *o) const { if (fList) fList->setItemByName(n, o); }
    bool Sorted() const { return fList && fList->Sorted(); }
    void setSorted(bool s) const { if (fList) fList->setSorted(s); }
    int32_t Add(const QString &n, T *o, int32_t p = 0) const { return fList ? fList->Add(n, o, p) : -1; }
    Item *AddExt(const QString &n, T *o) const { return fList ? fList->AddExt(n, o) : nullptr; }
    int32_t AddObject(T *o) const { return fList ? fList->AddObject(o) : -1; }
    T *find(const QString &n) const { return fList ? fList->find(n) : nullptr; }
    T *findPriority(const QString &n, int32_t p) const { return fList ? fList->findPriority(n, p) : nullptr; }
    Item *findExt(const QString &n) const { return fList ? fList->findExt(n) : nullptr; }
    int32_t IndexOf(const QString &n) const { return fList ? fList->IndexOf(n) : -1; }
    int32_t IndexOf(const T *o) const { return fList ? fList->IndexOf(o) : -1; }
    Item *IndexOfExt(const T *o) const { return fList ? fList->IndexOfExt(o) : nullptr; }
    bool Exists(const QString &n) const { return fList && fList->Exists(n); }
    bool ExistsExt(const T *o) const { return fList && fList->ExistsExt(o); }
    void Clear() const { if (fList) fList->Clear(); }
    bool Delete(int32_t i) const { return fList && fList->Delete(i); }
    bool Delete(const T *o) const { return fList && fList->Delete(o); }
    bool Remove(const QString &n) const { return fList && fList->Remove(n); }
    bool RemoveObject(const T *o) const { return fList && fList->RemoveObject(o); }
    int32_t Next(int32_t i, const QString &n) const { return fList ? fList->Next(i, n) : -1; }

private:
    TZulList<T> *fList;
};
