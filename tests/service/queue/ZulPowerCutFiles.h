// What a power cut would leave of the SQLite files of the test process: a file layer
// installed as SQLite's default that remembers each file's content as of its last flush.
// Files are read and written as usual; only a flush is recorded.
#pragma once

#include <QString>

namespace zultest {

class PowerCutFiles
{
public:
    // Makes the recording layer SQLite's default; connections opened afterwards go through
    // it. Calling it again does nothing.
    static void Install();
    // Writes what a power cut now would leave of the database lDatabase and its write-ahead
    // log to lCopy and lCopy + "-wal", ready to be opened. False when nothing of lDatabase
    // was flushed since Install.
    static bool CopyAfterPowerCut(const QString &lDatabase, const QString &lCopy);
};

} // namespace zultest
