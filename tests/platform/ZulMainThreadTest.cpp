#include "platform/ZulMainThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace {

constexpr qint64 kWaitMs = 10000;

// A test with a Qt application object, whose thread (this one) is the main thread.
class ZulMainThreadInApplication : public ::testing::Test
{
protected:
    int fArgc = 1;
    char fName[16] = "platform_tests";
    char *fArgv[2] = {fName, nullptr};
    QCoreApplication fApp{fArgc, fArgv};
};

// Runs lWork on a worker thread while this thread pumps its events; true when it ended.
template <class Work>
bool runOnWorker(Work &&lWork)
{
    auto worker = std::async(std::launch::async, std::forward<Work>(lWork));
    QElapsedTimer clock;
    clock.start();
    while (worker.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && clock.elapsed() < kWaitMs)
        QCoreApplication::processEvents();
    return worker.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The message of what running lWork on the main thread threw; empty when nothing was thrown.
std::string failureOf(const std::function<void()> &lWork)
{
    try {
        ZulRunOnMainThread(lWork);
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return {};
}

TEST(ZulMainThread, WithoutAnApplicationNoThreadIsTheMainOneAndWorkRunsOnTheCallersThread)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(ZulOnMainThread());
    bool workerOnMain = true;
    std::thread::id ranOn, posted;
    std::string failure;
    std::thread::id workerId;
    std::thread worker([&] {
        workerId = std::this_thread::get_id();
        workerOnMain = ZulOnMainThread();
        ZulRunOnMainThread([&] { ranOn = std::this_thread::get_id(); });
        ZulPostToMainThread([&] { posted = std::this_thread::get_id(); });
        failure = failureOf([] { throw std::runtime_error("zła sekcja"); });
    });
    worker.join();
    EXPECT_FALSE(workerOnMain);
    EXPECT_EQ(ranOn, workerId);
    EXPECT_EQ(posted, workerId);
    EXPECT_EQ(failure, "zła sekcja");
}

// An application object made anew in the same place but on another thread makes that thread
// the main one, for a thread that asked before as well.
TEST(ZulMainThread, AnApplicationMadeAnewOnAnotherThreadMovesTheMainThread)
{
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    int argc = 1;
    char name[] = "platform_tests";
    char *argv[] = {name, nullptr};
    std::optional<QCoreApplication> app;
    app.emplace(argc, argv);
    EXPECT_TRUE(ZulOnMainThread());
    app.reset();

    std::promise<bool> made;
    std::promise<void> asked;
    std::thread other([&] {
        app.emplace(argc, argv);
        made.set_value(ZulOnMainThread());
        asked.get_future().wait();
        app.reset();
    });
    EXPECT_TRUE(made.get_future().get());
    EXPECT_FALSE(ZulOnMainThread());
    asked.set_value();
    other.join();
}

TEST_F(ZulMainThreadInApplication, OnlyTheApplicationsThreadIsTheMainOne)
{
    EXPECT_TRUE(ZulOnMainThread());
    EXPECT_FALSE(ZulOnWidgetThread()) << "an application without widgets";
    bool workerOnMain = true;
    std::thread([&] { workerOnMain = ZulOnMainThread(); }).join();
    EXPECT_FALSE(workerOnMain);
}

TEST_F(ZulMainThreadInApplication, RunsTheWorkOfAWorkerOnTheMainThreadAndCarriesItsErrorBack)
{
    QThread *ranOn = nullptr;
    std::string failure;
    ASSERT_TRUE(runOnWorker([&] {
        ZulRunOnMainThread([&] { ranOn = QThread::currentThread(); });
        failure = failureOf([] { throw std::runtime_error("zła sekcja"); });
    }));
    EXPECT_EQ(ranOn, fApp.thread());
    EXPECT_EQ(failure, "zła sekcja");
}

TEST_F(ZulMainThreadInApplication, WorkPostedByAWorkerRunsLaterOnTheMainThread)
{
    QThread *ranOn = nullptr;
    std::thread([&] { ZulPostToMainThread([&] { ranOn = QThread::currentThread(); }); }).join();
    EXPECT_EQ(ranOn, nullptr) << "nothing runs before the main thread turns to its events";
    QCoreApplication::processEvents();
    EXPECT_EQ(ranOn, fApp.thread());
}

} // namespace
