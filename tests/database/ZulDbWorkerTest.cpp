// The connection's own thread: every job runs on that one thread, one at a time, and a
// job's exception reaches its caller.
#include "database/ZulDbWorker.h"

#include "core/ZulError.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

TEST(ZulDbWorker, RunsEveryCallersJobOnItsOneThreadOneAtATime)
{
    TQamDbWorker worker;
    std::set<std::thread::id> threads;
    int running = 0;
    int most = 0;
    std::vector<std::thread> callers;
    for (int c = 0; c < 4; ++c) {
        callers.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                worker.Run([&] {
                    most = std::max(most, ++running);
                    threads.insert(std::this_thread::get_id());
                    --running;
                });
            }
        });
    }
    for (std::thread &caller : callers)
        caller.join();
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_NE(*threads.begin(), std::this_thread::get_id());
    EXPECT_EQ(most, 1);
}

TEST(ZulDbWorker, HandsTheJobsExceptionToItsCaller)
{
    TQamDbWorker worker;
    try {
        worker.Run([] { throw ZulError(QStringLiteral("server gone")); });
        FAIL() << "no exception";
    } catch (const ZulError &error) {
        EXPECT_EQ(error.message(), QStringLiteral("server gone"));
    }
    int answer = 0;
    worker.Run([&answer] { answer = 42; });
    EXPECT_EQ(answer, 42);
}

} // namespace
