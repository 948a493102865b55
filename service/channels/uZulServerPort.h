// TZulServerPort, the listening side of a command server: it listens on its port and, while
// the port cannot be had (another program holds it at start), tries again every few seconds
// until it listens or is stopped. It takes the connections and hands each descriptor to the
// server; when the process has no descriptor left it rests, logs that once and looks again
// every second. It also bounds the connections the server holds, by a fixed figure and by
// the process's limit of open files, so that clients never take the descriptors the program
// needs for its own files, devices and database: the server asks it before keeping a new
// one, and it logs once when the bound is reached.
//
//   TZulServerPort port(server, QStringLiteral("TCPServer"), {statusLog, mainLog}, accept);
//   port.Start(7361);  // listens now, or keeps trying
//   if (!port.Admits(connections.size())) socket->abort();
#pragma once

#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>

class QTcpServer;
class TZulSocketAcceptor;

class TZulServerPort
{
public:
    // How often a port that could not be had is tried again, in milliseconds.
    static constexpr int kRetryMs = 5000;
    // The most connections a server holds at once; the newest past it is refused.
    static constexpr int kMaxConnections = 1000;
    // How many connections the system keeps waiting until the server takes them: a shop's
    // clients all connecting together fit (the system caps it at its own maximum).
    static constexpr int kListenQueue = 4096;
    // The share of the open-file limit one server's connections may hold at most (1/4): the
    // two servers together leave half the descriptors to the program.
    static constexpr uint64_t kOpenFilesShare = 4;

    // Where its lines go: the state of the port, and its errors and the connection bound.
    struct TLogs
    {
        std::function<void(const QString &)> Status;
        std::function<void(const QString &)> Error;
    };

    // Takes a connection's descriptor: true when the server made a socket of it (which then
    // owns it), false when it could not (the port closes it).
    using TAccept = std::function<bool(qintptr lDescriptor)>;

    // lServer outlives this object and only listens: the port takes its connections and hands
    // them to lAccept. lName starts the log lines (" *** TCPServer: Error: ...").
    TZulServerPort(QTcpServer &lServer, QString lName, TLogs lLogs, TAccept lAccept);
    ~TZulServerPort();

    // Listens on lPort on every local address, with a queue of kListenQueue. When the port
    // cannot be had, logs " *** <name>: Error: " and the reason, and tries again every RetryMs
    // until it listens ("<name>: Status: Listening on port n") or Stop is called; a retry that
    // fails for the same reason logs nothing. A connection that cannot be taken for want of
    // descriptors logs " *** <name>: Error: " with the reason once, until one is taken again
    // ("<name>: Status: Accepting connections again").
    void Start(uint16_t lPort);
    // Stops listening and trying.
    void Stop();
    // Whether the server listens, or keeps trying to.
    bool Retrying() const { return fRetry.isActive(); }

    // A retry already waiting is rescheduled with the new interval.
    void setRetryInterval(int lMs);
    void setMaxConnections(int lCount) { fMaxConnections = lCount; }
    // The bound in force: MaxConnections, or a quarter of the open-file limit when that is
    // lower.
    int MaxConnections() const;
    // Whether a server holding lHeld connections may keep one more. The first refusal after
    // the server had room logs "<name>: Too many connections (n): new ones are refused", and
    // the first admission after refusals logs that it takes them again.
    [[nodiscard]] bool Admits(std::size_t lHeld);

private:
    void tryListen();
    void acceptConnections();

    QTcpServer &fServer;
    QString fName;
    TLogs fLogs;
    TAccept fAccept;
    uint16_t fPort = 0;
    int fRetryMs = kRetryMs;
    int fMaxConnections = kMaxConnections;
    bool fRefusing = false;
    QString fLastError;
    QTimer fRetry;
    std::unique_ptr<TZulSocketAcceptor> fAcceptor;  // while listening
};
