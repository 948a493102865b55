// The connection lock and the process-wide lock of file databases: re-entrance for the
// holder, waiting for other threads, the holder's text, and going on after the bounded wait.
#include "database/ZulDbLocks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

TEST(ZulDbLocks, HolderTakesTheConnectionAgainAndOthersWaitForTheLastRelease)
{
    TQamConnectionLock lock(false);
    lock.Lock(QStringLiteral("outer"), 0);
    lock.Lock(QStringLiteral("inner"), 0);
    EXPECT_EQ(lock.Holder(), QStringLiteral("inner"));

    std::atomic<bool> entered{false};
    std::thread other([&] {
        lock.Lock(QStringLiteral("other"), 0);
        entered = true;
        lock.Unlock();
    });
    lock.Unlock();
    EXPECT_TRUE(lock.Busy());
    EXPECT_FALSE(entered);
    lock.Unlock();
    other.join();
    EXPECT_TRUE(entered);
    EXPECT_FALSE(lock.Busy());
    EXPECT_TRUE(lock.Holder().isEmpty());
}

TEST(ZulDbLocks, UnlockOfAThreadThatHoldsNothingReleasesNothing)
{
    TQamConnectionLock lock(false);
    lock.Lock(QStringLiteral("held"), 0);
    std::thread([&] { lock.Unlock(); }).join();
    EXPECT_TRUE(lock.Busy());
    lock.Unlock();
    EXPECT_FALSE(lock.Busy());
}

TEST(ZulDbLocks, FileDatabasesShareOneLockThatAWaiterLeavesAfterItsBound)
{
    TQamConnectionLock first(true);
    TQamConnectionLock second(true);
    first.Lock(QStringLiteral("INSERT INTO a"), 0);
    EXPECT_EQ(TQamFileDatabasesLock::Instance().Holder(), QStringLiteral("INSERT INTO a"));
    // The same thread passes at once; another thread goes on without the lock after its wait.
    second.Lock(QStringLiteral("INSERT INTO b"), 60000);
    second.Unlock();
    bool held = true;
    std::thread([&] {
        held = TQamFileDatabasesLock::Instance().Lock(QStringLiteral("late"), 10);
    }).join();
    EXPECT_FALSE(held);
    first.Unlock();
    EXPECT_TRUE(TQamFileDatabasesLock::Instance().Holder().isEmpty());
    std::thread([&] {
        held = TQamFileDatabasesLock::Instance().Lock(QStringLiteral("now free"), 10);
        TQamFileDatabasesLock::Instance().Unlock();
    }).join();
    EXPECT_TRUE(held);
}

} // namespace
