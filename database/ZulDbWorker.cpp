// The connection's own thread.
#include "database/ZulDbWorker.h"

#include "core/ZulError.h"

#include <chrono>
#include <pthread.h>
#include <utility>

// Shared with the thread, so that an abandoned thread outlives the worker object.
struct TQamDbWorker::State
{
    std::mutex mutex;
    std::condition_variable changed;
    std::function<void()> job;     // the job in hand, a copy the caller may not outlive
    bool pending = false;          // a job waits to be run or runs
    bool done = false;
    std::exception_ptr error;
    bool stop = false;
    bool stuck = false;
    std::function<void()> lastJob; // what an abandoned worker runs before it ends
};

TQamDbWorker::TQamDbWorker() : fState(std::make_shared<State>())
{
    fThread = std::thread([state = fState] { Loop(state); });
}

TQamDbWorker::~TQamDbWorker()
{
    if (!fThread.joinable())
        return;
    {
        std::lock_guard<std::mutex> lock(fState->mutex);
        fState->stop = true;
    }
    fState->changed.notify_all();
    fThread.join();
}

void TQamDbWorker::Run(const std::function<void()> &lJob)
{
    if (!Hand(lJob, -1))
        throw ZulError(QStringLiteral("The database connection's thread is still busy"));
}

bool TQamDbWorker::RunFor(const std::function<void()> &lJob, int32_t lTimeoutMs)
{
    return Hand(lJob, lTimeoutMs);
}

bool TQamDbWorker::Hand(const std::function<void()> &lJob, int32_t lTimeoutMs)
{
    if (std::this_thread::get_id() == fThread.get_id()) {
        lJob();
        return true;
    }
    std::lock_guard<std::mutex> caller(fCallers);
    State &s = *fState;
    std::unique_lock<std::mutex> lock(s.mutex);
    if (s.stuck) {
        if (!s.done)
            return false;
        // The job that outlasted its caller has ended since: the thread is free again.
        s.stuck = false;
    }
    s.job = lJob;
    s.pending = true;
    s.done = false;
    s.error = nullptr;
    s.changed.notify_all();
    const auto finished = [&s] { return s.done; };
    if (lTimeoutMs < 0)
        s.changed.wait(lock, finished);
    else if (!s.changed.wait_for(lock, std::chrono::milliseconds(lTimeoutMs), finished)) {
        s.stuck = true;
        return false;
    }
    s.pending = false;
    s.job = nullptr;
    if (s.error)
        std::rethrow_exception(std::exchange(s.error, nullptr));
    return true;
}

void TQamDbWorker::Abandon(std::function<void()> lLastJob)
{
    {
        std::lock_guard<std::mutex> lock(fState->mutex);
        fState->lastJob = std::move(lLastJob);
        fState->stop = true;
    }
    fState->changed.notify_all();
    fThread.detach();
}

bool TQamDbWorker::Stuck() const
{
    std::lock_guard<std::mutex> lock(fState->mutex);
    return fState->stuck && !fState->done;
}

void TQamDbWorker::Loop(const std::shared_ptr<State> &lState)
{
    pthread_setname_np(pthread_self(), "zul-database");
    State &s = *lState;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.changed.wait(lock, [&s] { return s.stop || (s.pending && !s.done); });
        if (s.pending && !s.done) {
            const std::function<void()> job = s.job;
            lock.unlock();
            std::exception_ptr error;
            try {
                job();
            } catch (...) {
                error = std::current_exception();
            }
            lock.lock();
            s.error = error;
            s.done = true;
            s.changed.notify_all();
            continue;
        }
        // Stopping: an abandoned worker frees what it was left, on this thread.
        std::function<void()> last = std::exchange(s.lastJob, nullptr);
        lock.unlock();
        if (last)
            last();
        return;
    }
}
