#include "core/ZulThreads.h"
#include "platform/ZulProgramEnd.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Failure messages show the text, not its UTF-16 units.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

// ---- Lock table -----------------------------------------------------------

TEST(ZulThreadLocker, ContendingThreadsHoldTheTokenOneAtATime)
{
    TZulThreadLocker locker;
    const int token = 0;
    constexpr int kThreads = 4;
    constexpr int kRounds = 200;
    std::atomic<int> inside{0};
    std::atomic<int> mostInside{0};
    std::atomic<int> refused{0};
    int counter = 0;  // guarded by the token alone

    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                if (!locker.Enter(&token, QString(), 100000)) {
                    ++refused;
                    continue;
                }
                const int now = ++inside;
                int seen = mostInside.load();
                while (now > seen && !mostInside.compare_exchange_weak(seen, now)) {
                }
                ++counter;
                --inside;
                locker.Exit(&token);
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();

    EXPECT_EQ(refused.load(), 0);
    EXPECT_EQ(mostInside.load(), 1);
    EXPECT_EQ(counter, kThreads * kRounds);
    EXPECT_TRUE(locker.Enter(&token, QString(), 0)) << "the last holder's Exit freed the token";
}

TEST(ZulThreadLocker, WaiterGetsTheTokenOnceTheHolderExits)
{
    TZulThreadLocker locker;
    const int token = 0;
    ASSERT_TRUE(locker.Enter(&token, QStringLiteral("holder"), 0));

    std::atomic<bool> waiterGotIt{false};
    std::thread waiter([&] { waiterGotIt = locker.Enter(&token, QStringLiteral("waiter"), 60000); });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    locker.Exit(&token);
    waiter.join();

    EXPECT_TRUE(waiterGotIt.load());
    EXPECT_FALSE(locker.Enter(&token, QString(), 0)) << "the waiter now holds the token";
}

// A waiter with a day's steps left gives up at the program's end instead of holding it up.
TEST(ZulThreadLocker, AWaiterGivesUpOnceTheProgramsEndIsAsked)
{
    TZulThreadLocker locker;
    const int token = 0;
    ASSERT_TRUE(locker.Enter(&token, QStringLiteral("holder"), 0));
    bool entered = true;
    std::thread waiter([&] { entered = locker.Enter(&token, QStringLiteral("waiter"), 24 * 3600 * 1000); });
    ZulAskProgramEnd();
    waiter.join();
    ZulForgetProgramEnd();
    EXPECT_FALSE(entered);
    locker.Exit(&token);
    EXPECT_TRUE(locker.Enter(&token, QString(), 0)) << "the waiter's refusal added nothing";
}

TEST(ZulThreadLocker, HeldTokenRefusesAfterItsStepsAndIsHeldOnce)
{
    TZulThreadLocker locker;
    const int token = 0;
    ASSERT_TRUE(locker.Enter(&token, QString(), 50));

    bool otherThread = true;
    std::thread([&] { otherThread = locker.Enter(&token, QString(), 50); }).join();
    EXPECT_FALSE(otherThread);
    EXPECT_FALSE(locker.Enter(&token, QString(), 50)) << "the table is not re-entrant";

    locker.Exit(&token);
    EXPECT_TRUE(locker.Enter(&token, QString(), 0)) << "one Exit frees it: the refusals added nothing";
}

TEST(ZulThreadLocker, TimeOutOfZeroOrLessAnswersAtOnce)
{
    TZulThreadLocker locker;
    const int token = 0;
    EXPECT_TRUE(locker.Enter(&token, QString(), 0)) << "a free token needs no step";
    EXPECT_FALSE(locker.Enter(&token, QString(), 0));
    EXPECT_FALSE(locker.Enter(&token, QString(), -5));
}

TEST(ZulThreadLocker, TokensAreIndependent)
{
    TZulThreadLocker locker;
    const int first = 0;
    const int second = 0;
    ASSERT_TRUE(locker.Enter(&first, QString(), 0));
    EXPECT_TRUE(locker.Enter(&second, QString(), 0));
    locker.Exit(&second);
    EXPECT_FALSE(locker.Enter(&first, QString(), 0)) << "freeing one token leaves the other held";
}

TEST(ZulThreadLocker, ExitFreesTheTokenWhoeverEnteredIt)
{
    TZulThreadLocker locker;
    const int token = 0;
    const int neverEntered = 0;
    std::thread([&] { ASSERT_TRUE(locker.Enter(&token, QString(), 0)); }).join();

    locker.Exit(&neverEntered);
    EXPECT_FALSE(locker.Enter(&token, QString(), 0)) << "exiting a token that is not held changes nothing";

    locker.Exit(&token);
    EXPECT_TRUE(locker.Enter(&token, QString(), 0));
}

TEST(ZulThreadLocker, OnTheMainThreadEnterRunsPendingEventsBetweenSteps)
{
    int argc = 1;
    char name[] = "core_tests";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    TZulThreadLocker locker;
    const int token = 0;
    ASSERT_TRUE(locker.Enter(&token, QString(), 0));

    // Only an event processed while Enter waits can free the token.
    QMetaObject::invokeMethod(&app, [&] { locker.Exit(&token); }, Qt::QueuedConnection);
    EXPECT_TRUE(locker.Enter(&token, QString(), 5000));
}

// ---- Thread registry --------------------------------------------------------

// Stops a test's thread however the test ended, before it is deleted.
struct StopAndDelete
{
    void operator()(QThread *thread) const
    {
        thread->requestInterruption();
        thread->quit();
        thread->wait();
        delete thread;
    }
};
using Worker = std::unique_ptr<QThread, StopAndDelete>;

// A started thread that ends at its stop request, after calling onStop.
Worker startStoppable(std::function<void()> onStop = {})
{
    Worker worker(QThread::create([onStop] {
        while (!QThread::currentThread()->isInterruptionRequested())
            QThread::msleep(1);
        if (onStop)
            onStop();
    }));
    worker->start();
    return worker;
}

// A thread that ignores stop requests and counts the times its event loop was quit;
// only its destructor ends it.
class StubbornThread : public QThread
{
public:
    ~StubbornThread() override
    {
        fReleased = true;
        quit();
        wait();
    }
    std::atomic<int> quits{0};

protected:
    void run() override
    {
        while (!fReleased) {
            exec();
            ++quits;
        }
    }

private:
    std::atomic<bool> fReleased{false};
};

// The registry's waits run on the main thread of an application, as in the service;
// the worker threads' event loops need the application object too.
class ZulThreadsList : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QCoreApplication::instance() == nullptr)
            fApp = std::make_unique<QCoreApplication>(fArgc, fArgv);
    }

private:
    int fArgc = 1;
    char fName[11] = "core_tests";
    char *fArgv[2] = {fName, nullptr};
    std::unique_ptr<QCoreApplication> fApp;
};

TEST_F(ZulThreadsList, CountDescListsTheLowerCasedNamesInOrder)
{
    TZulThreadsList list;
    EXPECT_EQ(list.CountDesc(), QStringLiteral("0: "));
    QThread alpha, beta;
    list.Add(&alpha, QStringLiteral("Alpha"));
    list.Add(&beta, QStringLiteral("BETA"));
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list.CountDesc(), QStringLiteral("2: alpha, beta"));
}

TEST_F(ZulThreadsList, NamesMatchWithoutRegardToCaseAndMayRepeat)
{
    TZulThreadsList list;
    QThread first, second, scanner;
    list.Add(&first, QStringLiteral("Printer"));
    list.Add(&second, QStringLiteral("printer"));
    list.Add(&scanner, QStringLiteral("Scanner"));
    EXPECT_EQ(list.FindThread(QStringLiteral("PRINTER")), 0);
    EXPECT_EQ(list.FindThread(&scanner), 2);

    list.Del(QStringLiteral("pRINTER"));
    EXPECT_FALSE(list.ThreadExists(&first)) << "Del by name removes the first entry of the name";
    EXPECT_EQ(list.FindThread(&second), 0);

    list.Rename(&second, QStringLiteral("Kasa"));
    EXPECT_TRUE(list.ThreadExists(QStringLiteral("KASA")));
    list.Del(&scanner);
    EXPECT_EQ(list.CountDesc(), QStringLiteral("1: kasa"));
}

TEST_F(ZulThreadsList, NullThreadsAndEmptyNamesChangeNothing)
{
    TZulThreadsList list;
    QThread thread;
    list.Add(nullptr, QStringLiteral("x"));
    list.Add(&thread, QString());
    EXPECT_EQ(list.Count(), 0);

    list.Add(&thread, QStringLiteral("x"));
    QThread *none = nullptr;
    list.Del(static_cast<const QThread *>(nullptr));
    list.Del(QString());
    list.Rename(&thread, QString());
    list.Terminate(QString(), false);
    list.Terminate(none, false);
    list.TerminateAndWait(QString(), 100);
    EXPECT_EQ(list.CountDesc(), QStringLiteral("1: x"));
    EXPECT_EQ(list.FindThread(QString()), -1);
    EXPECT_FALSE(list.ThreadExists(static_cast<const QThread *>(nullptr)));
}

TEST_F(ZulThreadsList, ThreadLeavesTheRegistryWhenItFinishesOrIsDestroyed)
{
    TZulThreadsList list;
    Worker finished(QThread::create([] {}));
    list.Add(finished.get(), QStringLiteral("short"));
    finished->start();
    ASSERT_TRUE(finished->wait(10000));
    EXPECT_FALSE(list.ThreadExists(finished.get()));

    auto neverStarted = std::make_unique<QThread>();
    list.Add(neverStarted.get(), QStringLiteral("idle"));
    list.Add(neverStarted.get(), QStringLiteral("idle again"));
    neverStarted.reset();
    EXPECT_EQ(list.Count(), 0);
}

TEST_F(ZulThreadsList, PercentPatternTerminatesMatchingThreadsLastRegisteredFirst)
{
    TZulThreadsList list;
    std::mutex stoppedMutex;
    QStringList stopped;
    auto recorder = [&](const char *name) {
        return [&, name] {
            std::lock_guard lock(stoppedMutex);
            stopped.append(QString::fromLatin1(name));
        };
    };
    Worker a = startStoppable(recorder("a"));
    Worker b = startStoppable(recorder("b"));
    Worker other = startStoppable(recorder("other"));
    Worker c = startStoppable(recorder("c"));
    list.Add(a.get(), QStringLiteral("Worker-A"));
    list.Add(b.get(), QStringLiteral("worker-b"));
    list.Add(other.get(), QStringLiteral("other"));
    list.Add(c.get(), QStringLiteral("WORKER-c"));

    // Waiting for each before asking the next makes the order of asking visible.
    list.Terminate(QStringLiteral("%WoRkEr"), true);

    std::lock_guard lock(stoppedMutex);
    EXPECT_EQ(stopped, (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
    EXPECT_EQ(list.CountDesc(), QStringLiteral("1: other"));
    EXPECT_TRUE(other->isRunning());
}

TEST_F(ZulThreadsList, TerminateWithoutWaitRemovesAtOnceAndClearsTheReference)
{
    TZulThreadsList list;
    std::atomic<bool> stopped{false};
    Worker running = startStoppable([&] { stopped = true; });
    QThread neverStarted;
    list.Add(running.get(), QStringLiteral("running"));
    list.Add(&neverStarted, QStringLiteral("idle"));

    QThread *reference = running.get();
    list.Terminate(reference, false);
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(list.CountDesc(), QStringLiteral("1: idle"));
    EXPECT_TRUE(running->wait(10000));
    EXPECT_TRUE(stopped.load()) << "a started thread is asked to end";

    reference = &neverStarted;
    list.Terminate(reference, false);
    EXPECT_EQ(reference, nullptr);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_FALSE(neverStarted.isRunning());
}

TEST_F(ZulThreadsList, TerminateByNameReachesOnlyTheFirstEntryOfTheName)
{
    TZulThreadsList list;
    Worker first = startStoppable();
    Worker second = startStoppable();
    list.Add(first.get(), QStringLiteral("job"));
    list.Add(second.get(), QStringLiteral("job"));

    list.Terminate(QStringLiteral("JOB"), false);
    EXPECT_TRUE(first->wait(10000));
    EXPECT_EQ(list.FindThread(second.get()), 0);
    EXPECT_TRUE(second->isRunning());
}

TEST_F(ZulThreadsList, TerminateAndWaitOf250MillisecondsTakesThreeSteps)
{
    TZulThreadsList list;
    StubbornThread stubborn;
    stubborn.start();
    list.Add(&stubborn, QStringLiteral("stubborn"));

    // Every step asks again; the thread counts the requests and never ends.
    list.TerminateAndWait(QStringLiteral("Stubborn"), 250);
    EXPECT_EQ(stubborn.quits.load(), 3);
    EXPECT_TRUE(list.ThreadExists(&stubborn)) << "the wait ends at its limit, the entry stays";
}

TEST_F(ZulThreadsList, TerminateAndWaitEndsWhenTheThreadLeaves)
{
    TZulThreadsList list;
    Worker worker = startStoppable();
    QThread neverStarted;
    list.Add(worker.get(), QStringLiteral("worker"));
    list.Add(&neverStarted, QStringLiteral("idle"));

    list.TerminateAndWait(worker.get(), 60000);
    EXPECT_FALSE(list.ThreadExists(worker.get()));
    list.TerminateAndWait(QStringLiteral("idle"), 60000);
    EXPECT_EQ(list.Count(), 0) << "a thread that never started is simply removed";
}

TEST_F(ZulThreadsList, TerminateAllAsksEveryThreadAndEmptiesTheRegistry)
{
    TZulThreadsList list;
    Worker first = startStoppable();
    Worker second = startStoppable();
    list.Add(first.get(), QStringLiteral("first"));
    list.Add(second.get(), QStringLiteral("second"));

    list.TerminateAll();
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(first->wait(10000));
    EXPECT_TRUE(second->wait(10000));
}

TEST_F(ZulThreadsList, TerminateAllAndWaitLeavesRemovalToTheEndingThreads)
{
    TZulThreadsList list;
    Worker first = startStoppable();
    Worker second = startStoppable();
    list.Add(first.get(), QStringLiteral("first"));
    list.Add(second.get(), QStringLiteral("second"));
    list.TerminateAllAndWait(60);
    EXPECT_EQ(list.Count(), 0);

    StubbornThread stubborn;
    stubborn.start();
    list.Add(&stubborn, QStringLiteral("stubborn"));
    list.TerminateAllAndWait(1);
    EXPECT_EQ(list.CountDesc(), QStringLiteral("1: stubborn")) << "the wait ends at its limit";
}

} // namespace
