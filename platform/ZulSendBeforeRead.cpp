#include "platform/ZulSendBeforeRead.h"

#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpSocket>

#include <utility>

#include <sys/socket.h>

namespace {

// Watches the read notifier of the socket that reads the connection's bytes (a TLS socket's
// plain one): each time it is about to be served, the socket's waiting bytes are sent first,
// and when only the peer's end of input is left to read, Qt does not read it. A child of that
// socket, so it goes with it.
class TSendBeforeRead : public QObject
{
public:
    TSendBeforeRead(QTcpSocket &lWire, std::function<void()> lPeerEnded)
        : QObject(&lWire), fWire(lWire), fPeerEnded(std::move(lPeerEnded))
    {
    }

    // The peer ended its side, as found on the connection or told by the TLS layer: told once.
    void PeerEnded()
    {
        if (!std::exchange(fEndSeen, true))
            fPeerEnded();
    }

protected:
    bool eventFilter(QObject *lNotifier, QEvent *lEvent) override
    {
        if (lEvent->type() != QEvent::SockAct)
            return false;
        const QPointer<QObject> notifier(lNotifier);
        if (fWire.bytesToWrite() > 0) {
            fWire.flush();
            // A send the system refused aborts the socket, and its notifiers are gone with
            // it: the event then ends here.
            if (notifier.isNull())
                return true;
        }
        if (!peerEnded())
            return false;
        // Qt enables the notifier again when the socket is next read; the end is then found
        // again and the notifier set aside again, once for each read, never in a loop.
        static_cast<QSocketNotifier *>(lNotifier)->setEnabled(false);
        PeerEnded();
        return true;
    }

private:
    // Whether the next read would find the peer's end: nothing is left before it.
    bool peerEnded() const
    {
        char byte = 0;
        return ::recv(int(fWire.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }

    QTcpSocket &fWire;
    std::function<void()> fPeerEnded;
    bool fEndSeen = false;
};

QSocketNotifier *readNotifierOf(const QTcpSocket &lSocket)
{
    for (QSocketNotifier *notifier : lSocket.findChildren<QSocketNotifier *>()) {
        if (notifier->type() == QSocketNotifier::Read)
            return notifier;
    }
    return nullptr;
}

} // namespace

bool ZulSendBeforeRead(QTcpSocket &lSocket, std::function<void()> lPeerEnded)
{
    auto *tls = qobject_cast<QSslSocket *>(&lSocket);
    // A TLS socket reads and writes the connection's bytes through a plain socket of its own.
    QTcpSocket *wire = tls ? lSocket.findChild<QTcpSocket *>(QString(), Qt::FindDirectChildrenOnly) : &lSocket;
    QSocketNotifier *notifier = wire ? readNotifierOf(*wire) : nullptr;
    if (!notifier)
        return false;
    auto *watch = new TSendBeforeRead(*wire, std::move(lPeerEnded));
    notifier->installEventFilter(watch);
    // The peer's TLS layer says it ends its stream (the alert a client sends at the end of its
    // input) while the connection stays open for the answers.
    if (tls) {
        QObject::connect(tls, &QAbstractSocket::errorOccurred, watch, [watch](QAbstractSocket::SocketError lError) {
            if (lError == QAbstractSocket::RemoteHostClosedError)
                watch->PeerEnded();
        });
    }
    return true;
}
