// TZulServerPort, the listening side of a command server: it listens on its port and, while
// the port cannot be had (another program holds it at start), tries again every few seconds
// until it listens or is stopped. Its TZulConnectionIntake takes the connections, hands each
// descriptor to the server and bounds how many the server holds: the server asks it before
// keeping a new one.
//
//   TZulServerPort port(server, QStringLiteral("TCPServer"), {statusLog, mainLog}, accept);
//   port.Start(7361);  // listens now, or keeps trying
//   if (!port.Admits(connections.size())) socket->abort();
#pragma once

#include "platform/ZulConnectionIntake.h"

#include <QString>
#include <QTimer>

#include <cstdint>

class QTcpServer;

class TZulServerPort
{
public:
    // How often a port that could not be had is tried again, in milliseconds.
    static constexpr int kRetryMs = 5000;
    // How many connections the system keeps waiting until the server takes them: a shop's
    // clients all connecting together fit (the system caps it at its own maximum).
    static constexpr int kListenQueue = 4096;
    // Where its lines go: the state of the port, and its errors and the connection bound.
    using TLogs = TZulConnectionIntake::TLogs;
    // Takes a connection's descriptor: true when the server made a socket of it (which then
    // owns it), false when it could not (the port closes it).
    using TAccept = TZulConnectionIntake::TAccept;

    // lServer outlives this object and only listens: the port takes its connections and hands
    // them to lAccept. lName starts the log lines (" *** TCPServer: Error: ...").
    TZulServerPort(QTcpServer &lServer, QString lName, TLogs lLogs, TAccept lAccept);
    ~TZulServerPort();

    // Listens on lPort on every local address, with a queue of kListenQueue. When the port
    // cannot be had, logs " *** <name>: Error: " and the reason, and tries again every RetryMs
    // until it listens ("<name>: Status: Listening on port n") or Stop is called; a retry that
    // fails for the same reason logs nothing. The connections are taken as
    // TZulConnectionIntake::Take says.
    void Start(uint16_t lPort);
    // Stops listening and trying.
    void Stop();
    // Whether the server listens, or keeps trying to.
    bool Retrying() const { return fRetry.isActive(); }

    // A retry already waiting is rescheduled with the new interval.
    void setRetryInterval(int lMs);
    // The bound on connections, as TZulConnectionIntake's.
    void setMaxConnections(int lCount) { fIntake.setMaxConnections(lCount); }
    [[nodiscard]] bool Admits(std::size_t lHeld) { return fIntake.Admits(lHeld); }

private:
    void tryListen();

    QTcpServer &fServer;
    QString fName;
    TLogs fLogs;
    uint16_t fPort = 0;
    int fRetryMs = kRetryMs;
    QString fLastError;
    QTimer fRetry;
    TZulConnectionIntake fIntake;
};
