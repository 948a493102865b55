#include "platform/ZulSendBeforeRead.h"

#include <QEvent>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslSocket>
#include <QTcpSocket>

namespace {

// Watches the socket's read notifier: each time it is about to be served, the socket's
// waiting bytes are sent first. A child of the socket, so it goes with it.
class TSendBeforeRead : public QObject
{
public:
    explicit TSendBeforeRead(QTcpSocket &lSocket) : QObject(&lSocket), fSocket(lSocket) {}

protected:
    bool eventFilter(QObject *lNotifier, QEvent *lEvent) override
    {
        if (lEvent->type() != QEvent::SockAct || fSocket.bytesToWrite() == 0)
            return false;
        const QPointer<QObject> notifier(lNotifier);
        fSocket.flush();
        // A send the system refused aborts the socket, and its notifiers are gone with it:
        // the event then ends here.
        return notifier.isNull();
    }

private:
    QTcpSocket &fSocket;
};

} // namespace

bool ZulSendBeforeRead(QTcpSocket &lSocket)
{
    if (qobject_cast<QSslSocket *>(&lSocket))
        return false;
    for (QSocketNotifier *notifier : lSocket.findChildren<QSocketNotifier *>()) {
        if (notifier->type() == QSocketNotifier::Read) {
            notifier->installEventFilter(new TSendBeforeRead(lSocket));
            return true;
        }
    }
    return false;
}
