// TZulConnectionIntake, how a server takes its connections: it pauses a listening QTcpServer's
// own accepting (which spins on a connection it cannot take for want of descriptors) and takes
// them through a TZulSocketAcceptor, logging once when descriptors run out and once when it
// takes connections again. It also bounds the connections the server holds, by a fixed figure
// and by the process's limit of open files, so that clients never take the descriptors the
// program needs for its own files, devices and database.
//
//   TZulConnectionIntake intake(QStringLiteral("TCPServer"), {statusLog, errorLog}, accept);
//   if (server.listen(QHostAddress::Any, port)) intake.Take(server);
//   if (!intake.Admits(connections.size())) socket->abort();  // in accept
#pragma once

#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class QTcpServer;
class TZulSocketAcceptor;

class TZulConnectionIntake
{
public:
    // The most connections a server holds at once; the newest past it is refused.
    static constexpr int kMaxConnections = 1000;
    // The share of the open-file limit one server's connections may hold at most (1/4), so
    // that the servers together leave descriptors to the program.
    static constexpr uint64_t kOpenFilesShare = 4;

    // Where its lines go: the state of the intake, and its errors and the connection bound.
    struct TLogs
    {
        std::function<void(const QString &)> Status;
        std::function<void(const QString &)> Error;
    };

    // Takes a connection's descriptor: true when the server made a socket of it (which then
    // owns it), false when it could not (the intake closes it).
    using TAccept = std::function<bool(qintptr lDescriptor)>;

    // lName starts the log lines (" *** TCPServer: Error: ...").
    TZulConnectionIntake(QString lName, TLogs lLogs, TAccept lAccept);
    ~TZulConnectionIntake();
    TZulConnectionIntake(const TZulConnectionIntake &) = delete;
    TZulConnectionIntake &operator=(const TZulConnectionIntake &) = delete;

    // Takes lServer's connections from now on, on this thread's event loop, and hands each to
    // the accept function. lServer listens and stays open until Release. A connection that
    // cannot be taken for want of descriptors logs " *** <name>: Error: " with the reason once,
    // until one is taken again ("<name>: Status: Accepting connections again").
    void Take(QTcpServer &lServer);
    // Stops taking connections; call it before the server closes.
    void Release();

    void setMaxConnections(int lCount) { fMaxConnections = lCount; }
    // The bound in force: MaxConnections, or a quarter of the open-file limit when that is
    // lower.
    int MaxConnections() const;
    // Whether a server holding lHeld connections may keep one more. The first refusal after
    // the server had room logs "<name>: Too many connections (n): new ones are refused", and
    // the first admission after refusals logs that it takes them again.
    [[nodiscard]] bool Admits(std::size_t lHeld);

private:
    QString fName;
    TLogs fLogs;
    TAccept fAccept;
    int fMaxConnections = kMaxConnections;
    bool fRefusing = false;
    std::unique_ptr<TZulSocketAcceptor> fAcceptor;  // while taking
};
