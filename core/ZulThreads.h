// The process-wide token lock table (TZulThreadLocker) that serialises calls into
// the companion library, the database layer's bookkeeping and the thread registry,
// and the registry of named worker threads (TZulThreadsList).
#pragma once

#include <QObject>
#include <QString>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

class QThread;

// Tokens held by callers. A token is any object standing for one shared resource,
// identified by its address; the table neither owns nor frees it. Not re-entrant:
// a caller entering a token it already holds waits like any other.
class TZulThreadLocker
{
public:
    // Waits while lObject is held, at most lTimeOut steps of 1 ms; true when the token
    // was free and is now held (with lDesc), false when it was still held at the end,
    // the table unchanged, or once the program's end is asked for. A free token answers at
    // once; lTimeOut 0 or less never waits. On the main thread pending events are processed
    // between the steps.
    [[nodiscard]] bool Enter(const void *lObject, const QString &lDesc, int32_t lTimeOut);
    // Removes the token whoever entered it and wakes its waiters; a token that is not
    // held is ignored.
    void Exit(const void *lObject);

private:
    struct Entry
    {
        QString desc;
        const void *token;
    };
    bool isHeld(const void *token) const;

    std::mutex fMutex;
    std::condition_variable fFreed;
    std::vector<Entry> fList;
};

// Named threads in the order of registration. Names are stored lower-cased and
// matched without regard to case; a name may occur more than once. The registry
// never owns, stops or frees a thread: it asks threads to end (requestInterruption,
// and quit for one that runs an event loop) and waits for them to leave it, which
// they do when they finish or are destroyed. Every operation ignores a null thread
// or an empty name (answering -1, false, 0 or nothing). Thread-safe.
class TZulThreadsList
{
public:
    TZulThreadsList() = default;
    TZulThreadsList(const TZulThreadsList &) = delete;
    TZulThreadsList &operator=(const TZulThreadsList &) = delete;

    // Appends lThread under lName lower-cased; from then on the thread leaves the
    // registry (one entry, as Del) when it finishes, and wholly when it is destroyed.
    void Add(QThread *lThread, const QString &lName);
    // Removes the first entry of the thread / of the name; nothing when there is none.
    void Del(const QThread *lThread);
    void Del(const QString &lName);
    // Gives the thread's first entry the name lName lower-cased.
    void Rename(const QThread *lThread, const QString &lName);
    // Index of the first entry of the thread / of the name; -1 when there is none.
    int32_t FindThread(const QThread *lThread);
    int32_t FindThread(const QString &lName);
    bool ThreadExists(const QString &lName);
    bool ThreadExists(const QThread *lThread);
    // A name starting with "%": every thread whose name contains the rest (any case),
    // the last registered first, is terminated by thread with lWait. Any other name:
    // the thread of the first entry of that name.
    void Terminate(const QString &lName, bool lWait);
    // With lWait, TerminateAndWait for 200 ms. Without, removes the first entry of the
    // thread and asks it to end when it has been started. lThread is null afterwards.
    void Terminate(QThread *&lThread, bool lWait);
    // Asks the thread of the first entry (of the name, or the thread itself) to end,
    // or removes the entry of a thread that was never started, and waits in steps of
    // at most 100 ms, maxWait milliseconds in all, for the entry to go. Reports nothing.
    void TerminateAndWait(const QString &lName, int32_t maxWait);
    void TerminateAndWait(const QThread *lThread, int32_t maxWait);
    // Asks every thread to end, the last registered first, then empties the registry
    // without waiting.
    void TerminateAll();
    // Asks every thread to end, the last registered first, then waits in 50 ms steps
    // until the registry is empty or maxWait seconds have passed (none for 0 or less).
    // The entries leave as their threads finish.
    void TerminateAllAndWait(int32_t maxWait);
    int32_t Count();
    // The count, ": ", then the names in registry order joined by ", " ("2: alpha, beta",
    // "0: " when empty).
    QString CountDesc();

private:
    struct Entry
    {
        QString name;
        QThread *thread;
    };

    int32_t indexOf(const QThread *thread) const;
    int32_t indexOf(const QString &lowerName) const;
    void removeAt(int32_t index);
    void watch(QThread *thread);
    void forget(const QObject *gone);
    std::vector<QThread *> threadsNamed(const QString &lName);
    void terminateIfRegistered(QThread *thread);
    void askAllToEnd();
    void terminateAndWait(const std::function<int32_t()> &find, int32_t maxWait);

    std::mutex fThreadLock;
    std::condition_variable fChanged;
    std::vector<Entry> fThreadList;
    // Threads whose finished and destroyed signals already reach the registry.
    std::unordered_set<const QObject *> fWatched;
    // Receiver of those signals; destroying it disconnects them.
    QObject fSignalContext;
};

// The one lock table of the process.
TZulThreadLocker &GlobalThreadLocker();
// The one thread registry of the process.
TZulThreadsList &GlobalThreadsList();
