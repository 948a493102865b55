#include "framework/ZulThread.h"

#include "core/ZulError.h"
#include "framework/ZulLogging.h"
#include "platform/ZulMainThread.h"
#include "platform/ZulThreadStack.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <vector>

namespace {

// The registry of workers. A plain mutex guards it: every operation is short and calls
// nothing while holding it, so no caller ever needs to go on without it.
struct Registry
{
    std::mutex lock;
    TZulList<TZulThread> list{false, true};  // not owning, sorted by name
};

Registry &registry()
{
    static Registry instance;
    return instance;
}

std::vector<TZulThread *> registeredWorkers()
{
    Registry &r = registry();
    std::lock_guard lock(r.lock);
    std::vector<TZulThread *> workers;
    for (int32_t i = 0; i < r.list.Count(); ++i)
        workers.push_back(r.list.getItem(i));
    return workers;
}

}  // namespace

TZulThread::TZulThread(TObject *lOwner, const QString &lName, bool lCreateSuspended)
    : fOwner(lOwner)
{
    // Workers run scripts: their stack holds the script language's deepest recursion.
    setStackSize(uint(kZulWorkerStackSize));
    // The object lives on the main thread: its property writes, end notice and
    // self-deletion are delivered there.
    if (const QCoreApplication *app = QCoreApplication::instance(); app && thread() != app->thread())
        moveToThread(app->thread());
    connect(this, &QThread::finished, this, [this] {
        endNotice();
        deleteLater();
    }, Qt::QueuedConnection);

    const QString base = lName.isEmpty() ? QStringLiteral("ZulThread") : lName;
    ZulRunOnMainThread([this, &base] { registerUnique(this, base); });

    if (!lCreateSuspended) {
        fStartPending.store(true);
        QMetaObject::invokeMethod(this, [this] {
            fStartPending.store(false);
            start();
        }, Qt::QueuedConnection);
    }
}

TZulThread::~TZulThread()
{
    if (isRunning())
        TerminateAndWait();
    ZulRunOnMainThread([this] { endNotice(); });
}

void TZulThread::Terminate()
{
    wakeWith([this] { fTerminated.store(true); });
}

void TZulThread::RunLoopNow()
{
    wakeWith([this] { fRunNow.store(true); });
}

void TZulThread::setEnabled(bool lEnabled)
{
    ZulRunOnMainThread([this, lEnabled] { wakeWith([this, lEnabled] { fEnabled.store(lEnabled); }); });
}

void TZulThread::setInterval(int32_t lInterval)
{
    ZulRunOnMainThread([this, lInterval] { wakeWith([this, lInterval] { fInterval.store(lInterval); }); });
}

// A change the sleeping body must see: it recomputes how long to sleep.
void TZulThread::wakeWith(const std::function<void()> &lChange)
{
    {
        std::lock_guard lock(fMutex);
        lChange();
        ++fChanges;
    }
    fWake.notify_all();
}

QString TZulThread::Name() const
{
    std::lock_guard lock(fMutex);
    return fName;
}

void TZulThread::setName(const QString &lName)
{
    ZulRunOnMainThread([this, &lName] {
        std::lock_guard lock(fMutex);
        fName = lName;
    });
}

void TZulThread::setOwner(TObject *lOwner)
{
    ZulRunOnMainThread([this, lOwner] { fOwner.store(lOwner); });
}

void TZulThread::setOnRunLoop(TZulRunLoop lHandler)
{
    wakeWith([this, &lHandler] { fOnRunLoop = std::move(lHandler); });
}

void TZulThread::setOnFinish(TZulFinish lHandler)
{
    std::lock_guard lock(fMutex);
    fOnFinish = std::move(lHandler);
}

// ---- The body --------------------------------------------------------------------

void TZulThread::run()
{
    // An error out of the loop handler ends the body; the end notice still follows.
    try {
        loop();
    } catch (const ZulError &e) {
        qCWarning(lcZulFramework) << "worker" << Name() << "ended by an error:" << e.message();
    } catch (const std::exception &e) {
        qCWarning(lcZulFramework) << "worker" << Name() << "ended by an error:" << e.what();
    } catch (...) {
        qCWarning(lcZulFramework) << "worker" << Name() << "ended by an unknown error";
    }
}

void TZulThread::loop()
{
    TSleep sleep;
    while (sleepUntilDue(sleep)) {
        if (sleep.Counted && fEnabled.load() && loopCallDue())
            callRunLoop();
    }
}

// Sleeps through the wake-ups that cannot call the loop handler in one wait: until the
// next due one (the next one after RunLoopNow), or, disabled or without a loop handler,
// until something changes. The wake-ups slept through are counted as if each had happened; a change (enabling,
// a new interval, RunLoopNow) ends the wait early and counts only the whole periods
// passed. False once termination is asked for.
bool TZulThread::sleepUntilDue(TSleep &lSleep)
{
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(fMutex);
    const uint64_t changes = fChanges;
    const auto changed = [this, changes] { return fTerminated.load() || fChanges != changes; };
    lSleep.Counted = false;
    if (!fEnabled.load()) {
        fWake.wait(lock, changed);
        lSleep.Enabled = false;
        return !fTerminated.load();
    }
    if (!lSleep.Enabled) {
        lSleep.Enabled = true;
        lSleep.LastTick = Clock::now();
    }
    // Without a loop handler (a server's worker, which serves on the main loop) no wake-up
    // has work: the sleep lasts until a change, a handler set included, and counts the
    // wake-ups passed then, as if each had found no handler. A RunLoopNow waiting is spent
    // at the next wake-up, as with a handler.
    const bool idle = !fOnRunLoop && !fRunNow.load();
    const int64_t ticks = fRunNow.load() ? 1 : wakeUpsToNextCall();
    const auto tick = std::chrono::milliseconds(fTickMs.load());
    if (idle)
        fWake.wait(lock, changed);
    else
        fWake.wait_until(lock, lSleep.LastTick + tick * ticks, changed);
    if (fTerminated.load())
        return false;
    const Clock::time_point now = Clock::now();
    const int64_t elapsed = (now - lSleep.LastTick) / tick;
    const int64_t passed = idle ? elapsed : std::min<int64_t>(elapsed, ticks);
    lSleep.LastTick = !idle && passed == ticks ? now : lSleep.LastTick + tick * passed;
    fTicks += passed;
    lSleep.Counted = !idle && passed > 0;
    return true;
}

// Wake-ups from the last counted one to the next regular loop call, at least 1.
int64_t TZulThread::wakeUpsToNextCall() const
{
    const int64_t period = int64_t(std::max(fInterval.load(), 1)) * kTicksPerSecond;
    return period - fTicks.load() % period;
}

// Due on every Interval x 4-th wake-up, or at once after RunLoopNow.
bool TZulThread::loopCallDue()
{
    const int64_t period = int64_t(std::max(fInterval.load(), 1)) * kTicksPerSecond;
    const bool requested = fRunNow.exchange(false);
    return fTicks.load() % period == 0 || requested;
}

void TZulThread::callRunLoop()
{
    TZulRunLoop handler;
    {
        std::lock_guard lock(fMutex);
        handler = fOnRunLoop;
    }
    if (handler)
        handler();
}

// ---- End and main-thread calls ------------------------------------------------------

// Main thread, once: OnFinish, then out of the registry.
void TZulThread::endNotice()
{
    if (fEnded)
        return;
    fEnded = true;
    TZulFinish handler;
    {
        std::lock_guard lock(fMutex);
        handler = fOnFinish;
    }
    if (handler) {
        try {
            handler(this);
        } catch (const ZulError &e) {
            qCWarning(lcZulFramework) << "end notice of" << Name() << "failed:" << e.message();
        } catch (const std::exception &e) {
            qCWarning(lcZulFramework) << "end notice of" << Name() << "failed:" << e.what();
        }
    }
    DelThread(this);
}

// The calls served while waiting are the worker's own and those it makes to other objects
// of the main thread, which would otherwise wait for each other.
void TZulThread::TerminateAndWait()
{
    Terminate();
    if (!ZulOnMainThread()) {
        wait();
        return;
    }
    while (!wait(QDeadlineTimer(5)))
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

bool TZulThread::neverStarted() const
{
    return !isRunning() && !isFinished() && !fStartPending.load();
}

// ---- The registry -------------------------------------------------------------------

void TZulThread::registerUnique(TZulThread *O, const QString &lBase)
{
    Registry &r = registry();
    std::lock_guard lock(r.lock);
    QString name = lBase;
    for (int32_t n = 1; r.list.Exists(name); ++n)
        name = lBase + QString::number(n);
    {
        std::lock_guard nameLock(O->fMutex);
        O->fName = name;
    }
    r.list.Add(name.toLower(), O, 0);
}

void TZulThread::AddThread(TZulThread *O)
{
    if (O == nullptr)
        return;
    const QString name = O->Name().toLower();
    Registry &r = registry();
    std::lock_guard lock(r.lock);
    r.list.Add(name, O, 0);
}

void TZulThread::DelThread(const TZulThread *O)
{
    Registry &r = registry();
    std::lock_guard lock(r.lock);
    r.list.Delete(r.list.IndexOf(O));
}

bool TZulThread::IsThread(const QString &N)
{
    Registry &r = registry();
    std::lock_guard lock(r.lock);
    return r.list.Exists(N);
}

TZulThread *TZulThread::GetThread(const QString &N)
{
    Registry &r = registry();
    std::lock_guard lock(r.lock);
    return r.list.getItemByName(N);
}

int32_t TZulThread::ThreadCount()
{
    Registry &r = registry();
    std::lock_guard lock(r.lock);
    return r.list.Count();
}

bool TZulThread::TerminateAllThread(int32_t lTimeout)
{
    if (!ZulOnMainThread())
        return false;
    if (lTimeout < 1)
        return ThreadCount() == 0;

    // One deadline for all workers: each is told first, so a worker that does not end
    // delays no other, and workers are followed by identity, not by their (changeable)
    // names.
    const QDeadlineTimer deadline(lTimeout);
    std::vector<QPointer<TZulThread>> told;
    for (TZulThread *worker : registeredWorkers()) {
        told.emplace_back(worker);
        worker->Terminate();
        if (worker->neverStarted()) {
            worker->endNotice();
            worker->deleteLater();
        }
    }
    for (;;) {
        QCoreApplication::processEvents();
        for (const QPointer<TZulThread> &worker : told)
            if (worker && worker->fEnded)
                QCoreApplication::sendPostedEvents(worker, QEvent::DeferredDelete);
        const bool allGone = std::all_of(told.begin(), told.end(), [](const auto &w) { return w.isNull(); });
        if (allGone || deadline.hasExpired())
            break;
        QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, deadline.remainingTime())));
    }
    return ThreadCount() == 0;
}
