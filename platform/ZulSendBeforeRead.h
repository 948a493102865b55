// Sending what waits in a TCP socket's buffer before the socket is read. Qt sends a buffered
// socket's bytes when the event loop next finds it writable, but reads it first when the loop
// finds it readable too, and on finding the peer's end of input closes it at once, dropping
// what was not sent: a peer that closed its sending side would lose its answers.
#pragma once

class QTcpSocket;

// From now on, whatever waits in lSocket's buffer goes out before each read of the socket.
// False when that cannot be watched (an encrypted socket, or no read notifier to watch): the
// caller then flushes the socket itself after writing. The socket's thread only.
bool ZulSendBeforeRead(QTcpSocket &lSocket);
