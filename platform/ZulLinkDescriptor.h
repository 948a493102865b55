// The half that the device links share: a non-blocking descriptor (a terminal or a socket)
// read and written under poll() with per-call time-outs, and a wake-up pipe through which
// close() from another thread ends a wait at once. Once the program's end is asked for, a
// wait ends at once too ("The program is ending"), and so does a connect (ECANCELED). Each
// kind of link adds its own open().
#pragma once

#include "platform/ZulLink.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <sys/socket.h>

// Owns a descriptor while an open() sets it up, so that a step that fails closes it.
class ZulFdGuard
{
public:
    explicit ZulFdGuard(int fd) : fFd(fd) {}
    ~ZulFdGuard();
    ZulFdGuard(const ZulFdGuard &) = delete;
    ZulFdGuard &operator=(const ZulFdGuard &) = delete;

    int get() const { return fFd; }
    // Hands the descriptor over; the guard no longer closes it.
    int release();

private:
    int fFd;
};

class ZulLinkDescriptor : public ILink
{
public:
    ~ZulLinkDescriptor() override;

    void close() override;
    bool isOpen() const override;
    [[nodiscard]] bool write(const QByteArray &bytes, int timeoutMs) override;

protected:
    enum class Kind { Terminal, Socket };

    ZulLinkDescriptor() = default;

    // Makes fd (opened non-blocking, set up) the open link and forgets bytes kept from an
    // earlier one. False with lastError set, fd closed, when the wake-up pipe cannot be made.
    [[nodiscard]] bool adopt(int fd, Kind kind);
    // Connects the non-blocking socket fd to address, waiting at most timeoutMs; answers 0,
    // or the error number (ETIMEDOUT when the time-out passed first). whileWaiting (may be
    // empty) runs every kConnectStepMs while the connect is in progress.
    static int connectWithin(int fd, const sockaddr *address, socklen_t length, int timeoutMs,
                             const std::function<void()> &whileWaiting);
    static constexpr int kConnectStepMs = 50;

    ZulLinkRead receive(int maxBytes, int timeoutMs) override;
    void discardReceived() override;

private:
    class Use;
    enum class Wait { Ready, TimedOut, Woken, Ending, Failed };

    Wait waitFor(const Use &use, short events, const ZulLinkDeadline &deadline);
    ssize_t writeOnce(const Use &use, const char *data, size_t size) const;

    mutable std::mutex fMutex;
    std::condition_variable fChanged;  // users left, or a close finished
    int fFd = -1;
    int fWakeRead = -1;
    int fWakeWrite = -1;
    Kind fKind = Kind::Socket;
    int fUsers = 0;        // reads and writes running on fFd
    bool fClosing = false; // close() woke the users and waits for them to leave
};
