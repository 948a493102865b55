// TZulThread, the base of every long-running worker (the integration channels, the
// emulator host): a QThread on a 250 ms wake-up count that calls its OnRunLoop every
// Interval seconds or after RunLoopNow (sleeping through the wake-ups in between), and the process-wide registry of workers by
// unique name that ends them all within a time budget at shutdown.
#pragma once

#include "core/ZulClasses.h"

#include <QString>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>

class TZulThread;

// The periodic work; runs on the worker's own thread.
using TZulRunLoop = std::function<void()>;
// The end notice; runs on the main thread with the worker that ended.
using TZulFinish = std::function<void(TZulThread *Sender)>;

// Life of a worker: created (registered under a unique name, disabled) -> enabled by its
// owner -> OnRunLoop every Interval seconds or on request -> Terminate (by the owner or
// TerminateAllThread) -> the body ends after the current wake-up or loop call -> on the
// main thread: OnFinish, removal from the registry, then the object frees itself
// (deleteLater, only after the thread has finished). Owners never delete a started
// worker and forget their pointer in OnFinish.
//
// Property writers (Enabled, Interval, Name, Owner) assign on the main thread: from a
// worker thread they wait until the main thread has carried them out. Create and delete
// workers on the main thread, or create them on any thread while the main thread runs
// its event loop. A QCoreApplication must exist.
class TZulThread : public QThread
{
public:
    // The wake-up period; tests may shorten it per worker with setTickPeriod.
    static constexpr int32_t kTickMs = 250;
    // Wake-ups per second of Interval: the loop period is Interval x 4 wake-ups.
    static constexpr int32_t kTicksPerSecond = 4;

    // Interval 10, disabled, registered (through the main thread) under lName, or
    // "ZulThread" when empty, made unique as base, base1, base2, ... without regard to
    // case. Unless lCreateSuspended the thread starts when the main thread's event loop
    // next runs, i.e. always after every constructor (descendants' included) finished;
    // a suspended worker starts with start().
    TZulThread(TObject *lOwner, const QString &lName, bool lCreateSuspended);
    // Allowed for a worker that never started or has finished; a running one is told
    // to end and joined first (its descendant part is already gone then, so owners do
    // not do that: they Terminate it and let it free itself). Runs OnFinish and leaves
    // the registry when the end notice has not run yet. Main thread only.
    ~TZulThread() override;
    TZulThread(const TZulThread &) = delete;
    TZulThread &operator=(const TZulThread &) = delete;

    // Asks the body to end; it stops waiting at once and ends after a loop call in
    // progress returns. Any thread. QThread::terminate (killing the thread) is hidden.
    void Terminate();
    void terminate() = delete;
    // Terminate, then waits for the body to end; on the main thread it meanwhile carries out
    // the calls queued to the main thread, so a body waiting for one still ends.
    void TerminateAndWait();
    // Whether termination was requested; OnRunLoop handlers that loop check it.
    bool Terminated() const { return fTerminated.load(); }
    // Asks for one loop call at the next enabled wake-up; the regular count goes on
    // unchanged. Any thread.
    void RunLoopNow();

    bool Enabled() const { return fEnabled.load(); }
    void setEnabled(bool lEnabled);
    // Seconds between loop calls. A value below 1 counts as 1 (it has no other meaning
    // and must never divide by zero).
    int32_t Interval() const { return fInterval.load(); }
    void setInterval(int32_t lInterval);
    // The worker's current name. Renaming changes this field only: the registry keeps
    // the name the worker was registered under.
    QString Name() const;
    void setName(const QString &lName);
    TObject *Owner() const { return fOwner.load(); }
    void setOwner(TObject *lOwner);
    int32_t Tag() const { return fTag.load(); }
    void setTag(int32_t lTag) { fTag.store(lTag); }
    // Handlers may be set at any time from any thread; a loop call uses the handler
    // current when it starts. A worker without a loop handler sleeps until one is set.
    void setOnRunLoop(TZulRunLoop lHandler);
    void setOnFinish(TZulFinish lHandler);
    // Wake-ups so far while enabled; those slept through are counted when the sleep ends.
    int64_t Ticks() const { return fTicks.load(); }
    // The wake-up period in milliseconds (kTickMs unless changed); values below 1 count
    // as 1. Meant for tests; set it before the thread starts.
    void setTickPeriod(int32_t lMs) { fTickMs.store(lMs < 1 ? 1 : lMs); }

    // ---- The registry (names compared without regard to case, kept in name order) ----
    // Registers O under its current Name (the constructor does this). Main thread.
    static void AddThread(TZulThread *O);
    // Removes the entry of O; nothing when it has none. Main thread.
    static void DelThread(const TZulThread *O);
    // Whether a worker is registered under N.
    static bool IsThread(const QString &N);
    // The worker registered under N, or null. The pointer is only safe to use on the main
    // thread, where workers are freed.
    static TZulThread *GetThread(const QString &N);
    // Number of registered workers.
    static int32_t ThreadCount();
    // Ends every registered worker within lTimeout milliseconds in all, on the main
    // thread: tells each to end (in name order), then processes events (end notices,
    // workers' calls into the main thread) in steps of 10 ms until all of them have
    // ended and been freed or the budget is spent; a renamed worker is waited for like
    // any other. A worker that was created suspended and never started ends at once.
    // A budget below 1 tells and waits for nobody. Answers whether the registry is
    // empty at the end. Called on another thread, or without a QCoreApplication, it
    // does nothing and answers false.
    static bool TerminateAllThread(int32_t lTimeout);

protected:
    void run() override;

private:
    // The body's own record of its sleep.
    struct TSleep
    {
        bool Enabled = false;
        bool Counted = false;  // the last sleep counted at least one wake-up
        std::chrono::steady_clock::time_point LastTick;  // when the last wake-up was counted
    };

    void loop();
    bool sleepUntilDue(TSleep &lSleep);
    int64_t wakeUpsToNextCall() const;
    bool loopCallDue();
    void wakeWith(const std::function<void()> &lChange);
    void callRunLoop();
    void endNotice();
    bool neverStarted() const;
    static void registerUnique(TZulThread *O, const QString &lBase);

    std::atomic<TObject *> fOwner;
    std::atomic<bool> fEnabled{false};
    std::atomic<int32_t> fInterval{10};
    std::atomic<int32_t> fTag{0};
    std::atomic<int32_t> fTickMs{kTickMs};
    std::atomic<int64_t> fTicks{0};
    std::atomic<bool> fRunNow{false};
    std::atomic<bool> fTerminated{false};
    std::atomic<bool> fStartPending{false};
    bool fEnded = false;  // main thread only: the end notice ran

    mutable std::mutex fMutex;  // guards fName, the handlers and fChanges; also the wake-up wait
    std::condition_variable fWake;
    uint64_t fChanges = 0;  // counts the changes that end a sleep
    QString fName;
    TZulRunLoop fOnRunLoop;
    TZulFinish fOnFinish;
};
