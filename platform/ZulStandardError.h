// Lines for the program's standard error that never hold the program up: a terminal, a
// service manager's journal or a pipe whose reader has stopped reading.
#pragma once

#include <QByteArray>

// Writes lLine to standard error when it can go at once; when the reader is not taking what
// was written (a full pipe), or the write fails, the line is dropped. Lines of concurrent
// callers never interleave. Any thread.
void ZulWriteToStandardError(const QByteArray &lLine);
