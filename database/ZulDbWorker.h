// TQamDbWorker: the thread that owns a thread-affine connection (QtSql). Callers on any
// thread hand it one job at a time and wait for it: the job opens the connection, runs a
// statement and fetches every row, or closes it. A job that outlasts its caller's
// deadline (a client library that waits minutes for a silent server) can be left to
// finish on its own while the caller goes on.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class TQamDbWorker
{
public:
    TQamDbWorker();
    // Ends the thread once the job in hand is done; a worker left with Abandon ends by itself.
    ~TQamDbWorker();

    TQamDbWorker(const TQamDbWorker &) = delete;
    TQamDbWorker &operator=(const TQamDbWorker &) = delete;

    // Runs lJob on the worker thread and waits until it is done; rethrows what lJob threw.
    // Callers on several threads are served one after another; a call from the worker
    // thread itself runs the job at once.
    void Run(const std::function<void()> &lJob);
    // The same, waiting at most lTimeoutMs: false when the job is still running then. Such
    // a job may outlive its caller, so it must use nothing of the caller's but what it holds.
    // Until it ends, the worker takes no other job (Run raises ZulError, RunFor answers false);
    // a caller that gives up on the worker hands it its last job with Abandon.
    [[nodiscard]] bool RunFor(const std::function<void()> &lJob, int32_t lTimeoutMs);
    // Lets a worker whose job outlasted RunFor finish on its own: once that job ends it runs
    // lLastJob (freeing the connection on its own thread) and the thread ends.
    void Abandon(std::function<void()> lLastJob);
    // Whether a job that outlasted RunFor is still running.
    bool Stuck() const;

private:
    struct State;
    bool Hand(const std::function<void()> &lJob, int32_t lTimeoutMs);
    static void Loop(const std::shared_ptr<State> &lState);

    std::mutex fCallers; // one caller at a time
    std::shared_ptr<State> fState;
    std::thread fThread;
};
