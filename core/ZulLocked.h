// TZulLocked, a value that several threads read and write whole: a read takes a copy, a
// write replaces it, each under the value's own lock. The value a write replaces is freed
// after the lock is let go, so freeing it (a shared object's last holder) never runs under it.
//
//   TZulLocked<QString> fFolder;
//   fFolder.Set(lFolder);             // any thread
//   const QString folder = fFolder.Get();
#pragma once

#include <mutex>
#include <utility>

template <typename T>
class TZulLocked
{
public:
    TZulLocked() = default;
    explicit TZulLocked(T lValue) : fValue(std::move(lValue)) {}
    TZulLocked(const TZulLocked &) = delete;
    TZulLocked &operator=(const TZulLocked &) = delete;

    T Get() const
    {
        std::lock_guard lock(fMutex);
        return fValue;
    }
    void Set(T lValue)
    {
        std::lock_guard lock(fMutex);
        std::swap(fValue, lValue);
    }

private:
    mutable std::mutex fMutex;
    T fValue{};
};
