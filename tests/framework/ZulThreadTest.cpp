#include "framework/ZulThread.h"

#include "core/ZulError.h"
#include "script/ZulScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>

#include <gtest/gtest.h>

#include <atomic>
#include <algorithm>
#include <climits>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <unistd.h>

namespace {

// Runs the main thread's events (deferred deletions included) until lDone holds;
// false when lMs passed first.
bool processUntil(const std::function<bool()> &lDone, int lMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!lDone()) {
        if (timer.elapsed() > lMs)
            return false;
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QThread::msleep(1);
    }
    return true;
}

// The wake-up counts at which the loop handler ran, written by the worker thread.
class CallLog
{
public:
    void add(int64_t lTick)
    {
        std::lock_guard lock(fMutex);
        fTicks.push_back(lTick);
    }
    std::vector<int64_t> ticks()
    {
        std::lock_guard lock(fMutex);
        return fTicks;
    }
    size_t size()
    {
        std::lock_guard lock(fMutex);
        return fTicks.size();
    }

private:
    std::mutex fMutex;
    std::vector<int64_t> fTicks;
};

// Every test starts and ends with an empty registry; whatever a test leaves running is
// ended here.
class ZulThreadWorkers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NE(QCoreApplication::instance(), nullptr);
        ASSERT_EQ(TZulThread::ThreadCount(), 0);
    }
    void TearDown() override { EXPECT_TRUE(TZulThread::TerminateAllThread(5000)); }

    // A suspended worker with a 1 ms wake-up that counts its end notices; started
    // unless lStart is false.
    TZulThread *worker(const QString &lName, int32_t lInterval, bool lEnabled, bool lStart = true)
    {
        auto *w = new TZulThread(nullptr, lName, true);
        w->setTickPeriod(1);
        w->setInterval(lInterval);
        w->setEnabled(lEnabled);
        w->setOnFinish([this](TZulThread *) { ++fFinished; });
        if (lStart)
            w->start();
        return w;
    }

    // Runs lWorker until its handler has logged lCalls calls, then ends it.
    std::vector<int64_t> firstCalls(TZulThread *lWorker, CallLog &lLog, size_t lCalls)
    {
        QPointer<TZulThread> watched(lWorker);
        EXPECT_TRUE(processUntil([&] { return lLog.size() >= lCalls; }));
        lWorker->Terminate();
        EXPECT_TRUE(processUntil([&] { return watched.isNull(); }));
        std::vector<int64_t> ticks = lLog.ticks();
        ticks.resize(std::min(ticks.size(), lCalls));
        return ticks;
    }

    std::atomic<int> fFinished{0};
};

}  // namespace

// ---- Names and the registry -------------------------------------------------------

TEST_F(ZulThreadWorkers, NamesAreMadeUniqueWithoutRegardToCase)
{
    struct Case
    {
        const char *requested;
        const char *registered;
    };
    const Case cases[] = {
        {"X", "X"}, {"X", "X1"}, {"x", "x2"}, {"", "ZulThread"}, {"", "ZulThread1"}, {"ZulThread1", "ZulThread11"},
    };
    for (const Case &c : cases) {
        TZulThread *w = worker(QString::fromUtf8(c.requested), 1, false, false);
        EXPECT_EQ(w->Name(), QString::fromUtf8(c.registered)) << c.requested;
        EXPECT_EQ(TZulThread::GetThread(QString::fromUtf8(c.registered).toUpper()), w) << c.registered;
    }
    EXPECT_EQ(TZulThread::ThreadCount(), 6);
}

TEST_F(ZulThreadWorkers, RenamingKeepsTheRegisteredName)
{
    TZulThread *w = worker(QStringLiteral("Before"), 1, false, false);
    w->setName(QStringLiteral("After"));

    EXPECT_EQ(w->Name(), QStringLiteral("After"));
    EXPECT_FALSE(TZulThread::IsThread(QStringLiteral("After")));
    EXPECT_EQ(TZulThread::GetThread(QStringLiteral("before")), w);
}

// ---- The loop -----------------------------------------------------------------------

TEST_F(ZulThreadWorkers, LoopHandlerRunsEveryIntervalTimesFourWakeUps)
{
    struct Case
    {
        int32_t interval;
        std::vector<int64_t> calls;
    };
    // An interval below 1 has no meaning of its own and counts as 1.
    const Case cases[] = {
        {1, {4, 8, 12}}, {2, {8, 16, 24}}, {0, {4, 8, 12}}, {-7, {4, 8, 12}}, {INT32_MIN, {4, 8, 12}},
    };
    for (const Case &c : cases) {
        CallLog log;
        TZulThread *w = worker(QStringLiteral("Loop"), c.interval, true, false);
        w->setOnRunLoop([&log, w] { log.add(w->Ticks()); });
        w->start();
        EXPECT_EQ(firstCalls(w, log, c.calls.size()), c.calls) << "interval " << c.interval;
    }
}

TEST_F(ZulThreadWorkers, HugeIntervalNeverOverflowsThePeriod)
{
    CallLog log;
    TZulThread *w = worker(QStringLiteral("Huge"), INT32_MAX, true, false);
    w->setOnRunLoop([&log, w] { log.add(w->Ticks()); });
    w->start();
    w->RunLoopNow();

    ASSERT_TRUE(processUntil([&] { return log.size() >= 1; }));
    processUntil([] { return false; }, 40);
    EXPECT_EQ(log.ticks(), std::vector<int64_t>{1}) << "only the call asked for, at the first wake-up";
}

namespace {

// The context switches the thread lTid made of its own accord: one per wake-up.
int64_t voluntarySwitches(pid_t lTid)
{
    QFile status(QStringLiteral("/proc/self/task/%1/status").arg(lTid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("voluntary_ctxt_switches:"))
            return line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
    }
    return -1;
}

}  // namespace

// An idle worker sleeps until its next loop call is due: it is not woken for the wake-ups
// in between, and a change of interval still reaches it at once.
TEST_F(ZulThreadWorkers, IdleWorkerSleepsUntilItsNextCallAndWakesForChanges)
{
    CallLog log;
    std::atomic<pid_t> tid{0};
    TZulThread *w = worker(QStringLiteral("Idle"), 3600, true, false);
    w->setOnRunLoop([&log, &tid, w] {
        tid.store(static_cast<pid_t>(::gettid()));
        log.add(w->Ticks());
    });
    w->start();
    w->RunLoopNow();
    ASSERT_TRUE(processUntil([&] { return log.size() >= 1; }));

    const int64_t before = voluntarySwitches(tid.load());
    processUntil([] { return false; }, 50);
    const int64_t after = voluntarySwitches(tid.load());
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, 5) << "50 wake-ups of 1 ms passed with no call due";

    // The wake-ups slept through still count: the next call is at the next multiple of 4.
    w->setInterval(1);
    ASSERT_TRUE(processUntil([&] { return log.size() >= 2; }));
    const std::vector<int64_t> ticks = log.ticks();
    EXPECT_GE(ticks[1], 40);
    EXPECT_EQ(ticks[1] % 4, 0);
}

// A worker with nothing to call (a server's, which serves on the main loop) is not woken for
// its wake-ups at all; a handler set later is called at the next due one, the wake-ups
// slept through counted.
TEST_F(ZulThreadWorkers, WorkerWithoutALoopHandlerSleepsUntilOneIsSet)
{
    CallLog log;
    std::atomic<pid_t> tid{0};
    TZulThread *w = worker(QStringLiteral("Bare"), 1, true, false);
    const auto handler = [&log, &tid, w] {
        tid.store(static_cast<pid_t>(::gettid()));
        log.add(w->Ticks());
    };
    w->setOnRunLoop(handler);
    w->start();
    ASSERT_TRUE(processUntil([&] { return log.size() >= 1; }));
    // The handler may have run a few more times before it is taken away: every call so far
    // is at or before this count.
    w->setOnRunLoop(nullptr);
    const int64_t idleFrom = w->Ticks();

    const int64_t before = voluntarySwitches(tid.load());
    processUntil([] { return false; }, 100);
    const int64_t after = voluntarySwitches(tid.load());
    ASSERT_GE(before, 0);
    EXPECT_LT(after - before, 5) << "100 wake-ups of 1 ms passed with a call due every 4th, but nothing to call";

    w->setOnRunLoop(handler);
    const auto callAfterTheSleep = [&log, idleFrom]() -> std::optional<int64_t> {
        for (const int64_t tick : log.ticks())
            if (tick > idleFrom)
                return tick;
        return std::nullopt;
    };
    ASSERT_TRUE(processUntil([&] { return callAfterTheSleep().has_value(); }));
    const int64_t next = *callAfterTheSleep();
    EXPECT_GE(next, idleFrom + 50) << "the 100 wake-ups slept through were not counted";
    EXPECT_EQ(next % 4, 0);
}

// The wake-ups a worker without a loop handler slept through found nothing to call, as if it
// had woken for each: a RunLoopNow asked meanwhile is spent at the next one, and a handler set
// later runs at the next regular call, not at once.
TEST_F(ZulThreadWorkers, HandlerSetAfterASleepWithoutOneRunsAtTheNextRegularCall)
{
    CallLog log;
    TZulThread *w = worker(QStringLiteral("Bare"), 10, true);
    w->RunLoopNow();
    processUntil([] { return false; }, 100);

    w->setOnRunLoop([&log, w] { log.add(w->Ticks()); });
    const std::vector<int64_t> ticks = firstCalls(w, log, 1);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_GE(ticks[0], 40);
    EXPECT_EQ(ticks[0] % 40, 0) << "called at wake-up " << ticks[0] << ", between regular calls";
}

TEST_F(ZulThreadWorkers, RunLoopNowAddsOneCallAtTheNextWakeUpWithoutShiftingTheOthers)
{
    CallLog log;
    TZulThread *w = worker(QStringLiteral("Now"), 1, true, false);
    w->setOnRunLoop([&log, w] {
        log.add(w->Ticks());
        if (w->Ticks() == 4)
            w->RunLoopNow();
    });
    w->start();

    const std::vector<int64_t> expected = {4, 5, 8, 12};
    EXPECT_EQ(firstCalls(w, log, expected.size()), expected);
}

TEST_F(ZulThreadWorkers, DisabledWorkerKeepsARunNowRequestUntilEnabled)
{
    CallLog log;
    TZulThread *w = worker(QStringLiteral("Later"), 1, false, false);
    w->setOnRunLoop([&log, w] { log.add(w->Ticks()); });
    w->start();
    w->RunLoopNow();

    processUntil([] { return false; }, 30);
    EXPECT_EQ(log.size(), 0u);
    EXPECT_EQ(w->Ticks(), 0) << "a disabled worker does not count its wake-ups";

    w->setEnabled(true);
    EXPECT_EQ(firstCalls(w, log, 1), std::vector<int64_t>{1});
}

// ---- Ending -------------------------------------------------------------------------

TEST_F(ZulThreadWorkers, StartsAfterConstructionAndFreesItselfWithOnFinishOnTheMainThread)
{
    auto *w = new TZulThread(nullptr, QStringLiteral("Self"), false);
    QPointer<TZulThread> watched(w);
    QThread *finishedOn = nullptr;
    bool registeredDuringNotice = false;
    w->setOnFinish([&](TZulThread *Sender) {
        EXPECT_EQ(Sender, w);
        finishedOn = QThread::currentThread();
        registeredDuringNotice = TZulThread::IsThread(QStringLiteral("Self"));
    });
    EXPECT_FALSE(w->isRunning()) << "the thread starts once the constructor has returned";

    ASSERT_TRUE(processUntil([&] { return w->isRunning(); }));
    w->Terminate();
    ASSERT_TRUE(processUntil([&] { return watched.isNull(); }));

    EXPECT_EQ(finishedOn, QCoreApplication::instance()->thread());
    EXPECT_TRUE(registeredDuringNotice) << "the worker leaves the registry after its end notice";
    EXPECT_FALSE(TZulThread::IsThread(QStringLiteral("Self")));
}

TEST_F(ZulThreadWorkers, ErrorOutOfTheLoopHandlerEndsTheWorkerWithItsEndNotice)
{
    TZulThread *w = worker(QStringLiteral("Failing"), 1, true, false);
    QPointer<TZulThread> watched(w);
    w->setOnRunLoop([] { throw ZulError(QStringLiteral("Błąd kanału")); });
    w->start();

    ASSERT_TRUE(processUntil([&] { return watched.isNull(); }));
    EXPECT_EQ(fFinished, 1);
    EXPECT_EQ(TZulThread::ThreadCount(), 0);
}

TEST_F(ZulThreadWorkers, DeletingANeverStartedWorkerRunsItsEndNotice)
{
    TZulThread *w = worker(QStringLiteral("Idle"), 1, false, false);
    delete w;
    EXPECT_EQ(fFinished, 1);
    EXPECT_FALSE(TZulThread::IsThread(QStringLiteral("Idle")));
}

TEST_F(ZulThreadWorkers, DeletingAWorkerThatWaitsForTheMainThreadDoesNotDeadlock)
{
    std::atomic<bool> inHandler{false};
    TZulThread *w = worker(QStringLiteral("Busy"), 1, true, false);
    w->setOnRunLoop([&inHandler, w] {
        inHandler = true;
        while (!w->Terminated())
            w->setInterval(2);  // each call waits for the main thread
    });
    w->start();
    ASSERT_TRUE(processUntil([&] { return inHandler.load(); }));

    delete w;
    EXPECT_EQ(fFinished, 1);
    EXPECT_EQ(TZulThread::ThreadCount(), 0);
}

TEST_F(ZulThreadWorkers, DeletingAWorkerThatWaitsForACallToTheApplicationDoesNotDeadlock)
{
    std::atomic<bool> inHandler{false};
    TZulThread *w = worker(QStringLiteral("Busy"), 1, true, false);
    w->setOnRunLoop([&inHandler, w] {
        inHandler = true;
        // Each call waits for the main thread, as a device-list lookup of a worker does.
        while (!w->Terminated())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::BlockingQueuedConnection);
    });
    w->start();
    ASSERT_TRUE(processUntil([&] { return inHandler.load(); }));

    delete w;
    EXPECT_EQ(fFinished, 1);
    EXPECT_EQ(TZulThread::ThreadCount(), 0);
}

TEST_F(ZulThreadWorkers, WorkerMadeOnAnotherThreadLivesOnTheMainThread)
{
    TZulThread *made = nullptr;
    std::atomic<bool> done{false};
    std::thread maker([&] {
        made = new TZulThread(nullptr, QStringLiteral("Remote"), true);
        made->setEnabled(true);
        done = true;
    });
    const bool finished = processUntil([&] { return done.load(); });
    maker.join();
    ASSERT_TRUE(finished);

    EXPECT_EQ(made->thread(), QCoreApplication::instance()->thread());
    EXPECT_EQ(TZulThread::GetThread(QStringLiteral("Remote")), made);
    EXPECT_TRUE(made->Enabled());
}

// ---- Ending them all ----------------------------------------------------------------

TEST_F(ZulThreadWorkers, TerminateAllEndsAndFreesEveryWorkerRenamedOnesIncluded)
{
    std::vector<QPointer<TZulThread>> workers;
    for (const char *name : {"Alpha", "Beta", "Gamma"}) {
        auto *w = new TZulThread(nullptr, QString::fromUtf8(name), true);  // the real 250 ms wake-up
        w->setOnFinish([this](TZulThread *) { ++fFinished; });
        w->setEnabled(true);
        w->start();
        workers.emplace_back(w);
    }
    workers[1]->setName(QStringLiteral("Renamed"));
    ASSERT_TRUE(processUntil([&] { return workers[0]->isRunning() && workers[1]->isRunning() && workers[2]->isRunning(); }));

    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(TZulThread::TerminateAllThread(60000));
    EXPECT_LT(timer.elapsed(), 30000) << "the call returns once every worker is gone, not at the budget's end";

    EXPECT_EQ(fFinished, 3);
    for (const QPointer<TZulThread> &w : workers)
        EXPECT_TRUE(w.isNull()) << "every worker is freed before TerminateAllThread returns";
}

TEST_F(ZulThreadWorkers, StuckWorkersUseTheBudgetWithoutHoldingUpTheOthers)
{
    constexpr int kStuck = 3;
    constexpr int kBudgetMs = 1000;
    std::atomic<int> inHandler{0};
    std::atomic<bool> release{false};
    std::vector<QPointer<TZulThread>> stuck;
    for (int i = 0; i < kStuck; ++i) {
        stuck.emplace_back(worker(QStringLiteral("A%1").arg(i), 1, true, false));
        stuck.back()->setOnRunLoop([&] {
            ++inHandler;
            while (!release)
                QThread::msleep(1);
        });
        stuck.back()->start();
    }
    QPointer<TZulThread> healthy(worker(QStringLiteral("B"), 1, true));
    ASSERT_TRUE(processUntil([&] { return inHandler.load() == kStuck; }));

    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(TZulThread::TerminateAllThread(kBudgetMs));
    const qint64 elapsed = timer.elapsed();
    EXPECT_GE(elapsed, kBudgetMs);
    EXPECT_LT(elapsed, kStuck * kBudgetMs) << "the budget bounds the whole call, not each stuck worker's wait";
    EXPECT_TRUE(healthy.isNull()) << "the worker after the stuck ones was told and ended";
    EXPECT_TRUE(TZulThread::IsThread(QStringLiteral("A0")));

    release = true;
    EXPECT_TRUE(processUntil([&] { return std::all_of(stuck.begin(), stuck.end(), [](const auto &w) { return w.isNull(); }); }));
}

TEST_F(ZulThreadWorkers, TerminateAllWithNoBudgetTellsNobody)
{
    TZulThread *w = worker(QStringLiteral("Kept"), 1, true);
    EXPECT_FALSE(TZulThread::TerminateAllThread(0));
    EXPECT_FALSE(w->Terminated());
    EXPECT_TRUE(TZulThread::IsThread(QStringLiteral("Kept")));
}

TEST_F(ZulThreadWorkers, TerminateAllServesWorkersThatCallTheMainThreadWhileEnding)
{
    std::atomic<bool> inHandler{false};
    std::atomic<bool> setterReturned{false};
    TZulThread *w = worker(QStringLiteral("Closing"), 1, true, false);
    w->setOnRunLoop([&, w] {
        inHandler = true;
        while (!w->Terminated())
            QThread::msleep(1);
        w->setEnabled(false);  // waits until the main thread carries it out
        setterReturned = true;
    });
    w->start();
    ASSERT_TRUE(processUntil([&] { return inHandler.load(); }));

    EXPECT_TRUE(TZulThread::TerminateAllThread(2000));
    EXPECT_TRUE(setterReturned);
    EXPECT_EQ(fFinished, 1);
}

TEST_F(ZulThreadWorkers, TerminateAllEndsAWorkerThatNeverStarted)
{
    QPointer<TZulThread> w(worker(QStringLiteral("Suspended"), 1, true, false));
    EXPECT_TRUE(TZulThread::TerminateAllThread(1000));
    EXPECT_EQ(fFinished, 1);
    EXPECT_TRUE(w.isNull());
}

// ---- Stack -------------------------------------------------------------------------

// Workers run scripts: the deepest recursion the script engine allows (10 000 calls below
// the one the host made) fits a worker's stack, sanitizer build included.
TEST_F(ZulThreadWorkers, LoopHandlerRunsTheDeepestRecursionAScriptMayMake)
{
    TZulThread *w = worker(QStringLiteral("Deep"), 1, true, false);
    QPointer<TZulThread> watched(w);
    std::atomic<bool> done{false};
    QString outcome;
    w->setOnRunLoop([&] {
        if (done)
            return;
        TScriptEngine engine;
        if (!engine.compile(QStringLiteral("function Depth(n: integer): integer;\n"
                                           "begin\n"
                                           "  if n = 0 then Result := 0 else Result := 1 + Depth(n - 1);\n"
                                           "end;"))) {
            outcome = engine.error().text();
        } else {
            TScriptValue result;
            if (engine.call(QStringLiteral("Depth"), {TScriptValue(10000)}, result) != TScriptCallResult::Done)
                outcome = engine.error().text();
            else
                outcome = result.toString();
        }
        done = true;
    });
    w->start();
    ASSERT_TRUE(processUntil([&] { return done.load(); }, 30000));
    w->Terminate();
    ASSERT_TRUE(processUntil([&] { return watched.isNull(); }));
    EXPECT_EQ(outcome, QStringLiteral("10000"));
}
