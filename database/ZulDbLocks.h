// The locks a connection is held by while a statement is with the server: the lock of
// one connection (re-entrant for the thread that holds it, so SetBlock and the statements
// of the holder go together) and the process-wide lock that serialises the statements of
// all file databases (SQLite, DBF, local mirror).
#pragma once

#include <QString>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class TQamFileDatabasesLock
{
public:
    // The one lock of the process.
    static TQamFileDatabasesLock &Instance();

    // Waits at most lWaitMs for the lock and holds it with lReason; true when held (release
    // with Unlock). False when another thread still held it: the caller goes on without it.
    // A thread that holds the lock takes it again at once.
    [[nodiscard]] bool Lock(const QString &lReason, int32_t lWaitMs);
    void Unlock();
    // The statement that holds the lock; empty when free.
    QString Holder() const;

private:
    void SetHolder(const QString &lReason);

    mutable std::mutex fMutex;
    std::condition_variable fFree;
    std::thread::id fOwner;
    int32_t fDepth = 0;
    QString fHolder; // under the lock table's token
};

class TQamConnectionLock
{
public:
    // lFileDatabase: the connection also takes the process-wide lock of file databases.
    explicit TQamConnectionLock(bool lFileDatabase) : fFileDatabase(lFileDatabase) {}

    // Waits without limit until no other thread holds the connection, then holds it with
    // lReason. The holding thread takes it again at once (count it with as many Unlock).
    void Lock(const QString &lReason, int32_t lFileLockWaitMs);
    // Releases one Lock of the calling thread; a thread that holds nothing releases nothing.
    void Unlock();
    void SetFileDatabase(bool lOn) { fFileDatabase = lOn; }
    bool FileDatabase() const { return fFileDatabase; }
    // The statement that holds the connection; empty when free.
    QString Holder() const;
    bool Busy() const;

private:
    mutable std::mutex fMutex;
    std::condition_variable fFree;
    std::thread::id fOwner;
    int32_t fDepth = 0;
    bool fFileLockHeld = false;
    bool fFileDatabase;
    QString fHolder;
};

// Holds a connection lock for one scope.
class TQamConnectionLockGuard
{
public:
    TQamConnectionLockGuard(TQamConnectionLock &lLock, const QString &lReason, int32_t lFileLockWaitMs)
        : fLock(lLock)
    {
        fLock.Lock(lReason, lFileLockWaitMs);
    }
    ~TQamConnectionLockGuard() { fLock.Unlock(); }
    TQamConnectionLockGuard(const TQamConnectionLockGuard &) = delete;
    TQamConnectionLockGuard &operator=(const TQamConnectionLockGuard &) = delete;

private:
    TQamConnectionLock &fLock;
};
