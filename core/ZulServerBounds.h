// The bounds every server of the program (the command servers, the emulator host) keeps for
// each connection, so that no peer takes more than its share of the memory or of the turns.
#pragma once

#include <QtGlobal>

namespace ZulServerBounds {

// What the socket holds for the server before it stops reading, and what the server reads at a
// time: with the request bounds, the memory one connection can take.
constexpr qint64 kReadChunk = 64 * 1024;
// What a connection's answers not yet taken by its peer may hold of the memory: a connection
// whose peer leaves more untaken is not served until it takes them.
constexpr qint64 kMaxUnsentBytes = 1 << 20;
// Requests (emulated commands) one connection has answered before the others get their turn.
constexpr int kRequestsPerTurn = 32;

} // namespace ZulServerBounds
