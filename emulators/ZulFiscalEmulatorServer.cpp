#include "emulators/ZulFiscalEmulatorServer.h"

#include "core/ZulError.h"
#include "emulators/ZulFiscalEmulatorBase.h"
#include "core/ZulServerBounds.h"
#include "platform/ZulConnectionIntake.h"

#include <QHostAddress>
#include <QMetaObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <mutex>
#include <vector>

namespace {

// An IPv4 peer of the dual-stack socket shows as its plain IPv4 address.
QString plainAddress(const QHostAddress &lAddress)
{
    bool isV4 = false;
    const quint32 v4 = lAddress.toIPv4Address(&isV4);
    return (isV4 ? QHostAddress(v4) : lAddress).toString();
}

} // namespace

// One client: its socket, the bytes it sent that no command has taken yet, and the clock that
// gives up an unfinished command.
class TZulFiscalEmulatorServer::TConnection : public TZulEmulatorIO
{
public:
    explicit TConnection(QTcpSocket *lSocket)
        : Socket(lSocket), Unfinished(new QTimer(lSocket)), Peer(plainAddress(lSocket->peerAddress())),
          Local(plainAddress(lSocket->localAddress()))
    {
        Unfinished->setSingleShot(true);
    }
    ~TConnection() override
    {
        QObject::disconnect(Socket, nullptr, nullptr, nullptr);
        Socket->abort();
        Socket->deleteLater();
    }
    TConnection(const TConnection &) = delete;
    TConnection &operator=(const TConnection &) = delete;

    QByteArray &Input() override { return fInput; }
    void Write(const QByteArray &lBytes) override
    {
        if (Socket->state() == QAbstractSocket::ConnectedState)
            Socket->write(lBytes);
    }

    // Moves what the socket holds into the input, up to the bound.
    void TakeIn()
    {
        const qint64 room = TZulFiscalEmulatorBase::kMaxCommandBytes - fInput.size();
        if (room > 0 && Socket->bytesAvailable() > 0)
            fInput.append(Socket->read(room));
    }
    bool Open() const { return Socket->state() == QAbstractSocket::ConnectedState; }
    bool BackedUp() const { return Socket->bytesToWrite() > ZulServerBounds::kMaxUnsentBytes; }

    QTcpSocket *Socket;
    QTimer *Unfinished; // a child of the socket
    bool Overflowed = false; // the command in progress outgrew the input bound
    const QString Peer;
    const QString Local;

private:
    QByteArray fInput;
};

// The server thread's side: the listening socket and the connections.
class TZulFiscalEmulatorServer::TContext : public QObject
{
public:
    explicit TContext(THandlers lHandlers)
        : fHandlers(std::move(lHandlers)), fServer(new QTcpServer(this)),
          fIntake(QStringLiteral("FiscalEmulator"), {log(), log()}, [this](qintptr lDescriptor) { return accept(lDescriptor); })
    {
    }

    bool Listen(uint16_t lPort, QString &lError)
    {
        fIntake.Release();
        fServer->close();
        if (fServer->listen(QHostAddress::Any, lPort)) {
            fIntake.Take(*fServer);
            return true;
        }
        lError = fServer->errorString();
        return false;
    }

    void Close()
    {
        std::vector<TConnectionPtr> connections;
        {
            std::lock_guard lock(fMutex);
            connections.swap(fConnections);
        }
        for (const TConnectionPtr &connection : connections)
            gone(*connection);
        fIntake.Release();
        fServer->close();
    }

    void setUnfinishedLimit(std::chrono::milliseconds lLimit) { fUnfinishedLimit = lLimit; }
    void setMaxConnections(int lCount) { fIntake.setMaxConnections(lCount); }
    bool Listening() const { return fServer->isListening(); }
    uint16_t Port() const { return fServer->isListening() ? fServer->serverPort() : 0; }

    int32_t ClientCount() const
    {
        std::lock_guard lock(fMutex);
        return int32_t(fConnections.size());
    }

    QStringList ClientList() const
    {
        std::lock_guard lock(fMutex);
        QStringList list;
        for (const TConnectionPtr &connection : fConnections)
            list.append(connection->Peer);
        return list;
    }

private:
    using TConnectionPtr = std::shared_ptr<TConnection>;

    std::function<void(const QString &)> log() const
    {
        return [this](const QString &lLine) {
            if (fHandlers.Log)
                fHandlers.Log(lLine);
        };
    }

    // A connection past the bound is refused at once.
    bool accept(qintptr lDescriptor)
    {
        auto *socket = new QTcpSocket(this);
        if (!socket->setSocketDescriptor(lDescriptor)) {
            delete socket;
            return false;
        }
        if (!fIntake.Admits(std::size_t(ClientCount()))) {
            socket->abort();
            delete socket;
            return true;
        }
        socket->setReadBufferSize(ZulServerBounds::kReadChunk);
        const auto connection = std::make_shared<TConnection>(socket);
        {
            std::lock_guard lock(fMutex);
            fConnections.push_back(connection);
        }
        const std::weak_ptr<TConnection> weak = connection;
        connect(socket, &QIODevice::readyRead, this, [this, weak] {
            if (const TConnectionPtr c = weak.lock())
                serve(c);
        });
        connect(socket, &QIODevice::bytesWritten, this, [this, weak] {
            if (const TConnectionPtr c = weak.lock(); c && !c->BackedUp())
                serveLater(c);
        });
        connect(socket, &QAbstractSocket::disconnected, this, [this, weak] {
            if (const TConnectionPtr c = weak.lock())
                drop(c);
        });
        connect(connection->Unfinished, &QTimer::timeout, this, [this, weak] {
            if (const TConnectionPtr c = weak.lock())
                drop(c);
        });
        if (fHandlers.Connection)
            fHandlers.Connection(true, connection->Peer, connection->Local);
        if (socket->bytesAvailable() > 0)
            serveLater(connection);
        return true;
    }

    // The connection leaves the list; what it sent and no command took goes with it.
    void drop(const TConnectionPtr &lConnection)
    {
        {
            std::lock_guard lock(fMutex);
            const auto at = std::find(fConnections.begin(), fConnections.end(), lConnection);
            if (at == fConnections.end())
                return;
            fConnections.erase(at);
        }
        gone(*lConnection);
    }

    void gone(TConnection &lConnection)
    {
        QObject::disconnect(lConnection.Socket, nullptr, this, nullptr);
        lConnection.Socket->abort();
        if (fHandlers.Connection)
            fHandlers.Connection(false, lConnection.Peer, lConnection.Local);
    }

    // One turn of a connection: its commands, up to ZulServerBounds::kRequestsPerTurn, while it
    // takes its answers.
    void serve(const TConnectionPtr &lConnection)
    {
        int served = 0;
        bool waiting = false; // the input holds a command that has begun and no more
        try {
            while (lConnection->Open() && !lConnection->BackedUp()) {
                lConnection->TakeIn();
                if (lConnection->Input().isEmpty())
                    break;
                if (!fHandlers.Serve(*lConnection)) {
                    waiting = true;
                    break;
                }
                if (++served == ZulServerBounds::kRequestsPerTurn) {
                    serveLater(lConnection);
                    break;
                }
            }
        } catch (const std::exception &e) {
            if (fHandlers.Error)
                fHandlers.Error(ZulErrorText(e));
            drop(lConnection);
            return;
        }
        // An input at the bound that no command took would stop the connection for good: it
        // goes, and the command it began is still running against its bound.
        if (served > 0)
            lConnection->Overflowed = false;
        if (lConnection->Input().size() >= TZulFiscalEmulatorBase::kMaxCommandBytes) {
            lConnection->Input().clear();
            lConnection->Overflowed = true;
            serveLater(lConnection);
        }
        // Only a command that has begun waits for its rest, for the bound from its first byte
        // however its bytes trickle in; whole commands waiting for a client that does not take
        // its answers never expire.
        QTimer &unfinished = *lConnection->Unfinished;
        if ((!waiting || lConnection->Input().isEmpty()) && !lConnection->Overflowed)
            unfinished.stop();
        else if (served > 0 || !unfinished.isActive())
            unfinished.start(fUnfinishedLimit);
        lConnection->Socket->flush();
    }

    void serveLater(const TConnectionPtr &lConnection)
    {
        const std::weak_ptr<TConnection> weak = lConnection;
        QMetaObject::invokeMethod(
            this,
            [this, weak] {
                if (const TConnectionPtr c = weak.lock())
                    serve(c);
            },
            Qt::QueuedConnection);
    }

    THandlers fHandlers;
    QTcpServer *fServer; // a child
    TZulConnectionIntake fIntake;
    std::chrono::milliseconds fUnfinishedLimit = kUnfinishedLimit;
    mutable std::mutex fMutex; // guards the list, which the main thread reads
    std::vector<TConnectionPtr> fConnections;
};

TZulFiscalEmulatorServer::TZulFiscalEmulatorServer(THandlers lHandlers)
    : fContext(std::make_unique<TContext>(std::move(lHandlers)))
{
    fThread.setObjectName(QStringLiteral("FiscalEmulatorServer"));
    fContext->moveToThread(&fThread);
    fThread.start();
}

TZulFiscalEmulatorServer::~TZulFiscalEmulatorServer()
{
    Run([this] { fContext->Close(); });
    fThread.quit();
    fThread.wait();
}

bool TZulFiscalEmulatorServer::Listen(uint16_t lPort, QString &lError)
{
    bool listening = false;
    Run([&] { listening = fContext->Listen(lPort, lError); });
    return listening;
}

void TZulFiscalEmulatorServer::Close()
{
    Run([this] { fContext->Close(); });
}

bool TZulFiscalEmulatorServer::Listening() const
{
    bool listening = false;
    Run([&] { listening = fContext->Listening(); });
    return listening;
}

uint16_t TZulFiscalEmulatorServer::ListeningPort() const
{
    uint16_t port = 0;
    Run([&] { port = fContext->Port(); });
    return port;
}

int32_t TZulFiscalEmulatorServer::ClientCount() const
{
    return fContext->ClientCount();
}

QStringList TZulFiscalEmulatorServer::ClientList() const
{
    return fContext->ClientList();
}

void TZulFiscalEmulatorServer::setUnfinishedLimit(std::chrono::milliseconds lLimit)
{
    Run([this, lLimit] { fContext->setUnfinishedLimit(lLimit); });
}

void TZulFiscalEmulatorServer::setMaxConnections(int lCount)
{
    Run([this, lCount] { fContext->setMaxConnections(lCount); });
}

void TZulFiscalEmulatorServer::Run(const std::function<void()> &lWork) const
{
    if (QThread::currentThread() == &fThread)
        lWork();
    else
        QMetaObject::invokeMethod(fContext.get(), lWork, Qt::BlockingQueuedConnection);
}
