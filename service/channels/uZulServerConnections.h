// TZulServerConnections, the connections of a command server (TCP or HTTP) and their turns on
// the main thread's event loop. Requests run one at a time across every connection: a command
// whose device wait serves the event loop leaves the other connections' requests waiting until
// it ends, so no request lands in the middle of another's exchange. A connection has at most
// ZulServerBounds::kRequestsPerTurn requests a turn and none while its peer leaves more than
// ZulServerBounds::kMaxUnsentBytes of answers untaken; a request waits while the service is inside a device's wait,
// unless the server finds it one that drives no device (a greeting): that one is answered at once. A connection
// that sends no whole request within the time goes back to its server to be answered or
// closed, and one closed whose peer takes no answers within the time is cut, so a client that
// trickles, says nothing or reads nothing holds no connection for ever. Once the program's end
// is asked for no further request runs: each one waiting is refused in words.
//
//   TZulServerConnections connections({answerNext, late, dropped, failed, deviceWaiting, ended, leftUnanswered});
//   connections.Add(std::make_shared<TMyConnection>(socket));  // served as its bytes come
#pragma once

#include "core/ZulServerBounds.h"

#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QSslSocket;
class QTcpSocket;

// An IPv4 peer of the dual-stack socket as its plain IPv4 address.
QHostAddress ZulPlainAddress(const QHostAddress &lAddress);

// One client of a command server; the server derives its own with the reader of its requests.
class TZulServerConnection
{
public:
    // Takes over lSocket: it is aborted and freed with the connection.
    explicit TZulServerConnection(QTcpSocket *lSocket);
    virtual ~TZulServerConnection();
    TZulServerConnection(const TZulServerConnection &) = delete;
    TZulServerConnection &operator=(const TZulServerConnection &) = delete;

    bool Open() const;
    // Whether its answers not yet sent have passed the bound, so its requests wait.
    bool BackedUp() const;
    // Whether a request may be waiting in what came.
    bool Pending() const;
    // Answered for the last time: the connection closes once what was written has gone out.
    void Close();

    QTcpSocket *const Socket;
    const QHostAddress Peer;
    const QHostAddress Local;
    bool Closing = false;     // answered for the last time
    bool CutOff = false;      // a request was refused: what comes is dropped
    bool LastAnswer = false;  // the server was switched off while it answered: that answer ends it

protected:
    // The bytes its reader holds that no whole request took.
    virtual qsizetype Buffered() const = 0;

private:
    friend class TZulServerConnections;
    qint64 undecrypted() const;
    const QSslSocket *const fTls;  // the socket, when it is an encrypted one: asked before every request
    bool fTurnQueued = false;  // a turn waits in the event queue: another would only jump the line
    bool fSendsAtTurnEnd = true;  // its answers are flushed after each turn, not when the loop finds it writable
    bool fPeerEnded = false;   // the peer ended its side (TCP or TLS): what it sent before is still answered
    QTimer fDeadline;          // the time the request in progress, or the next one, may take
    // The end of the last turn that answered: the deadline runs from it. The timer is not
    // started again for every turn (stopping a timer searches all of the thread's timers);
    // when it fires early it waits for the rest.
    QElapsedTimer fLastAnswered;
};

class TZulServerConnections
{
public:
    using TConnectionPtr = std::shared_ptr<TZulServerConnection>;

    // How often a request held back by a device's wait looks again.
    static constexpr int kDeviceWaitRetryMs = 20;
    // How long a cut-off connection is still read (and the bytes dropped) at the most, so that
    // its peer gets the answer rather than a reset.
    static constexpr int kCutOffGraceMs = 10000;

    // What the server does with its connections; every one but AnswerNext may be empty.
    struct TServer
    {
        // Reads the connection's next request and answers it; false when no whole request
        // came, or the connection was cut off.
        std::function<bool(TZulServerConnection &)> AnswerNext;
        // The connection's time ran out while no request of it was answered or held back:
        // the server answers it in words or closes it.
        std::function<void(TZulServerConnection &)> Late;
        // The peer closed the connection; the pointer keeps it for work that must wait.
        std::function<void(const TConnectionPtr &)> Dropped;
        // A request failed with this text; the connection is closed.
        std::function<void(const QString &)> Failed;
        // True while the main thread serves events inside a device's wait.
        std::function<bool()> DeviceWaiting;
        // True once the server's worker was told to end: no request is answered then.
        std::function<bool()> Ended;
        // The connection ended while it still held this many bytes of requests it sent (the
        // peer reset it, or the server was switched off): the server logs it.
        std::function<void(TZulServerConnection &, qint64)> LeftUnanswered;
        // Whether the connection's next request is whole and drives no device, so that it is
        // answered inside a device's wait; empty: every request waits for the wait to end.
        std::function<bool(TZulServerConnection &)> AnswersDuringDeviceWait;
        // The program's end was asked for: each whole request the connection sent is answered
        // without running a command (the server refuses those that would). Empty: they go
        // unanswered.
        std::function<void(TZulServerConnection &)> RefuseWaiting;
    };

    // lRequestTimeoutMs: how long a request may take to come whole, and a connection may stay
    // open without one.
    TZulServerConnections(TServer lServer, int lRequestTimeoutMs);
    ~TZulServerConnections();
    TZulServerConnections(const TZulServerConnections &) = delete;
    TZulServerConnections &operator=(const TZulServerConnections &) = delete;

    int RequestTimeout() const { return fRequestTimeoutMs; }
    void setRequestTimeout(int lMs) { fRequestTimeoutMs = lMs; }
    // Whether the connection's peer is on this machine (the built-in password authorises only
    // such a peer): a loopback address unless another test is set.
    bool LocalPeer(const TZulServerConnection &lConnection) const { return fLocalPeer(lConnection.Peer); }
    void setLocalPeerTest(std::function<bool(const QHostAddress &)> lTest) { fLocalPeer = std::move(lTest); }

    // Keeps the connection, in connection order, and serves it as its bytes come; its time
    // starts now.
    void Add(const TConnectionPtr &lConnection);
    // Every connection is aborted (its waiting requests refused first once the program's end
    // was asked for), the answers it was given handed to the system first, except
    // the one whose request is being answered (a command that reloads the settings switches the
    // server off and on): it gets its answer and closes after it.
    void CloseAll();
    // Its request is refused: what comes is read and dropped until the peer closes the
    // connection, or for kCutOffGraceMs (no longer than a request may take).
    void CutOff(TZulServerConnection &lConnection) const;

    const std::vector<TConnectionPtr> &List() const { return fConnections; }
    std::size_t Count() const { return fConnections.size(); }

private:
    void drop(const TConnectionPtr &lConnection);
    void reportUnanswered(TZulServerConnection &lConnection) const;
    void serve(const TConnectionPtr &lConnection);
    void serveDuringDeviceWait(const TConnectionPtr &lConnection);
    void serveAfterDeviceWait(const TConnectionPtr &lConnection);
    void serveLater(const TConnectionPtr &lConnection);
    bool deviceWaiting() const;
    bool ending() const;
    void refuseWaiting(TZulServerConnection &lConnection) const;
    void watch(TZulServerConnection &lConnection, bool lAnsweredAny) const;
    void timedOut(TZulServerConnection &lConnection);

    TServer fServer;
    int fRequestTimeoutMs;
    std::function<bool(const QHostAddress &)> fLocalPeer;
    std::vector<TConnectionPtr> fConnections;            // in connection order
    bool fServing = false;                                // a turn is in progress
    const TZulServerConnection *fAnswering = nullptr;     // the connection whose request is answered
    std::vector<std::weak_ptr<TZulServerConnection>> fWaiting;  // connections that came during a turn
    QObject fContext;  // ends the queued turns with this object
};
