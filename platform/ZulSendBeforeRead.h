// Sending what waits in a TCP socket's buffer before the socket is read, and keeping the socket
// open past the peer's end of input. Qt sends a buffered socket's bytes when the event loop
// next finds it writable, but reads it first when the loop finds it readable too, and on
// reading the peer's end of input closes it at once, dropping what was not sent and leaving
// what was read but not yet taken without a way to answer it: a peer that closed its sending
// side would lose its answers. A TLS socket reads through a plain socket of its own, which
// closes the same way, and its TLS layer may end the peer's stream while the connection stays
// open.
#pragma once

#include <functional>

class QTcpSocket;

// From now on, whatever waits in lSocket's buffer goes out before each read of the socket, and
// the peer's end of input is never read: lPeerEnded is called once when it is found, and the
// socket stays open, so the caller answers what it read before and then closes it. On a TLS
// socket that is its plain socket's buffer and end, and the peer's TLS layer ending its stream
// is such an end too; bytes the TLS layer has not yet decrypted are still to be read then
// (QSslSocket::encryptedBytesAvailable). False when there is no read notifier to watch: Qt
// then closes the socket at the peer's end. The socket's thread only.
[[nodiscard]] bool ZulSendBeforeRead(QTcpSocket &lSocket, std::function<void()> lPeerEnded);
