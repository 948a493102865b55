// Connection locks.
#include "database/ZulDbLocks.h"

#include "core/ZulThreads.h"

#include <chrono>

namespace {

// The token under which the lock table records what holds the file databases' lock.
const int kHolderToken = 0;
constexpr int32_t kHolderWaitMs = 50;

} // namespace

TQamFileDatabasesLock &TQamFileDatabasesLock::Instance()
{
    static TQamFileDatabasesLock lock;
    return lock;
}

void TQamFileDatabasesLock::SetHolder(const QString &lReason)
{
    // The holder text is bookkeeping for people: when the token stays busy, it is skipped.
    if (!GlobalThreadLocker().Enter(&kHolderToken, QStringLiteral("QamDatabases"), kHolderWaitMs))
        return;
    fHolder = lReason;
    GlobalThreadLocker().Exit(&kHolderToken);
}

// The holder text is written only by the thread that holds the lock, after taking it and
// before giving it up, and never under fMutex: the lock table may let the main thread's
// events run while it waits for its token, and those may use a database too.
bool TQamFileDatabasesLock::Lock(const QString &lReason, int32_t lWaitMs)
{
    {
        std::unique_lock<std::mutex> lock(fMutex);
        const std::thread::id me = std::this_thread::get_id();
        if (fDepth > 0 && fOwner == me) {
            ++fDepth;
            return true;
        }
        if (!fFree.wait_for(lock, std::chrono::milliseconds(lWaitMs), [this] { return fDepth == 0; }))
            return false;
        fOwner = me;
        fDepth = 1;
    }
    SetHolder(lReason);
    return true;
}

void TQamFileDatabasesLock::Unlock()
{
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fDepth == 0 || fOwner != std::this_thread::get_id())
            return;
        if (fDepth > 1) {
            --fDepth;
            return;
        }
    }
    SetHolder(QString());
    {
        std::lock_guard<std::mutex> lock(fMutex);
        fDepth = 0;
        fOwner = std::thread::id();
    }
    fFree.notify_one();
}

QString TQamFileDatabasesLock::Holder() const
{
    if (!GlobalThreadLocker().Enter(&kHolderToken, QStringLiteral("QamDatabases"), kHolderWaitMs))
        return QString();
    const QString holder = fHolder;
    GlobalThreadLocker().Exit(&kHolderToken);
    return holder;
}

void TQamConnectionLock::Lock(const QString &lReason, int32_t lFileLockWaitMs)
{
    const std::thread::id me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock(fMutex);
    if (fDepth > 0 && fOwner == me) {
        ++fDepth;
        fHolder = lReason;
        return;
    }
    fFree.wait(lock, [this] { return fDepth == 0; });
    fOwner = me;
    fDepth = 1;
    fHolder = lReason;
    if (fFileDatabase) {
        lock.unlock();
        const bool held = TQamFileDatabasesLock::Instance().Lock(lReason, lFileLockWaitMs);
        lock.lock();
        fFileLockHeld = held;
    }
}

void TQamConnectionLock::Unlock()
{
    bool releaseFileLock = false;
    {
        std::lock_guard<std::mutex> lock(fMutex);
        if (fDepth == 0 || fOwner != std::this_thread::get_id())
            return;
        if (--fDepth > 0)
            return;
        releaseFileLock = fFileLockHeld;
        fFileLockHeld = false;
        fOwner = std::thread::id();
        fHolder.clear();
    }
    if (releaseFileLock)
        TQamFileDatabasesLock::Instance().Unlock();
    fFree.notify_one();
}

QString TQamConnectionLock::Holder() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fHolder;
}

bool TQamConnectionLock::Busy() const
{
    std::lock_guard<std::mutex> lock(fMutex);
    return fDepth > 0;
}
