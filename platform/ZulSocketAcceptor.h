// TZulSocketAcceptor: takes the connections a listening socket queues, on the event loop of
// the thread that made it. When the process (or the system) has no descriptor left, a queued
// connection cannot be taken and the socket stays readable: rather than spin on it, the
// acceptor stops looking, says so once and looks again every ResumeMs until it takes one.
//
//   TZulSocketAcceptor acceptor(server.socketDescriptor(), {onSocket, onFailing, onRecovered});
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

class TZulSocketAcceptor
{
public:
    // How long the acceptor waits before it looks again after running out of descriptors.
    static constexpr int kResumeMs = 1000;
    // The most connections taken at one wake-up, so that the thread serves its other events.
    static constexpr int kPerWakeUp = 64;

    struct THandlers
    {
        // A connection taken, with its descriptor (close-on-exec). True: the descriptor is now
        // the handler's; false: the acceptor closes it.
        std::function<bool(qintptr lDescriptor)> Accepted;
        // The first failure to take a connection for want of descriptors or memory, with the
        // system's reason; not called again until a connection was taken meanwhile.
        std::function<void(const QString &lReason)> Failing;
        // The first connection taken after such a failure (before it goes to Accepted).
        std::function<void()> Recovered;
    };

    // lListening is a listening socket that stays open for this object's life; a null
    // handler is skipped (without Accepted every connection is closed).
    TZulSocketAcceptor(qintptr lListening, THandlers lHandlers, int lResumeMs = kResumeMs);
    ~TZulSocketAcceptor();
    TZulSocketAcceptor(const TZulSocketAcceptor &) = delete;
    TZulSocketAcceptor &operator=(const TZulSocketAcceptor &) = delete;

private:
    void acceptQueued();
    void wait(int lError);

    qintptr fListening;
    THandlers fHandlers;
    int fResumeMs;
    bool fFailing = false;
    std::unique_ptr<QSocketNotifier> fNotifier;
    std::unique_ptr<QTimer> fResume;
};
