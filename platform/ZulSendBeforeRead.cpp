#include "platform/ZulSendBeforeRead.h"

#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpSocket>

#include <utility>

#include <sys/socket.h>

namespace {

// Watches the socket's read notifier: each time it is about to be served, the socket's
// waiting bytes are sent first, and when only the peer's end of input is left to read, Qt
// does not read it. A child of the socket, so it goes with it.
class TSendBeforeRead : public QObject
{
public:
    TSendBeforeRead(QTcpSocket &lSocket, std::function<void()> lPeerEnded)
        : QObject(&lSocket), fSocket(lSocket), fPeerEnded(std::move(lPeerEnded))
    {
    }

protected:
    bool eventFilter(QObject *lNotifier, QEvent *lEvent) override
    {
        if (lEvent->type() != QEvent::SockAct)
            return false;
        const QPointer<QObject> notifier(lNotifier);
        if (fSocket.bytesToWrite() > 0) {
            fSocket.flush();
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
        if (!std::exchange(fEndSeen, true))
            fPeerEnded();
        return true;
    }

private:
    // Whether the next read would find the peer's end: nothing is left before it.
    bool peerEnded() const
    {
        char byte = 0;
        return ::recv(int(fSocket.socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }

    QTcpSocket &fSocket;
    std::function<void()> fPeerEnded;
    bool fEndSeen = false;
};

} // namespace

bool ZulSendBeforeRead(QTcpSocket &lSocket, std::function<void()> lPeerEnded)
{
    if (qobject_cast<QSslSocket *>(&lSocket))
        return false;
    for (QSocketNotifier *notifier : lSocket.findChildren<QSocketNotifier *>()) {
        if (notifier->type() == QSocketNotifier::Read) {
            notifier->installEventFilter(new TSendBeforeRead(lSocket, std::move(lPeerEnded)));
            return true;
        }
    }
    return false;
}
