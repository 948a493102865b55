#include "service/channels/uZulServerConnections.h"

#include "core/ZulError.h"
#include "platform/ZulProgramEnd.h"
#include "platform/ZulSendBeforeRead.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <algorithm>
#include <exception>
#include <utility>

QHostAddress ZulPlainAddress(const QHostAddress &lAddress)
{
    bool isV4 = false;
    const quint32 v4 = lAddress.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4) : lAddress;
}

// ---- A connection ---------------------------------------------------------------------------

TZulServerConnection::TZulServerConnection(QTcpSocket *lSocket)
    : Socket(lSocket), Peer(ZulPlainAddress(lSocket->peerAddress())), Local(ZulPlainAddress(lSocket->localAddress())),
      fTls(qobject_cast<const QSslSocket *>(lSocket))
{
    fDeadline.setSingleShot(true);
}

TZulServerConnection::~TZulServerConnection()
{
    QObject::disconnect(Socket, nullptr, nullptr, nullptr);
    Socket->abort();
    Socket->deleteLater();
}

bool TZulServerConnection::Open() const
{
    return !Closing && Socket->state() == QAbstractSocket::ConnectedState;
}

// A TLS connection's answers wait encrypted too.
bool TZulServerConnection::BackedUp() const
{
    const qint64 unsent = Socket->bytesToWrite() + (fTls ? fTls->encryptedBytesToWrite() : 0);
    return unsent > ZulServerBounds::kMaxUnsentBytes;
}

bool TZulServerConnection::Pending() const
{
    return Socket->bytesAvailable() > 0 || Buffered() > 0 || undecrypted() > 0;
}

// What came over TLS and waits to be decrypted: the TLS socket decrypts more as what it
// decrypted is read, and tells it as it comes.
qint64 TZulServerConnection::undecrypted() const
{
    return fTls ? fTls->encryptedBytesAvailable() : 0;
}

void TZulServerConnection::Close()
{
    Closing = true;
    Socket->disconnectFromHost();
}

// ---- The connections ------------------------------------------------------------------------

TZulServerConnections::TZulServerConnections(TServer lServer, int lRequestTimeoutMs)
    : fServer(std::move(lServer)), fRequestTimeoutMs(lRequestTimeoutMs),
      fLocalPeer([](const QHostAddress &lAddress) { return lAddress.isLoopback(); })
{
}

TZulServerConnections::~TZulServerConnections()
{
    CloseAll();
}

void TZulServerConnections::Add(const TConnectionPtr &lConnection)
{
    QTcpSocket *socket = lConnection->Socket;
    socket->setReadBufferSize(ZulServerBounds::kReadChunk);
    fConnections.push_back(lConnection);
    const std::weak_ptr<TZulServerConnection> weak = lConnection;
    QObject::connect(socket, &QIODevice::readyRead, &fContext, [this, weak] {
        if (const TConnectionPtr c = weak.lock())
            serve(c);
    });
    QObject::connect(socket, &QAbstractSocket::disconnected, &fContext, [this, weak] {
        if (const TConnectionPtr c = weak.lock())
            drop(c);
    });
    // Requests held back while the answers piled up go on as the answers go out.
    const auto sent = [this, weak] {
        if (const TConnectionPtr c = weak.lock(); c && c->Pending() && !c->BackedUp())
            serveLater(c);
    };
    QObject::connect(socket, &QIODevice::bytesWritten, &fContext, sent);
    if (auto *tls = qobject_cast<QSslSocket *>(socket))
        QObject::connect(tls, &QSslSocket::encryptedBytesWritten, &fContext, sent);
    // A connection closed with answers its peer does not take goes after the time a request
    // may take, so that a peer that never reads holds no connection for ever.
    QObject::connect(socket, &QAbstractSocket::stateChanged, &fContext, [this, socket](QAbstractSocket::SocketState lState) {
        if (lState == QAbstractSocket::ClosingState)
            QTimer::singleShot(fRequestTimeoutMs, socket, [socket] { socket->abort(); });
    });
    QObject::connect(&lConnection->fDeadline, &QTimer::timeout, &fContext, [this, weak] {
        if (const TConnectionPtr c = weak.lock())
            timedOut(*c);
    });
    lConnection->fDeadline.start(fRequestTimeoutMs);
    const bool sendsBeforeRead = ZulSendBeforeRead(*socket, [this, weak] {
        if (const TConnectionPtr c = weak.lock()) {
            c->fPeerEnded = true;
            serveLater(c);
        }
    });
    // A TLS connection's answers are encrypted when it is flushed.
    lConnection->fSendsAtTurnEnd = !sendsBeforeRead || lConnection->fTls;
    if (socket->bytesAvailable() > 0)
        serveLater(lConnection);
}

// The connection's requests it left unread are not run, as their answers could not be
// delivered.
void TZulServerConnections::drop(const TConnectionPtr &lConnection)
{
    const auto at = std::find(fConnections.begin(), fConnections.end(), lConnection);
    if (at == fConnections.end())
        return;
    fConnections.erase(at);
    reportUnanswered(*lConnection);
    if (fServer.Dropped)
        fServer.Dropped(lConnection);
}

// What a connection sent and no answer took is told, unless a refused request cut it off
// (that was told then).
void TZulServerConnections::reportUnanswered(TZulServerConnection &lConnection) const
{
    const qint64 left = lConnection.Socket->bytesAvailable() + lConnection.Buffered();
    if (left > 0 && !lConnection.CutOff && fServer.LeftUnanswered)
        fServer.LeftUnanswered(lConnection, left);
}

void TZulServerConnections::CloseAll()
{
    const std::vector<TConnectionPtr> connections = std::exchange(fConnections, {});
    for (const TConnectionPtr &connection : connections) {
        if (connection.get() == fAnswering) {
            connection->LastAnswer = true;
            fConnections.push_back(connection);
            continue;
        }
        if (ending())
            refuseWaiting(*connection);
        connection->Closing = true;
        reportUnanswered(*connection);
        QObject::disconnect(connection->Socket, nullptr, nullptr, nullptr);
        connection->Socket->flush();  // the answers it was given still go
        connection->Socket->abort();
    }
}

void TZulServerConnections::CutOff(TZulServerConnection &lConnection) const
{
    lConnection.CutOff = true;
    lConnection.Socket->readAll();
    QTcpSocket *socket = lConnection.Socket;
    QTimer::singleShot(std::min(kCutOffGraceMs, fRequestTimeoutMs), socket, [socket] { socket->abort(); });
}

// ---- Turns ----------------------------------------------------------------------------------

// One turn of a connection: the requests it has sent, up to ZulServerBounds::kRequestsPerTurn,
// while its peer takes its answers. A connection that asks during another's turn waits for its end.
void TZulServerConnections::serve(const TConnectionPtr &lConnection)
{
    if (ending()) {
        refuseWaiting(*lConnection);
        return;
    }
    if (fServer.Ended && fServer.Ended())
        return;
    if (deviceWaiting()) {
        serveDuringDeviceWait(lConnection);
        return;
    }
    if (fServing) {
        fWaiting.push_back(lConnection);
        return;
    }
    fServing = true;
    int answered = 0;
    bool takenAll = false;  // no whole request is left of what came
    try {
        while (answered < ZulServerBounds::kRequestsPerTurn && lConnection->Open() && !lConnection->BackedUp() &&
               !ending()) {
            fAnswering = lConnection.get();
            takenAll = !fServer.AnswerNext(*lConnection);
            fAnswering = nullptr;
            if (takenAll)
                break;
            ++answered;
            if (lConnection->LastAnswer)
                lConnection->Close();
        }
    } catch (const std::exception &e) {
        fAnswering = nullptr;
        if (fServer.Failed)
            fServer.Failed(ZulErrorText(e));
        lConnection->Close();
    }
    fServing = false;
    // The peer sent its last request and every one was answered: the connection closes once
    // the answers went out.
    if (takenAll && lConnection->fPeerEnded && lConnection->Open() && lConnection->undecrypted() == 0)
        lConnection->Close();
    watch(*lConnection, answered > 0);
    // The end came during the turn: what the connection sent after it waits no longer.
    if (ending())
        refuseWaiting(*lConnection);
    // The answers go out when the loop next finds the socket writable, as a bare Qt server
    // sends them, and before the socket is read again: a peer that closed its sending side
    // gets them before its end of the connection is seen. Where that cannot be watched, they
    // go at once.
    if (lConnection->fSendsAtTurnEnd)
        lConnection->Socket->flush();
    if (answered == ZulServerBounds::kRequestsPerTurn)
        serveLater(lConnection);
    for (const std::weak_ptr<TZulServerConnection> &waiting : std::exchange(fWaiting, {})) {
        if (const TConnectionPtr c = waiting.lock())
            serveLater(c);
    }
}

// The document pool or a command is in the middle of a device's exchange and serves events while
// it waits: the requests that drive no device are answered now, so a slow device leaves the
// server answering; the first other one waits for the exchange to end, and those behind it too.
void TZulServerConnections::serveDuringDeviceWait(const TConnectionPtr &lConnection)
{
    const TZulServerConnection *const outer = fAnswering;
    int answered = 0;
    try {
        while (lConnection.get() != outer && answered < ZulServerBounds::kRequestsPerTurn && lConnection->Open() &&
               !lConnection->BackedUp() && fServer.AnswersDuringDeviceWait &&
               fServer.AnswersDuringDeviceWait(*lConnection)) {
            fAnswering = lConnection.get();
            static_cast<void>(fServer.AnswerNext(*lConnection));
            fAnswering = outer;
            ++answered;
        }
    } catch (const std::exception &e) {
        fAnswering = outer;
        if (fServer.Failed)
            fServer.Failed(ZulErrorText(e));
        lConnection->Close();
    }
    watch(*lConnection, answered > 0);
    if (answered > 0)
        lConnection->Socket->flush();
    // A peer that ended its side is closed by the turn after the wait, once all it sent is answered.
    if (lConnection->Open() && (lConnection->Pending() || lConnection->fPeerEnded))
        serveAfterDeviceWait(lConnection);
}

// The request waits for the device's exchange to end.
void TZulServerConnections::serveAfterDeviceWait(const TConnectionPtr &lConnection)
{
    const std::weak_ptr<TZulServerConnection> weak = lConnection;
    QTimer::singleShot(kDeviceWaitRetryMs, &fContext, [this, weak] {
        if (const TConnectionPtr c = weak.lock())
            serve(c);
    });
}

// One turn at a time waits in the event queue for a connection. The end of a full turn and
// the answers going out both ask for the next one: were each to queue a turn of its own, a
// client that pipelines its requests would get ever more turns per pass of the event loop,
// and every other client would wait for all of them.
void TZulServerConnections::serveLater(const TConnectionPtr &lConnection)
{
    if (lConnection->fTurnQueued)
        return;
    lConnection->fTurnQueued = true;
    const std::weak_ptr<TZulServerConnection> weak = lConnection;
    QMetaObject::invokeMethod(
        &fContext,
        [this, weak] {
            if (const TConnectionPtr c = weak.lock()) {
                c->fTurnQueued = false;
                serve(c);
            }
        },
        Qt::QueuedConnection);
}

bool TZulServerConnections::deviceWaiting() const
{
    return fServer.DeviceWaiting && fServer.DeviceWaiting();
}

bool TZulServerConnections::ending() const
{
    return ZulProgramEndAsked();
}

// The refusals go out at once: the connection may be aborted next.
void TZulServerConnections::refuseWaiting(TZulServerConnection &lConnection) const
{
    if (!fServer.RefuseWaiting || !lConnection.Open())
        return;
    fServer.RefuseWaiting(lConnection);
    lConnection.Socket->flush();
}

// The time a request may take, or the connection may stay idle, runs from the connection's
// start and afresh from each turn that answered requests.
void TZulServerConnections::watch(TZulServerConnection &lConnection, bool lAnsweredAny) const
{
    if (!lConnection.Open()) {
        lConnection.fDeadline.stop();
        return;
    }
    if (lAnsweredAny)
        lConnection.fLastAnswered.start();
    if (!lConnection.fDeadline.isActive())
        lConnection.fDeadline.start(fRequestTimeoutMs);
}

// A request being answered (a report may take minutes), or waiting for another's turn or a
// device's wait to end, is not late.
void TZulServerConnections::timedOut(TZulServerConnection &lConnection)
{
    if (!lConnection.Open())
        return;
    if (lConnection.fLastAnswered.isValid()) {
        const qint64 left = fRequestTimeoutMs - lConnection.fLastAnswered.elapsed();
        if (left > 0) {
            lConnection.fDeadline.start(int(left));
            return;
        }
    }
    const bool busy = fServing || deviceWaiting();
    if (&lConnection == fAnswering || (lConnection.Pending() && busy)) {
        lConnection.fDeadline.start(fRequestTimeoutMs);
        return;
    }
    if (fServer.Late)
        fServer.Late(lConnection);
}
