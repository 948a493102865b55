#include "platform/ZulSocketWrite.h"

#include <QSslSocket>
#include <QTcpSocket>

#include <cerrno>

#include <sys/socket.h>

namespace {

// The bytes the system took of lBytes without waiting; 0 when it took none or failed.
qint64 sendNow(qintptr lDescriptor, const QByteArray &lBytes)
{
    for (;;) {
        const ssize_t sent = ::send(int(lDescriptor), lBytes.constData(), size_t(lBytes.size()),
                                    MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0)
            return sent;
        if (errno != EINTR)
            return 0;
    }
}

} // namespace

void ZulSocketWrite(QTcpSocket &lSocket, const QByteArray &lBytes)
{
    // An encrypted socket's bytes are the socket's to encrypt.
    const bool straight = lSocket.bytesToWrite() == 0 && lSocket.state() == QAbstractSocket::ConnectedState &&
                          lSocket.socketDescriptor() >= 0 && !qobject_cast<QSslSocket *>(&lSocket);
    const qint64 sent = straight ? sendNow(lSocket.socketDescriptor(), lBytes) : 0;
    if (sent < lBytes.size())
        lSocket.write(lBytes.constData() + sent, lBytes.size() - sent);
}
