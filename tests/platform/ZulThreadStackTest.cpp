// The thread stack facts the script evaluator relies on: where the calling thread's stack
// ends, and a main thread whose stack may grow as far as a worker's.
#include "platform/ZulThreadStack.h"

#include <QThread>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

TEST(ZulThreadStack, LimitLiesBelowTheRunningFrameWithinTheThreadsStack)
{
    uintptr_t limit = 0, frame = 0;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        limit = ZulThreadStackLimit();
        frame = uintptr_t(__builtin_frame_address(0));
    }));
    thread->setStackSize(4u << 20);
    thread->start();
    thread->wait();
    // At least the size asked lies below the frame (the system may hand out a larger
    // stack it kept from an ended thread).
    ASSERT_NE(limit, 0u);
    EXPECT_LT(limit, frame);
    EXPECT_GE(frame - limit, uintptr_t(3) << 20);
    EXPECT_LE(frame - limit, uintptr_t(256) << 20);
}

// Uses about 32 MB of stack, 64 KB per call.
int deepen(int calls)
{
    volatile char block[64 * 1024];
    block[0] = char(calls & 1);
    return calls == 0 ? 0 : deepen(calls - 1) + block[0];
}

TEST(ZulThreadStack, MainThreadStackGrowsAsFarAsAWorkersOnce)
{
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (!ZulGrowMainThreadStack())
            ::_exit(2);
        const uintptr_t frame = uintptr_t(__builtin_frame_address(0));
        if (frame - ZulThreadStackLimit() < (uintptr_t(48) << 20))
            ::_exit(3);
        ::_exit(deepen(512) >= 0 ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
