// Token lock table and thread registry. Both wait in the system's fixed steps on a
// condition variable, so a waiter wakes as soon as its token is freed or its thread
// has left the registry instead of sleeping each step out.
#include "core/ZulThreads.h"

#include "platform/ZulEndingWait.h"
#include "platform/ZulMainThread.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <chrono>

using namespace std::chrono_literals;

namespace {

constexpr auto kEnterStep = 1ms;
constexpr auto kTerminateStep = 100ms;
constexpr int32_t kTerminateStepMs = 100;
constexpr auto kTerminateAllStep = 50ms;
// Terminate by thread with waiting gives the thread this long to leave.
constexpr int32_t kTerminateWaitMs = 200;

// Lets queued work (timers, the window's events) run between the steps of a wait.
template <class Lock>
void processEventsUnlocked(Lock &lock)
{
    lock.unlock();
    QCoreApplication::processEvents();
    lock.lock();
}

bool hasStarted(const QThread *thread)
{
    return thread->isRunning() || thread->isFinished();
}

// The stop request of a worker, plus the end of its event loop should it run one.
void askToEnd(QThread *thread)
{
    thread->requestInterruption();
    thread->quit();
}

void askToEndIfStarted(QThread *thread)
{
    if (hasStarted(thread))
        askToEnd(thread);
}

} // namespace

// ---- TZulThreadLocker -----------------------------------------------------

bool TZulThreadLocker::isHeld(const void *token) const
{
    return std::any_of(fList.begin(), fList.end(), [token](const Entry &e) { return e.token == token; });
}

bool TZulThreadLocker::Enter(const void *lObject, const QString &lDesc, int32_t lTimeOut)
{
    const bool mainThread = ZulOnMainThread();
    std::unique_lock lock(fMutex);
    const auto free = [&] { return !isHeld(lObject); };
    const auto step = [&] { return fFreed.wait_for(lock, kEnterStep, free); };
    const auto stepsUsed = [&lTimeOut] { return --lTimeOut <= 0; };
    const auto serve = [&] {
        if (mainThread)
            processEventsUnlocked(lock);
    };
    if (!free() && (lTimeOut <= 0 || !ZulTryUntil(step, stepsUsed, serve)))
        return false;
    fList.push_back({lDesc, lObject});
    return true;
}

void TZulThreadLocker::Exit(const void *lObject)
{
    {
        std::lock_guard lock(fMutex);
        const auto it = std::find_if(fList.begin(), fList.end(), [lObject](const Entry &e) { return e.token == lObject; });
        if (it == fList.end())
            return;
        fList.erase(it);
    }
    fFreed.notify_all();
}

TZulThreadLocker &GlobalThreadLocker()
{
    static TZulThreadLocker locker;
    return locker;
}

// ---- TZulThreadsList ------------------------------------------------------

int32_t TZulThreadsList::indexOf(const QThread *thread) const
{
    for (size_t i = 0; i < fThreadList.size(); ++i)
        if (fThreadList[i].thread == thread)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t TZulThreadsList::indexOf(const QString &lowerName) const
{
    for (size_t i = 0; i < fThreadList.size(); ++i)
        if (fThreadList[i].name == lowerName)
            return static_cast<int32_t>(i);
    return -1;
}

void TZulThreadsList::removeAt(int32_t index)
{
    fThreadList.erase(fThreadList.begin() + index);
    fChanged.notify_all();
}

void TZulThreadsList::watch(QThread *thread)
{
    if (!fWatched.insert(thread).second)
        return;
    // Direct connections: the entry goes as the thread ends, on the ending thread,
    // without depending on an event loop to deliver the news.
    QObject::connect(thread, &QThread::finished, &fSignalContext, [this, thread] { Del(thread); },
                     Qt::DirectConnection);
    QObject::connect(thread, &QObject::destroyed, &fSignalContext, [this](QObject *gone) { forget(gone); },
                     Qt::DirectConnection);
}

void TZulThreadsList::forget(const QObject *gone)
{
    std::lock_guard lock(fThreadLock);
    fWatched.erase(gone);
    std::erase_if(fThreadList, [gone](const Entry &e) { return static_cast<const QObject *>(e.thread) == gone; });
    fChanged.notify_all();
}

void TZulThreadsList::Add(QThread *lThread, const QString &lName)
{
    if (lThread == nullptr || lName.isEmpty())
        return;
    // Registered under the same lock the end handler takes, so a thread that ends
    // meanwhile still finds its entry.
    std::lock_guard lock(fThreadLock);
    watch(lThread);
    fThreadList.push_back({lName.toLower(), lThread});
}

void TZulThreadsList::Del(const QThread *lThread)
{
    if (lThread == nullptr)
        return;
    std::lock_guard lock(fThreadLock);
    const int32_t index = indexOf(lThread);
    if (index >= 0)
        removeAt(index);
}

void TZulThreadsList::Del(const QString &lName)
{
    if (lName.isEmpty())
        return;
    std::lock_guard lock(fThreadLock);
    const int32_t index = indexOf(lName.toLower());
    if (index >= 0)
        removeAt(index);
}

void TZulThreadsList::Rename(const QThread *lThread, const QString &lName)
{
    if (lThread == nullptr || lName.isEmpty())
        return;
    std::lock_guard lock(fThreadLock);
    const int32_t index = indexOf(lThread);
    if (index >= 0)
        fThreadList[index].name = lName.toLower();
}

int32_t TZulThreadsList::FindThread(const QThread *lThread)
{
    if (lThread == nullptr)
        return -1;
    std::lock_guard lock(fThreadLock);
    return indexOf(lThread);
}

int32_t TZulThreadsList::FindThread(const QString &lName)
{
    if (lName.isEmpty())
        return -1;
    std::lock_guard lock(fThreadLock);
    return indexOf(lName.toLower());
}

bool TZulThreadsList::ThreadExists(const QString &lName)
{
    return FindThread(lName) >= 0;
}

bool TZulThreadsList::ThreadExists(const QThread *lThread)
{
    return FindThread(lThread) >= 0;
}

std::vector<QThread *> TZulThreadsList::threadsNamed(const QString &lName)
{
    std::lock_guard lock(fThreadLock);
    std::vector<QThread *> threads;
    if (lName.startsWith(QLatin1Char('%'))) {
        const QString pattern = lName.mid(1).toLower();
        for (auto it = fThreadList.rbegin(); it != fThreadList.rend(); ++it)
            if (it->name.contains(pattern))
                threads.push_back(it->thread);
    } else {
        const int32_t index = indexOf(lName.toLower());
        if (index >= 0)
            threads.push_back(fThreadList[index].thread);
    }
    return threads;
}

// A thread gathered earlier may have left and even been destroyed since; it is only
// touched while still registered.
void TZulThreadsList::terminateIfRegistered(QThread *thread)
{
    std::lock_guard lock(fThreadLock);
    const int32_t index = indexOf(thread);
    if (index < 0)
        return;
    removeAt(index);
    askToEndIfStarted(thread);
}

void TZulThreadsList::Terminate(const QString &lName, bool lWait)
{
    if (lName.isEmpty())
        return;
    for (QThread *thread : threadsNamed(lName)) {
        if (lWait)
            TerminateAndWait(thread, kTerminateWaitMs);
        else
            terminateIfRegistered(thread);
    }
}

void TZulThreadsList::Terminate(QThread *&lThread, bool lWait)
{
    if (lThread == nullptr)
        return;
    if (lWait) {
        TerminateAndWait(lThread, kTerminateWaitMs);
    } else {
        Del(lThread);
        askToEndIfStarted(lThread);
    }
    lThread = nullptr;
}

void TZulThreadsList::terminateAndWait(const std::function<int32_t()> &find, int32_t maxWait)
{
    const bool mainThread = ZulOnMainThread();
    std::unique_lock lock(fThreadLock);
    int32_t index = find();
    while (index >= 0 && maxWait > 0) {
        QThread *thread = fThreadList[index].thread;
        if (hasStarted(thread))
            askToEnd(thread);
        else
            removeAt(index);
        if (mainThread)
            processEventsUnlocked(lock);
        fChanged.wait_for(lock, kTerminateStep, [&] { return find() < 0; });
        index = find();
        maxWait -= kTerminateStepMs;
    }
}

void TZulThreadsList::TerminateAndWait(const QString &lName, int32_t maxWait)
{
    if (lName.isEmpty())
        return;
    const QString name = lName.toLower();
    terminateAndWait([this, &name] { return indexOf(name); }, maxWait);
}

void TZulThreadsList::TerminateAndWait(const QThread *lThread, int32_t maxWait)
{
    if (lThread == nullptr)
        return;
    terminateAndWait([this, lThread] { return indexOf(lThread); }, maxWait);
}

void TZulThreadsList::askAllToEnd()
{
    for (auto it = fThreadList.rbegin(); it != fThreadList.rend(); ++it)
        askToEnd(it->thread);
}

void TZulThreadsList::TerminateAll()
{
    std::lock_guard lock(fThreadLock);
    askAllToEnd();
    fThreadList.clear();
    fChanged.notify_all();
}

void TZulThreadsList::TerminateAllAndWait(int32_t maxWait)
{
    const bool mainThread = ZulOnMainThread();
    std::unique_lock lock(fThreadLock);
    askAllToEnd();
    if (maxWait <= 0 || fThreadList.empty())
        return;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(maxWait);
    while (!fThreadList.empty() && std::chrono::steady_clock::now() < deadline) {
        if (mainThread)
            processEventsUnlocked(lock);
        fChanged.wait_for(lock, kTerminateAllStep, [this] { return fThreadList.empty(); });
    }
}

int32_t TZulThreadsList::Count()
{
    std::lock_guard lock(fThreadLock);
    return static_cast<int32_t>(fThreadList.size());
}

QString TZulThreadsList::CountDesc()
{
    std::lock_guard lock(fThreadLock);
    QStringList names;
    for (const Entry &e : fThreadList)
        names.append(e.name);
    return QString::number(fThreadList.size()) + QStringLiteral(": ") + names.join(QStringLiteral(", "));
}

TZulThreadsList &GlobalThreadsList()
{
    static TZulThreadsList registry;
    return registry;
}
