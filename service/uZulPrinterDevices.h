// The service's device lists: the fronts of one device family by their configured names,
// with shared ownership so that a rebuild never frees a front another thread is still
// using, and the numbered device sections of the settings file they are built from.
#pragma once

#include "platform/ZulMainThread.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class TIniFile;

// The section names prefix + 1 .. prefix + 99 whose key "Name" is not empty, in number order.
QStringList ZulDeviceSections(const TIniFile &lINI, const QString &lPrefix);

// One device family. A front stays alive while anyone holds its shared pointer: a rebuild
// only drops the list's hold, and the last holder frees it on the main thread.
template <class T>
class TZulDeviceList
{
public:
    using Ptr = std::shared_ptr<T>;

    // A new front owned the list's way (freed on the main thread).
    static Ptr Make()
    {
        return Ptr(new T(), [](T *lFront) { ZulPostToMainThread([lFront] { delete lFront; }); });
    }

    int32_t Count() const { return static_cast<int32_t>(fItems.size()); }
    // The entry at lIndex; null outside the list.
    Ptr Item(int32_t lIndex) const { return valid(lIndex) ? fItems[lIndex].second : nullptr; }
    // The name of the entry at lIndex; empty outside the list.
    QString Name(int32_t lIndex) const { return valid(lIndex) ? fItems[lIndex].first : QString(); }
    void Add(const QString &lName, Ptr lFront) { fItems.emplace_back(lName, std::move(lFront)); }
    // Drops every entry and the current device.
    void Clear()
    {
        fItems.clear();
        fCurrent.reset();
    }
    // Cuts every entry's log, device-log, message-pump and (where it has one) event-wait
    // handlers, then drops the entries: a front still held elsewhere must not call into the
    // service that is going away.
    void Release()
    {
        for (const auto &[itemName, front] : fItems) {
            front->setLog({});
            front->setLowLog({});
            front->setProcEvent({});
            if constexpr (requires { front->setWaitEvent({}); })
                front->setWaitEvent({});
        }
        Clear();
    }
    const Ptr &Current() const { return fCurrent; }
    void setCurrent(Ptr lFront) { fCurrent = std::move(lFront); }

    // The lookup by name: trimmed, any letter case; a leading "@" is removed and makes the
    // current device the answer when no entry bears the rest ("@" alone: the current one).
    // Null when nothing matches.
    Ptr Find(const QString &lName) const
    {
        QString name = lName.trimmed();
        Ptr fallback;
        if (name.startsWith(QLatin1Char('@'))) {
            name.remove(0, 1);
            fallback = fCurrent;
        }
        for (const auto &[itemName, front] : fItems)
            if (itemName.compare(name, Qt::CaseInsensitive) == 0)
                return front;
        return fallback;
    }
    // The list name of the current device; empty when there is none.
    QString CurrentName() const
    {
        for (const auto &[itemName, front] : fItems)
            if (front == fCurrent)
                return itemName;
        return QString();
    }

private:
    bool valid(int32_t lIndex) const { return lIndex >= 0 && lIndex < Count(); }

    std::vector<std::pair<QString, Ptr>> fItems;
    Ptr fCurrent;
};
