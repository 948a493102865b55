// Sending what waits in a TCP socket's buffer before the socket is read, and keeping the socket
// open past the peer's end of input. Qt sends a buffered socket's bytes when the event loop
// next finds it writable, but reads it first when the loop finds it readable too, and on
// reading the peer's end of input closes it at once, dropping what was not sent and leaving
// what was read but not yet taken without a way to answer it: a peer that closed its sending
// side would lose its answers.
#pragma once

#include <functional>

class QTcpSocket;

// From now on, whatever waits in lSocket's buffer goes out before each read of the socket, and
// the peer's end of input is never read: lPeerEnded is called once when it is found, and the
// socket stays open, so the caller answers what it read before and then closes it. False when
// that cannot be watched (an encrypted socket, or no read notifier to watch): the caller then
// flushes the socket itself after writing, and Qt closes it at the peer's end. The socket's
// thread only.
[[nodiscard]] bool ZulSendBeforeRead(QTcpSocket &lSocket, std::function<void()> lPeerEnded);
