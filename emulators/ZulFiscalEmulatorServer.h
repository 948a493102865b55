// The emulator host's TCP server: a listening socket and its client connections on a thread of
// their own with its own event loop, so a client is served while the main thread waits for a
// device. Every client's commands run on that one thread, one whole command at a time, so the
// clients share the one emulated printer without racing on it. Connections are taken and
// bounded as TZulConnectionIntake says, under the name "FiscalEmulator".
#pragma once

#include <QString>
#include <QStringList>
#include <QThread>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QObject;
class QTcpServer;
class TZulEmulatorIO;

class TZulFiscalEmulatorServer
{
public:
    // A connection's memory is bounded as every server's (ZulServerBounds): its unread input is
    // at most TZulFiscalEmulatorBase::kMaxCommandBytes and the socket's own buffer a read chunk;
    // a client that leaves too many answers untaken is not served until it takes them.
    // How long a command may take to come whole, from its first byte: then the connection is
    // cut off, so a client that trickles its bytes holds no connection for ever.
    static constexpr std::chrono::milliseconds kUnfinishedLimit{5000};

    struct THandlers
    {
        // Serves the connection's input once: false when it took nothing (it waits for more).
        // An error it raises ends that connection (Error is told the text).
        std::function<bool(TZulEmulatorIO &)> Serve;
        // A connection came (lConnected) or went: the peer's and the local address.
        std::function<void(bool lConnected, const QString &lPeer, const QString &lLocal)> Connection;
        std::function<void(const QString &lText)> Error;
        // A line of the server's own: connections it could not take, and the bound on them.
        std::function<void(const QString &lLine)> Log;
    };

    // Starts the server thread; not listening yet. Main thread.
    explicit TZulFiscalEmulatorServer(THandlers lHandlers);
    // Closes every connection and the listening socket and ends the thread. Main thread.
    ~TZulFiscalEmulatorServer();
    TZulFiscalEmulatorServer(const TZulFiscalEmulatorServer &) = delete;
    TZulFiscalEmulatorServer &operator=(const TZulFiscalEmulatorServer &) = delete;

    // Listens on every local address at lPort (0: a port the system chooses); false with the
    // reason in lError when the port cannot be had.
    bool Listen(uint16_t lPort, QString &lError);
    // Disconnects every client in the order they came, then stops listening.
    void Close();
    bool Listening() const;
    // The port listened on; 0 when not listening.
    uint16_t ListeningPort() const;
    // The open connections and their peers' addresses, in the order they came.
    int32_t ClientCount() const;
    QStringList ClientList() const;
    // Sets the time a command may take to come whole (kUnfinishedLimit unless set);
    // connections take it for their next command.
    void setUnfinishedLimit(std::chrono::milliseconds lLimit);
    // The most connections held at once (TZulConnectionIntake's bound unless set); the newest
    // past it is refused.
    void setMaxConnections(int lCount);
    // Runs lWork on the server thread and waits for it: no command is being carried out
    // meanwhile. Any thread; on the server thread it runs at once.
    void Run(const std::function<void()> &lWork) const;

private:
    class TConnection;
    class TContext;

    QThread fThread;
    std::unique_ptr<TContext> fContext; // lives on fThread
};
