// Lines for the program's standard error that never hold the program up: a terminal, a
// service manager's journal or a pipe whose reader has stopped reading.
#pragma once

#include <QStringView>

#include <span>

// Writes the texts of lPieces one after another to standard error in UTF-8; together they
// are whole lines, the last piece ending in a line feed. Lines made on the main thread while
// its event loop runs are held until the loop has handled what is ready and goes back to
// wait, so a busy turn (a server answering many requests) costs one conversion and one write,
// not one a line; from any other thread, or outside the loop, they go at once after any held
// ones, so the order is kept. Lines go whole while the reader takes them; when it does not (a
// full pipe), or the write fails, the rest is dropped. Lines of concurrent callers never
// interleave.
void ZulWriteToStandardError(std::span<const QStringView> lPieces);

// Writes the held lines now; the program's end does so itself. Any thread.
void ZulFlushStandardError();
