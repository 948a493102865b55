// Writing to a connected TCP socket without Qt's buffer in between while it is empty: the
// bytes go to the system at once, with no write notifier armed and no flush, which costs a
// busy server more than a short answer does.
#pragma once

#include <QByteArray>

class QTcpSocket;

// Writes lBytes to lSocket, after anything still waiting in its buffer: what the system takes
// at once goes straight to it, the rest (and everything on an error, which the socket then
// reports as its own) through the socket's buffer; an encrypted socket's all through it.
// Never waits. The socket's thread only.
void ZulSocketWrite(QTcpSocket &lSocket, const QByteArray &lBytes);
